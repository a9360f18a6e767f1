// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// How loud a detector level may be and still be sure to convert to at most the threshold: the fast chain's
// detector stage skips the level-to-dB table for a vector whose every lane is at most that loud, as such
// a vector's target is the resting one whatever the table says. No x86 code here, so the tests can hold
// the bound to the scalar conversion over every level of the table.
#pragma once

#include "DemoGain_Alg.h"
#include "DemoGain_Coefficients.h"

#include <cmath>
#include <cstdint>

// Inside cell i of kLinTodB (a position f in [i, i + 1)) the conversion is step * frac + value with frac in
// [0, 1), so, rounding being monotonic, it is at most value + step (rounded) for a step >= 0 and at most
// value for a step < 0. m_fTopDB[i] is the largest of those bounds over cells 0 to i: every level whose
// position is below i + 1 converts to at most m_fTopDB[i]. m_fLevel[i] is the largest level whose position
// (DemoGain_LinTodBPosition, the chain's own arithmetic) is below i + 1 and which lies below the ceiling, so
// that "e <= m_fLevel[i]" says the same as "the position is below i + 1" for every level in the table;
// a level under the floor (-80 dB, which entry 0 is, and m_fTopDB[0] is at least that) is at most
// m_fLevel[i] as well.
struct SDemoGain_QuietLevels
{
    static constexpr int32_t kCells = kDemoGain_TableSize - 1;
    float m_fTopDB[kCells];
    float m_fLevel[kCells];
    // The largest level under the floor, which converts to exactly -80 dB: at a threshold from -80 dB to
    // below m_fTopDB[0] only those levels are sure to stay at most the threshold.
    float m_fUnderFloor;
};

inline float DemoGain_PositionOf(float inLevel)
{
    float f;
    DemoGain_LinTodBPosition(inLevel, f);
    return f;
}

// Whether a level in the table lies in a cell below inEnd.
inline bool DemoGain_BelowCell(float inLevel, int32_t inEnd)
{
    return inLevel < fCeilLin && DemoGain_PositionOf(inLevel) < static_cast<float>(inEnd);
}

inline SDemoGain_QuietLevels DemoGain_BuildQuietLevels()
{
    SDemoGain_QuietLevels q{};
    float top = -INFINITY;
    for (int32_t i = 0; i < SDemoGain_QuietLevels::kCells; ++i)
    {
        const float value = kLinTodB[i];
        const float step = kLinTodB[i + 1] - kLinTodB[i];
        const float bound = step >= 0.0f ? value + step : value;
        top = bound > top ? bound : top;
        q.m_fTopDB[i] = top;

        // From a guess in double, moved by single floats to the last level of the cell.
        const double guess = static_cast<double>(fFloorLin) + (i + 1) / static_cast<double>(kLinTodBDivide);
        float e = static_cast<float>(guess < fCeilLin ? guess : fCeilLin);
        while (e > 0.0f && !DemoGain_BelowCell(e, i + 1))
            e = std::nextafter(e, 0.0f);
        while (DemoGain_BelowCell(std::nextafter(e, INFINITY), i + 1))
            e = std::nextafter(e, INFINITY);
        q.m_fLevel[i] = e;
    }
    q.m_fUnderFloor = std::nextafter(fFloorLin, 0.0f);
    return q;
}

// Built once while the program loads, after kLinTodB (declared before it in every unit); the audio thread
// only reads it.
inline const SDemoGain_QuietLevels kDemoGain_QuietLevels = DemoGain_BuildQuietLevels();

// The largest level that converts to at most inThreshold by the bound: m_fLevel of the last cell whose
// m_fTopDB is at most the threshold, or m_fUnderFloor where not even the first cell is. NaN under -80 dB
// (and for NaN): every comparison with it fails, so no vector skips the table. A fixed binary search (14
// steps over 10000 cells), no allocation, any input.
inline float DemoGain_SearchQuietLevel(float inThreshold)
{
    const SDemoGain_QuietLevels& q = kDemoGain_QuietLevels;
    if (!(q.m_fTopDB[0] <= inThreshold)) return kDemoGain_FloorDB <= inThreshold ? q.m_fUnderFloor : NAN;
    int32_t last = 0; // m_fTopDB[last] <= inThreshold throughout
    for (int32_t step = 8192; step > 0; step /= 2)
    {
        const int32_t probe = last + step;
        if (probe < SDemoGain_QuietLevels::kCells && q.m_fTopDB[probe] <= inThreshold) last = probe;
    }
    return q.m_fLevel[last];
}

// The threshold the plug-in always posts, searched once while the program loads: a block at that
// threshold pays one comparison for its limit instead of the search.
struct SDemoGain_QuietLimit
{
    float m_fThreshold;
    float m_fLevel;
};
inline const SDemoGain_QuietLimit kDemoGain_UsualQuietLimit = {
    kDemoGain_ThresholdDB, DemoGain_SearchQuietLevel(kDemoGain_ThresholdDB)};

inline float DemoGain_QuietLevelFor(float inThreshold)
{
    const SDemoGain_QuietLimit& usual = kDemoGain_UsualQuietLimit;
    return inThreshold == usual.m_fThreshold ? usual.m_fLevel : DemoGain_SearchQuietLevel(inThreshold);
}
