// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Finding and loading the plug-in module for a grolt command, and telling the
// user what it reported.
#pragma once

#include "Commands.h"

#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"

#include <filesystem>

namespace grolt::tool
{
// The module installed with grolt: <grolt's folder>/../lib/grolt-s/Grolt-S.aaxplugin, or in a
// build folder <grolt's folder>/../Grolt-S.aaxplugin.
std::filesystem::path defaultPluginPath();
// Loads common.plugin (or the default); throws ProcessingFailure with the reason.
host::Module loadPlugin(const CommonOptions& common);
// Assertion reports and traces on standard error: all of them when verbose, otherwise
// their count; also a warning for packets the host refused.
void reportPluginMessages(const host::Module& module, const host::Instance* instance, bool verbose);
} // namespace grolt::tool
