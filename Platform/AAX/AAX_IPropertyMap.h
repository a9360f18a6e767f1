// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Properties of a component registration or a meter: numbered values.
#pragma once

#include "AAX.h"

class AAX_IPropertyMap
{
public:
    virtual ~AAX_IPropertyMap() = default;
    virtual AAX_Result AddProperty(int32_t inProperty, AAX_CPropertyValue inValue) = 0;
    virtual AAX_CBoolean GetProperty(int32_t inProperty, AAX_CPropertyValue* outValue) const = 0;
    virtual AAX_Result RemoveProperty(int32_t inProperty) = 0;
};
