// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Base of an effect's parameter object: answers the host from the parameter
// objects, dispatches coefficient packets and reads and writes the chunk.
// A derived effect fills the parameter manager and the dispatcher in EffectInit.
#pragma once

#include "AAX_CChunkDataParser.h"
#include "AAX_CLiveObject.h"
#include "AAX_CPacketDispatcher.h"
#include "AAX_CParameterManager.h"
#include "AAX_IEffectParameters.h"

#include <set>
#include <string>

// The one chunk of an effect: all parameters but the excluded ones.
inline constexpr AAX_CTypeID cControlsChunkID = AAX_FourCC("elck");
#define CONTROLS_CHUNK_DESCRIPTION "Complete Controls State"

// The object has two phases: the constructor runs without host interfaces, and Initialize then
// provides them and calls EffectInit. There a derived effect adds its parameters and registers
// packets, each tied to a parameter identifier and a context field. From then on a parameter
// change marks packets dirty, and GenerateCoefficients posts them on another thread.
class AAX_CEffectParameters : public AAX_IEffectParameters
{
public:
    AAX_CEffectParameters();
    ~AAX_CEffectParameters() override;
    // Not copyable: the dispatcher's registrations hold raw pointers to packets and to the effect
    // whose member functions build them, so a copy's builders would still call into the original.
    AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
    AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

    // Host calls (host's main thread unless noted).
    AAX_Result Initialize(AAX_IController* inController, AAX_IAutomationDelegate* inAutomation) override;
    // The dispatcher marks packets without taking its lock, so no parameter may change while this
    // call removes the registrations; a change at that moment would walk a table being cleared.
    AAX_Result Uninitialize() override;
    AAX_Result NotificationReceived(AAX_CTypeID inNotificationType, const void* inNotificationData,
                                    uint32_t inNotificationDataSize) override;

    AAX_Result GetNumberOfParameters(int32_t* outNumParameters) const override;
    AAX_Result GetMasterBypassParameter(AAX_IString* outIdentifier) const override;
    AAX_Result GetParameterIsAutomatable(AAX_CParamID inParameterID,
                                         AAX_CBoolean* outAutomatable) const override;
    AAX_Result GetParameterNumberOfSteps(AAX_CParamID inParameterID, int32_t* outNumSteps) const override;
    AAX_Result GetParameterName(AAX_CParamID inParameterID, AAX_IString* outName) const override;
    // The host asks for a name that fits a display of limited width, inNameLength being the space
    // it has.
    AAX_Result GetParameterNameOfLength(AAX_CParamID inParameterID, AAX_IString* outName,
                                        int32_t inNameLength) const override;
    AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID inParameterID,
                                                  double* outValue) const override;
    AAX_Result SetParameterDefaultNormalizedValue(AAX_CParamID inParameterID, double inValue) override;
    AAX_Result GetParameterType(AAX_CParamID inParameterID, AAX_EParameterType* outType) const override;
    AAX_Result GetParameterValueString(AAX_CParamID inParameterID, AAX_IString* outValueString,
                                       int32_t inMaxLength) const override;
    AAX_Result GetParameterValueFromString(AAX_CParamID inParameterID, double* outValue,
                                           const AAX_IString& inValueString) const override;
    // Formats the value passed in, not the current one, so the host can show the text for a
    // position the parameter does not have.
    AAX_Result GetParameterStringFromValue(AAX_CParamID inParameterID, double inValue,
                                           AAX_IString* outValueString, int32_t inMaxLength) const override;
    AAX_Result GetParameterIndex(AAX_CParamID inParameterID, int32_t* outIndex) const override;
    AAX_Result GetParameterIDFromIndex(int32_t inIndex, AAX_IString* outIdentifier) const override;

    AAX_Result GetParameterNormalizedValue(AAX_CParamID inParameterID, double* outValue) const override;
    // In AAX a set is a request that passes through the host's automation; the host answers with
    // UpdateParameterNormalizedValue, and that is where the new value takes effect.
    AAX_Result SetParameterNormalizedValue(AAX_CParamID inParameterID, double inValue) override;
    AAX_Result SetParameterNormalizedRelative(AAX_CParamID inParameterID, double inValue) override;
    AAX_Result TouchParameter(AAX_CParamID inParameterID) override;
    AAX_Result ReleaseParameter(AAX_CParamID inParameterID) override;
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID inParameterID, double inValue,
                                              AAX_EUpdateSource inSource) override;

    // Host's coefficient thread: builds and posts the dirty packets.
    AAX_Result GenerateCoefficients() override;
    // The host calls this to fill a private data field with its starting contents; outData has
    // room for inDataSize bytes and no more.
    AAX_Result ResetFieldData(AAX_CFieldIndex inFieldIndex, void* outData,
                              uint32_t inDataSize) const override;

    AAX_Result GetNumberOfChunks(int32_t* outNumChunks) const override;
    AAX_Result GetChunkIDFromIndex(int32_t inIndex, AAX_CTypeID* outChunkID) const override;
    // The host allocates the chunk from this size before it calls GetChunk, so both must agree on
    // the size for the same set of parameters.
    AAX_Result GetChunkSize(AAX_CTypeID inChunkID, uint32_t* outSize) const override;
    AAX_Result GetChunk(AAX_CTypeID inChunkID, AAX_SPlugInChunk* outChunk) const override;
    AAX_Result SetChunk(AAX_CTypeID inChunkID, const AAX_SPlugInChunk* inChunk) override;
    AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* inChunk, AAX_CBoolean* outIsEqual) const override;
    // The host polls this count and compares the chunk again when it differs from the last one, so
    // a change that leaves it as it was goes unnoticed.
    AAX_Result GetNumberOfChanges(int32_t* outNumChanges) const override;

    // Null until the host interfaces have been stored, so constructors of derived effects can't
    // use it.
    AAX_IController* Controller() override { return mController; }
    const AAX_IController* Controller() const { return mController; }
    AAX_IAutomationDelegate* AutomationDelegate() { return mAutomationDelegate; }

protected:
    // Called by Initialize once the host interfaces exist; builds the parameters.
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

    // Chunk data from the current values, and restore from a read chunk.
    void BuildChunkData() const;
    // Takes no chunk argument: the data to restore must already be in mChunkParser.
    void RestoreFromChunkData();

    // Declared before the dispatcher and so destroyed after it, because the dispatcher's
    // single-value builders read parameters through a raw pointer to their manager.
    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;
    // Identifiers left out of the chunk (the master bypass).
    std::set<std::string, std::less<>> mFilteredParameters;
    int32_t mNumPlugInChanges = 0;
    // Mutable, like the parser below, because the const chunk calls work on them; const therefore
    // doesn't mean that two threads may make those calls at once.
    mutable int32_t mChunkSize = 0;
    mutable AAX_CChunkDataParser mChunkParser;

private:
    bool IsFiltered(AAX_CParamID inParameterID) const;

    AAX_IController* mController = nullptr;
    AAX_IAutomationDelegate* mAutomationDelegate = nullptr;
    // Needs no code here: its constructor and destructor count this object for as long as it
    // exists.
    AAX_CLiveObject mLiveObject;
};
