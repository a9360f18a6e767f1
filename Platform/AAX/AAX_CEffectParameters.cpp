// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "AAX_CEffectParameters.h"

#include "AAX_IParameter.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace
{
// Answers the host's calls on an effect: parameter calls look the parameter up in the manager by
// its text ID, hand it the work and turn a failure into a result code. Initialize must come first,
// as it connects the manager and the packet dispatcher to the host's controller and automation
// delegate. Value updates mark parameters dirty, and GenerateCoefficients later runs the
// dispatcher. Saving, restoring and comparing state all refill one shared parser, so these calls
// must not overlap.
AAX_Result CopyText(const char* inText, AAX_IString* outString)
{
    if (!outString) return AAX_ERROR_NULL_OBJECT;
    outString->Set(inText);
    return AAX_SUCCESS;
}
} // namespace

AAX_CEffectParameters::AAX_CEffectParameters() = default;

AAX_CEffectParameters::~AAX_CEffectParameters() = default;

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* inController,
                                             AAX_IAutomationDelegate* inAutomation)
{
    if (!inController) return AAX_ERROR_NULL_OBJECT;
    mController = inController;
    mAutomationDelegate = inAutomation;
    mParameterManager.Initialize(inAutomation);
    mPacketDispatcher.Initialize(inController, &mParameterManager);

    // Comes after the manager and the dispatcher are set up, so the effect's own setup can already
    // use them and the controller.
    const AAX_Result result = EffectInit();

    // Done after EffectInit, because the bypass is found by looking in the parameter manager. Its
    // ID is then skipped when state is saved, restored or compared, so loading a chunk does not
    // change the bypass. This runs even if EffectInit failed; its result is still what the caller
    // gets.
    AAX_CString bypassID;
    if (GetMasterBypassParameter(&bypassID) == AAX_SUCCESS && bypassID.Length() > 0)
        mFilteredParameters.insert(bypassID.Get());
    return result;
}

AAX_Result AAX_CEffectParameters::Uninitialize()
{
    // The dispatcher holds on to the manager it was given in Initialize, so it is emptied before
    // the manager's parameters go.
    mPacketDispatcher.Clear();
    mParameterManager.RemoveAllParameters();
    mController = nullptr;
    mAutomationDelegate = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::NotificationReceived(AAX_CTypeID inNotificationType,
                                                       const void* inNotificationData,
                                                       uint32_t inNotificationDataSize)
{
    // The host's preview state only matters to an effect that has a parameter for it.
    if (inNotificationType == AAX_FourCC("prvw") && inNotificationData &&
        inNotificationDataSize >= sizeof(int32_t))
    {
        if (AAX_IParameter* preview = mParameterManager.GetParameterByID(cPreviewID))
        {
            int32_t state = 0;
            // The data pointer promises neither type nor alignment, so the bytes are copied out
            // instead of being read through a cast. Any nonzero state counts as on.
            std::memcpy(&state, inNotificationData, sizeof state);
            preview->SetValueWithBool(state != 0);
        }
    }
    // Notifications of other types, and a preview state no parameter takes, also count as success.
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* outNumParameters) const
{
    if (!outNumParameters) return AAX_ERROR_NULL_OBJECT;
    *outNumParameters = mParameterManager.NumParameters();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(AAX_IString* outIdentifier) const
{
    if (!outIdentifier) return AAX_ERROR_NULL_OBJECT;
    // Without a bypass parameter the answer is an empty text and success, which is why Initialize
    // checks the length as well as the result.
    outIdentifier->Set(mParameterManager.GetParameterByID(cDefaultMasterBypassID) ? cDefaultMasterBypassID
                                                                                  : "");
    return AAX_SUCCESS;
}

// Declares a const pointer to the parameter and returns from the calling method when the ID is
// unknown. It expands to two statements, so it cannot be the body of an unbraced if. Methods that
// change a parameter do the lookup by hand, since they need a non-const pointer. Where it comes
// first, an unknown ID is reported ahead of a null output pointer.
#define AAX_FIND_PARAMETER(aParameter, aID)                                                                  \
    const AAX_IParameter* aParameter = mParameterManager.GetParameterByID(aID);                              \
    if (!(aParameter)) return AAX_ERROR_INVALID_PARAMETER_ID

AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable(AAX_CParamID inParameterID,
                                                            AAX_CBoolean* outAutomatable) const
{
    AAX_FIND_PARAMETER(parameter, inParameterID);
    if (!outAutomatable) return AAX_ERROR_NULL_OBJECT;
    *outAutomatable = parameter->Automatable();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(AAX_CParamID inParameterID,
                                                            int32_t* outNumSteps) const
{
    AAX_FIND_PARAMETER(parameter, inParameterID);
    if (!outNumSteps) return AAX_ERROR_NULL_OBJECT;
    *outNumSteps = int32_t(parameter->GetNumberOfSteps());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID inParameterID, AAX_IString* outName) const
{
    AAX_FIND_PARAMETER(parameter, inParameterID);
    return CopyText(parameter->Name().Get(), outName);
}

AAX_Result AAX_CEffectParameters::GetParameterNameOfLength(AAX_CParamID inParameterID, AAX_IString* outName,
                                                           int32_t inNameLength) const
{
    AAX_FIND_PARAMETER(parameter, inParameterID);
    return CopyText(parameter->ShortenedName(inNameLength).Get(), outName);
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID inParameterID,
                                                                     double* outValue) const
{
    AAX_FIND_PARAMETER(parameter, inParameterID);
    if (!outValue) return AAX_ERROR_NULL_OBJECT;
    *outValue = parameter->GetNormalizedDefaultValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterDefaultNormalizedValue(AAX_CParamID inParameterID,
                                                                     double inValue)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(inParameterID);
    if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
    // NaN is stopped here; other values, even outside 0 to 1, are passed on to the parameter.
    if (std::isnan(inValue)) return AAX_ERROR_INVALID_VALUE;
    parameter->SetNormalizedDefaultValue(inValue);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterType(AAX_CParamID inParameterID,
                                                   AAX_EParameterType* outType) const
{
    AAX_FIND_PARAMETER(parameter, inParameterID);
    if (!outType) return AAX_ERROR_NULL_OBJECT;
    *outType = parameter->GetType();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueString(AAX_CParamID inParameterID,
                                                          AAX_IString* outValueString,
                                                          int32_t inMaxLength) const
{
    AAX_FIND_PARAMETER(parameter, inParameterID);
    // The parameter writes into an AAX_CString while the caller brings an AAX_IString, so the text
    // takes a detour through a local one. The caller's string is set only on success, and a null
    // one gives the conversion error instead of the null-object one.
    AAX_CString text;
    if (!outValueString || !parameter->GetValueString(inMaxLength, &text))
        return AAX_ERROR_INVALID_STRING_CONVERSION;
    outValueString->Set(text.Get());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueFromString(AAX_CParamID inParameterID, double* outValue,
                                                              const AAX_IString& inValueString) const
{
    AAX_FIND_PARAMETER(parameter, inParameterID);
    // The null test stands first, so the parameter is not asked to convert into a null pointer.
    if (!outValue || !parameter->GetNormalizedValueFromString(AAX_CString(inValueString.Get()), outValue))
        return AAX_ERROR_INVALID_STRING_CONVERSION;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterStringFromValue(AAX_CParamID inParameterID, double inValue,
                                                              AAX_IString* outValueString,
                                                              int32_t inMaxLength) const
{
    AAX_FIND_PARAMETER(parameter, inParameterID);
    AAX_CString text;
    // Formats the value passed in, not the parameter's current one; GetParameterValueString does
    // the latter.
    if (!outValueString || !parameter->GetStringFromNormalizedValue(inValue, inMaxLength, &text))
        return AAX_ERROR_INVALID_STRING_CONVERSION;
    outValueString->Set(text.Get());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIndex(AAX_CParamID inParameterID, int32_t* outIndex) const
{
    if (!outIndex) return AAX_ERROR_NULL_OBJECT;
    *outIndex = mParameterManager.GetParameterIndex(inParameterID);
    // The index has been written even when the ID is unknown; it is negative then.
    return *outIndex < 0 ? AAX_ERROR_INVALID_PARAMETER_ID : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t inIndex, AAX_IString* outIdentifier) const
{
    const AAX_IParameter* parameter = mParameterManager.GetParameter(inIndex);
    // A null from the manager is what marks an index as invalid; there is no separate range check
    // here.
    if (!parameter) return AAX_ERROR_INVALID_PARAMETER_INDEX;
    return CopyText(parameter->Identifier(), outIdentifier);
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID inParameterID,
                                                              double* outValue) const
{
    AAX_FIND_PARAMETER(parameter, inParameterID);
    if (!outValue) return AAX_ERROR_NULL_OBJECT;
    *outValue = parameter->GetNormalizedValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID inParameterID, double inValue)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(inParameterID);
    if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
    // The dirty mark and the change count are not handled here but in
    // UpdateParameterNormalizedValue.
    return parameter->SetNormalizedValue(inValue) ? AAX_SUCCESS : AAX_ERROR_INVALID_VALUE;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedRelative(AAX_CParamID inParameterID, double inValue)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(inParameterID);
    if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
    double value = parameter->GetNormalizedValue() + inValue;
    // Keeps the sum within 0 to 1: 0.9 + 0.25 = 1.15 becomes 1.0, and 0.1 - 0.3 becomes 0.0. NaN
    // fails both comparisons and reaches SetNormalizedValue unchanged.
    value = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
    return parameter->SetNormalizedValue(value) ? AAX_SUCCESS : AAX_ERROR_INVALID_VALUE;
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID inParameterID)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(inParameterID);
    if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
    parameter->Touch();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID inParameterID)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(inParameterID);
    if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
    parameter->Release();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID inParameterID, double inValue,
                                                                 AAX_EUpdateSource)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(inParameterID);
    if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
    // Must be read before the update. The comparison below uses the parameter's own value before
    // and after, not inValue, so an update that leaves the parameter where it was is not counted.
    const double before = parameter->GetNormalizedValue();
    if (!parameter->UpdateNormalizedValue(inValue)) return AAX_ERROR_INVALID_VALUE;
    // Re-applying the same value still renews the packet, but is no change.
    mPacketDispatcher.SetDirty(inParameterID);
    if (parameter->GetNormalizedValue() != before) ++mNumPlugInChanges;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GenerateCoefficients()
{
    // Marking and dispatching are separate steps: UpdateParameterNormalizedValue only marks a
    // parameter dirty, and the dispatcher acts when this is called.
    return mPacketDispatcher.Dispatch();
}

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void*, uint32_t) const
{
    // No field is known at this level, so each index is refused and the buffer stays unwritten.
    return AAX_ERROR_INVALID_FIELD_INDEX;
}

// ---------------------------------------------------------------------------
// Saved state

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* outNumChunks) const
{
    if (!outNumChunks) return AAX_ERROR_NULL_OBJECT;
    *outNumChunks = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t inIndex, AAX_CTypeID* outChunkID) const
{
    if (!outChunkID) return AAX_ERROR_NULL_OBJECT;
    // Index 0 is the single chunk GetNumberOfChunks announces. For other indexes the output is set
    // to 0, so the caller does not read a leftover ID.
    if (inIndex != 0)
    {
        *outChunkID = 0;
        return AAX_ERROR_INVALID_CHUNK_INDEX;
    }
    *outChunkID = cControlsChunkID;
    return AAX_SUCCESS;
}

bool AAX_CEffectParameters::IsFiltered(AAX_CParamID inParameterID) const
{
    // Saving, restoring and comparing all ask here, which keeps the three agreed on the parameters
    // they leave out. The ID must not be null, because the string_view measures its length.
    return mFilteredParameters.count(std::string_view(inParameterID)) != 0;
}

// Refills the shared parser with one record per unfiltered parameter, in index order. It is const
// only towards the parameters: entries left from an earlier load or build are dropped.
void AAX_CEffectParameters::BuildChunkData() const
{
    mChunkParser.Clear();
    for (int32_t index = 0; index < mParameterManager.NumParameters(); ++index)
    {
        const AAX_IParameter* parameter = mParameterManager.GetParameter(index);
        if (IsFiltered(parameter->Identifier())) continue;
        // The record's kind follows the first value type the parameter yields.
        float floatValue = 0.0f;
        int32_t intValue = 0;
        bool boolValue = false;
        double doubleValue = 0.0;
        AAX_CString text;
        // The order of these tests must match RestoreFromChunkData and CompareActiveChunk;
        // otherwise they would look for another kind of record and not find it. Floats are widened
        // to double records and bools become the integers 0 or 1, so the reader has only three
        // kinds to look up. A parameter that yields none of the types leaves no record.
        if (parameter->GetValueAsFloat(&floatValue))
            mChunkParser.AddDouble(parameter->Identifier(), double(floatValue));
        else if (parameter->GetValueAsInt32(&intValue))
            mChunkParser.AddInt32(parameter->Identifier(), intValue);
        else if (parameter->GetValueAsBool(&boolValue))
            mChunkParser.AddInt32(parameter->Identifier(), boolValue ? 1 : 0);
        else if (parameter->GetValueAsDouble(&doubleValue))
            mChunkParser.AddDouble(parameter->Identifier(), doubleValue);
        else if (parameter->GetValueAsString(&text))
            mChunkParser.AddString(parameter->Identifier(), text.Get());
    }
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID inChunkID, uint32_t* outSize) const
{
    if (!outSize) return AAX_ERROR_NULL_OBJECT;
    if (inChunkID != cControlsChunkID)
    {
        *outSize = 0;
        return AAX_ERROR_INVALID_CHUNK_ID;
    }
    BuildChunkData();
    // Remembered for GetChunk, which refuses to write unless the state still has this size. It
    // counts the data only, without the chunk header.
    mChunkSize = mChunkParser.GetChunkDataSize();
    *outSize = uint32_t(mChunkSize);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID inChunkID, AAX_SPlugInChunk* outChunk) const
{
    if (inChunkID != cControlsChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
    if (!outChunk) return AAX_ERROR_NULL_OBJECT;
    // Built anew, so the chunk holds the values of this moment rather than those of the
    // GetChunkSize call. Changed numbers keep the size, but a string may have grown: "abc" takes 4
    // bytes, "abcd" takes 8, and the host must then ask for the size again.
    BuildChunkData();
    // The host sized its buffer from the last GetChunkSize; a different size would overrun it.
    if (mChunkSize == 0 || mChunkParser.GetChunkDataSize() != mChunkSize)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    // Fills version, name, size and data; the ID fields of the header stay as the caller left
    // them.
    return mChunkParser.GetChunkData(outChunk);
}

// Goes through the parameters, not the records: records without a matching parameter are ignored,
// and a parameter without a record keeps its current value. The getters serve only to tell the
// parameter's type; the values they deliver are not used.
void AAX_CEffectParameters::RestoreFromChunkData()
{
    for (int32_t index = 0; index < mParameterManager.NumParameters(); ++index)
    {
        AAX_IParameter* parameter = mParameterManager.GetParameter(index);
        const char* id = parameter->Identifier();
        if (IsFiltered(id)) continue;
        float floatValue = 0.0f;
        int32_t intValue = 0;
        bool boolValue = false;
        double doubleValue = 0.0;
        AAX_CString text;
        if (parameter->GetValueAsFloat(&floatValue))
        {
            // Floats were saved as doubles, so the lookup asks for a double. Narrowing it again
            // gives back the exact float, since each float has an exact double.
            if (mChunkParser.FindDouble(id, &doubleValue))
                parameter->SetValueWithFloat(static_cast<float>(doubleValue));
        }
        else if (parameter->GetValueAsInt32(&intValue))
        {
            if (mChunkParser.FindInt32(id, &intValue)) parameter->SetValueWithInt32(intValue);
        }
        else if (parameter->GetValueAsBool(&boolValue))
        {
            // Bools are stored as integers; any nonzero number counts as true.
            if (mChunkParser.FindInt32(id, &intValue)) parameter->SetValueWithBool(intValue != 0);
        }
        else if (parameter->GetValueAsDouble(&doubleValue))
        {
            if (mChunkParser.FindDouble(id, &doubleValue)) parameter->SetValueWithDouble(doubleValue);
        }
        else if (parameter->GetValueAsString(&text))
        {
            std::string stored;
            if (mChunkParser.FindString(id, &stored)) parameter->SetValueWithString(AAX_CString(stored));
        }
    }
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID inChunkID, const AAX_SPlugInChunk* inChunk)
{
    if (inChunkID != cControlsChunkID) return AAX_ERROR_INVALID_CHUNK_ID;
    if (!inChunk) return AAX_ERROR_NULL_OBJECT;
    // Data without the marker leaves the parser empty, so RestoreFromChunkData then finds nothing,
    // the parameters keep their values and the result is still success.
    mChunkParser.LoadChunk(inChunk);
    RestoreFromChunkData();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk* inChunk,
                                                     AAX_CBoolean* outIsEqual) const
{
    if (!outIsEqual) return AAX_ERROR_NULL_OBJECT;
    *outIsEqual = true;
    // A missing chunk, or one with another ID, is reported as equal: it says nothing about these
    // parameters, so it cannot show a difference.
    if (!inChunk || inChunk->fChunkID != cControlsChunkID) return AAX_SUCCESS;
    // Replaces the parser's entries although the method is const. GetChunk is not disturbed by
    // this, because it rebuilds them before writing.
    mChunkParser.LoadChunk(inChunk);
    for (int32_t index = 0; index < mParameterManager.NumParameters(); ++index)
    {
        const AAX_IParameter* parameter = mParameterManager.GetParameter(index);
        const char* id = parameter->Identifier();
        if (IsFiltered(id)) continue;
        float floatValue = 0.0f;
        int32_t intValue = 0, storedInt = 0;
        bool boolValue = false;
        double doubleValue = 0.0, storedDouble = 0.0;
        AAX_CString text;
        std::string storedText;
        bool equal = false;
        // Same order of types as in BuildChunkData. Doubles are compared after rounding both sides
        // to float, so a difference too small for a float, such as 0.5 against 0.5 + 1e-12, does
        // not count.
        if (parameter->GetValueAsFloat(&floatValue))
            equal =
                mChunkParser.FindDouble(id, &storedDouble) && static_cast<float>(storedDouble) == floatValue;
        else if (parameter->GetValueAsInt32(&intValue))
            equal = mChunkParser.FindInt32(id, &storedInt) && storedInt == intValue;
        else if (parameter->GetValueAsBool(&boolValue))
            equal = mChunkParser.FindInt32(id, &storedInt) && (storedInt != 0) == boolValue;
        else if (parameter->GetValueAsDouble(&doubleValue))
            equal = mChunkParser.FindDouble(id, &storedDouble) &&
                    static_cast<float>(storedDouble) == static_cast<float>(doubleValue);
        else if (parameter->GetValueAsString(&text))
            equal = mChunkParser.FindString(id, &storedText) && storedText == text.Get();
        // A parameter without a record of the right kind counts as different, while
        // RestoreFromChunkData just skips it. So a chunk that lacks a parameter still compares as
        // different right after it was restored. The first difference settles the answer.
        if (!equal)
        {
            *outIsEqual = false;
            return AAX_SUCCESS;
        }
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChanges(int32_t* outNumChanges) const
{
    // The count goes up in UpdateParameterNormalizedValue when a value really moved. Two equal
    // readings thus mean that no such update changed a parameter in between.
    if (!outNumChanges) return AAX_ERROR_NULL_OBJECT;
    *outNumChanges = mNumPlugInChanges;
    return AAX_SUCCESS;
}
