// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The quiet levels the fast chain's detector stage skips the level-to-dB table for: every level of the
// table converts to at most its cell's bound, the quiet level of a threshold lies exactly at a cell's
// end, and the search finds the last cell a threshold allows. And the clipper inputs its clipper stage
// skips the level for: every one of them lies under the knee. The fast-against-reference comparisons at
// other thresholds are in test_chain_fast.cpp.
#include "FastChain/DemoGain_QuietLevels.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

uint32_t BitsOf(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

float FromBits(uint32_t bits)
{
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

int32_t CellOf(float e)
{
    return static_cast<int32_t>(DemoGain_PositionOf(e));
}

// Every float from the floor to the ceiling (some 1.5e8) in the optimised build; unoptimised or under
// the sanitizers, where the whole sweep would take some ten seconds, every 7th float, and the levels at both
// sides of every cell's end in any build.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr uint32_t kSweepStride = 1;
#else
constexpr uint32_t kSweepStride = 7;
#endif

TEST(QuietLevels, EveryLevelOfTheTableConvertsToAtMostItsCellsBoundAndLiesInItsCell)
{
    const SDemoGain_QuietLevels& q = kDemoGain_QuietLevels;
    int64_t failures = 0;
    float firstFailure = 0.0f;
    const auto check = [&](float e)
    {
        const int32_t cell = CellOf(e);
        const bool ok = cell >= 0 && cell < SDemoGain_QuietLevels::kCells && LinTodB(e) <= q.m_fTopDB[cell] &&
                        e <= q.m_fLevel[cell] && (cell == 0 || e > q.m_fLevel[cell - 1]);
        if (!ok && failures++ == 0) firstFailure = e;
    };
    const uint32_t last = BitsOf(fCeilLin);
    for (uint32_t bits = BitsOf(fFloorLin); bits < last; bits += kSweepStride)
        check(FromBits(bits));
    for (int32_t i = 0; i < SDemoGain_QuietLevels::kCells; ++i)
    {
        check(q.m_fLevel[i]);
        if (const float next = std::nextafter(q.m_fLevel[i], kInf); next < fCeilLin) check(next);
    }
    EXPECT_EQ(failures, 0) << "first at level " << firstFailure << " (bits " << BitsOf(firstFailure) << ")";
    // The last cell ends at the ceiling, which takes the full conversion.
    EXPECT_EQ(q.m_fLevel[SDemoGain_QuietLevels::kCells - 1], std::nextafter(fCeilLin, 0.0f));
    EXPECT_LE(kDemoGain_FloorDB, q.m_fTopDB[0]);
}

// The last cell whose bound a threshold allows, found by looking at every cell.
float QuietLevelByScan(float threshold)
{
    const SDemoGain_QuietLevels& q = kDemoGain_QuietLevels;
    float level = kDemoGain_FloorDB <= threshold ? q.m_fUnderFloor : kNaN;
    for (int32_t i = 0; i < SDemoGain_QuietLevels::kCells; ++i)
        if (q.m_fTopDB[i] <= threshold) level = q.m_fLevel[i];
    return level;
}

TEST(QuietLevels, SearchFindsTheLastCellTheThresholdAllows)
{
    const SDemoGain_QuietLevels& q = kDemoGain_QuietLevels;
    const float thresholds[] = {-kInf,
                                -1000.0f,
                                std::nextafter(kDemoGain_FloorDB, -kInf),
                                kDemoGain_FloorDB,
                                std::nextafter(q.m_fTopDB[0], -kInf),
                                q.m_fTopDB[0],
                                -79.9f,
                                -60.0f,
                                kDemoGain_ThresholdDB,
                                std::nextafter(kDemoGain_ThresholdDB, kInf),
                                -0.0f,
                                23.99f,
                                std::nextafter(kDemoGain_CeilDB, -kInf),
                                kDemoGain_CeilDB,
                                40.0f,
                                kInf,
                                kNaN};
    for (float t : thresholds)
    {
        const float expected = QuietLevelByScan(t);
        for (float got : {DemoGain_SearchQuietLevel(t), DemoGain_QuietLevelFor(t)})
            EXPECT_TRUE(BitsOf(got) == BitsOf(expected) || (std::isnan(got) && std::isnan(expected)))
                << "threshold " << t << ": " << got << ", by scan " << expected;
    }
}

// The claim end to end at a few thresholds: the quiet level and every level under the floor convert to at
// most the threshold, and the quiet level stays under the ceiling; under -80 dB (and for NaN) nothing is
// quiet.
TEST(QuietLevels, QuietLevelsConvertToAtMostTheThreshold)
{
    for (float t :
         {kDemoGain_FloorDB, -79.9f, -60.0f, kDemoGain_ThresholdDB, 0.0f, 23.99f, kDemoGain_CeilDB, 40.0f})
    {
        const float quiet = DemoGain_QuietLevelFor(t);
        ASSERT_FALSE(std::isnan(quiet)) << t;
        EXPECT_LE(LinTodB(quiet), t) << t;
        for (float under : {0.0f, -0.0f, -1.0f, -kInf, FLT_MIN / 8.0f, std::nextafter(fFloorLin, 0.0f)})
        {
            EXPECT_LE(under, quiet) << t;
            EXPECT_EQ(LinTodB(under), kDemoGain_FloorDB);
        }
        EXPECT_LT(quiet, fCeilLin) << t;
    }
    for (float t : {std::nextafter(kDemoGain_FloorDB, -kInf), -1000.0f, kNaN})
        EXPECT_TRUE(std::isnan(DemoGain_QuietLevelFor(t))) << t;
}

// Every clipper input w with |w| at most kDemoGain_ClipperQuietInput lies under the knee, as the fast
// chain's clipper stage takes it to: with either offset h, |h + w| is under 1 (rounding is monotonic, so
// the largest |h + w| is that of the largest |w|), so the level is the polynomial of w * w; and w * w is at
// most the largest input's square, so the polynomial of every float from 0 to that square (some 1e9, eight
// at a time) must stay at most the knee.
TEST(QuietClipperInputs, EveryInputUpToTheQuietSizeLiesUnderTheKnee)
{
    constexpr float w = kDemoGain_ClipperQuietInput;
    for (float h : {0.0f, 0.2f})
    {
        EXPECT_LT(h + w, 1.0f);
        EXPECT_EQ(DemoGain_ClipperFactor(DemoGain_ClipperLevel(w, h)), 1.0f) << h;
        EXPECT_EQ(DemoGain_ClipperFactor(DemoGain_ClipperLevel(-w, h)), 1.0f) << h;
    }
    using V = float __attribute__((vector_size(32)));
    using Vu = uint32_t __attribute__((vector_size(32)));
    constexpr int32_t kLanes = 8;
    const uint32_t last = BitsOf(w * w);
    const Vu lane = {0, 1, 2, 3, 4, 5, 6, 7};
    const Vu end = Vu{} + last;
    V highest{};
    for (uint32_t first = 0; first <= last; first += kLanes * kSweepStride)
    {
        const Vu bits = lane + first;
        V level;
        DemoGain_LevelPolynomial<true>(reinterpret_cast<V>(bits <= end ? bits : end), level);
        highest = level > highest ? level : highest;
    }
    float top = 0.0f;
    for (int32_t l = 0; l < kLanes; ++l)
        top = highest[l] > top ? highest[l] : top;
    EXPECT_LE(top, kDemoGain_ClipperKnee);
    float atTheEnd;
    DemoGain_LevelPolynomial<true>(FromBits(last), atTheEnd);
    EXPECT_LE(atTheEnd, kDemoGain_ClipperKnee);
}

} // namespace
