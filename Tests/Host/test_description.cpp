// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The description recorder: what it keeps, when it takes its copies, what it
// refuses, and the failures it can be told to inject.
#include "FakePlugin.h"

#include "AAX_IHostServices.h"
#include "grolt/host/Description.h"
#include "grolt/host/HostServices.h"

#include <gtest/gtest.h>

namespace
{
using namespace grolt::host;

// Gives a braced list a type, so that it can stand as an operand of EXPECT_EQ. The call's
// parentheses also keep the commas inside the braces from splitting the macro's arguments.
PropertyList props(std::initializer_list<Property> list)
{
    return PropertyList(list);
}

// Routes the in-process plug-in code's reports to a recorder for the test's duration.
class WithHostServices : public ::testing::Test
{
protected:
    void SetUp() override { AAX_CHostServices::Set(&mServices); }
    // The global pointer has to be cleared here, while mServices still exists: the fixture object
    // and its member are destroyed right after TearDown, and later reports would go to a dead
    // object.
    void TearDown() override { AAX_CHostServices::Set(nullptr); }
    HostServices mServices;
};

using DescriptionTest = WithHostServices;

TEST_F(DescriptionTest, RecordsTheFakeEffectInDeclarationOrder)
{
    DescriptionRecorder recorder;
    // A fatal check, because the code below indexes into effects and components that exist only if
    // the description went through.
    ASSERT_EQ(fake::Describe(&recorder), AAX_SUCCESS);
    const CollectionDescription& collection = recorder.description();
    EXPECT_EQ(collection.manufacturerName, "Fake Maker");
    EXPECT_EQ(collection.packageNames, std::vector<std::string>{"Fake Gain"});
    EXPECT_EQ(collection.packageVersion, 3u);
    ASSERT_EQ(collection.effects.size(), 1u);

    const EffectDescription& effect = collection.effects[0];
    EXPECT_EQ(effect.effectID, fake::kEffectID);
    EXPECT_EQ(effect.names, (std::vector<std::string>{"Fake Gain", "FkGn"}));
    EXPECT_EQ(effect.categories, std::vector<uint32_t>{AAX_ePlugInCategory_Dynamics});
    ASSERT_EQ(effect.components.size(), 2u);

    const ComponentDescription& mono = effect.components[0];
    // The order is that of the declarations, not of the field indices: the audio ports come first
    // with 2 and 3, and field 0 is only the sixth entry.
    const std::vector<std::pair<FieldKind, AAX_CFieldIndex>> expected = {
        {FieldKind::AudioIn, 2},    {FieldKind::AudioOut, 3},   {FieldKind::BufferLength, 4},
        {FieldKind::SampleRate, 8}, {FieldKind::Meters, 6},     {FieldKind::DataIn, 0},
        {FieldKind::DataIn, 1},     {FieldKind::PrivateData, 5}};
    ASSERT_EQ(mono.fields.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(mono.fields[i].kind, expected[i].first) << "declaration " << i;
        EXPECT_EQ(mono.fields[i].index, expected[i].second) << "declaration " << i;
    }
    // field() looks a declaration up by its context index, whereas fields[] is in declaration
    // order. So field(0) is the buffered data port, while fields[0] is the audio input with index
    // 2.
    EXPECT_EQ(mono.field(0)->size, 4u);
    EXPECT_EQ(mono.field(0)->portType, AAX_eDataInPortType_Buffered);
    EXPECT_EQ(mono.field(5)->size, sizeof(fake::SState));
    EXPECT_EQ(mono.field(6)->meterIDs, (std::vector<AAX_CTypeID>{fake::kMeterPeak, fake::kMeterGain}));
    // Index 7 is a gap in the layout. There are eight fields but the highest index is 8, so the
    // number of fields cannot be used as the size of the context.
    EXPECT_EQ(mono.field(7), nullptr);
    EXPECT_EQ(mono.maxFieldIndex(), 8);
    EXPECT_EQ(mono.inputStemFormat(), AAX_eStemFormat_Mono);
    EXPECT_EQ(effect.components[1].outputStemFormat(), AAX_eStemFormat_Stereo);

    // One component carries both of its process procedures, the native one first and then the DSP
    // one, which is known by library and symbol names rather than by a pointer.
    ASSERT_EQ(mono.registrations.size(), 2u);
    EXPECT_TRUE(mono.registrations[0].native);
    EXPECT_FALSE(mono.registrations[1].native);
    EXPECT_EQ(mono.registrations[1].dsp.dllName, "Fake_TI.dll");
    EXPECT_EQ(mono.registrations[1].dsp.processProcSymbol, "FakeEntry");
    EXPECT_NE(effect.procPtr(kAAX_ProcPtrID_Create_EffectParameters), nullptr);
    // The fake registers no editor factory, and looking up a procedure that was not registered
    // gives null.
    EXPECT_EQ(effect.procPtr(kAAX_ProcPtrID_Create_EffectGUI), nullptr);

    ASSERT_EQ(effect.meters.size(), 2u);
    EXPECT_EQ(effect.meters[0].name, "Peak");
    EXPECT_EQ(effect.meters[1].id, fake::kMeterGain);
    EXPECT_EQ(effect.meters[1].properties, props({{AAX_eProperty_Meter_Type, AAX_eMeterType_CLGain}}));
    // A refused declaration would show up here as an assertion from the plug-in code, as the test
    // with the refused audio outputs demonstrates.
    EXPECT_TRUE(mServices.asserts().empty());
}

TEST_F(DescriptionTest, EachRegistrationKeepsThePropertiesAsTheyStoodAtItsCall)
{
    DescriptionRecorder recorder;
    fake::SDescribeOptions options;
    // Makes the fake extend its properties between the native and the DSP registration. The first
    // must then still show four properties and the second six; a recorder that kept only a
    // reference to the map would show six for both.
    options.mAddProperty13AfterNative = true;
    ASSERT_EQ(fake::Describe(&recorder, options), AAX_SUCCESS);
    const ComponentDescription& mono = recorder.description().effects[0].components[0];
    const PropertyList common = props({{AAX_eProperty_ManufacturerID, fake::kManufacturer},
                                       {AAX_eProperty_ProductID, fake::kProduct},
                                       {AAX_eProperty_InputStemFormat, AAX_eStemFormat_Mono},
                                       {AAX_eProperty_OutputStemFormat, AAX_eStemFormat_Mono}});
    EXPECT_EQ(mono.registrations[0].properties(), common);
    // The expected list is built in the order of the calls, with the two later identifiers behind
    // the four common properties.
    PropertyList later = common;
    later.push_back({AAX_eProperty_PlugInID_Native, fake::kMonoID});
    later.push_back({AAX_eProperty_PlugInID_TI, AAX_FourCC("FkTI")});
    EXPECT_EQ(mono.registrations[1].properties(), later);
}

TEST(DescriptionRecorder, ComponentsAndMetersAreCopiesTakenWhenAdded)
{
    DescriptionRecorder recorder;
    AAX_IEffectDescriptor* effect = recorder.NewDescriptor();
    AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
    AAX_IPropertyMap* meterMap = effect->NewPropertyMap();
    component->AddAudioIn(1);
    ASSERT_EQ(effect->AddComponent(component), AAX_SUCCESS);
    // The same descriptor is emptied and filled again for a second component. Had AddComponent
    // kept a reference, both recorded components would show the audio output and the sample rate,
    // and the audio input would be gone.
    component->Clear();
    component->AddAudioOut(4);
    component->AddSampleRate(0);
    ASSERT_EQ(effect->AddComponent(component), AAX_SUCCESS);
    meterMap->AddProperty(AAX_eProperty_Meter_Type, 1);
    ASSERT_EQ(effect->AddMeterDescription(AAX_FourCC("mtA1"), "A", meterMap), AAX_SUCCESS);
    meterMap->AddProperty(AAX_eProperty_Meter_Type, 2); // replaces the value, after the copy
    meterMap->AddProperty(AAX_eProperty_Meter_Ballistics, 1);
    ASSERT_EQ(recorder.AddEffect("fx", effect), AAX_SUCCESS);
    // No name was added before AddEffect, so the recorded list of names must stay empty. A name in
    // it would mean that the effect was still tied to its descriptor.
    effect->AddName("after AddEffect");

    const EffectDescription& recorded = recorder.description().effects[0];
    ASSERT_EQ(recorded.components.size(), 2u);
    ASSERT_EQ(recorded.components[0].fields.size(), 1u);
    EXPECT_EQ(recorded.components[0].fields[0].kind, FieldKind::AudioIn);
    ASSERT_EQ(recorded.components[1].fields.size(), 2u);
    EXPECT_EQ(recorded.components[1].fields[0].index, 4);
    EXPECT_EQ(recorded.meters[0].properties, props({{AAX_eProperty_Meter_Type, 1}}));
    EXPECT_TRUE(recorded.names.empty());

    // A property added twice keeps its first place and takes the new value.
    AAX_CPropertyValue value = 0;
    // The live map now answers 2 while the recorded meter still holds 1, so the change did reach
    // the map and the copy is what protected the record.
    EXPECT_TRUE(meterMap->GetProperty(AAX_eProperty_Meter_Type, &value));
    EXPECT_EQ(value, 2u);
    EXPECT_FALSE(meterMap->GetProperty(AAX_eProperty_Meter_Orientation, &value));
    // Removal succeeds once. The second attempt finds nothing and reports an invalid argument
    // instead of passing silently.
    EXPECT_EQ(meterMap->RemoveProperty(AAX_eProperty_Meter_Type), AAX_SUCCESS);
    EXPECT_EQ(meterMap->RemoveProperty(AAX_eProperty_Meter_Type), AAX_ERROR_INVALID_ARGUMENT);
}

// A layout the host could not allocate is refused at the declaration.
TEST(DescriptionRecorder, RefusesDeclarationsThatMakeNoLayout)
{
    DescriptionRecorder recorder;
    // All cases work on this one component, so their order is part of the test: field 3 must be
    // taken before it is declared again, and the valid meters field must come before the second
    // one.
    AAX_IComponentDescriptor* component = recorder.NewDescriptor()->NewComponentDescriptor();
    const AAX_CTypeID meters[] = {1, 2};
    struct Case
    {
        const char* what;
        AAX_Result expected;
        // A plain function pointer, which only lambdas without captures convert to. That is why
        // the meter identifiers are handed in as an argument instead of being captured.
        AAX_Result (*call)(AAX_IComponentDescriptor&, const AAX_CTypeID*);
    };
    // A refused call must leave nothing behind: meters without identifiers are refused at index 6,
    // and the valid meters field then takes the same index. The second meters field uses the free
    // index 7, so that it is refused for being a second one and not for a duplicate index.
    const Case cases[] = {
        {"first declaration of field 3", AAX_SUCCESS,
         [](AAX_IComponentDescriptor& c, const AAX_CTypeID*)
         { return c.AddDataInPort(3, 4, AAX_eDataInPortType_Buffered); }},
        {"field 3 again", AAX_ERROR_DUPLICATE_DESCRIPTION,
         [](AAX_IComponentDescriptor& c, const AAX_CTypeID*) { return c.AddAudioIn(3); }},
        {"negative index", AAX_ERROR_INVALID_FIELD_INDEX,
         [](AAX_IComponentDescriptor& c, const AAX_CTypeID*) { return c.AddAudioOut(-1); }},
        {"packet of 0 bytes", AAX_ERROR_INVALID_ARGUMENT,
         [](AAX_IComponentDescriptor& c, const AAX_CTypeID*)
         { return c.AddDataInPort(4, 0, AAX_eDataInPortType_Buffered); }},
        {"unknown port type", AAX_ERROR_INVALID_ARGUMENT,
         [](AAX_IComponentDescriptor& c, const AAX_CTypeID*)
         { return c.AddDataInPort(4, 4, static_cast<AAX_EDataInPortType>(9)); }},
        {"private data of 0 bytes", AAX_ERROR_INVALID_ARGUMENT,
         [](AAX_IComponentDescriptor& c, const AAX_CTypeID*) { return c.AddPrivateData(5, 0, 0); }},
        {"meters without identifiers", AAX_ERROR_NULL_OBJECT,
         [](AAX_IComponentDescriptor& c, const AAX_CTypeID*) { return c.AddMeters(6, nullptr, 2); }},
        {"meters", AAX_SUCCESS,
         [](AAX_IComponentDescriptor& c, const AAX_CTypeID* ids) { return c.AddMeters(6, ids, 2); }},
        {"a second meters field", AAX_ERROR_CONTEXT_ALREADY_HAS_METERS,
         [](AAX_IComponentDescriptor& c, const AAX_CTypeID* ids) { return c.AddMeters(7, ids, 2); }},
        {"native procedure without a property map", AAX_ERROR_NULL_OBJECT,
         [](AAX_IComponentDescriptor& c, const AAX_CTypeID*) {
             // The procedure is a non-null address that is never called here, so the null property
             // map is the only reason left for the error.
             return c.AddProcessProc_Native(reinterpret_cast<AAX_CProcessProc>(1), nullptr, nullptr, nullptr);
         }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(*component, meters), c.expected) << c.what;

    // A property map that is not the host's own cannot be read back, so it is refused.
    class ForeignMap : public AAX_IPropertyMap
    {
    public:
        // The overrides report success, so the refusal cannot come from an error returned by the
        // map itself.
        AAX_Result AddProperty(int32_t, AAX_CPropertyValue) override { return AAX_SUCCESS; }
        AAX_CBoolean GetProperty(int32_t, AAX_CPropertyValue*) const override { return false; }
        AAX_Result RemoveProperty(int32_t) override { return AAX_SUCCESS; }
    } foreign;
    EXPECT_EQ(
        component->AddProcessProc_Native(reinterpret_cast<AAX_CProcessProc>(1), &foreign, nullptr, nullptr),
        AAX_ERROR_INVALID_ARGUMENT);
    // A null effect is an error of its own, even with a usable identifier.
    EXPECT_EQ(recorder.AddEffect("x", nullptr), AAX_ERROR_NULL_OBJECT);
}

// One row of the injection table: which call fails, at which occurrence, and what the plug-in then
// returns and leaves in the description.
struct InjectionCase
{
    // Becomes the suffix of the test's name, so it has to be unique in the table and free of
    // spaces and punctuation.
    const char* name;
    DescriptionCall call;
    // Counted from 1 over the whole description, not per component.
    int n;
    // What fake::Describe returns, not what the refused call returns. Several refusals are
    // survived, and the description still ends in AAX_SUCCESS.
    AAX_Result describeResult;
    // What must be missing from the description afterwards.
    void (*check)(const CollectionDescription&);
};

// GoogleTest finds this overload by argument-dependent lookup. Without it a parameter would be
// printed as the raw bytes of the struct.
void PrintTo(const InjectionCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithHostServices already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base. The host services are needed because the
// refusals can make the plug-in code report assertions.
class FailureInjection : public WithHostServices, public ::testing::WithParamInterface<InjectionCase>
{
};

TEST_P(FailureInjection, TheChosenCallFailsAndNothingOfItIsRecorded)
{
    const InjectionCase& c = GetParam();
    DescriptionRecorder recorder(FailurePolicy{}.failNth(c.call, c.n, AAX_ERROR_INVALID_ARGUMENT));
    EXPECT_EQ(fake::Describe(&recorder), c.describeResult);
    c.check(recorder.description());

    // The log shows the refused call with what it returned.
    int seen = 0;
    bool refused = false;
    // Only records of the chosen kind advance the counter, because the && skips the increment for
    // all others. With AddDataInPort and n = 2, the first such record brings it to 1 and the
    // second to 2, whose result is then examined. If the log holds fewer than n, refused stays
    // false and the test fails.
    for (const CallRecord& record : recorder.calls())
        if (record.call == c.call && ++seen == c.n) refused = record.result != AAX_SUCCESS;
    EXPECT_TRUE(refused);
    // At least n and not exactly n, since the plug-in may go on and make more calls of the same
    // kind after the refused one.
    EXPECT_GE(recorder.callCount(c.call), c.n);
}

// The rows show how far one refusal reaches. Losing a port or a native procedure costs only that
// entry, a first component descriptor that cannot be made leaves the effect without any
// components, and the second meter's property map takes the whole effect with it. The checks use
// at(), which throws and so fails the test when an expected entry is absent, where [] would be
// undefined.
const InjectionCase kInjectionCases[] = {
    {"NoEffectDescriptor", DescriptionCall::NewDescriptor, 1, AAX_ERROR_NULL_OBJECT,
     [](const CollectionDescription& d)
     {
         EXPECT_TRUE(d.effects.empty());
         // The package is still named.
         EXPECT_EQ(d.manufacturerName, "Fake Maker");
     }},
    {"NoComponentDescriptor", DescriptionCall::NewComponentDescriptor, 1, AAX_SUCCESS,
     [](const CollectionDescription& d) { EXPECT_TRUE(d.effects.at(0).components.empty()); }},
    {"SecondDataInPortRefused", DescriptionCall::AddDataInPort, 2, AAX_SUCCESS,
     [](const CollectionDescription& d)
     {
         // The second port declared is the bypass of the mono component. Its gain came first and
         // stays, and the stereo component declares its own bypass later, after the single failure
         // has been used up.
         const ComponentDescription& mono = d.effects.at(0).components.at(0);
         EXPECT_NE(mono.field(fake::eField_Gain), nullptr);
         EXPECT_EQ(mono.field(fake::eField_Bypass), nullptr);
         EXPECT_NE(d.effects.at(0).components.at(1).field(fake::eField_Bypass), nullptr);
     }},
    {"StereoComponentRefused", DescriptionCall::AddComponent, 2, AAX_SUCCESS,
     [](const CollectionDescription& d) { EXPECT_EQ(d.effects.at(0).components.size(), 1u); }},
    {"FactoryRefused", DescriptionCall::AddProcPtr, 1, AAX_SUCCESS,
     [](const CollectionDescription& d) { EXPECT_TRUE(d.effects.at(0).procPtrs.empty()); }},
    {"FirstNativeProcRefused", DescriptionCall::AddProcessProcNative, 1, AAX_SUCCESS,
     [](const CollectionDescription& d)
     {
         // Only the first native registration fails, so the mono component has no native procedure
         // while the stereo one keeps its own.
         EXPECT_EQ(d.effects.at(0).components.at(0).native(), nullptr);
         EXPECT_NE(d.effects.at(0).components.at(1).native(), nullptr);
     }},
    {"SecondMeterMapMissing", DescriptionCall::NewEffectPropertyMap, 2, AAX_ERROR_NULL_OBJECT,
     [](const CollectionDescription& d) { EXPECT_TRUE(d.effects.empty()); }},
    {"ComponentMapMissing", DescriptionCall::NewComponentPropertyMap, 1, AAX_SUCCESS,
     [](const CollectionDescription& d)
     { EXPECT_TRUE(d.effects.at(0).components.at(0).registrations.empty()); }},
    {"EffectRefused", DescriptionCall::AddEffect, 1, AAX_ERROR_INVALID_ARGUMENT,
     [](const CollectionDescription& d) { EXPECT_TRUE(d.effects.empty()); }},
};

// The generator names each test after its row, for example
// DescriptionRecorder/FailureInjection.TheChosenCallFailsAndNothingOfItIsRecorded/EffectRefused,
// where the default would be a bare index.
INSTANTIATE_TEST_SUITE_P(DescriptionRecorder, FailureInjection, ::testing::ValuesIn(kInjectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DescriptionTest, RefusedDeclarationsReachThePlugInsAssertions)
{
    // failAll refuses each call of the kind, unlike failNth, so the mono and the stereo component
    // both lose their audio output and both report it.
    DescriptionRecorder recorder(
        FailurePolicy{}.failAll(DescriptionCall::AddAudioOut, AAX_ERROR_INVALID_FIELD_INDEX));
    // The result is not checked, because this test is about the reports and not about how the
    // description ends.
    fake::Describe(&recorder);
    const std::vector<HostReport> asserts = mServices.asserts();
    ASSERT_EQ(asserts.size(), 2u); // once per component
    EXPECT_EQ(asserts[0].note, "err == AAX_SUCCESS");
    EXPECT_EQ(asserts[0].flags, AAX_eAssertFlags_Log);
    // Searches for the file name alone, since the path in front of it depends on how the build
    // names its sources.
    EXPECT_NE(asserts[0].file.find("FakePlugin.cpp"), std::string::npos);
    const std::vector<HostReport> traces = mServices.traces();
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].message, "fake described 0");
    EXPECT_EQ(traces[0].priority, AAX_eTracePriorityHost_Normal);
    // Reports keep their order across kinds.
    EXPECT_EQ(mServices.reports().back().kind, HostReport::Kind::Trace);
}

TEST(HostServices, ReportTextNamesPlaceNoteAndFlags)
{
    HostServices services;
    // The services are called directly, without being set as the global ones, so this test needs
    // no fixture.
    services.HandleAssertFailure("Source/X.cpp", 12, "err == AAX_SUCCESS", 1);
    services.Trace(0x08000000, "chunk too big");
    const std::vector<HostReport> reports = services.reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reportText(reports[0]), "assert Source/X.cpp:12: err == AAX_SUCCESS (flags 1)");
    // The priority is written with eight hexadecimal digits, keeping the leading zero, whereas the
    // flags of an assertion are plain decimal.
    EXPECT_EQ(reportText(reports[1]), "trace 0x08000000: chunk too big");
}
} // namespace
