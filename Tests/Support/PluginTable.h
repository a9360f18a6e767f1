// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The built plug-in's parameter table, for tests that read or convert values in units as a host does.
// The table calls into the module, so the module stays loaded for the test program's life; the first
// call names it (each test program uses one build of the plug-in).
#pragma once

#include "grolt/host/Module.h"
#include "grolt/host/ParameterTable.h"

#include <string>
#include <string_view>

namespace grolt::testsupport
{
inline const host::ParameterTable& PluginTable(const std::string& moduleOrBundle)
{
    static const host::Module module(moduleOrBundle);
    return host::parameterTable(module.effect());
}

// The entry of one parameter; a test that names a parameter the table lacks fails on the null.
inline const host::ParameterUnit* PluginUnit(const std::string& moduleOrBundle, std::string_view id)
{
    return PluginTable(moduleOrBundle).find(id);
}
} // namespace grolt::testsupport
