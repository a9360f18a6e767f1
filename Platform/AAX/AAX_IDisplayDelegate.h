// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Conversion between a parameter's real value and the text the host shows or
// the user types.
#pragma once

#include "AAX_IString.h"

template <typename T> class AAX_IDisplayDelegate
{
public:
    virtual ~AAX_IDisplayDelegate() = default;
    virtual AAX_IDisplayDelegate* Clone() const = 0;
    virtual bool ValueToString(T inValue, AAX_CString* outString) const = 0;
    virtual bool ValueToString(T inValue, int32_t inMaxNumChars, AAX_CString* outString) const = 0;
    virtual bool StringToValue(const AAX_CString& inValueString, T* outValue) const = 0;
};
