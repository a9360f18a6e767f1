// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The host's automation service as a parameter sees it. Set requests are
// answered later by the host calling UpdateParameterNormalizedValue.
// Implemented by the host.
#pragma once

#include "AAX.h"

class AAX_IAutomationDelegate
{
public:
    virtual ~AAX_IAutomationDelegate() = default;
    virtual AAX_Result RegisterParameter(AAX_CParamID inParameterID) = 0;
    virtual AAX_Result UnregisterParameter(AAX_CParamID inParameterID) = 0;
    virtual AAX_Result PostSetValueRequest(AAX_CParamID inParameterID, double inNormalizedValue) = 0;
    virtual AAX_Result PostCurrentValue(AAX_CParamID inParameterID, double inNormalizedValue) = 0;
    virtual AAX_Result PostTouchRequest(AAX_CParamID inParameterID) = 0;
    virtual AAX_Result PostReleaseRequest(AAX_CParamID inParameterID) = 0;
};
