// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Non-finite input must not poison an instance: in place of a NaN or an infinity the chain takes the previous
// input sample faded, so every output and the state stay finite, in the very block that carries it. State
// that still overflows (finite samples near the largest float) goes back to its reset values at the end of
// the block, and from the next block on the instance behaves exactly like a freshly reset one.
#include "ChainInstance.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

using grolt::chaintest::ChainInstance;
using grolt::chaintest::MakeTestSignal;
using grolt::chaintest::Settings;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct BadSample
{
    size_t position;
    float value;
};

struct PoisonCase
{
    std::string name;
    int channels;
    float gainParam;
    std::vector<BadSample> bad; // placed in the left channel (and the right one, in stereo)
};

void PrintTo(const PoisonCase& c, std::ostream* os)
{
    *os << c.name;
}

class PoisonedBlock : public testing::TestWithParam<PoisonCase>
{
protected:
    Settings MakeSettings() const
    {
        Settings s;
        s.gain = GetParam().gainParam;
        s.hot = 0.6f;
        s.link = 1.0f;
        return s;
    }

    std::vector<float> PoisonedSignal() const
    {
        std::vector<float> signal = MakeTestSignal(1024, 2u);
        for (const BadSample& b : GetParam().bad)
            signal[b.position] = b.value;
        return signal;
    }
};

bool AllFinite(const std::vector<float>& v)
{
    for (float x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

bool AllFinite(const SDemoGain_Alg_State& state)
{
    const float* const fields = reinterpret_cast<const float*>(&state);
    for (size_t i = 0; i < sizeof state / sizeof(float); ++i)
        if (!std::isfinite(fields[i])) return false;
    return true;
}

// What the chain takes for the poisoned block: each bad sample the one taken before it, times the fade.
std::vector<float> HeldSignal(const std::vector<float>& input, float previous, float fade)
{
    std::vector<float> held = input;
    for (float& x : held)
    {
        if (!std::isfinite(x)) x = previous * fade;
        previous = x;
    }
    return held;
}

// A clean block, then the poisoned one: the same bits as the same blocks with the held samples in place,
// every output finite, and the state going on from there (not reset).
TEST_P(PoisonedBlock, BadSamplesAreHeldAndFadedInTheirOwnBlock)
{
    const int channels = GetParam().channels;
    ChainInstance poisoned(channels, MakeSettings()), held(channels, MakeSettings());
    const float c = poisoned.State().m_fClipRelease;
    const float fade = ((c * c) * (c * c)) * ((c * c) * (c * c));
    ASSERT_GT(fade, 0.5f);
    ASSERT_LT(fade, 1.0f);

    const std::vector<float> first = MakeTestSignal(1000, 7u);
    poisoned.Process(first, first);
    held.Process(first, first);
    const std::vector<float> bad = PoisonedSignal();
    const std::vector<float> replaced = HeldSignal(bad, first.back(), fade);
    poisoned.ClearTaps();
    held.ClearTaps();
    poisoned.Process(bad, bad);
    held.Process(replaced, replaced);
    for (int ch = 0; ch < channels; ++ch)
    {
        EXPECT_TRUE(AllFinite(poisoned.Out(ch))) << "channel " << ch;
        EXPECT_EQ(poisoned.Out(ch), held.Out(ch)) << "channel " << ch;
    }
    EXPECT_TRUE(AllFinite(poisoned.State()));
    EXPECT_EQ(std::memcmp(&poisoned.State(), &held.State(), sizeof(SDemoGain_Alg_State)), 0);
    EXPECT_EQ(std::memcmp(poisoned.Taps(), held.Taps(), sizeof(float) * eMeterTap_Count), 0);
    // The history goes on: the last sample taken is the one the next block starts from.
    EXPECT_EQ(poisoned.State().m_fPrevInL, replaced.back());
}

std::vector<PoisonCase> PoisonCases()
{
    std::vector<PoisonCase> cases;
    for (int channels : {1, 2})
    {
        const std::string prefix = channels == 1 ? "Mono" : "Stereo";
        cases.push_back({prefix + "InfNegInfNaN", channels, 0.5f, {{10, kInf}, {20, -kInf}, {30, kNaN}}});
        cases.push_back({prefix + "NaNLastSample", channels, 0.5f, {{1023, kNaN}}});
        cases.push_back({prefix + "InfFirstSample", channels, 0.5f, {{0, kInf}}});
        cases.push_back({prefix + "RunOfNaNAtFullGain",
                         channels,
                         1.0f,
                         {{500, kNaN}, {501, kNaN}, {502, -kInf}, {503, kNaN}, {504, kInf}}});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, PoisonedBlock, testing::ValuesIn(PoisonCases()),
                         [](const testing::TestParamInfo<PoisonCase>& info) { return info.param.name; });

// A finite sample so large that gain and drive overflow it to infinity: the clipper holds it at its limit,
// so that block's output stays finite. (Samples this large still overflow the detector's filters, whose
// history the end-of-block check then resets.)
TEST(Faults, FiniteSamplesThatOverflowTheDriveKeepTheBlockFinite)
{
    const BadSample kHuge[] = {{100, FLT_MAX}, {500, -1e38f}, {700, 3.0e38f}};
    for (int channels : {1, 2})
        for (float gain : {0.5f, 1.0f})
        {
            SCOPED_TRACE(std::to_string(channels) + " channels, gain " + std::to_string(gain));
            Settings settings;
            settings.gain = gain;
            settings.hot = 1.0f;
            ChainInstance instance(channels, settings);
            std::vector<float> signal = MakeTestSignal(1024, 2u);
            for (const BadSample& b : kHuge)
                signal[b.position] = b.value;
            instance.Process(signal, signal);
            for (int c = 0; c < channels; ++c)
                EXPECT_TRUE(AllFinite(instance.Out(c))) << "channel " << c;
            const SDemoGain_Alg_State& state = instance.State();
            const float* const fields = reinterpret_cast<const float*>(&state);
            for (size_t i = 0; i < sizeof state / sizeof(float); ++i)
                EXPECT_TRUE(std::isfinite(fields[i])) << "state float " << i;
        }
}

TEST(Faults, RecoveryKeepsTheCoefficientsOfTheLastReset)
{
    // Reset at 44100 Hz: the recovery must not fall back to other coefficients.
    ChainInstance instance(2, Settings{}, 44100.0f);
    const SDemoGain_Alg_State reset = instance.State();
    std::vector<float> bad(256, 0.25f);
    bad[3] = FLT_MAX; // the detector's filters overflow
    bad[4] = -FLT_MAX;
    instance.Process(bad, bad);
    const SDemoGain_Alg_State& s = instance.State();
    EXPECT_EQ(std::memcmp(s.m_fDetCoef, reset.m_fDetCoef, sizeof s.m_fDetCoef), 0);
    EXPECT_EQ(s.m_fDCCoefL, reset.m_fDCCoefL);
    EXPECT_EQ(s.m_fDCCoefR, reset.m_fDCCoefR);
    EXPECT_EQ(s.m_fClipRelease, reset.m_fClipRelease);
    // and the channels' running state is back at its reset values (the level followers, finite, keep
    // what the huge samples made of them)
    EXPECT_TRUE(std::isfinite(s.m_fInLevel) && std::isfinite(s.m_fOutLevel));
    SDemoGain_Alg_State expected = reset;
    expected.m_fInLevel = s.m_fInLevel;
    expected.m_fOutLevel = s.m_fOutLevel;
    EXPECT_EQ(std::memcmp(&s, &expected, sizeof s), 0);
}

TEST(Faults, PoisonOnTheRightLeavesTheUnlinkedLeftUntouched)
{
    const std::vector<float> left = MakeTestSignal(2000, 3u);
    std::vector<float> right = MakeTestSignal(2000, 4u);
    right[700] = FLT_MAX; // the detector's filters overflow
    right[701] = -FLT_MAX;
    ChainInstance poisoned(2), clean(2);
    poisoned.Process(left, right);
    right[700] = 0.0f;
    right[701] = 0.0f;
    clean.Process(left, right);
    EXPECT_EQ(poisoned.Out(0), clean.Out(0));
    const SDemoGain_Alg_State& p = poisoned.State();
    const SDemoGain_Alg_State& c = clean.State();
    EXPECT_EQ(p.m_fEnvL, c.m_fEnvL);
    EXPECT_EQ(p.m_fSlowEnvL, c.m_fSlowEnvL);
    EXPECT_EQ(p.m_fDCOutL, c.m_fDCOutL);
    EXPECT_EQ(std::memcmp(p.m_fDetStateL, c.m_fDetStateL, sizeof p.m_fDetStateL), 0);
    EXPECT_EQ(p.m_fInLevel, c.m_fInLevel);
    EXPECT_EQ(p.m_fOutLevel, c.m_fOutLevel);
    // The right channel went back to its reset values.
    EXPECT_EQ(p.m_fEnvR, 0.0f);
    EXPECT_EQ(p.m_fClipGainR, 1.0f);
    EXPECT_EQ(p.m_fPrevInR, 0.0f);
}

TEST(Faults, FiniteStateIsNeverReset)
{
    // A hard, loud but finite block keeps its history: the next block continues it.
    Settings s;
    s.gain = 1.0f;
    s.hot = 1.0f;
    ChainInstance instance(1, s);
    instance.Process(std::vector<float>(512, 3.0e4f));
    const SDemoGain_Alg_State after = instance.State();
    EXPECT_TRUE(std::isfinite(after.m_fDCOutL));
    EXPECT_LT(after.m_fEnvL, -1.0f);
    EXPECT_EQ(after.m_fPrevInL, 3.0e4f);
}

} // namespace
