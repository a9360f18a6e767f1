// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "AAX_CParameterManager.h"

#include "AAX_IAutomationDelegate.h"

// Keeps an effect's parameters in the order they were added, in a vector that owns them, beside a
// map from identifier to vector position; both must change together. Initialize has to come before
// AddParameter, because a parameter receives the delegate only when it is added. Destruction
// unregisters what remains, so the delegate must outlive the manager.
AAX_CParameterManager::~AAX_CParameterManager()
{
    RemoveAllParameters();
}

void AAX_CParameterManager::Initialize(AAX_IAutomationDelegate* inAutomationDelegate)
{
    mAutomationDelegate = inAutomationDelegate;
}

void AAX_CParameterManager::AddParameter(AAX_IParameter* inParameter)
{
    // Ownership is taken before the checks, so the early return deletes a duplicate.
    std::unique_ptr<AAX_IParameter> parameter(inParameter);
    if (!parameter || mIndexByID.count(std::string_view(parameter->Identifier()))) return;
    // The current count is the position the parameter is about to get, so this must precede
    // push_back.
    mIndexByID.emplace(parameter->Identifier(), NumParameters());
    parameter->SetAutomationDelegate(mAutomationDelegate);
    if (mAutomationDelegate && parameter->Automatable())
        mAutomationDelegate->RegisterParameter(parameter->Identifier());
    mParameters.push_back(std::move(parameter));
}

void AAX_CParameterManager::RemoveParameterByID(AAX_CParamID inParameterID)
{
    const int32_t index = GetParameterIndex(inParameterID);
    if (index < 0) return;
    // Unregistering comes before the erase because inParameterID may point into the parameter
    // being destroyed.
    if (mAutomationDelegate && mParameters[size_t(index)]->Automatable())
        mAutomationDelegate->UnregisterParameter(inParameterID);
    mParameters.erase(mParameters.begin() + index);
    // Later parameters move down one place, so positions are rebuilt: removing B from A, B, C
    // turns C's 2 into 1.
    mIndexByID.clear();
    for (int32_t i = 0; i < NumParameters(); ++i)
        mIndexByID.emplace(mParameters[size_t(i)]->Identifier(), i);
}

void AAX_CParameterManager::RemoveAllParameters()
{
    if (mAutomationDelegate)
        for (const auto& parameter : mParameters)
            if (parameter->Automatable()) mAutomationDelegate->UnregisterParameter(parameter->Identifier());
    mParameters.clear();
    mIndexByID.clear();
}

AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t inIndex) const
{
    if (inIndex < 0 || inIndex >= NumParameters()) return nullptr;
    return mParameters[size_t(inIndex)].get();
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID inParameterID) const
{
    // An unknown or null identifier gives index -1, which GetParameter turns into null.
    return GetParameter(GetParameterIndex(inParameterID));
}

int32_t AAX_CParameterManager::GetParameterIndex(AAX_CParamID inParameterID) const
{
    if (!inParameterID) return -1;
    const auto it = mIndexByID.find(std::string_view(inParameterID));
    return it == mIndexByID.end() ? -1 : it->second;
}
