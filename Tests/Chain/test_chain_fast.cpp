// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The fast chain against the reference chain, bit for bit: outputs, taps and the whole state record after
// every block, for every instruction-set variant this processor runs, on signals that reach every branch
// of the chain (silence, noise, full-scale and far-over-range squares, impulses, denormals, infinities and
// NaN), every block length from 1 to 70 and some long ones, mono and stereo, all switches and all curves.
#include "ChainInstance.h"

// The chain's header (and so everything but the fast chain's own units) builds without x86 intrinsics.
#if defined(_IMMINTRIN_H_INCLUDED) || defined(__IMMINTRIN_H)
#error "DemoGain_Alg.h must not pull in the x86 intrinsics"
#endif

#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

using grolt::chaintest::ChainInstance;
using grolt::chaintest::ChainIsaName;
using grolt::chaintest::EveryBranchSettings;
using grolt::chaintest::MakeTestSignal;
using grolt::chaintest::Settings;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---- signals ---------------------------------------------------------------------------------------------

enum class Signal
{
    Music,     // the shared test material: sines, noise, silence, quiet, full scale, far over range
    Noise,     // white noise at full scale
    Silence,   // exact zeros
    Square,    // full-scale square, 100 Hz at 48 kHz
    HotSquare, // square at 30 times full scale: the level conversions reduce their range
    Impulses,  // sparse impulses of very different heights
    Denormals, // subnormal values of both signs, and exact zeros between them
    NonFinite, // music with +inf, -inf and NaN scattered in it (and whole blocks of them)
};

uint32_t NextRandom(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

float RandomUnit(uint32_t& state)
{
    return static_cast<float>(static_cast<int32_t>(NextRandom(state) >> 8) - (1 << 23)) * (1.0f / 8388608.0f);
}

std::vector<float> MakeSignal(Signal kind, int length, uint32_t seed)
{
    std::vector<float> s(static_cast<size_t>(length), 0.0f);
    uint32_t r = seed * 747796405u + 2891336453u;
    switch (kind)
    {
    case Signal::Music:
        s = MakeTestSignal(length, seed);
        break;
    case Signal::Noise:
        for (float& v : s)
            v = RandomUnit(r);
        break;
    case Signal::Silence:
        break;
    case Signal::Square:
    case Signal::HotSquare:
        for (int i = 0; i < length; ++i)
            s[static_cast<size_t>(i)] = ((i + static_cast<int>(seed)) / 240) % 2 ? 1.0f : -1.0f;
        if (kind == Signal::HotSquare)
            for (float& v : s)
                v *= 30.0f;
        break;
    case Signal::Impulses:
    {
        static constexpr float kHeights[] = {1.0f, -0.5f, 1e-3f, 8.0f, -1e30f, 3.0e38f, 0.25f};
        for (int i = 0; i < length; i += 97)
            s[static_cast<size_t>(i)] = kHeights[(i / 97 + static_cast<int>(seed)) % 7];
        break;
    }
    case Signal::Denormals:
        for (int i = 0; i < length; ++i)
        {
            const float tiny = FLT_MIN * static_cast<float>(NextRandom(r) % 1000u) * 0.0009f;
            s[static_cast<size_t>(i)] = i % 5 == 4 ? 0.0f : (i % 2 ? tiny : -tiny);
        }
        break;
    case Signal::NonFinite:
        s = MakeTestSignal(length, seed);
        for (int i = 3; i < length; i += 211)
            s[static_cast<size_t>(i)] = i % 3 == 0 ? kInf : (i % 3 == 1 ? -kInf : kNaN);
        // and one block-sized stretch of nothing but NaN
        for (int i = length / 2; i < length / 2 + 80 && i < length; ++i)
            s[static_cast<size_t>(i)] = kNaN;
        break;
    }
    return s;
}

// ---- running both chains ---------------------------------------------------------------------------------

// Same bits, except that any NaN matches any NaN: which operand's NaN an addition or a multiplication
// passes on is the processor's choice between its two operands, and the compiler may swap the operands of
// + and * in either chain, so sign and payload of a NaN are not part of the result.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b);
}

// A reference instance and a fast one, fed the same blocks; after every block their outputs, taps and state
// records must be the same bytes.
class ChainPair
{
public:
    ChainPair(EDemoGain_ChainIsa isa, int channels, const Settings& settings, float sampleRate)
        : m_isa(isa), m_channels(channels), m_ref(channels, settings, sampleRate),
          m_fast(channels, settings, sampleRate)
    {
    }

    void Block(const float* left, const float* right, size_t length)
    {
        const std::span<const float> l(left, length), r(right, length);
        m_ref.Prepare(l, r);
        m_fast.Prepare(l, r);
        DemoGain_ProcessBlockWith(eChainIsa_Reference, m_channels, m_ref.Context());
        DemoGain_ProcessBlockWith(m_isa, m_channels, m_fast.Context());
    }

    // From now on the detector listens to these keys (as long as the signals Run takes), in every
    // block, or with connectEvery 2 or 3 in every second or third block, the others with nothing
    // connected (a field of 0 and no field by turns): a stream that connects and disconnects.
    void UseKey(std::vector<float> left, std::vector<float> right, size_t connectEvery = 1)
    {
        m_keyL = std::move(left);
        m_keyR = std::move(right);
        m_connectEvery = connectEvery;
    }

    // Runs the signals through in blocks of the given lengths (cycled), checking after each block.
    void Run(const std::vector<float>& left, const std::vector<float>& right,
             const std::vector<size_t>& lengths)
    {
        size_t start = 0;
        for (size_t b = 0; start < left.size(); ++b)
        {
            const size_t length = std::min(lengths[b % lengths.size()], left.size() - start);
            if (!m_keyL.empty())
                for (ChainInstance* instance : {&m_ref, &m_fast})
                {
                    if (b % m_connectEvery == 0)
                        instance->PrepareKey({m_keyL.data() + start, length},
                                             {m_keyR.data() + start, length});
                    else
                        instance->DisconnectKey(b % 2 == 0);
                }
            Block(left.data() + start, right.data() + start, length);
            ExpectSame("block " + std::to_string(b) + " (frames " + std::to_string(start) + " to " +
                       std::to_string(start + length) + ")");
            if (HasFailure()) return;
            start += length;
        }
    }

    void ExpectSame(const std::string& where) const
    {
        for (int c = 0; c < m_channels; ++c)
        {
            const std::vector<float>& a = m_ref.Out(c);
            const std::vector<float>& b = m_fast.Out(c);
            ASSERT_EQ(a.size(), b.size());
            for (size_t i = 0; i < a.size(); ++i)
                if (!SameBits(a[i], b[i]))
                {
                    ADD_FAILURE() << where << ": channel " << c << " sample " << i << ": reference " << a[i]
                                  << ", " << ChainIsaName(m_isa) << " " << b[i];
                    return;
                }
        }
        for (int t = 0; t < eMeterTap_Count; ++t)
            EXPECT_TRUE(SameBits(m_ref.Taps()[t], m_fast.Taps()[t]))
                << where << ": tap " << t << ": reference " << m_ref.Taps()[t] << ", " << ChainIsaName(m_isa)
                << " " << m_fast.Taps()[t];
        const auto* a = reinterpret_cast<const float*>(&m_ref.State());
        const auto* b = reinterpret_cast<const float*>(&m_fast.State());
        for (size_t k = 0; k < sizeof(SDemoGain_Alg_State) / sizeof(float); ++k)
            EXPECT_TRUE(SameBits(a[k], b[k])) << where << ": state float " << k << ": reference " << a[k]
                                              << ", " << ChainIsaName(m_isa) << " " << b[k];
    }

    static bool HasFailure() { return testing::Test::HasFailure(); }

    ChainInstance& Reference() { return m_ref; }
    ChainInstance& Fast() { return m_fast; }

private:
    EDemoGain_ChainIsa m_isa;
    int m_channels;
    ChainInstance m_ref;
    ChainInstance m_fast;
    std::vector<float> m_keyL, m_keyR;
    size_t m_connectEvery = 1;
};

class FastChain : public testing::TestWithParam<EDemoGain_ChainIsa>
{
protected:
    void SetUp() override
    {
        if (!DemoGain_IsChainIsaSupported(GetParam()))
            GTEST_SKIP() << ChainIsaName(GetParam()) << " is not available on this processor";
    }
};

std::string IsaParamName(const testing::TestParamInfo<EDemoGain_ChainIsa>& info)
{
    return ChainIsaName(info.param);
}

std::vector<size_t> OneToSeventy()
{
    std::vector<size_t> lengths;
    for (size_t n = 1; n <= 70; ++n)
        lengths.push_back(n);
    return lengths;
}

// ---- block lengths ---------------------------------------------------------------------------------------

TEST_P(FastChain, EveryBlockLengthFromOneToSeventyAndLongBlocks)
{
    for (int channels : {1, 2})
        for (bool hot : {false, true})
        {
            SCOPED_TRACE(std::string(channels == 1 ? "mono" : "stereo") + (hot ? ", hot" : ", defaults"));
            ChainPair pair(GetParam(), channels, hot ? EveryBranchSettings(0.5f, 1.0f) : Settings{},
                           48000.0f);
            // 1 + 2 + ... + 70 = 2485 frames, then long blocks, one longer than any chunk pipeline
            const std::vector<float> left = MakeSignal(Signal::Music, 2485, 3u);
            const std::vector<float> right = MakeSignal(Signal::Music, 2485, 8u);
            pair.Run(left, right, OneToSeventy());
            const std::vector<float> longLeft = MakeSignal(Signal::Music, 256 + 1000 + 4096, 4u);
            const std::vector<float> longRight = MakeSignal(Signal::Noise, 256 + 1000 + 4096, 9u);
            pair.Run(longLeft, longRight, {256, 1000, 4096});
        }
}

// ---- signals and settings --------------------------------------------------------------------------------

struct SignalCase
{
    const char* name;
    Signal left;
    Signal right;
    Settings settings;
    float sampleRate;
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

Settings With(Settings s, float Settings::*member, float value)
{
    s.*member = value;
    return s;
}

Settings Bypassed(Settings s)
{
    s.bypass = 1;
    return s;
}

std::vector<SignalCase> SignalCases()
{
    const Settings defaults;
    const Settings loud = With(With(defaults, &Settings::gain, 1.0f), &Settings::hot, 1.0f);
    return {
        {"MusicDefaults", Signal::Music, Signal::Music, defaults, 48000.0f},
        {"NoiseDefaults", Signal::Noise, Signal::Silence, defaults, 48000.0f},
        {"SilenceFromReset", Signal::Silence, Signal::Silence, defaults, 48000.0f},
        {"SquareHotLinked", Signal::Square, Signal::Noise, EveryBranchSettings(0.5f, 1.0f), 48000.0f},
        {"SquareAtFullGain", Signal::Square, Signal::Square, loud, 44100.0f},
        {"FarOverRangeSquare", Signal::HotSquare, Signal::Music, loud, 48000.0f},
        {"Impulses", Signal::Impulses, Signal::Impulses, EveryBranchSettings(0.0f, 0.0f), 96000.0f},
        {"Denormals", Signal::Denormals, Signal::Denormals, defaults, 48000.0f},
        {"DenormalsHot", Signal::Denormals, Signal::Silence, EveryBranchSettings(1.0f, 1.0f), 22050.0f},
        {"NonFinite", Signal::NonFinite, Signal::Music, EveryBranchSettings(0.5f, 0.0f), 48000.0f},
        {"NonFiniteLinked", Signal::NonFinite, Signal::NonFinite, EveryBranchSettings(0.5f, 1.0f), 48000.0f},
        {"BypassOn", Signal::Music, Signal::Noise, Bypassed(EveryBranchSettings(0.5f, 1.0f)), 48000.0f},
        {"BypassOnDefaults", Signal::Noise, Signal::Music, Bypassed(defaults), 44100.0f},
        {"HighPassOnly", Signal::Music, Signal::Music, With(defaults, &Settings::hp, 1.0f), 48000.0f},
        {"BandOnly", Signal::Noise, Signal::Noise, With(defaults, &Settings::band, 1.0f), 48000.0f},
        {"HarmonicsOnly", Signal::Music, Signal::Square, With(loud, &Settings::hsw, 1.0f), 48000.0f},
        {"DryMixAndQuietVolume", Signal::Music, Signal::Music,
         With(With(defaults, &Settings::mix, 0.7f), &Settings::volume, 0.1f), 48000.0f},
        {"AllDryLoudVolume", Signal::Noise, Signal::Noise,
         With(With(defaults, &Settings::mix, 1.0f), &Settings::volume, 1.0f), 48000.0f},
        {"LowestDrive", Signal::Square, Signal::Music, With(defaults, &Settings::hot, 0.0f), 48000.0f},
        {"At192k", Signal::Music, Signal::Noise, EveryBranchSettings(0.25f, 1.0f), 192000.0f},
        {"At8k", Signal::Music, Signal::Noise, EveryBranchSettings(0.75f, 0.0f), 8000.0f},
    };
}

class FastChainSignals : public testing::TestWithParam<std::tuple<EDemoGain_ChainIsa, SignalCase>>
{
};

TEST_P(FastChainSignals, SameBitsAsTheReference)
{
    const EDemoGain_ChainIsa isa = std::get<0>(GetParam());
    const SignalCase& c = std::get<1>(GetParam());
    if (!DemoGain_IsChainIsaSupported(isa)) GTEST_SKIP() << ChainIsaName(isa) << " is not available";
    constexpr int kLength = 3000;
    const std::vector<float> left = MakeSignal(c.left, kLength, 1u);
    const std::vector<float> right = MakeSignal(c.right, kLength, 2u);
    for (int channels : {1, 2})
    {
        SCOPED_TRACE(channels == 1 ? "mono" : "stereo");
        ChainPair pair(isa, channels, c.settings, c.sampleRate);
        pair.Run(left, right, {37, 1, 64, 5, 300, 16, 17, 15, 1024});
    }
}

INSTANTIATE_TEST_SUITE_P(Chain, FastChainSignals,
                         testing::Combine(testing::Values(eChainIsa_Sse2, eChainIsa_Avx2, eChainIsa_Avx512),
                                          testing::ValuesIn(SignalCases())),
                         [](const testing::TestParamInfo<std::tuple<EDemoGain_ChainIsa, SignalCase>>& info) {
                             return std::string(ChainIsaName(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

// ---- thresholds -------------------------------------------------------------------------------------

// The plug-in always posts -30 dB, but the chain takes the threshold from its field every block, and the
// detector stage skips the level-to-dB table for vectors it can prove are under it: thresholds that put
// the music's vectors on both sides (most of them skipped at -30 and 0 dB, few near -80 dB, where only
// silence and levels under the floor are sure), none below -80 dB, and the top of the table and above,
// where nearly everything but the far-over-range sections is. Every block length from 1 to 70 and long
// blocks, the threshold changing between streams.
TEST_P(FastChain, ThresholdsOnBothSidesOfTheSignal)
{
    const float thresholds[] = {-95.0f, -80.0f, -79.9f, -60.0f, 0.0f, 23.99f, 24.0f, 40.0f};
    for (int channels : {1, 2})
        for (bool hot : {false, true})
        {
            ChainPair pair(GetParam(), channels, hot ? EveryBranchSettings(0.5f, 1.0f) : Settings{},
                           48000.0f);
            for (float threshold : thresholds)
            {
                SCOPED_TRACE(std::to_string(channels) + " channels" + (hot ? ", hot" : ", defaults") +
                             ", threshold " + std::to_string(threshold));
                for (ChainInstance* instance : {&pair.Reference(), &pair.Fast()})
                    instance->Field(eAlgFieldID_Threshold) = threshold;
                pair.Run(MakeSignal(Signal::Music, 2485, 3u), MakeSignal(Signal::Impulses, 2485, 8u),
                         OneToSeventy());
                pair.Run(MakeSignal(Signal::Music, 1300, 4u), MakeSignal(Signal::Music, 1300, 9u),
                         {256, 1044});
            }
        }
}

// ---- all eight curves, linked and not
// ----------------------------------------------------------------------

TEST_P(FastChain, AllEightCurvesLinkedAndNot)
{
    const std::vector<float> left = MakeSignal(Signal::Music, 2400 * 12, 5u);
    const std::vector<float> right = MakeSignal(Signal::Noise, 2400 * 12, 6u);
    for (int curve = 0; curve < 8; ++curve)
        for (float link : {0.0f, 1.0f})
        {
            SCOPED_TRACE("curve " + std::to_string(curve) + (link > 0.5f ? ", linked" : ", unlinked"));
            Settings s = EveryBranchSettings(static_cast<float>(curve) / 7.0f, link);
            s.hp = curve % 2 ? 1.0f : 0.0f;
            ChainPair pair(GetParam(), 2, s, curve % 3 ? 48000.0f : 44100.0f);
            pair.Run(left, right, {512, 333, 4096});
            ChainPair mono(GetParam(), 1, s, 48000.0f);
            mono.Run(left, left, {512});
        }
}

// ---- state the chain does not reach from a reset
// -----------------------------------------------------------

// The host hands the chain whatever the record holds. Envelopes far above the table make dBToLin reduce
// its range (and overflow), a NaN or infinity in a history must poison and recover the same way, and
// subnormal histories must decay the same way.
TEST_P(FastChain, UnusualStateRecords)
{
    struct Poke
    {
        const char* name;
        float SDemoGain_Alg_State::*member;
        float value;
    };
    static const Poke kPokes[] = {
        {"envelope at 40 dB", &SDemoGain_Alg_State::m_fEnvL, 40.0f},
        {"envelope at 1e38 dB", &SDemoGain_Alg_State::m_fEnvL, 1e38f},
        {"slow envelope at +inf", &SDemoGain_Alg_State::m_fSlowEnvL, kInf},
        {"envelope NaN", &SDemoGain_Alg_State::m_fEnvL, kNaN},
        {"right envelope at 200 dB", &SDemoGain_Alg_State::m_fEnvR, 200.0f},
        {"DC blocker output +inf", &SDemoGain_Alg_State::m_fDCOutL, kInf},
        {"subnormal DC history", &SDemoGain_Alg_State::m_fDCOutL, FLT_MIN / 64.0f},
        {"clipper gain far above 1", &SDemoGain_Alg_State::m_fClipGainL, 1e6f},
        {"clipper gain -0", &SDemoGain_Alg_State::m_fClipGainR, -0.0f},
        {"previous input NaN", &SDemoGain_Alg_State::m_fPrevInR, kNaN},
        {"input level NaN", &SDemoGain_Alg_State::m_fInLevel, kNaN},
        {"output level -0", &SDemoGain_Alg_State::m_fOutLevel, -0.0f},
    };
    const std::vector<float> signal = MakeSignal(Signal::Music, 700, 7u);
    for (const Poke& poke : kPokes)
        for (int channels : {1, 2})
        {
            SCOPED_TRACE(std::string(poke.name) + (channels == 1 ? ", mono" : ", stereo"));
            ChainPair pair(GetParam(), channels, EveryBranchSettings(0.5f, channels == 2 ? 1.0f : 0.0f),
                           48000.0f);
            pair.Reference().State().*poke.member = poke.value;
            pair.Fast().State().*poke.member = poke.value;
            pair.Run(signal, signal, {100, 1, 31, 568});
        }
}

// A subnormal detector history and taps that hold NaN or -0 when the block starts.
TEST_P(FastChain, SubnormalFilterHistoriesAndOddTaps)
{
    const std::vector<float> signal = MakeSignal(Signal::Silence, 400, 1u);
    for (int channels : {1, 2})
    {
        ChainPair pair(GetParam(), channels, Settings{}, 48000.0f);
        for (ChainInstance* instance : {&pair.Reference(), &pair.Fast()})
        {
            SDemoGain_Alg_State& s = instance->State();
            s.m_fDetStateL[eDetSection_HighPass][eSectionHist_Y1] = FLT_MIN / 3.0f;
            s.m_fDetStateL[eDetSection_AllPass][eSectionHist_Y1] = -FLT_MIN / 5.0f;
            s.m_fDetStateR[eDetSection_AllPass][eSectionHist_Y2] = FLT_MIN / 7.0f;
            instance->Taps()[eMeterTap_GainL] = kNaN;
            instance->Taps()[eMeterTap_GainR] = -0.0f;
            instance->Taps()[eMeterTap_InLevel] = kNaN;
            instance->Taps()[eMeterTap_OutLevel] = -0.0f;
        }
        pair.Run(signal, signal, {1, 2, 397});
    }
}

// The high-pass's x2 and y2 are never run, yet a NaN or an infinity there poisons the channel as any
// other history does: the end-of-block check must look at them too, on either channel.
TEST_P(FastChain, NonFiniteHistoryTheFiltersNeverRun)
{
    const std::vector<float> signal = MakeSignal(Signal::Music, 300, 3u);
    for (int channels : {1, 2})
        for (int hist : {eSectionHist_X2, eSectionHist_Y2})
            for (int side = 0; side < channels; ++side)
            {
                SCOPED_TRACE(std::to_string(channels) + " channels, history " + std::to_string(hist) +
                             ", channel " + std::to_string(side));
                ChainPair pair(GetParam(), channels, Settings{}, 48000.0f);
                for (ChainInstance* instance : {&pair.Reference(), &pair.Fast()})
                {
                    SDemoGain_Alg_State& s = instance->State();
                    (side == 0 ? s.m_fDetStateL : s.m_fDetStateR)[eDetSection_HighPass][hist] =
                        hist == eSectionHist_X2 ? kNaN : kInf;
                }
                pair.Run(signal, signal, {40, 260});
            }
}

// ---- buffers
// -----------------------------------------------------------------------------------------------

// Hosts may process in place: the same buffer for input and output gives the same result, for a long
// block and for a short one (whose output is written frame by frame).
TEST_P(FastChain, InPlaceBuffersGiveTheSameResult)
{
    for (int channels : {1, 2})
        for (int length : {1500, 20})
        {
            SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(length) + " frames");
            const std::vector<float> left = MakeSignal(Signal::Music, length, 11u);
            const std::vector<float> right = MakeSignal(Signal::Noise, length, 12u);
            ChainInstance ref(channels, EveryBranchSettings(0.5f, 1.0f)),
                fast(channels, EveryBranchSettings(0.5f, 1.0f));
            ref.Prepare(left, right);
            DemoGain_ProcessBlockWith(eChainIsa_Reference, channels, ref.Context());
            fast.Prepare(left, right);
            SDemoGain_Alg_Context& context = fast.Context();
            float* inPlace[2] = {context.m_ppAudioIn[0], context.m_ppAudioIn[channels - 1]};
            context.m_ppAudioOut = inPlace;
            DemoGain_ProcessBlockWith(GetParam(), channels, context);
            for (int c = 0; c < channels; ++c)
                EXPECT_EQ(std::memcmp(ref.Out(c).data(), inPlace[c], ref.Out(c).size() * sizeof(float)), 0)
                    << "channel " << c;
            EXPECT_EQ(std::memcmp(&ref.State(), &fast.State(), sizeof(SDemoGain_Alg_State)), 0);
        }
}

// An empty or negative block reads nothing but its length and changes nothing.
TEST_P(FastChain, EmptyAndNegativeBlocksTouchNothing)
{
    for (int channels : {1, 2})
        for (int32_t length : {0, -1, -4096})
        {
            ChainInstance instance(channels);
            instance.Process(MakeSignal(Signal::Music, 64, 2u));
            const SDemoGain_Alg_State before = instance.State();
            const std::vector<float> outBefore = instance.Out(0);
            instance.Length() = length;
            SDemoGain_Alg_Context& context = instance.Context();
            context.m_pGainLin = nullptr; // any read but the length would crash
            context.m_ppAudioIn = nullptr;
            context.m_ppAudioOut = nullptr;
            DemoGain_ProcessBlockWith(GetParam(), channels, context);
            EXPECT_EQ(std::memcmp(&before, &instance.State(), sizeof before), 0);
            EXPECT_EQ(outBefore, instance.Out(0));
        }
}

// ---- the sidechain
// ----------------------------------------------------------------------------------------------

// The detector listening to a key: every block length from 1 to 70 and long blocks, keys that differ
// from the input in level and content (silence, far over range, non-finite), with the sidechain in
// every block and connected in one block of two or three only.
TEST_P(FastChain, SidechainSameBitsAsTheReference)
{
    struct KeyCase
    {
        const char* name;
        Signal key;
        Settings settings;
        size_t connectEvery;
    };
    const Settings highPass = EveryBranchSettings(0.5f, 1.0f);
    Settings allPass = EveryBranchSettings(0.75f, 0.0f);
    allPass.hp = 0.0f;
    const KeyCase cases[] = {
        {"noise key, every branch, linked", Signal::Noise, highPass, 1},
        {"square key, all-pass path, unlinked", Signal::Square, allPass, 1},
        {"music key, defaults, every second block", Signal::Music, Settings{}, 2},
        {"impulses key, all-pass path, every third block", Signal::Impulses, allPass, 3},
        {"silent key", Signal::Silence, highPass, 1},
        {"far over range key", Signal::HotSquare, allPass, 2},
        {"non-finite key", Signal::NonFinite, highPass, 1},
    };
    for (const KeyCase& c : cases)
        for (int channels : {1, 2})
        {
            SCOPED_TRACE(std::string(c.name) + (channels == 1 ? ", mono" : ", stereo"));
            ChainPair pair(GetParam(), channels, c.settings, 48000.0f);
            const std::vector<float> left = MakeSignal(Signal::Music, 2485, 3u);
            const std::vector<float> right = MakeSignal(Signal::Noise, 2485, 8u);
            pair.UseKey(MakeSignal(c.key, 2485, 5u), MakeSignal(c.key, 2485, 6u), c.connectEvery);
            pair.Run(left, right, OneToSeventy());
            const size_t longLength = 256 + 1000 + 4096;
            pair.UseKey(MakeSignal(c.key, longLength, 7u), MakeSignal(Signal::Music, longLength, 2u),
                        c.connectEvery);
            pair.Run(MakeSignal(Signal::Music, longLength, 4u), MakeSignal(Signal::Music, longLength, 9u),
                     {256, 1000, 4096});
        }
}

// A key that carries the input's own samples, in buffers of its own, gives the plain chain's bits: the
// detector path is the same whichever buffer it reads, in the reference and in every variant.
TEST_P(FastChain, SidechainEqualToTheInputGivesThePlainOutput)
{
    for (int channels : {1, 2})
        for (float hp : {0.0f, 1.0f})
        {
            SCOPED_TRACE(std::to_string(channels) + " channels, HP " + std::to_string(hp));
            Settings s = EveryBranchSettings(0.5f, channels == 2 ? 1.0f : 0.0f);
            s.hp = hp;
            const std::vector<float> left = MakeSignal(Signal::Music, 6000, 13u);
            const std::vector<float> right = MakeSignal(Signal::Noise, 6000, 14u);
            for (EDemoGain_ChainIsa isa : {eChainIsa_Reference, GetParam()})
            {
                ChainInstance plain(channels, s), keyed(channels, s);
                size_t start = 0;
                for (size_t length : {1, 2, 3, 31, 64, 65, 700, 4096, 1038})
                {
                    const std::span<const float> l(left.data() + start, length),
                        r(right.data() + start, length);
                    plain.Prepare(l, r);
                    keyed.Prepare(l, r);
                    keyed.PrepareKey(l, r);
                    DemoGain_ProcessBlockWith(isa, channels, plain.Context());
                    DemoGain_ProcessBlockWith(isa, channels, keyed.Context());
                    for (int c = 0; c < channels; ++c)
                        ASSERT_EQ(
                            std::memcmp(plain.Out(c).data(), keyed.Out(c).data(), length * sizeof(float)), 0)
                            << ChainIsaName(isa) << ", block at " << start << ", channel " << c;
                    ASSERT_EQ(std::memcmp(plain.Taps(), keyed.Taps(), sizeof(float) * eMeterTap_Count), 0);
                    ASSERT_EQ(std::memcmp(&plain.State(), &keyed.State(), sizeof(SDemoGain_Alg_State)), 0);
                    start += length;
                }
            }
        }
}

// A sidechain index anywhere but right after the input's channels is a host's mistake: the chain reads
// it as nothing connected, never a pointer past the host's array.
TEST_P(FastChain, SidechainAtAnotherPositionReadsAsNoneConnected)
{
    for (int channels : {1, 2})
        for (int32_t index : {-1, 1, 3, 1 << 30})
        {
            if (index == channels) continue;
            const std::vector<float> signal = MakeSignal(Signal::Music, 500, 3u);
            ChainInstance plain(channels), misplaced(channels);
            plain.Process(signal);
            misplaced.Prepare(signal);
            misplaced.PrepareKey(MakeSignal(Signal::Silence, 500, 1u));
            misplaced.SideChainIndex() = index;
            DemoGain_ProcessBlockWith(GetParam(), channels, misplaced.Context());
            EXPECT_EQ(plain.Out(0), misplaced.Out(0)) << channels << " channels, index " << index;
        }
}

INSTANTIATE_TEST_SUITE_P(Chain, FastChain, testing::Values(eChainIsa_Sse2, eChainIsa_Avx2, eChainIsa_Avx512),
                         IsaParamName);

// ---- the choice made at load time
// --------------------------------------------------------------------------

// The widest variant, or the one GROLT_CHAIN_ISA names where this build and processor run it (the runs
// that check every variant through the whole suite set it).
TEST(FastChainChoice, TheProcessFunctionsRunTheWidestVariantThisBuildAndProcessorHave)
{
    EDemoGain_ChainIsa widest = eChainIsa_Reference;
    for (EDemoGain_ChainIsa isa : {eChainIsa_Sse2, eChainIsa_Avx2, eChainIsa_Avx512})
        if (DemoGain_IsChainIsaSupported(isa)) widest = isa;
    EDemoGain_ChainIsa expected = widest;
    if (const char* wanted = std::getenv("GROLT_CHAIN_ISA"); wanted != nullptr)
        for (EDemoGain_ChainIsa isa : {eChainIsa_Reference, eChainIsa_Sse2, eChainIsa_Avx2, eChainIsa_Avx512})
        {
            std::string name = ChainIsaName(isa);
            for (char& letter : name)
                letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
            if (name == wanted && (isa == eChainIsa_Reference || DemoGain_IsChainIsaSupported(isa)))
                expected = isa;
        }
    const char* const wanted = std::getenv("GROLT_CHAIN_ISA");
    EXPECT_EQ(kDemoGain_ChainKernel.m_eIsa, expected) << "GROLT_CHAIN_ISA " << (wanted ? wanted : "unset");
    EXPECT_TRUE(DemoGain_IsChainIsaSupported(eChainIsa_Reference));
#if GROLT_TEST_FAST_CHAIN
    // SSE2 is the x86-64 baseline, so a build with the fast chain always runs a fast variant.
    EXPECT_TRUE(DemoGain_IsChainIsaSupported(eChainIsa_Sse2));
#else
    EXPECT_EQ(widest, eChainIsa_Reference);
#endif
    // A variant the build or the processor lacks gives the reference, never a missing function.
    const SDemoGain_ChainKernel fallback = DemoGain_ChainKernelFor(eChainIsa_Count);
    EXPECT_EQ(fallback.m_eIsa, eChainIsa_Reference);
    EXPECT_EQ(fallback.m_pMono, &DemoGain_ProcessReferenceMonoBlock);
}

} // namespace
