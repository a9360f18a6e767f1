// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The effect's description as a host records it, and what it reports when the host refuses.
#include "AAX_IHostServices.h"
#include "DemoGain_Alg.h"
#include "DemoGain_Describe.h"
#include "grolt/host/Description.h"
#include "grolt/host/HostServices.h"

#include <gtest/gtest.h>

using namespace grolt::host;

namespace
{
// Captures the plug-in's assertion reports for the test's lifetime.
struct ReportScope
{
    // The services pointer is shared by the whole process, so the scope must be opened before the
    // description runs, or its reports are missed.
    ReportScope() { AAX_CHostServices::Set(&mHost); }
    // Runs before mHost is destroyed, so the pointer does not outlive it. It sets null rather than
    // the former value: scopes must not be nested.
    ~ReportScope() { AAX_CHostServices::Set(nullptr); }
    // Returns the notes in the order they were reported and checks the flags and source file of
    // each on the way, so comparing the notes covers whole reports. The checks are EXPECTs because
    // ASSERT needs a function that returns void.
    std::vector<std::string> Notes() const
    {
        std::vector<std::string> notes;
        for (const HostReport& report : mHost.asserts())
        {
            EXPECT_EQ(report.flags, 1);
            EXPECT_EQ(report.file, "Source/DemoGain_Describe.cpp");
            notes.push_back(report.note);
        }
        return notes;
    }
    HostServices mHost;
};

// Shared by the successful run and the refusals: the package's names and version must be there
// even when the effect was not added.
void ExpectPackage(const CollectionDescription& inDescription)
{
    EXPECT_EQ(inDescription.manufacturerName, "Orvane");
    EXPECT_EQ(inDescription.packageNames,
              (std::vector<std::string>{"Grolt-S AAX Plug-In", "Grolt-S Plug-In", "Grolt-S", "GroS"}));
    EXPECT_EQ(inDescription.packageVersion, 1u);
}

// Keeps the order it is given. The comparisons are element by element, so a property added at
// another moment fails just as a wrong value does.
PropertyList Props(std::initializer_list<std::pair<int32_t, AAX_CPropertyValue>> inList)
{
    PropertyList list;
    for (const auto& [id, value] : inList)
        list.push_back({id, value});
    return list;
}

TEST(Description, EffectComponentsAndMeters)
{
    ReportScope reports;
    DescriptionRecorder recorder;
    ASSERT_EQ(GetEffectDescriptions(&recorder), AAX_SUCCESS);
    // A clean run reports nothing; the refusals below show what a failed step leaves here.
    EXPECT_TRUE(reports.Notes().empty());
    const CollectionDescription& description = recorder.description();
    ExpectPackage(description);
    // An assertion, since effects[0] is read next; the other size checks guard the indexing after
    // them in the same way.
    ASSERT_EQ(description.effects.size(), 1u);
    const EffectDescription& effect = description.effects[0];
    EXPECT_EQ(effect.names, (std::vector<std::string>{"Grolt-S", "GroS", "Gr"}));
    EXPECT_EQ(effect.categories, (std::vector<uint32_t>{2}));
    EXPECT_NE(effect.procPtr(kAAX_ProcPtrID_Create_EffectParameters), nullptr);
    EXPECT_NE(effect.procPtr(kAAX_ProcPtrID_Create_EffectGUI), nullptr);
    ASSERT_EQ(effect.resources.size(), 1u);
    EXPECT_EQ(effect.resources[0].type, AAX_eResourceType_PageTable);
    EXPECT_EQ(effect.resources[0].info, "Grolt-S.xml");

    // Meters in tap order, each with its own properties.
    const char* names[] = {"GRL", "GRR", "InRMS", "OutRMS"};
    // Used twice: for the meters of the effect and, further down, for the meter field of each
    // component, which must list the taps in this same order.
    const AAX_CTypeID ids[] = {AAX_FourCC("mtGL"), AAX_FourCC("mtGR"), AAX_FourCC("mtIR"),
                               AAX_FourCC("mtOR")};
    // Property 200 is the one that differs between the meters: 2 for both GR meters, 0 for InRMS
    // and 1 for OutRMS. 201 and 202 are 1 throughout.
    const AAX_CPropertyValue types[] = {2, 2, 0, 1};
    ASSERT_EQ(effect.meters.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(effect.meters[i].id, ids[i]);
        EXPECT_EQ(effect.meters[i].name, names[i]);
        EXPECT_EQ(effect.meters[i].properties, Props({{200, types[i]}, {201, 1}, {202, 1}}));
    }

    // Two components, mono first, with the same layout.
    ASSERT_EQ(effect.components.size(), 2u);
    // Element c of this table and the four after it belongs to component c. For c = 1, the stereo
    // one, the test expects format 0x10002, the IDs GDRs, GDAs and GDTs, the pair 3622 and 524,
    // and GroltDSP_SS_TI.dll.
    const AAX_CPropertyValue formats[] = {1, 0x10002};
    const AAX_CPropertyValue native[] = {AAX_FourCC("GDRm"), AAX_FourCC("GDRs")};
    const AAX_CPropertyValue suite[] = {AAX_FourCC("GDAm"), AAX_FourCC("GDAs")};
    const AAX_CPropertyValue dsp[] = {AAX_FourCC("GDTm"), AAX_FourCC("GDTs")};
    const AAX_CPropertyValue cycles[][2] = {{2184, 359}, {3622, 524}};
    const char* dlls[] = {"GroltDSP_MM_TI.dll", "GroltDSP_SS_TI.dll"};
    for (size_t c = 0; c < 2; ++c)
    {
        SCOPED_TRACE(c);
        const ComponentDescription& component = effect.components[c];
        // The thirty fields, then the sidechain's.
        ASSERT_EQ(component.fields.size(), 31u);
        // These five are added first although their indexes follow those of the data ports: the
        // position in the list is the order of the calls, the index is the field's number in the
        // algorithm's context.
        const FieldKind leading[] = {FieldKind::AudioIn, FieldKind::AudioOut, FieldKind::BufferLength,
                                     FieldKind::SampleRate, FieldKind::Meters};
        const AAX_CFieldIndex leadingIndex[] = {25, 26, 27, 28, 24};
        for (size_t f = 0; f < 5; ++f)
        {
            EXPECT_EQ(component.fields[f].kind, leading[f]);
            EXPECT_EQ(component.fields[f].index, leadingIndex[f]);
        }
        EXPECT_EQ(component.fields[4].meterIDs, std::vector<AAX_CTypeID>(ids, ids + 4));
        // Positions 5 to 28 hold the 24 data ports with indexes 0 to 23, hence f - 5. They are the
        // fields that GenerateCoefficients posts to.
        for (size_t f = 5; f < 29; ++f)
        {
            EXPECT_EQ(component.fields[f].kind, FieldKind::DataIn);
            EXPECT_EQ(component.fields[f].index, AAX_CFieldIndex(f - 5));
            // Each port carries one 4-byte value: the bypass as an integer, the others as floats.
            EXPECT_EQ(component.fields[f].size, 4u);
            EXPECT_EQ(component.fields[f].portType, AAX_eDataInPortType_Buffered);
        }
        EXPECT_EQ(component.fields[29].kind, FieldKind::PrivateData);
        EXPECT_EQ(component.fields[29].index, 29);
        // Tied to the structure itself, so the state may grow without a change here, but the
        // description must grow with it.
        EXPECT_EQ(component.fields[29].size, sizeof(SDemoGain_Alg_State));
        EXPECT_EQ(component.fields[29].options, 0u);
        EXPECT_EQ(component.fields[30].kind, FieldKind::SideChainIn);
        EXPECT_EQ(component.fields[30].index, 30);

        // One map, seen at two moments: the native registration, then the DSP one.
        ASSERT_EQ(component.registrations.size(), 2u);
        // The list is in the order the properties are added. 51 and 52 both take the component's
        // own format, so input and output are equally wide.
        const PropertyList nativeProps = Props({{11, AAX_FourCC("Orvn")},
                                                {12, AAX_FourCC("Gdsp")},
                                                {60, 1},
                                                {56, 1},
                                                {300, 250},
                                                {301, 1000000},
                                                {51, formats[c]},
                                                {52, formats[c]},
                                                {13, native[c]},
                                                {14, suite[c]},
                                                {58, 1}});
        ASSERT_TRUE(component.registrations[0].native);
        EXPECT_EQ(component.registrations[0].properties(), nativeProps);
        // The DSP registration sees everything the native one saw, plus four properties added
        // after it. Adding those before the native call would make them appear in the first list
        // and fail the comparison above.
        PropertyList dspProps = nativeProps;
        for (const Property& extra : Props({{63, cycles[c][0]}, {62, cycles[c][1]}, {15, dsp[c]}, {54, 2}}))
            dspProps.push_back(extra);
        ASSERT_FALSE(component.registrations[1].native);
        EXPECT_EQ(component.registrations[1].properties(), dspProps);
        EXPECT_EQ(component.registrations[1].dsp.dllName, dlls[c]);
        // Both components use the same symbol on the DSP; the library's name tells mono from
        // stereo.
        EXPECT_EQ(component.registrations[1].dsp.processProcSymbol, "AlgEntry");
        EXPECT_EQ(component.registrations[0].nativeProc.instanceInitProc, nullptr);
        EXPECT_EQ(component.registrations[0].nativeProc.backgroundProc, nullptr);
    }
    // The native side has no library name to tell them apart, so mono and stereo must register
    // different functions.
    EXPECT_NE(effect.components[0].registrations[0].nativeProc.processProc,
              effect.components[1].registrations[0].nativeProc.processProc);
}

// One refusal by the host: the nth call of one kind fails, counted from 1. result is what
// GetEffectDescriptions must return, and notes is what must be reported on the way.
struct RefusalCase
{
    const char* name;
    DescriptionCall call;
    int nth;
    AAX_Result result;
    std::vector<std::string> notes;
};

class DescriptionRefusals : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(DescriptionRefusals, AreReportedAndThePackageIsStillNamed)
{
    const RefusalCase& refusal = GetParam();
    ReportScope reports;
    // The policy has to be complete before the recorder is built from it.
    FailurePolicy policy;
    policy.failNth(refusal.call, refusal.nth);
    DescriptionRecorder recorder(policy);
    EXPECT_EQ(GetEffectDescriptions(&recorder), refusal.result);
    EXPECT_EQ(reports.Notes(), refusal.notes);
    // Holds for the cases that return an error too, so the naming of the package must not depend
    // on the effect's success.
    ExpectPackage(recorder.description());
}

// In the cases below this note goes with refusals that are reported and then passed over, so the
// result stays AAX_SUCCESS; kResult goes with those whose error reaches the caller. The texts are
// compared whole, so a reworded note must be changed here too.
const std::string kErr = "err == AAX_SUCCESS";
const std::string kResult = "result == AAX_SUCCESS";
// The number picks the step: AddComponent 2 is the stereo component because mono is added first,
// and AddDataInPort 7 falls among the first component's 24 ports. A missing effect descriptor is
// returned as an error without any note.
INSTANTIATE_TEST_SUITE_P(
    Description, DescriptionRefusals,
    ::testing::Values(
        RefusalCase{"NoEffectDescriptor", DescriptionCall::NewDescriptor, 1, AAX_ERROR_NULL_OBJECT, {}},
        RefusalCase{"NoComponentDescriptor",
                    DescriptionCall::NewComponentDescriptor,
                    1,
                    AAX_ERROR_NULL_OBJECT,
                    {kResult}},
        RefusalCase{
            "NoSecondMeterMap", DescriptionCall::NewEffectPropertyMap, 2, AAX_ERROR_NULL_OBJECT, {kResult}},
        RefusalCase{"EffectRefused", DescriptionCall::AddEffect, 1, AAX_ERROR_INVALID_ARGUMENT, {kResult}},
        RefusalCase{"DataPortRefused", DescriptionCall::AddDataInPort, 7, AAX_SUCCESS, {kErr}},
        RefusalCase{"StereoComponentRefused", DescriptionCall::AddComponent, 2, AAX_SUCCESS, {kErr}},
        RefusalCase{"FactoryRefused", DescriptionCall::AddProcPtr, 1, AAX_SUCCESS, {kErr}},
        RefusalCase{"NativeProcRefused", DescriptionCall::AddProcessProcNative, 1, AAX_SUCCESS, {kErr}},
        RefusalCase{
            "ComponentMapMissing", DescriptionCall::NewComponentPropertyMap, 1, AAX_SUCCESS, {"properties"}}),
    [](const auto& inInfo) { return std::string(inInfo.param.name); });

TEST(Description, OtherStemFormatsGetOnlyTheCommonPart)
{
    ReportScope reports;
    DescriptionRecorder recorder;
    // Calls the component's description directly, since GetEffectDescriptions asks for mono and
    // stereo only.
    AAX_IEffectDescriptor* effect = recorder.NewDescriptor();
    AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
    DescribeAlgorithmComponent(AAX_EStemFormat(0x00020003), *component);
    EXPECT_EQ(reports.Notes(),
              (std::vector<std::string>{
                  "inStemFormat == AAX_eStemFormat_Mono || inStemFormat == AAX_eStemFormat_Stereo"}));
    // Without a known format neither processing function is registered, while the 24 data ports
    // are still added: the fields are described for any format, the registrations are not.
    EXPECT_EQ(recorder.callCount(DescriptionCall::AddProcessProcNative), 0);
    EXPECT_EQ(recorder.callCount(DescriptionCall::AddProcessProcTI), 0);
    EXPECT_EQ(recorder.callCount(DescriptionCall::AddDataInPort), 24);
}
} // namespace
