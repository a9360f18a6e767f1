// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Every sample rate a host may run and every block length it may hand over: finite output,
// the same output whatever the block length while no parameter changes, stable filters and
// envelopes (state that decays once the input stops, bounded output for full-scale input),
// and a quiet signal left alone. Through the module as the host loads it.
#include "DemoGain_Alg.h"
#include "ReliabilityHost.h"

#include <algorithm>

namespace grolt::reltest
{
namespace
{
constexpr float kRates[] = {8000.0f, 22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f, 384000.0f};
constexpr int32_t kBlocks[] = {1, 2, 31, 64, 512, 4095, 8192};

struct NamedSettings
{
    const char* name;
    Settings settings;
};

// The defaults, everything that makes the chain work hardest, and the detector's filters on
// with the fastest envelopes.
const NamedSettings kSettings[] = {
    {"defaults", {}},
    {"hot", {{"Gain", 1.0}, {"Hot", 1.0}, {"HSw", 1.0}, {"Mix", 0.0}, {"Volume", 1.0}}},
    {"filters", {{"HP", 1.0}, {"Band", 1.0}, {"Ratio", 1.0}, {"Atk", 0.0}, {"Rls", 0.0}, {"UK", 1.0}}},
    {"slow curve", {{"Ratio", 5.0 / 7.0}, {"Atk", 1.0}, {"Rls", 1.0}, {"LinkSw", 1.0}}},
};

const SDemoGain_Alg_State& stateOf(const host::Instance& instance)
{
    return *static_cast<const SDemoGain_Alg_State*>(instance.field(eAlgFieldID_State));
}

// How far the running state is from where silence leaves it: filter and DC blocker histories
// at 0, both envelopes at the target of -0.000001 dB.
float distanceFromRest(const SDemoGain_Alg_State& s)
{
    float largest = 0.0f;
    const auto take = [&](float v)
    { largest = std::max(largest, std::isfinite(v) ? std::fabs(v) : INFINITY); };
    for (const auto* det : {&s.m_fDetStateL, &s.m_fDetStateR})
        for (const auto& section : *det)
            for (float v : section)
                take(v);
    take(s.m_fDCInL);
    take(s.m_fDCOutL);
    take(s.m_fDCInR);
    take(s.m_fDCOutR);
    take(s.m_fEnvL + 0.000001f);
    take(s.m_fEnvR + 0.000001f);
    take(s.m_fSlowEnvL + 0.000001f);
    take(s.m_fSlowEnvR + 0.000001f);
    return largest;
}

Channels squareWave(int channels, size_t frames, float sampleRate, float frequency, float level)
{
    Channels signal(static_cast<size_t>(channels), std::vector<float>(frames));
    const auto half = size_t(std::max(1.0f, sampleRate / (2.0f * frequency)));
    for (int c = 0; c < channels; ++c)
        for (size_t n = 0; n < frames; ++n)
            signal[size_t(c)][n] = ((n + size_t(c) * half / 2) / half) % 2 ? -level : level;
    return signal;
}

Channels sine(int channels, size_t frames, float sampleRate, float frequency, float level)
{
    Channels signal(static_cast<size_t>(channels), std::vector<float>(frames));
    for (int c = 0; c < channels; ++c)
        for (size_t n = 0; n < frames; ++n)
            signal[size_t(c)][n] = level * std::sin(6.2831853f * frequency * float(n) / sampleRate);
    return signal;
}

// The lowest rates put the detector's 7 kHz band at or above half the rate; the chain holds
// the band below it there, so they must behave like every other rate.
class EveryRate : public ::testing::TestWithParam<float>
{
protected:
    float rate() const { return GetParam(); }
    size_t frames(float seconds) const { return size_t(rate() * seconds); }
};

TEST_P(EveryRate, SameOutputWhateverTheBlockLength)
{
    // Short: a tenth of a second of music and a little silence, at every block length.
    const Channels input = concat(musicSignal(2, frames(0.08f), rate()), silence(2, frames(0.03f)));
    for (const NamedSettings& named : kSettings)
    {
        SCOPED_TRACE(named.name);
        auto reference = makeInstance(2, rate());
        automate(*reference, named.settings);
        const Channels expected = render(*reference, input, 512);
        ASSERT_EQ(firstNonFinite(expected), -1);
        for (int32_t block : kBlocks)
        {
            if (block == 512) continue;
            SCOPED_TRACE("block " + std::to_string(block));
            auto instance = makeInstance(2, rate());
            automate(*instance, named.settings);
            const Channels got = render(*instance, input, block);
            EXPECT_TRUE(identical(got, expected)) << "first difference: " << firstDifference(got, expected);
        }
    }
}

TEST_P(EveryRate, MonoMatchesTheLeftChannelOfUnlinkedStereoAtEveryBlockLength)
{
    const Channels stereo = musicSignal(2, frames(0.05f), rate());
    const Channels both = {stereo[0], stereo[0]};
    auto reference = makeInstance(2, rate());
    const Channels expected = render(*reference, both, 64);
    for (int32_t block : {1, 31, 4095})
    {
        SCOPED_TRACE("block " + std::to_string(block));
        auto mono = makeInstance(1, rate());
        const Channels got = render(*mono, {stereo[0]}, block);
        EXPECT_TRUE(identical(got, {expected[0]})) << firstDifference(got, {expected[0]});
    }
}

TEST_P(EveryRate, FullScaleSquareStaysBoundedAndTheStateDecaysAfterwards)
{
    const Channels loud = squareWave(2, frames(0.2f), rate(), 60.0f, 1.0f);
    for (const NamedSettings& named : kSettings)
    {
        SCOPED_TRACE(named.name);
        auto instance = makeInstance(2, rate(), 4096);
        automate(*instance, named.settings);
        const Channels out = render(*instance, loud, 4096);
        ASSERT_EQ(firstNonFinite(out), -1);
        // The clipper and the cubic hold the processed signal near full scale; the DC blocker
        // can overshoot a step by at most its own height, and "Volume" adds up to 20 dB.
        const float volume = named.settings.empty() ? 1.0f : 10.0f;
        EXPECT_LE(peak(out), 4.0f * volume);

        // Silence: every history returns towards rest and keeps going there (slowly for the
        // slow curve with the longest release, whose time constant is seconds).
        const size_t quarter = frames(0.25f);
        render(*instance, silence(2, quarter), 4096);
        const float first = distanceFromRest(stateOf(*instance));
        const Channels tail = render(*instance, silence(2, quarter), 4096);
        const float second = distanceFromRest(stateOf(*instance));
        EXPECT_TRUE(std::isfinite(first));
        EXPECT_TRUE(second < first || second < 1e-6f) << first << " then " << second;
        // The filters and the DC blocker are at rest whatever the envelopes do.
        const SDemoGain_Alg_State& s = stateOf(*instance);
        for (const auto* det : {&s.m_fDetStateL, &s.m_fDetStateR})
            for (const auto& section : *det)
                for (float v : section)
                    EXPECT_LT(std::fabs(v), 1e-3f);
        EXPECT_LT(std::fabs(s.m_fDCOutL), 1e-3f);
        EXPECT_LT(std::fabs(s.m_fDCOutR), 1e-3f);
        EXPECT_LT(peak(tail), 1e-3f);
        EXPECT_EQ(firstNonFinite(tail), -1);
    }
}

TEST_P(EveryRate, AQuietSignalBelowTheThresholdIsLeftAlone)
{
    // 1 kHz at -50 dBFS: well under the -30 dB threshold at every rate, so the gain change stays
    // at its resting value and the meters show no reduction.
    auto instance = makeInstance(2, rate(), 4096);
    const Channels quiet = sine(2, frames(0.2f), rate(), 1000.0f, 0.00316f);
    const Channels out = render(*instance, quiet, 4096);
    ASSERT_EQ(firstNonFinite(out), -1);
    EXPECT_LT(instance->taps()[0], 0.001f) << "gain change of " << -32.0f * instance->taps()[0] << " dB";
    EXPECT_LT(instance->taps()[1], 0.001f);
    EXPECT_LT(distanceFromRest(stateOf(*instance)), 1.0f);
}

std::string rateName(const ::testing::TestParamInfo<float>& info)
{
    return std::to_string(int(info.param)) + "Hz";
}

INSTANTIATE_TEST_SUITE_P(Rates, EveryRate, ::testing::ValuesIn(kRates), rateName);
} // namespace
} // namespace grolt::reltest
