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

const SDemoGain_ParameterInfo kDemoGain_Parameters[kDemoGain_NumParameters] = {
    {cDemoGain_BypassID, "Master Bypass", true, 0.0f, 2},
    {cDemoGain_GainID, "Gain", false, 0.5f, 131},
    {cDemoGain_HPID, "HP", false, 0.0f, 2},
    {cDemoGain_BandID, "Band", false, 0.0f, 2},
    {cDemoGain_AtkID, "Atk", false, 0.5f, 131},
    {cDemoGain_RlsID, "Rls", false, 0.5f, 131},
    {cDemoGain_ASwID, "Auto", false, 0.0f, 2},
    {cDemoGain_UKID, "UK", false, 0.0f, 2},
    {cDemoGain_VolumeID, "Vol", false, 0.5f, 131},
    {cDemoGain_HotID, "Hot", false, 0.07f, 131},
    {cDemoGain_RatioID, "Ratio", false, 0.5f, 8},
    {cDemoGain_MixID, "Mix", false, 0.0f, 131},
    {cDemoGain_HSwID, "HarmSw", false, 0.0f, 2},
    {cDemoGain_LinkSwID, "LinkSw", false, 0.0f, 2},
};

namespace
{
enum class EPacketBuilder
{
    SingleValue,
    Gain,
    Decay,
    TimeConsts
};

struct SPacketRegistration
{
    const char* mID;
    AAX_CFieldIndex mField;
    EPacketBuilder mBuilder;
};

// Which parameter drives which context field, in registration order. The four
// time parameters share the packet of field 16.
const SPacketRegistration kPacketRegistrations[] = {
    {cDemoGain_BypassID, eAlgFieldID_Bypass, EPacketBuilder::SingleValue},
    {cDemoGain_GainID, eAlgFieldID_GainDB, EPacketBuilder::Gain},
    {cDemoGain_VolumeID, eAlgFieldID_VolumeDB, EPacketBuilder::Decay},
    {cDemoGain_HPID, eAlgFieldID_HP, EPacketBuilder::SingleValue},
    {cDemoGain_BandID, eAlgFieldID_Band, EPacketBuilder::SingleValue},
    {cDemoGain_ASwID, eAlgFieldID_ASw, EPacketBuilder::SingleValue},
    {cDemoGain_HotID, eAlgFieldID_Hot, EPacketBuilder::SingleValue},
    {cDemoGain_MixID, eAlgFieldID_Mix, EPacketBuilder::SingleValue},
    {cDemoGain_AtkID, eAlgFieldID_AttackCoef, EPacketBuilder::TimeConsts},
    {cDemoGain_RlsID, eAlgFieldID_AttackCoef, EPacketBuilder::TimeConsts},
    {cDemoGain_RatioID, eAlgFieldID_AttackCoef, EPacketBuilder::TimeConsts},
    {cDemoGain_UKID, eAlgFieldID_AttackCoef, EPacketBuilder::TimeConsts},
    {cDemoGain_HSwID, eAlgFieldID_HSw, EPacketBuilder::SingleValue},
    {cDemoGain_LinkSwID, eAlgFieldID_LinkSw, EPacketBuilder::SingleValue},
};

} // namespace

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

    for (const SPacketRegistration& registration : kPacketRegistrations)
    {
        switch (registration.mBuilder)
        {
        case EPacketBuilder::SingleValue:
            mPacketDispatcher.RegisterPacket(registration.mID, registration.mField);
            break;
        case EPacketBuilder::Gain:
            mPacketDispatcher.RegisterPacket(registration.mID, registration.mField, this,
                                             &DemoGain_Parameters::UpdatePacket_Gain);
            break;
        case EPacketBuilder::Decay:
            mPacketDispatcher.RegisterPacket(registration.mID, registration.mField, this,
                                             &DemoGain_Parameters::UpdatePacket_Decay);
            break;
        case EPacketBuilder::TimeConsts:
            mPacketDispatcher.RegisterPacket(registration.mID, registration.mField, this,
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

AAX_Result DemoGain_Parameters::UpdatePacket_DecibelAndLinear(AAX_CPacket& ioPacket,
                                                              const char* inParameterID,
                                                              AAX_CFieldIndex inLinearField)
{
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID(inParameterID);
    float value = 0.0f;
    if (!parameter || !parameter->GetValueAsFloat(&value)) return AAX_SUCCESS;

    const float decibels = DemoGain_DecibelsFromParam(value);
    *ioPacket.GetPtr<float>() = decibels;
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
    if (!atk || !rls || !ratio || !uk || !atk->GetValueAsFloat(&a) || !rls->GetValueAsFloat(&r) ||
        !ratio->GetValueAsFloat(&q) || !uk->GetValueAsFloat(&u))
        return AAX_SUCCESS;

    AAX_IController* controller = Controller();
    float sampleRate = 0.0f;
    controller->GetSampleRate(&sampleRate);
    const SDemoGain_TimeConsts tc = DemoGain_ComputeTimeConsts(a, r, q, u, sampleRate);

    const auto post = [controller](AAX_CFieldIndex inField, const float& inValue)
    { controller->PostPacket(inField, &inValue, sizeof inValue); };
    post(eAlgFieldID_ReleaseCoef, tc.m_fRelease);
    post(eAlgFieldID_SlowCoef, tc.m_fSlow);
    post(eAlgFieldID_Threshold, tc.m_fThreshold);
    post(eAlgFieldID_CurveC0, tc.m_fCurve[0]);
    post(eAlgFieldID_CurveC1, tc.m_fCurve[1]);
    post(eAlgFieldID_CurveC2, tc.m_fCurve[2]);
    post(eAlgFieldID_CurveC3, tc.m_fCurve[3]);
    post(eAlgFieldID_Atk, a);
    post(eAlgFieldID_Rls, r);
    post(eAlgFieldID_Ratio, q);
    post(eAlgFieldID_UK, u);

    *ioPacket.GetPtr<float>() = tc.m_fAttack;
    return AAX_SUCCESS;
}
