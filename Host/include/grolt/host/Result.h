// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Errors of the host and readable names of the plug-in interface's result codes.
#pragma once

#include "AAX.h"

#include <stdexcept>
#include <string>

namespace grolt::host
{
// Thrown for everything that stops the host from loading, describing or running a plug-in.
class HostError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// "AAX_ERROR_NULL_OBJECT (-20004)", or the bare number for codes the interface does not name.
std::string resultText(AAX_Result result);

// The four characters of a code in reading order, or its hexadecimal value when they are not printable.
std::string fourCCText(uint32_t code);
bool isPrintableFourCC(uint32_t code);
} // namespace grolt::host
