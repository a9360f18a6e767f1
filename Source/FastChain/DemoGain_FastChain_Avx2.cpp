// The fast chain for AVX2: eight lanes and 64-bit gathers for the table pairs. Only the functions marked
// for AVX2 use its instructions, so the rest of this unit runs anywhere.
#include "DemoGain_FastChain.h"
#include "DemoGain_FastKernels.h"

namespace
{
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
} // namespace

// flatten pulls every helper into the one function, compiled for this instruction set.
__attribute__((target("avx2"), flatten)) void DemoGain_ProcessMonoAvx2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessFastBlock<SDemoGain_IsaAvx2, 1>(ioContext);
}

__attribute__((target("avx2"), flatten)) void DemoGain_ProcessStereoAvx2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessFastBlock<SDemoGain_IsaAvx2, 2>(ioContext);
}
