// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The mono chain: its building blocks at known points, then whole blocks through the process function.
#include "ChainInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace
{

using grolt::chaintest::ChainInstance;
using grolt::chaintest::MakeTestSignal;
using grolt::chaintest::Settings;

// The phase is worked out in double from the index i, not summed up sample by sample, so rounding
// does not build up over long signals. The first sample is 0.
std::vector<float> Sine(float frequency, float amplitude, int length, float sampleRate = 48000.0f)
{
    std::vector<float> v(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        v[static_cast<size_t>(i)] =
            amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / sampleRate));
    return v;
}

// Compares raw bytes, which is stricter than comparing floats: 0.0 and -0.0 count as different,
// and a NaN matches a NaN with the same bits.
bool SameBits(const SDemoGain_Alg_State& a, const SDemoGain_Alg_State& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// ----- building blocks ------------------------------------------------------------------------------------

struct PointCase
{
    float input;
    float expected;
    float tolerance; // 0: exact
};

// The exact branch compares with ==, so a result of -0.0 still passes where 0.0 is expected. The
// input goes into the message because the cases run in a loop and would otherwise look alike on
// failure.
void ExpectPoint(float actual, const PointCase& c)
{
    if (c.tolerance == 0.0f)
        EXPECT_EQ(actual, c.expected) << "at " << c.input;
    else
        EXPECT_NEAR(actual, c.expected, c.tolerance) << "at " << c.input;
}

// The sign of the input must not matter, and the estimate changes from a polynomial to plain |d|
// just past full scale: 1.0 gives 0.957382, while 1.0001 gives 1.0001 exactly.
TEST(ChainBlocks, LevelEstimateAtKnownPoints)
{
    const PointCase cases[] = {
        {0.0f, 0.0f, 0.0f},
        {1.0f, 0.957382f, 0.000001f}, // below the |d| that takes over just above full scale
        {-1.0f, 0.957382f, 0.000001f},
        {1.0001f, 1.0001f, 0.0f},
        {-1.5f, 1.5f, 0.0f},
        {30.0f, 30.0f, 0.0f},
        {0.01f, 3.344e-4f, 0.0000005f}, // about 3.344 d^2 for small d
    };
    for (const PointCase& c : cases)
        ExpectPoint(DemoGain_LevelEstimate(c.input), c);
    // 20 * log10(0.957382) is about -0.3783 dB. The gain curve and square wave tests below use
    // this as the level of a full-scale signal.
    EXPECT_NEAR(LinTodB(DemoGain_LevelEstimate(1.0f)), -0.3783f, 0.0001f);
}

// Three ranges: exactly 1 up to 0.5, a curve from there to 1, and 1 / e2 above 1, where level
// times factor is always 1 (2.0 * 0.5).
TEST(ChainBlocks, ClipperFactorAtKnownPoints)
{
    const PointCase cases[] = {
        {0.0312479f, 1.0f, 0.0f},        {0.5f, 1.0f, 0.0f},
        {0.7f, 1.3116f, 0.0001f},        {1.0f, 0.64198f, 0.00001f},
        {1.0001f, 1.0f / 1.0001f, 0.0f}, {2.0f, 0.5f, 0.0f},
    };
    for (const PointCase& c : cases)
        ExpectPoint(DemoGain_ClipperFactor(c.input), c);

    // Above 1 between 0.5 and about 0.908, below it from there to 1: the curve jumps at e2 = 1.
    for (float e2 = 0.501f; e2 < 0.907f; e2 += 0.001f)
        EXPECT_GT(DemoGain_ClipperFactor(e2), 1.0f) << e2;
    // The two loops leave a gap around 0.908, where the factor crosses 1 and neither comparison
    // would be reliable. This one includes e2 = 1, still on the curve side of the jump, where the
    // factor is 0.64198.
    for (float e2 = 0.909f; e2 <= 1.0f; e2 += 0.001f)
        EXPECT_LT(DemoGain_ClipperFactor(e2), 1.0f) << e2;
}

TEST(ChainBlocks, ClipperLevelTakesTheOffsetOnlyForTheCrossover)
{
    EXPECT_NEAR(DemoGain_ClipperLevel(0.0f, 0.0f), 0.0312479f, 0.0000001f);
    // The constant keeps the level above zero even for silence, yet far below 0.5, so silence
    // passes with a factor of exactly 1.
    EXPECT_EQ(DemoGain_ClipperFactor(DemoGain_ClipperLevel(0.0f, 0.0f)), 1.0f);
    // Inside full scale it is the detector's estimate plus a constant.
    for (float w : {-1.0f, -0.85f, -0.3f, 0.1f, 0.5f, 0.85f, 1.0f})
        EXPECT_NEAR(DemoGain_ClipperLevel(w, 0.0f) - DemoGain_LevelEstimate(w), 0.0312479f, 0.000001f) << w;
    // The polynomial takes w alone, so the offset leaves it unchanged.
    EXPECT_EQ(DemoGain_ClipperLevel(0.3f, 0.2f), DemoGain_ClipperLevel(0.3f, 0.0f));
    EXPECT_EQ(DemoGain_ClipperLevel(-0.6f, 0.2f), DemoGain_ClipperLevel(-0.6f, 0.0f));
    // With h = 0.2, |h + w| takes over above w = 0.8 and below w = -1.2 instead of outside +-1.
    EXPECT_NEAR(DemoGain_ClipperLevel(0.85f, 0.2f), 1.05f, 0.0000002f);
    // The same w without the offset stays on the polynomial, which shows that it was the offset
    // that moved the crossover in the line before.
    EXPECT_LT(DemoGain_ClipperLevel(0.85f, 0.0f), 1.0f);
    EXPECT_EQ(DemoGain_ClipperLevel(-1.1f, 0.0f), 1.1f);
    // Here |0.2 - 1.1| = 0.9 is below 1, so the polynomial is still used although w itself lies
    // outside full scale. Without the offset the same w gives 1.1.
    EXPECT_NEAR(DemoGain_ClipperLevel(-1.1f, 0.2f), 0.76104f, 0.0001f); // the polynomial at w = -1.1
    // |0.2 - 1.3| = 1.1 is past the crossover again, so the magnitude is taken with the offset
    // included.
    EXPECT_NEAR(DemoGain_ClipperLevel(-1.3f, 0.2f), 1.1f, 0.0000002f);
}

TEST(ChainBlocks, DefaultGainCurve)
{
    ChainInstance instance(1);
    const SDemoGain_BlockValues block = DemoGain_ReadBlockValues(instance.Context());
    // Up to -30 dB the curve gives -0.000001 rather than 0, and SilenceFromReset relies on that
    // tiny value. Just above, at -29 dB, the gain rises slightly before the reduction starts. The
    // entry at -0.3783 dB is the level of a full-scale sample.
    const PointCase cases[] = {
        {-80.0f, -0.000001f, 0.0f},  {-30.0f, -0.000001f, 0.0f},     {-29.0f, 0.1132f, 0.0001f},
        {-7.5f, -4.4206f, 0.0001f},  {-0.3783f, -10.0147f, 0.0001f}, {0.0f, -10.3440f, 0.0001f},
        {15.0f, -23.1759f, 0.0001f},
    };
    for (const PointCase& c : cases)
        ExpectPoint(DemoGain_GainCurve(block, c.input), c);
    // Above the top of the curve the reduction stays at its value there.
    EXPECT_EQ(block.m_fGRTop, DemoGain_GainCurve(block, 15.0f));
    // Infinity is included because LinTodB returns it for an infinite input; the curve must answer
    // with the held value there and not with an infinity or a NaN.
    for (float L : {15.001f, 20.0f, 100.0f, std::numeric_limits<float>::infinity()})
        EXPECT_EQ(DemoGain_GainCurve(block, L), block.m_fGRTop) << L;
}

TEST(ChainBlocks, NoCurveRaisesTheGainByMoreThanAboutThreeQuartersOfADecibel)
{
    // Starts below the values expected, so the lower bound at the end proves that the sweep really
    // met the rise and that 0.77 is a close limit, not a loose one.
    float highest = -1.0f;
    for (int n = 0; n < 8; ++n)
        for (int a = 0; a <= 10; ++a)
            for (int r = 0; r <= 10; ++r)
            {
                Settings s;
                // Eight ratio settings, 0/7 to 7/7, times eleven attack and eleven release
                // settings make 968 curves. Attack and release are swept too because the bound has
                // to hold whatever they do to the curve.
                s.ratio = static_cast<float>(n) / 7.0f;
                s.atk = static_cast<float>(a) * 0.1f;
                s.rls = static_cast<float>(r) * 0.1f;
                ChainInstance instance(1, s);
                const SDemoGain_BlockValues block = DemoGain_ReadBlockValues(instance.Context());
                for (float L = -30.0f; L <= 15.0f; L += 0.05f)
                    highest = std::max(highest, DemoGain_GainCurve(block, L));
            }
    EXPECT_GT(highest, 0.7f);
    EXPECT_LT(highest, 0.77f);
}

TEST(ChainBlocks, BlockValuesFollowTheSwitches)
{
    Settings s;
    s.band = 1.0f;
    s.hsw = 1.0f;
    s.hp = 1.0f;
    s.hot = 1.0f;
    s.bypass = 1;
    ChainInstance on(1, s);
    const SDemoGain_BlockValues b = DemoGain_ReadBlockValues(on.Context());
    EXPECT_EQ(b.m_fKBand, 2.5f);
    EXPECT_EQ(b.m_fH, 0.2f);
    EXPECT_TRUE(b.m_bHPOn);
    EXPECT_TRUE(b.m_bBypass);
    EXPECT_EQ(b.m_fDrive, 20.0f);
    // This is the level from which the curve is held, the same 15 dB as in the gain curve test.
    EXPECT_EQ(b.m_fThresholdTop, 15.0f);

    ChainInstance off(1);
    const SDemoGain_BlockValues d = DemoGain_ReadBlockValues(off.Context());
    EXPECT_EQ(d.m_fKBand, 1.0f);
    EXPECT_EQ(d.m_fH, 0.0f);
    EXPECT_FALSE(d.m_bHPOn);
    EXPECT_FALSE(d.m_bBypass);
    EXPECT_NEAR(d.m_fDrive, 1.40093f, 0.00001f); // "Hot" 0.07
}

// ----- whole blocks ---------------------------------------------------------------------------------------

TEST(MonoChain, BypassCopiesTheInputWhileEverythingElseRunsOn)
{
    // The length must stay a multiple of 1500, since each pass of the loop takes a full block:
    // 9000 samples make six.
    const std::vector<float> signal = MakeTestSignal(9000, 5u);
    Settings hot;
    hot.hot = 0.8f;
    hot.gain = 0.8f;
    Settings bypassed = hot;
    bypassed.bypass = 1;
    ChainInstance plain(1, hot), passed(1, bypassed);
    for (size_t start = 0; start < signal.size(); start += 1500)
    {
        const std::span<const float> block(signal.data() + start, 1500);
        plain.ClearTaps();
        passed.ClearTaps();
        plain.Process(block);
        passed.Process(block);
        // Bypass returns the block's own samples, without the one-sample delay of the processed
        // path.
        ASSERT_EQ(std::memcmp(passed.Out().data(), block.data(), block.size() * sizeof(float)), 0);
        // Equal state and taps mean that bypass replaces the output alone: envelopes, followers
        // and meters run on, so switching it off continues from an up-to-date history.
        EXPECT_TRUE(SameBits(plain.State(), passed.State()));
        EXPECT_EQ(std::memcmp(plain.Taps(), passed.Taps(), sizeof(float) * eMeterTap_Count), 0);
    }
}

TEST(MonoChain, OutputLagsTheInputByOneSample)
{
    Settings s;
    s.mix = 1.0f; // dry only
    ChainInstance instance(1, s);
    std::vector<float> impulse(64, 0.0f);
    impulse[0] = 1.0f;
    instance.Process(impulse);
    for (size_t i = 0; i < impulse.size(); ++i)
        EXPECT_EQ(instance.Out()[i], i == 1 ? 1.0f : 0.0f) << i;
}

TEST(MonoChain, DryMixIsTheDelayedInputAtAnySetting)
{
    Settings s;
    s.mix = 1.0f;
    s.hot = 1.0f;
    s.gain = 1.0f;
    s.hsw = 1.0f;
    s.band = 1.0f;
    ChainInstance instance(1, s);
    const std::vector<float> signal = MakeTestSignal(6000, 9u);
    instance.Process(signal);
    EXPECT_EQ(instance.Out()[0], 0.0f);
    for (size_t i = 1; i < signal.size(); ++i)
        ASSERT_EQ(instance.Out()[i], signal[i - 1]) << i;
    // The last input sample has not been sent out yet; it waits in the state and becomes the first
    // output of the next block.
    EXPECT_EQ(instance.State().m_fPrevInL, signal.back());
}

TEST(MonoChain, OutputFollowerTakesTheMixBeforeTheVolume)
{
    // Dry only: the mixed signal is the input one sample late, so both followers read nearly the same,
    // however far the output volume is turned up.
    Settings s;
    s.mix = 1.0f;
    s.volume = 0.9f; // +16 dB
    ChainInstance instance(1, s);
    instance.Process(MakeTestSignal(20000, 4u));
    const float in = instance.State().m_fInLevel;
    // A follower placed after the volume would read about 6.3 times as much (+16 dB), far outside
    // this 0.2 percent. The tolerance covers the one sample by which the output runs late.
    EXPECT_NEAR(instance.State().m_fOutLevel, in, in * 0.002f);
    EXPECT_NEAR(instance.Taps()[eMeterTap_OutLevel], instance.Taps()[eMeterTap_InLevel],
                instance.Taps()[eMeterTap_InLevel] * 0.002f);
}

TEST(MonoChain, SilenceFromReset)
{
    ChainInstance instance(1);
    const std::vector<float> silence(48000, 0.0f);
    // The float constant is widened, not written as a double: its rounding error can reach 3e-8,
    // and over 48000 samples that grows to about 0.14 percent, more than the 0.1 percent allowed
    // below.
    const double decay = static_cast<double>(0.99983f);
    double expectedLevel = 0.1;
    for (int block = 0; block < 5; ++block)
    {
        instance.ClearTaps();
        instance.Process(silence);
        for (float y : instance.Out())
            ASSERT_EQ(y, 0.0f);
        // Level followers fall from 0.1 by 0.99983 per sample; the taps hold the block's first value.
        EXPECT_NEAR(instance.Taps()[eMeterTap_InLevel], expectedLevel * decay, expectedLevel * 1e-4);
        EXPECT_EQ(instance.Taps()[eMeterTap_OutLevel], instance.Taps()[eMeterTap_InLevel]);
        // One block multiplies the level by about 0.000286, so it falls from 0.1 to roughly
        // 0.0000286 in the first one.
        expectedLevel *= std::pow(decay, 48000.0);
        EXPECT_NEAR(instance.State().m_fInLevel, expectedLevel, expectedLevel * 1e-3);
        // The envelopes move from 0 toward -0.000001 dB.
        EXPECT_LT(instance.State().m_fEnvL, 0.0f);
        EXPECT_GE(instance.State().m_fEnvL, -0.000001f);
        EXPECT_LT(instance.State().m_fSlowEnvL, 0.0f);
        EXPECT_GE(instance.State().m_fSlowEnvL, -0.000001f);
    }
    // Settled: G = -0.000002 dB, shown as 0.0000000625 on both gain taps.
    EXPECT_NEAR(instance.Taps()[eMeterTap_GainL], 0.0000000625f, 0.000000001f);
    // The mono chain has one gain but fills both gain taps with it.
    EXPECT_EQ(instance.Taps()[eMeterTap_GainR], instance.Taps()[eMeterTap_GainL]);
    // Silence gives a clipper level of 0.0312479, where the factor is exactly 1, so the clip gain
    // never leaves its reset value.
    EXPECT_EQ(instance.State().m_fClipGainL, 1.0f);
}

TEST(MonoChain, FullScaleSettlesNearTwiceTheCurve)
{
    // A square wave of full scale: |d| = 1, L = -0.378 dB, GR = -10.0147 dB; the envelopes add up.
    ChainInstance instance(1);
    std::vector<float> square(96000);
    // The sign changes every 50 samples, but the magnitude is 1 throughout, so the detector's
    // level is steady and the envelopes can settle on one point of the curve.
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 50) % 2 ? 1.0f : -1.0f;
    instance.Process(square);
    EXPECT_NEAR(instance.State().m_fEnvL, -10.0147f, 0.001f);
    // The slow envelope gets ten times the tolerance because it is still closing in on its target
    // when the signal ends.
    EXPECT_NEAR(instance.State().m_fSlowEnvL, -10.0147f, 0.01f);
    // The tap shows the summed reduction as a positive number divided by 32: 20.0294 / 32 is about
    // 0.626.
    EXPECT_NEAR(instance.Taps()[eMeterTap_GainL], 2.0f * 10.0147f / 32.0f, 0.001f);
}

TEST(MonoChain, SmallSignalsPassAtTheInputGainForEveryDrive)
{
    struct Case
    {
        float hot;
        float gainParam;
        double expectedGain;
    };
    // The gain parameter is linear in dB around 0.5: 0.75 is +10 dB (3.1623) and 0.25 is -10 dB
    // (0.31623). The drive must cancel out, so the "hot" value has no say in the expected gain.
    const Case cases[] = {{0.0f, 0.5f, 1.0}, {0.07f, 0.5f, 1.0},    {0.5f, 0.5f, 1.0},
                          {1.0f, 0.5f, 1.0}, {0.5f, 0.75f, 3.1623}, {1.0f, 0.25f, 0.31623}};
    // Quiet enough to stay out of both the gain curve and the clipper: even at a drive of 20 and
    // +10 dB the peak is about 0.032, which leaves the clipper level far below 0.5.
    const std::vector<float> sine = Sine(1000.0f, 0.0005f, 24000);
    for (const Case& c : cases)
    {
        Settings s;
        s.hot = c.hot;
        s.gain = c.gainParam;
        ChainInstance instance(1, s);
        instance.Process(sine);
        double in = 0.0, out = 0.0;
        // The first half is skipped to let the chain settle. Each output is paired with the input
        // one sample earlier because of the chain's delay.
        for (size_t i = 12000; i < sine.size(); ++i)
        {
            in += static_cast<double>(sine[i - 1]) * sine[i - 1];
            out += static_cast<double>(instance.Out()[i]) * instance.Out()[i];
        }
        EXPECT_NEAR(std::sqrt(out / in), c.expectedGain, c.expectedGain * 0.002) << "hot " << c.hot;
    }
}

TEST(MonoChain, HighPassKeepsLowFrequenciesOutOfTheDetector)
{
    struct Case
    {
        const char* what;
        std::vector<float> signal;
        float hp;
        float envAbove; // the program envelope ends above this (less reduction)
        float envBelow; // and below this
    };
    // DC begins with a step that a high-pass lets through at first, so the signals are long enough
    // for the envelope to come back to nearly 0. The 1 kHz pair shows that the filter leaves
    // higher frequencies almost alone.
    const Case cases[] = {
        {"DC, filter off", std::vector<float>(48000, 0.5f), 0.0f, -6.0f, -5.0f},
        {"DC, filter on", std::vector<float>(48000, 0.5f), 1.0f, -0.05f, 0.01f},
        {"60 Hz, filter on", Sine(60.0f, 0.3f, 96000), 1.0f, -0.05f, 0.01f},
        {"1 kHz, filter on", Sine(1000.0f, 0.3f, 96000), 1.0f, -1.7f, -1.4f},
        {"1 kHz, filter off", Sine(1000.0f, 0.3f, 96000), 0.0f, -1.7f, -1.5f},
    };
    for (const Case& c : cases)
    {
        Settings s;
        s.hp = c.hp;
        ChainInstance instance(1, s);
        instance.Process(c.signal);
        EXPECT_GT(instance.State().m_fEnvL, c.envAbove) << c.what;
        EXPECT_LT(instance.State().m_fEnvL, c.envBelow) << c.what;
    }
}

TEST(MonoChain, BandSwitchRaisesSevenKilohertzTwoAndAHalfTimes)
{
    // At 7 kHz the all-pass inverts the signal, so the whole detector signal is the raised band.
    for (float amplitude : {0.1f, 0.2f})
    {
        Settings band;
        band.band = 1.0f;
        // The second instance has the switch off and gets the input 2.5 times as loud; if the
        // switch raises the band by that factor, both envelopes end at the same place.
        ChainInstance raised(1, band), louder(1), plain(1);
        raised.Process(Sine(7000.0f, amplitude, 48000));
        louder.Process(Sine(7000.0f, 2.5f * amplitude, 48000));
        plain.Process(Sine(7000.0f, amplitude, 48000));
        EXPECT_NEAR(raised.State().m_fEnvL, louder.State().m_fEnvL, 0.01f) << amplitude;
        // Guards against an empty match: without the raise the envelope must end at least 0.5 dB
        // higher, so the equality above cannot come from a flat part of the curve.
        EXPECT_GT(plain.State().m_fEnvL, louder.State().m_fEnvL + 0.5f) << amplitude;
    }
}

TEST(MonoChain, BlockBoundariesDoNotChangeTheResult)
{
    Settings s;
    s.hot = 0.6f;
    s.gain = 0.7f;
    s.hsw = 1.0f;
    const std::vector<float> signal = MakeTestSignal(12000, 2u);
    ChainInstance whole(1, s), pieces(1, s);
    whole.Process(signal);

    std::vector<float> joined;
    size_t start = 0;
    // These pieces add up to 4807 samples and the call after the loop takes the other 7193. A
    // block of one sample comes first, so the state has to carry over at once.
    for (size_t length : {1u, 31u, 512u, 256u, 7u, 4000u})
    {
        pieces.Process(std::span<const float>(signal.data() + start, length));
        joined.insert(joined.end(), pieces.Out().begin(), pieces.Out().end());
        start += length;
    }
    pieces.Process(std::span<const float>(signal.data() + start, signal.size() - start));
    joined.insert(joined.end(), pieces.Out().begin(), pieces.Out().end());

    ASSERT_EQ(joined.size(), signal.size());
    EXPECT_EQ(std::memcmp(joined.data(), whole.Out().data(), joined.size() * sizeof(float)), 0);
    EXPECT_TRUE(SameBits(whole.State(), pieces.State()));
    // The taps are not cleared between the pieces, so what they gather must not depend on where
    // the blocks end.
    EXPECT_EQ(std::memcmp(whole.Taps(), pieces.Taps(), sizeof(float) * eMeterTap_Count), 0);
}

TEST(MonoChain, EmptyAndNegativeBlocksTouchNothing)
{
    // The smallest int32_t is included because it has no positive counterpart: negating it
    // overflows, and as an unsigned count it would be huge.
    for (int32_t length : {0, -1, -512, std::numeric_limits<int32_t>::min()})
    {
        ChainInstance instance(1);
        instance.Process(MakeTestSignal(300, 1u)); // some history to keep
        instance.Prepare(MakeTestSignal(16, 4u));
        // Markers go in after Prepare and before Run, so any write by the empty block shows. Each
        // tap gets its own value, which also reveals taps that were swapped.
        std::fill(instance.OutBuffer().begin(), instance.OutBuffer().end(), 7.0f);
        for (int t = 0; t < eMeterTap_Count; ++t)
            instance.Taps()[t] = 3.0f + static_cast<float>(t);
        const SDemoGain_Alg_State before = instance.State();
        instance.Length() = length;
        instance.Run();
        EXPECT_TRUE(SameBits(instance.State(), before)) << length;
        for (float y : instance.Out())
            EXPECT_EQ(y, 7.0f) << length;
        for (int t = 0; t < eMeterTap_Count; ++t)
            EXPECT_EQ(instance.Taps()[t], 3.0f + static_cast<float>(t)) << length;
    }
}

TEST(MonoChain, EmptyBlockReadsNoOtherField)
{
    // Every pointer but the block length is null: reading any of them would crash.
    for (int32_t length : {0, -3})
    {
        SDemoGain_Alg_Context context{};
        // The context points at the loop variable itself, which lives until both calls are done.
        context.m_pBufferLength = &length;
        SDemoGain_Alg_Context* const contexts[] = {&context};
        DemoGain_AlgorithmProcessFunction<1, 1>(contexts, contexts + 1);
        DemoGain_AlgorithmProcessFunction<2, 2>(contexts, contexts + 1);
    }
}

TEST(MonoChain, SeveralInstancesInOneCallEqualOneCallEach)
{
    Settings hot;
    hot.hot = 0.9f;
    hot.gain = 0.8f;
    Settings bypassed;
    bypassed.bypass = 1;
    // Settings and block lengths all differ, so a value kept from one instance to the next within
    // the call would change a result.
    const Settings settings[3] = {Settings{}, hot, bypassed};
    const std::vector<float> signals[3] = {MakeTestSignal(700, 1u), MakeTestSignal(900, 2u),
                                           MakeTestSignal(300, 3u)};

    // Held by pointer, so the instances stay where they are while the vectors grow.
    std::vector<std::unique_ptr<ChainInstance>> together, alone;
    for (int k = 0; k < 3; ++k)
    {
        together.push_back(std::make_unique<ChainInstance>(1, settings[k]));
        alone.push_back(std::make_unique<ChainInstance>(1, settings[k]));
    }
    // The second round starts from the state the first one left, so it also checks that the shared
    // call stored each history correctly.
    for (int round = 0; round < 2; ++round)
    {
        SDemoGain_Alg_Context* contexts[3];
        for (int k = 0; k < 3; ++k)
        {
            together[k]->Prepare(signals[k]);
            contexts[k] = &together[k]->Context();
            alone[k]->Process(signals[k]);
        }
        DemoGain_AlgorithmProcessFunction<1, 1>(contexts, contexts + 3);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(together[k]->Out(), alone[k]->Out()) << k;
            EXPECT_TRUE(SameBits(together[k]->State(), alone[k]->State())) << k;
            EXPECT_EQ(std::memcmp(together[k]->Taps(), alone[k]->Taps(), sizeof(float) * eMeterTap_Count), 0);
        }
    }
}

TEST(MonoChain, NoInstancesWhenBeginIsNotBelowEnd)
{
    ChainInstance instance(1);
    instance.Prepare(MakeTestSignal(64, 1u));
    const SDemoGain_Alg_State before = instance.State();
    SDemoGain_Alg_Context* const contexts[] = {&instance.Context()};
    DemoGain_AlgorithmProcessFunction<1, 1>(contexts, contexts);     // empty
    // The loop over the instances has to test for "below", not "unequal": with a reversed range an
    // inequality test would walk on past the array.
    DemoGain_AlgorithmProcessFunction<1, 1>(contexts + 1, contexts); // reversed
    EXPECT_TRUE(SameBits(instance.State(), before));
    for (float y : instance.Out())
        EXPECT_EQ(y, 0.0f);
}

TEST(MonoChain, ProcessFunctionsFitTheHostProcedureType)
{
    // The real check happens when this compiles: the assignments fail if a signature drifts from
    // the procedure type. The comparison below adds that the two chains are separate functions.
    const DemoGain_ProcessProc mono = &DemoGain_AlgorithmProcessFunction<1, 1>;
    const DemoGain_ProcessProc stereo = &DemoGain_AlgorithmProcessFunction<2, 2>;
    EXPECT_NE(mono, stereo);
}

} // namespace
