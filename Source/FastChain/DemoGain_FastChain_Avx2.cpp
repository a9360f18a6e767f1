// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The fast chain for AVX2: eight lanes, the table pairs by 8-byte loads. Only the functions marked
// for AVX2 use its instructions, so the rest of this unit runs anywhere.
#include "DemoGain_FastChain.h"
#include "DemoGain_FastKernels.h"

namespace
{
struct SDemoGain_IsaAvx2
{
    static constexpr int32_t kWidth = 8;
    // Whether stage B skips the clipper level for inputs surely under the knee (DemoGain_ClipperInputs).
    static constexpr bool kSkipsQuietClipperLevel = true;
    using Vf = float __attribute__((vector_size(32)));
    using Vi = int32_t __attribute__((vector_size(32)));
    using Vh = float __attribute__((vector_size(16)));
    __attribute__((target("avx2"))) static void Interleave(const Vh& inLeft, const Vh& inRight, Vf& outV)
    {
        outV = __builtin_shufflevector(inLeft, inRight, 0, 4, 1, 5, 2, 6, 3, 7);
    }
    __attribute__((target("avx2"))) static void Deinterleave(const Vf& inV, Vh& outLeft, Vh& outRight)
    {
        // One permute puts the left frames in the low half and the right ones in the high half; the
        // halves are then stored as they are (two permutes, one per channel, cost one more instruction
        // and one more constant).
        const Vf split = __builtin_shufflevector(inV, inV, 0, 2, 4, 6, 1, 3, 5, 7);
        outLeft = __builtin_shufflevector(split, split, 0, 1, 2, 3);
        outRight = __builtin_shufflevector(split, split, 4, 5, 6, 7);
    }
    // Two lanes' pairs in one 128-bit register: an 8-byte load into the low half and one into the high
    // half, through the 64-bit load intrinsics (whose pointer types may alias the float pairs). The
    // indices are unsigned (a lane's position is clamped to the table, 0 to 9999), so each one taken out
    // of its vector is already a 64-bit offset, with no sign extension.
    __attribute__((target("avx2"))) static __m128d LoadTwoPairs(const SDemoGain_TablePair* inTable,
                                                                uint32_t inA, uint32_t inB)
    {
        const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(inTable + inA)));
        return _mm_castps_pd(_mm_loadh_pi(low, reinterpret_cast<const __m64*>(inTable + inB)));
    }
    // The pairs come in by plain 8-byte loads, two to a 128-bit half, not by the AVX2 gathers: on this
    // processor the loads (each index taken out of its vector) took the chain less time than two
    // gathers of four pairs, although they are more instructions (Bench/Chain/NOTES.md). a holds the pairs of
    // lanes 0, 1, 4 and 5, b those of lanes 2, 3, 6 and 7: then each 128-bit half of a and b holds the pairs
    // of two neighbouring lanes, and one in-lane shuffle per output takes the values (or the steps) of a's
    // half and b's half in lane order.
    __attribute__((target("avx2"))) static void GatherPairs(const SDemoGain_TablePair* inTable,
                                                            const Vi& inIndex, Vf& outValue, Vf& outStep)
    {
        uint32_t i[8];
        __builtin_memcpy(i, &inIndex, sizeof i);
        const __m256d a =
            _mm256_set_m128d(LoadTwoPairs(inTable, i[4], i[5]), LoadTwoPairs(inTable, i[0], i[1]));
        const __m256d b =
            _mm256_set_m128d(LoadTwoPairs(inTable, i[6], i[7]), LoadTwoPairs(inTable, i[2], i[3]));
        // a: v0 s0 v1 s1 | v4 s4 v5 s5, b: v2 s2 v3 s3 | v6 s6 v7 s7.
        const Vf va = reinterpret_cast<Vf>(a), vb = reinterpret_cast<Vf>(b);
        outValue = __builtin_shufflevector(va, vb, 0, 2, 8, 10, 4, 6, 12, 14);
        outStep = __builtin_shufflevector(va, vb, 1, 3, 9, 11, 5, 7, 13, 15);
    }
    __attribute__((target("avx2"))) static void
    GatherPairsOfEqualLanes(const SDemoGain_TablePair* inTable, const Vi& inIndex, Vf& outValue, Vf& outStep)
    {
        // Lanes 2j and 2j + 1 hold the same index: the even lanes' pairs give v0 s0 v2 s2 | v4 s4 v6 s6,
        // and duplicating its even (odd) elements gives the values (steps) of all eight lanes, in-lane
        // moves only.
        uint32_t i[8];
        __builtin_memcpy(i, &inIndex, sizeof i);
        const __m256d pairs =
            _mm256_set_m128d(LoadTwoPairs(inTable, i[4], i[6]), LoadTwoPairs(inTable, i[0], i[2]));
        const Vf v = reinterpret_cast<Vf>(pairs);
        outValue = __builtin_shufflevector(v, v, 0, 0, 2, 2, 4, 4, 6, 6);
        outStep = __builtin_shufflevector(v, v, 1, 1, 3, 3, 5, 5, 7, 7);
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
    __attribute__((target("avx2"))) static void Max(const Vf& inA, const Vf& inB, Vf& outMax)
    {
        outMax =
            reinterpret_cast<Vf>(_mm256_max_ps(reinterpret_cast<__m256>(inA), reinterpret_cast<__m256>(inB)));
    }
    __attribute__((target("avx2"))) static void Min(const Vf& inA, const Vf& inB, Vf& outMin)
    {
        outMin =
            reinterpret_cast<Vf>(_mm256_min_ps(reinterpret_cast<__m256>(inA), reinterpret_cast<__m256>(inB)));
    }
    __attribute__((target("avx2"))) static void Abs(const Vf& inV, Vf& outAbs)
    {
        outAbs = reinterpret_cast<Vf>(reinterpret_cast<Vi>(inV) & 0x7fffffff);
    }
    __attribute__((target("avx2"))) static void SignedOne(const Vf& inV, Vf& outOne)
    {
        // The blend takes -1 where the sign bit of v is set.
        outOne = reinterpret_cast<Vf>(
            _mm256_blendv_ps(_mm256_set1_ps(1.0f), _mm256_set1_ps(-1.0f), reinterpret_cast<__m256>(inV)));
    }
};
} // namespace

// flatten pulls every helper into the one function, compiled for this instruction set; the blocks with
// a sidechain and the short blocks have functions of their own, chosen in the entry points
// (DemoGain_HasKey and DemoGain_IsShortBlock say why).
namespace
{
__attribute__((target("avx2"), flatten, noinline)) void
DemoGain_ProcessMonoShortPlainAvx2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessShortFastBlock<SDemoGain_IsaAvx2, 1>(ioContext);
}

__attribute__((target("avx2"), flatten, noinline)) void
DemoGain_ProcessMonoLongPlainAvx2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessLongFastBlock<SDemoGain_IsaAvx2, 1>(ioContext);
}

__attribute__((target("avx2"), flatten, noinline)) void
DemoGain_ProcessStereoShortPlainAvx2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessShortFastBlock<SDemoGain_IsaAvx2, 2>(ioContext);
}

// The longer stereo blocks take the function that holds every schedule, as before the short ones had
// their own: in a function of their own (DemoGain_ProcessLongFastBlock) GCC allocated the pipeline's
// registers otherwise, and the LV2 plug-in's long stereo blocks took longer (Bench/Chain/NOTES.md).
__attribute__((target("avx2"), flatten, noinline)) void
DemoGain_ProcessStereoLongPlainAvx2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessPlainFastBlock<SDemoGain_IsaAvx2, 2>(ioContext);
}

// Stereo blocks too short for the halves (up to 20 frames) take the function with every schedule but the
// halves: beside the halves' loops, which never run at their length, GCC gave their loops more
// instructions and they took longer.
__attribute__((target("avx2"), flatten, noinline)) void
DemoGain_ProcessStereoUnsplitAvx2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessUnsplitFastBlock<SDemoGain_IsaAvx2, 2>(ioContext);
}

__attribute__((target("avx2"), flatten, noinline)) void
DemoGain_ProcessMonoKeyedAvx2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessKeyedFastBlock<SDemoGain_IsaAvx2, 1>(ioContext);
}

__attribute__((target("avx2"), flatten, noinline)) void
DemoGain_ProcessStereoKeyedAvx2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessKeyedFastBlock<SDemoGain_IsaAvx2, 2>(ioContext);
}
} // namespace

__attribute__((target("avx2"))) void DemoGain_ProcessMonoAvx2(SDemoGain_Alg_Context& ioContext)
{
    if (DemoGain_HasKey<1>(ioContext))
        DemoGain_ProcessMonoKeyedAvx2(ioContext);
    else if (DemoGain_IsShortBlock<SDemoGain_IsaAvx2, 1>(ioContext))
        DemoGain_ProcessMonoShortPlainAvx2(ioContext);
    else
        DemoGain_ProcessMonoLongPlainAvx2(ioContext);
}

__attribute__((target("avx2"))) void DemoGain_ProcessStereoAvx2(SDemoGain_Alg_Context& ioContext)
{
    if (DemoGain_HasKey<2>(ioContext))
        DemoGain_ProcessStereoKeyedAvx2(ioContext);
    else if (DemoGain_IsUnsplitBlock<SDemoGain_IsaAvx2, 2>(ioContext))
        DemoGain_ProcessStereoUnsplitAvx2(ioContext);
    else if (DemoGain_IsShortBlock<SDemoGain_IsaAvx2, 2>(ioContext))
        DemoGain_ProcessStereoShortPlainAvx2(ioContext);
    else
        DemoGain_ProcessStereoLongPlainAvx2(ioContext);
}
