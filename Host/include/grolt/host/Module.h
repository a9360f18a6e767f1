// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// A plug-in module loaded as a real host loads it: dlopen, the exported entry
// points, the interface-version check, start-up and the recorded description.
#pragma once

#include "grolt/host/Description.h"
#include "grolt/host/HostServices.h"

#include <filesystem>
#include <memory>

namespace grolt::host
{
class Module
{
public:
    // Accepts the module file itself or the bundle folder that holds it
    // (X.aaxplugin/Contents/x86_64-linux/*.so). Throws HostError with the reason.
    explicit Module(const std::filesystem::path& pathOrBundle);
    // Shuts the module down and unloads it once the last instance made from it is gone.
    ~Module();
    Module(Module&&) noexcept;
    Module& operator=(Module&&) noexcept;

    // The module file inside a bundle folder, or the path itself when it names a file.
    static std::filesystem::path findModuleFile(const std::filesystem::path& pathOrBundle);

    const std::filesystem::path& path() const;
    const CollectionDescription& description() const;
    // The effect at this position of the description; throws when there is none.
    const EffectDescription& effect(size_t index = 0) const;
    // The description calls the module made, in order.
    const std::vector<CallRecord>& descriptionCalls() const;
    // Assertion reports and traces the module made, from start-up on.
    const HostServices& hostServices() const;
    // ACFCanUnloadNow: true when no object made by the module is alive.
    bool canUnloadNow() const;

    // Another exported entry of the module, or null when it has none.
    void* symbol(const char* name) const;

    // Keeps the module loaded while held; every instance made from the module holds one.
    std::shared_ptr<const void> keepAlive() const;

private:
    struct Library;
    std::shared_ptr<Library> mLibrary;
};
} // namespace grolt::host
