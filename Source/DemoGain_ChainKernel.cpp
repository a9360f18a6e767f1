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

bool DemoGain_IsChainIsaSupported(EDemoGain_ChainIsa inIsa)
{
    switch (inIsa)
    {
    case eChainIsa_Reference:
        return true;
#if DEMOGAIN_FAST_CHAIN
    // The processor, and the system, which must save the wider registers.
    case eChainIsa_Sse2:
        return true;
    case eChainIsa_Avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    case eChainIsa_Avx512:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
#endif
    default:
        return false;
    }
}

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
        return {eChainIsa_Reference, &DemoGain_ProcessReferenceMonoBlock,
                &DemoGain_ProcessReferenceStereoBlock};
    }
}

namespace
{
SDemoGain_ChainKernel DemoGain_PickChainKernel()
{
    for (int32_t isa = eChainIsa_Count - 1; isa > eChainIsa_Reference; --isa)
        if (DemoGain_IsChainIsaSupported(static_cast<EDemoGain_ChainIsa>(isa)))
            return DemoGain_ChainKernelFor(static_cast<EDemoGain_ChainIsa>(isa));
    return DemoGain_ChainKernelFor(eChainIsa_Reference);
}
} // namespace

// Chosen once while the module loads, before any instance exists; the audio thread only reads it.
const SDemoGain_ChainKernel kDemoGain_ChainKernel = DemoGain_PickChainKernel();

void DemoGain_ProcessBlockWith(EDemoGain_ChainIsa inIsa, int32_t inChannels, SDemoGain_Alg_Context& ioContext)
{
    const SDemoGain_ChainKernel kernel = DemoGain_ChainKernelFor(inIsa);
    (inChannels == 2 ? kernel.m_pStereo : kernel.m_pMono)(ioContext);
}
