// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Real-time side of the compressor: the record the host hands to the process functions, the private
// state that persists between blocks, the table-driven level conversions, the channel chain shared by
// the mono and stereo process functions as a plain reference loop that defines the result, and the
// process functions, thin loops over the kernel chosen at load (the fast chain in FastChain/ gives the
// same bits).
//
// Everything here is single precision in a fixed order of operations: the results must be the same bits
// at every optimisation level, so the targets are built without FP contraction and without fast-math.

#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "DemoGain_Formulas.h"

struct SDemoGain_Alg_State;

// ---------------------------------------------------------------------------------------------------------
// Algorithm context: one pointer per field, in field-index order
// ---------------------------------------------------------------------------------------------------------

enum EDemoGain_AlgFieldIndex : int32_t
{
    eAlgFieldID_Bypass = 0,
    eAlgFieldID_GainDB = 1,
    eAlgFieldID_GainLin = 2,
    eAlgFieldID_VolumeDB = 3,
    eAlgFieldID_VolumeLin = 4,
    eAlgFieldID_HP = 5,
    eAlgFieldID_Band = 6,
    eAlgFieldID_Atk = 7,
    eAlgFieldID_Rls = 8,
    eAlgFieldID_ASw = 9,
    eAlgFieldID_UK = 10,
    eAlgFieldID_Hot = 11,
    eAlgFieldID_Ratio = 12,
    eAlgFieldID_Mix = 13,
    eAlgFieldID_HSw = 14,
    eAlgFieldID_LinkSw = 15,
    eAlgFieldID_AttackCoef = 16,
    eAlgFieldID_ReleaseCoef = 17,
    eAlgFieldID_SlowCoef = 18,
    eAlgFieldID_Threshold = 19,
    eAlgFieldID_CurveC0 = 20,
    eAlgFieldID_CurveC1 = 21,
    eAlgFieldID_CurveC2 = 22,
    eAlgFieldID_CurveC3 = 23,
    eAlgFieldID_Meters = 24,
    eAlgFieldID_AudioIn = 25,
    eAlgFieldID_AudioOut = 26,
    eAlgFieldID_BufferLength = 27,
    eAlgFieldID_SampleRate = 28,
    eAlgFieldID_State = 29,
    eAlgFieldID_SideChain = 30,
    eAlgFieldID_Count = 31
};

// Positions of the four meter taps in the array that field 24 points to.
enum EDemoGain_MeterTap : int32_t
{
    eMeterTap_GainL = 0,
    eMeterTap_GainR = 1,
    eMeterTap_InLevel = 2,
    eMeterTap_OutLevel = 3,
    eMeterTap_Count = 4
};

struct SDemoGain_Alg_Context
{
    int32_t* m_pBypass;
    float* m_pGainDB;
    float* m_pGainLin;
    float* m_pVolumeDB;
    float* m_pVolumeLin;
    float* m_pHP;
    float* m_pBand;
    float* m_pAtk;
    float* m_pRls;
    float* m_pASw;
    float* m_pUK;
    float* m_pHot;
    float* m_pRatio;
    float* m_pMix;
    float* m_pHSw;
    float* m_pLinkSw;
    float* m_pAttackCoef;
    float* m_pReleaseCoef;
    float* m_pSlowCoef;
    float* m_pThreshold;
    float* m_pCurveC0;
    float* m_pCurveC1;
    float* m_pCurveC2;
    float* m_pCurveC3;
    float** m_ppMeters;
    float** m_ppAudioIn;
    float** m_ppAudioOut;
    int32_t* m_pBufferLength;
    float* m_pSampleRate;
    SDemoGain_Alg_State* m_pState;
    // Where the host put the sidechain's channels in m_ppAudioIn: right after the main input's, or
    // 0 (or no field at all) when nothing is connected.
    int32_t* m_pSideChainIndex;
};

// DemoGain_ChainKernel.cpp checks, once for the whole build, that each member sits at its field index.

// ---------------------------------------------------------------------------------------------------------
// Private state of one instance (field 29)
// ---------------------------------------------------------------------------------------------------------

// Detector sections hold b0, b1, b2, g, a1, a2 (g scales the whole recursion); histories hold x1, x2, y1, y2.
enum EDemoGain_SectionCoef : int32_t
{
    eSectionCoef_B0 = 0,
    eSectionCoef_B1 = 1,
    eSectionCoef_B2 = 2,
    eSectionCoef_G = 3,
    eSectionCoef_A1 = 4,
    eSectionCoef_A2 = 5,
    eSectionCoef_Count = 6
};

enum EDemoGain_SectionHistory : int32_t
{
    eSectionHist_X1 = 0,
    eSectionHist_X2 = 1,
    eSectionHist_Y1 = 2,
    eSectionHist_Y2 = 3,
    eSectionHist_Count = 4
};

// Section 0 is the 120 Hz high-pass, section 1 the 7 kHz all-pass.
enum EDemoGain_DetectorSection : int32_t
{
    eDetSection_HighPass = 0,
    eDetSection_AllPass = 1,
    eDetSection_Count = 2
};

struct SDemoGain_Alg_State
{
    float m_fEnvL;
    float m_fSlowEnvL;
    float m_fEnvR;
    float m_fSlowEnvR;
    float m_fDCCoefL;
    float m_fDCInL;
    float m_fDCOutL;
    float m_fDCCoefR;
    float m_fDCInR;
    float m_fDCOutR;
    float m_fDetCoef[eDetSection_Count][eSectionCoef_Count];
    float m_fDetStateL[eDetSection_Count][eSectionHist_Count];
    float m_fDetStateR[eDetSection_Count][eSectionHist_Count];
    float m_fPrevInL;
    float m_fPrevInR;
    float m_fClipGainL;
    float m_fClipGainR;
    float m_fInLevel;
    float m_fOutLevel;
    float m_fClipRelease;
};
static_assert(sizeof(SDemoGain_Alg_State) == 45 * sizeof(float), "the state is a plain record of floats");

// ---------------------------------------------------------------------------------------------------------
// Level conversion tables
// ---------------------------------------------------------------------------------------------------------

// The constants of the conversions are in DemoGain_Formulas.h.
constexpr int32_t kDemoGain_TableSize = 10001; // 10000 intervals; the last entry guards the interpolation

struct SDemoGain_LevelTable
{
    float m_fValue[kDemoGain_TableSize];

    float operator[](int32_t inIndex) const { return m_fValue[inIndex]; }
};

// Entries are evenly spaced in linear amplitude. They are computed from the exact end points rather than
// from the float constants widened to double: only then does LinTodB(1.0) come out at about -0.0000023.
inline SDemoGain_LevelTable DemoGain_BuildLinTodBTable()
{
    constexpr double kFloor = 0.0001;
    constexpr double kCeil = 15.848931924611133; // 10^(24/20)
    SDemoGain_LevelTable table{};
    for (int32_t i = 0; i < kDemoGain_TableSize - 1; ++i)
        table.m_fValue[i] = static_cast<float>(20.0 * std::log10(kFloor + i * (kCeil - kFloor) / 9999.0));
    table.m_fValue[kDemoGain_TableSize - 1] = table.m_fValue[kDemoGain_TableSize - 2];
    return table;
}

// Entries are evenly spaced in dB from -80 to +24.
inline SDemoGain_LevelTable DemoGain_BuilddBToLinTable()
{
    SDemoGain_LevelTable table{};
    for (int32_t i = 0; i < kDemoGain_TableSize - 1; ++i)
        table.m_fValue[i] = static_cast<float>(std::pow(10.0, (-80.0 + i * 104.0 / 9999.0) / 20.0));
    table.m_fValue[kDemoGain_TableSize - 1] = table.m_fValue[kDemoGain_TableSize - 2];
    return table;
}

// Filled once while the program loads, before any instance exists; the audio thread only reads them.
inline const SDemoGain_LevelTable kLinTodB = DemoGain_BuildLinTodBTable();
inline const SDemoGain_LevelTable kdBToLin = DemoGain_BuilddBToLinTable();

// Linear amplitude to dB. Above the table every quartering counts as exactly 12 dB.
//
// +inf would quarter forever, so it returns +inf at once: that is the limit of the reduction (the count of
// 12 dB steps grows without end). Every other input already terminates and keeps its result: every finite
// value is quartered below the ceiling within 64 steps, negative values and -inf fall under the floor
// (-80 dB), and NaN fails every comparison and lands on the "at the ceiling" branch (24 dB), which the
// chain treats like any loud level until the end-of-block check clears the poisoned state.
inline float LinTodB(float e)
{
    if (e > FLT_MAX) return e;
    float acc = 0.0f;
    while (e > fCeilLin)
    {
        acc = acc + kDemoGain_ReductionDB;
        e = e * kDemoGain_ReductionLin;
    }
    float r;
    if (fFloorLin > e)
        r = kDemoGain_FloorDB;
    else if (fCeilLin > e)
    {
        float f;
        DemoGain_LinTodBPosition(e, f);
        const int32_t i = static_cast<int32_t>(f);
        const float frac = f - static_cast<float>(i);
        DemoGain_Interpolation(kLinTodB[i + 1] - kLinTodB[i], frac, kLinTodB[i], r);
    }
    else
        r = kDemoGain_CeilDB;
    return acc + r;
}

// dB to linear factor. Above the table every 12 dB counts as a factor of exactly 4.
//
// For +inf, and for huge finite values where g + -12 rounds back to g, the reduction would never end. Once
// the factor has overflowed to +inf the result is +inf whatever the table gives (every table value is
// positive and finite), so the loop stops there; that takes at most 64 steps and changes no result of an
// input that terminated before. -inf falls under the floor (0.0001) and NaN, failing every comparison,
// lands on the ceiling branch (fCeilLin), both as the plain algorithm gives them.
inline float dBToLin(float g)
{
    float mult = 1.0f;
    while (g > kDemoGain_CeilDB)
    {
        g = g + (-kDemoGain_ReductionDB);
        mult = mult * kDemoGain_ReductionGain;
        if (mult > FLT_MAX) return mult;
    }
    float r;
    if (kDemoGain_FloorDB > g)
        r = fFloorLin;
    else if (kDemoGain_CeilDB > g)
    {
        float f;
        DemoGain_dBToLinPosition(g, f);
        const int32_t i = static_cast<int32_t>(f);
        const float frac = f - static_cast<float>(i);
        DemoGain_Interpolation(kdBToLin[i + 1] - kdBToLin[i], frac, kdBToLin[i], r);
    }
    else
        r = fCeilLin;
    return mult * r;
}

// ---------------------------------------------------------------------------------------------------------
// Reset
// ---------------------------------------------------------------------------------------------------------

// Running state of one channel as it is after a reset: the end-of-block recovery returns a poisoned
// channel to exactly these values, so the two can never drift apart.
inline void DemoGain_ResetChannelHistory(float& outEnv, float& outSlowEnv, float (&outDetState)[2][4],
                                         float& outClipGain, float& outDCIn, float& outDCOut,
                                         float& outPrevIn)
{
    outEnv = 0.0f;
    outSlowEnv = 0.0f;
    for (auto& section : outDetState)
        for (float& value : section)
            value = 0.0f;
    outClipGain = 1.0f;
    outDCIn = 0.0f;
    outDCOut = 0.0f;
    outPrevIn = 0.0f;
}

inline void DemoGain_ResetLevelFollowers(SDemoGain_Alg_State& ioState)
{
    ioState.m_fInLevel = 0.1f;
    ioState.m_fOutLevel = 0.1f;
}

// The sample rates the chain runs at. Below 240 Hz the detector's 120 Hz high-pass has no room under half
// the rate and its section turns unstable; above 1 MHz the slowest envelopes' per-sample coefficients
// come within a few steps of single precision of 1 and no longer hold their times (at some 32 MHz the
// slowest is 1 exactly and stops). The description tells hosts, and the reset refuses any other rate.
constexpr float kDemoGain_MinSampleRate = 250.0f;
constexpr float kDemoGain_MaxSampleRate = 1000000.0f;

inline bool DemoGain_IsSampleRateSupported(float inSampleRate)
{
    return inSampleRate >= kDemoGain_MinSampleRate && inSampleRate <= kDemoGain_MaxSampleRate;
}

// Resets one record for the given sample rate: coefficients for that rate, histories cleared.
inline void DemoGain_InitAlgState(SDemoGain_Alg_State& ioState, float inSampleRate)
{
    const float k = 48000.0f / inSampleRate;

    // 120 Hz first-order high-pass (bilinear): theta1 = pi * 120 / sr.
    const float theta1 = ((0.0025f * k) * 6.2831855f) * 0.5f;
    const float s1 = sinf(theta1);
    const float c1 = cosf(theta1);
    float* const hp = ioState.m_fDetCoef[eDetSection_HighPass];
    hp[eSectionCoef_B0] = c1;
    hp[eSectionCoef_B1] = -c1;
    hp[eSectionCoef_B2] = 0.0f;
    hp[eSectionCoef_G] = 1.0f / (s1 + c1);
    hp[eSectionCoef_A1] = s1 - c1;
    hp[eSectionCoef_A2] = 0.0f;

    // 7000 Hz all-pass, quality 0.1: theta2 = 2 pi * 7000 / sr. At rates up to 14 kHz that
    // centre lies at or above half the rate, where the section's poles leave the unit circle and
    // the detector runs away; there the centre is held at 0.45 of the rate (0.9 pi), which keeps
    // the section stable and leaves every rate above 15556 Hz exactly as designed.
    constexpr float kMaxTheta2 = 2.8274334f;
    float theta2 = (k * 0.14583333f) * 6.2831855f;
    if (!(theta2 < kMaxTheta2)) theta2 = kMaxTheta2;
    const float s2 = sinf(theta2);
    const float c2 = cosf(theta2);
    const float alpha = s2 / 0.2f;
    float* const ap = ioState.m_fDetCoef[eDetSection_AllPass];
    ap[eSectionCoef_B0] = 1.0f - alpha;
    ap[eSectionCoef_B1] = -2.0f * c2;
    ap[eSectionCoef_B2] = 1.0f + alpha;
    ap[eSectionCoef_G] = 1.0f / (1.0f + alpha);
    ap[eSectionCoef_A1] = -2.0f * c2;
    ap[eSectionCoef_A2] = 1.0f - alpha;

    // About 3.81 ms at every sample rate.
    ioState.m_fClipRelease = expf((1.0909091f * k) * -0.005012537f);

    // DC blocker corner at about 28.1 Hz.
    const float dcCoef = expf((44100.0f / inSampleRate) * -0.0040080296f);
    ioState.m_fDCCoefL = dcCoef;
    ioState.m_fDCCoefR = dcCoef;

    DemoGain_ResetChannelHistory(ioState.m_fEnvL, ioState.m_fSlowEnvL, ioState.m_fDetStateL,
                                 ioState.m_fClipGainL, ioState.m_fDCInL, ioState.m_fDCOutL,
                                 ioState.m_fPrevInL);
    DemoGain_ResetChannelHistory(ioState.m_fEnvR, ioState.m_fSlowEnvR, ioState.m_fDetStateR,
                                 ioState.m_fClipGainR, ioState.m_fDCInR, ioState.m_fDCOutR,
                                 ioState.m_fPrevInR);
    DemoGain_ResetLevelFollowers(ioState);
}

// ---------------------------------------------------------------------------------------------------------
// The channel chain
// ---------------------------------------------------------------------------------------------------------

// Everything the chain takes from the context and the state once per block (Mix is read at every sample).
struct SDemoGain_BlockValues
{
    float m_fGain;
    float m_fVol;
    bool m_bHPOn;
    float m_fKBand;
    float m_fH;
    float m_fDrive;
    float m_fInvDrive;
    float m_fThreshold;
    float m_fThresholdTop;
    float m_fXTop;
    float m_fGRTop;
    float m_fAtk;
    float m_fRel;
    float m_fSlowC;
    float m_fC0;
    float m_fC1;
    float m_fC2;
    float m_fC3;
    bool m_bBypass;
    float m_fClipRelease;
    float m_fOneMinusClipRelease;
    float m_fHoldFade; // of an input sample that is not finite (DemoGain_ContainedInput)
    float m_fHP[eSectionCoef_Count];
    float m_fAP[eSectionCoef_Count];
    // The fast chain's: the largest detector level whose dB is surely at most the threshold
    // (FastChain/DemoGain_QuietLevels.h). DemoGain_ReadBlockValues leaves it NaN, which no level is at
    // most, so a chain that does not set it skips nothing.
    float m_fQuietLevel = NAN;
};

// Working copy of one channel's running state for the duration of a block. Keeping it in locals lets the
// compiler hold it in registers; it is loaded at the start of the block and stored back at its end.
struct SDemoGain_ChannelState
{
    float m_fEnv;
    float m_fSlowEnv;
    float m_fDet[eDetSection_Count][eSectionHist_Count];
    float m_fClipGain;
    float m_fDCCoef; // the pole R; not running state, never written back
    float m_fDCIn;
    float m_fDCOut;
    float m_fPrevIn;
};

// The gain curve polynomial with this block's coefficients, at x of the curve's span.
template <class T>
[[gnu::always_inline]] inline void DemoGain_CurveValue(const SDemoGain_BlockValues& inBlock, const T& inX,
                                                       T& out)
{
    DemoGain_CurvePolynomial(inX, inBlock.m_fC0, inBlock.m_fC1, inBlock.m_fC2, inBlock.m_fC3, out);
}

// The signal the detector listens to, one pointer per channel: the sidechain while the host has one
// connected, otherwise the main input itself, so that a block without a key runs as it always has. The
// sidechain is accepted only where it belongs, right after the main input's channels; any other
// position (a host's mistake) reads as nothing connected rather than past the host's array.
template <int32_t kChannels>
inline const float* const* DemoGain_DetectorInputs(const SDemoGain_Alg_Context& inContext)
{
    const int32_t* const at = inContext.m_pSideChainIndex;
    return inContext.m_ppAudioIn + (at && *at == kChannels ? kChannels : 0);
}

// The stereo link, fixed for the block like the other switches.
inline bool DemoGain_IsLinked(const SDemoGain_Alg_Context& inContext)
{
    return 0.5f < *inContext.m_pLinkSw;
}

inline SDemoGain_BlockValues DemoGain_ReadBlockValues(const SDemoGain_Alg_Context& inContext)
{
    const SDemoGain_Alg_State& state = *inContext.m_pState;
    SDemoGain_BlockValues block;
    block.m_fGain = *inContext.m_pGainLin;
    block.m_fVol = *inContext.m_pVolumeLin;
    block.m_bHPOn = 0.5f < *inContext.m_pHP;
    block.m_fKBand = ((0.5f < *inContext.m_pBand ? 1.0f : 0.0f) * 1.5f) + 1.0f;
    block.m_fH = 0.5f < *inContext.m_pHSw ? 0.2f : 0.0f;
    block.m_fDrive = *inContext.m_pHot * 19.999f + 0.001f;
    block.m_fInvDrive = 1.0f / block.m_fDrive;
    block.m_fThreshold = *inContext.m_pThreshold;
    block.m_fThresholdTop = block.m_fThreshold + kDemoGain_CurveSpanDB;
    block.m_fAtk = *inContext.m_pAttackCoef;
    block.m_fRel = *inContext.m_pReleaseCoef;
    block.m_fSlowC = *inContext.m_pSlowCoef;
    block.m_fC0 = *inContext.m_pCurveC0;
    block.m_fC1 = *inContext.m_pCurveC1;
    block.m_fC2 = *inContext.m_pCurveC2;
    block.m_fC3 = *inContext.m_pCurveC3;
    DemoGain_CurvePosition(block.m_fThresholdTop, block.m_fThreshold, block.m_fXTop);
    DemoGain_CurveValue(block, block.m_fXTop, block.m_fGRTop);
    block.m_bBypass = *inContext.m_pBypass != 0;
    block.m_fClipRelease = state.m_fClipRelease;
    block.m_fOneMinusClipRelease = 1.0f - state.m_fClipRelease;
    DemoGain_HoldFade(state.m_fClipRelease, block.m_fHoldFade);
    for (int32_t j = 0; j < eSectionCoef_Count; ++j)
    {
        block.m_fHP[j] = state.m_fDetCoef[eDetSection_HighPass][j];
        block.m_fAP[j] = state.m_fDetCoef[eDetSection_AllPass][j];
    }
    return block;
}

// The input sample the chain takes: x itself when finite, otherwise the previous input sample (as the
// chain took it) faded (DemoGain_HoldFade). Finite input passes unchanged, so its bits are the same.
inline float DemoGain_ContainedInput(float x, float inPrevious, float inFade)
{
    if (fabsf(x) <= FLT_MAX) return x;
    float held;
    DemoGain_HeldSample(inPrevious, inFade, held);
    return held;
}

// Polynomial level estimate of the detector signal: about 3.344 d^2 for small d, close to |d| from 0.5 on,
// and |d| itself above full scale.
inline float DemoGain_LevelEstimate(float d)
{
    float e = fabsf(d);
    if (1.0f >= e) DemoGain_LevelPolynomial<false>(d * d, e);
    return e;
}

// Target gain change in dB for a detector level L in dB; just below the threshold the target stays a hair
// under 0 dB so the envelopes never settle on zero.
inline float DemoGain_GainCurve(const SDemoGain_BlockValues& inBlock, float L)
{
    if (inBlock.m_fThresholdTop < L) return inBlock.m_fGRTop;
    float GR = kDemoGain_RestingTarget;
    if (inBlock.m_fThreshold < L)
    {
        float x;
        DemoGain_CurvePosition(L, inBlock.m_fThreshold, x);
        DemoGain_CurveValue(inBlock, x, GR);
    }
    return GR;
}

// Level that drives the clipper's choice of curve: the polynomial takes w, while the offset h only moves
// the point where |h + w| takes over.
inline float DemoGain_ClipperLevel(float w, float h)
{
    const float hw = h + w;
    float e2 = fabsf(hw);
    if (1.0f >= e2) DemoGain_LevelPolynomial<true>(w * w, e2);
    return e2;
}

// Clipper factor; deliberately discontinuous at e2 = 1.
inline float DemoGain_ClipperFactor(float e2)
{
    if (kDemoGain_ClipperKnee >= e2) return 1.0f;
    if (1.0f >= e2)
    {
        float sh;
        DemoGain_ClipperCurve(e2, sh);
        return sh / e2;
    }
    return 1.0f / e2;
}

// The driven sample under the clipper gain. A sample so loud that gain and drive overflow it to infinity
// meets a clipper factor of 1 / inf = 0, and inf * 0 would put a NaN into the output and the DC blocker; as
// w grows, w * (1 / |w|) tends to +-1, so that is its value there. Every finite w gives w * z unchanged.
inline float DemoGain_ClippedSample(float w, float z)
{
    return fabsf(w) == INFINITY ? copysignf(1.0f, w) : w * z;
}

// Detector path for the current detector sample x (the input's, or the sidechain's): filters, level, gain
// curve and both envelopes.
inline void DemoGain_DetectorStep(const SDemoGain_BlockValues& inBlock, SDemoGain_ChannelState& ioChannel,
                                  float x)
{
    const float* const hp = inBlock.m_fHP;
    float* const hpHist = ioChannel.m_fDet[eDetSection_HighPass];
    // The high-pass runs even while switched off, so switching it on starts from a settled filter.
    float yh;
    DemoGain_HighPassInput(hp[eSectionCoef_B0], hp[eSectionCoef_B1], x, hpHist[eSectionHist_X1], yh);
    DemoGain_HighPassOutput(yh, hp[eSectionCoef_A1], hpHist[eSectionHist_Y1], hp[eSectionCoef_G], yh);
    hpHist[eSectionHist_X1] = x;
    hpHist[eSectionHist_Y1] = yh;

    const float s = inBlock.m_bHPOn ? yh : x;

    const float* const ap = inBlock.m_fAP;
    float* const apHist = ioChannel.m_fDet[eDetSection_AllPass];
    float ya;
    DemoGain_AllPassInput(ap[eSectionCoef_B0], ap[eSectionCoef_B1], ap[eSectionCoef_B2], s,
                          apHist[eSectionHist_X1], apHist[eSectionHist_X2], ya);
    DemoGain_AllPassOutput(ya, ap[eSectionCoef_A1], apHist[eSectionHist_Y1], ap[eSectionCoef_A2],
                           apHist[eSectionHist_Y2], ap[eSectionCoef_G], ya);
    apHist[eSectionHist_X2] = apHist[eSectionHist_X1];
    apHist[eSectionHist_X1] = s;
    apHist[eSectionHist_Y2] = apHist[eSectionHist_Y1];
    apHist[eSectionHist_Y1] = ya;

    float d;
    DemoGain_DetectorSignal(s, ya, inBlock.m_fKBand, inBlock.m_fGain, d);

    const float L = LinTodB(DemoGain_LevelEstimate(d));
    const float GR = DemoGain_GainCurve(inBlock, L);

    // A deepening reduction moves with the attack coefficient, a recovering one with the release.
    const float k = GR < ioChannel.m_fEnv ? inBlock.m_fAtk : inBlock.m_fRel;
    DemoGain_Envelope(ioChannel.m_fEnv, GR, k, ioChannel.m_fEnv);
    DemoGain_Envelope(ioChannel.m_fSlowEnv, GR, inBlock.m_fSlowC, ioChannel.m_fSlowEnv);
}

// Audio path for the previous input sample under the gain change G (dB): gain, clipper, shaper, drive
// compensation and DC blocker. Returns the processed sample before the mix.
inline float DemoGain_AudioStep(const SDemoGain_BlockValues& inBlock, SDemoGain_ChannelState& ioChannel,
                                float G)
{
    const float gl = dBToLin(G);
    float w;
    DemoGain_DrivenSample(inBlock.m_fGain, ioChannel.m_fPrevIn, gl, inBlock.m_fDrive, w);

    const float f = DemoGain_ClipperFactor(DemoGain_ClipperLevel(w, inBlock.m_fH));

    // The clipper gain drops at once and recovers smoothly.
    float z = ioChannel.m_fClipGain;
    if (z < f)
    {
        float term;
        DemoGain_ClipperRecoveryTerm(inBlock.m_fOneMinusClipRelease, f, term);
        DemoGain_ClipperRecovery(inBlock.m_fClipRelease, z, term, z);
    }
    else
        z = f;
    ioChannel.m_fClipGain = z;

    const float v = DemoGain_ClippedSample(w, z);
    float q;
    DemoGain_Shaped(v, inBlock.m_fInvDrive, q);

    float o;
    DemoGain_DCBlocked(ioChannel.m_fDCOut, ioChannel.m_fDCCoef, q, ioChannel.m_fDCIn, o);
    ioChannel.m_fDCIn = q;
    ioChannel.m_fDCOut = o;
    return o;
}

// Dry/processed mix: m is the dry proportion.
inline float DemoGain_Mix(float inDry, float m, float inProcessed)
{
    float y;
    DemoGain_DryPart(inDry, m, y);
    DemoGain_Mixed(y, 1.0f - m, inProcessed, y);
    return y;
}

// Meter taps and level followers as locals for the duration of a block, written back at its end. Each tap
// keeps the largest value of the block, so holding it in a register gives the same end result.
struct SDemoGain_Meters
{
    float m_fTap[eMeterTap_Count];
    float m_fInLevel;
    float m_fOutLevel;
};

inline SDemoGain_Meters DemoGain_LoadMeters(const SDemoGain_Alg_State& inState, const float* inTaps)
{
    SDemoGain_Meters meters;
    for (int32_t t = 0; t < eMeterTap_Count; ++t)
        meters.m_fTap[t] = inTaps[t];
    meters.m_fInLevel = inState.m_fInLevel;
    meters.m_fOutLevel = inState.m_fOutLevel;
    return meters;
}

// Mean-absolute level followers for taps 2 and 3 (time constant about 5880 samples at every rate).
inline void DemoGain_FollowLevels(SDemoGain_Meters& ioMeters, float x, float y)
{
    float inTerm, outTerm;
    DemoGain_FollowerInput(fabsf(x), inTerm);
    DemoGain_FollowerInput(fabsf(y), outTerm);
    DemoGain_Follower(ioMeters.m_fInLevel, inTerm, ioMeters.m_fInLevel);
    DemoGain_Follower(ioMeters.m_fOutLevel, outTerm, ioMeters.m_fOutLevel);
    float& tapIn = ioMeters.m_fTap[eMeterTap_InLevel];
    float& tapOut = ioMeters.m_fTap[eMeterTap_OutLevel];
    tapIn = tapIn > ioMeters.m_fInLevel ? tapIn : ioMeters.m_fInLevel;
    tapOut = tapOut > ioMeters.m_fOutLevel ? tapOut : ioMeters.m_fOutLevel;
}

// Meter value of a gain change in dB: 1.0 is 32 dB of reduction. A tap keeps the largest value it saw.
inline float DemoGain_RaiseGainTap(float inTap, float G)
{
    float v;
    DemoGain_GainMeterValue(G, v);
    return inTap > v ? inTap : v;
}

inline SDemoGain_ChannelState DemoGain_LoadChannel(const SDemoGain_Alg_State& inState, int32_t inChannel)
{
    SDemoGain_ChannelState ch;
    const bool left = inChannel == 0;
    ch.m_fEnv = left ? inState.m_fEnvL : inState.m_fEnvR;
    ch.m_fSlowEnv = left ? inState.m_fSlowEnvL : inState.m_fSlowEnvR;
    const auto& det = left ? inState.m_fDetStateL : inState.m_fDetStateR;
    for (int32_t s = 0; s < eDetSection_Count; ++s)
        for (int32_t j = 0; j < eSectionHist_Count; ++j)
            ch.m_fDet[s][j] = det[s][j];
    ch.m_fClipGain = left ? inState.m_fClipGainL : inState.m_fClipGainR;
    ch.m_fDCCoef = left ? inState.m_fDCCoefL : inState.m_fDCCoefR;
    ch.m_fDCIn = left ? inState.m_fDCInL : inState.m_fDCInR;
    ch.m_fDCOut = left ? inState.m_fDCOutL : inState.m_fDCOutR;
    ch.m_fPrevIn = left ? inState.m_fPrevInL : inState.m_fPrevInR;
    return ch;
}

// v * 0 is a zero for every finite v and a NaN for an infinity or a NaN, and a sum of zeros is a zero: so
// one comparison at the end tells whether every running value is finite, with no branch for each (the
// values themselves are not touched).
inline bool DemoGain_IsRunningStateFinite(const SDemoGain_ChannelState& inChannel)
{
    float probe = ((inChannel.m_fEnv * 0.0f + inChannel.m_fSlowEnv * 0.0f) +
                   (inChannel.m_fClipGain * 0.0f + inChannel.m_fDCIn * 0.0f)) +
                  (inChannel.m_fDCOut * 0.0f + inChannel.m_fPrevIn * 0.0f);
    for (const auto& section : inChannel.m_fDet)
        probe += (section[0] * 0.0f + section[1] * 0.0f) + (section[2] * 0.0f + section[3] * 0.0f);
    return probe == 0.0f;
}

// Writes the channel back at the end of a block. One NaN or infinity would otherwise stay in the
// recursions (envelopes, filters, DC blocker, clipper gain) for ever and silence or poison the channel, so
// a channel whose running state is no longer finite goes back to its reset values; its coefficients are
// kept. Finite state is stored unchanged, so finite input gives the same bits as without the check.
inline void DemoGain_StoreChannel(const SDemoGain_ChannelState& inChannel, SDemoGain_Alg_State& ioState,
                                  int32_t inChannelIndex)
{
    const bool left = inChannelIndex == 0;
    float& env = left ? ioState.m_fEnvL : ioState.m_fEnvR;
    float& slowEnv = left ? ioState.m_fSlowEnvL : ioState.m_fSlowEnvR;
    float(&det)[eDetSection_Count][eSectionHist_Count] = left ? ioState.m_fDetStateL : ioState.m_fDetStateR;
    float& clipGain = left ? ioState.m_fClipGainL : ioState.m_fClipGainR;
    float& dcIn = left ? ioState.m_fDCInL : ioState.m_fDCInR;
    float& dcOut = left ? ioState.m_fDCOutL : ioState.m_fDCOutR;
    float& prevIn = left ? ioState.m_fPrevInL : ioState.m_fPrevInR;

    if (!DemoGain_IsRunningStateFinite(inChannel))
    {
        DemoGain_ResetChannelHistory(env, slowEnv, det, clipGain, dcIn, dcOut, prevIn);
        return;
    }
    env = inChannel.m_fEnv;
    slowEnv = inChannel.m_fSlowEnv;
    for (int32_t s = 0; s < eDetSection_Count; ++s)
        for (int32_t j = 0; j < eSectionHist_Count; ++j)
            det[s][j] = inChannel.m_fDet[s][j];
    clipGain = inChannel.m_fClipGain;
    dcIn = inChannel.m_fDCIn;
    dcOut = inChannel.m_fDCOut;
    prevIn = inChannel.m_fPrevIn;
}

// The level followers are shared by both channels (they follow the left one). They recover on their own
// check, so a poisoned right channel leaves the left channel's meters alone.
inline void DemoGain_StoreMeters(const SDemoGain_Meters& inMeters, SDemoGain_Alg_State& ioState,
                                 float* outTaps)
{
    for (int32_t t = 0; t < eMeterTap_Count; ++t)
        outTaps[t] = inMeters.m_fTap[t];
    if (std::isfinite(inMeters.m_fInLevel) && std::isfinite(inMeters.m_fOutLevel))
    {
        ioState.m_fInLevel = inMeters.m_fInLevel;
        ioState.m_fOutLevel = inMeters.m_fOutLevel;
    }
    else
        DemoGain_ResetLevelFollowers(ioState);
}

// ---------------------------------------------------------------------------------------------------------
// Reference chain: one plain loop per block, every step of a sample in the order written
// ---------------------------------------------------------------------------------------------------------

// This is the definition of the result. The process functions run the fast chain (FastChain/), which
// must give the same bits; the tests hold the two against each other. inKey is the detector's input,
// DemoGain_DetectorInputs of the context (a caller that knows no sidechain is connected passes the
// context's m_ppAudioIn itself, and the compiler then reads each input sample once).
inline void DemoGain_ProcessReferenceMonoBlockFor(SDemoGain_Alg_Context& ioContext, const float* const* inKey)
{
    const int32_t n = *ioContext.m_pBufferLength;
    if (n <= 0) return;

    SDemoGain_Alg_State& state = *ioContext.m_pState;
    const SDemoGain_BlockValues block = DemoGain_ReadBlockValues(ioContext);
    const float* const in = ioContext.m_ppAudioIn[0];
    const float* const key = inKey[0];
    const bool keyed = inKey != ioContext.m_ppAudioIn;
    float* const out = ioContext.m_ppAudioOut[0];
    float* const taps = ioContext.m_ppMeters[0];
    const float* const mix = ioContext.m_pMix;

    SDemoGain_ChannelState ch = DemoGain_LoadChannel(state, 0);
    SDemoGain_Meters meters = DemoGain_LoadMeters(state, taps);
    for (int32_t i = 0; i < n; ++i)
    {
        const float x = DemoGain_ContainedInput(in[i], ch.m_fPrevIn, block.m_fHoldFade);
        // A key is contained the same way, held from the detector's own previous input.
        const float d =
            keyed ? DemoGain_ContainedInput(key[i], ch.m_fDet[eDetSection_HighPass][eSectionHist_X1],
                                            block.m_fHoldFade)
                  : x;
        DemoGain_DetectorStep(block, ch, d);

        float G;
        DemoGain_GainChange(ch.m_fSlowEnv, ch.m_fEnv, G);
        const float m0 = DemoGain_RaiseGainTap(meters.m_fTap[eMeterTap_GainL], G);
        meters.m_fTap[eMeterTap_GainL] = m0;
        meters.m_fTap[eMeterTap_GainR] = m0;

        const float o = DemoGain_AudioStep(block, ch, G);
        const float y = DemoGain_Mix(ch.m_fPrevIn, *mix, o);
        out[i] = block.m_bBypass ? x : block.m_fVol * y;
        ch.m_fPrevIn = x;

        DemoGain_FollowLevels(meters, x, y);
    }
    DemoGain_StoreChannel(ch, state, 0);
    DemoGain_StoreMeters(meters, state, taps);
}

inline void DemoGain_ProcessReferenceMonoBlock(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessReferenceMonoBlockFor(ioContext, DemoGain_DetectorInputs<1>(ioContext));
}

inline void DemoGain_ProcessReferenceStereoBlockFor(SDemoGain_Alg_Context& ioContext,
                                                    const float* const* inKey)
{
    const int32_t n = *ioContext.m_pBufferLength;
    if (n <= 0) return;

    SDemoGain_Alg_State& state = *ioContext.m_pState;
    const SDemoGain_BlockValues block = DemoGain_ReadBlockValues(ioContext);
    const bool link = DemoGain_IsLinked(ioContext);
    const float* const inL = ioContext.m_ppAudioIn[0];
    const float* const inR = ioContext.m_ppAudioIn[1];
    const float* const keyL = inKey[0];
    const float* const keyR = inKey[1];
    const bool keyed = inKey != ioContext.m_ppAudioIn;
    float* const outL = ioContext.m_ppAudioOut[0];
    float* const outR = ioContext.m_ppAudioOut[1];
    float* const taps = ioContext.m_ppMeters[0];
    const float* const mix = ioContext.m_pMix;

    SDemoGain_ChannelState chL = DemoGain_LoadChannel(state, 0);
    SDemoGain_ChannelState chR = DemoGain_LoadChannel(state, 1);
    SDemoGain_Meters meters = DemoGain_LoadMeters(state, taps);
    for (int32_t i = 0; i < n; ++i)
    {
        const float xL = DemoGain_ContainedInput(inL[i], chL.m_fPrevIn, block.m_fHoldFade);
        const float xR = DemoGain_ContainedInput(inR[i], chR.m_fPrevIn, block.m_fHoldFade);
        const float dL =
            keyed ? DemoGain_ContainedInput(keyL[i], chL.m_fDet[eDetSection_HighPass][eSectionHist_X1],
                                            block.m_fHoldFade)
                  : xL;
        const float dR =
            keyed ? DemoGain_ContainedInput(keyR[i], chR.m_fDet[eDetSection_HighPass][eSectionHist_X1],
                                            block.m_fHoldFade)
                  : xR;
        DemoGain_DetectorStep(block, chL, dL);
        DemoGain_DetectorStep(block, chR, dR);

        float sumL, sumR;
        DemoGain_GainChange(chL.m_fSlowEnv, chL.m_fEnv, sumL);
        DemoGain_GainChange(chR.m_fSlowEnv, chR.m_fEnv, sumR);
        float GL = sumL;
        float GR2 = sumR;
        if (link)
        {
            DemoGain_LinkedGainChange(sumL, sumR, GL);
            GR2 = GL;
        }
        meters.m_fTap[eMeterTap_GainL] = DemoGain_RaiseGainTap(meters.m_fTap[eMeterTap_GainL], GL);
        meters.m_fTap[eMeterTap_GainR] = DemoGain_RaiseGainTap(meters.m_fTap[eMeterTap_GainR], GR2);

        const float oL = DemoGain_AudioStep(block, chL, GL);
        const float oR = DemoGain_AudioStep(block, chR, GR2);
        const float m = *mix;
        const float yL = DemoGain_Mix(chL.m_fPrevIn, m, oL);
        const float yR = DemoGain_Mix(chR.m_fPrevIn, m, oR);
        outL[i] = block.m_bBypass ? xL : block.m_fVol * yL;
        outR[i] = block.m_bBypass ? xR : block.m_fVol * yR;
        chL.m_fPrevIn = xL;
        chR.m_fPrevIn = xR;

        DemoGain_FollowLevels(meters, xL, yL);
    }
    DemoGain_StoreChannel(chL, state, 0);
    DemoGain_StoreChannel(chR, state, 1);
    DemoGain_StoreMeters(meters, state, taps);
}

inline void DemoGain_ProcessReferenceStereoBlock(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessReferenceStereoBlockFor(ioContext, DemoGain_DetectorInputs<2>(ioContext));
}

// ---------------------------------------------------------------------------------------------------------
// The kernel the process functions run
// ---------------------------------------------------------------------------------------------------------
//
// The fast chain (FastChain/) gives the same bits as the reference loops above, with the recursions of
// neighbouring samples overlapped in the lanes of the widest vector the processor has; each instruction set
// is a unit of its own, and DemoGain_ChainKernel.cpp picks one once at load. Nothing here depends on the
// instruction set, so this header builds, and the reference chain runs, on any processor.

// Instruction sets the fast chain is built for, chosen once at load time (the reference is the plain
// scalar chain above, kept for the tests and as the definition of the result).
enum EDemoGain_ChainIsa : int32_t
{
    eChainIsa_Reference = 0,
    eChainIsa_Sse2 = 1,
    eChainIsa_Avx2 = 2,
    eChainIsa_Avx512 = 3,
    eChainIsa_Count = 4
};

// One block of one instance.
using DemoGain_BlockProc = void (*)(SDemoGain_Alg_Context&);

struct SDemoGain_ChainKernel
{
    EDemoGain_ChainIsa m_eIsa;
    DemoGain_BlockProc m_pMono;
    DemoGain_BlockProc m_pStereo;
};

// Whether this build has the variant and this processor runs it.
bool DemoGain_IsChainIsaSupported(EDemoGain_ChainIsa inIsa);

// The mono and stereo block of a variant; a variant this build does not have gives the reference.
SDemoGain_ChainKernel DemoGain_ChainKernelFor(EDemoGain_ChainIsa inIsa);

// The widest variant this processor runs, chosen once while the module loads; the audio thread only reads
// it.
extern const SDemoGain_ChainKernel kDemoGain_ChainKernel;

// One block of one instance with a given variant (for tests and benchmarks; the variant must be supported).
void DemoGain_ProcessBlockWith(EDemoGain_ChainIsa inIsa, int32_t inChannels,
                               SDemoGain_Alg_Context& ioContext);

// ---------------------------------------------------------------------------------------------------------
// Process functions
// ---------------------------------------------------------------------------------------------------------

// The host's generic process procedure, typed for this effect's context.
using DemoGain_ProcessProc = void (*)(SDemoGain_Alg_Context* const[], const void*);

// Called by the host with the contexts of all instances of one component: one block for each, in order.
template <int kNumInputs, int kNumOutputs>
void DemoGain_AlgorithmProcessFunction(SDemoGain_Alg_Context* const inInstancesBegin[],
                                       const void* inInstancesEnd);

template <>
inline void DemoGain_AlgorithmProcessFunction<1, 1>(SDemoGain_Alg_Context* const inInstancesBegin[],
                                                    const void* inInstancesEnd)
{
    SDemoGain_Alg_Context* const* const end = static_cast<SDemoGain_Alg_Context* const*>(inInstancesEnd);
    const DemoGain_BlockProc process = kDemoGain_ChainKernel.m_pMono;
    for (SDemoGain_Alg_Context* const* it = inInstancesBegin; it < end; ++it)
        process(**it);
}

template <>
inline void DemoGain_AlgorithmProcessFunction<2, 2>(SDemoGain_Alg_Context* const inInstancesBegin[],
                                                    const void* inInstancesEnd)
{
    SDemoGain_Alg_Context* const* const end = static_cast<SDemoGain_Alg_Context* const*>(inInstancesEnd);
    const DemoGain_BlockProc process = kDemoGain_ChainKernel.m_pStereo;
    for (SDemoGain_Alg_Context* const* it = inInstancesBegin; it < end; ++it)
        process(**it);
}
