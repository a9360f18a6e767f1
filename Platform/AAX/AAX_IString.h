// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Text passed across the plug-in interface.
#pragma once

#include <cstdint>
#include <string>

// Carries text across the plug-in interface: code on either side works through the abstract base,
// while AAX_CString holds the characters in its own std::string. Null input, at construction or in
// Set, becomes empty text.
class AAX_IString
{
public:
    virtual ~AAX_IString() = default;
    virtual uint32_t Length() const = 0;
    virtual uint32_t MaxLength() const = 0;
    virtual const char* Get() const = 0;
    virtual void Set(const char* inString) = 0;
};

class AAX_CString : public AAX_IString
{
public:
    AAX_CString() = default;
    // The null test comes first because building a std::string from a null pointer is undefined.
    AAX_CString(const char* inString) : mString(inString ? inString : "") {}
    AAX_CString(std::string inString) : mString(std::move(inString)) {}

    uint32_t Length() const override { return static_cast<uint32_t>(mString.size()); }
    uint32_t MaxLength() const override { return kMaxLength; }
    // The pointer lasts only until the next Set or the object's end.
    const char* Get() const override { return mString.c_str(); }
    void Set(const char* inString) override { mString = inString ? inString : ""; }

    const std::string& StdString() const { return mString; }
    bool operator==(const AAX_CString& inOther) const { return mString == inOther.mString; }

    static constexpr uint32_t kMaxLength = 1024;

private:
    std::string mString;
};
