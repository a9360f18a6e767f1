// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Two texts, one for false and one for true.
#pragma once

#include "AAX_IDisplayDelegate.h"

#include <string>

// Shows a two-state value as one of two fixed texts and turns either text back into the value.
// Both ValueToString forms choose by the value's truth; StringToValue compares with the full
// texts, so a text shortened by the length-limited form may not convert back.
template <typename T> class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
    AAX_CBinaryDisplayDelegate(const char* inFalseString, const char* inTrueString)
        : mFalseString(inFalseString), mTrueString(inTrueString)
    {
    }

    AAX_CBinaryDisplayDelegate* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }

    bool ValueToString(T inValue, AAX_CString* outString) const override
    {
        outString->Set(inValue ? mTrueString.c_str() : mFalseString.c_str());
        return true;
    }

    bool ValueToString(T inValue, int32_t inMaxNumChars, AAX_CString* outString) const override
    {
        std::string text = inValue ? mTrueString : mFalseString;
        // A negative limit means no limit. The cut counts bytes: "Bypassed" with a limit of 3
        // gives "Byp".
        if (inMaxNumChars >= 0 && text.size() > size_t(inMaxNumChars)) text.resize(size_t(inMaxNumChars));
        outString->Set(text.c_str());
        return true;
    }

    // Accepts either text exactly; anything else is refused.
    bool StringToValue(const AAX_CString& inValueString, T* outValue) const override
    {
        const std::string text = inValueString.Get();
        // The true text wins if both are equal; a refusal leaves outValue untouched.
        if (text == mTrueString)
            *outValue = true;
        else if (text == mFalseString)
            *outValue = false;
        else
            return false;
        return true;
    }

private:
    std::string mFalseString;
    std::string mTrueString;
};
