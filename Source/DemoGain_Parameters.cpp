#include "DemoGain_Parameters.h"

#include "AAX_CBinaryDisplayDelegate.h"
#include "AAX_CBinaryTaperDelegate.h"
#include "AAX_CLinearTaperDelegate.h"
#include "AAX_CNumberDisplayDelegate.h"
#include "AAX_CParameter.h"
#include "AAX_IController.h"
#include "DemoGain_Alg.h"

#include <cmath>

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

// The eight gain curves: each coefficient is slope * m + offset, where m is
// the shape value taken from attack and release.
struct SCurveTerm
{
    float mSlope;
    float mOffset;
};

const SCurveTerm kGainCurves[8][4] = {
    {{-0.043988492f, -0.05987816f},
     {-0.81804353f, 1.6369839f},
     {1.962162f, -1.7847449f},
     {-1.112896f, 0.71746075f}},
    {{0.039812393f, 0.016881654f},
     {1.6467217f, -0.2675606f},
     {-2.6722722f, 1.1747508f},
     {1.1952758f, -0.59919924f}},
    {{-0.07969572f, -0.0008929357f},
     {1.9000784f, -0.084337234f},
     {-2.802293f, 0.8503855f},
     {1.2028837f, -0.4429555f}},
    {{-0.047351893f, -0.034703087f},
     {1.7675618f, 0.28932056f},
     {-2.6075072f, 0.26904505f},
     {1.1363438f, -0.19598596f}},
    {{-0.09856507f, -0.040035877f},
     {1.6908981f, 0.2950281f},
     {-2.4604607f, 0.4421936f},
     {1.1004055f, -0.35637423f}},
    {{-0.013766035f, -0.11097344f},
     {1.0392646f, 1.4713398f},
     {-1.7035922f, -1.2622818f},
     {0.8287389f, 0.39486742f}},
    {{-0.05280383f, -0.083658814f},
     {0.70849943f, 0.6779145f},
     {-0.9385789f, 0.20369117f},
     {0.40077198f, -0.35370582f}},
    {{-0.03532383f, -0.13036828f},
     {0.7548269f, 1.6672131f},
     {-1.2241096f, -1.4573376f},
     {0.64564085f, 0.42183533f}},
};

constexpr float kThresholdDB = -30.0f;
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

    // 0..1 spans -20..+20 dB; the chain multiplies by the linear factor.
    const float decibels = value * 40.0f + (-20.0f);
    *ioPacket.GetPtr<float>() = decibels;
    const float linear = exp10f(decibels * 0.05f);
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
    // Time constants are defined at 48 kHz and scaled to the actual rate.
    const float k = 48000.0f / sampleRate;

    const float a4 = sqrtf(sqrtf(a));
    const float attack = expf((0.050793156f * a4 + (-0.051293306f)) * k);

    // Release shape 7.3841 r - 26.2 r^2 + 47.23 r^3 - 40.9175 r^4 + 13.495 r^5.
    const float r2 = r * r;
    const float shape = ((((-26.2f * r2) + 7.3841f * r) + (47.23f * r) * r2) + (-40.9175f * r2) * r2) +
                        ((13.495f * r2) * r2) * r;
    float releaseBase = 0.00087994337f * shape + 0.9991f;

    const float m = 1.0f - (1.0f - r) * a;
    float slowBase = 0.9999f;
    float attackToSend = attack;

    int32_t curve = static_cast<int32_t>(q * 7.0f + 0.5f);
    if (curve < 1 || curve > 7) curve = 0;
    float coefficients[4];
    for (int i = 0; i < 4; ++i)
        coefficients[i] = kGainCurves[curve][i].mSlope * m + kGainCurves[curve][i].mOffset;

    // Curve 5 is the slow one; curve 7 takes its attack per sample, unscaled.
    if (curve == 5)
    {
        releaseBase = 9.7990036e-5f * shape + 0.9999f;
        slowBase = 0.99998f;
    }
    else if (curve == 7)
        attackToSend = a4 * 0.399f + 0.6f;

    if (0.5f < u) releaseBase = 0.99991f * releaseBase;

    const float release = expf(logf(releaseBase) * k);
    const float slow = expf(logf(slowBase) * k);
    const float threshold = kThresholdDB;

    const auto post = [controller](AAX_CFieldIndex inField, const float& inValue)
    { controller->PostPacket(inField, &inValue, sizeof inValue); };
    post(eAlgFieldID_ReleaseCoef, release);
    post(eAlgFieldID_SlowCoef, slow);
    post(eAlgFieldID_Threshold, threshold);
    post(eAlgFieldID_CurveC0, coefficients[0]);
    post(eAlgFieldID_CurveC1, coefficients[1]);
    post(eAlgFieldID_CurveC2, coefficients[2]);
    post(eAlgFieldID_CurveC3, coefficients[3]);
    post(eAlgFieldID_Atk, a);
    post(eAlgFieldID_Rls, r);
    post(eAlgFieldID_Ratio, q);
    post(eAlgFieldID_UK, u);

    *ioPacket.GetPtr<float>() = attackToSend;
    return AAX_SUCCESS;
}
