// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Description of one algorithm component: the fields of its context, its
// meters and its process procedures. Implemented by the host.
#pragma once

#include "AAX.h"

// Lets a plug-in tell the host how an algorithm's context is laid out and which functions process
// it. Audio, meters, ports and private data are each tied to a context field by its index, and a
// property map obtained here accompanies each process procedure. Native procedures are given as
// function pointers, and a typed overload converts a component's own function to the common
// pointer type.
class AAX_IPropertyMap;

class AAX_IComponentDescriptor
{
public:
    virtual ~AAX_IComponentDescriptor() = default;
    virtual AAX_Result Clear() = 0;
    virtual AAX_Result AddAudioIn(AAX_CFieldIndex inFieldIndex) = 0;
    virtual AAX_Result AddAudioOut(AAX_CFieldIndex inFieldIndex) = 0;
    virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex inFieldIndex) = 0;
    virtual AAX_Result AddSampleRate(AAX_CFieldIndex inFieldIndex) = 0;
    virtual AAX_Result AddMeters(AAX_CFieldIndex inFieldIndex, const AAX_CTypeID* inMeterIDs,
                                 uint32_t inMeterCount) = 0;
    virtual AAX_Result AddDataInPort(AAX_CFieldIndex inFieldIndex, uint32_t inPacketSize,
                                     AAX_EDataInPortType inPortType) = 0;
    virtual AAX_Result AddPrivateData(AAX_CFieldIndex inFieldIndex, int32_t inDataSize,
                                      uint32_t inOptions) = 0;
    // A sidechain input the host may connect. The field points to a 32-bit integer: the position in
    // the audio-in field's array of channel pointers where the host put the sidechain's channels
    // (as many as the component's input has, after the main input's), or 0 while nothing is
    // connected, which points the sidechain at the main input itself.
    virtual AAX_Result AddSideChainIn(AAX_CFieldIndex inFieldIndex) = 0;
    // The map belongs to the descriptor; it stays valid for the descriptor's life.
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc inProcessProc, AAX_IPropertyMap* inProperties,
                                             AAX_CInstanceInitProc inInstanceInitProc,
                                             AAX_CBackgroundProc inBackgroundProc) = 0;
    virtual AAX_Result AddProcessProc_TI(const char* inDLLFileName, const char* inProcessProcSymbol,
                                         AAX_IPropertyMap* inProperties, const char* inInstanceInitProcSymbol,
                                         const char* inBackgroundProcSymbol) = 0;

    // Typed registration of a component's own process function.
    template <typename TContext>
    AAX_Result AddProcessProc_Native(void (*inProcessProc)(TContext* const[], const void*),
                                     AAX_IPropertyMap* inProperties,
                                     AAX_CInstanceInitProc inInstanceInitProc = nullptr,
                                     AAX_CBackgroundProc inBackgroundProc = nullptr)
    {
        // The cast argument selects the virtual overload, so this does not recurse. The cast also
        // drops TContext: nothing here checks that its layout matches the fields described. A
        // class that overrides the virtual hides this template by name, so call it through the
        // interface type.
        return AddProcessProc_Native(reinterpret_cast<AAX_CProcessProc>(inProcessProc), inProperties,
                                     inInstanceInitProc, inBackgroundProc);
    }
};
