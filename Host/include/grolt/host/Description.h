// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// What a plug-in says about itself when it is asked to describe its effects, as
// the host records it, and the recorder that implements the description
// interfaces. After the description the host knows the plug-in only through
// these records: every field it allocates, every factory it calls and every
// process procedure it runs comes from here.
#pragma once

#include "AAX.h"
#include "AAX_ICollection.h"
#include "AAX_IComponentDescriptor.h"
#include "AAX_IEffectDescriptor.h"
#include "AAX_IPropertyMap.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace grolt::host
{
class ParameterTable;

// Properties in the order in which they were first added; adding one that is
// already there replaces its value in place.
struct Property
{
    int32_t id = 0;
    AAX_CPropertyValue value = 0;
    bool operator==(const Property&) const = default;
};
using PropertyList = std::vector<Property>;

std::optional<AAX_CPropertyValue> findProperty(const PropertyList& properties, int32_t id);
// The interface's name of a property ("InputStemFormat"), or an empty string.
const char* propertyName(int32_t id);

enum class FieldKind
{
    AudioIn,
    AudioOut,
    BufferLength,
    SampleRate,
    Meters,
    DataIn,
    PrivateData,
    SideChainIn
};
const char* fieldKindName(FieldKind kind);

struct FieldDeclaration
{
    FieldKind kind = FieldKind::DataIn;
    AAX_CFieldIndex index = 0;
    // Packet size of a data-in port, size of a private-data block; 0 for the others.
    uint32_t size = 0;
    AAX_EDataInPortType portType = AAX_eDataInPortType_Unbuffered;
    uint32_t options = 0;
    // Meter identifiers of a meters field, in tap order.
    std::vector<AAX_CTypeID> meterIDs;
};

struct NativeRegistration
{
    AAX_CProcessProc processProc = nullptr;
    AAX_CInstanceInitProc instanceInitProc = nullptr;
    AAX_CBackgroundProc backgroundProc = nullptr;
    // The registration's property map as it stood at the moment of the call.
    PropertyList properties;
};

struct DSPRegistration
{
    std::string dllName;
    std::string processProcSymbol;
    std::string instanceInitProcSymbol;
    std::string backgroundProcSymbol;
    PropertyList properties;
};

struct ProcessRegistration
{
    bool native = true;
    NativeRegistration nativeProc; // when native
    DSPRegistration dsp;           // otherwise
    const PropertyList& properties() const { return native ? nativeProc.properties : dsp.properties; }
};

struct ComponentDescription
{
    // Field declarations in the order of declaration.
    std::vector<FieldDeclaration> fields;
    // Process registrations, native and DSP, in the order of registration.
    std::vector<ProcessRegistration> registrations;

    const FieldDeclaration* field(AAX_CFieldIndex index) const;
    // The first field of a kind, or null.
    const FieldDeclaration* firstOfKind(FieldKind kind) const;
    // Highest declared field index, -1 when nothing is declared.
    AAX_CFieldIndex maxFieldIndex() const;
    // The first native registration, or null: the one a native host runs.
    const NativeRegistration* native() const;
    // Stem formats from properties 51 and 52 of the native registration; None when absent.
    AAX_EStemFormat inputStemFormat() const;
    AAX_EStemFormat outputStemFormat() const;
};

struct MeterDescription
{
    AAX_CTypeID id = 0;
    std::string name;
    PropertyList properties;
};

struct ProcPtrRegistration
{
    AAX_CProcPtrID kind = 0;
    void* procPtr = nullptr;
};

struct ResourceInfo
{
    AAX_EResourceType type = AAX_eResourceType_None;
    std::string info;
};

struct EffectDescription
{
    std::string effectID;
    std::vector<std::string> names;
    std::vector<uint32_t> categories;
    std::vector<ProcPtrRegistration> procPtrs;
    std::vector<ResourceInfo> resources;
    std::vector<MeterDescription> meters;
    // Components in the order they were added, each a copy taken at AddComponent.
    std::vector<ComponentDescription> components;
    // Not part of the description calls: what the module publishes about the effect's parameters
    // through its parameter-table entry (Module reads it; null when there is none).
    std::shared_ptr<const ParameterTable> parameterTable;

    // The first procedure registered for a kind, or null.
    void* procPtr(AAX_CProcPtrID kind) const;
    // The first component whose native registration has these stem formats, or null.
    const ComponentDescription* componentFor(AAX_EStemFormat input, AAX_EStemFormat output) const;
    const MeterDescription* meter(AAX_CTypeID id) const;
};

struct CollectionDescription
{
    std::string manufacturerName;
    std::vector<std::string> packageNames;
    std::optional<uint32_t> packageVersion;
    // Effects in the order added, each a copy taken at AddEffect.
    std::vector<EffectDescription> effects;
};

// Channels of a stem format: its low 16 bits. None and Any have no channels.
int32_t stemChannelCount(AAX_EStemFormat format);
std::string stemFormatText(AAX_EStemFormat format);

// Every call of the description interfaces, for the call log and for failure injection.
enum class DescriptionCall
{
    // collection
    NewDescriptor,
    AddEffect,
    SetManufacturerName,
    AddPackageName,
    SetPackageVersion,
    // effect descriptor
    NewComponentDescriptor,
    AddComponent,
    AddName,
    AddCategory,
    AddProcPtr,
    NewEffectPropertyMap,
    AddResourceInfo,
    AddMeterDescription,
    // component descriptor
    Clear,
    AddAudioIn,
    AddAudioOut,
    AddAudioBufferLength,
    AddSampleRate,
    AddMeters,
    AddDataInPort,
    AddPrivateData,
    AddSideChainIn,
    NewComponentPropertyMap,
    AddProcessProcNative,
    AddProcessProcTI,
    // property map
    AddProperty,
    RemoveProperty,
    Count
};
const char* descriptionCallName(DescriptionCall call);

// Makes chosen calls fail, so a plug-in's handling of a refusing host can be tested.
// A failing New... call returns null; any other failing call returns the chosen
// result and records nothing.
class FailurePolicy
{
public:
    // The nth call (1-based, counted over the recorder's life) of this kind fails.
    FailurePolicy& failNth(DescriptionCall call, int n, AAX_Result result = AAX_ERROR_INVALID_ARGUMENT);
    // Every call of this kind fails.
    FailurePolicy& failAll(DescriptionCall call, AAX_Result result = AAX_ERROR_INVALID_ARGUMENT);

    // Counts the call; the failure to inject, if any.
    std::optional<AAX_Result> next(DescriptionCall call);
    int callCount(DescriptionCall call) const { return mCounts[size_t(call)]; }

private:
    struct Rule
    {
        DescriptionCall call;
        int n; // 0: every call
        AAX_Result result;
    };
    std::vector<Rule> mRules;
    std::array<int, size_t(DescriptionCall::Count)> mCounts{};
};

struct CallRecord
{
    DescriptionCall call;
    AAX_Result result; // AAX_SUCCESS, the error returned, or AAX_ERROR_NULL_OBJECT for a refused New...
};

class DescriptionRecorder;
class ComponentRecorder;

class PropertyMapRecorder final : public AAX_IPropertyMap
{
public:
    explicit PropertyMapRecorder(DescriptionRecorder& owner) : mOwner(owner) {}
    AAX_Result AddProperty(int32_t inProperty, AAX_CPropertyValue inValue) override;
    AAX_CBoolean GetProperty(int32_t inProperty, AAX_CPropertyValue* outValue) const override;
    AAX_Result RemoveProperty(int32_t inProperty) override;
    const PropertyList& properties() const { return mProperties; }

private:
    DescriptionRecorder& mOwner;
    PropertyList mProperties;
};

class ComponentRecorder final : public AAX_IComponentDescriptor
{
public:
    explicit ComponentRecorder(DescriptionRecorder& owner) : mOwner(owner) {}
    AAX_Result Clear() override;
    AAX_Result AddAudioIn(AAX_CFieldIndex inFieldIndex) override;
    AAX_Result AddAudioOut(AAX_CFieldIndex inFieldIndex) override;
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex inFieldIndex) override;
    AAX_Result AddSampleRate(AAX_CFieldIndex inFieldIndex) override;
    AAX_Result AddMeters(AAX_CFieldIndex inFieldIndex, const AAX_CTypeID* inMeterIDs,
                         uint32_t inMeterCount) override;
    AAX_Result AddDataInPort(AAX_CFieldIndex inFieldIndex, uint32_t inPacketSize,
                             AAX_EDataInPortType inPortType) override;
    AAX_Result AddPrivateData(AAX_CFieldIndex inFieldIndex, int32_t inDataSize, uint32_t inOptions) override;
    AAX_Result AddSideChainIn(AAX_CFieldIndex inFieldIndex) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result AddProcessProc_Native(AAX_CProcessProc inProcessProc, AAX_IPropertyMap* inProperties,
                                     AAX_CInstanceInitProc inInstanceInitProc,
                                     AAX_CBackgroundProc inBackgroundProc) override;
    AAX_Result AddProcessProc_TI(const char* inDLLFileName, const char* inProcessProcSymbol,
                                 AAX_IPropertyMap* inProperties, const char* inInstanceInitProcSymbol,
                                 const char* inBackgroundProcSymbol) override;
    using AAX_IComponentDescriptor::AddProcessProc_Native;

    const ComponentDescription& description() const { return mDescription; }

private:
    AAX_Result declare(DescriptionCall call, FieldDeclaration declaration);

    DescriptionRecorder& mOwner;
    ComponentDescription mDescription;
    std::vector<std::unique_ptr<PropertyMapRecorder>> mPropertyMaps;
};

class EffectRecorder final : public AAX_IEffectDescriptor
{
public:
    explicit EffectRecorder(DescriptionRecorder& owner) : mOwner(owner) {}
    AAX_IComponentDescriptor* NewComponentDescriptor() override;
    AAX_Result AddComponent(AAX_IComponentDescriptor* inComponent) override;
    AAX_Result AddName(const char* inName) override;
    AAX_Result AddCategory(uint32_t inCategory) override;
    AAX_Result AddProcPtr(void* inProcPtr, AAX_CProcPtrID inProcID) override;
    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result AddResourceInfo(AAX_EResourceType inResourceType, const char* inInfo) override;
    AAX_Result AddMeterDescription(AAX_CTypeID inMeterID, const char* inMeterName,
                                   AAX_IPropertyMap* inProperties) override;

    const EffectDescription& description() const { return mDescription; }

private:
    DescriptionRecorder& mOwner;
    EffectDescription mDescription;
    std::vector<std::unique_ptr<ComponentRecorder>> mComponents;
    std::vector<std::unique_ptr<PropertyMapRecorder>> mPropertyMaps;
};

// The collection a plug-in describes itself into. Usable without a module:
// a test linked to the plug-in's code can call GetEffectDescriptions(&recorder).
class DescriptionRecorder final : public AAX_ICollection
{
public:
    explicit DescriptionRecorder(FailurePolicy policy = {});
    ~DescriptionRecorder() override;
    DescriptionRecorder(const DescriptionRecorder&) = delete;
    DescriptionRecorder& operator=(const DescriptionRecorder&) = delete;

    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect(const char* inEffectID, AAX_IEffectDescriptor* inEffectDescriptor) override;
    AAX_Result SetManufacturerName(const char* inPackageName) override;
    AAX_Result AddPackageName(const char* inPackageName) override;
    AAX_Result SetPackageVersion(uint32_t inVersion) override;

    const CollectionDescription& description() const { return mDescription; }
    // Every call made to the recorder and its descriptors, in order, with what it returned.
    const std::vector<CallRecord>& calls() const { return mCalls; }
    int callCount(DescriptionCall call) const { return mPolicy.callCount(call); }
    FailurePolicy& policy() { return mPolicy; }

private:
    friend class PropertyMapRecorder;
    friend class ComponentRecorder;
    friend class EffectRecorder;
    // Counts and logs a call; the injected failure, if any.
    std::optional<AAX_Result> enter(DescriptionCall call);
    AAX_Result finish(AAX_Result result);
    // The recorder's own map behind an interface pointer, or null for a foreign one.
    const PropertyMapRecorder* ownMap(const AAX_IPropertyMap* map) const;

    FailurePolicy mPolicy;
    CollectionDescription mDescription;
    std::vector<CallRecord> mCalls;
    std::vector<std::unique_ptr<EffectRecorder>> mEffects;
    std::vector<const PropertyMapRecorder*> mAllMaps;
};
} // namespace grolt::host
