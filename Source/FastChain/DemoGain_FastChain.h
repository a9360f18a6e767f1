// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The fast chain's pipeline: one block of one instance through the stages of DemoGain_FastStages.h, for
// any instruction set's traits. Each instruction set's unit instantiates it once for mono and once for
// stereo.
#pragma once

#include "DemoGain_FastStages.h"

#include <cstddef>
#include <type_traits>

// ---- The pipeline --------------------------------------------------------------------------------------

// Which schedules a block function holds: the short one (and the reference chain below it), the
// pipelines, or all of them, chosen by the block's length.
enum EDemoGain_BlockPlan
{
    eBlockPlan_Short,
    eBlockPlan_Long,
    eBlockPlan_Any,
    // Every schedule but the short one's halves, for blocks too short to be split in halves.
    eBlockPlan_AnyUnsplit
};

// Everything one block of one instance needs besides the ring and the running state.
template <int32_t kChannels> struct SDemoGain_PipeBlock
{
    const float* m_pIn[kChannels];
    float* m_pOut[kChannels];
    float m_fMix;
    float m_fOneMinusMix;
    float m_fHoldFade;
    const float* m_pKey[kChannels]; // read only by a keyed ring
};

// Where vector v of the block starts in the ring, in pointer-sized arithmetic from the start: the ring
// holds a power of two of vectors of a power of two of floats, so v * width masked to the ring is v mod
// the ring's vectors, times the width (also for the negative v of the filling steps). A step's positions
// are then a multiply-add and a mask each, and the stages' accesses fold their frame offsets into the
// addresses; with 32-bit positions GCC widened and added them again before each access.
template <int32_t kWidth> [[gnu::always_inline]] inline DemoGain_RingAt DemoGain_RingSlot(int32_t v)
{
    static_assert((kWidth & (kWidth - 1)) == 0, "a vector is a power of two of floats");
    return (static_cast<DemoGain_RingAt>(v) * kWidth) & (kDemoGain_RingVectors * kWidth - 1);
}

// Where frame f of the block sits in the ring.
template <int32_t kWidth, int32_t kChannels>
[[gnu::always_inline]] inline int32_t DemoGain_RingFrame(int32_t f)
{
    constexpr int32_t kVectorFrames = kWidth / kChannels;
    return int32_t(DemoGain_RingSlot<kWidth>(f / kVectorFrames)) + (f % kVectorFrames) * kChannels;
}

// Vector u of these channels, frames interleaved.
template <class TIsa, int32_t kChannels>
[[gnu::always_inline]] inline void DemoGain_InputVector(const float* const (&inChannels)[kChannels],
                                                        int32_t u, typename TIsa::Vf& outV)
{
    constexpr int32_t kVectorFrames = TIsa::kWidth / kChannels;
    if constexpr (kChannels == 2)
    {
        // Two half vectors, one per channel, interleaved frame by frame.
        typename TIsa::Vh left, right;
        __builtin_memcpy(&left, inChannels[0] + u * kVectorFrames, sizeof left);
        __builtin_memcpy(&right, inChannels[1] + u * kVectorFrames, sizeof right);
        TIsa::Interleave(left, right, outV);
    }
    else
        __builtin_memcpy(&outV, inChannels[0] + u * kVectorFrames, sizeof outV);
}

// Copies vector u of the input (and of a keyed ring's sidechain) into the ring, frames interleaved.
// The later stages read this copy, so the host may hand the same buffer for input and output. Slot 0
// first refreshes the lead with the ring's last two frames, the history the stages read behind it (at
// the start of a block the lead already holds it).
template <class TIsa, int32_t kChannels, class TRing>
[[gnu::always_inline]] inline void DemoGain_LoadInput(const SDemoGain_PipeBlock<kChannels>& inBlock,
                                                      int32_t u, int32_t inFrames, TRing& ioRing)
{
    constexpr int32_t W = TIsa::kWidth;
    constexpr int32_t kVectorFrames = W / kChannels;
    const DemoGain_RingAt at = DemoGain_RingSlot<W>(u);
    float* const x = ioRing.X();
    float* const key = ioRing.K();
    if (at == 0 && u > 0)
        for (int32_t i = 0; i < 2 * kChannels; ++i)
        {
            x[i - 2 * kChannels] = x[TRing::kSize - 2 * kChannels + i];
            if constexpr (TRing::kKeyed) key[i - 2 * kChannels] = key[TRing::kSize - 2 * kChannels + i];
        }
    if (inFrames == kVectorFrames)
    {
        typename TIsa::Vf v;
        DemoGain_InputVector<TIsa, kChannels>(inBlock.m_pIn, u, v);
        DemoGain_StoreVector<TIsa>(x + at, v);
        // A NaN or an infinity is rare: one test a vector finds it, and the copy takes the held sample
        // in its place frame by frame, each from the frame before it in the ring (for the first frame,
        // the lead or the previous input).
        typename TIsa::Vf magnitude;
        TIsa::Abs(v, magnitude);
        if (TIsa::AnyNotAtMost(magnitude, FLT_MAX)) [[unlikely]]
            for (int32_t i = 0; i < W; ++i)
                x[at + i] = DemoGain_ContainedInput(x[at + i], x[at + i - kChannels], inBlock.m_fHoldFade);
        if constexpr (TRing::kKeyed)
        {
            // The key the same way, held from the detector's own previous input.
            DemoGain_InputVector<TIsa, kChannels>(inBlock.m_pKey, u, v);
            DemoGain_StoreVector<TIsa>(key + at, v);
            TIsa::Abs(v, magnitude);
            if (TIsa::AnyNotAtMost(magnitude, FLT_MAX)) [[unlikely]]
                for (int32_t i = 0; i < W; ++i)
                    key[at + i] =
                        DemoGain_ContainedInput(key[at + i], key[at + i - kChannels], inBlock.m_fHoldFade);
        }
        return;
    }
    // A short last vector: the vector stages run over all of it, so its tail holds zeros, not stale
    // values (nothing of the tail reaches the output or the state). The whole slot is cleared with one
    // vector store per array, far fewer than clearing it frame by frame; the frames then
    // take their places (the serial stages write theirs later: no stage still reads this slot, whose
    // last vector is a whole ring behind).
    const typename TIsa::Vf zero{};
    float* const slots[] = {x, ioRing.m_fS, ioRing.m_fYa, ioRing.m_fG, ioRing.m_fZ, ioRing.m_fO};
    for (float* const slot : slots)
        DemoGain_StoreVector<TIsa>(slot + at, zero);
    if constexpr (TRing::kKeyed) DemoGain_StoreVector<TIsa>(key + at, zero);
    for (int32_t j = 0; j < inFrames; ++j)
        for (int32_t c = 0; c < kChannels; ++c)
        {
            const DemoGain_RingAt k = at + j * kChannels + c;
            x[k] = DemoGain_ContainedInput(inBlock.m_pIn[c][u * kVectorFrames + j], x[k - kChannels],
                                           inBlock.m_fHoldFade);
            if constexpr (TRing::kKeyed)
                key[k] = DemoGain_ContainedInput(inBlock.m_pKey[c][u * kVectorFrames + j], key[k - kChannels],
                                                 inBlock.m_fHoldFade);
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
    const float* const x = ioRing.K(); // the detector's input
    for (int32_t c = 0; c < kChannels; ++c)
    {
        const float(&det)[eDetSection_Count][eSectionHist_Count] = inChannels[c].m_fDet;
        DemoGain_HighPassInput(hp[eSectionCoef_B0], hp[eSectionCoef_B1], x[c],
                               det[eDetSection_HighPass][eSectionHist_X1], ioRing.m_fHpIn[c]);
        if constexpr (!kHPOn)
        {
            const float apX1 = det[eDetSection_AllPass][eSectionHist_X1];
            const float apX2 = det[eDetSection_AllPass][eSectionHist_X2];
            DemoGain_AllPassInput(ap[eSectionCoef_B0], ap[eSectionCoef_B1], ap[eSectionCoef_B2], x[c], apX1,
                                  apX2, ioRing.m_fApIn[c]);
            DemoGain_AllPassInput(ap[eSectionCoef_B0], ap[eSectionCoef_B1], ap[eSectionCoef_B2],
                                  x[kChannels + c], x[c], apX1, ioRing.m_fApIn[kChannels + c]);
        }
    }
}

// Writes vector u's output samples (stage D has finished it) to the host's buffers.
template <class TIsa, int32_t kChannels, class TRing>
[[gnu::always_inline]] inline void DemoGain_StoreOutput(const SDemoGain_PipeBlock<kChannels>& inBlock,
                                                        int32_t u, int32_t inFrames, const TRing& inRing)
{
    constexpr int32_t kVectorFrames = TIsa::kWidth / kChannels;
    const float* const out = inRing.m_fOut + DemoGain_RingSlot<TIsa::kWidth>(u);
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

// One field of the state record for every channel: the left copy in lane 0, the right one in lane 1
// (stereo), the other lanes zero.
template <int32_t kChannels>
[[gnu::always_inline]] inline DemoGain_Lanes DemoGain_RecordLanes(const float& inLeft, const float& inRight)
{
    if constexpr (kChannels == 2)
        return DemoGain_Lanes{inLeft, inRight, 0.0f, 0.0f};
    else
        return DemoGain_LoadLanes<1>(&inLeft);
}

// The other way: lane 0 into the left copy, lane 1 into the right one (stereo).
template <int32_t kChannels>
[[gnu::always_inline]] inline void DemoGain_StoreRecordLanes(const DemoGain_Lanes& inLanes, float& outLeft,
                                                             float& outRight)
{
    outLeft = inLanes[0];
    if constexpr (kChannels == 2) outRight = inLanes[1];
}

// Which lanes hold a value that is not finite, as bits: v * 0 is a zero for every finite v and a NaN
// for an infinity or a NaN, the same test as DemoGain_IsRunningStateFinite on every lane at once.
[[gnu::always_inline]] inline int32_t DemoGain_NotFiniteLanes(const DemoGain_Lanes& inProbe)
{
    return _mm_movemask_ps(_mm_cmpneq_ps(reinterpret_cast<__m128>(inProbe), _mm_setzero_ps()));
}

// Neighbouring fields of the state record (whose layout is fixed) that one 8-byte (or, for both
// channels' envelopes, 16-byte) load or store moves together, and the taps, which are neighbours too.
constexpr bool DemoGain_AreNeighbours(size_t inFirst, size_t inSecond)
{
    return inSecond == inFirst + sizeof(float);
}
static_assert(DemoGain_AreNeighbours(offsetof(SDemoGain_Alg_State, m_fEnvL),
                                     offsetof(SDemoGain_Alg_State, m_fSlowEnvL)) &&
                  DemoGain_AreNeighbours(offsetof(SDemoGain_Alg_State, m_fSlowEnvL),
                                         offsetof(SDemoGain_Alg_State, m_fEnvR)) &&
                  DemoGain_AreNeighbours(offsetof(SDemoGain_Alg_State, m_fEnvR),
                                         offsetof(SDemoGain_Alg_State, m_fSlowEnvR)) &&
                  DemoGain_AreNeighbours(offsetof(SDemoGain_Alg_State, m_fClipGainL),
                                         offsetof(SDemoGain_Alg_State, m_fClipGainR)) &&
                  DemoGain_AreNeighbours(offsetof(SDemoGain_Alg_State, m_fPrevInL),
                                         offsetof(SDemoGain_Alg_State, m_fPrevInR)) &&
                  DemoGain_AreNeighbours(offsetof(SDemoGain_Alg_State, m_fInLevel),
                                         offsetof(SDemoGain_Alg_State, m_fOutLevel)) &&
                  eMeterTap_GainR == eMeterTap_GainL + 1 && eMeterTap_OutLevel == eMeterTap_InLevel + 1,
              "the fields moved together are neighbours");

// The running state straight from the state record and the taps into the pipeline's lanes, each lane
// loaded once (a copy through the channels' working records cost a load, an insert and often a spill
// for every value).
template <int32_t kChannels>
inline void DemoGain_LoadPipe(const SDemoGain_Alg_State& inState, const float* inTaps,
                              SDemoGain_PipeState& outPipe)
{
    const auto lanes = [](const float& inLeft, const float& inRight)
    { return DemoGain_RecordLanes<kChannels>(inLeft, inRight); };
    const float(&hpL)[eSectionHist_Count] = inState.m_fDetStateL[eDetSection_HighPass];
    const float(&hpR)[eSectionHist_Count] = inState.m_fDetStateR[eDetSection_HighPass];
    const float(&apL)[eSectionHist_Count] = inState.m_fDetStateL[eDetSection_AllPass];
    const float(&apR)[eSectionHist_Count] = inState.m_fDetStateR[eDetSection_AllPass];
    outPipe.m_fHpY1 = lanes(hpL[eSectionHist_Y1], hpR[eSectionHist_Y1]);
    outPipe.m_fApX1 = lanes(apL[eSectionHist_X1], apR[eSectionHist_X1]);
    outPipe.m_fApX2 = lanes(apL[eSectionHist_X2], apR[eSectionHist_X2]);
    outPipe.m_fApY1 = lanes(apL[eSectionHist_Y1], apR[eSectionHist_Y1]);
    outPipe.m_fApY2 = lanes(apL[eSectionHist_Y2], apR[eSectionHist_Y2]);
    if constexpr (kChannels == 2)
    {
        // The record holds each channel's two envelopes side by side; the lanes, the channels.
        DemoGain_Lanes envs;
        __builtin_memcpy(&envs, &inState.m_fEnvL, sizeof envs);
        outPipe.m_fEnvs = __builtin_shufflevector(envs, envs, 0, 2, 1, 3);
    }
    else
        outPipe.m_fEnvs = DemoGain_LoadLanes<2>(&inState.m_fEnvL);
    outPipe.m_fClipGain = DemoGain_LoadLanes<kChannels>(&inState.m_fClipGainL);
    outPipe.m_fDCIn = lanes(inState.m_fDCInL, inState.m_fDCInR);
    outPipe.m_fDCOut = lanes(inState.m_fDCOutL, inState.m_fDCOutR);
    outPipe.m_fGainTap = DemoGain_LoadLanes<kChannels>(inTaps + eMeterTap_GainL);
    outPipe.m_fLevels = DemoGain_LoadLanes<2>(&inState.m_fInLevel);
    outPipe.m_fLevelTaps = DemoGain_LoadLanes<2>(inTaps + eMeterTap_InLevel);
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
    k.m_fEnvAtk = DemoGain_Broadcast(inBlock.m_fSlowC);
    k.m_fEnvRel = DemoGain_Broadcast(inBlock.m_fSlowC);
    for (int32_t c = 0; c < kChannels; ++c)
    {
        k.m_fEnvAtk[c] = inBlock.m_fAtk;
        k.m_fEnvRel[c] = inBlock.m_fRel;
    }
    k.m_fClipRelease = DemoGain_Broadcast(inBlock.m_fClipRelease);
    // Each lane takes its own channel's pole.
    k.m_fDCCoef = DemoGain_Broadcast(inChannels[0].m_fDCCoef);
    k.m_fDCCoef[kChannels - 1] = inChannels[kChannels - 1].m_fDCCoef;
    return k;
}

// Blocks of at most this many vectors take the short schedule (each stage over the whole block in
// turn, the last three recursions in one loop, the block in two halves whose recursions overlap)
// instead of the pipeline: up to 64 frames, and no more than the ring holds. Up to 64 frames it beats
// the pipeline, which spends such a block filling and draining; above, the pipeline's full steps,
// which overlap all five recursions, win (mono and AVX-512 from about 96 frames).
constexpr int32_t kDemoGain_ShortBlockFrames = 64;
template <int32_t kWidth, int32_t kChannels>
constexpr int32_t
    kDemoGain_ShortBlockVectors = kDemoGain_ShortBlockFrames / (kWidth / kChannels) < kDemoGain_RingVectors
                                      ? kDemoGain_ShortBlockFrames / (kWidth / kChannels)
                                      : kDemoGain_RingVectors;

// A short block's first half, split off so that its recursions run beside the second half's, has at
// least this many frames: a first half of 8 frames lost more in its loops' ends than it gained.
constexpr int32_t kDemoGain_SplitFrames = 12;

// The running state back into the state record and the taps, from the pipeline's lanes and the block's
// last input frames in the ring, as the reference chain's DemoGain_StoreChannel and DemoGain_StoreMeters
// leave them: a channel whose running state is no longer finite goes back to its reset values, the level
// followers on their own check. The checks run on all channels' lanes at once and the values go to the
// record lane by lane, with no copy through the channels' working records in between; every value is
// stored, then a poisoned channel (rare) is reset, which leaves the same bytes. inChannels is the record
// as the block found it: the high-pass's x2 and y2 are never run, but a channel is reset for them too.
template <class TIsa, int32_t kChannels, bool kHPOn, class TRing>
[[gnu::always_inline]] inline void
DemoGain_FinishFastBlock(const SDemoGain_PipeState& inPipe, TRing& ioRing, int32_t inFrames,
                         const SDemoGain_ChannelState (&inChannels)[kChannels], SDemoGain_Alg_State& outState,
                         float* outTaps)
{
    constexpr int32_t W = TIsa::kWidth;
    const auto lanes = [](const float& inLeft, const float& inRight)
    { return DemoGain_RecordLanes<kChannels>(inLeft, inRight); };
    const auto& first = inChannels[0].m_fDet;
    const auto& second = inChannels[kChannels - 1].m_fDet;
    // The detector input's last frame is the high-pass's x1 (and, with "HP" off, the all-pass's); the main
    // input's last frame is the next block's previous input.
    const DemoGain_Lanes last =
        DemoGain_LoadLanes<kChannels>(ioRing.K() + DemoGain_RingFrame<W, kChannels>(inFrames - 1));
    const DemoGain_Lanes lastIn =
        TRing::kKeyed
            ? DemoGain_LoadLanes<kChannels>(ioRing.X() + DemoGain_RingFrame<W, kChannels>(inFrames - 1))
            : last;
    DemoGain_Lanes apX1 = inPipe.m_fApX1, apX2 = inPipe.m_fApX2;
    if constexpr (!kHPOn)
    {
        // The all-pass's input history is that input (after a one-frame block, its old x1 and the frame).
        apX2 =
            inFrames >= 2
                ? DemoGain_LoadLanes<kChannels>(ioRing.K() + DemoGain_RingFrame<W, kChannels>(inFrames - 2))
                : lanes(first[eDetSection_AllPass][eSectionHist_X1],
                        second[eDetSection_AllPass][eSectionHist_X1]);
        apX1 = last;
    }
    const DemoGain_Lanes hpX2 =
        lanes(first[eDetSection_HighPass][eSectionHist_X2], second[eDetSection_HighPass][eSectionHist_X2]);
    const DemoGain_Lanes hpY2 =
        lanes(first[eDetSection_HighPass][eSectionHist_Y2], second[eDetSection_HighPass][eSectionHist_Y2]);
    const DemoGain_Lanes probe =
        ((((last * 0.0f + hpX2 * 0.0f) + (inPipe.m_fHpY1 * 0.0f + hpY2 * 0.0f)) +
          ((apX1 * 0.0f + apX2 * 0.0f) + (inPipe.m_fApY1 * 0.0f + inPipe.m_fApY2 * 0.0f))) +
         ((inPipe.m_fClipGain * 0.0f + inPipe.m_fDCIn * 0.0f) + (inPipe.m_fDCOut * 0.0f + lastIn * 0.0f)));
    // The program envelopes in lanes 0 to C - 1, the slow ones in lanes C to 2C - 1.
    const int32_t envBits = DemoGain_NotFiniteLanes(inPipe.m_fEnvs * 0.0f);
    const int32_t poisoned =
        (DemoGain_NotFiniteLanes(probe) | envBits | envBits >> kChannels) & ((1 << kChannels) - 1);

    float(&hpL)[eSectionHist_Count] = outState.m_fDetStateL[eDetSection_HighPass];
    float(&hpR)[eSectionHist_Count] = outState.m_fDetStateR[eDetSection_HighPass];
    float(&apL)[eSectionHist_Count] = outState.m_fDetStateL[eDetSection_AllPass];
    float(&apR)[eSectionHist_Count] = outState.m_fDetStateR[eDetSection_AllPass];
    DemoGain_StoreRecordLanes<kChannels>(last, hpL[eSectionHist_X1], hpR[eSectionHist_X1]);
    DemoGain_StoreRecordLanes<kChannels>(inPipe.m_fHpY1, hpL[eSectionHist_Y1], hpR[eSectionHist_Y1]);
    DemoGain_StoreRecordLanes<kChannels>(apX1, apL[eSectionHist_X1], apR[eSectionHist_X1]);
    DemoGain_StoreRecordLanes<kChannels>(apX2, apL[eSectionHist_X2], apR[eSectionHist_X2]);
    DemoGain_StoreRecordLanes<kChannels>(inPipe.m_fApY1, apL[eSectionHist_Y1], apR[eSectionHist_Y1]);
    DemoGain_StoreRecordLanes<kChannels>(inPipe.m_fApY2, apL[eSectionHist_Y2], apR[eSectionHist_Y2]);
    if constexpr (kChannels == 2)
    {
        const DemoGain_Lanes envs = __builtin_shufflevector(inPipe.m_fEnvs, inPipe.m_fEnvs, 0, 2, 1, 3);
        __builtin_memcpy(&outState.m_fEnvL, &envs, sizeof envs);
    }
    else
        DemoGain_StoreLanes<2>(&outState.m_fEnvL, inPipe.m_fEnvs);
    DemoGain_StoreLanes<kChannels>(&outState.m_fClipGainL, inPipe.m_fClipGain);
    DemoGain_StoreRecordLanes<kChannels>(inPipe.m_fDCIn, outState.m_fDCInL, outState.m_fDCInR);
    DemoGain_StoreRecordLanes<kChannels>(inPipe.m_fDCOut, outState.m_fDCOutL, outState.m_fDCOutR);
    DemoGain_StoreLanes<kChannels>(&outState.m_fPrevInL, lastIn);
    if (poisoned) [[unlikely]]
    {
        if (poisoned & 1)
            DemoGain_ResetChannelHistory(outState.m_fEnvL, outState.m_fSlowEnvL, outState.m_fDetStateL,
                                         outState.m_fClipGainL, outState.m_fDCInL, outState.m_fDCOutL,
                                         outState.m_fPrevInL);
        if (poisoned & 2)
            DemoGain_ResetChannelHistory(outState.m_fEnvR, outState.m_fSlowEnvR, outState.m_fDetStateR,
                                         outState.m_fClipGainR, outState.m_fDCInR, outState.m_fDCOutR,
                                         outState.m_fPrevInR);
    }

    // In mono the reference writes the left value into tap 1 as well.
    if constexpr (kChannels == 2)
        DemoGain_StoreLanes<2>(outTaps + eMeterTap_GainL, inPipe.m_fGainTap);
    else
        outTaps[eMeterTap_GainL] = outTaps[eMeterTap_GainR] = inPipe.m_fGainTap[0];
    DemoGain_StoreLanes<2>(outTaps + eMeterTap_InLevel, inPipe.m_fLevelTaps);
    // The level followers (lanes 0 and 1) recover on their own check, as in DemoGain_StoreMeters.
    if ((DemoGain_NotFiniteLanes(inPipe.m_fLevels * 0.0f) & 3) == 0)
        DemoGain_StoreLanes<2>(&outState.m_fInLevel, inPipe.m_fLevels);
    else
        DemoGain_ResetLevelFollowers(outState);
}

// The output frames of a short block (DemoGain_OutputFront and DemoGain_OutputBack): Next(f) runs the
// front of frame f beside the back of frame f - 1, which it writes into the host's buffers; Start() runs
// the front of frame 0 and Back() of the last frame closes the block. Frames go in order through each, so
// every recursion meets them in order.
template <int32_t kChannels, class TRing> struct SDemoGain_ShortOutput
{
    const SDemoGain_BlockValues& m_Values;
    const SDemoGain_PipeBlock<kChannels>& m_Block;
    const SDemoGain_PipeConsts& m_K;
    SDemoGain_PipeState& m_Pipe;
    const TRing& m_Ring;
    DemoGain_Lanes m_fQ; // the DC blocker's input of the frame whose back is next

    [[gnu::always_inline]] void Start()
    {
        DemoGain_OutputFront<kChannels>(m_Values, m_K, m_Pipe, m_Ring, 0, m_fQ);
    }
    [[gnu::always_inline]] void Back(int32_t f)
    {
        DemoGain_Lanes out;
        DemoGain_OutputBack<kChannels>(m_Values, m_Block.m_fOneMinusMix, m_K, m_Pipe, m_Ring, f * kChannels,
                                       m_fQ, out);
        for (int32_t c = 0; c < kChannels; ++c)
            m_Block.m_pOut[c][f] = out[c];
    }
    [[gnu::always_inline]] void Next(int32_t f)
    {
        DemoGain_Lanes q;
        DemoGain_OutputFront<kChannels>(m_Values, m_K, m_Pipe, m_Ring, f * kChannels, q);
        Back(f - 1);
        m_fQ = q;
    }
};

// The pipeline over a block of more vectors than the short schedule takes: the serial stages kLag
// vectors apart, each vector stage kVectorLag vectors behind the serial stage before it.
template <class TIsa, int32_t kChannels, bool kHPOn, bool kLink, int32_t kLag, int32_t kVectorLag,
          class TRing, class TFramesOf>
[[gnu::always_inline]] inline void
DemoGain_RunPipeline(const SDemoGain_BlockValues& inValues, const SDemoGain_PipeBlock<kChannels>& block,
                     const SDemoGain_ChannelState (&channels)[kChannels], const SDemoGain_PipeConsts& consts,
                     SDemoGain_PipeState& pipe, TRing& ring, int32_t vectors, int32_t fullVectors,
                     const TFramesOf& framesOf)
{
    static_assert(kVectorLag < kLag, "a vector stage ends before the next serial stage");
    static_assert(kDemoGain_RingVectors >= (kDemoGain_SerialStages - 1) * kLag + 2,
                  "room for every vector in flight");
    constexpr int32_t W = TIsa::kWidth;
    constexpr int32_t kVectorFrames = W / kChannels;
    DemoGain_LoadInput<TIsa, kChannels>(block, 0, framesOf(0), ring);
    DemoGain_InputTerms<TIsa, kChannels, kHPOn>(inValues, block.m_fMix, ring, 0);
    DemoGain_MendFirstFrames<kChannels, kHPOn>(inValues, channels, ring);
    // The serial stages work on a local copy of the running state, which the compiler keeps in registers
    // through the steps; the caller's record is written once, at the end.
    SDemoGain_PipeState running = pipe;

    constexpr int32_t L = kLag;
    constexpr int32_t V = kVectorLag;
    constexpr int32_t kDepth = (kDemoGain_SerialStages - 1) * kLag;
    const auto at = [](int32_t v) { return DemoGain_RingSlot<W>(v); };
    for (int32_t u = 0; u < vectors + kDepth; ++u)
    {
        if (u == kDepth)
        {
            // The usual case, from the first step in which every stage has a whole vector to the last: a
            // loop of its own, whose steps test nothing but whether the next vector is whole (no frame
            // counts, no choice of schedule); the five recursions one frame each in turn. Unrolled, the
            // filters' histories move by renaming instead of copies.
            for (; u < fullVectors; ++u)
            {
                const DemoGain_RingAt at0 = at(u), at1 = at(u - L), at2 = at(u - 2 * L), at3 = at(u - 3 * L),
                                      at4 = at(u - 4 * L);
                if (u + 1 < fullVectors)
                    DemoGain_LoadInput<TIsa, kChannels>(block, u + 1, kVectorFrames, ring);
                else if (u + 1 < vectors)
                    DemoGain_LoadInput<TIsa, kChannels>(block, u + 1, framesOf(u + 1), ring);
#pragma GCC unroll 16
                for (DemoGain_RingAt j = 0; j < W; j += kChannels)
                {
                    DemoGain_DetectorFilters<kChannels, kHPOn>(consts, running, ring, at0 + j);
                    DemoGain_Envelopes<kChannels, kLink>(consts, running, ring, at1 + j);
                    DemoGain_ClipperGain<kChannels>(consts, running, ring, at2 + j);
                    DemoGain_DCBlocker<kChannels>(consts, running, ring, at3 + j);
                    DemoGain_Followers<kChannels>(running, ring, at4 + j);
                }
                DemoGain_DetectorLevels<TIsa, kChannels, kHPOn>(inValues, ring, at(u - V));
                DemoGain_ClipperInputs<TIsa, kChannels, kLink>(inValues, ring, at(u - L - V));
                DemoGain_Shaper<TIsa, kChannels>(inValues, ring, at(u - 2 * L - V));
                DemoGain_MixOutput<TIsa, kChannels>(inValues, block.m_fOneMinusMix, ring, at(u - 3 * L - V));
                DemoGain_StoreOutput<TIsa, kChannels>(block, u - 3 * L - V, kVectorFrames, ring);
                if (u + 1 < vectors)
                    DemoGain_InputTerms<TIsa, kChannels, kHPOn>(inValues, block.m_fMix, ring, at(u + 1));
            }
        }

        // Filling or draining, or a short last vector: each stage on the frames it has, in a loop of its
        // own. The stages of one step are independent, so the processor still overlaps the loops, and no
        // frame tests every stage.
        const DemoGain_RingAt at0 = at(u), at1 = at(u - L), at2 = at(u - 2 * L), at3 = at(u - 3 * L),
                              at4 = at(u - 4 * L);
        const bool next = u + 1 < vectors;
        if (next) DemoGain_LoadInput<TIsa, kChannels>(block, u + 1, framesOf(u + 1), ring);
        const int32_t n0 = framesOf(u), n1 = framesOf(u - L), n2 = framesOf(u - 2 * L),
                      n3 = framesOf(u - 3 * L), n4 = framesOf(u - 4 * L);
        for (int32_t f = 0; f < n0; ++f)
            DemoGain_DetectorFilters<kChannels, kHPOn>(consts, running, ring, at0 + f * kChannels);
        for (int32_t f = 0; f < n1; ++f)
            DemoGain_Envelopes<kChannels, kLink>(consts, running, ring, at1 + f * kChannels);
        for (int32_t f = 0; f < n2; ++f)
            DemoGain_ClipperGain<kChannels>(consts, running, ring, at2 + f * kChannels);
        for (int32_t f = 0; f < n3; ++f)
            DemoGain_DCBlocker<kChannels>(consts, running, ring, at3 + f * kChannels);
        for (int32_t f = 0; f < n4; ++f)
            DemoGain_Followers<kChannels>(running, ring, at4 + f * kChannels);
        if (framesOf(u - V)) DemoGain_DetectorLevels<TIsa, kChannels, kHPOn>(inValues, ring, at(u - V));
        if (framesOf(u - L - V))
            DemoGain_ClipperInputs<TIsa, kChannels, kLink>(inValues, ring, at(u - L - V));
        if (framesOf(u - 2 * L - V)) DemoGain_Shaper<TIsa, kChannels>(inValues, ring, at(u - 2 * L - V));
        if (const int32_t nd = framesOf(u - 3 * L - V))
        {
            DemoGain_MixOutput<TIsa, kChannels>(inValues, block.m_fOneMinusMix, ring, at(u - 3 * L - V));
            DemoGain_StoreOutput<TIsa, kChannels>(block, u - 3 * L - V, nd, ring);
        }
        if (next) DemoGain_InputTerms<TIsa, kChannels, kHPOn>(inValues, block.m_fMix, ring, at(u + 1));
    }
    pipe = running;
}

// One block of one instance through the pipeline ("HP", the link and whether the detector listens to a
// sidechain, fixed for the block, are compiled in).
template <class TIsa, int32_t kChannels, bool kHPOn, bool kLink, bool kKeyed, EDemoGain_BlockPlan kPlan>
inline void DemoGain_ProcessFastBlockFor(SDemoGain_Alg_Context& ioContext,
                                         const SDemoGain_BlockValues& inValues, int32_t inFrames)
{
    constexpr int32_t W = TIsa::kWidth;
    constexpr int32_t kVectorFrames = W / kChannels;
    constexpr int32_t R = kDemoGain_RingVectors;
    using Ring = std::conditional_t<kKeyed, SDemoGain_KeyedPipeRing<R * W>, SDemoGain_PipeRing<R * W>>;

    SDemoGain_Alg_State& state = *ioContext.m_pState;
    float* const taps = ioContext.m_ppMeters[0];

    SDemoGain_ChannelState channels[kChannels];
#pragma GCC unroll 2
    for (int32_t c = 0; c < kChannels; ++c)
        channels[c] = DemoGain_LoadChannel(state, c);
    SDemoGain_PipeState pipe;
    DemoGain_LoadPipe<kChannels>(state, taps, pipe);
    const SDemoGain_PipeConsts consts = DemoGain_MakePipeConsts<kChannels>(inValues, channels);

    SDemoGain_PipeBlock<kChannels> block{};
    for (int32_t c = 0; c < kChannels; ++c)
    {
        block.m_pIn[c] = ioContext.m_ppAudioIn[c];
        block.m_pOut[c] = ioContext.m_ppAudioOut[c];
        if constexpr (kKeyed) block.m_pKey[c] = ioContext.m_ppAudioIn[kChannels + c];
    }
    // Mix is the same value at every sample of the block.
    block.m_fMix = *ioContext.m_pMix;
    block.m_fOneMinusMix = 1.0f - block.m_fMix;
    block.m_fHoldFade = inValues.m_fHoldFade;

    Ring ring;
    // Frame -1 is the previous input; frame -2 is read only where the first frames are mended.
    for (int32_t c = 0; c < kChannels; ++c)
    {
        ring.X()[c - 2 * kChannels] = 0.0f;
        ring.X()[c - kChannels] = channels[c].m_fPrevIn;
        // The key's history: what its first frames read here, the filters' own histories replace.
        if constexpr (kKeyed)
        {
            ring.K()[c - 2 * kChannels] = 0.0f;
            ring.K()[c - kChannels] = channels[c].m_fDet[eDetSection_HighPass][eSectionHist_X1];
        }
    }
    const int32_t vectors = (inFrames + kVectorFrames - 1) / kVectorFrames;
    const int32_t fullVectors = inFrames / kVectorFrames;
    const auto framesOf = [inFrames](int32_t v)
    {
        const int32_t left = inFrames - v * kVectorFrames;
        return v < 0 || left <= 0 ? 0 : (left < kVectorFrames ? left : kVectorFrames);
    };
    if (kPlan == eBlockPlan_Short || ((kPlan == eBlockPlan_Any || kPlan == eBlockPlan_AnyUnsplit) &&
                                      vectors <= kDemoGain_ShortBlockVectors<W, kChannels>))
    {
        // A short block, which would never reach the pipeline's full step: it fits the ring whole, so
        // each stage runs over all of it in turn, with no vectors in flight and none of the filling
        // and draining steps' bookkeeping; the clipper gain, the shaper, the DC blocker, the mix and
        // the followers run frame by frame in one loop, which writes the output (all the input is in
        // the ring by then, so in-place buffers are safe). Every frame meets the same operations with
        // the same values in the same order as in the pipeline, so the bits are the same.
        for (int32_t v = 0; v < vectors; ++v)
        {
            DemoGain_LoadInput<TIsa, kChannels>(block, v, framesOf(v), ring);
            DemoGain_InputTerms<TIsa, kChannels, kHPOn>(inValues, block.m_fMix, ring, v * W);
        }
        DemoGain_MendFirstFrames<kChannels, kHPOn>(inValues, channels, ring);
        const DemoGain_RingAt floats = DemoGain_RingAt(inFrames) * kChannels;
        // The block in two halves, the first of whole vectors: each recursion runs on the second half
        // beside the next one on the first, two independent chains in one loop, so that the filters,
        // the envelopes and the output frames no longer wait for each other over the whole block (each
        // is bound by its own latency, one frame after the other). The second half may be a few frames
        // shorter (a short last vector) or a vector longer; what one loop has left runs on its own.
        // Every stage still takes its frames in order, so the bits are the same. A first half shorter
        // than kDemoGain_SplitFrames is not split off: its loops end too soon to gain what they cost.
        const int32_t firstVectors = vectors / 2;
        if (kPlan != eBlockPlan_AnyUnsplit && firstVectors * kVectorFrames >= kDemoGain_SplitFrames)
        {
            const DemoGain_RingAt half = DemoGain_RingAt(firstVectors) * W;
            const DemoGain_RingAt side = floats - half < half ? floats - half : half;
            const int32_t halfFrames = firstVectors * kVectorFrames;
            const int32_t sideFrames = int32_t(side / kChannels);
            for (DemoGain_RingAt at = 0; at < half; at += kChannels)
                DemoGain_DetectorFilters<kChannels, kHPOn>(consts, pipe, ring, at);
            for (int32_t v = 0; v < firstVectors; ++v)
                DemoGain_DetectorLevels<TIsa, kChannels, kHPOn>(inValues, ring, v * W);
            for (DemoGain_RingAt at = 0; at < side; at += kChannels)
            {
                DemoGain_DetectorFilters<kChannels, kHPOn>(consts, pipe, ring, half + at);
                DemoGain_Envelopes<kChannels, kLink>(consts, pipe, ring, at);
            }
            for (DemoGain_RingAt at = half + side; at < floats; at += kChannels)
                DemoGain_DetectorFilters<kChannels, kHPOn>(consts, pipe, ring, at);
            for (DemoGain_RingAt at = side; at < half; at += kChannels)
                DemoGain_Envelopes<kChannels, kLink>(consts, pipe, ring, at);
            for (int32_t v = firstVectors; v < vectors; ++v)
                DemoGain_DetectorLevels<TIsa, kChannels, kHPOn>(inValues, ring, v * W);
            for (int32_t v = 0; v < firstVectors; ++v)
                DemoGain_ClipperInputs<TIsa, kChannels, kLink>(inValues, ring, v * W);
            SDemoGain_ShortOutput<kChannels, Ring> output{inValues, block, consts, pipe, ring, {}};
            DemoGain_Envelopes<kChannels, kLink>(consts, pipe, ring, half);
            output.Start();
            for (int32_t f = 1; f < sideFrames; ++f)
            {
                DemoGain_Envelopes<kChannels, kLink>(consts, pipe, ring, half + f * kChannels);
                output.Next(f);
            }
            for (DemoGain_RingAt at = half + side; at < floats; at += kChannels)
                DemoGain_Envelopes<kChannels, kLink>(consts, pipe, ring, at);
            for (int32_t f = sideFrames; f < halfFrames; ++f)
                output.Next(f);
            for (int32_t v = firstVectors; v < vectors; ++v)
                DemoGain_ClipperInputs<TIsa, kChannels, kLink>(inValues, ring, v * W);
            for (int32_t f = halfFrames; f < inFrames; ++f)
                output.Next(f);
            output.Back(inFrames - 1);
        }
        else
        {
            for (DemoGain_RingAt at = 0; at < floats; at += kChannels)
                DemoGain_DetectorFilters<kChannels, kHPOn>(consts, pipe, ring, at);
            for (int32_t v = 0; v < vectors; ++v)
                DemoGain_DetectorLevels<TIsa, kChannels, kHPOn>(inValues, ring, v * W);
            for (DemoGain_RingAt at = 0; at < floats; at += kChannels)
                DemoGain_Envelopes<kChannels, kLink>(consts, pipe, ring, at);
            for (int32_t v = 0; v < vectors; ++v)
                DemoGain_ClipperInputs<TIsa, kChannels, kLink>(inValues, ring, v * W);
            SDemoGain_ShortOutput<kChannels, Ring> output{inValues, block, consts, pipe, ring, {}};
            output.Start();
            for (int32_t f = 1; f < inFrames; ++f)
                output.Next(f);
            output.Back(inFrames - 1);
        }
        DemoGain_FinishFastBlock<TIsa, kChannels, kHPOn>(pipe, ring, inFrames, channels, state, taps);
        return;
    }

    // A block that the deep pipeline would only fill and drain (it reaches its full step only past
    // kDemoGain_PipeDepth vectors) takes the shallow one, the stages one vector apart and each
    // vector stage in the same step as its serial stage: fewer instructions for such a block, and the
    // deep pipeline was no faster on it.
    if (vectors <= kDemoGain_PipeDepth)
        DemoGain_RunPipeline<TIsa, kChannels, kHPOn, kLink, 1, 0>(inValues, block, channels, consts, pipe,
                                                                  ring, vectors, fullVectors, framesOf);
    else
        DemoGain_RunPipeline<TIsa, kChannels, kHPOn, kLink, kDemoGain_PipeLag, kDemoGain_VectorLag>(
            inValues, block, channels, consts, pipe, ring, vectors, fullVectors, framesOf);

    DemoGain_FinishFastBlock<TIsa, kChannels, kHPOn>(pipe, ring, inFrames, channels, state, taps);
}

// Blocks of at most this many frames run the reference chain: below a vector or two, its plain loop
// costs less than setting up the vectors.
template <int32_t kChannels> constexpr int32_t kDemoGain_ReferenceBlockFrames = kChannels == 1 ? 2 : 1;

// One block of one instance with the switches read and compiled in. A keyed ring for a block whose
// detector listens to a sidechain.
template <class TIsa, int32_t kChannels, bool kKeyed, EDemoGain_BlockPlan kPlan>
[[gnu::always_inline]] inline void DemoGain_ProcessFastBlockWithSwitches(SDemoGain_Alg_Context& ioContext,
                                                                         int32_t n)
{
    SDemoGain_BlockValues block = DemoGain_ReadBlockValues(ioContext);
    block.m_fQuietLevel = DemoGain_QuietLevelFor(block.m_fThreshold);
    const bool link = kChannels == 2 && DemoGain_IsLinked(ioContext);
    if (block.m_bHPOn)
    {
        if (link)
            DemoGain_ProcessFastBlockFor<TIsa, kChannels, true, kChannels == 2, kKeyed, kPlan>(ioContext,
                                                                                               block, n);
        else
            DemoGain_ProcessFastBlockFor<TIsa, kChannels, true, false, kKeyed, kPlan>(ioContext, block, n);
    }
    else
    {
        if (link)
            DemoGain_ProcessFastBlockFor<TIsa, kChannels, false, kChannels == 2, kKeyed, kPlan>(ioContext,
                                                                                                block, n);
        else
            DemoGain_ProcessFastBlockFor<TIsa, kChannels, false, false, kKeyed, kPlan>(ioContext, block, n);
    }
}

// The blocks of the plain chain (with or without a sidechain field, nothing connected) and those whose
// detector listens to a sidechain take functions of their own in each instruction set's unit, each
// flattened on its own: the keyed variants beside the plain ones in one flattened function made GCC
// allocate the plain ones' registers differently (more instructions a frame), and a call to the keyed
// function from inside the plain one gave that one a longer prologue. So the choice is made before either, in
// the unit's entry point.
template <int32_t kChannels>
[[gnu::always_inline]] inline bool DemoGain_HasKey(const SDemoGain_Alg_Context& ioContext)
{
    return DemoGain_DetectorInputs<kChannels>(ioContext) != ioContext.m_ppAudioIn;
}

// Blocks too short for vectors run the reference chain, which reads the sidechain itself.
template <class TIsa, int32_t kChannels, bool kKeyed, EDemoGain_BlockPlan kPlan>
[[gnu::always_inline]] inline void DemoGain_ProcessFastBlockOf(SDemoGain_Alg_Context& ioContext)
{
    const int32_t n = *ioContext.m_pBufferLength;
    if (n <= 0) return;
    if (kPlan != eBlockPlan_Long && n <= kDemoGain_ReferenceBlockFrames<kChannels>)
    {
        // Without a key the detector's input is the input itself, said so the compiler sees it.
        const float* const* const key = kKeyed ? ioContext.m_ppAudioIn + kChannels : ioContext.m_ppAudioIn;
        if constexpr (kChannels == 1)
            DemoGain_ProcessReferenceMonoBlockFor(ioContext, key);
        else
            DemoGain_ProcessReferenceStereoBlockFor(ioContext, key);
        return;
    }
    DemoGain_ProcessFastBlockWithSwitches<TIsa, kChannels, kKeyed, kPlan>(ioContext, n);
}

// Whether a block with nothing connected to the sidechain takes the short schedule (or the reference
// chain below it): such blocks and the longer ones take functions of their own in each instruction
// set's unit, chosen in its entry point, for the same reason as the keyed ones (DemoGain_HasKey): with
// the short schedule's loops beside the pipeline's in one flattened function, GCC kept some running
// state of the short loops on the stack (AVX2; a unit may keep them together where that measured
// better).
template <class TIsa, int32_t kChannels>
[[gnu::always_inline]] inline bool DemoGain_IsShortBlock(const SDemoGain_Alg_Context& ioContext)
{
    constexpr int32_t kVectorFrames = TIsa::kWidth / kChannels;
    return *ioContext.m_pBufferLength <= kDemoGain_ShortBlockVectors<TIsa::kWidth, kChannels> * kVectorFrames;
}

// A block with nothing connected to the sidechain (the caller checks DemoGain_HasKey) and at most as
// long as DemoGain_IsShortBlock says.
template <class TIsa, int32_t kChannels>
inline void DemoGain_ProcessShortFastBlock(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessFastBlockOf<TIsa, kChannels, false, eBlockPlan_Short>(ioContext);
}

// A longer block with nothing connected to the sidechain.
template <class TIsa, int32_t kChannels>
inline void DemoGain_ProcessLongFastBlock(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessFastBlockOf<TIsa, kChannels, false, eBlockPlan_Long>(ioContext);
}

// A block with nothing connected to the sidechain, of any length.
template <class TIsa, int32_t kChannels>
inline void DemoGain_ProcessPlainFastBlock(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessFastBlockOf<TIsa, kChannels, false, eBlockPlan_Any>(ioContext);
}

// Whether a short block's first half would be too short to split off (kDemoGain_SplitFrames), so that
// the block runs its stages over all of it in turn.
// Its first half of vectors / 2 whole vectors is shorter than that up to 2 ceil(split / vector) - 1
// vectors; one compare with that many frames.
template <class TIsa, int32_t kChannels>
[[gnu::always_inline]] inline bool DemoGain_IsUnsplitBlock(const SDemoGain_Alg_Context& ioContext)
{
    constexpr int32_t kVectorFrames = TIsa::kWidth / kChannels;
    constexpr int32_t kVectors = 2 * ((kDemoGain_SplitFrames + kVectorFrames - 1) / kVectorFrames) - 1;
    return *ioContext.m_pBufferLength <= kVectors * kVectorFrames;
}

// A block with nothing connected to the sidechain, of any length, whose short schedule is never split
// (the caller checks DemoGain_IsUnsplitBlock).
template <class TIsa, int32_t kChannels>
inline void DemoGain_ProcessUnsplitFastBlock(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessFastBlockOf<TIsa, kChannels, false, eBlockPlan_AnyUnsplit>(ioContext);
}

// A block whose detector listens to the sidechain, of any length.
template <class TIsa, int32_t kChannels>
inline void DemoGain_ProcessKeyedFastBlock(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessFastBlockOf<TIsa, kChannels, true, eBlockPlan_Any>(ioContext);
}
