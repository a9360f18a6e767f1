// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The editor as a host meets it: made by the factory the loaded module registered, finding its
// own bundle's images, drawn into and clicked through the host's window, and running on the
// host's clock through the module's ACFSetTickSource.
#include "PictureCompare.h"

#include "AAX_IEffectGUI.h"
#include "grolt/host/EditorWindow.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

namespace grolt::test
{
namespace
{
// Keeps an extra handle on the loaded module to reach entries the host's loader has no call for.
// It also keeps the module resident for the rest of the process: the toolkit's built-in fonts
// are made once per load and never freed, so every unload would leave them behind.
class ModuleHandle
{
public:
    explicit ModuleHandle(const std::filesystem::path& inModuleFile)
        : mHandle(dlopen(inModuleFile.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
    {
    }
    ~ModuleHandle()
    {
        if (mHandle) dlclose(mHandle);
    }
    ModuleHandle(const ModuleHandle&) = delete;
    ModuleHandle& operator=(const ModuleHandle&) = delete;
    void* symbol(const char* inName) const { return mHandle ? dlsym(mHandle, inName) : nullptr; }

private:
    void* mHandle;
};

struct GuiDeleter
{
    void operator()(AAX_IEffectGUI* inGui) const { delete inGui; }
};
} // namespace

class ModuleEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mModule = std::make_unique<host::Module>(GROLT_TEST_BUNDLE_DIR);
        const host::EffectDescription& effect = mModule->effect();
        mInstance = std::make_unique<host::Instance>(effect, host::chooseComponent(effect, 2), 48000.f, 256,
                                                     mModule->keepAlive());
        auto create =
            reinterpret_cast<AAX_CreateEffectGUIProc>(effect.procPtr(kAAX_ProcPtrID_Create_EffectGUI));
        ASSERT_NE(create, nullptr);
        mGui.reset(create());
        ASSERT_NE(mGui, nullptr);
        mHandle = std::make_unique<ModuleHandle>(mModule->path());
        host::EditorWindow::Options options;
        options.installTickSource =
            reinterpret_cast<ACFSetTickSourceProc>(mHandle->symbol("ACFSetTickSource"));
        ASSERT_NE(options.installTickSource, nullptr);
        mWindow = std::make_unique<host::EditorWindow>(*mGui, mInstance->parameters(), options);
        ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
    }
    void TearDown() override
    {
        mWindow.reset();
        mGui.reset();
        mHandle.reset();
        mInstance.reset();
        mModule.reset();
    }

    std::unique_ptr<host::Module> mModule;
    std::unique_ptr<host::Instance> mInstance;
    std::unique_ptr<ModuleHandle> mHandle;
    std::unique_ptr<AAX_IEffectGUI, GuiDeleter> mGui;
    std::unique_ptr<host::EditorWindow> mWindow;
};

TEST_F(ModuleEditor, FindsItsBundleAndLooksLikeTheReference)
{
    for (const host::HostReport& report : mModule->hostServices().asserts())
        ADD_FAILURE() << host::reportText(report);

    const host::CairoSurface reference = LoadPNG(DefaultReference());
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(mWindow->width(), cairo_image_surface_get_width(reference.get()));
    EXPECT_EQ(mWindow->height(), cairo_image_surface_get_height(reference.get()));
    const std::filesystem::path actual =
        std::filesystem::path(GROLT_TEST_OUTPUT_DIR) / "editor-module.actual.png";
    mWindow->writePNG(actual);
    const host::CairoSurface picture = LoadPNG(actual);
    long differing = 0;
    EXPECT_TRUE(MatchesReference(picture.get(), reference.get(), &differing))
        << differing << " pixels differ; compare " << actual << " with " << DefaultReference();
}

TEST_F(ModuleEditor, WindowEventsReachTheModulesControls)
{
    // The Gain knob's middle: its corner is at (24, 56), and it is as big as one picture of
    // its strip of 131.
    const host::CairoSurface knob =
        LoadPNG(std::filesystem::path(GROLT_TEST_RESOURCES_DIR) / "Grolt_simple_knob.png");
    ASSERT_NE(knob, nullptr);
    const double x = 24. + cairo_image_surface_get_width(knob.get()) / 2.;
    const double y = 56. + cairo_image_surface_get_height(knob.get()) / 131. / 2.;
    mWindow->click(x, y);
    ASSERT_EQ(mWindow->offeredEvents().size(), 2u);
    EXPECT_EQ(mWindow->offeredEvents()[0],
              (host::OfferedMouseEvent{host::MousePhase::Down, "Gain", 0, false}));
    EXPECT_EQ(mWindow->offeredEvents()[1], (host::OfferedMouseEvent{host::MousePhase::Up, "Gain", 0, false}));

    mWindow->setClaimRule(host::claimClicksWith(AAX_eModifiers_Command));
    mWindow->clearOfferedEvents();
    mWindow->click(x, y, host::mouse::kLeft | host::mouse::kControl);
    ASSERT_EQ(mWindow->offeredEvents().size(), 2u);
    EXPECT_TRUE(mWindow->offeredEvents()[0].taken);
    EXPECT_EQ(mWindow->offeredEvents()[0].modifiers, uint32_t(AAX_eModifiers_Command));
}

TEST_F(ModuleEditor, HostValuesShowOnTheFace)
{
    const host::CairoSurface before = mWindow->render();
    mInstance->automate("Gain", 1.0);
    mInstance->applyPendingRequests();
    EXPECT_EQ(mWindow->parameterUpdated("Gain"), AAX_SUCCESS);
    const host::CairoSurface after = mWindow->render();
    EXPECT_GT(DifferingPixels(before.get(), after.get(), 0), 0);
}

TEST_F(ModuleEditor, ClosingAndReopeningRebuildsTheView)
{
    EXPECT_EQ(mWindow->nativeView().AttachCount(), 1);
    EXPECT_EQ(mWindow->tick(50), AAX_SUCCESS);
    ASSERT_EQ(mWindow->close(), AAX_SUCCESS);
    EXPECT_EQ(mWindow->nativeView().DetachCount(), 1);
    ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
    EXPECT_EQ(mWindow->nativeView().AttachCount(), 2);
    EXPECT_GT(mWindow->width(), 0.);
}
} // namespace grolt::test
