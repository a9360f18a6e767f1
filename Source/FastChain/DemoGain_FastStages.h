// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The fast chain's parts: the pair tables, the vectors in flight, the stages of the pipeline, generic over
// an instruction set's traits. Only the fast chain's own units include this header; the reference chain,
// which defines the result, is in DemoGain_Alg.h and needs nothing of it.
#pragma once

#include "DemoGain_Alg.h"
#include "DemoGain_QuietLevels.h"

#include <cstddef>
#include <immintrin.h>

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
// The stages form a pipeline two vectors deep each: in step u, serial stage 1 works on vector u while stage 2
// works on vector u - 2 and so on to stage 5 on u - 8, one frame of each in turn, so that the five recursions
// overlap instead of adding up; then A takes vector u - 1, B u - 3, C u - 5, D u - 7 (each the vector its
// serial stage finished in the step before), and P prepares u + 1, independent vector work that fills the
// gaps the recursions leave. A vector stage that read what the serial loop had just stored, frame by frame,
// in the same step (the pipeline one vector deep, as it was) waited, as far as a machine without hardware
// counters shows, for those narrow stores to reach the cache before its wide load could run; one step later
// they have. So the deeper pipeline is the faster one on long blocks, although its longer filling and
// draining take more instructions on shorter ones (the shortest take other schedules). Only the first and the
// last eight steps of a block run with some stages idle. In stereo the two channels share the lanes of the
// serial stages, and the vector stages see both channels' samples as one array (frames interleaved). Nothing
// is allocated: the vectors in flight live in a small ring on the stack.
//
// Every lane does the reference's operations in the reference's order on the same values, so the result
// is the same bits: selections replace the branches, and a lane that takes another branch computes on a
// harmless stand-in value whose result is thrown away. (Only the sign and payload of a NaN are not fixed:
// an addition or multiplication of two NaNs passes on one of them, and the compiler may swap the operands
// of + and * in either chain.) The tests compare both paths bit for bit.

constexpr int32_t kDemoGain_SerialStages = 5; // the recursions
constexpr int32_t kDemoGain_PipeLag = 2;      // vectors between two serial stages
constexpr int32_t kDemoGain_VectorLag = 1;    // vectors between a serial stage and the vector stage after it
constexpr int32_t kDemoGain_PipeDepth = (kDemoGain_SerialStages - 1) * kDemoGain_PipeLag; // stage 1 to 5
constexpr int32_t kDemoGain_RingVectors = 16; // vectors in flight (u + 1 to u - depth) and the history
static_assert((kDemoGain_RingVectors & (kDemoGain_RingVectors - 1)) == 0, "ring positions are masked");
constexpr int32_t kDemoGain_InputLead = 16; // floats before the ring's input: two frames of history

// Positions in the ring are pointer-sized, so that an access is the ring's address plus the position plus
// a constant frame offset in one addressing mode (DemoGain_RingSlot in DemoGain_FastChain.h says why).
using DemoGain_RingAt = std::ptrdiff_t;

// Lanes of the serial stages: lane 0 is the left (or only) channel, lane 1 the right one; lanes 2 and 3
// run along on zeros. Two registers pack more: the envelopes (the slow envelope in the lanes after the
// channels' own) and the level followers (input and output side by side). Selections on lanes keep the serial
// loop free of data-dependent branches.
using DemoGain_Lanes = float __attribute__((vector_size(16)));

// Choices between lanes are written as "mask ? a : b" on vectors: a bitwise selection per lane, no branch.

// fabsf on every serial lane: it clears the sign bit, as fabsf does.
[[gnu::always_inline]] inline DemoGain_Lanes DemoGain_AbsLanes(const DemoGain_Lanes& inValue)
{
    using Vi = int32_t __attribute__((vector_size(16)));
    return reinterpret_cast<DemoGain_Lanes>(reinterpret_cast<Vi>(inValue) & 0x7fffffff);
}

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

// One frame into lanes twice: lanes 0 to C - 1 and C to 2C - 1 both hold it (a duplicating load), for the
// two envelopes that share one register.
template <int32_t kChannels>
[[gnu::always_inline]] inline DemoGain_Lanes DemoGain_LoadLanesTwice(const float* inAt)
{
    if constexpr (kChannels == 2)
    {
        double bits;
        __builtin_memcpy(&bits, inAt, sizeof bits);
        return reinterpret_cast<DemoGain_Lanes>(_mm_set1_pd(bits));
    }
    else
        return DemoGain_Broadcast(*inAt);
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

    // What the detector listens to: without a sidechain the input itself, so the stages read the
    // same addresses as before there was one.
    static constexpr bool kKeyed = false;
    float* K() { return X(); }
    const float* K() const { return X(); }
};

// The ring of a block whose detector listens to a sidechain: the key's own copy, laid out as the
// input's (the same lead of two frames of history), beside everything else.
template <int32_t kFloats> struct SDemoGain_KeyedPipeRing : SDemoGain_PipeRing<kFloats>
{
    alignas(64) float m_fKH[kDemoGain_InputLead + kFloats];

    static constexpr bool kKeyed = true;
    float* K() { return m_fKH + kDemoGain_InputLead; }
    const float* K() const { return m_fKH + kDemoGain_InputLead; }
};

// Running state of the serial stages, one lane per channel, for the duration of a block.
struct SDemoGain_PipeState
{
    DemoGain_Lanes m_fHpY1;                            // high-pass history (x1 is the previous input)
    DemoGain_Lanes m_fApX1, m_fApX2, m_fApY1, m_fApY2; // all-pass history (x1, x2 kept with "HP" on)
    // Both envelopes in one register: the program envelope in lanes 0 to C - 1, the slow one in lanes C
    // to 2C - 1 (mono: lane 0 and lane 1), as they take the same step on the same target.
    DemoGain_Lanes m_fEnvs;
    DemoGain_Lanes m_fClipGain, m_fDCIn, m_fDCOut;
    DemoGain_Lanes m_fGainTap;   // taps 0 and 1
    DemoGain_Lanes m_fLevels;    // the input (lane 0) and output (lane 1) level followers
    DemoGain_Lanes m_fLevelTaps; // taps 2 and 3, in the same lanes
};

// Per-block values in the shape the serial stages use them.
struct SDemoGain_PipeConsts
{
    DemoGain_Lanes m_fHpG, m_fHpA1;
    DemoGain_Lanes m_fApB0, m_fApB1, m_fApB2, m_fApG, m_fApA1, m_fApA2;
    // The envelopes' coefficients, lanes as in m_fEnvs: the attack (where the target lies below the
    // envelope) or the release in the program lanes, the slow coefficient either way in the slow lanes.
    DemoGain_Lanes m_fEnvAtk, m_fEnvRel;
    DemoGain_Lanes m_fClipRelease, m_fDCCoef;
};

// Instruction-set traits (one unit per instruction set defines its own): vector types, which skips pay there
// (kSkipsQuietClipperLevel), and the operations that need the instruction set's own intrinsics: table
// gathers; "is any lane above a limit"; Max and Min, exactly "a > b ? a : b" and "a < b ? a : b" (the second
// operand for NaN or equal values), one instruction each where the same selection written out takes a compare
// and a blend; Abs, fabsf on every lane; SignedOne, copysignf(1, v) on every lane (on AVX2 one blend on the
// sign bits, where the bit operations on integer constants had GCC rebuild three constants inside the loop).
// Vectors go by reference, never by value, so no function signature depends on the vector ABI of an
// instruction set the caller was not built for.

// Table reads for every lane: each lane's pair comes in one 8-byte read (a gather of 64-bit elements, so
// half as many elements as two gathers of the value and the next entry), then the pairs are split into
// values and steps. The interpolation is the scalar one: step * frac + value. With kEqualPairs the caller
// promises that lanes 2j and 2j + 1 hold the same value (linked stereo's two channels of one frame): each
// pair is then read once and given to both lanes, half the gathered elements for the same bits.
template <class TIsa, bool kEqualPairs = false>
[[gnu::always_inline]] inline void DemoGain_Interpolate(const SDemoGain_PairTable& inTable,
                                                        const typename TIsa::Vf& inF,
                                                        typename TIsa::Vf& outValue)
{
    using Vf = typename TIsa::Vf;
    using Vi = typename TIsa::Vi;
    const Vi i = __builtin_convertvector(inF, Vi);
    const Vf frac = inF - __builtin_convertvector(i, Vf);
    Vf value, step;
    if constexpr (kEqualPairs)
        TIsa::GatherPairsOfEqualLanes(inTable.m_Entry, i, value, step);
    else
        TIsa::GatherPairs(inTable.m_Entry, i, value, step);
    DemoGain_Interpolation(step, frac, value, outValue);
}

// The table part of a conversion on every lane, as the scalar functions do it: a lane inside the table
// interpolates, a lane at or beyond one of its ends takes that end's value.
//
// The lanes are clamped to the table with a max and a min (one instruction each, where the same choice
// written as a selection takes a compare and a blend; the max takes the second operand for NaN, so NaN
// goes to the floor). A lane below the floor then reads entry 0 at
// fraction 0, and entry 0 is exactly the floor's value (-80 dB, 0.0001: the level tables' test checks
// both), so it needs no choice of its own; only the lanes at or above the ceiling (and NaN) take the
// ceiling's value. The ceiling itself lands on the last pair (position 9999 in both tables), which is
// read but not taken.
template <class TIsa, bool kLinTodB, bool kEqualPairs = false>
[[gnu::always_inline]] inline void DemoGain_TableLanes(const typename TIsa::Vf& inX, float inFloor,
                                                       float inCeil, float inAtCeil,
                                                       typename TIsa::Vf& outValue)
{
    using Vf = typename TIsa::Vf;
    Vf xTable;
    TIsa::Max(inX, Vf{} + inFloor, xTable);
    TIsa::Min(xTable, Vf{} + inCeil, xTable);
    Vf position, interpolated;
    if constexpr (kLinTodB)
    {
        DemoGain_LinTodBPosition(xTable, position);
        DemoGain_Interpolate<TIsa>(kLinTodBPairs, position, interpolated);
    }
    else
    {
        DemoGain_dBToLinPosition(xTable, position);
        DemoGain_Interpolate<TIsa, kEqualPairs>(kdBToLinPairs, position, interpolated);
    }
    outValue = inCeil > inX ? interpolated : inAtCeil;
}

// LinTodB on every lane, as the scalar function does it. Levels above the table are rare, so the range
// reduction runs only when a lane needs it; there, every condition is a comparison written where it is
// used (the compiler keeps those in mask registers, while a mask carried through a loop is taken apart
// lane by lane).
template <class TIsa>
inline void DemoGain_LinTodBLanes(const typename TIsa::Vf& inE, typename TIsa::Vf& outDB)
{
    using Vf = typename TIsa::Vf;
    // Without a lane above the table the reduction's sum would be 0 in every lane, and 0 + r is r: the
    // table gives neither -0 nor NaN (its entries are finite and none is -0), so the common path is the
    // table alone, with no sum and no choice afterwards.
    if (!TIsa::AnyGreater(inE, fCeilLin))
    {
        DemoGain_TableLanes<TIsa, true>(inE, fFloorLin, fCeilLin, kDemoGain_CeilDB, outDB);
        return;
    }
    Vf e = inE;
    Vf acc = Vf{} + 0.0f;
    // +inf comes back unchanged below; every other lane above the table is quartered.
    for (Vf reducible = e <= FLT_MAX ? e : 0.0f; TIsa::AnyGreater(reducible, fCeilLin);
         reducible = e <= FLT_MAX ? e : 0.0f)
    {
        acc = reducible > fCeilLin ? acc + kDemoGain_ReductionDB : acc;
        e = reducible > fCeilLin ? e * kDemoGain_ReductionLin : e;
    }
    Vf r;
    DemoGain_TableLanes<TIsa, true>(e, fFloorLin, fCeilLin, kDemoGain_CeilDB, r);
    outDB = inE > FLT_MAX ? inE : acc + r;
}

// dBToLin on every lane, as the scalar function does it: a lane whose factor has overflowed to +inf stops
// there, and since the factor never shrinks, "mult > FLT_MAX" tells afterwards which lanes did.
// kEqualPairs: lanes 2j and 2j + 1 hold the same value (see DemoGain_Interpolate).
template <class TIsa, bool kEqualPairs = false>
inline void DemoGain_dBToLinLanes(const typename TIsa::Vf& inG, typename TIsa::Vf& outLin)
{
    using Vf = typename TIsa::Vf;
    // Without a lane above the table the factor would be 1 in every lane, and 1 * r is r (a finite table
    // value): the common path is the table alone.
    if (!TIsa::AnyGreater(inG, kDemoGain_CeilDB))
    {
        DemoGain_TableLanes<TIsa, false, kEqualPairs>(inG, kDemoGain_FloorDB, kDemoGain_CeilDB, fCeilLin,
                                                      outLin);
        return;
    }
    Vf g = inG;
    Vf mult = Vf{} + 1.0f;
    for (Vf reducible = g; TIsa::AnyGreater(reducible, kDemoGain_CeilDB);
         reducible = mult <= FLT_MAX ? g : 0.0f)
    {
        g = reducible > kDemoGain_CeilDB ? g + (-kDemoGain_ReductionDB) : g;
        mult = reducible > kDemoGain_CeilDB ? mult * kDemoGain_ReductionGain : mult;
    }
    Vf r;
    DemoGain_TableLanes<TIsa, false, kEqualPairs>(g, kDemoGain_FloorDB, kDemoGain_CeilDB, fCeilLin, r);
    outLin = mult > FLT_MAX ? mult : mult * r;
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
                                                       TRing& ioRing, DemoGain_RingAt k)
{
    using Vf = typename TIsa::Vf;
    const float* const x0 = ioRing.X() + k;
    Vf x;
    DemoGain_LoadVector<TIsa>(x0, x);
    Vf x1;
    DemoGain_LoadVector<TIsa>(x0 - kChannels, x1);
    // The filters' terms take the detector's input, the mix and the follower the main input's.
    const float* const k0 = ioRing.K() + k;
    Vf key = x, key1 = x1;
    if constexpr (TRing::kKeyed)
    {
        DemoGain_LoadVector<TIsa>(k0, key);
        DemoGain_LoadVector<TIsa>(k0 - kChannels, key1);
    }
    Vf hpIn;
    DemoGain_HighPassInput(inBlock.m_fHP[eSectionCoef_B0], inBlock.m_fHP[eSectionCoef_B1], key, key1, hpIn);
    DemoGain_StoreVector<TIsa>(ioRing.m_fHpIn + k, hpIn);
    if constexpr (!kHPOn)
    {
        Vf key2;
        DemoGain_LoadVector<TIsa>(k0 - 2 * kChannels, key2);
        Vf apIn;
        DemoGain_AllPassInput(inBlock.m_fAP[eSectionCoef_B0], inBlock.m_fAP[eSectionCoef_B1],
                              inBlock.m_fAP[eSectionCoef_B2], key, key1, key2, apIn);
        DemoGain_StoreVector<TIsa>(ioRing.m_fApIn + k, apIn);
    }
    // The previous input p is x1.
    Vf dry, inTerm;
    DemoGain_DryPart(x1, inMix, dry);
    DemoGain_StoreVector<TIsa>(ioRing.m_fPM + k, dry);
    Vf absX;
    TIsa::Abs(x, absX);
    DemoGain_FollowerInput(absX, inTerm);
    DemoGain_StoreVector<TIsa>(ioRing.m_fAX + k, inTerm);
}

// Stage A: detector signal, level estimate, level in dB and the gain curve.
template <class TIsa, int32_t kChannels, bool kHPOn, class TRing>
[[gnu::always_inline]] inline void DemoGain_DetectorLevels(const SDemoGain_BlockValues& inBlock,
                                                           TRing& ioRing, DemoGain_RingAt k)
{
    using Vf = typename TIsa::Vf;
    Vf s;
    DemoGain_LoadVector<TIsa>((kHPOn ? ioRing.m_fS : ioRing.K()) + k, s);
    Vf ya;
    DemoGain_LoadVector<TIsa>(ioRing.m_fYa + k, ya);
    Vf d;
    DemoGain_DetectorSignal(s, ya, inBlock.m_fKBand, inBlock.m_fGain, d);

    Vf absD;
    TIsa::Abs(d, absD);
    Vf polynomial;
    DemoGain_LevelPolynomial<false>(d * d, polynomial);
    const Vf e = 1.0f >= absD ? polynomial : absD;

    // Below the threshold the target is a constant, and the level in dB serves nothing else: a vector whose
    // every level is at most the block's quiet level (which the table surely converts to at most the
    // threshold) skips the table too. NaN levels, and every level where the quiet level is NaN, fail the
    // comparison and take the table. The curve is done only when some lane is above the threshold.
    Vf GR = Vf{} + kDemoGain_RestingTarget;
    if (TIsa::AnyNotAtMost(e, inBlock.m_fQuietLevel))
    {
        Vf L;
        DemoGain_LinTodBLanes<TIsa>(e, L);
        if (TIsa::AnyGreater(L, inBlock.m_fThreshold))
        {
            Vf xc, curve;
            DemoGain_CurvePosition(L, inBlock.m_fThreshold, xc);
            DemoGain_CurveValue(inBlock, xc, curve);
            GR = inBlock.m_fThresholdTop < L ? Vf{} + inBlock.m_fGRTop
                                             : (inBlock.m_fThreshold < L ? curve : GR);
        }
    }
    DemoGain_StoreVector<TIsa>(ioRing.m_fGR + k, GR);
}

// Stage B: meter value, gain as a factor, drive, clipper level and clipper factor. With the link on, both
// channels of a frame carry the same G (the envelopes stage stores one mean in both lanes), so dBToLin
// reads each frame's table pair once.
template <class TIsa, int32_t kChannels, bool kLink, class TRing>
[[gnu::always_inline]] inline void DemoGain_ClipperInputs(const SDemoGain_BlockValues& inBlock, TRing& ioRing,
                                                          DemoGain_RingAt k)
{
    using Vf = typename TIsa::Vf;
    Vf G;
    DemoGain_LoadVector<TIsa>(ioRing.m_fG + k, G);
    Vf p;
    DemoGain_LoadVector<TIsa>(ioRing.X() + k - kChannels, p);
    Vf meter;
    DemoGain_GainMeterValue(G, meter);
    DemoGain_StoreVector<TIsa>(ioRing.m_fV + k, meter);

    Vf gl;
    DemoGain_dBToLinLanes<TIsa, kChannels == 2 && kLink>(G, gl);
    Vf w;
    DemoGain_DrivenSample(inBlock.m_fGain, p, gl, inBlock.m_fDrive, w);

    // Most samples stay below the clipper's knee (e2 <= 0.5, f = 1); the curve and the division are done
    // only when some lane needs them (NaN counts as needing them, as it takes the division), and the level
    // itself only when some input is not surely under the knee (kDemoGain_ClipperQuietInput; a NaN input
    // fails that comparison too). With f = 1 in every lane the recovery term (1 - c) f is 1 - c itself (a
    // product by 1 keeps every value that an arithmetic result can be), so it is computed only with the
    // curve.
    Vf f = Vf{} + 1.0f;
    Vf recoveryTerm = Vf{} + inBlock.m_fOneMinusClipRelease;
    Vf absW;
    TIsa::Abs(w, absW);
    if (!TIsa::kSkipsQuietClipperLevel || TIsa::AnyNotAtMost(absW, kDemoGain_ClipperQuietInput))
    {
        const Vf hw = inBlock.m_fH + w;
        Vf absHW;
        TIsa::Abs(hw, absHW);
        Vf polynomial;
        DemoGain_LevelPolynomial<true>(w * w, polynomial);
        const Vf e2 = 1.0f >= absHW ? polynomial : absHW;
        if (TIsa::AnyNotAtMost(e2, kDemoGain_ClipperKnee))
        {
            Vf sh;
            DemoGain_ClipperCurve(e2, sh);
            const Vf numerator = 1.0f >= e2 ? sh : Vf{} + 1.0f;
            f = kDemoGain_ClipperKnee >= e2 ? f : numerator / e2;
            DemoGain_ClipperRecoveryTerm(inBlock.m_fOneMinusClipRelease, f, recoveryTerm);
        }
    }

    DemoGain_StoreVector<TIsa>(ioRing.m_fW + k, w);
    DemoGain_StoreVector<TIsa>(ioRing.m_fF + k, f);
    DemoGain_StoreVector<TIsa>(ioRing.m_fCF + k, recoveryTerm);
}

// Stage C: the clipped sample through the cubic shaper and the drive compensation.
template <class TIsa, int32_t kChannels, class TRing>
[[gnu::always_inline]] inline void DemoGain_Shaper(const SDemoGain_BlockValues& inBlock, TRing& ioRing,
                                                   DemoGain_RingAt k)
{
    using Vf = typename TIsa::Vf;
    Vf w;
    DemoGain_LoadVector<TIsa>(ioRing.m_fW + k, w);
    Vf z;
    DemoGain_LoadVector<TIsa>(ioRing.m_fZ + k, z);
    // As DemoGain_ClippedSample: an infinite w gives +-1 (its sign bit on 1.0), not inf * 0.
    Vf absW, signedOne;
    TIsa::Abs(w, absW);
    TIsa::SignedOne(w, signedOne);
    const Vf v = absW == INFINITY ? signedOne : w * z;
    Vf q;
    DemoGain_Shaped(v, inBlock.m_fInvDrive, q);
    DemoGain_StoreVector<TIsa>(ioRing.m_fQ + k, q);
}

// Stage D: mix, volume and bypass, and the output follower's input term (it takes y whatever the bypass).
template <class TIsa, int32_t kChannels, class TRing>
[[gnu::always_inline]] inline void DemoGain_MixOutput(const SDemoGain_BlockValues& inBlock,
                                                      float inOneMinusMix, TRing& ioRing, DemoGain_RingAt k)
{
    using Vf = typename TIsa::Vf;
    Vf o;
    DemoGain_LoadVector<TIsa>(ioRing.m_fO + k, o);
    Vf pm;
    DemoGain_LoadVector<TIsa>(ioRing.m_fPM + k, pm);
    Vf y;
    DemoGain_Mixed(pm, inOneMinusMix, o, y);
    Vf x;
    DemoGain_LoadVector<TIsa>(ioRing.X() + k, x);
    const Vf out = inBlock.m_bBypass ? x : inBlock.m_fVol * y;
    DemoGain_StoreVector<TIsa>(ioRing.m_fOut + k, out);
    Vf outTerm;
    Vf absY;
    TIsa::Abs(y, absY);
    DemoGain_FollowerInput(absY, outTerm);
    DemoGain_StoreVector<TIsa>(ioRing.m_fAY + k, outTerm);
}

// ---- Serial stages, one frame each ----------------------------------------------------------------------

// Stage 1: both detector sections (the high-pass runs even while switched off).
template <int32_t kChannels, bool kHPOn, class TRing>
[[gnu::always_inline]] inline void DemoGain_DetectorFilters(const SDemoGain_PipeConsts& inK,
                                                            SDemoGain_PipeState& io, TRing& ioRing,
                                                            DemoGain_RingAt at)
{
    DemoGain_Lanes yh;
    DemoGain_HighPassOutput(DemoGain_LoadLanes<kChannels>(ioRing.m_fHpIn + at), inK.m_fHpA1, io.m_fHpY1,
                            inK.m_fHpG, yh);
    io.m_fHpY1 = yh;
    DemoGain_Lanes apIn;
    if constexpr (kHPOn)
    {
        DemoGain_AllPassInput(inK.m_fApB0, inK.m_fApB1, inK.m_fApB2, yh, io.m_fApX1, io.m_fApX2, apIn);
        io.m_fApX2 = io.m_fApX1;
        io.m_fApX1 = yh;
        DemoGain_StoreLanes<kChannels>(ioRing.m_fS + at, yh);
    }
    else
        apIn = DemoGain_LoadLanes<kChannels>(ioRing.m_fApIn + at);
    DemoGain_Lanes ya;
    DemoGain_AllPassOutput(apIn, inK.m_fApA1, io.m_fApY1, inK.m_fApA2, io.m_fApY2, inK.m_fApG, ya);
    io.m_fApY2 = io.m_fApY1;
    io.m_fApY1 = ya;
    DemoGain_StoreLanes<kChannels>(ioRing.m_fYa + at, ya);
}

// Stage 2: both envelopes and their sum; linked stereo channels share the mean of their two sums.
template <int32_t kChannels, bool kLink, class TRing>
[[gnu::always_inline]] inline void DemoGain_Envelopes(const SDemoGain_PipeConsts& inK,
                                                      SDemoGain_PipeState& io, TRing& ioRing,
                                                      DemoGain_RingAt at)
{
    // One compare, blend, sub, mul and add step both envelopes; the slow lanes take their coefficient
    // whatever the comparison says.
    const DemoGain_Lanes GR = DemoGain_LoadLanesTwice<kChannels>(ioRing.m_fGR + at);
    const DemoGain_Lanes k = GR < io.m_fEnvs ? inK.m_fEnvAtk : inK.m_fEnvRel;
    DemoGain_Envelope(io.m_fEnvs, GR, k, io.m_fEnvs);
    DemoGain_Lanes slow;
    if constexpr (kChannels == 2)
        slow = __builtin_shufflevector(io.m_fEnvs, io.m_fEnvs, 2, 3, 2, 3);
    else
        slow = __builtin_shufflevector(io.m_fEnvs, io.m_fEnvs, 1, 1, 3, 3);
    DemoGain_Lanes G;
    DemoGain_GainChange(slow, io.m_fEnvs, G);
    if constexpr (kChannels == 2)
    {
        if constexpr (kLink)
        {
            // Left plus right, in that order, once, then broadcast to both lanes. The same mean built
            // with vector shuffles in each lane came out wrong in the right lane of the AVX-512 variant
            // (GCC 12), which the bit-for-bit tests caught; one scalar sum leaves no order to choose.
            float mean;
            DemoGain_LinkedGainChange(G[0], G[1], mean);
            G = DemoGain_Broadcast(mean);
        }
    }
    DemoGain_StoreLanes<kChannels>(ioRing.m_fG + at, G);
}

// Stage 3: the clipper gain drops at once and recovers smoothly.
template <int32_t kChannels, class TRing>
[[gnu::always_inline]] inline void DemoGain_ClipperGain(const SDemoGain_PipeConsts& inK,
                                                        SDemoGain_PipeState& io, TRing& ioRing,
                                                        DemoGain_RingAt at)
{
    const DemoGain_Lanes f = DemoGain_LoadLanes<kChannels>(ioRing.m_fF + at);
    const DemoGain_Lanes cf = DemoGain_LoadLanes<kChannels>(ioRing.m_fCF + at);
    DemoGain_Lanes recovered;
    DemoGain_ClipperRecovery(inK.m_fClipRelease, io.m_fClipGain, cf, recovered);
    io.m_fClipGain = io.m_fClipGain < f ? recovered : f;
    DemoGain_StoreLanes<kChannels>(ioRing.m_fZ + at, io.m_fClipGain);
}

// Stage 4: the DC blocker.
template <int32_t kChannels, class TRing>
[[gnu::always_inline]] inline void DemoGain_DCBlocker(const SDemoGain_PipeConsts& inK,
                                                      SDemoGain_PipeState& io, TRing& ioRing,
                                                      DemoGain_RingAt at)
{
    const DemoGain_Lanes q = DemoGain_LoadLanes<kChannels>(ioRing.m_fQ + at);
    DemoGain_DCBlocked(io.m_fDCOut, inK.m_fDCCoef, q, io.m_fDCIn, io.m_fDCOut);
    io.m_fDCIn = q;
    DemoGain_StoreLanes<kChannels>(ioRing.m_fO + at, io.m_fDCOut);
}

// Stage 5: the level followers (left channel) and the taps.
template <int32_t kChannels, class TRing>
[[gnu::always_inline]] inline void DemoGain_Followers(SDemoGain_PipeState& io, const TRing& inRing,
                                                      DemoGain_RingAt at)
{
    const DemoGain_Lanes v = DemoGain_LoadLanes<kChannels>(inRing.m_fV + at);
    io.m_fGainTap = io.m_fGainTap > v ? io.m_fGainTap : v;
    // Both followers side by side in lanes 0 and 1: the same operations on each, one instruction for both
    // (lanes 2 and 3 follow the input too, and nothing reads them).
    DemoGain_Lanes terms = DemoGain_Broadcast(inRing.m_fAX[at]);
    terms[1] = inRing.m_fAY[at];
    DemoGain_Follower(io.m_fLevels, terms, io.m_fLevels);
    io.m_fLevelTaps = io.m_fLevelTaps > io.m_fLevels ? io.m_fLevelTaps : io.m_fLevels;
}

// Stages 3, C, 4, D and 5 on one frame, on the serial lanes: for blocks too short for the pipeline, one
// loop over the block runs the last three recursions side by side, with the shaper and the mix between
// them, instead of three serial loops and two vector stages one after another (which the processor
// overlaps only as far as its window reaches; a block of one vector gains most). The operations are
// those of DemoGain_ClipperGain, DemoGain_Shaper, DemoGain_DCBlocker, DemoGain_MixOutput and
// DemoGain_Followers, lane for lane, so the bits are the same. A frame takes two steps: the front (the
// clipper gain and the shaper) gives the DC blocker's input q, the back (the DC blocker, the mix and the
// followers) takes it. The loops run the front of one frame beside the back of the frame before it:
// each frame's chain from the clipper gain to the followers is some forty cycles long, and with the
// whole of it in one step the processor's schedulers filled with waiting operations before the next
// frames' could start.
template <int32_t kChannels, class TRing>
[[gnu::always_inline]] inline void
DemoGain_OutputFront(const SDemoGain_BlockValues& inBlock, const SDemoGain_PipeConsts& inK,
                     SDemoGain_PipeState& io, const TRing& inRing, DemoGain_RingAt at, DemoGain_Lanes& outQ)
{
    using Vi = int32_t __attribute__((vector_size(16)));
    // Stage 3.
    const DemoGain_Lanes f = DemoGain_LoadLanes<kChannels>(inRing.m_fF + at);
    const DemoGain_Lanes cf = DemoGain_LoadLanes<kChannels>(inRing.m_fCF + at);
    DemoGain_Lanes recovered;
    DemoGain_ClipperRecovery(inK.m_fClipRelease, io.m_fClipGain, cf, recovered);
    io.m_fClipGain = io.m_fClipGain < f ? recovered : f;
    // Stage C, an infinite w giving +-1 as there.
    const DemoGain_Lanes w = DemoGain_LoadLanes<kChannels>(inRing.m_fW + at);
    const DemoGain_Lanes absW = DemoGain_AbsLanes(w);
    const DemoGain_Lanes signedOne = reinterpret_cast<DemoGain_Lanes>(
        (reinterpret_cast<Vi>(w) & static_cast<int32_t>(0x80000000u)) | 0x3f800000);
    const DemoGain_Lanes v = absW == INFINITY ? signedOne : w * io.m_fClipGain;
    DemoGain_Shaped(v, inBlock.m_fInvDrive, outQ);
}

// The back of a frame: gives the frame's output samples, one lane per channel.
template <int32_t kChannels, class TRing>
[[gnu::always_inline]] inline void
DemoGain_OutputBack(const SDemoGain_BlockValues& inBlock, float inOneMinusMix,
                    const SDemoGain_PipeConsts& inK, SDemoGain_PipeState& io, const TRing& inRing,
                    DemoGain_RingAt at, const DemoGain_Lanes& q, DemoGain_Lanes& outOut)
{
    // Stage 4.
    DemoGain_DCBlocked(io.m_fDCOut, inK.m_fDCCoef, q, io.m_fDCIn, io.m_fDCOut);
    io.m_fDCIn = q;
    // Stage D.
    DemoGain_Lanes y;
    DemoGain_Mixed(DemoGain_LoadLanes<kChannels>(inRing.m_fPM + at), inOneMinusMix, io.m_fDCOut, y);
    const DemoGain_Lanes x = DemoGain_LoadLanes<kChannels>(inRing.X() + at);
    outOut = inBlock.m_bBypass ? x : inBlock.m_fVol * y;
    DemoGain_Lanes outTerm;
    DemoGain_FollowerInput(DemoGain_AbsLanes(y), outTerm);
    // Stage 5, the left channel's output term beside its input term.
    const DemoGain_Lanes meter = DemoGain_LoadLanes<kChannels>(inRing.m_fV + at);
    io.m_fGainTap = io.m_fGainTap > meter ? io.m_fGainTap : meter;
    DemoGain_Lanes terms = DemoGain_Broadcast(inRing.m_fAX[at]);
    terms[1] = outTerm[0];
    DemoGain_Follower(io.m_fLevels, terms, io.m_fLevels);
    io.m_fLevelTaps = io.m_fLevelTaps > io.m_fLevels ? io.m_fLevelTaps : io.m_fLevels;
}
