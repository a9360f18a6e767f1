// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Fixed-point display with a given number of decimals and no unit.
#pragma once

#include "AAX_IDisplayDelegate.h"
#include "AAX_TextParsing.h"

#include <cstdio>
#include <string>

template <typename T, int32_t Precision = 2, int32_t SpaceAfter = 0>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
    AAX_CNumberDisplayDelegate* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }

    bool ValueToString(T inValue, AAX_CString* outString) const override
    {
        char text[64];
        // The empty string padded to width SpaceAfter yields that many trailing blanks: 3.14159
        // with Precision 2 and SpaceAfter 1 gives "3.14" and one blank.
        std::snprintf(text, sizeof text, "%.*f%*s", int(Precision), double(inValue), int(SpaceAfter), "");
        outString->Set(text);
        return true;
    }

    // A text cut to the host's limit never ends in a bare decimal point.
    bool ValueToString(T inValue, int32_t inMaxNumChars, AAX_CString* outString) const override
    {
        ValueToString(inValue, outString);
        std::string text = outString->Get();
        // A negative limit means no cut. The limit counts trailing blanks too.
        if (inMaxNumChars >= 0 && text.size() > size_t(inMaxNumChars))
        {
            text.resize(size_t(inMaxNumChars));
            // "12.50" cut to three characters is "12.", which becomes "12"; a limit of 0 leaves an
            // empty text, hence the test before back().
            if (!text.empty() && text.back() == '.') text.pop_back();
        }
        outString->Set(text.c_str());
        return true;
    }

    bool StringToValue(const AAX_CString& inValueString, T* outValue) const override
    {
        double value = 0.0;
        // On text that does not parse, outValue keeps what it held.
        if (!AAX_ParseFiniteDecimal(inValueString.Get(), &value)) return false;
        *outValue = static_cast<T>(value);
        return true;
    }
};
