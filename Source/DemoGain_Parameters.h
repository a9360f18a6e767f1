// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The effect's parameter model: fourteen automatable parameters, the packet
// handlers that turn them into coefficients, and the reset of the private state.
#pragma once

#include "AAX_CEffectParameters.h"
#include "DemoGain_Defs.h"
#include "DemoGain_ParametersTable.h"

class AAX_IEffectParameters;

class DemoGain_Parameters : public AAX_CEffectParameters
{
public:
    DemoGain_Parameters() = default;
    ~DemoGain_Parameters() override = default;

    // Registered in the description as the factory of the effect-parameters object.
    static AAX_IEffectParameters* AAX_CALLBACK Create();

    // Host thread that prepares the instance: initialises private-data field 29.
    AAX_Result ResetFieldData(AAX_CFieldIndex inFieldIndex, void* outData,
                              uint32_t inDataSize) const override;

    // Coefficient thread (inside GenerateCoefficients): each builds its packet and posts derived fields.
    AAX_Result UpdatePacket_Gain(AAX_CPacket& ioPacket);
    AAX_Result UpdatePacket_Decay(AAX_CPacket& ioPacket);
    AAX_Result UpdatePacket_TimeConsts(AAX_CPacket& ioPacket);

protected:
    // Called by the base's Initialize once the host interfaces exist.
    AAX_Result EffectInit() override;

private:
    AAX_Result UpdatePacket_DecibelAndLinear(AAX_CPacket& ioPacket, const char* inParameterID,
                                             AAX_CFieldIndex inLinearField);
};
