// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "DemoGain_Coefficients.h"

#include <cmath>

namespace
{
// The eight gain curves: each coefficient is slope * m + offset, where m is the shape value taken from
// attack and release.
struct SCurveTerm
{
    float mSlope;
    float mOffset;
};

// Rows are indexed by the result of DemoGain_CurveNumber, 0 to 7, and the four columns fill
// m_fCurve[0] to m_fCurve[3], so reordering either changes which curve a setting selects.
const SCurveTerm kGainCurves[kDemoGain_NumCurves][4] = {
    {{-0.043988492f, -0.05987816f},
     {-0.81804353f, 1.6369839f},
     {1.962162f, -1.7847449f},
     {-1.112896f, 0.71746075f}},
    {{0.039812393f, 0.016881654f},
     {1.6467217f, -0.2675606f},
     {-2.6722722f, 1.1747508f},
     {1.1952758f, -0.59919924f}},
    {{-0.07969572f, -0.0008929357f},
     {1.9000784f, -0.084337234f},
     {-2.802293f, 0.8503855f},
     {1.2028837f, -0.4429555f}},
    {{-0.047351893f, -0.034703087f},
     {1.7675618f, 0.28932056f},
     {-2.6075072f, 0.26904505f},
     {1.1363438f, -0.19598596f}},
    {{-0.09856507f, -0.040035877f},
     {1.6908981f, 0.2950281f},
     {-2.4604607f, 0.4421936f},
     {1.1004055f, -0.35637423f}},
    {{-0.013766035f, -0.11097344f},
     {1.0392646f, 1.4713398f},
     {-1.7035922f, -1.2622818f},
     {0.8287389f, 0.39486742f}},
    {{-0.05280383f, -0.083658814f},
     {0.70849943f, 0.6779145f},
     {-0.9385789f, 0.20369117f},
     {0.40077198f, -0.35370582f}},
    {{-0.03532383f, -0.13036828f},
     {0.7548269f, 1.6672131f},
     {-1.2241096f, -1.4573376f},
     {0.64564085f, 0.42183533f}},
};
} // namespace

float DemoGain_DecibelsFromParam(float inValue)
{
    return inValue * kDemoGain_DecibelsSpan + kDemoGain_DecibelsAtZero;
}

float DemoGain_LinearFromDecibels(float inDecibels)
{
    // Multiplying by 0.05 divides by 20, the amplitude convention: 20 dB gives 10, 0 dB gives 1.
    return exp10f(inDecibels * 0.05f);
}

int32_t DemoGain_CurveNumber(float inRatio)
{
    // Adding 0.5 before truncation rounds to the nearest step: 0.5 gives 4.0, curve 4; 0.7 gives
    // 5.4, curve 5.
    const int32_t curve = static_cast<int32_t>(inRatio * 7.0f + 0.5f);
    // Results outside 1 to 7 fall back to curve 0, which keeps the table index in range.
    return curve < 1 || curve > 7 ? 0 : curve;
}

SDemoGain_TimeConsts DemoGain_ComputeTimeConsts(float a, float r, float q, float u, float inSampleRate)
{
    // Time constants are defined at 48 kHz and scaled to the actual rate.
    const float k = kDemoGain_TimeConstRate / inSampleRate;

    const float a4 = sqrtf(sqrtf(a));
    const float attack = expf(DemoGain_AttackExponent(a4) * k);

    const float shape = DemoGain_ReleaseShape(r);
    float releaseBase = DemoGain_ReleaseBase(shape);

    // With a at 0 or r at 1, m is 1; with both at 0.5 it is 0.75.
    const float m = 1.0f - (1.0f - r) * a;
    float slowBase = 0.9999f;

    SDemoGain_TimeConsts out{};
    out.m_fAttack = attack;

    const int32_t curve = DemoGain_CurveNumber(q);
    for (int i = 0; i < 4; ++i)
        out.m_fCurve[i] = kGainCurves[curve][i].mSlope * m + kGainCurves[curve][i].mOffset;

    // Curve 5 is the slow one; curve 7 takes its attack per sample, unscaled.
    if (curve == 5)
    {
        // Replaces the base computed above, so it must come before the u adjustment and the rate
        // scaling.
        releaseBase = 9.7990036e-5f * shape + 0.9999f;
        slowBase = 0.99998f;
    }
    else if (curve == 7)
        out.m_fAttack = a4 * 0.399f + 0.6f;

    // u acts as a switch at 0.5; exactly 0.5 counts as off. It lowers the base for curve 5 too.
    if (0.5f < u) releaseBase = 0.99991f * releaseBase;

    // This raises the base to the power k, so the base must be positive. At 96 kHz k is 0.5, and
    // 0.9999 becomes about 0.99995, keeping the same decay per second.
    out.m_fRelease = expf(logf(releaseBase) * k);
    out.m_fSlow = expf(logf(slowBase) * k);
    out.m_fThreshold = kDemoGain_ThresholdDB;
    return out;
}
