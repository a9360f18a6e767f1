// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "PluginLoader.h"

#include "Errors.h"

#include "grolt/host/Result.h"

#include <cstdio>
#include <system_error>

namespace grolt::tool
{
// Locates the plug-in module, loads it, and later prints on standard error what it reported.
// loadPlugin falls back on defaultPluginPath when the command names no module, and the caller owns
// the module it returns. reportPluginMessages reads that same module, so it must run while the
// module is still alive.
std::filesystem::path defaultPluginPath()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // If the link cannot be read, the current folder stands in for grolt's own.
    const std::filesystem::path folder = error ? std::filesystem::current_path() : executable.parent_path();
    // Relative to grolt itself, so an installation still works after it is moved or unpacked
    // under another prefix.
    std::filesystem::path installed =
        (folder / GROLT_MODULE_FROM_BIN / "Grolt-S.aaxplugin").lexically_normal();
    // For /b/bin/grolt, folder is /b/bin and this gives /b/Grolt-S.aaxplugin.
    std::filesystem::path built = folder.parent_path() / "Grolt-S.aaxplugin";
    // The installed path wins when both exist, and is also returned when neither does, so a
    // missing module only shows up on loading.
    if (!std::filesystem::exists(installed, error) && std::filesystem::exists(built, error)) return built;
    return installed;
}

host::Module loadPlugin(const CommonOptions& common)
{
    const std::filesystem::path path = common.plugin.empty() ? defaultPluginPath() : common.plugin;
    try
    {
        return host::Module(path);
    }
    catch (const host::HostError& error)
    {
        // Callers load outside their own HostError handlers, so the error becomes the tool's type
        // here, its text kept.
        throw ProcessingFailure(error.what());
    }
}

void reportPluginMessages(const host::Module& module, const host::Instance* instance, bool verbose)
{
    const std::vector<host::HostReport> reports = module.hostServices().reports();
    if (verbose)
    {
        for (const host::HostReport& report : reports)
            std::fprintf(stderr, "grolt: plug-in %s\n", host::reportText(report).c_str());
    }
    else if (!reports.empty())
    {
        std::fprintf(stderr,
                     "grolt: the plug-in made %zu assertion report%s or trace%s (--verbose shows them)\n",
                     reports.size(), reports.size() == 1 ? "" : "s", reports.size() == 1 ? "" : "s");
    }
    // Printed whether verbose or not; a null instance skips it.
    if (instance && instance->controller().rejectedPosts() > 0)
        std::fprintf(stderr,
                     "grolt: warning: the host refused %llu packet%s the plug-in posted (last to field %d)\n",
                     static_cast<unsigned long long>(instance->controller().rejectedPosts()),
                     instance->controller().rejectedPosts() == 1 ? "" : "s",
                     int(instance->controller().lastRejectedField()));
}
} // namespace grolt::tool
