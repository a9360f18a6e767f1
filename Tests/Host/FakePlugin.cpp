// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "FakePlugin.h"

#include "AAX_CBinaryDisplayDelegate.h"
#include "AAX_CBinaryTaperDelegate.h"
#include "AAX_CEffectParameters.h"
#include "AAX_CLinearTaperDelegate.h"
#include "AAX_CNumberDisplayDelegate.h"
#include "AAX_CParameter.h"
#include "AAX_ICollection.h"
#include "AAX_IComponentDescriptor.h"
#include "AAX_IController.h"
#include "AAX_IEffectDescriptor.h"
#include "AAX_IHostServices.h"
#include "AAX_IPropertyMap.h"

#include <atomic>
#include <cmath>

namespace fake
{
namespace
{
// Offers a gain effect with a bypass to a host and records what the host did with it. Describe
// registers a mono and a stereo component, each filled in by DescribeComponent, along with the
// function that creates the Parameters object. That object routes gain and bypass into numbered
// context fields and gives the private state its starting value; Process then updates that state
// on each call, for a test to read. Both instantiations of Process add to this one counter,
// atomically, so calls from several threads are all counted.
std::atomic<int32_t> gProcessCalls{0};

class Parameters : public AAX_CEffectParameters
{
public:
    // Registered by address in Describe. The object comes back as a bare pointer, so deleting it
    // falls to whoever asked for it.
    static AAX_IEffectParameters* Create() { return new Parameters; }

    // Gives the private state its starting value: zero everywhere, then the marker and the sample
    // rate the controller reports at that moment. Any other field index is refused with an error.
    AAX_Result ResetFieldData(AAX_CFieldIndex inFieldIndex, void* outData, uint32_t inDataSize) const override
    {
        if (inFieldIndex != eField_State) return AAX_ERROR_INVALID_FIELD_INDEX;
        // Only a block of exactly one record is what the layout promised.
        if (inDataSize != sizeof(SState)) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
        float sampleRate = 0.0f;
        Controller()->GetSampleRate(&sampleRate);
        auto* state = static_cast<SState*>(outData);
        *state = {};
        // Written after the zeroing, which would wipe it. The value 1234.5 tells a block
        // initialised here from one that was merely cleared.
        state->mResetMarker = kResetMarker;
        state->mSampleRateAtReset = sampleRate;
        return AAX_SUCCESS;
    }

protected:
    // Creates the two parameters, then ties each identifier to the context field its value is
    // delivered in.
    AAX_Result EffectInit() override
    {
        auto* bypass = new AAX_CParameter<bool>(cDefaultMasterBypassID, AAX_CString("Bypass"), false,
                                                AAX_CBinaryTaperDelegate<bool>(),
                                                AAX_CBinaryDisplayDelegate<bool>("off", "on"), true);
        bypass->SetNumberOfSteps(2);
        bypass->SetType(AAX_eParameterType_Discrete);
        mParameterManager.AddParameter(bypass);
        auto* gain = new AAX_CParameter<float>("Gain", AAX_CString("Gain"), 0.5f,
                                               AAX_CLinearTaperDelegate<float, 0>(0.0f, 1.0f),
                                               AAX_CNumberDisplayDelegate<float, 2, 0>(), true);
        // 101 steps make 100 intervals over the range 0 to 1, so one step is 0.01, in keeping with
        // the two decimals displayed, and the default 0.5 falls on a step.
        gain->SetNumberOfSteps(101);
        mParameterManager.AddParameter(gain);
        // The field indexes must be those DescribeComponent declares as data-in ports, since
        // Process reads gain and bypass from there.
        mPacketDispatcher.RegisterPacket(cDefaultMasterBypassID, eField_Bypass);
        mPacketDispatcher.RegisterPacket("Gain", eField_Gain);
        return AAX_SUCCESS;
    }
};

// Handles a batch of instances in one call: inBegin to inEnd is an array of context pointers, one
// for each instance.
template <int kChannels> void Process(SContext* const inBegin[], const void* inEnd)
{
    // Counts calls, not instances: a batch of three contexts adds 1.
    ++gProcessCalls;
    // The end arrives untyped and has to be cast to the element type before the subtraction gives
    // a count. With three contexts, count is 3 and the recorded indexes are 0, 1 and 2.
    SContext* const* const end = static_cast<SContext* const*>(inEnd);
    const int32_t count = int32_t(end - inBegin);
    for (SContext* const* it = inBegin; it < end; ++it)
    {
        SContext& context = **it;
        SState& state = *context.mState;
        float* const taps = context.mMeters[0];
        ++state.mBlocks;
        state.mLastLength = *context.mLength;
        // Copied before the loop below raises the taps, so the state shows what they held when the
        // call began. Nothing here ever lowers a tap.
        state.mTapsAtEntry[0] = taps[0];
        state.mTapsAtEntry[1] = taps[1];
        state.mSampleRateField = *context.mSampleRate;
        state.mInstancesInCall = count;
        state.mIndexInCall = int32_t(it - inBegin);
        const float gain = *context.mGain;
        state.mLastGain = gain;
        const bool bypass = *context.mBypass != 0;
        for (int c = 0; c < kChannels; ++c)
            for (int32_t i = 0; i < *context.mLength; ++i)
            {
                // Read before the output is written, so the peak is that of the input even if both
                // share a buffer. It is measured under bypass too.
                const float x = context.mAudioIn[c][i];
                context.mAudioOut[c][i] = bypass ? x : x * gain;
                taps[0] = std::fabs(x) > taps[0] ? std::fabs(x) : taps[0];
            }
        // Keeps the largest gain seen, bypassed or not: a tap of 0.5 and a gain of 0.7 give 0.7,
        // and a later 0.2 leaves it there.
        taps[1] = gain > taps[1] ? gain : taps[1];
    }
}

void DescribeComponent(AAX_IComponentDescriptor& component, AAX_EStemFormat format,
                       const SDescribeOptions& options)
{
    // The order fixes the tap indexes Process uses: taps[0] is the peak, taps[1] the gain.
    static const AAX_CTypeID meters[] = {kMeterPeak, kMeterGain};
    AAX_Result err = AAX_SUCCESS;
    err = component.AddAudioIn(eField_AudioIn);
    AAX_ASSERT(err == AAX_SUCCESS);
    err = component.AddAudioOut(eField_AudioOut);
    AAX_ASSERT(err == AAX_SUCCESS);
    err = component.AddAudioBufferLength(eField_Length);
    AAX_ASSERT(err == AAX_SUCCESS);
    err = component.AddSampleRate(eField_SampleRate);
    AAX_ASSERT(err == AAX_SUCCESS);
    err = component.AddMeters(eField_Meters, meters, 2);
    AAX_ASSERT(err == AAX_SUCCESS);
    err = component.AddDataInPort(eField_Gain, sizeof(float), AAX_eDataInPortType_Buffered);
    AAX_ASSERT(err == AAX_SUCCESS);
    err = component.AddDataInPort(eField_Bypass, sizeof(int32_t), AAX_eDataInPortType_Buffered);
    AAX_ASSERT(err == AAX_SUCCESS);
    // With the default options this is sizeof(SState). Any other size passed on to ResetFieldData
    // makes it return an error.
    err = component.AddPrivateData(eField_State, options.mStateSize, 0);
    AAX_ASSERT(err == AAX_SUCCESS);

    AAX_IPropertyMap* properties = component.NewPropertyMap();
    AAX_ASSERT(properties);
    if (!properties) return;
    properties->AddProperty(AAX_eProperty_ManufacturerID, kManufacturer);
    properties->AddProperty(AAX_eProperty_ProductID, kProduct);
    properties->AddProperty(AAX_eProperty_InputStemFormat, format);
    properties->AddProperty(AAX_eProperty_OutputStemFormat, format);
    // Normally the identifier is in the map before the native process function is added. With the
    // option set it goes in only afterwards, so the map lacks it at the time of that call.
    if (!options.mAddProperty13AfterNative)
        properties->AddProperty(AAX_eProperty_PlugInID_Native,
                                format == AAX_eStemFormat_Mono ? kMonoID : kStereoID);
    if (format == AAX_eStemFormat_Mono)
        err = component.AddProcessProc_Native(&Process<1>, properties);
    else
        err = component.AddProcessProc_Native(&Process<2>, properties);
    AAX_ASSERT(err == AAX_SUCCESS);
    if (options.mAddProperty13AfterNative)
        properties->AddProperty(AAX_eProperty_PlugInID_Native,
                                format == AAX_eStemFormat_Mono ? kMonoID : kStereoID);
    properties->AddProperty(AAX_eProperty_PlugInID_TI, AAX_FourCC("FkTI"));
    err = component.AddProcessProc_TI("Fake_TI.dll", "FakeEntry", properties, nullptr, nullptr);
    AAX_ASSERT(err == AAX_SUCCESS);
}
} // namespace

int32_t ProcessCalls()
{
    return gProcessCalls.load();
}

// Returns an error for a missing collection, descriptor or meter property map, otherwise what
// AddEffect returned.
AAX_Result Describe(AAX_ICollection* collection, const SDescribeOptions& options)
{
    if (!collection) return AAX_ERROR_NULL_OBJECT;
    AAX_Result result = AAX_ERROR_NULL_OBJECT;
    if (AAX_IEffectDescriptor* effect = collection->NewDescriptor())
    {
        result = AAX_SUCCESS;
        effect->AddName("Fake Gain");
        effect->AddName("FkGn");
        effect->AddCategory(AAX_ePlugInCategory_Dynamics);
        AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
        if (component)
        {
            for (AAX_EStemFormat format : {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo})
            {
                // One descriptor object serves both formats, so the mono declarations must go
                // before the stereo ones are made.
                component->Clear();
                DescribeComponent(*component, format, options);
                const AAX_Result err = effect->AddComponent(component);
                AAX_ASSERT(err == AAX_SUCCESS);
            }
        }
        effect->AddProcPtr(reinterpret_cast<void*>(&Parameters::Create),
                           kAAX_ProcPtrID_Create_EffectParameters);
        const char* names[] = {"Peak", "Gain"};
        const AAX_CTypeID ids[] = {kMeterPeak, kMeterGain};
        for (int meter = 0; meter < 2; ++meter)
        {
            AAX_IPropertyMap* properties = effect->NewPropertyMap();
            if (!properties)
            {
                result = AAX_ERROR_NULL_OBJECT;
                break;
            }
            properties->AddProperty(AAX_eProperty_Meter_Type,
                                    meter == 0 ? AAX_eMeterType_Input : AAX_eMeterType_CLGain);
            effect->AddMeterDescription(ids[meter], names[meter], properties);
        }
        // Reached with an error when a meter's property map was missing; the incomplete effect is
        // then not added.
        if (result == AAX_SUCCESS) result = collection->AddEffect(kEffectID, effect);
    }
    // The package details are set whether or not the effect was added.
    collection->SetManufacturerName("Fake Maker");
    collection->AddPackageName("Fake Gain");
    collection->SetPackageVersion(3);
    AAX_CHostServices::Trace(AAX_eTracePriorityHost_Normal, "fake described %d", result);
    return result;
}
} // namespace fake
