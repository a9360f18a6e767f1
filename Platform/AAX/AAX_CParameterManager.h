// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The ordered list of an effect's parameters, with lookup by identifier. Owns them.
#pragma once

#include "AAX_IParameter.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class AAX_IAutomationDelegate;

class AAX_CParameterManager
{
public:
    AAX_CParameterManager() = default;
    ~AAX_CParameterManager();
    AAX_CParameterManager(const AAX_CParameterManager&) = delete;
    AAX_CParameterManager& operator=(const AAX_CParameterManager&) = delete;

    void Initialize(AAX_IAutomationDelegate* inAutomationDelegate);

    // Takes ownership. A parameter whose identifier is already present is not
    // added (and is deleted). Registers the identifier with the host's automation.
    void AddParameter(AAX_IParameter* inParameter);
    void RemoveParameterByID(AAX_CParamID inParameterID);
    void RemoveAllParameters();

    int32_t NumParameters() const { return static_cast<int32_t>(mParameters.size()); }
    AAX_IParameter* GetParameter(int32_t inIndex) const;
    // Looks up without building a string, so the coefficient thread allocates nothing.
    AAX_IParameter* GetParameterByID(AAX_CParamID inParameterID) const;
    int32_t GetParameterIndex(AAX_CParamID inParameterID) const;

private:
    AAX_IAutomationDelegate* mAutomationDelegate = nullptr;
    std::vector<std::unique_ptr<AAX_IParameter>> mParameters;
    std::map<std::string, int32_t, std::less<>> mIndexByID;
};
