// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "DemoGain_Describe.h"

#include "AAX_ICollection.h"
#include "AAX_IComponentDescriptor.h"
#include "AAX_IEffectDescriptor.h"
#include "AAX_IHostServices.h"
#include "AAX_IPropertyMap.h"
#include "DemoGain_Alg.h"
#include "DemoGain_Defs.h"
#include "DemoGain_GUI_VST.h"
#include "DemoGain_Parameters.h"

namespace
{
// The same name from long to short, so that a narrow display can use an abbreviation.
const char* const kEffectNames[] = {"Grolt-S", "GroS", "Gr"};
const char* const kPackageNames[] = {"Grolt-S AAX Plug-In", "Grolt-S Plug-In", "Grolt-S", "GroS"};
constexpr const char* kManufacturerName = "Orvane";
constexpr uint32_t kPackageVersion = 1;
constexpr const char* kPageTableFile = "Grolt-S.xml";

// Hosts recognize a plug-in in saved sessions by these codes together with the plug-in IDs in
// kComponents, so changing one makes it a different plug-in to them.
constexpr AAX_CPropertyValue cDemoGain_ManufactureID = AAX_FourCC("Orvn");
constexpr AAX_CPropertyValue cDemoGain_ProductID = AAX_FourCC("Gdsp");

// Host-side identifiers, DSP figures and process function of one component;
// taking the functions' addresses here is what instantiates them in the module.
struct SComponentInfo
{
    AAX_EStemFormat mStemFormat;
    AAX_CPropertyValue mNativeID;
    AAX_CPropertyValue mAudioSuiteID;
    AAX_CPropertyValue mDSPID;
    AAX_CPropertyValue mInstanceCycles;
    AAX_CPropertyValue mSharedCycles;
    const char* mDSPFile;
    AAX_CProcessProc mProcessProc;
};

// The cast removes the function's type, so the compiler cannot check a row: the template's channel
// counts must agree with the stem format beside them.
const SComponentInfo kComponents[] = {
    {AAX_eStemFormat_Mono, AAX_FourCC("GDRm"), AAX_FourCC("GDAm"), AAX_FourCC("GDTm"), 2184, 359,
     "GroltDSP_MM_TI.dll", reinterpret_cast<AAX_CProcessProc>(&DemoGain_AlgorithmProcessFunction<1, 1>)},
    {AAX_eStemFormat_Stereo, AAX_FourCC("GDRs"), AAX_FourCC("GDAs"), AAX_FourCC("GDTs"), 3622, 524,
     "GroltDSP_SS_TI.dll", reinterpret_cast<AAX_CProcessProc>(&DemoGain_AlgorithmProcessFunction<2, 2>)},
};

struct SMeterInfo
{
    const char* mName;
    AAX_CPropertyValue mType;
};

// In tap order, matching cDemoGain_MeterID.
const SMeterInfo kMeters[cDemoGain_NumMeters] = {
    {"GRL", AAX_eMeterType_CLGain},
    {"GRR", AAX_eMeterType_CLGain},
    {"InRMS", AAX_eMeterType_Input},
    {"OutRMS", AAX_eMeterType_Output},
};
} // namespace

void DescribeAlgorithmComponent(AAX_EStemFormat inStemFormat, AAX_IComponentDescriptor& outDesc)
{
    AAX_Result err = AAX_SUCCESS;

    err = outDesc.AddAudioIn(eAlgFieldID_AudioIn);
    AAX_ASSERT(err == AAX_SUCCESS);
    err = outDesc.AddAudioOut(eAlgFieldID_AudioOut);
    AAX_ASSERT(err == AAX_SUCCESS);
    err = outDesc.AddAudioBufferLength(eAlgFieldID_BufferLength);
    AAX_ASSERT(err == AAX_SUCCESS);
    err = outDesc.AddSampleRate(eAlgFieldID_SampleRate);
    AAX_ASSERT(err == AAX_SUCCESS);
    err = outDesc.AddMeters(eAlgFieldID_Meters, cDemoGain_MeterID, cDemoGain_NumMeters);
    AAX_ASSERT(err == AAX_SUCCESS);
    // Fields 0 to 23 carry one 4-byte coefficient each.
    for (AAX_CFieldIndex field = eAlgFieldID_Bypass; field <= eAlgFieldID_CurveC3; ++field)
    {
        err = outDesc.AddDataInPort(field, sizeof(float), AAX_eDataInPortType_Buffered);
        AAX_ASSERT(err == AAX_SUCCESS);
    }
    err = outDesc.AddPrivateData(eAlgFieldID_State, sizeof(SDemoGain_Alg_State), 0);
    AAX_ASSERT(err == AAX_SUCCESS);
    // A key for the detector, with as many channels as the input; a host that connects none leaves
    // the chain as it is without one.
    err = outDesc.AddSideChainIn(eAlgFieldID_SideChain);
    AAX_ASSERT(err == AAX_SUCCESS);

    AAX_IPropertyMap* const properties = outDesc.NewPropertyMap();
    AAX_ASSERT(properties);
    if (!properties) return;
    properties->AddProperty(AAX_eProperty_ManufacturerID, cDemoGain_ManufactureID);
    properties->AddProperty(AAX_eProperty_ProductID, cDemoGain_ProductID);
    properties->AddProperty(AAX_eProperty_UsesClientGUI, 1);
    properties->AddProperty(AAX_eProperty_CanBypass, 1);
    properties->AddProperty(AAX_eProperty_SampleRate_Min, AAX_CPropertyValue(kDemoGain_MinSampleRate));
    properties->AddProperty(AAX_eProperty_SampleRate_Max, AAX_CPropertyValue(kDemoGain_MaxSampleRate));

    AAX_ASSERT(inStemFormat == AAX_eStemFormat_Mono || inStemFormat == AAX_eStemFormat_Stereo);
    for (const SComponentInfo& component : kComponents)
    {
        if (component.mStemFormat != inStemFormat) continue;
        properties->AddProperty(AAX_eProperty_InputStemFormat, inStemFormat);
        properties->AddProperty(AAX_eProperty_OutputStemFormat, inStemFormat);
        properties->AddProperty(AAX_eProperty_PlugInID_Native, component.mNativeID);
        properties->AddProperty(AAX_eProperty_PlugInID_AudioSuite, component.mAudioSuiteID);
        // After everything a host without sidechains reads, which stays as it was.
        properties->AddProperty(AAX_eProperty_SupportsSideChainInput, 1);
        err = outDesc.AddProcessProc_Native(component.mProcessProc, properties, nullptr, nullptr);
        AAX_ASSERT(err == AAX_SUCCESS);

        // The DSP registration reuses the same map with its own figures added.
        properties->AddProperty(AAX_eProperty_TI_InstanceCycleCount, component.mInstanceCycles);
        properties->AddProperty(AAX_eProperty_TI_SharedCycleCount, component.mSharedCycles);
        properties->AddProperty(AAX_eProperty_PlugInID_TI, component.mDSPID);
        properties->AddProperty(AAX_eProperty_DSP_AudioBufferLength, 2);
        err = outDesc.AddProcessProc_TI(component.mDSPFile, "AlgEntry", properties, nullptr, nullptr);
        AAX_ASSERT(err == AAX_SUCCESS);
    }
}

namespace
{
// Steps 2 to 7 of the description; returns the result the host gets.
AAX_Result DescribeEffect(AAX_ICollection& ioCollection, AAX_IEffectDescriptor& ioEffect)
{
    AAX_Result result = AAX_SUCCESS;
    AAX_Result err = AAX_SUCCESS;

    AAX_IComponentDescriptor* const componentDescriptor = ioEffect.NewComponentDescriptor();
    if (!componentDescriptor)
    {
        result = AAX_ERROR_NULL_OBJECT;
        // The result was set to an error just above, so this assertion is certain to fail and
        // makes the condition visible in a debug build.
        AAX_ASSERT(result == AAX_SUCCESS);
        return result;
    }

    for (const char* name : kEffectNames)
        ioEffect.AddName(name);
    ioEffect.AddCategory(AAX_ePlugInCategory_Dynamics);

    // One component descriptor serves both components, mono first.
    for (const SComponentInfo& component : kComponents)
    {
        // Without clearing, the stereo pass would declare its fields on top of those left by the
        // mono pass.
        componentDescriptor->Clear();
        DescribeAlgorithmComponent(component.mStemFormat, *componentDescriptor);
        err = ioEffect.AddComponent(componentDescriptor);
        AAX_ASSERT(err == AAX_SUCCESS);
    }

    // The host receives an untyped pointer and relies on the selector beside it to know the
    // signature, so each factory must be paired with its own selector.
    err = ioEffect.AddProcPtr(reinterpret_cast<void*>(&DemoGain_Parameters::Create),
                              kAAX_ProcPtrID_Create_EffectParameters);
    AAX_ASSERT(err == AAX_SUCCESS);
    ioEffect.AddResourceInfo(AAX_eResourceType_PageTable, kPageTableFile);
    err =
        ioEffect.AddProcPtr(reinterpret_cast<void*>(&DemoGain_GUI::Create), kAAX_ProcPtrID_Create_EffectGUI);
    AAX_ASSERT(err == AAX_SUCCESS);

    // One index ties together the identifier, name and type of a meter, so both tables must keep
    // the same order.
    for (int32_t meter = 0; meter < cDemoGain_NumMeters; ++meter)
    {
        AAX_IPropertyMap* const meterProperties = ioEffect.NewPropertyMap();
        if (!meterProperties)
        {
            // Returning here skips AddEffect, so the collection does not receive an effect with
            // only part of its meters described.
            result = AAX_ERROR_NULL_OBJECT;
            AAX_ASSERT(result == AAX_SUCCESS);
            return result;
        }
        meterProperties->AddProperty(AAX_eProperty_Meter_Type, kMeters[meter].mType);
        meterProperties->AddProperty(AAX_eProperty_Meter_Orientation, AAX_eMeterOrientation_BottomLeft);
        meterProperties->AddProperty(AAX_eProperty_Meter_Ballistics, AAX_eMeterBallisticType_NoDecay);
        ioEffect.AddMeterDescription(cDemoGain_MeterID[meter], kMeters[meter].mName, meterProperties);
    }

    // Comes last because the descriptor has to be complete when it is handed over.
    result = ioCollection.AddEffect(kEffectID_DemoGain, &ioEffect);
    AAX_ASSERT(result == AAX_SUCCESS);
    return result;
}
} // namespace

AAX_Result GetEffectDescriptions(AAX_ICollection* outCollection)
{
    if (!outCollection) return AAX_ERROR_NULL_OBJECT;

    // This value is returned unchanged when the collection supplies no descriptor.
    AAX_Result result = AAX_ERROR_NULL_OBJECT;
    if (AAX_IEffectDescriptor* const effectDescriptor = outCollection->NewDescriptor())
        result = DescribeEffect(*outCollection, *effectDescriptor);

    // The package is named whatever happened above.
    outCollection->SetManufacturerName(kManufacturerName);
    for (const char* name : kPackageNames)
        outCollection->AddPackageName(name);
    outCollection->SetPackageVersion(kPackageVersion);
    return result;
}
