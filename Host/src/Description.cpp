// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "grolt/host/Description.h"

#include "grolt/host/Result.h"

#include <algorithm>
#include <cstdio>

namespace grolt::host
{
namespace
{
// Contexts are records of pointers; no layout needs more slots than this.
constexpr AAX_CFieldIndex kMaxFieldIndex = 1023;

// Fills in the members the recorders need and leaves the rest, such as meterIDs and options, for
// the caller to set afterwards. Only data ports and private data pass a size; for the other kinds
// it stays 0.
FieldDeclaration makeField(FieldKind kind, AAX_CFieldIndex index, uint32_t size = 0,
                           AAX_EDataInPortType portType = AAX_eDataInPortType_Unbuffered)
{
    FieldDeclaration declaration;
    declaration.kind = kind;
    declaration.index = index;
    declaration.size = size;
    declaration.portType = portType;
    return declaration;
}

// Constructing a std::string from a null pointer is undefined, so an absent optional symbol name
// becomes an empty string here.
std::string text(const char* s)
{
    return s ? std::string(s) : std::string();
}
} // namespace

// A linear search that returns the first match. PropertyMapRecorder::AddProperty overwrites an
// existing id instead of appending, so a list taken from a recorder holds an id at most once.
std::optional<AAX_CPropertyValue> findProperty(const PropertyList& properties, int32_t id)
{
    for (const Property& property : properties)
        if (property.id == id) return property.value;
    return std::nullopt;
}

// An id without a case gives an empty string, not null, so the result can be printed or compared
// directly. The two enum name functions below answer "?" instead.
const char* propertyName(int32_t id)
{
    switch (id)
    {
    case AAX_eProperty_ManufacturerID:
        return "ManufacturerID";
    case AAX_eProperty_ProductID:
        return "ProductID";
    case AAX_eProperty_PlugInID_Native:
        return "PlugInID_Native";
    case AAX_eProperty_PlugInID_AudioSuite:
        return "PlugInID_AudioSuite";
    case AAX_eProperty_PlugInID_TI:
        return "PlugInID_TI";
    case AAX_eProperty_InputStemFormat:
        return "InputStemFormat";
    case AAX_eProperty_OutputStemFormat:
        return "OutputStemFormat";
    case AAX_eProperty_DSP_AudioBufferLength:
        return "DSP_AudioBufferLength";
    case AAX_eProperty_CanBypass:
        return "CanBypass";
    case AAX_eProperty_SupportsSideChainInput:
        return "SupportsSideChainInput";
    case AAX_eProperty_UsesClientGUI:
        return "UsesClientGUI";
    case AAX_eProperty_TI_SharedCycleCount:
        return "TI_SharedCycleCount";
    case AAX_eProperty_TI_InstanceCycleCount:
        return "TI_InstanceCycleCount";
    case AAX_eProperty_Meter_Type:
        return "Meter_Type";
    case AAX_eProperty_Meter_Orientation:
        return "Meter_Orientation";
    case AAX_eProperty_Meter_Ballistics:
        return "Meter_Ballistics";
    }
    return "";
}

// The switch has no default label, so compilers that check enum switches can warn when a new kind
// lacks a name. The return after it catches values outside the enum.
const char* fieldKindName(FieldKind kind)
{
    switch (kind)
    {
    case FieldKind::AudioIn:
        return "audio-in";
    case FieldKind::AudioOut:
        return "audio-out";
    case FieldKind::BufferLength:
        return "buffer-length";
    case FieldKind::SampleRate:
        return "sample-rate";
    case FieldKind::Meters:
        return "meters";
    case FieldKind::DataIn:
        return "data-in";
    case FieldKind::PrivateData:
        return "private-data";
    case FieldKind::SideChainIn:
        return "sidechain-in";
    }
    return "?";
}

// The low 16 bits of a stem format hold its channel count: 0x10002 & 0xFFFF gives 2. None and Any
// describe no concrete layout, so they are answered with 0 before the mask is applied.
int32_t stemChannelCount(AAX_EStemFormat format)
{
    if (format == AAX_eStemFormat_None || format == AAX_eStemFormat_Any) return 0;
    return int32_t(uint32_t(format) & 0xFFFFu);
}

// Formats without a name here are shown as their raw value in hexadecimal, so a message still
// identifies them.
std::string stemFormatText(AAX_EStemFormat format)
{
    switch (format)
    {
    case AAX_eStemFormat_Mono:
        return "mono";
    case AAX_eStemFormat_Stereo:
        return "stereo";
    case AAX_eStemFormat_None:
        return "none";
    case AAX_eStemFormat_Any:
        return "any";
    }
    // The longest text is "0x", eight digits and the terminator, 11 characters in all, so 16 are
    // enough.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", uint32_t(format));
    return hex;
}

// Gives the interface's method name for a recorded call. NewPropertyMap exists on both effect and
// component descriptors, so its two entries carry the descriptor's kind in their names to stay
// distinguishable in a call log.
const char* descriptionCallName(DescriptionCall call)
{
    switch (call)
    {
    case DescriptionCall::NewDescriptor:
        return "NewDescriptor";
    case DescriptionCall::AddEffect:
        return "AddEffect";
    case DescriptionCall::SetManufacturerName:
        return "SetManufacturerName";
    case DescriptionCall::AddPackageName:
        return "AddPackageName";
    case DescriptionCall::SetPackageVersion:
        return "SetPackageVersion";
    case DescriptionCall::NewComponentDescriptor:
        return "NewComponentDescriptor";
    case DescriptionCall::AddComponent:
        return "AddComponent";
    case DescriptionCall::AddName:
        return "AddName";
    case DescriptionCall::AddCategory:
        return "AddCategory";
    case DescriptionCall::AddProcPtr:
        return "AddProcPtr";
    case DescriptionCall::NewEffectPropertyMap:
        return "NewEffectPropertyMap";
    case DescriptionCall::AddResourceInfo:
        return "AddResourceInfo";
    case DescriptionCall::AddMeterDescription:
        return "AddMeterDescription";
    case DescriptionCall::Clear:
        return "Clear";
    case DescriptionCall::AddAudioIn:
        return "AddAudioIn";
    case DescriptionCall::AddAudioOut:
        return "AddAudioOut";
    case DescriptionCall::AddAudioBufferLength:
        return "AddAudioBufferLength";
    case DescriptionCall::AddSampleRate:
        return "AddSampleRate";
    case DescriptionCall::AddMeters:
        return "AddMeters";
    case DescriptionCall::AddDataInPort:
        return "AddDataInPort";
    case DescriptionCall::AddPrivateData:
        return "AddPrivateData";
    case DescriptionCall::AddSideChainIn:
        return "AddSideChainIn";
    case DescriptionCall::NewComponentPropertyMap:
        return "NewComponentPropertyMap";
    case DescriptionCall::AddProcessProcNative:
        return "AddProcessProc_Native";
    case DescriptionCall::AddProcessProcTI:
        return "AddProcessProc_TI";
    case DescriptionCall::AddProperty:
        return "AddProperty";
    case DescriptionCall::RemoveProperty:
        return "RemoveProperty";
    // Count is no call of its own. Its case keeps the switch complete without a default label and
    // falls out to the "?" below.
    case DescriptionCall::Count:
        break;
    }
    return "?";
}

// ---------------------------------------------------------------------------
// Records

const FieldDeclaration* ComponentDescription::field(AAX_CFieldIndex index) const
{
    for (const FieldDeclaration& declaration : fields)
        if (declaration.index == index) return &declaration;
    return nullptr;
}

// Answers in declaration order. Callers use it mostly as a test for whether a kind has been
// declared at all.
const FieldDeclaration* ComponentDescription::firstOfKind(FieldKind kind) const
{
    for (const FieldDeclaration& declaration : fields)
        if (declaration.kind == kind) return &declaration;
    return nullptr;
}

// Gives the highest index, not the number of fields: fields at 0, 1 and 5 give 5, and a context
// for them needs six slots. Starting from -1 makes "highest plus one" come out as 0 for a
// component without fields.
AAX_CFieldIndex ComponentDescription::maxFieldIndex() const
{
    AAX_CFieldIndex highest = -1;
    for (const FieldDeclaration& declaration : fields)
        highest = std::max(highest, declaration.index);
    return highest;
}

// Skips DSP registrations and returns the first native one, or null. The stem formats below are
// read from this registration's properties, so a later native registration has no influence on
// them.
const NativeRegistration* ComponentDescription::native() const
{
    for (const ProcessRegistration& registration : registrations)
        if (registration.native) return &registration.nativeProc;
    return nullptr;
}

// A component without a native registration and one whose properties lack the stem format both
// give None, so callers that must tell them apart have to ask native() as well.
AAX_EStemFormat ComponentDescription::inputStemFormat() const
{
    const NativeRegistration* registration = native();
    const auto value =
        registration ? findProperty(registration->properties, AAX_eProperty_InputStemFormat) : std::nullopt;
    return value ? AAX_EStemFormat(*value) : AAX_eStemFormat_None;
}

AAX_EStemFormat ComponentDescription::outputStemFormat() const
{
    const NativeRegistration* registration = native();
    const auto value =
        registration ? findProperty(registration->properties, AAX_eProperty_OutputStemFormat) : std::nullopt;
    return value ? AAX_EStemFormat(*value) : AAX_eStemFormat_None;
}

// The first registration of a kind wins. AddProcPtr accepts repeats, so a second pointer
// registered under the same id is recorded but not returned here.
void* EffectDescription::procPtr(AAX_CProcPtrID kind) const
{
    for (const ProcPtrRegistration& registration : procPtrs)
        if (registration.kind == kind) return registration.procPtr;
    return nullptr;
}

// Both formats must match exactly, and the first match is taken. The native() test comes first
// because a component without a native registration reports None for both formats and would
// otherwise match a request for None.
const ComponentDescription* EffectDescription::componentFor(AAX_EStemFormat input,
                                                            AAX_EStemFormat output) const
{
    for (const ComponentDescription& component : components)
        if (component.native() && component.inputStemFormat() == input &&
            component.outputStemFormat() == output)
            return &component;
    return nullptr;
}

const MeterDescription* EffectDescription::meter(AAX_CTypeID id) const
{
    for (const MeterDescription& description : meters)
        if (description.id == id) return &description;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Failure injection

FailurePolicy& FailurePolicy::failNth(DescriptionCall call, int n, AAX_Result result)
{
    mRules.push_back({call, std::max(n, 1), result});
    return *this;
}

// The stored 0 matches whatever the count is. Like failNth it returns the policy itself, so rules
// can be chained.
FailurePolicy& FailurePolicy::failAll(DescriptionCall call, AAX_Result result)
{
    mRules.push_back({call, 0, result});
    return *this;
}

// Counts the call first and then looks for a rule, so counting starts at 1. With failNth(AddName,
// 2, r), the first AddName makes the count 1 and passes, the second makes it 2 and gets r, and the
// third passes again. Each kind has its own count, and where several rules match, the one added
// first decides.
std::optional<AAX_Result> FailurePolicy::next(DescriptionCall call)
{
    const int n = ++mCounts[size_t(call)];
    for (const Rule& rule : mRules)
        if (rule.call == call && (rule.n == 0 || rule.n == n)) return rule.result;
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Recorder

DescriptionRecorder::DescriptionRecorder(FailurePolicy policy) : mPolicy(std::move(policy)) {}
DescriptionRecorder::~DescriptionRecorder() = default;

// The first step of each recorded interface method. It counts the call, asks the policy whether it
// should fail and logs it, before the arguments are looked at. A call that is later refused for
// its arguments therefore still counts towards failNth. A value returned here is the injected
// failure, which the caller must hand back without changing the description.
std::optional<AAX_Result> DescriptionRecorder::enter(DescriptionCall call)
{
    const std::optional<AAX_Result> failure = mPolicy.next(call);
    mCalls.push_back({call, failure.value_or(AAX_SUCCESS)});
    return failure;
}

// Replaces the result in the newest log entry, which enter wrote as a success. It therefore needs
// an enter before it, with no other recorded call in between, or the result lands on the wrong
// entry.
AAX_Result DescriptionRecorder::finish(AAX_Result result)
{
    mCalls.back().result = result;
    return result;
}

// Finds the recorder behind an interface pointer by comparing addresses, not by casting, so a map
// made elsewhere gives null and is not read as a PropertyMapRecorder. Null is not in the list
// either. The list covers the maps of the effect and component descriptors alike, so a map may be
// used on a descriptor other than the one that made it.
const PropertyMapRecorder* DescriptionRecorder::ownMap(const AAX_IPropertyMap* map) const
{
    const auto it = std::find(mAllMaps.begin(), mAllMaps.end(), map);
    return it == mAllMaps.end() ? nullptr : *it;
}

// The method can only report failure as a null pointer, so an injected result code cannot reach
// the plug-in. The log is set to the null-object error in its place.
AAX_IEffectDescriptor* DescriptionRecorder::NewDescriptor()
{
    if (enter(DescriptionCall::NewDescriptor))
    {
        finish(AAX_ERROR_NULL_OBJECT);
        return nullptr;
    }
    // The recorder owns the descriptor and the plug-in gets a plain pointer. Holding it through a
    // unique_ptr keeps that address fixed while the vector grows, which AddEffect relies on when
    // it looks the descriptor up again.
    mEffects.push_back(std::make_unique<EffectRecorder>(*this));
    return mEffects.back().get();
}

// Takes a copy of what the descriptor holds at this moment, so the plug-in must finish the
// descriptor first: later calls on it do not change the effect recorded here.
AAX_Result DescriptionRecorder::AddEffect(const char* inEffectID, AAX_IEffectDescriptor* inEffectDescriptor)
{
    if (const auto failure = enter(DescriptionCall::AddEffect)) return *failure;
    if (!inEffectID || !inEffectDescriptor) return finish(AAX_ERROR_NULL_OBJECT);
    // Only descriptors handed out by NewDescriptor are accepted. The address comparison also
    // yields the EffectRecorder whose description is copied below.
    const auto it = std::find_if(mEffects.begin(), mEffects.end(),
                                 [&](const auto& effect) { return effect.get() == inEffectDescriptor; });
    if (it == mEffects.end()) return finish(AAX_ERROR_INVALID_ARGUMENT);
    // Effect ids must be unique within the collection. The same descriptor may still be added
    // again under another id.
    for (const EffectDescription& effect : mDescription.effects)
        if (effect.effectID == inEffectID) return finish(AAX_ERROR_DUPLICATE_DESCRIPTION);
    // The id is set on the copy, so the descriptor itself stays without one.
    EffectDescription effect = (*it)->description();
    effect.effectID = inEffectID;
    mDescription.effects.push_back(std::move(effect));
    return AAX_SUCCESS;
}

// A repeated call replaces the name, whereas AddPackageName below collects its names in the order
// they arrive.
AAX_Result DescriptionRecorder::SetManufacturerName(const char* inPackageName)
{
    if (const auto failure = enter(DescriptionCall::SetManufacturerName)) return *failure;
    if (!inPackageName) return finish(AAX_ERROR_NULL_OBJECT);
    mDescription.manufacturerName = inPackageName;
    return AAX_SUCCESS;
}

AAX_Result DescriptionRecorder::AddPackageName(const char* inPackageName)
{
    if (const auto failure = enter(DescriptionCall::AddPackageName)) return *failure;
    if (!inPackageName) return finish(AAX_ERROR_NULL_OBJECT);
    mDescription.packageNames.emplace_back(inPackageName);
    return AAX_SUCCESS;
}

AAX_Result DescriptionRecorder::SetPackageVersion(uint32_t inVersion)
{
    if (const auto failure = enter(DescriptionCall::SetPackageVersion)) return *failure;
    mDescription.packageVersion = inVersion;
    return AAX_SUCCESS;
}

// Effect descriptor -----------------------------------------------------------

AAX_IComponentDescriptor* EffectRecorder::NewComponentDescriptor()
{
    if (mOwner.enter(DescriptionCall::NewComponentDescriptor))
    {
        mOwner.finish(AAX_ERROR_NULL_OBJECT);
        return nullptr;
    }
    mComponents.push_back(std::make_unique<ComponentRecorder>(mOwner));
    return mComponents.back().get();
}

// Copies the component's description as it stands now. A plug-in can therefore fill a descriptor,
// add it, call Clear and fill it again for the next layout without disturbing what was added
// before.
AAX_Result EffectRecorder::AddComponent(AAX_IComponentDescriptor* inComponent)
{
    if (const auto failure = mOwner.enter(DescriptionCall::AddComponent)) return *failure;
    if (!inComponent) return mOwner.finish(AAX_ERROR_NULL_COMPONENT);
    const auto it = std::find_if(mComponents.begin(), mComponents.end(),
                                 [&](const auto& component) { return component.get() == inComponent; });
    // The search covers this effect's own components, so one made by another effect's descriptor
    // is refused.
    if (it == mComponents.end()) return mOwner.finish(AAX_ERROR_INVALID_ARGUMENT);
    mDescription.components.push_back((*it)->description());
    return AAX_SUCCESS;
}

// An effect may carry several names; they are kept in call order, and repeats are not filtered
// out.
AAX_Result EffectRecorder::AddName(const char* inName)
{
    if (const auto failure = mOwner.enter(DescriptionCall::AddName)) return *failure;
    if (!inName) return mOwner.finish(AAX_ERROR_NULL_OBJECT);
    mDescription.names.emplace_back(inName);
    return AAX_SUCCESS;
}

AAX_Result EffectRecorder::AddCategory(uint32_t inCategory)
{
    if (const auto failure = mOwner.enter(DescriptionCall::AddCategory)) return *failure;
    mDescription.categories.push_back(inCategory);
    return AAX_SUCCESS;
}

// The pointer is stored untyped next to its id. Whoever fetches it through procPtr has to cast it
// back to the function type that belongs to that id.
AAX_Result EffectRecorder::AddProcPtr(void* inProcPtr, AAX_CProcPtrID inProcID)
{
    if (const auto failure = mOwner.enter(DescriptionCall::AddProcPtr)) return *failure;
    if (!inProcPtr) return mOwner.finish(AAX_ERROR_NULL_OBJECT);
    mDescription.procPtrs.push_back({inProcID, inProcPtr});
    return AAX_SUCCESS;
}

AAX_IPropertyMap* EffectRecorder::NewPropertyMap()
{
    if (mOwner.enter(DescriptionCall::NewEffectPropertyMap))
    {
        mOwner.finish(AAX_ERROR_NULL_OBJECT);
        return nullptr;
    }
    mPropertyMaps.push_back(std::make_unique<PropertyMapRecorder>(mOwner));
    // The effect owns the map through mPropertyMaps; this second, unowned entry is what lets
    // ownMap recognise it later. Without it, passing the map to a registration would be refused as
    // an invalid argument.
    mOwner.mAllMaps.push_back(mPropertyMaps.back().get());
    return mPropertyMaps.back().get();
}

AAX_Result EffectRecorder::AddResourceInfo(AAX_EResourceType inResourceType, const char* inInfo)
{
    if (const auto failure = mOwner.enter(DescriptionCall::AddResourceInfo)) return *failure;
    if (!inInfo) return mOwner.finish(AAX_ERROR_NULL_OBJECT);
    mDescription.resources.push_back({inResourceType, inInfo});
    return AAX_SUCCESS;
}

// The properties are optional: null gives the meter an empty list. Values are copied, so later
// changes to the map do not reach the meter.
AAX_Result EffectRecorder::AddMeterDescription(AAX_CTypeID inMeterID, const char* inMeterName,
                                               AAX_IPropertyMap* inProperties)
{
    if (const auto failure = mOwner.enter(DescriptionCall::AddMeterDescription)) return *failure;
    if (!inMeterName) return mOwner.finish(AAX_ERROR_NULL_OBJECT);
    const PropertyMapRecorder* map = mOwner.ownMap(inProperties);
    // ownMap gives null both for a null argument and for a map it does not know. Testing
    // inProperties as well separates the permitted first case from the second, which is an error.
    if (inProperties && !map) return mOwner.finish(AAX_ERROR_INVALID_ARGUMENT);
    if (mDescription.meter(inMeterID)) return mOwner.finish(AAX_ERROR_DUPLICATE_DESCRIPTION);
    mDescription.meters.push_back({inMeterID, inMeterName, map ? map->properties() : PropertyList{}});
    return AAX_SUCCESS;
}

// Component descriptor ----------------------------------------------------------

AAX_Result ComponentRecorder::Clear()
{
    if (const auto failure = mOwner.enter(DescriptionCall::Clear)) return *failure;
    // The property maps stay valid for the descriptor's life; only the description is emptied.
    mDescription = {};
    return AAX_SUCCESS;
}

// The shared path of the methods that add a field. It logs the call, then checks the index range,
// then that the index is free, then that there is no second meters field. When several rules are
// broken, the first in this order sets the result, and a refused field leaves the description as
// it was.
AAX_Result ComponentRecorder::declare(DescriptionCall call, FieldDeclaration declaration)
{
    if (const auto failure = mOwner.enter(call)) return *failure;
    // Index 0 is the first valid slot and 1023 the last. The limit also bounds the pointer table
    // an Instance allocates, since its length follows the highest index.
    if (declaration.index < 0 || declaration.index > kMaxFieldIndex)
        return mOwner.finish(AAX_ERROR_INVALID_FIELD_INDEX);
    if (mDescription.field(declaration.index)) return mOwner.finish(AAX_ERROR_DUPLICATE_DESCRIPTION);
    if (declaration.kind == FieldKind::Meters && mDescription.firstOfKind(FieldKind::Meters))
        return mOwner.finish(AAX_ERROR_CONTEXT_ALREADY_HAS_METERS);
    mDescription.fields.push_back(std::move(declaration));
    return AAX_SUCCESS;
}

AAX_Result ComponentRecorder::AddAudioIn(AAX_CFieldIndex inFieldIndex)
{
    return declare(DescriptionCall::AddAudioIn, makeField(FieldKind::AudioIn, inFieldIndex));
}

AAX_Result ComponentRecorder::AddAudioOut(AAX_CFieldIndex inFieldIndex)
{
    return declare(DescriptionCall::AddAudioOut, makeField(FieldKind::AudioOut, inFieldIndex));
}

AAX_Result ComponentRecorder::AddAudioBufferLength(AAX_CFieldIndex inFieldIndex)
{
    return declare(DescriptionCall::AddAudioBufferLength, makeField(FieldKind::BufferLength, inFieldIndex));
}

AAX_Result ComponentRecorder::AddSampleRate(AAX_CFieldIndex inFieldIndex)
{
    return declare(DescriptionCall::AddSampleRate, makeField(FieldKind::SampleRate, inFieldIndex));
}

// The ids are copied into the declaration, so the plug-in's array is needed only during this call.
// A count of 0 is accepted, even with a null array, and gives a meters field without taps.
AAX_Result ComponentRecorder::AddMeters(AAX_CFieldIndex inFieldIndex, const AAX_CTypeID* inMeterIDs,
                                        uint32_t inMeterCount)
{
    if (inMeterCount > 0 && !inMeterIDs)
    {
        // This early refusal bypasses declare, so it has to enter the call itself. Each path
        // enters exactly once; a second entry would log the call twice and shift the policy's
        // count. The data port, private data and sidechain methods below do the same.
        if (const auto failure = mOwner.enter(DescriptionCall::AddMeters)) return *failure;
        return mOwner.finish(AAX_ERROR_NULL_OBJECT);
    }
    FieldDeclaration declaration = makeField(FieldKind::Meters, inFieldIndex);
    declaration.meterIDs.assign(inMeterIDs, inMeterIDs + inMeterCount);
    return declare(DescriptionCall::AddMeters, std::move(declaration));
}

AAX_Result ComponentRecorder::AddDataInPort(AAX_CFieldIndex inFieldIndex, uint32_t inPacketSize,
                                            AAX_EDataInPortType inPortType)
{
    // The two comparisons accept the port types from Unbuffered to Incremental, so they depend on
    // the order of the enum's values. The check runs before the index check, so a zero packet size
    // is reported even when the index is bad too.
    if (inPacketSize == 0 || inPortType < AAX_eDataInPortType_Unbuffered ||
        inPortType > AAX_eDataInPortType_Incremental)
    {
        if (const auto failure = mOwner.enter(DescriptionCall::AddDataInPort)) return *failure;
        return mOwner.finish(AAX_ERROR_INVALID_ARGUMENT);
    }
    FieldDeclaration declaration = makeField(FieldKind::DataIn, inFieldIndex, inPacketSize, inPortType);
    return declare(DescriptionCall::AddDataInPort, std::move(declaration));
}

AAX_Result ComponentRecorder::AddPrivateData(AAX_CFieldIndex inFieldIndex, int32_t inDataSize,
                                             uint32_t inOptions)
{
    // The size arrives signed. Refusing zero and negative values first makes the cast to uint32_t
    // below exact; otherwise -1 would become 4294967295 bytes.
    if (inDataSize <= 0)
    {
        if (const auto failure = mOwner.enter(DescriptionCall::AddPrivateData)) return *failure;
        return mOwner.finish(AAX_ERROR_INVALID_ARGUMENT);
    }
    FieldDeclaration declaration = makeField(FieldKind::PrivateData, inFieldIndex, uint32_t(inDataSize));
    declaration.options = inOptions;
    return declare(DescriptionCall::AddPrivateData, std::move(declaration));
}

AAX_Result ComponentRecorder::AddSideChainIn(AAX_CFieldIndex inFieldIndex)
{
    // A component can have one sidechain. This check comes before declare, so a second sidechain
    // is reported as a duplicate even when its index is out of range.
    if (mDescription.firstOfKind(FieldKind::SideChainIn))
    {
        if (const auto failure = mOwner.enter(DescriptionCall::AddSideChainIn)) return *failure;
        return mOwner.finish(AAX_ERROR_DUPLICATE_DESCRIPTION);
    }
    return declare(DescriptionCall::AddSideChainIn, makeField(FieldKind::SideChainIn, inFieldIndex));
}

AAX_IPropertyMap* ComponentRecorder::NewPropertyMap()
{
    if (mOwner.enter(DescriptionCall::NewComponentPropertyMap))
    {
        mOwner.finish(AAX_ERROR_NULL_OBJECT);
        return nullptr;
    }
    mPropertyMaps.push_back(std::make_unique<PropertyMapRecorder>(mOwner));
    // Registers the map with the collection's recorder, as the effect's NewPropertyMap does, so
    // the process registrations below can find it.
    mOwner.mAllMaps.push_back(mPropertyMaps.back().get());
    return mPropertyMaps.back().get();
}

// The process procedure and the property map are required; the init and background procedures may
// be null and are stored as they come. The properties are copied, so they must be complete before
// this call.
AAX_Result ComponentRecorder::AddProcessProc_Native(AAX_CProcessProc inProcessProc,
                                                    AAX_IPropertyMap* inProperties,
                                                    AAX_CInstanceInitProc inInstanceInitProc,
                                                    AAX_CBackgroundProc inBackgroundProc)
{
    if (const auto failure = mOwner.enter(DescriptionCall::AddProcessProcNative)) return *failure;
    if (!inProcessProc || !inProperties) return mOwner.finish(AAX_ERROR_NULL_OBJECT);
    const PropertyMapRecorder* map = mOwner.ownMap(inProperties);
    if (!map) return mOwner.finish(AAX_ERROR_INVALID_ARGUMENT);
    ProcessRegistration registration;
    registration.native = true;
    registration.nativeProc = {inProcessProc, inInstanceInitProc, inBackgroundProc, map->properties()};
    mDescription.registrations.push_back(std::move(registration));
    return AAX_SUCCESS;
}

// Records a DSP registration by file and symbol names without loading or resolving anything. The
// two optional symbols may be null and are then kept as empty strings.
AAX_Result ComponentRecorder::AddProcessProc_TI(const char* inDLLFileName, const char* inProcessProcSymbol,
                                                AAX_IPropertyMap* inProperties,
                                                const char* inInstanceInitProcSymbol,
                                                const char* inBackgroundProcSymbol)
{
    if (const auto failure = mOwner.enter(DescriptionCall::AddProcessProcTI)) return *failure;
    if (!inDLLFileName || !inProcessProcSymbol || !inProperties) return mOwner.finish(AAX_ERROR_NULL_OBJECT);
    const PropertyMapRecorder* map = mOwner.ownMap(inProperties);
    if (!map) return mOwner.finish(AAX_ERROR_INVALID_ARGUMENT);
    ProcessRegistration registration;
    // native() looks for this flag, so a component with DSP registrations alone has no native
    // registration and reports no stem formats.
    registration.native = false;
    registration.dsp = {inDLLFileName, inProcessProcSymbol, text(inInstanceInitProcSymbol),
                        text(inBackgroundProcSymbol), map->properties()};
    mDescription.registrations.push_back(std::move(registration));
    return AAX_SUCCESS;
}

// Property map -------------------------------------------------------------------

AAX_Result PropertyMapRecorder::AddProperty(int32_t inProperty, AAX_CPropertyValue inValue)
{
    if (const auto failure = mOwner.enter(DescriptionCall::AddProperty)) return *failure;
    for (Property& property : mProperties)
        if (property.id == inProperty)
        {
            property.value = inValue;
            return AAX_SUCCESS;
        }
    mProperties.push_back({inProperty, inValue});
    return AAX_SUCCESS;
}

// Unlike the two methods that change the map, this query is neither logged nor open to injected
// failures. A missing property leaves outValue untouched, and a null outValue turns the call into
// a test for presence.
AAX_CBoolean PropertyMapRecorder::GetProperty(int32_t inProperty, AAX_CPropertyValue* outValue) const
{
    const auto value = findProperty(mProperties, inProperty);
    if (!value) return false;
    if (outValue) *outValue = *value;
    return true;
}

// Removing an id that is not in the map is an error, not a silent success. The order of the
// remaining properties is kept.
AAX_Result PropertyMapRecorder::RemoveProperty(int32_t inProperty)
{
    if (const auto failure = mOwner.enter(DescriptionCall::RemoveProperty)) return *failure;
    const auto it = std::find_if(mProperties.begin(), mProperties.end(),
                                 [&](const Property& property) { return property.id == inProperty; });
    if (it == mProperties.end()) return mOwner.finish(AAX_ERROR_INVALID_ARGUMENT);
    mProperties.erase(it);
    return AAX_SUCCESS;
}
} // namespace grolt::host
