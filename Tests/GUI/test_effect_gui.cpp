// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The effect-GUI bases on their own, with an editor that builds a frame which records its own
// life: when views are built and released, and what the bases call in which order.
#include "AAX_CEffectGUI_VST.h"
#include "AutoreleasePool.h"
#include "DemoGain_Parameters.h"
#include "FakeHost.h"
#include "VSTGUI_ContentView.h"
#include "grolt/host/EditorWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace grolt::test
{
namespace
{
// Runs the effect-GUI base classes with a minimal editor and frame that write what happens to them
// into a shared journal. JournalGUI logs each hook as the base calls it and builds a JournalFrame,
// whose constructor and destructor count views built and released. The fixture owns the journal
// and destroys the editor before it, so even the last release can still be recorded. The tests
// open, close, swap or abandon containers and then compare the journal with the expected order and
// counts.
struct Journal
{
    std::vector<std::string> mEntries;
    int mBuilt = 0;
    int mReleased = 0;
    int mReleasedInsidePool = 0;
};

// A real content view whose sole additions are a fixed size and the counting of its own life.
class JournalFrame : public VSTGUI_ContentView
{
public:
    JournalFrame(void* inSystemWindow, AAX_IEffectParameters* inParameters,
                 VSTGUI::VSTGUIEditorInterface* inEditor, Journal& inJournal)
        : VSTGUI_ContentView(inSystemWindow, inParameters, inEditor), mJournal(inJournal)
    {
        ++mJournal.mBuilt;
        // The size the window must report after opening, as checked in the opening test.
        setSize(320, 200);
    }
    ~JournalFrame() override
    {
        ++mJournal.mReleased;
        // Looks at the pool count at the very moment of destruction, which tells whether the base
        // wrapped the release in an autorelease pool.
        if (PlatformAutoreleasePool::OpenPools() > 0) ++mJournal.mReleasedInsidePool;
    }

private:
    Journal& mJournal;
};

class JournalGUI : public AAX_CEffectGUI_VST
{
public:
    explicit JournalGUI(Journal& inJournal) : mJournal(inJournal) {}

    // Records the update and does not pass it on to the base, so the journal is its sole effect.
    AAX_Result ParameterUpdated(AAX_CParamID inParamID) override
    {
        mJournal.mEntries.push_back(std::string("updated ") + inParamID);
        return AAX_SUCCESS;
    }

protected:
    void CreateViewContents() override { mJournal.mEntries.push_back("contents"); }
    void CreateViewContainer() override
    {
        // Logged before the base is called, so that this entry precedes whatever the base goes on
        // to trigger. DeleteViewContainer below follows the same order.
        mJournal.mEntries.push_back("container");
        AAX_CEffectGUI_VST::CreateViewContainer();
    }
    void DeleteViewContainer() override
    {
        mJournal.mEntries.push_back("delete");
        AAX_CEffectGUI_VST::DeleteViewContainer();
    }
    void CreateEffectView(void* inSystemWindow) override
    {
        mJournal.mEntries.push_back("view");
        // Handed to the inherited frame member and never deleted here; the base releases it, which
        // the release counts verify.
        frame = new JournalFrame(inSystemWindow, GetEffectParameters(), this, mJournal);
    }

private:
    Journal& mJournal;
};

// The parameter identifiers by index.
const char* const kIdentifiers[] = {"MasterBypassID", "Gain", "HP",    "Band", "Atk", "Rls",   "ASw", "UK",
                                    "Volume",         "Hot",  "Ratio", "Mix",  "HSw", "LinkSw"};
} // namespace

// Sets up real parameters on a fake controller and automation, and an editor that is not yet
// initialized.
class EffectGUIBases : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mParameters.reset(DemoGain_Parameters::Create());
        // Connected before Initialize, which already receives the automation object.
        mAutomation.mEffect = mParameters.get();
        ASSERT_EQ(mParameters->Initialize(&mController, &mAutomation), AAX_SUCCESS);
        mGui = std::make_unique<JournalGUI>(mJournal);
    }
    void TearDown() override
    {
        // The editor goes first because it holds pointers to the parameters, which must still be
        // alive and initialized while it is torn down.
        mGui.reset();
        mParameters->Uninitialize();
    }

    FakeController mController;
    FakeAutomation mAutomation;
    std::unique_ptr<AAX_IEffectParameters> mParameters;
    // Declared before mGui: the editor and its frames keep references to it, and members are
    // destroyed in reverse order.
    Journal mJournal;
    std::unique_ptr<JournalGUI> mGui;
};

TEST_F(EffectGUIBases, InitializeKeepsBothInterfacesAndPreparesOnce)
{
    ASSERT_EQ(mGui->Initialize(mParameters.get(), &mController), AAX_SUCCESS);
    EXPECT_EQ(mGui->GetEffectParameters(), mParameters.get());
    EXPECT_EQ(mGui->GetController(), &mController);
    // Initializing attaches no container; that waits for SetViewContainer.
    EXPECT_EQ(mGui->GetViewContainer(), nullptr);
    EXPECT_EQ(mJournal.mEntries, (std::vector<std::string>{"contents"}));
    EXPECT_EQ(mGui->Uninitialize(), AAX_SUCCESS);
    // The pointer to the parameters is dropped, so the editor must be initialized again before
    // further use.
    EXPECT_EQ(mGui->GetEffectParameters(), nullptr);
}

TEST_F(EffectGUIBases, OpeningBuildsThenPushesEveryParameterByIndex)
{
    host::EditorWindow window(*mGui, *mParameters);
    // Drops what constructing the window recorded, so the comparison below covers the opening
    // alone.
    mJournal.mEntries.clear();
    ASSERT_EQ(window.open(), AAX_SUCCESS);
    EXPECT_EQ(mGui->GetViewContainer(), &window.container());

    // The view has to exist before the first update arrives, as the updates are what fill a new
    // view with the current values.
    std::vector<std::string> expected{"container", "view"};
    for (const char* id : kIdentifiers)
        expected.push_back(std::string("updated ") + id);
    EXPECT_EQ(mJournal.mEntries, expected);
    EXPECT_EQ(window.width(), 320.);
    EXPECT_EQ(window.height(), 200.);

    mJournal.mEntries.clear();
    ASSERT_EQ(window.close(), AAX_SUCCESS);
    EXPECT_EQ(mJournal.mEntries, (std::vector<std::string>{"delete"}));
    EXPECT_EQ(mGui->GetViewContainer(), nullptr);
    EXPECT_EQ(mJournal.mReleased, 1);
    EXPECT_EQ(mJournal.mReleasedInsidePool, 1);
    // The pool in which the frame was released has been closed again; none is left open.
    EXPECT_EQ(PlatformAutoreleasePool::OpenPools(), 0);
}

TEST_F(EffectGUIBases, EveryViewIsReleasedOnceInsideAPool)
{
    {
        // The inner scope destroys the window before the final counts, so a second release at that
        // point would show up in them.
        host::EditorWindow window(*mGui, *mParameters);
        for (int round = 0; round < 3; ++round)
        {
            ASSERT_EQ(window.open(), AAX_SUCCESS);
            EXPECT_EQ(mJournal.mBuilt, round + 1);
            // One behind the number built: opening a new view releases nothing, as the previous
            // one went with its close.
            EXPECT_EQ(mJournal.mReleased, round);
            ASSERT_EQ(window.close(), AAX_SUCCESS);
        }
        // A closing without opening, twice over, releases nothing more.
        EXPECT_EQ(mGui->SetViewContainer(nullptr), AAX_SUCCESS);
        EXPECT_EQ(mGui->SetViewContainer(nullptr), AAX_SUCCESS);
    }
    EXPECT_EQ(mJournal.mBuilt, 3);
    EXPECT_EQ(mJournal.mReleased, 3);
    EXPECT_EQ(mJournal.mReleasedInsidePool, 3);
}

TEST_F(EffectGUIBases, AnotherContainerReplacesTheOpenOne)
{
    host::EditorWindow first(*mGui, *mParameters);
    host::EditorWindow::Options options;
    // Both windows share one editor, so the second must not initialize it again.
    options.initialize = false;
    host::EditorWindow second(*mGui, *mParameters, options);
    ASSERT_EQ(first.open(), AAX_SUCCESS);
    // Switches over without closing first; the editor itself has to release the old frame before
    // or while it builds the new one. Hence two built and one released.
    ASSERT_EQ(mGui->SetViewContainer(&second.container()), AAX_SUCCESS);
    EXPECT_EQ(mJournal.mBuilt, 2);
    EXPECT_EQ(mJournal.mReleased, 1);
    // The old native view is let go as well, so the first window no longer feeds a frame that is
    // gone.
    EXPECT_EQ(first.nativeView().DetachCount(), 1);
    EXPECT_EQ(second.nativeView().AttachCount(), 1);
    EXPECT_EQ(mGui->SetViewContainer(nullptr), AAX_SUCCESS);
    EXPECT_EQ(mJournal.mReleased, 2);
}

TEST_F(EffectGUIBases, DestroyingTheEditorReleasesAViewStillHeld)
{
    // A host that deletes the editor with its window still open.
    class OpenWindow : public AAX_IViewContainer
    {
    public:
        NSView mView;
        int32_t GetType() override { return AAX_eViewContainer_Type_NSView; }
        void* GetPtr() override { return &mView; }
        AAX_Result GetModifiers(uint32_t* outModifiers) override
        {
            *outModifiers = 0;
            return AAX_SUCCESS;
        }
        AAX_Result HandleParameterMouseDown(AAX_CParamID, uint32_t) override
        {
            return AAX_ERROR_UNIMPLEMENTED;
        }
        AAX_Result HandleParameterMouseDrag(AAX_CParamID, uint32_t) override
        {
            return AAX_ERROR_UNIMPLEMENTED;
        }
        AAX_Result HandleParameterMouseUp(AAX_CParamID, uint32_t) override { return AAX_ERROR_UNIMPLEMENTED; }
    } window;
    // No EditorWindow takes part in this test, so the editor is initialized by hand.
    ASSERT_EQ(mGui->Initialize(mParameters.get(), &mController), AAX_SUCCESS);
    ASSERT_EQ(mGui->SetViewContainer(&window), AAX_SUCCESS);
    EXPECT_EQ(window.mView.AttachCount(), 1);
    // Destroyed with the container still set and no closing call; the destructor has to release
    // the frame, again inside a pool.
    mGui.reset();
    EXPECT_EQ(mJournal.mReleased, 1);
    EXPECT_EQ(mJournal.mReleasedInsidePool, 1);
    // The native view outlives the editor here, so it must not keep pointing to the destroyed
    // frame as its event target.
    EXPECT_EQ(window.mView.EventSink(), nullptr);
}

TEST_F(EffectGUIBases, DrawWithoutFrameOrSurfaceDoesNothing)
{
    AAX_Rect area;
    // Called even before Initialize, when there is neither a frame nor a container.
    EXPECT_EQ(mGui->Draw(&area), AAX_SUCCESS);
    EXPECT_EQ(mGui->Draw(nullptr), AAX_SUCCESS);
    host::EditorWindow window(*mGui, *mParameters);
    ASSERT_EQ(window.open(), AAX_SUCCESS);
    // Open, but the host is not drawing: there is no backing surface.
    EXPECT_EQ(mGui->Draw(nullptr), AAX_SUCCESS);
    // Rendering through the window does supply a surface, which shows that the earlier empty draws
    // left the editor usable.
    const host::CairoSurface picture = window.render(2.);
    EXPECT_NE(picture, nullptr);
}
} // namespace grolt::test
