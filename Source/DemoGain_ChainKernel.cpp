// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Which chain the process functions run: the widest fast variant this processor runs, chosen once while
// the module loads. Where the fast chain is not built (off x86, or with GROLT_FAST_CHAIN off) the
// reference chain is the only variant.
#include "DemoGain_Alg.h"

#ifndef DEMOGAIN_FAST_CHAIN
#error "the build says whether the fast chain is built (DEMOGAIN_FAST_CHAIN 0 or 1)"
#endif

#if DEMOGAIN_FAST_CHAIN
#include "FastChain/DemoGain_FastKernels.h"
#endif

#include <cstddef>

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
DEMOGAIN_CHECK_FIELD(m_pSideChainIndex, eAlgFieldID_SideChain);
#undef DEMOGAIN_CHECK_FIELD
static_assert(sizeof(SDemoGain_Alg_Context) == static_cast<size_t>(eAlgFieldID_Count) * sizeof(void*),
              "the context must hold exactly one pointer per field");

// Ask this before running a given variant, because DemoGain_ChainKernelFor and
// DemoGain_ProcessBlockWith do not ask it themselves.
bool DemoGain_IsChainIsaSupported(EDemoGain_ChainIsa inIsa)
{
    switch (inIsa)
    {
    case eChainIsa_Reference:
        return true;
#if DEMOGAIN_FAST_CHAIN
    // The processor, and the system, which must save the wider registers.
    case eChainIsa_Sse2:
        // SSE2 belongs to the base instruction set of x86-64, so there is nothing to query.
        return true;
    case eChainIsa_Avx2:
        // The query below reads processor data that a runtime constructor fills in. This function
        // also runs during static initialization, possibly before that constructor, so the data is
        // set up explicitly first.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    case eChainIsa_Avx512:
        __builtin_cpu_init();
        // All four subsets are required together. A processor that has only avx512f is refused
        // here, and the picker goes on to AVX2.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
#endif
    // When the fast chain is not built, its enum values land here too and count as unsupported.
    default:
        return false;
    }
}

// Maps a variant to its mono and stereo functions without looking at the processor.
SDemoGain_ChainKernel DemoGain_ChainKernelFor(EDemoGain_ChainIsa inIsa)
{
    switch (inIsa)
    {
#if DEMOGAIN_FAST_CHAIN
    case eChainIsa_Sse2:
        return {inIsa, &DemoGain_ProcessMonoSse2, &DemoGain_ProcessStereoSse2};
    case eChainIsa_Avx2:
        return {inIsa, &DemoGain_ProcessMonoAvx2, &DemoGain_ProcessStereoAvx2};
    case eChainIsa_Avx512:
        return {inIsa, &DemoGain_ProcessMonoAvx512, &DemoGain_ProcessStereoAvx512};
#endif
    default:
        // The result names the reference variant rather than inIsa, so a caller can tell from it
        // that the request fell back.
        return {eChainIsa_Reference, &DemoGain_ProcessReferenceMonoBlock,
                &DemoGain_ProcessReferenceStereoBlock};
    }
}

namespace
{
SDemoGain_ChainKernel DemoGain_PickChainKernel()
{
    // Counting down finds the widest variant first, which relies on the enum running from the
    // reference at the bottom to the widest just below eChainIsa_Count. The reference itself is
    // left out of the loop because it needs no test.
    for (int32_t isa = eChainIsa_Count - 1; isa > eChainIsa_Reference; --isa)
        if (DemoGain_IsChainIsaSupported(static_cast<EDemoGain_ChainIsa>(isa)))
            return DemoGain_ChainKernelFor(static_cast<EDemoGain_ChainIsa>(isa));
    return DemoGain_ChainKernelFor(eChainIsa_Reference);
}
} // namespace

// Chosen once while the module loads, before any instance exists; the audio thread only reads it.
const SDemoGain_ChainKernel kDemoGain_ChainKernel = DemoGain_PickChainKernel();

// Runs one block through a chosen variant instead of the one picked at load. The caller must make
// sure the processor supports it.
void DemoGain_ProcessBlockWith(EDemoGain_ChainIsa inIsa, int32_t inChannels, SDemoGain_Alg_Context& ioContext)
{
    // A channel count other than 2 takes the mono function.
    const SDemoGain_ChainKernel kernel = DemoGain_ChainKernelFor(inIsa);
    (inChannels == 2 ? kernel.m_pStereo : kernel.m_pMono)(ioContext);
}
