// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The effect's parameter object as the host and the editor see it.
#pragma once

#include "AAX.h"
#include "AAX_IString.h"

// Sets out the calls through which the host and the editor reach an effect's parameters,
// coefficients and saved state. Initialize comes first, since it builds the parameters the other
// calls refer to by identifier. Results come back through output pointers, leaving the return
// value for the status code. A value change takes two steps: a set asks the host's automation, and
// the host then applies it with UpdateParameterNormalizedValue.
class AAX_IController;
class AAX_IAutomationDelegate;

class AAX_IEffectParameters
{
public:
    virtual ~AAX_IEffectParameters() = default;

    // Host: connects the object to the host's controller and automation and builds the parameters.
    virtual AAX_Result Initialize(AAX_IController* inController, AAX_IAutomationDelegate* inAutomation) = 0;
    virtual AAX_Result Uninitialize() = 0;
    virtual AAX_Result NotificationReceived(AAX_CTypeID inNotificationType, const void* inNotificationData,
                                            uint32_t inNotificationDataSize) = 0;

    // Parameter information.
    virtual AAX_Result GetNumberOfParameters(int32_t* outNumParameters) const = 0;
    // Answers with an identifier, which can then be passed to the other calls like that of any
    // parameter.
    virtual AAX_Result GetMasterBypassParameter(AAX_IString* outIdentifier) const = 0;
    virtual AAX_Result GetParameterIsAutomatable(AAX_CParamID inParameterID,
                                                 AAX_CBoolean* outAutomatable) const = 0;
    // The count is signed here, while AAX_CParameter keeps an unsigned one, so an implementation
    // built on it has to convert.
    virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID inParameterID, int32_t* outNumSteps) const = 0;
    virtual AAX_Result GetParameterName(AAX_CParamID inParameterID, AAX_IString* outName) const = 0;
    virtual AAX_Result GetParameterNameOfLength(AAX_CParamID inParameterID, AAX_IString* outName,
                                                int32_t inNameLength) const = 0;
    virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID inParameterID,
                                                          double* outValue) const = 0;
    virtual AAX_Result SetParameterDefaultNormalizedValue(AAX_CParamID inParameterID, double inValue) = 0;
    virtual AAX_Result GetParameterType(AAX_CParamID inParameterID, AAX_EParameterType* outType) const = 0;
    // The length limit follows the output here; AAX_CParameter::GetValueString takes the two the
    // other way round.
    virtual AAX_Result GetParameterValueString(AAX_CParamID inParameterID, AAX_IString* outValueString,
                                               int32_t inMaxLength) const = 0;
    // Only converts: the call is const and leaves the parameter's value alone, so applying the
    // result takes a separate set.
    virtual AAX_Result GetParameterValueFromString(AAX_CParamID inParameterID, double* outValue,
                                                   const AAX_IString& inValueString) const = 0;
    // Formats the value passed in, not the current one, so text can be had for a value that was
    // never set.
    virtual AAX_Result GetParameterStringFromValue(AAX_CParamID inParameterID, double inValue,
                                                   AAX_IString* outValueString,
                                                   int32_t inMaxLength) const = 0;
    virtual AAX_Result GetParameterIndex(AAX_CParamID inParameterID, int32_t* outIndex) const = 0;
    virtual AAX_Result GetParameterIDFromIndex(int32_t inIndex, AAX_IString* outIdentifier) const = 0;

    // Values. Plug-in side sets go through the host's automation; the host applies
    // them with UpdateParameterNormalizedValue.
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID inParameterID, double* outValue) const = 0;
    // Success does not mean the new value can be read back yet, because the host still has to
    // apply it.
    virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID inParameterID, double inValue) = 0;
    virtual AAX_Result SetParameterNormalizedRelative(AAX_CParamID inParameterID, double inValue) = 0;
    // Marks the start of a gesture on the control, which ReleaseParameter ends; the two belong in
    // pairs.
    virtual AAX_Result TouchParameter(AAX_CParamID inParameterID) = 0;
    virtual AAX_Result ReleaseParameter(AAX_CParamID inParameterID) = 0;
    // The second half of a set, where the stored value really changes. inSource tells the
    // implementation where the update came from.
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID inParameterID, double inValue,
                                                      AAX_EUpdateSource inSource) = 0;

    // Coefficients and private data of the algorithm.
    virtual AAX_Result GenerateCoefficients() = 0;
    // Fills memory supplied by the caller, whose size is inDataSize, and as a const call leaves
    // the object itself unchanged.
    virtual AAX_Result ResetFieldData(AAX_CFieldIndex inFieldIndex, void* outData,
                                      uint32_t inDataSize) const = 0;

    // Saved state.
    virtual AAX_Result GetNumberOfChunks(int32_t* outNumChunks) const = 0;
    virtual AAX_Result GetChunkIDFromIndex(int32_t inIndex, AAX_CTypeID* outChunkID) const = 0;
    // Ask for this before GetChunk, which takes no size argument and so cannot tell how much room
    // the caller provided.
    virtual AAX_Result GetChunkSize(AAX_CTypeID inChunkID, uint32_t* outSize) const = 0;
    virtual AAX_Result GetChunk(AAX_CTypeID inChunkID, AAX_SPlugInChunk* outChunk) const = 0;
    virtual AAX_Result SetChunk(AAX_CTypeID inChunkID, const AAX_SPlugInChunk* inChunk) = 0;
    // Takes no separate chunk ID, unlike GetChunk and SetChunk. The verdict is in outIsEqual; the
    // return value reports only whether the comparison could be made.
    virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* inChunk,
                                          AAX_CBoolean* outIsEqual) const = 0;
    virtual AAX_Result GetNumberOfChanges(int32_t* outNumChanges) const = 0;

    // The host's controller, for the editor (meter values).
    virtual AAX_IController* Controller() = 0;
};
