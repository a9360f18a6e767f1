// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "SharedModule.h"

#include <map>
#include <mutex>
#include <string>

namespace grolt::lv2
{
// Looks a module up by canonical path and loads it if no holder remains. The lock spans the load,
// so simultaneous callers cannot load twice; weak references keep the map from prolonging its
// life.
std::shared_ptr<host::Module> sharedModule(const std::filesystem::path& moduleBundle)
{
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<host::Module>> modules;
    const std::string key = std::filesystem::weakly_canonical(moduleBundle).string();
    std::lock_guard lock(mutex);
    if (auto module = modules[key].lock()) return module;
    auto module = std::make_shared<host::Module>(moduleBundle);
    modules[key] = module;
    return module;
}
} // namespace grolt::lv2
