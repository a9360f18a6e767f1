// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The fast chain for AVX-512: sixteen lanes. Only the functions marked for AVX-512 use its instructions,
// so the rest of this unit runs anywhere.
#include "DemoGain_FastChain.h"
#include "DemoGain_FastKernels.h"

namespace
{
// Supplies the sixteen-lane operations that the shared block template reaches through its traits
// parameter, then instantiates that template for one and for two channels. Gathers turn lane
// indices into table values and steps, whole-vector comparisons let a stage skip its costly path,
// and the remaining helpers do per-lane work without branches. The struct holds no state, and both
// entry points pass the caller's context straight through. The processor must support all four
// features in the target string.
#define DEMOGAIN_TARGET_AVX512 "avx512f,avx512vl,avx512dq,avx512bw"

struct SDemoGain_IsaAvx512
{
    static constexpr int32_t kWidth = 16;
    // Whether stage B skips the clipper level for inputs surely under the knee (DemoGain_ClipperInputs):
    // not here. The music skips as often as with AVX2, yet with the skip the LV2 plug-in's stereo blocks of
    // 32 and 64 frames took 8 and 5 % longer (Bench/Chain/NOTES.md).
    static constexpr bool kSkipsQuietClipperLevel = false;
    using Vf = float __attribute__((vector_size(64)));
    using Vi = int32_t __attribute__((vector_size(64)));
    using Vh = float __attribute__((vector_size(32)));
    __attribute__((target(DEMOGAIN_TARGET_AVX512))) static void Interleave(const Vh& inLeft,
                                                                           const Vh& inRight, Vf& outV)
    {
        // Indices from 8 up select from inRight, so frame j, channel c lands in lane 2j + c, the
        // ring's interleaved layout.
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
        // A 64-bit gather fills only eight lanes, so the indices are split; plain lane order
        // suffices because a two-source permute can pick from anywhere in both results.
        const Half low = __builtin_shufflevector(inIndex, inIndex, 0, 1, 2, 3, 4, 5, 6, 7);
        const Half high = __builtin_shufflevector(inIndex, inIndex, 8, 9, 10, 11, 12, 13, 14, 15);
        // Scale 8 is the byte size of a pair: index 3 reads the eight bytes at offset 24, value
        // first, then step.
        const __m512i a = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), static_cast<__mmask8>(0xff),
                                                      reinterpret_cast<__m256i>(low), inTable, 8);
        const __m512i b = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), static_cast<__mmask8>(0xff),
                                                      reinterpret_cast<__m256i>(high), inTable, 8);
        const Vf va = reinterpret_cast<Vf>(a), vb = reinterpret_cast<Vf>(b);
        // Elements 16 to 31 mean vb, so lane 8 takes element 16, the value of index lane 8; its
        // step is element 17.
        outValue = __builtin_shufflevector(va, vb, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        outStep = __builtin_shufflevector(va, vb, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    }
    // Lanes 2j and 2j + 1 hold the same index: one gather of the even lanes' pairs, whose even (odd)
    // elements duplicated are the values (steps) of all sixteen lanes.
    __attribute__((target(DEMOGAIN_TARGET_AVX512))) static void
    GatherPairsOfEqualLanes(const SDemoGain_TablePair* inTable, const Vi& inIndex, Vf& outValue, Vf& outStep)
    {
        using Half = int32_t __attribute__((vector_size(32)));
        // The odd lanes' indices are never looked at: if lane 3 differed from lane 2, it would
        // still receive lane 2's pair.
        const Half even = __builtin_shufflevector(inIndex, inIndex, 0, 2, 4, 6, 8, 10, 12, 14);
        const __m512i pairs = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), static_cast<__mmask8>(0xff),
                                                          reinterpret_cast<__m256i>(even), inTable, 8);
        const Vf v = reinterpret_cast<Vf>(pairs);
        outValue = __builtin_shufflevector(v, v, 0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14);
        outStep = __builtin_shufflevector(v, v, 1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 11, 11, 13, 13, 15, 15);
    }
    __attribute__((target(DEMOGAIN_TARGET_AVX512))) static bool AnyGreater(const Vf& inValue, float inLimit)
    {
        // The comparison is ordered, so a NaN lane or one equal to the limit does not count.
        return _mm512_cmp_ps_mask(reinterpret_cast<__m512>(inValue), _mm512_set1_ps(inLimit), _CMP_GT_OQ) !=
               0;
    }
    __attribute__((target(DEMOGAIN_TARGET_AVX512))) static bool AnyNotAtMost(const Vf& inValue, float inLimit)
    {
        // The unordered comparison is true for NaN, which sends such a lane through the clipper's
        // division in DemoGain_ClipperInputs.
        return _mm512_cmp_ps_mask(reinterpret_cast<__m512>(inValue), _mm512_set1_ps(inLimit), _CMP_NLE_UQ) !=
               0;
    }
    // Through the masked forms with every lane set: the plain ones leave GCC 12 warning of an undefined
    // source.
    __attribute__((target(DEMOGAIN_TARGET_AVX512))) static void Max(const Vf& inA, const Vf& inB, Vf& outMax)
    {
        // Operand order matters: the second operand wins for NaN, so DemoGain_TableLanes passes
        // the floor second to keep NaN out of the index conversion.
        outMax = reinterpret_cast<Vf>(
            _mm512_mask_max_ps(reinterpret_cast<__m512>(inA), static_cast<__mmask16>(0xffff),
                               reinterpret_cast<__m512>(inA), reinterpret_cast<__m512>(inB)));
    }
    __attribute__((target(DEMOGAIN_TARGET_AVX512))) static void Min(const Vf& inA, const Vf& inB, Vf& outMin)
    {
        outMin = reinterpret_cast<Vf>(
            _mm512_mask_min_ps(reinterpret_cast<__m512>(inA), static_cast<__mmask16>(0xffff),
                               reinterpret_cast<__m512>(inA), reinterpret_cast<__m512>(inB)));
    }
    __attribute__((target(DEMOGAIN_TARGET_AVX512))) static void Abs(const Vf& inV, Vf& outAbs)
    {
        outAbs = reinterpret_cast<Vf>(reinterpret_cast<Vi>(inV) & 0x7fffffff);
    }
    __attribute__((target(DEMOGAIN_TARGET_AVX512))) static void SignedOne(const Vf& inV, Vf& outOne)
    {
        // Keeps only the sign bit and merges it into 1.0: -3.5 gives -1, and so does -0. These
        // float bit operations need avx512dq.
        outOne = reinterpret_cast<Vf>(_mm512_or_ps(
            _mm512_and_ps(reinterpret_cast<__m512>(inV), _mm512_set1_ps(-0.0f)), _mm512_set1_ps(1.0f)));
    }
};
} // namespace

// flatten pulls every helper into the one function, compiled for this instruction set; the blocks with
// a sidechain and the short blocks have functions of their own, chosen in the entry points
// (DemoGain_HasKey and DemoGain_IsShortBlock say why).
namespace
{
__attribute__((target(DEMOGAIN_TARGET_AVX512), flatten, noinline)) void
DemoGain_ProcessMonoShortPlainAvx512(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessShortFastBlock<SDemoGain_IsaAvx512, 1>(ioContext);
}

__attribute__((target(DEMOGAIN_TARGET_AVX512), flatten, noinline)) void
DemoGain_ProcessMonoLongPlainAvx512(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessLongFastBlock<SDemoGain_IsaAvx512, 1>(ioContext);
}

// Stereo here keeps the short and the long blocks in one function: apart, the LV2 plug-in's 16-frame
// stereo blocks took longer, together what they did before (Bench/Chain/NOTES.md). The blocks too short
// for the halves take a copy of it without them: beside the halves' loops, which never run at their
// length, GCC allocated their loops' registers otherwise, and they took longer.
__attribute__((target(DEMOGAIN_TARGET_AVX512), flatten, noinline)) void
DemoGain_ProcessStereoPlainAvx512(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessPlainFastBlock<SDemoGain_IsaAvx512, 2>(ioContext);
}

__attribute__((target(DEMOGAIN_TARGET_AVX512), flatten, noinline)) void
DemoGain_ProcessStereoUnsplitAvx512(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessUnsplitFastBlock<SDemoGain_IsaAvx512, 2>(ioContext);
}

__attribute__((target(DEMOGAIN_TARGET_AVX512), flatten, noinline)) void
DemoGain_ProcessMonoKeyedAvx512(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessKeyedFastBlock<SDemoGain_IsaAvx512, 1>(ioContext);
}

__attribute__((target(DEMOGAIN_TARGET_AVX512), flatten, noinline)) void
DemoGain_ProcessStereoKeyedAvx512(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessKeyedFastBlock<SDemoGain_IsaAvx512, 2>(ioContext);
}
} // namespace

__attribute__((target(DEMOGAIN_TARGET_AVX512))) void
DemoGain_ProcessMonoAvx512(SDemoGain_Alg_Context& ioContext)
{
    if (DemoGain_HasKey<1>(ioContext))
        DemoGain_ProcessMonoKeyedAvx512(ioContext);
    else if (DemoGain_IsShortBlock<SDemoGain_IsaAvx512, 1>(ioContext))
        DemoGain_ProcessMonoShortPlainAvx512(ioContext);
    else
        DemoGain_ProcessMonoLongPlainAvx512(ioContext);
}

__attribute__((target(DEMOGAIN_TARGET_AVX512))) void
DemoGain_ProcessStereoAvx512(SDemoGain_Alg_Context& ioContext)
{
    if (DemoGain_HasKey<2>(ioContext))
        DemoGain_ProcessStereoKeyedAvx512(ioContext);
    else if (DemoGain_IsUnsplitBlock<SDemoGain_IsaAvx512, 2>(ioContext))
        DemoGain_ProcessStereoUnsplitAvx512(ioContext);
    else
        DemoGain_ProcessStereoPlainAvx512(ioContext);
}
