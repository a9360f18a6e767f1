// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// An owning stand-in for what the host gives one instance of the chain: the context fields, the meter
// taps, the audio buffers (and a sidechain the test may connect) and the private state, and the named
// settings and test material the chain's tests and benchmarks run it with.
#pragma once

#include "DemoGain_Alg.h"
#include "DemoGain_Coefficients.h"
#include "DemoGain_ParametersTable.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

namespace grolt::chaintest
{

// Parameter values as the host sees them (normalized 0 to 1); the defaults are those of a new instance.
struct Settings
{
    float gain = 0.5f;
    float volume = 0.5f;
    float hp = 0.0f;
    float band = 0.0f;
    float atk = 0.5f;
    float rls = 0.5f;
    float uk = 0.0f;
    float hot = 0.07f;
    float ratio = 0.5f;
    float mix = 0.0f;
    float hsw = 0.0f;
    float link = 0.0f;
    int32_t bypass = 0;
};

// Every switch on, a strong drive and a strong curve: the settings that take the most branches of the
// chain, for the tests that compare paths.
inline Settings EveryBranchSettings(float ratio, float link)
{
    Settings s;
    s.gain = 0.8f;
    s.volume = 0.6f;
    s.hp = 1.0f;
    s.band = 1.0f;
    s.atk = 0.2f;
    s.rls = 0.3f;
    s.uk = 1.0f;
    s.hot = 0.8f;
    s.ratio = ratio;
    s.mix = 0.25f;
    s.hsw = 1.0f;
    s.link = link;
    return s;
}

// A busier load for the benchmarks than the defaults: 12 dB more into the detector and the clipper (gain
// 0.8) and the drive at 0.5, the other parameters at their defaults.
inline Settings LoudSettings()
{
    Settings s;
    s.gain = 0.8f;
    s.hot = 0.5f;
    return s;
}

class ChainInstance
{
public:
    explicit ChainInstance(int channels, const Settings& settings = {}, float sampleRate = 48000.0f)
        : m_channels(channels), m_sampleRate(sampleRate)
    {
        m_context.m_pBypass = &m_bypass;
        float* SDemoGain_Alg_Context::*const kFloatFields[] = {
            &SDemoGain_Alg_Context::m_pGainDB,      &SDemoGain_Alg_Context::m_pGainLin,
            &SDemoGain_Alg_Context::m_pVolumeDB,    &SDemoGain_Alg_Context::m_pVolumeLin,
            &SDemoGain_Alg_Context::m_pHP,          &SDemoGain_Alg_Context::m_pBand,
            &SDemoGain_Alg_Context::m_pAtk,         &SDemoGain_Alg_Context::m_pRls,
            &SDemoGain_Alg_Context::m_pASw,         &SDemoGain_Alg_Context::m_pUK,
            &SDemoGain_Alg_Context::m_pHot,         &SDemoGain_Alg_Context::m_pRatio,
            &SDemoGain_Alg_Context::m_pMix,         &SDemoGain_Alg_Context::m_pHSw,
            &SDemoGain_Alg_Context::m_pLinkSw,      &SDemoGain_Alg_Context::m_pAttackCoef,
            &SDemoGain_Alg_Context::m_pReleaseCoef, &SDemoGain_Alg_Context::m_pSlowCoef,
            &SDemoGain_Alg_Context::m_pThreshold,   &SDemoGain_Alg_Context::m_pCurveC0,
            &SDemoGain_Alg_Context::m_pCurveC1,     &SDemoGain_Alg_Context::m_pCurveC2,
            &SDemoGain_Alg_Context::m_pCurveC3,
        };
        for (int f = eAlgFieldID_GainDB; f <= eAlgFieldID_CurveC3; ++f)
            m_context.*kFloatFields[f - eAlgFieldID_GainDB] = &m_fields[f];
        m_meterArray[0] = m_taps;
        m_context.m_ppMeters = m_meterArray;
        m_context.m_ppAudioIn = m_inPtr;
        m_context.m_ppAudioOut = m_outPtr;
        m_context.m_pBufferLength = &m_length;
        m_context.m_pSampleRate = &m_sampleRate;
        m_context.m_pState = &m_state;
        Apply(settings);
        Reset();
    }
    ChainInstance(const ChainInstance&) = delete;
    ChainInstance& operator=(const ChainInstance&) = delete;

    // Fills every data-in field as the parameter side would for these settings at the current rate.
    void Apply(const Settings& s)
    {
        m_settings = s;
        m_bypass = s.bypass;
        // The parameter table's own road from values to fields, with the packet handlers' arithmetic, so
        // the chain's tests run on the plug-in's coefficients. "Auto" is the editor's: off.
        const std::pair<const char*, float> values[] = {
            {cDemoGain_BypassID, float(s.bypass)},
            {cDemoGain_GainID, s.gain},
            {cDemoGain_VolumeID, s.volume},
            {cDemoGain_HPID, s.hp},
            {cDemoGain_BandID, s.band},
            {cDemoGain_AtkID, s.atk},
            {cDemoGain_RlsID, s.rls},
            {cDemoGain_ASwID, 0.0f},
            {cDemoGain_UKID, s.uk},
            {cDemoGain_HotID, s.hot},
            {cDemoGain_RatioID, s.ratio},
            {cDemoGain_MixID, s.mix},
            {cDemoGain_HSwID, s.hsw},
            {cDemoGain_LinkSwID, s.link},
        };
        float byIndex[kDemoGain_NumParameters] = {};
        for (const auto& [id, value] : values)
            byIndex[DemoGain_FindParameter(id) - kDemoGain_Parameters] = value;
        DemoGain_FieldsFromParameters(byIndex, m_sampleRate, m_fields);
    }

    void Reset() { DemoGain_InitAlgState(m_state, m_sampleRate); }
    void ClearTaps()
    {
        for (float& t : m_taps)
            t = 0.0f;
    }

    // Copies the input into the host buffers and sets the block length; the block runs on the next
    // process call.
    void Prepare(std::span<const float> left, std::span<const float> right = {})
    {
        Fill(0, left);
        if (m_channels == 2) Fill(1, right.empty() ? left : right);
        m_length = static_cast<int32_t>(left.size());
    }

    void Process(std::span<const float> left, std::span<const float> right = {})
    {
        Prepare(left, right);
        Run();
    }

    // Connects a sidechain for the next blocks, as a host does: its channels after the input's, the
    // field saying where (each key as long as the block; an empty right key repeats the left one).
    void PrepareKey(std::span<const float> left, std::span<const float> right = {})
    {
        for (int c = 0; c < m_channels; ++c)
        {
            const std::span<const float> key = c == 0 || right.empty() ? left : right;
            m_key[c].assign(key.begin(), key.end());
            m_inPtr[m_channels + c] = m_key[c].data();
        }
        m_sideChainIndex = m_channels;
        m_context.m_pSideChainIndex = &m_sideChainIndex;
    }
    // Nothing connected: the field says 0, or, withField false, there is no field at all.
    void DisconnectKey(bool withField = true)
    {
        m_sideChainIndex = 0;
        m_context.m_pSideChainIndex = withField ? &m_sideChainIndex : nullptr;
    }
    int32_t& SideChainIndex() { return m_sideChainIndex; }

    void Run()
    {
        SDemoGain_Alg_Context* const contexts[] = {&m_context};
        if (m_channels == 2)
            DemoGain_AlgorithmProcessFunction<2, 2>(contexts, contexts + 1);
        else
            DemoGain_AlgorithmProcessFunction<1, 1>(contexts, contexts + 1);
    }

    SDemoGain_Alg_Context& Context() { return m_context; }
    SDemoGain_Alg_State& State() { return m_state; }
    const SDemoGain_Alg_State& State() const { return m_state; }
    float& Field(int index) { return m_fields[index]; }
    int32_t& Bypass() { return m_bypass; }
    int32_t& Length() { return m_length; }
    float* Taps() { return m_taps; }
    const float* Taps() const { return m_taps; }
    const std::vector<float>& Out(int channel = 0) const { return m_out[channel]; }
    std::vector<float>& OutBuffer(int channel = 0) { return m_out[channel]; }
    const Settings& CurrentSettings() const { return m_settings; }
    float SampleRate() const { return m_sampleRate; }

private:
    void Fill(int channel, std::span<const float> samples)
    {
        m_in[channel].assign(samples.begin(), samples.end());
        m_out[channel].assign(samples.size(), 0.0f);
        m_inPtr[channel] = m_in[channel].data();
        m_outPtr[channel] = m_out[channel].data();
    }

    int m_channels;
    Settings m_settings;
    SDemoGain_Alg_Context m_context{};
    int32_t m_bypass = 0;
    float m_fields[eAlgFieldID_CurveC3 + 1] = {};
    float m_taps[eMeterTap_Count] = {};
    float* m_meterArray[1] = {};
    std::vector<float> m_in[2];
    std::vector<float> m_out[2];
    std::vector<float> m_key[2];
    float* m_inPtr[4] = {}; // the input's channels, then the sidechain's
    int32_t m_sideChainIndex = 0;
    float* m_outPtr[2] = {};
    int32_t m_length = 0;
    float m_sampleRate;
    SDemoGain_Alg_State m_state{};
};

// The name a test gives each instruction-set variant of the fast chain.
inline const char* ChainIsaName(EDemoGain_ChainIsa isa)
{
    switch (isa)
    {
    case eChainIsa_Sse2:
        return "Sse2";
    case eChainIsa_Avx2:
        return "Avx2";
    case eChainIsa_Avx512:
        return "Avx512";
    default:
        return "Reference";
    }
}

// Deterministic test material without any library maths: three sine oscillators (recursive, so the bits
// depend only on float arithmetic), a little noise, and an amplitude that steps through silence, quiet,
// full-scale and far-over-range sections with linear fades.
inline std::vector<float> MakeTestSignal(int length, uint32_t seed)
{
    static constexpr float kSectionLevels[] = {0.0f, 0.02f, 0.3f,  1.0f,  0.001f, 2.5f,
                                               0.6f, 0.0f,  0.15f, 30.0f, 0.8f,   0.05f};
    constexpr int kSections = static_cast<int>(sizeof(kSectionLevels) / sizeof(kSectionLevels[0]));
    constexpr int kSectionLength = 2400;
    constexpr int kFade = 240;

    // eps = 2 sin(pi f / fs) for roughly 110 Hz, 1.3 kHz and 7 kHz at 48 kHz.
    float eps[3] = {0.0144f, 0.1700f, 0.8932f};
    eps[0] += static_cast<float>(seed % 7u) * 0.0011f;
    float s[3] = {0.0f, 0.0f, 0.0f};
    float c[3] = {1.0f, 1.0f, 1.0f};
    uint32_t noise = seed * 2654435761u + 1u;

    std::vector<float> out(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
    {
        float sum = 0.0f;
        const float weight[3] = {0.5f, 0.35f, 0.15f};
        for (int k = 0; k < 3; ++k)
        {
            s[k] = s[k] + eps[k] * c[k];
            c[k] = c[k] - eps[k] * s[k];
            sum = sum + weight[k] * s[k];
        }
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        const float n =
            static_cast<float>(static_cast<int32_t>(noise >> 8) - (1 << 23)) * (1.0f / 8388608.0f);
        sum = sum + 0.05f * n;

        const int section = (i / kSectionLength + static_cast<int>(seed)) % kSections;
        const int pos = i % kSectionLength;
        const float level = kSectionLevels[section];
        const float prev = kSectionLevels[(section + kSections - 1) % kSections];
        const float amp =
            pos < kFade ? prev + (level - prev) * (static_cast<float>(pos) * (1.0f / kFade)) : level;
        out[static_cast<size_t>(i)] = sum * amp;
    }
    return out;
}

} // namespace grolt::chaintest
