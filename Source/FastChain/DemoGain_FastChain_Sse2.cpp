// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The fast chain for SSE2, the x86-64 baseline: four lanes.
#include "DemoGain_FastChain.h"
#include "DemoGain_FastKernels.h"

namespace
{
struct SDemoGain_IsaSse2
{
    static constexpr int32_t kWidth = 4;
    // Whether stage B skips the clipper level for inputs surely under the knee (DemoGain_ClipperInputs).
    static constexpr bool kSkipsQuietClipperLevel = true;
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
    // Lanes 2j and 2j + 1 hold the same index: each pair read once, for both lanes.
    static void GatherPairsOfEqualLanes(const SDemoGain_TablePair* inTable, const Vi& inIndex, Vf& outValue,
                                        Vf& outStep)
    {
        for (int32_t l = 0; l < kWidth; l += 2)
        {
            outValue[l] = outValue[l + 1] = inTable[inIndex[l]].m_fValue;
            outStep[l] = outStep[l + 1] = inTable[inIndex[l]].m_fStep;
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
    static void Max(const Vf& inA, const Vf& inB, Vf& outMax)
    {
        outMax =
            reinterpret_cast<Vf>(_mm_max_ps(reinterpret_cast<__m128>(inA), reinterpret_cast<__m128>(inB)));
    }
    static void Min(const Vf& inA, const Vf& inB, Vf& outMin)
    {
        outMin =
            reinterpret_cast<Vf>(_mm_min_ps(reinterpret_cast<__m128>(inA), reinterpret_cast<__m128>(inB)));
    }
    static void Abs(const Vf& inV, Vf& outAbs)
    {
        outAbs = reinterpret_cast<Vf>(reinterpret_cast<Vi>(inV) & 0x7fffffff);
    }
    static void SignedOne(const Vf& inV, Vf& outOne)
    {
        outOne = reinterpret_cast<Vf>(
            _mm_or_ps(_mm_and_ps(reinterpret_cast<__m128>(inV), _mm_set1_ps(-0.0f)), _mm_set1_ps(1.0f)));
    }
};
} // namespace

// flatten pulls every helper into the one function, compiled for this instruction set; the blocks with
// a sidechain and the short blocks have functions of their own, chosen in the entry points
// (DemoGain_HasKey and DemoGain_IsShortBlock say why).
namespace
{
[[gnu::flatten, gnu::noinline]] void DemoGain_ProcessMonoShortPlainSse2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessShortFastBlock<SDemoGain_IsaSse2, 1>(ioContext);
}

[[gnu::flatten, gnu::noinline]] void DemoGain_ProcessMonoLongPlainSse2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessLongFastBlock<SDemoGain_IsaSse2, 1>(ioContext);
}

[[gnu::flatten, gnu::noinline]] void DemoGain_ProcessStereoShortPlainSse2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessShortFastBlock<SDemoGain_IsaSse2, 2>(ioContext);
}

[[gnu::flatten, gnu::noinline]] void DemoGain_ProcessStereoLongPlainSse2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessLongFastBlock<SDemoGain_IsaSse2, 2>(ioContext);
}

[[gnu::flatten, gnu::noinline]] void DemoGain_ProcessMonoKeyedSse2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessKeyedFastBlock<SDemoGain_IsaSse2, 1>(ioContext);
}

[[gnu::flatten, gnu::noinline]] void DemoGain_ProcessStereoKeyedSse2(SDemoGain_Alg_Context& ioContext)
{
    DemoGain_ProcessKeyedFastBlock<SDemoGain_IsaSse2, 2>(ioContext);
}
} // namespace

void DemoGain_ProcessMonoSse2(SDemoGain_Alg_Context& ioContext)
{
    if (DemoGain_HasKey<1>(ioContext))
        DemoGain_ProcessMonoKeyedSse2(ioContext);
    else if (DemoGain_IsShortBlock<SDemoGain_IsaSse2, 1>(ioContext))
        DemoGain_ProcessMonoShortPlainSse2(ioContext);
    else
        DemoGain_ProcessMonoLongPlainSse2(ioContext);
}

void DemoGain_ProcessStereoSse2(SDemoGain_Alg_Context& ioContext)
{
    if (DemoGain_HasKey<2>(ioContext))
        DemoGain_ProcessStereoKeyedSse2(ioContext);
    else if (DemoGain_IsShortBlock<SDemoGain_IsaSse2, 2>(ioContext))
        DemoGain_ProcessStereoShortPlainSse2(ioContext);
    else
        DemoGain_ProcessStereoLongPlainSse2(ioContext);
}
