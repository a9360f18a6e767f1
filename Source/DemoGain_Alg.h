// Real-time side of the compressor: the record the host hands to the process functions, the private
// state that persists between blocks, the table-driven level conversions and the channel chain shared by
// the mono and stereo process functions, twice: a plain reference loop that defines the result, and the
// fast chain the process functions run, which gives the same bits.
//
// Everything here is single precision in a fixed order of operations: the results must be the same bits
// at every optimisation level, so the targets are built without FP contraction and without fast-math.

#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <immintrin.h>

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
    eAlgFieldID_Count = 30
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
};

// The host addresses the fields by number, so each member must sit exactly at its index.
#define DEMOGAIN_CHECK_FIELD(member, index)                                                                  \
    static_assert(offsetof(SDemoGain_Alg_Context, member) == static_cast<size_t>(index) * sizeof(void*),     \
                  #member " is not at its field index")
DEMOGAIN_CHECK_FIELD(m_pBypass, eAlgFieldID_Bypass);
DEMOGAIN_CHECK_FIELD(m_pGainDB, eAlgFieldID_GainDB);
DEMOGAIN_CHECK_FIELD(m_pGainLin, eAlgFieldID_GainLin);
DEMOGAIN_CHECK_FIELD(m_pVolumeDB, eAlgFieldID_VolumeDB);
DEMOGAIN_CHECK_FIELD(m_pVolumeLin, eAlgFieldID_VolumeLin);
DEMOGAIN_CHECK_FIELD(m_pHP, eAlgFieldID_HP);
DEMOGAIN_CHECK_FIELD(m_pBand, eAlgFieldID_Band);
DEMOGAIN_CHECK_FIELD(m_pAtk, eAlgFieldID_Atk);
DEMOGAIN_CHECK_FIELD(m_pRls, eAlgFieldID_Rls);
DEMOGAIN_CHECK_FIELD(m_pASw, eAlgFieldID_ASw);
DEMOGAIN_CHECK_FIELD(m_pUK, eAlgFieldID_UK);
DEMOGAIN_CHECK_FIELD(m_pHot, eAlgFieldID_Hot);
DEMOGAIN_CHECK_FIELD(m_pRatio, eAlgFieldID_Ratio);
DEMOGAIN_CHECK_FIELD(m_pMix, eAlgFieldID_Mix);
DEMOGAIN_CHECK_FIELD(m_pHSw, eAlgFieldID_HSw);
DEMOGAIN_CHECK_FIELD(m_pLinkSw, eAlgFieldID_LinkSw);
DEMOGAIN_CHECK_FIELD(m_pAttackCoef, eAlgFieldID_AttackCoef);
DEMOGAIN_CHECK_FIELD(m_pReleaseCoef, eAlgFieldID_ReleaseCoef);
DEMOGAIN_CHECK_FIELD(m_pSlowCoef, eAlgFieldID_SlowCoef);
DEMOGAIN_CHECK_FIELD(m_pThreshold, eAlgFieldID_Threshold);
DEMOGAIN_CHECK_FIELD(m_pCurveC0, eAlgFieldID_CurveC0);
DEMOGAIN_CHECK_FIELD(m_pCurveC1, eAlgFieldID_CurveC1);
DEMOGAIN_CHECK_FIELD(m_pCurveC2, eAlgFieldID_CurveC2);
DEMOGAIN_CHECK_FIELD(m_pCurveC3, eAlgFieldID_CurveC3);
DEMOGAIN_CHECK_FIELD(m_ppMeters, eAlgFieldID_Meters);
DEMOGAIN_CHECK_FIELD(m_ppAudioIn, eAlgFieldID_AudioIn);
DEMOGAIN_CHECK_FIELD(m_ppAudioOut, eAlgFieldID_AudioOut);
DEMOGAIN_CHECK_FIELD(m_pBufferLength, eAlgFieldID_BufferLength);
DEMOGAIN_CHECK_FIELD(m_pSampleRate, eAlgFieldID_SampleRate);
DEMOGAIN_CHECK_FIELD(m_pState, eAlgFieldID_State);
#undef DEMOGAIN_CHECK_FIELD
static_assert(sizeof(SDemoGain_Alg_Context) == static_cast<size_t>(eAlgFieldID_Count) * sizeof(void*),
              "the context must hold exactly one pointer per field");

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

constexpr float fFloorLin = 0.0001f;             // -80 dB, bottom of both tables
constexpr float fCeilLin = 15.848933f;           // +24 dB, top of both tables
constexpr float kLinTodBDivide = 630.8982f;      // kLinTodB entries per unit of linear amplitude
constexpr float kfLinTodBStep = 0.0015850418f;   // linear amplitude between neighbouring kLinTodB entries
constexpr float kdBToLinIndexScale = 96.144226f; // kdBToLin entries per dB (a hair below 9999 / 104)
constexpr int32_t kDemoGain_TableSize = 10001;   // 10000 intervals; the last entry guards the interpolation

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

// The same tables for the fast chain: each entry beside its difference to the next one, so that one
// 8-byte read serves the interpolation. The difference is the float subtraction the scalar conversion
// does, done once here, so the interpolation gives the same bits.
struct SDemoGain_TablePair
{
    float m_fValue;
    float m_fStep;
};

struct SDemoGain_PairTable
{
    SDemoGain_TablePair m_Entry[kDemoGain_TableSize - 1];
};

inline SDemoGain_PairTable DemoGain_BuildPairTable(const SDemoGain_LevelTable& inTable)
{
    SDemoGain_PairTable pairs{};
    for (int32_t i = 0; i < kDemoGain_TableSize - 1; ++i)
        pairs.m_Entry[i] = {inTable[i], inTable[i + 1] - inTable[i]};
    return pairs;
}

inline const SDemoGain_PairTable kLinTodBPairs = DemoGain_BuildPairTable(kLinTodB);
inline const SDemoGain_PairTable kdBToLinPairs = DemoGain_BuildPairTable(kdBToLin);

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
        acc = acc + 12.0f;
        e = e * 0.25f;
    }
    float r;
    if (0.0001f > e)
        r = -80.0f;
    else if (fCeilLin > e)
    {
        const float f = (e + (-0.0001f)) * kLinTodBDivide;
        const int32_t i = static_cast<int32_t>(f);
        const float frac = f - static_cast<float>(i);
        r = (kLinTodB[i + 1] - kLinTodB[i]) * frac + kLinTodB[i];
    }
    else
        r = 24.0f;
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
    while (g > 24.0f)
    {
        g = g + (-12.0f);
        mult = mult * 4.0f;
        if (mult > FLT_MAX) return mult;
    }
    float r;
    if (-80.0f > g)
        r = 0.0001f;
    else if (24.0f > g)
    {
        const float f = (g + 80.0f) * kdBToLinIndexScale;
        const int32_t i = static_cast<int32_t>(f);
        const float frac = f - static_cast<float>(i);
        r = (kdBToLin[i + 1] - kdBToLin[i]) * frac + kdBToLin[i];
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
    float m_fHP[eSectionCoef_Count];
    float m_fAP[eSectionCoef_Count];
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

// The gain curve polynomial: the reduction in dB at x = (L - T) / 45 of the curve's span.
inline float DemoGain_CurveValue(const SDemoGain_BlockValues& inBlock, float inX)
{
    const float q = inX * inX;
    return ((((inBlock.m_fC3 * q + inBlock.m_fC2) * q + inBlock.m_fC1) * q + inBlock.m_fC0) *
            (inX * (-45.0f))) +
           (-0.000001f);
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
    block.m_fThresholdTop = block.m_fThreshold + 45.0f;
    block.m_fAtk = *inContext.m_pAttackCoef;
    block.m_fRel = *inContext.m_pReleaseCoef;
    block.m_fSlowC = *inContext.m_pSlowCoef;
    block.m_fC0 = *inContext.m_pCurveC0;
    block.m_fC1 = *inContext.m_pCurveC1;
    block.m_fC2 = *inContext.m_pCurveC2;
    block.m_fC3 = *inContext.m_pCurveC3;
    block.m_fXTop = (block.m_fThresholdTop - block.m_fThreshold) * 0.022222223f;
    block.m_fGRTop = DemoGain_CurveValue(block, block.m_fXTop);
    block.m_bBypass = *inContext.m_pBypass != 0;
    block.m_fClipRelease = state.m_fClipRelease;
    block.m_fOneMinusClipRelease = 1.0f - state.m_fClipRelease;
    for (int32_t j = 0; j < eSectionCoef_Count; ++j)
    {
        block.m_fHP[j] = state.m_fDetCoef[eDetSection_HighPass][j];
        block.m_fAP[j] = state.m_fDetCoef[eDetSection_AllPass][j];
    }
    return block;
}

// Polynomial level estimate of the detector signal: about 3.344 d^2 for small d, close to |d| from 0.5 on,
// and |d| itself above full scale.
inline float DemoGain_LevelEstimate(float d)
{
    if (1.0f >= fabsf(d))
    {
        const float u = d * d;
        const float u2 = u * u;
        const float t = (u2 * (-1.9086499f) + (u * 4.5072875f + (-3.7919977f))) * u2 + u * 1.6720511f;
        return t + t;
    }
    return fabsf(d);
}

// Target gain change in dB for a detector level L in dB; just below the threshold the target stays a hair
// under 0 dB so the envelopes never settle on zero.
inline float DemoGain_GainCurve(const SDemoGain_BlockValues& inBlock, float L)
{
    if (inBlock.m_fThresholdTop < L) return inBlock.m_fGRTop;
    if (inBlock.m_fThreshold < L)
        return DemoGain_CurveValue(inBlock, (L - inBlock.m_fThreshold) * 0.022222223f);
    return -0.000001f;
}

// Level that drives the clipper's choice of curve: the polynomial takes w, while the offset h only moves
// the point where |h + w| takes over.
inline float DemoGain_ClipperLevel(float w, float h)
{
    const float hw = h + w;
    if (1.0f >= fabsf(hw))
    {
        const float u = w * w;
        const float u2 = u * u;
        const float t =
            (u2 * (-1.9086499f) + (u * 4.5072875f + (-3.7919977f))) * u2 + (u * 1.6720511f + 0.015623941f);
        return t + t;
    }
    return fabsf(hw);
}

// Clipper factor; deliberately discontinuous at e2 = 1.
inline float DemoGain_ClipperFactor(float e2)
{
    if (0.5f >= e2) return 1.0f;
    if (1.0f >= e2)
    {
        const float t = ((e2 - 0.5f) + (e2 - 0.5f)) * 1.5707964f;
        const float sh = (((t * (-0.554926f)) * t) * t + t * 1.55f) * 0.5f + 0.5f;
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

// Detector path for the current input sample x: filters, level, gain curve and both envelopes.
inline void DemoGain_DetectorStep(const SDemoGain_BlockValues& inBlock, SDemoGain_ChannelState& ioChannel,
                                  float x)
{
    const float* const hp = inBlock.m_fHP;
    float* const hpHist = ioChannel.m_fDet[eDetSection_HighPass];
    // The high-pass runs even while switched off, so switching it on starts from a settled filter.
    const float yh = ((hp[eSectionCoef_B0] * x + hp[eSectionCoef_B1] * hpHist[eSectionHist_X1]) -
                      hp[eSectionCoef_A1] * hpHist[eSectionHist_Y1]) *
                     hp[eSectionCoef_G];
    hpHist[eSectionHist_X1] = x;
    hpHist[eSectionHist_Y1] = yh;

    const float s = inBlock.m_bHPOn ? yh : x;

    const float* const ap = inBlock.m_fAP;
    float* const apHist = ioChannel.m_fDet[eDetSection_AllPass];
    const float ya = ((((ap[eSectionCoef_B0] * s + ap[eSectionCoef_B1] * apHist[eSectionHist_X1]) +
                        ap[eSectionCoef_B2] * apHist[eSectionHist_X2]) -
                       ap[eSectionCoef_A1] * apHist[eSectionHist_Y1]) -
                      ap[eSectionCoef_A2] * apHist[eSectionHist_Y2]) *
                     ap[eSectionCoef_G];
    apHist[eSectionHist_X2] = apHist[eSectionHist_X1];
    apHist[eSectionHist_X1] = s;
    apHist[eSectionHist_Y2] = apHist[eSectionHist_Y1];
    apHist[eSectionHist_Y1] = ya;

    // (s - ya) / 2 is the band around 7 kHz, (s + ya) / 2 the rest.
    const float d = (((s - ya) * inBlock.m_fKBand + (s + ya)) * 0.5f) * inBlock.m_fGain;

    const float L = LinTodB(DemoGain_LevelEstimate(d));
    const float GR = DemoGain_GainCurve(inBlock, L);

    // A deepening reduction moves with the attack coefficient, a recovering one with the release.
    const float k = GR < ioChannel.m_fEnv ? inBlock.m_fAtk : inBlock.m_fRel;
    ioChannel.m_fEnv = (ioChannel.m_fEnv - GR) * k + GR;
    ioChannel.m_fSlowEnv = (ioChannel.m_fSlowEnv - GR) * inBlock.m_fSlowC + GR;
}

// Audio path for the previous input sample under the gain change G (dB): gain, clipper, shaper, drive
// compensation and DC blocker. Returns the processed sample before the mix.
inline float DemoGain_AudioStep(const SDemoGain_BlockValues& inBlock, SDemoGain_ChannelState& ioChannel,
                                float G)
{
    const float gl = dBToLin(G);
    const float w = ((inBlock.m_fGain * ioChannel.m_fPrevIn) * gl) * inBlock.m_fDrive;

    const float f = DemoGain_ClipperFactor(DemoGain_ClipperLevel(w, inBlock.m_fH));

    // The clipper gain drops at once and recovers smoothly.
    float z = ioChannel.m_fClipGain;
    if (z < f)
        z = inBlock.m_fClipRelease * z + inBlock.m_fOneMinusClipRelease * f;
    else
        z = f;
    ioChannel.m_fClipGain = z;

    const float v = DemoGain_ClippedSample(w, z);
    const float q = (((v * v) * v) * (-0.49611f) + v) * inBlock.m_fInvDrive;

    const float o = ioChannel.m_fDCOut * ioChannel.m_fDCCoef + (q - ioChannel.m_fDCIn);
    ioChannel.m_fDCIn = q;
    ioChannel.m_fDCOut = o;
    return o;
}

// Dry/processed mix: m is the dry proportion.
inline float DemoGain_Mix(float inDry, float m, float inProcessed)
{
    return inDry * m + (1.0f - m) * inProcessed;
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
    ioMeters.m_fInLevel = ioMeters.m_fInLevel * 0.99983f + fabsf(x) * 0.00016999245f;
    ioMeters.m_fOutLevel = ioMeters.m_fOutLevel * 0.99983f + fabsf(y) * 0.00016999245f;
    float& tapIn = ioMeters.m_fTap[eMeterTap_InLevel];
    float& tapOut = ioMeters.m_fTap[eMeterTap_OutLevel];
    tapIn = tapIn > ioMeters.m_fInLevel ? tapIn : ioMeters.m_fInLevel;
    tapOut = tapOut > ioMeters.m_fOutLevel ? tapOut : ioMeters.m_fOutLevel;
}

// Meter value of a gain change in dB: 1.0 is 32 dB of reduction. A tap keeps the largest value it saw.
inline float DemoGain_RaiseGainTap(float inTap, float G)
{
    const float v = G * (-0.03125f);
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

inline bool DemoGain_IsRunningStateFinite(const SDemoGain_ChannelState& inChannel)
{
    bool finite = std::isfinite(inChannel.m_fEnv) && std::isfinite(inChannel.m_fSlowEnv) &&
                  std::isfinite(inChannel.m_fClipGain) && std::isfinite(inChannel.m_fDCIn) &&
                  std::isfinite(inChannel.m_fDCOut) && std::isfinite(inChannel.m_fPrevIn);
    for (const auto& section : inChannel.m_fDet)
        for (float value : section)
            finite = finite && std::isfinite(value);
    return finite;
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

// This is the definition of the result. The process functions run the fast chain below, which must give
// the same bits; the tests hold the two against each other.
inline void DemoGain_ProcessReferenceMonoBlock(SDemoGain_Alg_Context& ioContext)
{
    const int32_t n = *ioContext.m_pBufferLength;
    if (n <= 0) return;

    SDemoGain_Alg_State& state = *ioContext.m_pState;
    const SDemoGain_BlockValues block = DemoGain_ReadBlockValues(ioContext);
    const float* const in = ioContext.m_ppAudioIn[0];
    float* const out = ioContext.m_ppAudioOut[0];
    float* const taps = ioContext.m_ppMeters[0];
    const float* const mix = ioContext.m_pMix;

    SDemoGain_ChannelState ch = DemoGain_LoadChannel(state, 0);
    SDemoGain_Meters meters = DemoGain_LoadMeters(state, taps);
    for (int32_t i = 0; i < n; ++i)
    {
        const float x = in[i];
        DemoGain_DetectorStep(block, ch, x);

        const float G = ch.m_fSlowEnv + ch.m_fEnv;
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

inline void DemoGain_ProcessReferenceStereoBlock(SDemoGain_Alg_Context& ioContext)
{
    const int32_t n = *ioContext.m_pBufferLength;
    if (n <= 0) return;

    SDemoGain_Alg_State& state = *ioContext.m_pState;
    const SDemoGain_BlockValues block = DemoGain_ReadBlockValues(ioContext);
    const bool link = 0.5f < *ioContext.m_pLinkSw;
    const float* const inL = ioContext.m_ppAudioIn[0];
    const float* const inR = ioContext.m_ppAudioIn[1];
    float* const outL = ioContext.m_ppAudioOut[0];
    float* const outR = ioContext.m_ppAudioOut[1];
    float* const taps = ioContext.m_ppMeters[0];
    const float* const mix = ioContext.m_pMix;

    SDemoGain_ChannelState chL = DemoGain_LoadChannel(state, 0);
    SDemoGain_ChannelState chR = DemoGain_LoadChannel(state, 1);
    SDemoGain_Meters meters = DemoGain_LoadMeters(state, taps);
    for (int32_t i = 0; i < n; ++i)
    {
        const float xL = inL[i];
        const float xR = inR[i];
        DemoGain_DetectorStep(block, chL, xL);
        DemoGain_DetectorStep(block, chR, xR);

        const float sumL = chL.m_fSlowEnv + chL.m_fEnv;
        const float sumR = chR.m_fSlowEnv + chR.m_fEnv;
        float GL = sumL;
        float GR2 = sumR;
        if (link)
        {
            GL = (sumL + sumR) * 0.5f;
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

// ---------------------------------------------------------------------------------------------------------
// Fast chain: the same operations, arranged so that the recursions overlap
// ---------------------------------------------------------------------------------------------------------
//
// Per sample the reference chain is one long dependency from the input to the output, but only a few of
// its links carry over to the next sample: the two detector filters, the two envelopes (with the attack
// or release choice), the clipper gain, the DC blocker, the level followers and the taps. Everything else
// depends only on the sample itself once the recursion before it is known, and so do the parts of the
// recursions that read only their inputs (the filters' input terms, the followers' inputs). So a block is
// taken one vector of samples at a time (as many frames as fill the widest vector the processor has), and
// every vector passes ten stages: five recursions that run frame by frame, and five feed-forward stages
// that run on the whole vector.
//
//   P vector  copy of the input, the high-pass input term (and with "HP" off the all-pass input term),
//             the dry part of the mix, the input follower's input term    -> x, hp in, ap in, p m, |x| k
//   1 serial  detector high-pass and all-pass (with "HP" on, the all-pass input term too)  -> s, ya
//   A vector  detector signal d, level estimate, LinTodB, gain curve      -> GR
//   2 serial  program and slow envelopes (stereo: the link)               -> G
//   B vector  gain meter value, dBToLin, drive, clipper level and factor  -> v, w, f, (1 - c) f
//   3 serial  clipper gain                                                -> z
//   C vector  clipped sample, cubic shaper and drive compensation         -> q
//   4 serial  DC blocker                                                  -> o
//   D vector  mix, volume and bypass, the output follower's input term    -> output, |y| k
//   5 serial  level followers and taps
//
// The stages form a pipeline one vector deep each: in step u, serial stage 1 works on vector u while
// stage 2 works on vector u - 1 and so on to stage 5 on u - 4, one frame of each in turn, so that the five
// recursions overlap instead of adding up; then A takes vector u, B vector u - 1, C u - 2, D u - 3, and P
// prepares u + 1, independent vector work that fills the gaps the recursions leave. Only the first and
// the last four steps of a block run with some stages idle. In stereo the two channels share the lanes of
// the serial stages, and the vector stages see both channels' samples as one array (frames interleaved).
// Nothing is allocated: the vectors in flight live in a small ring on the stack.
//
// Every lane does the reference's operations in the reference's order on the same values, so the result
// is the same bits: selections replace the branches, and a lane that takes another branch computes on a
// harmless stand-in value whose result is thrown away. (Only the sign and payload of a NaN are not fixed:
// an addition or multiplication of two NaNs passes on one of them, and the compiler may swap the operands
// of + and * in either chain.) The tests compare both paths bit for bit.

constexpr int32_t kDemoGain_SerialStages = 5; // the recursions
constexpr int32_t kDemoGain_PipeLag = 1;      // vectors between two stages (two or three measured no faster)
constexpr int32_t kDemoGain_PipeDepth = (kDemoGain_SerialStages - 1) * kDemoGain_PipeLag; // stage 1 to 5
constexpr int32_t kDemoGain_RingVectors = 8; // vectors in flight (u + 1 to u - 4) and the history behind
static_assert((kDemoGain_RingVectors & (kDemoGain_RingVectors - 1)) == 0, "ring positions are masked");
static_assert(kDemoGain_RingVectors >= kDemoGain_PipeDepth + 2, "room for every vector in flight");
constexpr int32_t kDemoGain_InputLead = 16; // floats before the ring's input: two frames of history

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

// Lanes of the serial stages: lane 0 is the left (or only) channel, lane 1 the right one; lanes 2 and 3
// run along on zeros. Selections on lanes keep the serial loop free of data-dependent branches.
using DemoGain_Lanes = float __attribute__((vector_size(16)));

// Choices between lanes are written as "mask ? a : b" on vectors: a bitwise selection per lane, no branch.
// fabsf on every lane clears the sign bit, as fabsf does.
#define DEMOGAIN_ABS_LANES(Vf, Vi, value) reinterpret_cast<Vf>(reinterpret_cast<Vi>(value) & 0x7fffffff)

inline DemoGain_Lanes DemoGain_Broadcast(float inValue)
{
    return DemoGain_Lanes{inValue, inValue, inValue, inValue};
}

// One frame into lanes, the unused lanes zero: a single load that clears the rest of the register.
template <int32_t kChannels>
[[gnu::always_inline]] inline DemoGain_Lanes DemoGain_LoadLanes(const float* inAt)
{
    if constexpr (kChannels == 2)
    {
        long long bits;
        __builtin_memcpy(&bits, inAt, sizeof bits);
        return reinterpret_cast<DemoGain_Lanes>(_mm_cvtsi64_si128(bits));
    }
    else
        return reinterpret_cast<DemoGain_Lanes>(_mm_load_ss(inAt));
}

template <int32_t kChannels>
[[gnu::always_inline]] inline void DemoGain_StoreLanes(float* outFrame, const DemoGain_Lanes& inLanes)
{
    if constexpr (kChannels == 2)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outFrame), reinterpret_cast<__m128i>(inLanes));
    else
        outFrame[0] = inLanes[0];
}

// The values in flight from stage to stage, frames interleaved (frame j, channel c at j * C + c): room
// for kDemoGain_RingVectors vectors of each, vector u of a block at (u mod kDemoGain_RingVectors) * width.
template <int32_t kFloats> struct SDemoGain_PipeRing
{
    static constexpr int32_t kSize = kFloats;
    // The input, after a lead that holds the two frames before the first slot (at the start of a block
    // the previous input, later the ring's last two frames); the input itself starts on a vector boundary.
    alignas(64) float m_fXH[kDemoGain_InputLead + kSize];
    alignas(64) float m_fHpIn[kSize]; // the high-pass input term, b0 x + b1 x1
    alignas(64) float m_fApIn[kSize]; // the all-pass input term, (b0 s + b1 s1) + b2 s2 (with "HP" off)
    alignas(64) float m_fS[kSize];    // detector input after the high-pass (with "HP" on)
    alignas(64) float m_fYa[kSize];   // all-pass output
    alignas(64) float m_fGR[kSize];   // target gain change, dB
    alignas(64) float m_fG[kSize];    // gain change after the envelopes (and the link), dB
    alignas(64) float m_fV[kSize];    // gain meter value
    alignas(64) float m_fW[kSize];    // clipper input
    alignas(64) float m_fF[kSize];    // clipper factor
    alignas(64) float m_fCF[kSize];   // (1 - c) times the clipper factor, the input term of the clipper gain
    alignas(64) float m_fZ[kSize];    // clipper gain
    alignas(64) float m_fQ[kSize];    // shaped and compensated sample, the DC blocker's input
    alignas(64) float m_fO[kSize];    // DC blocker output
    alignas(64) float m_fPM[kSize];   // dry part of the mix, p times Mix
    alignas(64) float m_fAX[kSize];   // input follower's input term, |x| times (1 - 0.99983)
    alignas(64) float m_fAY[kSize];   // output follower's input term, |y| times (1 - 0.99983)
    alignas(64) float m_fOut[kSize];  // output samples

    float* X() { return m_fXH + kDemoGain_InputLead; }
    const float* X() const { return m_fXH + kDemoGain_InputLead; }
};

// Running state of the serial stages, one lane per channel, for the duration of a block.
struct SDemoGain_PipeState
{
    DemoGain_Lanes m_fHpY1;                            // high-pass history (x1 is the previous input)
    DemoGain_Lanes m_fApX1, m_fApX2, m_fApY1, m_fApY2; // all-pass history (x1, x2 kept with "HP" on)
    DemoGain_Lanes m_fEnv, m_fSlowEnv;
    DemoGain_Lanes m_fClipGain, m_fDCIn, m_fDCOut;
    DemoGain_Lanes m_fGainTap; // taps 0 and 1
    DemoGain_Lanes m_fLevels;    // the input (lane 0) and output (lane 1) level followers
    DemoGain_Lanes m_fLevelTaps; // taps 2 and 3, in the same lanes
};

// Per-block values in the shape the serial stages use them.
struct SDemoGain_PipeConsts
{
    DemoGain_Lanes m_fHpG, m_fHpA1;
    DemoGain_Lanes m_fApB0, m_fApB1, m_fApB2, m_fApG, m_fApA1, m_fApA2;
    DemoGain_Lanes m_fAtk, m_fRel, m_fSlowC;
    DemoGain_Lanes m_fClipRelease, m_fDCCoef;
};

// ---- Vector helpers, generic over the vector width ------------------------------------------------------

// Instruction-set traits: vector types and the two operations that need the instruction set's own
// intrinsics (table gathers and "is any lane above a limit"). Vectors go by reference, never by value, so no
// function signature depends on the vector ABI of an instruction set the caller was not built for.
struct SDemoGain_IsaSse2
{
    static constexpr int32_t kWidth = 4;
    using Vf = float __attribute__((vector_size(16)));
    using Vi = int32_t __attribute__((vector_size(16)));
    using Vh =
        float __attribute__((vector_size(8))); // half a vector: one channel's frames of a stereo vector
    static void Interleave(const Vh& inLeft, const Vh& inRight, Vf& outV)
    {
        outV = __builtin_shufflevector(inLeft, inRight, 0, 2, 1, 3);
    }
    static void Deinterleave(const Vf& inV, Vh& outLeft, Vh& outRight)
    {
        outLeft = __builtin_shufflevector(inV, inV, 0, 2);
        outRight = __builtin_shufflevector(inV, inV, 1, 3);
    }
    static void GatherPairs(const SDemoGain_TablePair* inTable, const Vi& inIndex, Vf& outValue, Vf& outStep)
    {
        for (int32_t l = 0; l < kWidth; ++l)
        {
            outValue[l] = inTable[inIndex[l]].m_fValue;
            outStep[l] = inTable[inIndex[l]].m_fStep;
        }
    }
    static bool AnyGreater(const Vf& inValue, float inLimit)
    {
        return _mm_movemask_ps(_mm_cmpgt_ps(reinterpret_cast<__m128>(inValue), _mm_set1_ps(inLimit))) != 0;
    }
    // Whether some lane is not at most the limit (above it, or NaN).
    static bool AnyNotAtMost(const Vf& inValue, float inLimit)
    {
        return _mm_movemask_ps(_mm_cmpnle_ps(reinterpret_cast<__m128>(inValue), _mm_set1_ps(inLimit))) != 0;
    }
};

struct SDemoGain_IsaAvx2
{
    static constexpr int32_t kWidth = 8;
    using Vf = float __attribute__((vector_size(32)));
    using Vi = int32_t __attribute__((vector_size(32)));
    using Vh = float __attribute__((vector_size(16)));
    __attribute__((target("avx2"))) static void Interleave(const Vh& inLeft, const Vh& inRight, Vf& outV)
    {
        outV = __builtin_shufflevector(inLeft, inRight, 0, 4, 1, 5, 2, 6, 3, 7);
    }
    __attribute__((target("avx2"))) static void Deinterleave(const Vf& inV, Vh& outLeft, Vh& outRight)
    {
        outLeft = __builtin_shufflevector(inV, inV, 0, 2, 4, 6);
        outRight = __builtin_shufflevector(inV, inV, 1, 3, 5, 7);
    }
    __attribute__((target("avx2"))) static void GatherPairs(const SDemoGain_TablePair* inTable,
                                                            const Vi& inIndex, Vf& outValue, Vf& outStep)
    {
        using Half = int32_t __attribute__((vector_size(16)));
        const Half low = __builtin_shufflevector(inIndex, inIndex, 0, 1, 2, 3);
        const Half high = __builtin_shufflevector(inIndex, inIndex, 4, 5, 6, 7);
        const auto* base = reinterpret_cast<const long long*>(inTable);
        const __m256i all = _mm256_set1_epi64x(-1);
        const __m256i a =
            _mm256_mask_i32gather_epi64(_mm256_setzero_si256(), base, reinterpret_cast<__m128i>(low), all, 8);
        const __m256i b = _mm256_mask_i32gather_epi64(_mm256_setzero_si256(), base,
                                                      reinterpret_cast<__m128i>(high), all, 8);
        // a holds lanes 0 to 3 as value, step pairs, b lanes 4 to 7.
        const Vf va = reinterpret_cast<Vf>(a), vb = reinterpret_cast<Vf>(b);
        outValue = __builtin_shufflevector(va, vb, 0, 2, 4, 6, 8, 10, 12, 14);
        outStep = __builtin_shufflevector(va, vb, 1, 3, 5, 7, 9, 11, 13, 15);
    }
    __attribute__((target("avx2"))) static bool AnyGreater(const Vf& inValue, float inLimit)
    {
        const __m256 above =
            _mm256_cmp_ps(reinterpret_cast<__m256>(inValue), _mm256_set1_ps(inLimit), _CMP_GT_OQ);
        return _mm256_movemask_ps(above) != 0;
    }
    __attribute__((target("avx2"))) static bool AnyNotAtMost(const Vf& inValue, float inLimit)
    {
        const __m256 notAtMost =
            _mm256_cmp_ps(reinterpret_cast<__m256>(inValue), _mm256_set1_ps(inLimit), _CMP_NLE_UQ);
        return _mm256_movemask_ps(notAtMost) != 0;
    }
};

#define DEMOGAIN_TARGET_AVX512 "avx512f,avx512vl,avx512dq,avx512bw"

struct SDemoGain_IsaAvx512
{
    static constexpr int32_t kWidth = 16;
    using Vf = float __attribute__((vector_size(64)));
    using Vi = int32_t __attribute__((vector_size(64)));
    using Vh = float __attribute__((vector_size(32)));
    __attribute__((target(DEMOGAIN_TARGET_AVX512))) static void Interleave(const Vh& inLeft,
                                                                           const Vh& inRight, Vf& outV)
    {
        outV = __builtin_shufflevector(inLeft, inRight, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    }
    __attribute__((target(DEMOGAIN_TARGET_AVX512))) static void Deinterleave(const Vf& inV, Vh& outLeft,
                                                                             Vh& outRight)
    {
        outLeft = __builtin_shufflevector(inV, inV, 0, 2, 4, 6, 8, 10, 12, 14);
        outRight = __builtin_shufflevector(inV, inV, 1, 3, 5, 7, 9, 11, 13, 15);
    }
    __attribute__((target(DEMOGAIN_TARGET_AVX512))) static void
    GatherPairs(const SDemoGain_TablePair* inTable, const Vi& inIndex, Vf& outValue, Vf& outStep)
    {
        using Half = int32_t __attribute__((vector_size(32)));
        const Half low = __builtin_shufflevector(inIndex, inIndex, 0, 1, 2, 3, 4, 5, 6, 7);
        const Half high = __builtin_shufflevector(inIndex, inIndex, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m512i a = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), static_cast<__mmask8>(0xff),
                                                      reinterpret_cast<__m256i>(low), inTable, 8);
        const __m512i b = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), static_cast<__mmask8>(0xff),
                                                      reinterpret_cast<__m256i>(high), inTable, 8);
        const Vf va = reinterpret_cast<Vf>(a), vb = reinterpret_cast<Vf>(b);
        outValue = __builtin_shufflevector(va, vb, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        outStep = __builtin_shufflevector(va, vb, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    }
    __attribute__((target(DEMOGAIN_TARGET_AVX512))) static bool AnyGreater(const Vf& inValue, float inLimit)
    {
        return _mm512_cmp_ps_mask(reinterpret_cast<__m512>(inValue), _mm512_set1_ps(inLimit), _CMP_GT_OQ) !=
               0;
    }
    __attribute__((target(DEMOGAIN_TARGET_AVX512))) static bool AnyNotAtMost(const Vf& inValue, float inLimit)
    {
        return _mm512_cmp_ps_mask(reinterpret_cast<__m512>(inValue), _mm512_set1_ps(inLimit), _CMP_NLE_UQ) !=
               0;
    }
};

// Table reads for every lane: each lane's pair comes in one 8-byte read (a gather of 64-bit elements, so
// half as many elements as two gathers of the value and the next entry), then the pairs are split into
// values and steps. The interpolation is the scalar one: step * frac + value.
template <class TIsa>
[[gnu::always_inline]] inline void DemoGain_Interpolate(const SDemoGain_PairTable& inTable,
                                                        const typename TIsa::Vf& inF,
                                                        typename TIsa::Vf& outValue)
{
    using Vf = typename TIsa::Vf;
    using Vi = typename TIsa::Vi;
    const Vi i = __builtin_convertvector(inF, Vi);
    const Vf frac = inF - __builtin_convertvector(i, Vf);
    Vf value, step;
    TIsa::GatherPairs(inTable.m_Entry, i, value, step);
    outValue = step * frac + value;
}

// LinTodB on every lane, as the scalar function does it. Levels above the table are rare, so the range
// reduction runs only when a lane needs it; there, every condition is a comparison written where it is
// used (the compiler keeps those in mask registers, while a mask carried through a loop is taken apart
// lane by lane).
template <class TIsa>
inline void DemoGain_LinTodBLanes(const typename TIsa::Vf& inE, typename TIsa::Vf& outDB)
{
    using Vf = typename TIsa::Vf;
    Vf e = inE;
    Vf acc = Vf{} + 0.0f;
    const bool over = TIsa::AnyGreater(inE, fCeilLin);
    if (over)
    {
        // +inf comes back unchanged below; every other lane above the table is quartered.
        for (Vf reducible = e <= FLT_MAX ? e : 0.0f; TIsa::AnyGreater(reducible, fCeilLin);
             reducible = e <= FLT_MAX ? e : 0.0f)
        {
            acc = reducible > fCeilLin ? acc + 12.0f : acc;
            e = reducible > fCeilLin ? e * 0.25f : e;
        }
    }
    // Lanes outside the table read entry 0 instead; their result is not taken.
    Vf eTable = fCeilLin > e ? e : 0.0001f;
    eTable = eTable >= 0.0001f ? eTable : 0.0001f;
    Vf interpolated;
    DemoGain_Interpolate<TIsa>(kLinTodBPairs, (eTable + (-0.0001f)) * kLinTodBDivide, interpolated);
    const Vf r = 0.0001f > e ? Vf{} + -80.0f : (fCeilLin > e ? interpolated : 24.0f);
    outDB = acc + r;
    if (over) outDB = inE > FLT_MAX ? inE : outDB;
}

// dBToLin on every lane, as the scalar function does it: a lane whose factor has overflowed to +inf stops
// there, and since the factor never shrinks, "mult > FLT_MAX" tells afterwards which lanes did.
template <class TIsa>
inline void DemoGain_dBToLinLanes(const typename TIsa::Vf& inG, typename TIsa::Vf& outLin)
{
    using Vf = typename TIsa::Vf;
    Vf g = inG;
    Vf mult = Vf{} + 1.0f;
    const bool over = TIsa::AnyGreater(inG, 24.0f);
    if (over)
    {
        for (Vf reducible = g; TIsa::AnyGreater(reducible, 24.0f); reducible = mult <= FLT_MAX ? g : 0.0f)
        {
            g = reducible > 24.0f ? g + (-12.0f) : g;
            mult = reducible > 24.0f ? mult * 4.0f : mult;
        }
    }
    Vf gTable = 24.0f > g ? g : -80.0f;
    gTable = gTable >= -80.0f ? gTable : -80.0f;
    Vf interpolated;
    DemoGain_Interpolate<TIsa>(kdBToLinPairs, (gTable + 80.0f) * kdBToLinIndexScale, interpolated);
    const Vf r = -80.0f > g ? Vf{} + 0.0001f : (24.0f > g ? interpolated : fCeilLin);
    outLin = mult * r;
    if (over) outLin = mult > FLT_MAX ? mult : outLin;
}

// ---- Vector stages, one vector of a chunk each (k is its first float) ------------------------------------

// Vectors go by reference here too (see the instruction-set traits); the loads need no alignment.
template <class TIsa>
[[gnu::always_inline]] inline void DemoGain_LoadVector(const float* inAt, typename TIsa::Vf& outV)
{
    __builtin_memcpy(&outV, inAt, sizeof outV);
}

template <class TIsa>
[[gnu::always_inline]] inline void DemoGain_StoreVector(float* outAt, const typename TIsa::Vf& inV)
{
    __builtin_memcpy(outAt, &inV, sizeof inV);
}

// Stage P: the input-only terms. x1 and x2 are the input one and two frames back, which the chunk's
// history supplies across its start (the first chunk of a block mends its first two frames afterwards,
// where the filters' own histories differ from the previous input).
template <class TIsa, int32_t kChannels, bool kHPOn, class TRing>
[[gnu::always_inline]] inline void DemoGain_InputTerms(const SDemoGain_BlockValues& inBlock, float inMix,
                                                       TRing& ioRing, int32_t k)
{
    using Vf = typename TIsa::Vf;
    using Vi = typename TIsa::Vi;
    const float* const x0 = ioRing.X() + k;
    Vf x;
    DemoGain_LoadVector<TIsa>(x0, x);
    Vf x1;
    DemoGain_LoadVector<TIsa>(x0 - kChannels, x1);
    const Vf hpIn = inBlock.m_fHP[eSectionCoef_B0] * x + inBlock.m_fHP[eSectionCoef_B1] * x1;
    DemoGain_StoreVector<TIsa>(ioRing.m_fHpIn + k, hpIn);
    if constexpr (!kHPOn)
    {
        Vf x2;
        DemoGain_LoadVector<TIsa>(x0 - 2 * kChannels, x2);
        const Vf apIn = (inBlock.m_fAP[eSectionCoef_B0] * x + inBlock.m_fAP[eSectionCoef_B1] * x1) +
                        inBlock.m_fAP[eSectionCoef_B2] * x2;
        DemoGain_StoreVector<TIsa>(ioRing.m_fApIn + k, apIn);
    }
    // The previous input p is x1.
    DemoGain_StoreVector<TIsa>(ioRing.m_fPM + k, x1 * inMix);
    DemoGain_StoreVector<TIsa>(ioRing.m_fAX + k, DEMOGAIN_ABS_LANES(Vf, Vi, x) * 0.00016999245f);
}

// Stage A: detector signal, level estimate, level in dB and the gain curve.
template <class TIsa, int32_t kChannels, bool kHPOn, class TRing>
[[gnu::always_inline]] inline void DemoGain_DetectorLevels(const SDemoGain_BlockValues& inBlock,
                                                           TRing& ioRing, int32_t k)
{
    using Vf = typename TIsa::Vf;
    using Vi = typename TIsa::Vi;
    Vf s;
    DemoGain_LoadVector<TIsa>((kHPOn ? ioRing.m_fS : ioRing.X()) + k, s);
    Vf ya;
    DemoGain_LoadVector<TIsa>(ioRing.m_fYa + k, ya);
    const Vf d = (((s - ya) * inBlock.m_fKBand + (s + ya)) * 0.5f) * inBlock.m_fGain;

    const Vf absD = DEMOGAIN_ABS_LANES(Vf, Vi, d);
    const Vf u = d * d;
    const Vf u2 = u * u;
    const Vf t = (u2 * (-1.9086499f) + (u * 4.5072875f + (-3.7919977f))) * u2 + u * 1.6720511f;
    const Vf e = 1.0f >= absD ? t + t : absD;

    Vf L;
    DemoGain_LinTodBLanes<TIsa>(e, L);

    // Below the threshold the target is a constant; the curve is done only when some lane is above it.
    Vf GR = Vf{} + -0.000001f;
    if (TIsa::AnyGreater(L, inBlock.m_fThreshold))
    {
        const Vf xc = (L - inBlock.m_fThreshold) * 0.022222223f;
        const Vf q = xc * xc;
        const Vf curve = ((((inBlock.m_fC3 * q + inBlock.m_fC2) * q + inBlock.m_fC1) * q + inBlock.m_fC0) *
                          (xc * (-45.0f))) +
                         (-0.000001f);
        GR = inBlock.m_fThresholdTop < L ? Vf{} + inBlock.m_fGRTop : (inBlock.m_fThreshold < L ? curve : GR);
    }
    DemoGain_StoreVector<TIsa>(ioRing.m_fGR + k, GR);
}

// Stage B: meter value, gain as a factor, drive, clipper level and clipper factor.
template <class TIsa, int32_t kChannels, class TRing>
[[gnu::always_inline]] inline void DemoGain_ClipperInputs(const SDemoGain_BlockValues& inBlock, TRing& ioRing,
                                                          int32_t k)
{
    using Vf = typename TIsa::Vf;
    using Vi = typename TIsa::Vi;
    Vf G;
    DemoGain_LoadVector<TIsa>(ioRing.m_fG + k, G);
    Vf p;
    DemoGain_LoadVector<TIsa>(ioRing.X() + k - kChannels, p);
    DemoGain_StoreVector<TIsa>(ioRing.m_fV + k, G * (-0.03125f));

    Vf gl;
    DemoGain_dBToLinLanes<TIsa>(G, gl);
    const Vf w = ((inBlock.m_fGain * p) * gl) * inBlock.m_fDrive;

    const Vf hw = inBlock.m_fH + w;
    const Vf absHW = DEMOGAIN_ABS_LANES(Vf, Vi, hw);
    const Vf u = w * w;
    const Vf u2 = u * u;
    const Vf t =
        (u2 * (-1.9086499f) + (u * 4.5072875f + (-3.7919977f))) * u2 + (u * 1.6720511f + 0.015623941f);
    const Vf e2 = 1.0f >= absHW ? t + t : absHW;

    // Most samples stay below the clipper's knee (e2 <= 0.5, f = 1); the curve and the division are done
    // only when some lane needs them (NaN counts as needing them, as it takes the division).
    Vf f = Vf{} + 1.0f;
    if (TIsa::AnyNotAtMost(e2, 0.5f))
    {
        const Vf r = ((e2 - 0.5f) + (e2 - 0.5f)) * 1.5707964f;
        const Vf sh = (((r * (-0.554926f)) * r) * r + r * 1.55f) * 0.5f + 0.5f;
        const Vf numerator = 1.0f >= e2 ? sh : Vf{} + 1.0f;
        f = 0.5f >= e2 ? f : numerator / e2;
    }

    DemoGain_StoreVector<TIsa>(ioRing.m_fW + k, w);
    DemoGain_StoreVector<TIsa>(ioRing.m_fF + k, f);
    DemoGain_StoreVector<TIsa>(ioRing.m_fCF + k, inBlock.m_fOneMinusClipRelease * f);
}

// Stage C: the clipped sample through the cubic shaper and the drive compensation.
template <class TIsa, int32_t kChannels, class TRing>
[[gnu::always_inline]] inline void DemoGain_Shaper(const SDemoGain_BlockValues& inBlock, TRing& ioRing,
                                                   int32_t k)
{
    using Vf = typename TIsa::Vf;
    using Vi = typename TIsa::Vi;
    Vf w;
    DemoGain_LoadVector<TIsa>(ioRing.m_fW + k, w);
    Vf z;
    DemoGain_LoadVector<TIsa>(ioRing.m_fZ + k, z);
    // As DemoGain_ClippedSample: an infinite w gives +-1 (its sign bit on 1.0), not inf * 0.
    const Vf absW = DEMOGAIN_ABS_LANES(Vf, Vi, w);
    const Vf signedOne =
        reinterpret_cast<Vf>((reinterpret_cast<Vi>(w) & static_cast<int32_t>(0x80000000u)) | 0x3f800000);
    const Vf v = absW == INFINITY ? signedOne : w * z;
    const Vf q = (((v * v) * v) * (-0.49611f) + v) * inBlock.m_fInvDrive;
    DemoGain_StoreVector<TIsa>(ioRing.m_fQ + k, q);
}

// Stage D: mix, volume and bypass, and the output follower's input term (it takes y whatever the bypass).
template <class TIsa, int32_t kChannels, class TRing>
[[gnu::always_inline]] inline void DemoGain_MixOutput(const SDemoGain_BlockValues& inBlock,
                                                      float inOneMinusMix, TRing& ioRing, int32_t k)
{
    using Vf = typename TIsa::Vf;
    using Vi = typename TIsa::Vi;
    Vf o;
    DemoGain_LoadVector<TIsa>(ioRing.m_fO + k, o);
    Vf pm;
    DemoGain_LoadVector<TIsa>(ioRing.m_fPM + k, pm);
    const Vf y = pm + inOneMinusMix * o;
    Vf x;
    DemoGain_LoadVector<TIsa>(ioRing.X() + k, x);
    const Vf out = inBlock.m_bBypass ? x : inBlock.m_fVol * y;
    DemoGain_StoreVector<TIsa>(ioRing.m_fOut + k, out);
    DemoGain_StoreVector<TIsa>(ioRing.m_fAY + k, DEMOGAIN_ABS_LANES(Vf, Vi, y) * 0.00016999245f);
}

// ---- Serial stages, one frame each ----------------------------------------------------------------------

// Stage 1: both detector sections (the high-pass runs even while switched off).
template <int32_t kChannels, bool kHPOn, class TRing>
[[gnu::always_inline]] inline void
DemoGain_DetectorFilters(const SDemoGain_PipeConsts& inK, SDemoGain_PipeState& io, TRing& ioRing, int32_t at)
{
    const DemoGain_Lanes yh =
        (DemoGain_LoadLanes<kChannels>(ioRing.m_fHpIn + at) - inK.m_fHpA1 * io.m_fHpY1) * inK.m_fHpG;
    io.m_fHpY1 = yh;
    DemoGain_Lanes apIn;
    if constexpr (kHPOn)
    {
        apIn = (inK.m_fApB0 * yh + inK.m_fApB1 * io.m_fApX1) + inK.m_fApB2 * io.m_fApX2;
        io.m_fApX2 = io.m_fApX1;
        io.m_fApX1 = yh;
        DemoGain_StoreLanes<kChannels>(ioRing.m_fS + at, yh);
    }
    else
        apIn = DemoGain_LoadLanes<kChannels>(ioRing.m_fApIn + at);
    const DemoGain_Lanes ya = ((apIn - inK.m_fApA1 * io.m_fApY1) - inK.m_fApA2 * io.m_fApY2) * inK.m_fApG;
    io.m_fApY2 = io.m_fApY1;
    io.m_fApY1 = ya;
    DemoGain_StoreLanes<kChannels>(ioRing.m_fYa + at, ya);
}

// Stage 2: both envelopes and their sum; linked stereo channels share the mean of their two sums.
template <int32_t kChannels, bool kLink, class TRing>
[[gnu::always_inline]] inline void DemoGain_Envelopes(const SDemoGain_PipeConsts& inK,
                                                      SDemoGain_PipeState& io, TRing& ioRing, int32_t at)
{
    const DemoGain_Lanes GR = DemoGain_LoadLanes<kChannels>(ioRing.m_fGR + at);
    const DemoGain_Lanes k = GR < io.m_fEnv ? inK.m_fAtk : inK.m_fRel;
    io.m_fEnv = (io.m_fEnv - GR) * k + GR;
    io.m_fSlowEnv = (io.m_fSlowEnv - GR) * inK.m_fSlowC + GR;
    DemoGain_Lanes G = io.m_fSlowEnv + io.m_fEnv;
    if constexpr (kChannels == 2)
    {
        if constexpr (kLink)
        {
            // Left plus right in both lanes, in that order. Written lane by lane: the same mean built with
            // vector shuffles came out wrong in the right lane of the AVX-512 variant (GCC 12), which the
            // bit-for-bit tests caught.
            const float mean = (G[0] + G[1]) * 0.5f;
            G[0] = mean;
            G[1] = mean;
        }
    }
    DemoGain_StoreLanes<kChannels>(ioRing.m_fG + at, G);
}

// Stage 3: the clipper gain drops at once and recovers smoothly.
template <int32_t kChannels, class TRing>
[[gnu::always_inline]] inline void DemoGain_ClipperGain(const SDemoGain_PipeConsts& inK,
                                                        SDemoGain_PipeState& io, TRing& ioRing, int32_t at)
{
    const DemoGain_Lanes f = DemoGain_LoadLanes<kChannels>(ioRing.m_fF + at);
    const DemoGain_Lanes cf = DemoGain_LoadLanes<kChannels>(ioRing.m_fCF + at);
    io.m_fClipGain = io.m_fClipGain < f ? inK.m_fClipRelease * io.m_fClipGain + cf : f;
    DemoGain_StoreLanes<kChannels>(ioRing.m_fZ + at, io.m_fClipGain);
}

// Stage 4: the DC blocker.
template <int32_t kChannels, class TRing>
[[gnu::always_inline]] inline void DemoGain_DCBlocker(const SDemoGain_PipeConsts& inK,
                                                      SDemoGain_PipeState& io, TRing& ioRing, int32_t at)
{
    const DemoGain_Lanes q = DemoGain_LoadLanes<kChannels>(ioRing.m_fQ + at);
    io.m_fDCOut = io.m_fDCOut * inK.m_fDCCoef + (q - io.m_fDCIn);
    io.m_fDCIn = q;
    DemoGain_StoreLanes<kChannels>(ioRing.m_fO + at, io.m_fDCOut);
}

// Stage 5: the level followers (left channel) and the taps.
template <int32_t kChannels, class TRing>
[[gnu::always_inline]] inline void DemoGain_Followers(SDemoGain_PipeState& io, const TRing& inRing,
                                                      int32_t at)
{
    const DemoGain_Lanes v = DemoGain_LoadLanes<kChannels>(inRing.m_fV + at);
    io.m_fGainTap = io.m_fGainTap > v ? io.m_fGainTap : v;
    // Both followers side by side in lanes 0 and 1: the same operations on each, one instruction for both
    // (lanes 2 and 3 follow the input too, and nothing reads them).
    DemoGain_Lanes terms = DemoGain_Broadcast(inRing.m_fAX[at]);
    terms[1] = inRing.m_fAY[at];
    io.m_fLevels = io.m_fLevels * 0.99983f + terms;
    io.m_fLevelTaps = io.m_fLevelTaps > io.m_fLevels ? io.m_fLevelTaps : io.m_fLevels;
}

// ---- The pipeline --------------------------------------------------------------------------------------

// Everything one block of one instance needs besides the ring and the running state.
template <int32_t kChannels> struct SDemoGain_PipeBlock
{
    const float* m_pIn[kChannels];
    float* m_pOut[kChannels];
    float m_fMix;
    float m_fOneMinusMix;
};

// Where frame f of the block sits in the ring.
template <int32_t kWidth, int32_t kChannels>
[[gnu::always_inline]] inline int32_t DemoGain_RingFrame(int32_t f)
{
    constexpr int32_t kVectorFrames = kWidth / kChannels;
    return ((f / kVectorFrames) & (kDemoGain_RingVectors - 1)) * kWidth + (f % kVectorFrames) * kChannels;
}

// Copies vector u of the input into the ring, frames interleaved. The later stages read this copy, so the
// host may hand the same buffer for input and output. Slot 0 first refreshes the lead with the ring's last
// two frames, the history the stages read behind it (at the start of a block the lead already holds it).
template <class TIsa, int32_t kChannels, class TRing>
[[gnu::always_inline]] inline void DemoGain_LoadInput(const SDemoGain_PipeBlock<kChannels>& inBlock,
                                                      int32_t u, int32_t inFrames, TRing& ioRing)
{
    constexpr int32_t W = TIsa::kWidth;
    constexpr int32_t kVectorFrames = W / kChannels;
    const int32_t at = (u & (kDemoGain_RingVectors - 1)) * W;
    float* const x = ioRing.X();
    if (at == 0 && u > 0)
        for (int32_t i = 0; i < 2 * kChannels; ++i)
            x[i - 2 * kChannels] = x[TRing::kSize - 2 * kChannels + i];
    if (inFrames == kVectorFrames)
    {
        typename TIsa::Vf v;
        if constexpr (kChannels == 2)
        {
            // Two half vectors, one per channel, interleaved frame by frame.
            typename TIsa::Vh left, right;
            __builtin_memcpy(&left, inBlock.m_pIn[0] + u * kVectorFrames, sizeof left);
            __builtin_memcpy(&right, inBlock.m_pIn[1] + u * kVectorFrames, sizeof right);
            TIsa::Interleave(left, right, v);
        }
        else
            __builtin_memcpy(&v, inBlock.m_pIn[0] + u * kVectorFrames, sizeof v);
        DemoGain_StoreVector<TIsa>(x + at, v);
        return;
    }
    for (int32_t j = 0; j < inFrames; ++j)
        for (int32_t c = 0; c < kChannels; ++c)
            x[at + j * kChannels + c] = inBlock.m_pIn[c][u * kVectorFrames + j];
    // A short last vector: the vector stages run over all of it, so its tail holds zeros, not stale
    // values (nothing of the tail reaches the output or the state).
    for (int32_t k = at + inFrames * kChannels; k < at + W; ++k)
    {
        x[k] = 0.0f;
        ioRing.m_fS[k] = 0.0f;
        ioRing.m_fYa[k] = 0.0f;
        ioRing.m_fG[k] = 0.0f;
        ioRing.m_fZ[k] = 0.0f;
        ioRing.m_fO[k] = 0.0f;
    }
}

// The first two frames of a block: the filters' input terms take the filters' own histories, which need
// not be the previous input (a reset clears them all, but the state record is the host's memory).
template <int32_t kChannels, bool kHPOn, class TRing>
inline void DemoGain_MendFirstFrames(const SDemoGain_BlockValues& inBlock,
                                     const SDemoGain_ChannelState (&inChannels)[kChannels], TRing& ioRing)
{
    const float* const hp = inBlock.m_fHP;
    const float* const ap = inBlock.m_fAP;
    const float* const x = ioRing.X();
    for (int32_t c = 0; c < kChannels; ++c)
    {
        const float(&det)[eDetSection_Count][eSectionHist_Count] = inChannels[c].m_fDet;
        ioRing.m_fHpIn[c] =
            hp[eSectionCoef_B0] * x[c] + hp[eSectionCoef_B1] * det[eDetSection_HighPass][eSectionHist_X1];
        if constexpr (!kHPOn)
        {
            const float apX1 = det[eDetSection_AllPass][eSectionHist_X1];
            const float apX2 = det[eDetSection_AllPass][eSectionHist_X2];
            ioRing.m_fApIn[c] =
                (ap[eSectionCoef_B0] * x[c] + ap[eSectionCoef_B1] * apX1) + ap[eSectionCoef_B2] * apX2;
            ioRing.m_fApIn[kChannels + c] =
                (ap[eSectionCoef_B0] * x[kChannels + c] + ap[eSectionCoef_B1] * x[c]) +
                ap[eSectionCoef_B2] * apX1;
        }
    }
}

// Writes vector u's output samples (stage D has finished it) to the host's buffers.
template <class TIsa, int32_t kChannels, class TRing>
[[gnu::always_inline]] inline void DemoGain_StoreOutput(const SDemoGain_PipeBlock<kChannels>& inBlock,
                                                        int32_t u, int32_t inFrames, const TRing& inRing)
{
    constexpr int32_t kVectorFrames = TIsa::kWidth / kChannels;
    const float* const out = inRing.m_fOut + (u & (kDemoGain_RingVectors - 1)) * TIsa::kWidth;
    if (inFrames == kVectorFrames)
    {
        typename TIsa::Vf v;
        DemoGain_LoadVector<TIsa>(out, v);
        if constexpr (kChannels == 2)
        {
            typename TIsa::Vh left, right;
            TIsa::Deinterleave(v, left, right);
            __builtin_memcpy(inBlock.m_pOut[0] + u * kVectorFrames, &left, sizeof left);
            __builtin_memcpy(inBlock.m_pOut[1] + u * kVectorFrames, &right, sizeof right);
        }
        else
            __builtin_memcpy(inBlock.m_pOut[0] + u * kVectorFrames, &v, sizeof v);
        return;
    }
    for (int32_t j = 0; j < inFrames; ++j)
        for (int32_t c = 0; c < kChannels; ++c)
            inBlock.m_pOut[c][u * kVectorFrames + j] = out[j * kChannels + c];
}

template <int32_t kChannels>
inline void DemoGain_LoadPipe(const SDemoGain_Meters& inMeters,
                              const SDemoGain_ChannelState (&inChannels)[kChannels],
                              SDemoGain_PipeState& outPipe)
{
    outPipe = SDemoGain_PipeState{};
    for (int32_t c = 0; c < kChannels; ++c)
    {
        const SDemoGain_ChannelState& ch = inChannels[c];
        outPipe.m_fHpY1[c] = ch.m_fDet[eDetSection_HighPass][eSectionHist_Y1];
        outPipe.m_fApX1[c] = ch.m_fDet[eDetSection_AllPass][eSectionHist_X1];
        outPipe.m_fApX2[c] = ch.m_fDet[eDetSection_AllPass][eSectionHist_X2];
        outPipe.m_fApY1[c] = ch.m_fDet[eDetSection_AllPass][eSectionHist_Y1];
        outPipe.m_fApY2[c] = ch.m_fDet[eDetSection_AllPass][eSectionHist_Y2];
        outPipe.m_fEnv[c] = ch.m_fEnv;
        outPipe.m_fSlowEnv[c] = ch.m_fSlowEnv;
        outPipe.m_fClipGain[c] = ch.m_fClipGain;
        outPipe.m_fDCIn[c] = ch.m_fDCIn;
        outPipe.m_fDCOut[c] = ch.m_fDCOut;
        outPipe.m_fGainTap[c] = inMeters.m_fTap[eMeterTap_GainL + c];
    }
    outPipe.m_fLevels[0] = inMeters.m_fInLevel;
    outPipe.m_fLevels[1] = inMeters.m_fOutLevel;
    outPipe.m_fLevelTaps[0] = inMeters.m_fTap[eMeterTap_InLevel];
    outPipe.m_fLevelTaps[1] = inMeters.m_fTap[eMeterTap_OutLevel];
}

// inLast holds the block's last two input frames, [0] the one before the last; with "HP" off the
// all-pass's input history is that input (or, after a one-frame block, its old x1 and the one new frame).
template <int32_t kChannels, bool kHPOn>
inline void DemoGain_UnloadPipe(const SDemoGain_PipeState& inPipe, const float (&inLast)[2][kChannels],
                                int32_t inFrames, SDemoGain_ChannelState (&ioChannels)[kChannels],
                                SDemoGain_Meters& outMeters)
{
    for (int32_t c = 0; c < kChannels; ++c)
    {
        SDemoGain_ChannelState& ch = ioChannels[c];
        float(&hp)[eSectionHist_Count] = ch.m_fDet[eDetSection_HighPass];
        float(&ap)[eSectionHist_Count] = ch.m_fDet[eDetSection_AllPass];
        const float last = inLast[1][c];
        hp[eSectionHist_X1] = last;
        hp[eSectionHist_Y1] = inPipe.m_fHpY1[c];
        if constexpr (kHPOn)
        {
            ap[eSectionHist_X1] = inPipe.m_fApX1[c];
            ap[eSectionHist_X2] = inPipe.m_fApX2[c];
        }
        else
        {
            ap[eSectionHist_X2] = inFrames >= 2 ? inLast[0][c] : ap[eSectionHist_X1];
            ap[eSectionHist_X1] = last;
        }
        ap[eSectionHist_Y1] = inPipe.m_fApY1[c];
        ap[eSectionHist_Y2] = inPipe.m_fApY2[c];
        ch.m_fEnv = inPipe.m_fEnv[c];
        ch.m_fSlowEnv = inPipe.m_fSlowEnv[c];
        ch.m_fClipGain = inPipe.m_fClipGain[c];
        ch.m_fDCIn = inPipe.m_fDCIn[c];
        ch.m_fDCOut = inPipe.m_fDCOut[c];
        ch.m_fPrevIn = last;
    }
    // In mono the reference writes the left value into tap 1 as well.
    outMeters.m_fTap[eMeterTap_GainL] = inPipe.m_fGainTap[0];
    outMeters.m_fTap[eMeterTap_GainR] = inPipe.m_fGainTap[kChannels - 1];
    outMeters.m_fTap[eMeterTap_InLevel] = inPipe.m_fLevelTaps[0];
    outMeters.m_fTap[eMeterTap_OutLevel] = inPipe.m_fLevelTaps[1];
    outMeters.m_fInLevel = inPipe.m_fLevels[0];
    outMeters.m_fOutLevel = inPipe.m_fLevels[1];
}

template <int32_t kChannels>
inline SDemoGain_PipeConsts DemoGain_MakePipeConsts(const SDemoGain_BlockValues& inBlock,
                                                    const SDemoGain_ChannelState (&inChannels)[kChannels])
{
    SDemoGain_PipeConsts k;
    k.m_fHpG = DemoGain_Broadcast(inBlock.m_fHP[eSectionCoef_G]);
    k.m_fHpA1 = DemoGain_Broadcast(inBlock.m_fHP[eSectionCoef_A1]);
    k.m_fApB0 = DemoGain_Broadcast(inBlock.m_fAP[eSectionCoef_B0]);
    k.m_fApB1 = DemoGain_Broadcast(inBlock.m_fAP[eSectionCoef_B1]);
    k.m_fApB2 = DemoGain_Broadcast(inBlock.m_fAP[eSectionCoef_B2]);
    k.m_fApG = DemoGain_Broadcast(inBlock.m_fAP[eSectionCoef_G]);
    k.m_fApA1 = DemoGain_Broadcast(inBlock.m_fAP[eSectionCoef_A1]);
    k.m_fApA2 = DemoGain_Broadcast(inBlock.m_fAP[eSectionCoef_A2]);
    k.m_fAtk = DemoGain_Broadcast(inBlock.m_fAtk);
    k.m_fRel = DemoGain_Broadcast(inBlock.m_fRel);
    k.m_fSlowC = DemoGain_Broadcast(inBlock.m_fSlowC);
    k.m_fClipRelease = DemoGain_Broadcast(inBlock.m_fClipRelease);
    // Each lane takes its own channel's pole.
    k.m_fDCCoef = DemoGain_Broadcast(inChannels[0].m_fDCCoef);
    k.m_fDCCoef[kChannels - 1] = inChannels[kChannels - 1].m_fDCCoef;
    return k;
}

// One block of one instance through the pipeline ("HP" and the link, fixed for the block, are compiled in).
template <class TIsa, int32_t kChannels, bool kHPOn, bool kLink>
inline void DemoGain_ProcessFastBlockFor(SDemoGain_Alg_Context& ioContext,
                                         const SDemoGain_BlockValues& inValues, int32_t inFrames)
{
    constexpr int32_t W = TIsa::kWidth;
    constexpr int32_t kVectorFrames = W / kChannels;
    constexpr int32_t R = kDemoGain_RingVectors;
    using Ring = SDemoGain_PipeRing<R * W>;

    SDemoGain_Alg_State& state = *ioContext.m_pState;
    float* const taps = ioContext.m_ppMeters[0];

    SDemoGain_ChannelState channels[kChannels];
    for (int32_t c = 0; c < kChannels; ++c)
        channels[c] = DemoGain_LoadChannel(state, c);
    SDemoGain_Meters meters = DemoGain_LoadMeters(state, taps);
    SDemoGain_PipeState pipe;
    DemoGain_LoadPipe<kChannels>(meters, channels, pipe);
    const SDemoGain_PipeConsts consts = DemoGain_MakePipeConsts<kChannels>(inValues, channels);

    SDemoGain_PipeBlock<kChannels> block{};
    for (int32_t c = 0; c < kChannels; ++c)
    {
        block.m_pIn[c] = ioContext.m_ppAudioIn[c];
        block.m_pOut[c] = ioContext.m_ppAudioOut[c];
    }
    // Mix is the same value at every sample of the block.
    block.m_fMix = *ioContext.m_pMix;
    block.m_fOneMinusMix = 1.0f - block.m_fMix;

    Ring ring;
    // Frame -1 is the previous input; frame -2 is read only where the first frames are mended.
    for (int32_t c = 0; c < kChannels; ++c)
    {
        ring.X()[c - 2 * kChannels] = 0.0f;
        ring.X()[c - kChannels] = channels[c].m_fPrevIn;
    }
    const int32_t vectors = (inFrames + kVectorFrames - 1) / kVectorFrames;
    const int32_t fullVectors = inFrames / kVectorFrames;
    const auto framesOf = [inFrames](int32_t v)
    {
        const int32_t left = inFrames - v * kVectorFrames;
        return v < 0 || left <= 0 ? 0 : (left < kVectorFrames ? left : kVectorFrames);
    };
    DemoGain_LoadInput<TIsa, kChannels>(block, 0, framesOf(0), ring);
    DemoGain_InputTerms<TIsa, kChannels, kHPOn>(inValues, block.m_fMix, ring, 0);
    DemoGain_MendFirstFrames<kChannels, kHPOn>(inValues, channels, ring);

    constexpr int32_t L = kDemoGain_PipeLag;
    for (int32_t u = 0; u < vectors + kDemoGain_PipeDepth; ++u)
    {
        // Where each stage's vector sits in the ring (vector u - s for stage s + 1).
        const int32_t at0 = (u & (R - 1)) * W, at1 = ((u - L) & (R - 1)) * W,
                      at2 = ((u - 2 * L) & (R - 1)) * W, at3 = ((u - 3 * L) & (R - 1)) * W,
                      at4 = ((u - 4 * L) & (R - 1)) * W;
        const bool next = u + 1 < vectors;
        if (next) DemoGain_LoadInput<TIsa, kChannels>(block, u + 1, framesOf(u + 1), ring);

        if (u >= kDemoGain_PipeDepth && u < fullVectors)
        {
            // The usual case, every stage on a whole vector: the five recursions one frame each in turn.
            // Unrolled, the filters' histories move by renaming instead of copies.
#pragma GCC unroll 16
            for (int32_t j = 0; j < W; j += kChannels)
            {
                DemoGain_DetectorFilters<kChannels, kHPOn>(consts, pipe, ring, at0 + j);
                DemoGain_Envelopes<kChannels, kLink>(consts, pipe, ring, at1 + j);
                DemoGain_ClipperGain<kChannels>(consts, pipe, ring, at2 + j);
                DemoGain_DCBlocker<kChannels>(consts, pipe, ring, at3 + j);
                DemoGain_Followers<kChannels>(pipe, ring, at4 + j);
            }
            DemoGain_DetectorLevels<TIsa, kChannels, kHPOn>(inValues, ring, at0);
            DemoGain_ClipperInputs<TIsa, kChannels>(inValues, ring, at1);
            DemoGain_Shaper<TIsa, kChannels>(inValues, ring, at2);
            DemoGain_MixOutput<TIsa, kChannels>(inValues, block.m_fOneMinusMix, ring, at3);
            DemoGain_StoreOutput<TIsa, kChannels>(block, u - 3 * L, kVectorFrames, ring);
        }
        else
        {
            // Filling or draining, or a short last vector: each stage on the frames it has, in a loop of
            // its own. The stages of one step are independent, so the processor still overlaps the loops,
            // and no frame tests every stage (for blocks of 16 to 64 frames, 2 to 12 % faster).
            const int32_t n0 = framesOf(u), n1 = framesOf(u - L), n2 = framesOf(u - 2 * L),
                          n3 = framesOf(u - 3 * L), n4 = framesOf(u - 4 * L);
            for (int32_t f = 0; f < n0; ++f)
                DemoGain_DetectorFilters<kChannels, kHPOn>(consts, pipe, ring, at0 + f * kChannels);
            for (int32_t f = 0; f < n1; ++f)
                DemoGain_Envelopes<kChannels, kLink>(consts, pipe, ring, at1 + f * kChannels);
            for (int32_t f = 0; f < n2; ++f)
                DemoGain_ClipperGain<kChannels>(consts, pipe, ring, at2 + f * kChannels);
            for (int32_t f = 0; f < n3; ++f)
                DemoGain_DCBlocker<kChannels>(consts, pipe, ring, at3 + f * kChannels);
            for (int32_t f = 0; f < n4; ++f)
                DemoGain_Followers<kChannels>(pipe, ring, at4 + f * kChannels);
            if (n0) DemoGain_DetectorLevels<TIsa, kChannels, kHPOn>(inValues, ring, at0);
            if (n1) DemoGain_ClipperInputs<TIsa, kChannels>(inValues, ring, at1);
            if (n2) DemoGain_Shaper<TIsa, kChannels>(inValues, ring, at2);
            if (n3)
            {
                DemoGain_MixOutput<TIsa, kChannels>(inValues, block.m_fOneMinusMix, ring, at3);
                DemoGain_StoreOutput<TIsa, kChannels>(block, u - 3 * L, n3, ring);
            }
        }
        if (next)
            DemoGain_InputTerms<TIsa, kChannels, kHPOn>(inValues, block.m_fMix, ring,
                                                        ((u + 1) & (R - 1)) * W);
    }

    float last[2][kChannels];
    for (int32_t c = 0; c < kChannels; ++c)
    {
        last[1][c] = ring.X()[DemoGain_RingFrame<W, kChannels>(inFrames - 1) + c];
        last[0][c] = inFrames >= 2 ? ring.X()[DemoGain_RingFrame<W, kChannels>(inFrames - 2) + c] : 0.0f;
    }
    DemoGain_UnloadPipe<kChannels, kHPOn>(pipe, last, inFrames, channels, meters);
    for (int32_t c = 0; c < kChannels; ++c)
        DemoGain_StoreChannel(channels[c], state, c);
    DemoGain_StoreMeters(meters, state, taps);
}

template <class TIsa, int32_t kChannels>
inline void DemoGain_ProcessFastBlock(SDemoGain_Alg_Context& ioContext)
{
    const int32_t n = *ioContext.m_pBufferLength;
    if (n <= 0) return;
    const SDemoGain_BlockValues block = DemoGain_ReadBlockValues(ioContext);
    const bool link = kChannels == 2 && 0.5f < *ioContext.m_pLinkSw;
    if (block.m_bHPOn)
    {
        if (link)
            DemoGain_ProcessFastBlockFor<TIsa, kChannels, true, kChannels == 2>(ioContext, block, n);
        else
            DemoGain_ProcessFastBlockFor<TIsa, kChannels, true, false>(ioContext, block, n);
    }
    else
    {
        if (link)
            DemoGain_ProcessFastBlockFor<TIsa, kChannels, false, kChannels == 2>(ioContext, block, n);
        else
            DemoGain_ProcessFastBlockFor<TIsa, kChannels, false, false>(ioContext, block, n);
    }
}

// ---- Instruction-set variants and the choice between them ------------------------------------------------

// Each variant is the whole block compiled for its instruction set: flatten pulls every helper into it.
using DemoGain_BlockProc = void (*)(SDemoGain_Alg_Context&);

[[gnu::flatten]] inline void DemoGain_ProcessMonoSse2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessFastBlock<SDemoGain_IsaSse2, 1>(ioContext);
}
[[gnu::flatten]] inline void DemoGain_ProcessStereoSse2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessFastBlock<SDemoGain_IsaSse2, 2>(ioContext);
}
__attribute__((target("avx2"), flatten)) inline void
DemoGain_ProcessMonoAvx2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessFastBlock<SDemoGain_IsaAvx2, 1>(ioContext);
}
__attribute__((target("avx2"), flatten)) inline void
DemoGain_ProcessStereoAvx2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessFastBlock<SDemoGain_IsaAvx2, 2>(ioContext);
}
__attribute__((target(DEMOGAIN_TARGET_AVX512), flatten)) inline void
DemoGain_ProcessMonoAvx512(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessFastBlock<SDemoGain_IsaAvx512, 1>(ioContext);
}
__attribute__((target(DEMOGAIN_TARGET_AVX512), flatten)) inline void
DemoGain_ProcessStereoAvx512(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessFastBlock<SDemoGain_IsaAvx512, 2>(ioContext);
}

// Whether this processor (and the system, which must save the wider registers) runs a variant.
inline bool DemoGain_IsChainIsaSupported(EDemoGain_ChainIsa inIsa)
{
    __builtin_cpu_init();
    switch (inIsa)
    {
    case eChainIsa_Reference:
    case eChainIsa_Sse2:
        return true;
    case eChainIsa_Avx2:
        return __builtin_cpu_supports("avx2");
    case eChainIsa_Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
    default:
        return false;
    }
}

struct SDemoGain_ChainKernel
{
    EDemoGain_ChainIsa m_eIsa;
    DemoGain_BlockProc m_pMono;
    DemoGain_BlockProc m_pStereo;
};

inline SDemoGain_ChainKernel DemoGain_ChainKernelFor(EDemoGain_ChainIsa inIsa)
{
    switch (inIsa)
    {
    case eChainIsa_Sse2:
        return {inIsa, &DemoGain_ProcessMonoSse2, &DemoGain_ProcessStereoSse2};
    case eChainIsa_Avx2:
        return {inIsa, &DemoGain_ProcessMonoAvx2, &DemoGain_ProcessStereoAvx2};
    case eChainIsa_Avx512:
        return {inIsa, &DemoGain_ProcessMonoAvx512, &DemoGain_ProcessStereoAvx512};
    default:
        return {eChainIsa_Reference, &DemoGain_ProcessReferenceMonoBlock,
                &DemoGain_ProcessReferenceStereoBlock};
    }
}

inline SDemoGain_ChainKernel DemoGain_PickChainKernel()
{
    for (int32_t isa = eChainIsa_Count - 1; isa > eChainIsa_Reference; --isa)
        if (DemoGain_IsChainIsaSupported(static_cast<EDemoGain_ChainIsa>(isa)))
            return DemoGain_ChainKernelFor(static_cast<EDemoGain_ChainIsa>(isa));
    return DemoGain_ChainKernelFor(eChainIsa_Sse2);
}

// Chosen once while the module loads, before any instance exists; the audio thread only reads it.
inline const SDemoGain_ChainKernel kDemoGain_ChainKernel = DemoGain_PickChainKernel();

// One block of one instance with a given variant (for tests and benchmarks; the variant must be supported).
inline void DemoGain_ProcessBlockWith(EDemoGain_ChainIsa inIsa, int32_t inChannels,
                                      SDemoGain_Alg_Context& ioContext)
{
    const SDemoGain_ChainKernel kernel = DemoGain_ChainKernelFor(inIsa);
    (inChannels == 2 ? kernel.m_pStereo : kernel.m_pMono)(ioContext);
}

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
