// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// One loaded plug-in module per process, whichever of our LV2 binaries (the plug-in, its UI)
// asks first. Two Module objects of one file would run the module's start-up twice and its
// shutdown while the other still uses it, so the registry lives in the plug-in binary and the
// UI binary reaches it through that binary's only export: lv2_descriptor(i)->extension_data
// answers kSharedModuleUri with a SharedModuleAccess.
#pragma once

#include "grolt/host/Module.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace grolt::lv2
{
inline constexpr const char* kSharedModuleUri = GROLT_LV2_URI_PREFIX "shared-module";
inline constexpr uint32_t kSharedModuleVersion = 1;

struct SharedModuleAccess
{
    uint32_t version = kSharedModuleVersion;
    // The module inside this LV2 bundle folder, loaded once; null when it cannot be loaded.
    // Any thread.
    std::shared_ptr<host::Module> (*acquire)(const char* lv2BundlePath) = nullptr;
};

// The registry itself (plug-in binary): the module at this path, loaded once per process and
// kept while anyone holds it. Throws HostError when it cannot be loaded.
std::shared_ptr<host::Module> sharedModule(const std::filesystem::path& moduleBundle);
} // namespace grolt::lv2
