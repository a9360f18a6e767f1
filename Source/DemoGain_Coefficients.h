// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The coefficient arithmetic of the packet handlers as pure functions of the parameter values and the
// sample rate: DemoGain_Parameters posts what they compute, and the chain's tests and benchmarks fill their
// context fields from them, so both always see the same coefficients.
#pragma once

#include <cstdint>

// "Gain" and "Volume": the normalized value 0 to 1 spans -20 to +20 dB; the chain takes the linear factor.
float DemoGain_DecibelsFromParam(float inValue);
float DemoGain_LinearFromDecibels(float inDecibels);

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

SDemoGain_TimeConsts DemoGain_ComputeTimeConsts(float inAtk, float inRls, float inRatio, float inUK,
                                                float inSampleRate);
