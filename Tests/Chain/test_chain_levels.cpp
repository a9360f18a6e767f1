// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The table-driven level conversions: known points, the range reduction above the table, the accuracy over
// the table range, and inputs that used to hang the reduction loops.
#include "DemoGain_Alg.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace
{

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct ConversionCase
{
    float input;
    float expected;
    float tolerance; // 0: the result must be exactly this float
};

void ExpectConversion(float actual, const ConversionCase& c)
{
    if (c.tolerance == 0.0f)
        EXPECT_EQ(actual, c.expected);
    else
        EXPECT_NEAR(actual, c.expected, c.tolerance);
}

TEST(LevelTables, EndPointsAndGuardEntries)
{
    EXPECT_EQ(kLinTodB[0], -80.0f);
    EXPECT_EQ(kLinTodB[9999], 24.0f);
    EXPECT_EQ(kLinTodB[10000], kLinTodB[9999]);
    EXPECT_EQ(kdBToLin[0], 0.0001f);
    // The top entry is 10^1.2 rounded, one ulp below the fCeilLin constant.
    EXPECT_EQ(kdBToLin[9999], static_cast<float>(15.848931924611133));
    EXPECT_LT(kdBToLin[9999], fCeilLin);
    EXPECT_EQ(kdBToLin[10000], kdBToLin[9999]);
}

TEST(LevelTables, EntriesAreEvenlySpacedInTheirOwnDomain)
{
    // kLinTodB is evenly spaced in linear amplitude, kdBToLin in dB.
    for (int i : {1, 630, 5000, 9998})
    {
        const double lin = std::pow(10.0, kLinTodB[i] / 20.0);
        EXPECT_NEAR(lin, 0.0001 + i * static_cast<double>(kfLinTodBStep), 2e-6 * lin) << "entry " << i;
        const double dB = 20.0 * std::log10(static_cast<double>(kdBToLin[i]));
        EXPECT_NEAR(dB, -80.0 + i * 104.0 / 9999.0, 1e-5) << "entry " << i;
    }
}

class LinTodBKnownPoint : public testing::TestWithParam<ConversionCase>
{
};

TEST_P(LinTodBKnownPoint, GivesTheListedValue)
{
    ExpectConversion(LinTodB(GetParam().input), GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    LevelConversion, LinTodBKnownPoint,
    testing::Values(ConversionCase{0.0f, -80.0f, 0.0f}, ConversionCase{0.00005f, -80.0f, 0.0f},
                    ConversionCase{0.0001f, -80.0f, 0.0f}, ConversionCase{fCeilLin, 24.0f, 0.0f},
                    // Only the exact-double table gives this tiny error at unity.
                    ConversionCase{1.0f, -0.0000023f, 0.00000005f},
                    // Above the table each quartering counts as exactly 12 dB.
                    ConversionCase{20.0f, 25.9794f, 0.0001f}, ConversionCase{100.0f, 39.9176f, 0.0001f},
                    // The first interval is linear in amplitude, not in dB.
                    ConversionCase{0.001f, -66.070f, 0.001f}, ConversionCase{0.0005f, -73.809f, 0.001f}));

class dBToLinKnownPoint : public testing::TestWithParam<ConversionCase>
{
};

TEST_P(dBToLinKnownPoint, GivesTheListedValue)
{
    ExpectConversion(dBToLin(GetParam().input), GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    LevelConversion, dBToLinKnownPoint,
    testing::Values(ConversionCase{-80.0f, 0.0001f, 0.0f}, ConversionCase{-100.0f, 0.0001f, 0.0f},
                    ConversionCase{24.0f, fCeilLin, 0.0f}, ConversionCase{0.0f, 0.9999997f, 0.00000005f},
                    ConversionCase{-20.0f, 0.0999999f, 0.0000001f}, ConversionCase{30.0f, 31.7731f, 0.0001f},
                    ConversionCase{36.0f, 63.3957f, 0.0001f}));

TEST(LevelConversion, RangeReductionCountsTwelveDecibelsPerFactorFour)
{
    for (float e : {4.0f, 5.0f, 7.3f, 12.0f, fCeilLin})
    {
        EXPECT_EQ(LinTodB(4.0f * e), LinTodB(e) + 12.0f) << e;
        EXPECT_EQ(LinTodB(16.0f * e), LinTodB(e) + 12.0f + 12.0f) << e;
    }
    for (float g : {12.5f, 18.0f, 23.9f, 24.0f})
    {
        EXPECT_EQ(dBToLin(g + 12.0f), 4.0f * dBToLin(g)) << g;
        EXPECT_EQ(dBToLin(g + 24.0f), 16.0f * dBToLin(g)) << g;
    }
}

TEST(LevelConversion, LinTodBErrorOverTheTableRange)
{
    // Evenly spaced in amplitude: coarse at the bottom, fine from 0.01 upward.
    float worstFromHundredth = 0.0f;
    float worstFromTenth = 0.0f;
    for (float e = 0.01f; e < fCeilLin; e *= 1.0007f)
    {
        const float error =
            std::fabs(LinTodB(e) - static_cast<float>(20.0 * std::log10(static_cast<double>(e))));
        worstFromHundredth = std::max(worstFromHundredth, error);
        if (e >= 0.1f) worstFromTenth = std::max(worstFromTenth, error);
    }
    EXPECT_LT(worstFromHundredth, 0.026f);
    EXPECT_LT(worstFromTenth, 0.0003f);
}

TEST(LevelConversion, dBToLinRelativeErrorOverTheTableRange)
{
    double worst = 0.0;
    for (float g = -80.0f; g < 24.0f; g += 0.0137f)
    {
        const double exact = std::pow(10.0, static_cast<double>(g) / 20.0);
        worst = std::max(worst, std::fabs(dBToLin(g) - exact) / exact);
    }
    EXPECT_LT(worst, 0.000002); // 0.0002 percent
}

TEST(LevelConversion, BothConversionsNeverDecreaseOverTheTable)
{
    float previous = LinTodB(0.0f);
    for (float e = 0.00009f; e <= fCeilLin; e *= 1.0003f)
    {
        const float value = LinTodB(e);
        ASSERT_GE(value, previous) << e;
        previous = value;
    }
    previous = dBToLin(-90.0f);
    for (float g = -90.0f; g < 50.0f; g += 0.0031f)
    {
        const float value = dBToLin(g);
        ASSERT_GE(value, previous) << g;
        previous = value;
    }
}

TEST(LevelConversion, LinTodBStepsDownJustAboveTheTable)
{
    // One quartering counts 12 dB where the true value is 12.04 dB, so the level just above the top of
    // the table reads about 0.04 dB lower than the top itself.
    const float justAbove = std::nextafter(fCeilLin, 100.0f);
    EXPECT_NEAR(LinTodB(justAbove), 23.9588f, 0.0001f);
    EXPECT_LT(LinTodB(justAbove), LinTodB(fCeilLin));
}

// These inputs used to spin the reduction loops for ever (+inf in both, huge finite values in dBToLin).
// The results are the limits of the reduction; every input that terminated before keeps its result.
TEST(LevelConversion, NonFiniteAndHugeInputsReturn)
{
    EXPECT_EQ(LinTodB(kInf), kInf);
    EXPECT_EQ(LinTodB(-kInf), -80.0f);
    EXPECT_EQ(LinTodB(kNaN), 24.0f); // NaN fails every comparison of the reduction and lands at the ceiling
    EXPECT_EQ(LinTodB(-1.0f), -80.0f);

    // Huge finite levels quarter exactly (powers of two), so the result is known from a small level.
    EXPECT_EQ(LinTodB(1e30f), 12.0f * 48.0f + LinTodB(std::ldexp(1e30f, -96)));
    EXPECT_EQ(LinTodB(FLT_MAX), 12.0f * 63.0f + LinTodB(std::ldexp(FLT_MAX, -126)));
    EXPECT_TRUE(std::isfinite(LinTodB(FLT_MAX)));

    EXPECT_EQ(dBToLin(kInf), kInf);
    EXPECT_EQ(dBToLin(-kInf), 0.0001f);
    EXPECT_EQ(dBToLin(kNaN), fCeilLin);
    EXPECT_EQ(dBToLin(1e30f), kInf); // g + -12 == g here: the reduction itself never ends
    EXPECT_EQ(dBToLin(FLT_MAX), kInf);
    EXPECT_EQ(dBToLin(800.0f), kInf);
    EXPECT_EQ(dBToLin(780.0f), kInf); // 63 steps: 2^126 times fCeilLin overflows as well

    // The largest results that still fit are those of the plain reduction.
    EXPECT_EQ(dBToLin(760.0f), std::ldexp(dBToLin(16.0f), 124));
    EXPECT_TRUE(std::isfinite(dBToLin(760.0f)));
}

} // namespace
