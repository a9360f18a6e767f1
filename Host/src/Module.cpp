// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "grolt/host/Module.h"

#include "AAX_Exports.h"
#include "AAX_ParameterTable.h"
#include "grolt/host/ParameterTable.h"
#include "grolt/host/Result.h"

#include <dlfcn.h>

#include <cstdio>
#include <system_error>

namespace grolt::host
{
namespace
{
using StartupFn = AAX_Result (*)(const AAX_IHostServices*);
using RegisterPluginFn = AAX_Result (*)(AAX_ICollection*);
using VoidFn = AAX_Result (*)();
using VersionFn = AAX_Result (*)(uint64_t*);

// Pads to sixteen digits, so 258 reads 0x0000000000000102. Prefix, digits and terminator take 19
// of the 24 characters.
std::string hex64(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(value));
    return text;
}

const char* kArchFolder = "x86_64-linux";
} // namespace

// Everything that must live as long as the loaded code. It sits on the heap behind a shared
// pointer, so moving a Module leaves the address of services, which the module was given at
// startup, unchanged.
struct Module::Library
{
    std::filesystem::path path;
    void* handle = nullptr;
    HostServices services;
    VoidFn shutdown = nullptr;
    VoidFn canUnloadNow = nullptr;
    bool started = false;
    CollectionDescription description;
    std::vector<CallRecord> calls;

    // Also runs when the Module constructor throws, because mLibrary is complete by then. Shutdown
    // has to come before dlclose, which may unmap its code. The members, services among them, are
    // destroyed only after this body, so the module can still reach the host while it shuts down.
    ~Library()
    {
        if (started && shutdown) shutdown();
        if (handle) dlclose(handle);
    }

    // Fn is not checked against the real signature; the caller must name the right one.
    template <typename Fn> Fn entry(const char* name) const
    {
        void* symbol = dlsym(handle, name);
        if (!symbol) throw HostError("module '" + path.string() + "' does not export " + name);
        return reinterpret_cast<Fn>(symbol);
    }
};

void* Module::symbol(const char* name) const
{
    // The handle is tested because a null one means RTLD_DEFAULT on Linux, and dlsym would then
    // search the whole process. A moved-from Module has no library and gives null too.
    return mLibrary && mLibrary->handle ? dlsym(mLibrary->handle, name) : nullptr;
}

std::filesystem::path Module::findModuleFile(const std::filesystem::path& pathOrBundle)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(pathOrBundle, error);
    if (!fs::exists(status)) throw HostError("plug-in not found: '" + pathOrBundle.string() + "'");
    // Anything that is not a directory is taken as the module itself, whatever its extension;
    // dlopen decides whether it loads.
    if (!fs::is_directory(status)) return pathOrBundle;

    const fs::path archFolder = pathOrBundle / "Contents" / kArchFolder;
    std::vector<fs::path> candidates;
    // With the error code, a missing folder gives an empty range instead of an exception and ends
    // in the "holds no module" error below.
    for (const fs::directory_entry& entry : fs::directory_iterator(archFolder, error))
        if (entry.path().extension() == ".so" && entry.is_regular_file(error))
            candidates.push_back(entry.path());
    if (candidates.empty())
        throw HostError("bundle '" + pathOrBundle.string() + "' holds no module in Contents/" + kArchFolder);
    // A lone module is accepted under any name.
    if (candidates.size() == 1) return candidates.front();
    // Several modules: the one named after the bundle.
    std::filesystem::path bundleName =
        pathOrBundle.filename().empty() ? pathOrBundle.parent_path().filename() : pathOrBundle.filename();
    // Stems are compared, so "Foo.aaxplugin" picks "Foo.so". A trailing slash leaves the filename
    // empty, which is why the name then comes from the parent path.
    for (const fs::path& candidate : candidates)
        if (candidate.stem() == bundleName.stem()) return candidate;
    throw HostError("bundle '" + pathOrBundle.string() + "' holds several modules and none is named " +
                    bundleName.stem().string() + ".so");
}

Module::Module(const std::filesystem::path& pathOrBundle) : mLibrary(std::make_shared<Library>())
{
    Library& library = *mLibrary;
    // Set before anything else can fail, since the later error messages quote it.
    library.path = findModuleFile(pathOrBundle);
    // A module names a file, not a search: keep a bare file name from going through the library path.
    std::filesystem::path openPath = library.path;
    if (!openPath.has_parent_path()) openPath = std::filesystem::path(".") / openPath;

    // RTLD_NOW makes unresolved functions fail here rather than at their first call. RTLD_LOCAL
    // keeps this module's symbols out of the lookups of modules loaded later, which export the
    // same entry names.
    int flags = RTLD_NOW | RTLD_LOCAL;
#if defined(__SANITIZE_ADDRESS__)
    // Objects a module keeps for the life of the process would look leaked once its
    // statics are unmapped; under the leak checker the code stays mapped after dlclose.
    flags |= RTLD_NODELETE;
#endif
    // Clears any earlier error, so the reason read below belongs to this dlopen.
    dlerror();
    library.handle = dlopen(openPath.c_str(), flags);
    if (!library.handle)
    {
        const char* reason = dlerror();
        throw HostError("cannot load module '" + library.path.string() +
                        "': " + (reason ? reason : "unknown error"));
    }

    // All required exports are resolved before any of them is called, so an incomplete module is
    // refused before it is started.
    const auto getVersion = library.entry<VersionFn>("ACFGetSDKVersion");
    const auto startup = library.entry<StartupFn>("ACFStartup");
    const auto registerPlugin = library.entry<RegisterPluginFn>("ACFRegisterPlugin");
    // This and the next lookup only require the export to exist; the result is dropped.
    library.entry<void*>("ACFRegisterComponent");
    library.entry<void*>("ACFGetClassFactory");
    library.canUnloadNow = library.entry<VoidFn>("ACFCanUnloadNow");
    library.shutdown = library.entry<VoidFn>("ACFShutdown");

    uint64_t version = 0;
    const AAX_Result versionResult = getVersion(&version);
    if (versionResult != AAX_SUCCESS)
        throw HostError("module '" + library.path.string() + "': ACFGetSDKVersion failed with " +
                        resultText(versionResult));
    // The match must be exact, and it is tested before startup hands over the host interface.
    if (version != kAAX_SDKVersion)
        throw HostError("module '" + library.path.string() + "' was built for interface version " +
                        hex64(version) + ", this host implements " + hex64(kAAX_SDKVersion));

    const AAX_Result startResult = startup(&library.services);
    if (startResult != AAX_SUCCESS)
        throw HostError("module '" + library.path.string() + "': ACFStartup failed with " +
                        resultText(startResult));
    // From here on any exception also runs ACFShutdown through the destructor; a failed startup
    // never does.
    library.started = true;

    DescriptionRecorder recorder;
    const AAX_Result registerResult = registerPlugin(&recorder);
    library.description = recorder.description();
    library.calls = recorder.calls();
    if (registerResult != AAX_SUCCESS)
    {
        std::string message = "module '" + library.path.string() + "': ACFRegisterPlugin failed with " +
                              resultText(registerResult);
        const std::vector<HostReport> asserts = library.services.asserts();
        if (!asserts.empty()) message += " (first report: " + reportText(asserts.front()) + ")";
        throw HostError(message);
    }
    // Guarantees that effect(0) exists on every constructed Module.
    if (library.description.effects.empty())
        throw HostError("module '" + library.path.string() + "' describes no effect");

    // What the module says its parameters mean, when it says it.
    if (const auto getTable =
            reinterpret_cast<ACFGetParameterTableProc>(dlsym(library.handle, "ACFGetParameterTable")))
        for (EffectDescription& effect : library.description.effects)
            if (const AAX_SParameterTable* published = getTable(effect.effectID.c_str()))
            {
                // The table is optional: without the export, or when it returns null for an
                // effect, parameterTable stays unset. A table that is present but malformed
                // rejects the whole module, and the error is rethrown because the table does not
                // know the module's path.
                try
                {
                    effect.parameterTable = std::make_shared<const ParameterTable>(*published);
                }
                catch (const HostError& error)
                {
                    throw HostError("module '" + library.path.string() + "': " + error.what());
                }
            }
}

// Drops one reference; the code is unloaded only once every keepAlive() holder has let go as well.
Module::~Module() = default;
Module::Module(Module&&) noexcept = default;
Module& Module::operator=(Module&&) noexcept = default;

const std::filesystem::path& Module::path() const
{
    return mLibrary->path;
}

const CollectionDescription& Module::description() const
{
    return mLibrary->description;
}

// Counts from zero: with two effects, index 2 throws. The reference lives as long as the library.
const EffectDescription& Module::effect(size_t index) const
{
    if (index >= mLibrary->description.effects.size())
        throw HostError("module '" + mLibrary->path.string() + "' has no effect number " +
                        std::to_string(index));
    return mLibrary->description.effects[index];
}

const std::vector<CallRecord>& Module::descriptionCalls() const
{
    return mLibrary->calls;
}

const HostServices& Module::hostServices() const
{
    return mLibrary->services;
}

// Only asks the module; the destructor unloads without consulting the answer.
bool Module::canUnloadNow() const
{
    return mLibrary->canUnloadNow() == AAX_SUCCESS;
}

// Hold this while using anything that points into the module, such as the taper functions in a
// parameter table. The pointer is untyped, but releasing the last one still runs the Library
// destructor.
std::shared_ptr<const void> Module::keepAlive() const
{
    return mLibrary;
}
} // namespace grolt::host
