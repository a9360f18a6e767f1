// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The coefficient arithmetic of the packet handlers as pure functions of the parameter values and the
// sample rate: DemoGain_Parameters posts what they compute, and the chain's tests and benchmarks fill their
// context fields from them, so both always see the same coefficients.
#pragma once

#include <cstdint>

// "Gain" and "Volume": the normalized value 0 to 1 spans -20 to +20 dB; the chain takes the linear factor.
inline constexpr float kDemoGain_DecibelsAtZero = -20.0f;
inline constexpr float kDemoGain_DecibelsSpan = 40.0f;
float DemoGain_DecibelsFromParam(float inValue);
float DemoGain_LinearFromDecibels(float inDecibels);

// The threshold the gain curve starts at, in dB: the same in every setting.
inline constexpr float kDemoGain_ThresholdDB = -30.0f;

// The time constants are defined at this rate and scaled to the actual one.
inline constexpr float kDemoGain_TimeConstRate = 48000.0f;

// The constants of the attack and release arithmetic, each written once. The handler computes in single
// precision and the parameter table (times in ms for a host) in double, with the same constants: each
// double narrows to the very float the handler has always used.
inline constexpr double kDemoGain_AttackSlope = 0.050793156;
inline constexpr double kDemoGain_AttackOffset = -0.051293306;
inline constexpr double kDemoGain_ReleaseSlope = 0.00087994337;
inline constexpr double kDemoGain_ReleaseBase = 0.9991;
inline constexpr double kDemoGain_ReleaseShape[5] = {7.3841, -26.2, 47.23, -40.9175, 13.495};
static_assert(float(kDemoGain_AttackSlope) == 0.050793156f && float(kDemoGain_AttackOffset) == -0.051293306f);
static_assert(float(kDemoGain_ReleaseSlope) == 0.00087994337f && float(kDemoGain_ReleaseBase) == 0.9991f);
static_assert(float(kDemoGain_ReleaseShape[0]) == 7.3841f && float(kDemoGain_ReleaseShape[1]) == -26.2f &&
              float(kDemoGain_ReleaseShape[2]) == 47.23f && float(kDemoGain_ReleaseShape[3]) == -40.9175f &&
              float(kDemoGain_ReleaseShape[4]) == 13.495f);

// The attack's exponent per sample at 48 kHz, from a4 = the fourth root of "Atk".
template <typename T> T DemoGain_AttackExponent(T a4)
{
    return T(kDemoGain_AttackSlope) * a4 + T(kDemoGain_AttackOffset);
}

// The release shape 7.3841 r - 26.2 r^2 + 47.23 r^3 - 40.9175 r^4 + 13.495 r^5, in the order the handler
// has always summed it.
template <typename T> T DemoGain_ReleaseShape(T r)
{
    constexpr const double* c = kDemoGain_ReleaseShape;
    const T r2 = r * r;
    return ((((T(c[1]) * r2) + T(c[0]) * r) + (T(c[2]) * r) * r2) + (T(c[3]) * r2) * r2) +
           ((T(c[4]) * r2) * r2) * r;
}

// The release base per sample at 48 kHz from the shape, at the curves without a slow release.
template <typename T> T DemoGain_ReleaseBase(T inShape)
{
    return T(kDemoGain_ReleaseSlope) * inShape + T(kDemoGain_ReleaseBase);
}

// Everything UpdatePacket_TimeConsts sends, from "Atk", "Rls", "Ratio" and "UK" (each 0 to 1).
struct SDemoGain_TimeConsts
{
    float m_fAttack;    // field 16, per sample
    float m_fRelease;   // field 17, per sample
    float m_fSlow;      // field 18, per sample
    float m_fThreshold; // field 19, dB
    float m_fCurve[4];  // fields 20 to 23, c0 to c3
};

inline constexpr int32_t kDemoGain_NumCurves = 8;

// The gain curve "Ratio" picks, 0 to 7: truncate(q x 7 + 0.5), anything outside 1 to 7 being curve 0.
int32_t DemoGain_CurveNumber(float inRatio);

SDemoGain_TimeConsts DemoGain_ComputeTimeConsts(float inAtk, float inRls, float inRatio, float inUK,
                                                float inSampleRate);
