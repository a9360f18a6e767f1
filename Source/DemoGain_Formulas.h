// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The chain's arithmetic, each formula written once: small templates over float (the reference chain,
// one sample) and the fast chain's vector types (one lane per sample), so both paths do the same
// operations in the same order and give the same bits. Choices between branches stay with each path (a
// branch in the reference, a selection per lane in the fast chain); what is computed on each branch is
// here, with the constants it uses.
//
// Vectors go by reference, never by value, results included (the last argument): a vector returned by
// value from code not built for its instruction set would change the ABI, which clang refuses. A float
// argument to a vector formula is a per-block value and applies to every lane.
#pragma once

#include <cstdint>

#define DEMOGAIN_FORMULA [[gnu::always_inline]] inline

// ---- Level conversion ---------------------------------------------------------------------------------

constexpr float fFloorLin = 0.0001f;             // -80 dB, bottom of both tables
constexpr float fCeilLin = 15.848933f;           // +24 dB, top of both tables
constexpr float kLinTodBDivide = 630.8982f;      // kLinTodB entries per unit of linear amplitude
constexpr float kfLinTodBStep = 0.0015850418f;   // linear amplitude between neighbouring kLinTodB entries
constexpr float kdBToLinIndexScale = 96.144226f; // kdBToLin entries per dB (a hair below 9999 / 104)
constexpr float kDemoGain_FloorDB = -80.0f;      // bottom of both tables
constexpr float kDemoGain_CeilDB = 24.0f;        // top of both tables
constexpr float kDemoGain_ReductionDB = 12.0f;   // above the table, each step counts as exactly 12 dB ...
constexpr float kDemoGain_ReductionLin = 0.25f;  // ... and a quarter of the amplitude ...
constexpr float kDemoGain_ReductionGain = 4.0f;  // ... or four times the factor

// Position in kLinTodB of a linear amplitude inside the table (0.0001 to 15.848933).
template <class T> DEMOGAIN_FORMULA void DemoGain_LinTodBPosition(const T& e, T& out)
{
    out = (e + (-fFloorLin)) * kLinTodBDivide;
}

// Position in kdBToLin of a level in dB inside the table (-80 to +24).
template <class T> DEMOGAIN_FORMULA void DemoGain_dBToLinPosition(const T& g, T& out)
{
    out = (g + (-kDemoGain_FloorDB)) * kdBToLinIndexScale;
}

// Linear interpolation between a table entry and the next one, step being their difference.
template <class T>
DEMOGAIN_FORMULA void DemoGain_Interpolation(const T& inStep, const T& inFrac, const T& inValue, T& out)
{
    out = inStep * inFrac + inValue;
}

// ---- Input ------------------------------------------------------------------------------------------

// A NaN or an infinity in the input would stay in every recursion of the chain and spoil the rest of the
// block. In its place the chain takes the channel's previous input sample, faded: a single bad sample is
// then hardly a step for the chain, a run of them fades to silence within a few milliseconds. The fade is
// the clipper's release coefficient (a time constant of about 3.81 ms at every rate) to the eighth
// power, about 0.48 ms at every rate, and so needs no coefficient of its own.
DEMOGAIN_FORMULA void DemoGain_HoldFade(float inClipRelease, float& out)
{
    const float c2 = inClipRelease * inClipRelease;
    const float c4 = c2 * c2;
    out = c4 * c4;
}

DEMOGAIN_FORMULA void DemoGain_HeldSample(float inPrevious, float inFade, float& out)
{
    out = inPrevious * inFade;
}

// ---- Detector -----------------------------------------------------------------------------------------

// First-order high-pass: the input term b0 x + b1 x1, then the recursion on it.
template <class T>
DEMOGAIN_FORMULA void DemoGain_HighPassInput(float b0, float b1, const T& x, const T& x1, T& out)
{
    out = b0 * x + b1 * x1;
}

template <class T, class TCoef>
DEMOGAIN_FORMULA void DemoGain_HighPassOutput(const T& inInput, const TCoef& a1, const T& y1, const TCoef& g,
                                              T& out)
{
    out = (inInput - a1 * y1) * g;
}

// Second-order all-pass: the input term (b0 s + b1 s1) + b2 s2, then the recursion on it.
template <class T, class TCoef>
DEMOGAIN_FORMULA void DemoGain_AllPassInput(const TCoef& b0, const TCoef& b1, const TCoef& b2, const T& s,
                                            const T& s1, const T& s2, T& out)
{
    out = (b0 * s + b1 * s1) + b2 * s2;
}

template <class T, class TCoef>
DEMOGAIN_FORMULA void DemoGain_AllPassOutput(const T& inInput, const TCoef& a1, const T& y1, const TCoef& a2,
                                             const T& y2, const TCoef& g, T& out)
{
    out = ((inInput - a1 * y1) - a2 * y2) * g;
}

// The detector signal: (s - ya) / 2 is the band around 7 kHz, (s + ya) / 2 the rest.
template <class T>
DEMOGAIN_FORMULA void DemoGain_DetectorSignal(const T& s, const T& ya, float inKBand, float inGain, T& out)
{
    out = (((s - ya) * inKBand + (s + ya)) * 0.5f) * inGain;
}

// The level polynomial of u = d * d, doubled (computed as a sum added to itself): about 3.344 d^2 for small
// d and close to |d| from 0.5 on. The clipper's level adds a constant to the low-order term.
constexpr float kDemoGain_ClipperLevelOffset = 0.015623941f;
template <bool kClipper, class T> DEMOGAIN_FORMULA void DemoGain_LevelPolynomial(const T& u, T& out)
{
    const T u2 = u * u;
    const T high = (u2 * (-1.9086499f) + (u * 4.5072875f + (-3.7919977f))) * u2;
    T t;
    if constexpr (kClipper)
        t = high + (u * 1.6720511f + kDemoGain_ClipperLevelOffset);
    else
        t = high + u * 1.6720511f;
    out = t + t;
}

// ---- Gain curve and envelopes -------------------------------------------------------------------------

constexpr float kDemoGain_CurveSpanDB = 45.0f;         // the curve spans 45 dB above the threshold
constexpr float kDemoGain_InvCurveSpan = 0.022222223f; // 1 / 45 in single precision
constexpr float kDemoGain_RestingTarget = -0.000001f;  // below the threshold: keeps the envelopes off zero

// Where a level L in dB lies on the curve: 0 at the threshold T, 1 at its top.
template <class T> DEMOGAIN_FORMULA void DemoGain_CurvePosition(const T& L, float inThreshold, T& out)
{
    out = (L - inThreshold) * kDemoGain_InvCurveSpan;
}

// The gain curve polynomial: the reduction in dB at x of the curve's span.
template <class T>
DEMOGAIN_FORMULA void DemoGain_CurvePolynomial(const T& x, float c0, float c1, float c2, float c3, T& out)
{
    const T q = x * x;
    out = ((((c3 * q + c2) * q + c1) * q + c0) * (x * (-kDemoGain_CurveSpanDB))) + kDemoGain_RestingTarget;
}

// One step of an envelope in dB towards the target with the coefficient k.
template <class T, class TCoef>
DEMOGAIN_FORMULA void DemoGain_Envelope(const T& inEnv, const T& inTarget, const TCoef& k, T& out)
{
    out = (inEnv - inTarget) * k + inTarget;
}

// The gain change is the sum of the two envelopes; linked channels share the mean of theirs.
template <class T> DEMOGAIN_FORMULA void DemoGain_GainChange(const T& inSlowEnv, const T& inEnv, T& out)
{
    out = inSlowEnv + inEnv;
}

DEMOGAIN_FORMULA void DemoGain_LinkedGainChange(float inLeft, float inRight, float& out)
{
    out = (inLeft + inRight) * 0.5f;
}

// Meter value of a gain change in dB: 1.0 is 32 dB of reduction.
template <class T> DEMOGAIN_FORMULA void DemoGain_GainMeterValue(const T& G, T& out)
{
    out = G * (-0.03125f);
}

// ---- Audio path ---------------------------------------------------------------------------------------

// The previous input under the input gain, the gain change as a factor and the drive.
template <class T>
DEMOGAIN_FORMULA void DemoGain_DrivenSample(float inGain, const T& p, const T& gl, float inDrive, T& out)
{
    out = ((inGain * p) * gl) * inDrive;
}

// The clipper's factor between its knee (e2 = 0.5) and full scale: a sine-like curve over e2.
constexpr float kDemoGain_ClipperKnee = 0.5f;
template <class T> DEMOGAIN_FORMULA void DemoGain_ClipperCurve(const T& e2, T& out)
{
    const T t = ((e2 - kDemoGain_ClipperKnee) + (e2 - kDemoGain_ClipperKnee)) * 1.5707964f;
    out = (((t * (-0.554926f)) * t) * t + t * 1.55f) * 0.5f + 0.5f;
}

// Clipper inputs w of at most this size lie under the knee whatever the offset h (0 or 0.2): |h + w| stays
// under 1, so the level is the polynomial of w * w, and that stays at most the knee for every w * w up to
// this size's square (the tests take every one). The fast chain skips the level for vectors of such inputs.
constexpr float kDemoGain_ClipperQuietInput = 0.45f;

// The clipper gain recovering towards f: c z + (1 - c) f, the second term computed apart.
template <class T> DEMOGAIN_FORMULA void DemoGain_ClipperRecoveryTerm(float inOneMinusC, const T& f, T& out)
{
    out = inOneMinusC * f;
}

template <class T, class TCoef>
DEMOGAIN_FORMULA void DemoGain_ClipperRecovery(const TCoef& c, const T& z, const T& inTerm, T& out)
{
    out = c * z + inTerm;
}

// Cubic shaper and drive compensation.
template <class T> DEMOGAIN_FORMULA void DemoGain_Shaped(const T& v, float inInvDrive, T& out)
{
    out = (((v * v) * v) * (-0.49611f) + v) * inInvDrive;
}

// DC blocker with the pole R.
template <class T, class TCoef>
DEMOGAIN_FORMULA void DemoGain_DCBlocked(const T& inPrevOut, const TCoef& R, const T& q, const T& inPrevIn,
                                         T& out)
{
    out = inPrevOut * R + (q - inPrevIn);
}

// Dry/processed mix, m the dry proportion: p m + (1 - m) o, the dry part computed apart.
template <class T> DEMOGAIN_FORMULA void DemoGain_DryPart(const T& p, float m, T& out)
{
    out = p * m;
}

template <class T>
DEMOGAIN_FORMULA void DemoGain_Mixed(const T& inDryPart, float inOneMinusM, const T& o, T& out)
{
    out = inDryPart + inOneMinusM * o;
}

// ---- Meters -------------------------------------------------------------------------------------------

// Mean-absolute level followers (time constant about 5880 samples at every rate): the input term of |x|,
// then the recursion on it.
constexpr float kDemoGain_FollowerKeep = 0.99983f;
constexpr float kDemoGain_FollowerTake = 0.00016999245f; // 1 - 0.99983 in single precision

template <class T> DEMOGAIN_FORMULA void DemoGain_FollowerInput(const T& inAbs, T& out)
{
    out = inAbs * kDemoGain_FollowerTake;
}

template <class T> DEMOGAIN_FORMULA void DemoGain_Follower(const T& inLevel, const T& inInput, T& out)
{
    out = inLevel * kDemoGain_FollowerKeep + inInput;
}

#undef DEMOGAIN_FORMULA
