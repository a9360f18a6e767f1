// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Loading modules with dlopen: the fake effect built as a bundle, and modules a
// host must refuse.
#include "FakePlugin.h"
#include "TestSupport.h"

#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"
#include "grolt/host/Result.h"

#include <gtest/gtest.h>

namespace
{
using namespace grolt::host;

// Only HostError is caught, so any other exception leaves the helper and fails the calling test.
// The message is copied into the returned string before the error object goes away.
std::string errorOf(const std::filesystem::path& path)
{
    try
    {
        Module module(path);
    }
    catch (const HostError& error)
    {
        return error.what();
    }
    return "";
}

TEST(Module, LoadsFromTheModuleFileOrItsBundleFolder)
{
    // Both spellings must end at the same file: given the bundle folder, path() still reports the
    // module file inside it.
    for (const char* path : {FAKE_MODULE_FILE, FAKE_BUNDLE_DIR})
    {
        SCOPED_TRACE(path);
        Module module(path);
        EXPECT_EQ(module.path(), std::filesystem::path(FAKE_MODULE_FILE));
        EXPECT_EQ(module.description().manufacturerName, "Fake Maker");
        const EffectDescription& effect = module.effect();
        EXPECT_EQ(effect.effectID, fake::kEffectID);
        EXPECT_EQ(effect.components.size(), 2u);
        EXPECT_THROW(module.effect(1), HostError);
        // The module's own trace arrived through the services handed over at start-up.
        const std::vector<HostReport> traces = module.hostServices().traces();
        // An ASSERT, because the next line indexes the vector and an EXPECT would carry on into an
        // empty one.
        ASSERT_EQ(traces.size(), 1u);
        EXPECT_EQ(traces[0].message, "fake described 0");
        EXPECT_FALSE(module.descriptionCalls().empty());
    }
}

TEST(Module, RunsAnInstanceAndStaysLoadedWhileItLives)
{
    // Declared outside the inner block so that it outlives the Module object created there.
    std::unique_ptr<Instance> instance;
    {
        Module module(FAKE_BUNDLE_DIR);
        EXPECT_TRUE(module.canUnloadNow());
        const EffectDescription& effect = module.effect();
        // keepAlive() is what lets the instance outlast the Module object. While the instance
        // exists canUnloadNow() turns from true to false.
        instance =
            std::make_unique<Instance>(effect, chooseComponent(effect, 2), 48000.0f, 32, module.keepAlive());
        EXPECT_FALSE(module.canUnloadNow());
    }
    // The module object is gone; the instance still runs the module's code.
    instance->automate("Gain", 0.25);
    // Fills the whole block of 32 frames, the size given to the constructor. With ones as input
    // the output equals the gain, and 0.25 is exact in a float, so the checks below can compare
    // without a tolerance.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            instance->input(c)[i] = 1.0f;
    instance->process(32);
    EXPECT_EQ(instance->output(1)[31], 0.25f);
    EXPECT_EQ(instance->taps()[1], 0.25f);
    instance.reset();
}

TEST(Module, FindsTheModuleNamedAfterTheBundleAmongSeveral)
{
    grolt::test::ScratchDir dir;
    const std::filesystem::path arch = dir / "Thing.aaxplugin" / "Contents" / "x86_64-linux";
    std::filesystem::create_directories(arch);
    // Empty files will do, since the search goes by file name and loads nothing.
    grolt::test::writeText(arch / "Other.so", "");
    grolt::test::writeText(arch / "Thing.so", "");
    EXPECT_EQ(Module::findModuleFile(dir / "Thing.aaxplugin"), arch / "Thing.so");
    // With the namesake gone, the single file left is taken whatever it is called.
    std::filesystem::remove(arch / "Thing.so");
    EXPECT_EQ(Module::findModuleFile(dir / "Thing.aaxplugin"), arch / "Other.so");
    // Now there are two candidates and neither is named Thing, so the choice is ambiguous and must
    // throw instead of picking one.
    grolt::test::writeText(arch / "Third.so", "");
    EXPECT_THROW(Module::findModuleFile(dir / "Thing.aaxplugin"), HostError);
}

TEST(Module, RefusedModulesSayWhy)
{
    grolt::test::ScratchDir dir;
    std::filesystem::create_directories(dir / "Empty.aaxplugin" / "Contents" / "x86_64-linux");
    grolt::test::writeText(dir / "garbage.so", "this is no shared object");
    struct Case
    {
        std::filesystem::path path;
        const char* expected;
    };
    // The first three paths fail before any module code can run: nothing there, a bundle with an
    // empty folder, a text file the loader rejects. Each expected text is searched for as a part
    // of the message, so the wording around it may change.
    const Case cases[] = {
        {dir / "missing.so", "not found"},
        {dir / "Empty.aaxplugin", "holds no module"},
        {dir / "garbage.so", "cannot load module"},
        {ODD_MODULE_VERSION, "interface version"},
        {ODD_MODULE_ENTRIES, "does not export ACFStartup"},
        {ODD_MODULE_REGISTER, "ACFRegisterPlugin failed with AAX_ERROR_NULL_OBJECT (-20004)"},
    };
    for (const Case& c : cases)
    {
        const std::string message = errorOf(c.path);
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.path << ": " << message;
    }
    // The failed registration's report comes with the error.
    EXPECT_NE(errorOf(ODD_MODULE_REGISTER).find("OddModule.cpp:42"), std::string::npos);
}
} // namespace
