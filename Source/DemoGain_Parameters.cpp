// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "DemoGain_Parameters.h"

#include "AAX_CBinaryDisplayDelegate.h"
#include "AAX_CBinaryTaperDelegate.h"
#include "AAX_CLinearTaperDelegate.h"
#include "AAX_CNumberDisplayDelegate.h"
#include "AAX_CParameter.h"
#include "AAX_IController.h"
#include "DemoGain_Alg.h"
#include "DemoGain_Coefficients.h"

#include <iterator>

namespace
{
// The order of the packet registrations; each row of the table says its field and builder. The four
// time parameters share the packet of field 16.
const char* const kPacketRegistrationOrder[] = {
    cDemoGain_BypassID, cDemoGain_GainID, cDemoGain_VolumeID, cDemoGain_HPID,     cDemoGain_BandID,
    cDemoGain_ASwID,    cDemoGain_HotID,  cDemoGain_MixID,    cDemoGain_AtkID,    cDemoGain_RlsID,
    cDemoGain_RatioID,  cDemoGain_UKID,   cDemoGain_HSwID,    cDemoGain_LinkSwID,
};
static_assert(std::size(kPacketRegistrationOrder) == kDemoGain_NumParameters);
} // namespace

// The host receives ownership of the new object. DemoGain_Describe.cpp registers this function as
// the parameters factory.
AAX_IEffectParameters* AAX_CALLBACK DemoGain_Parameters::Create()
{
    return new DemoGain_Parameters();
}

AAX_Result DemoGain_Parameters::EffectInit()
{
    for (const SDemoGain_ParameterInfo& info : kDemoGain_Parameters)
    {
        AAX_IParameter* parameter = nullptr;
        if (info.mIsBool)
            parameter = new AAX_CParameter<bool>(info.mID, AAX_CString(info.mName), info.mDefault > 0.5f,
                                                 AAX_CBinaryTaperDelegate<bool>(),
                                                 AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
        else
            parameter = new AAX_CParameter<float>(info.mID, AAX_CString(info.mName), info.mDefault,
                                                  AAX_CLinearTaperDelegate<float, 0>(0.0f, 1.0f),
                                                  AAX_CNumberDisplayDelegate<float, 2, 0>(), true);
        parameter->SetNumberOfSteps(info.mNumSteps);
        if (info.mIsBool) parameter->SetType(AAX_eParameterType_Discrete);
        mParameterManager.AddParameter(parameter);
    }

    for (const char* id : kPacketRegistrationOrder)
    {
        const SDemoGain_ParameterInfo& info = *DemoGain_FindParameter(id);
        switch (info.mBuilder)
        {
        case EDemoGain_PacketBuilder::SingleValue:
            mPacketDispatcher.RegisterPacket(info.mID, info.mPacketField);
            break;
        case EDemoGain_PacketBuilder::Gain:
            mPacketDispatcher.RegisterPacket(info.mID, info.mPacketField, this,
                                             &DemoGain_Parameters::UpdatePacket_Gain);
            break;
        case EDemoGain_PacketBuilder::Decay:
            mPacketDispatcher.RegisterPacket(info.mID, info.mPacketField, this,
                                             &DemoGain_Parameters::UpdatePacket_Decay);
            break;
        case EDemoGain_PacketBuilder::TimeConsts:
            mPacketDispatcher.RegisterPacket(info.mID, info.mPacketField, this,
                                             &DemoGain_Parameters::UpdatePacket_TimeConsts);
            break;
        }
    }
    return AAX_SUCCESS;
}

AAX_Result DemoGain_Parameters::ResetFieldData(AAX_CFieldIndex inFieldIndex, void* outData,
                                               uint32_t inDataSize) const
{
    if (inFieldIndex != eAlgFieldID_State) return AAX_ERROR_INVALID_FIELD_INDEX;

    const uint32_t numRecords = inDataSize / uint32_t(sizeof(SDemoGain_Alg_State));
    if (numRecords > 0 && !outData) return AAX_ERROR_NULL_OBJECT;

    float sampleRate = 0.0f;
    if (const AAX_IController* controller = Controller()) controller->GetSampleRate(&sampleRate);
    // No coefficient means anything at another rate (the description names the rates): the records
    // are left as they are.
    if (numRecords > 0 && !DemoGain_IsSampleRateSupported(sampleRate)) return AAX_ERROR_INVALID_ARGUMENT;

    // Only whole records are reset; a tail shorter than a record is left alone.
    SDemoGain_Alg_State* records = static_cast<SDemoGain_Alg_State*>(outData);
    for (uint32_t i = 0; i < numRecords; ++i)
        DemoGain_InitAlgState(records[i], sampleRate);
    return AAX_SUCCESS;
}

// Shared by Gain and Volume, which each occupy a pair of fields, one in dB and one linear. The dB
// value travels in the packet supplied by the dispatcher, so the caller's registration decides its
// field; only the linear field has to be passed in.
AAX_Result DemoGain_Parameters::UpdatePacket_DecibelAndLinear(AAX_CPacket& ioPacket,
                                                              const char* inParameterID,
                                                              AAX_CFieldIndex inLinearField)
{
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID(inParameterID);
    float value = 0.0f;
    // When the value cannot be read, the packet is left unwritten and the linear field is not
    // posted.
    if (!parameter || !parameter->GetValueAsFloat(&value)) return AAX_SUCCESS;

    const float decibels = DemoGain_DecibelsFromParam(value);
    *ioPacket.GetPtr<float>() = decibels;
    // Derived from the decibels just stored, so the two fields agree: a value of 0.75 gives 10 dB
    // and a factor of about 3.162.
    const float linear = DemoGain_LinearFromDecibels(decibels);
    Controller()->PostPacket(inLinearField, &linear, sizeof linear);
    return AAX_SUCCESS;
}

AAX_Result DemoGain_Parameters::UpdatePacket_Gain(AAX_CPacket& ioPacket)
{
    return UpdatePacket_DecibelAndLinear(ioPacket, cDemoGain_GainID, eAlgFieldID_GainLin);
}

AAX_Result DemoGain_Parameters::UpdatePacket_Decay(AAX_CPacket& ioPacket)
{
    return UpdatePacket_DecibelAndLinear(ioPacket, cDemoGain_VolumeID, eAlgFieldID_VolumeLin);
}

AAX_Result DemoGain_Parameters::UpdatePacket_TimeConsts(AAX_CPacket& ioPacket)
{
    const AAX_IParameter* atk = mParameterManager.GetParameterByID(cDemoGain_AtkID);
    const AAX_IParameter* rls = mParameterManager.GetParameterByID(cDemoGain_RlsID);
    const AAX_IParameter* ratio = mParameterManager.GetParameterByID(cDemoGain_RatioID);
    const AAX_IParameter* uk = mParameterManager.GetParameterByID(cDemoGain_UKID);
    float a = 0.0f, r = 0.0f, q = 0.0f, u = 0.0f;
    // All four values must be readable before anything is posted, so the chain does not receive
    // coefficients computed from a mixture of real values and zeros.
    if (!atk || !rls || !ratio || !uk || !atk->GetValueAsFloat(&a) || !rls->GetValueAsFloat(&r) ||
        !ratio->GetValueAsFloat(&q) || !uk->GetValueAsFloat(&u))
        return AAX_SUCCESS;

    AAX_IController* controller = Controller();
    float sampleRate = 0.0f;
    // The coefficients hold for this rate only, since DemoGain_ComputeTimeConsts scales them by
    // 48000 / rate.
    controller->GetSampleRate(&sampleRate);
    const SDemoGain_TimeConsts tc = DemoGain_ComputeTimeConsts(a, r, q, u, sampleRate);

    // Takes the value by reference because PostPacket needs an address and a size; the size is
    // that of one float, as declared for the ports.
    const auto post = [controller](AAX_CFieldIndex inField, const float& inValue)
    { controller->PostPacket(inField, &inValue, sizeof inValue); };
    // The attack coefficient is missing from this list because it belongs to the registered field
    // and goes into ioPacket at the end.
    post(eAlgFieldID_ReleaseCoef, tc.m_fRelease);
    post(eAlgFieldID_SlowCoef, tc.m_fSlow);
    post(eAlgFieldID_Threshold, tc.m_fThreshold);
    post(eAlgFieldID_CurveC0, tc.m_fCurve[0]);
    post(eAlgFieldID_CurveC1, tc.m_fCurve[1]);
    post(eAlgFieldID_CurveC2, tc.m_fCurve[2]);
    post(eAlgFieldID_CurveC3, tc.m_fCurve[3]);
    // The unconverted values have fields of their own, but these four parameters are registered
    // for the attack field, so this is where those fields get updated.
    post(eAlgFieldID_Atk, a);
    post(eAlgFieldID_Rls, r);
    post(eAlgFieldID_Ratio, q);
    post(eAlgFieldID_UK, u);

    *ioPacket.GetPtr<float>() = tc.m_fAttack;
    return AAX_SUCCESS;
}
