// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The editor object as the host drives it: bundle and images, windows opening and closing,
// host values reaching the controls, size, timer and highlight entries.
#include "EditorFixture.h"

#include "AutoreleasePool.h"
#include "NSView.h"

#include <cstring>
#include <map>

namespace grolt::test
{
namespace
{
// The thirteen parameters the face shows, and the control each one drives.
struct Binding
{
    const char* id;
    // Takes the view as an argument instead of holding a control, because each opening builds a
    // new view with new controls and the table outlives them all.
    VSTGUI::CControl* (*control)(const DemoGain_View&);
    // A value the control can show that is not its parameter's default.
    double value;
    // The parameter's default, which a new instance starts with.
    float defaultValue;
};
// A lambda without captures converts to the plain function pointer in Binding, and the member is
// read when the function is called, not when the table is built.
#define CONTROL(name)                                                                                        \
    [](const DemoGain_View& inView) -> VSTGUI::CControl* { return inView.name; }
const Binding kBindings[] = {
    {"ASw", CONTROL(m_pAutoGainButton), 1.0, 0.0f}, {"Gain", CONTROL(m_pGainKnob), 0.8, 0.5f},
    {"Volume", CONTROL(m_pVolumeKnob), 0.3, 0.5f},  {"HP", CONTROL(m_pHPButton), 1.0, 0.0f},
    {"Band", CONTROL(m_pBandButton), 1.0, 0.0f},    {"Atk", CONTROL(m_pAttackKnob), 0.25, 0.5f},
    {"Rls", CONTROL(m_pReleaseKnob), 0.75, 0.5f},   {"UK", CONTROL(m_pUKButton), 1.0, 0.0f},
    {"LinkSw", CONTROL(m_pLinkButton), 1.0, 0.0f},  {"HSw", CONTROL(m_pHarmButton), 1.0, 0.0f},
    {"Hot", CONTROL(m_pHotKnob), 0.6, 0.07f},       {"Ratio", CONTROL(m_pRatioSwitch), 1.0 / 7.0, 0.5f},
    {"Mix", CONTROL(m_pMixKnob), 0.35, 0.0f},
};
#undef CONTROL

// Snapshot of the view's direct children that are controls, keyed by address. The keys mean
// something only while that view is open, so compare two snapshots of the same view.
std::map<VSTGUI::CControl*, float> ControlValues(const DemoGain_View& inView)
{
    std::map<VSTGUI::CControl*, float> values;
    for (int32_t index = 0; index < inView.getNbViews(); ++index)
        if (auto* control = dynamic_cast<VSTGUI::CControl*>(inView.getView(index)))
            values[control] = control->getValue();
    return values;
}
} // namespace

// Adds nothing to the base fixture but a suite name. The window starts closed, and each test opens
// it when it needs a view.
class EditorShell : public EditorTest
{
};

// In-process the module is not loaded, so the bundle lookup fails: the failure is reported and
// the face is still built (here from the test resource folder).
TEST_F(EditorShell, MissingBundleIsReportedAndTheImagesStillLoad)
{
    EXPECT_EQ(gBundleRef, nullptr);
    // Must be fatal: the next line takes element 0, which an empty list does not have.
    ASSERT_EQ(mHostServices.mAsserts.size(), 1u);
    const RecordingHostServices::Report& report = mHostServices.mAsserts[0];
    EXPECT_EQ(report.mNote, "gBundleRef");
    EXPECT_EQ(report.mFlags, 1);
    EXPECT_EQ(report.mFile, "Source/GUI/DemoGain_GUI_VST.cpp");
    // Only the sign is checked, so that edits to the source file do not break the test.
    EXPECT_GT(report.mLine, 0);

    ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
    EXPECT_GT(mWindow->width(), 0.);
    // Still one: opening the window does not report the missing bundle a second time.
    EXPECT_EQ(mHostServices.mAsserts.size(), 1u);
}

TEST_F(EditorShell, OpeningShowsTheCurrentValuesIncludingThoseSetWhileClosed)
{
    ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
    for (const Binding& binding : kBindings)
        EXPECT_FLOAT_EQ(binding.control(*View())->getValue(), binding.defaultValue) << binding.id;

    mWindow->close();
    // Set while there is no view to update, so the next opening has to read the values from the
    // parameters. None of them equals its default, so a control left at the default would show up.
    for (const Binding& binding : kBindings)
        SetParameter(binding.id, binding.value);
    ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
    for (const Binding& binding : kBindings)
        EXPECT_FLOAT_EQ(binding.control(*View())->getValue(), float(binding.value)) << binding.id;
}

TEST_F(EditorShell, ParameterUpdatedMovesOnlyTheBoundControl)
{
    ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
    for (const Binding& binding : kBindings)
    {
        SCOPED_TRACE(binding.id);
        mWindow->render(); // leaves nothing waiting for a redraw
        // Taken afresh in each round, because the controls of the earlier rounds keep the values
        // they were moved to.
        std::map<VSTGUI::CControl*, float> expected = ControlValues(*View());
        SetParameter(binding.id, binding.value);
        // The call carries only the identifier, so the editor has to fetch the new value from the
        // parameter set itself.
        ASSERT_EQ(mGui->ParameterUpdated(binding.id), AAX_SUCCESS);

        VSTGUI::CControl* const control = binding.control(*View());
        // Only the bound control's entry is changed before the whole maps are compared, so a
        // second control that moves by mistake fails the test too.
        expected[control] = float(binding.value);
        EXPECT_EQ(ControlValues(*View()), expected);
        // The redraw area was emptied by the render above. If anything else asked for a redraw
        // outside this control, the rectangle would be larger than the control.
        EXPECT_EQ(View()->getInvalidRect(), control->getViewSize());
        // Host changes never go back to the host.
        EXPECT_TRUE(mAutomation.mCalls.empty());
    }
}

TEST_F(EditorShell, RatioBetweenPositionsKeepsTheValue)
{
    ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
    // The switch has eight positions, at multiples of 1/7, and 0.5 lies between 3/7 (about 0.429)
    // and 4/7 (about 0.571). The control must hold 0.5 itself, not the nearest position.
    ASSERT_EQ(mWindow->applyParameter("Ratio", 0.5), AAX_SUCCESS);
    EXPECT_EQ(View()->m_pRatioSwitch->getValue(), 0.5f);
    ASSERT_EQ(mWindow->applyParameter("Ratio", 3.0 / 7.0), AAX_SUCCESS);
    EXPECT_FLOAT_EQ(View()->m_pRatioSwitch->getValue(), float(3.0 / 7.0));
}

TEST_F(EditorShell, ParameterUpdatedIgnoresIdentifiersWithoutAControl)
{
    ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
    SetParameter("MasterBypassID", 1.0);
    mWindow->render();
    const std::map<VSTGUI::CControl*, float> before = ControlValues(*View());
    // The preset buttons and the left meter are on the face and carry these identifiers, yet a
    // parameter update must not move them. The others, the empty one included, have no control
    // here at all.
    for (const char* id : {"MasterBypassID", "PR1K", "PR2K", "METERGR1", "Nonsense", ""})
    {
        EXPECT_EQ(mGui->ParameterUpdated(id), AAX_SUCCESS) << id;
        EXPECT_EQ(ControlValues(*View()), before) << id;
    }
    EXPECT_EQ(mGui->ParameterUpdated(nullptr), AAX_SUCCESS);
    EXPECT_EQ(ControlValues(*View()), before);
    // Nothing since the render before the loop has asked for a redraw.
    EXPECT_FALSE(View()->hasInvalidRect());
}

TEST_F(EditorShell, OpenCloseReopenBuildsTwoViewsEachReleasedOnce)
{
    // One native view serves both openings, so its attach and detach counts add up over the test.
    const NSView& native = mWindow->nativeView();
    EXPECT_EQ(mGui->getFrame(), nullptr);

    ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(View()->getSystemWindow(), &native);
    EXPECT_EQ(View()->getEditor(), static_cast<VSTGUI::VSTGUIEditorInterface*>(mGui.get()));
    EXPECT_EQ(View()->getParameters(), mParameters.get());
    EXPECT_EQ(View()->m_pViewContainer, &mWindow->container());
    // The editor object holds the only reference.
    EXPECT_EQ(View()->getNbReference(), 1);
    EXPECT_EQ(native.AttachCount(), 1);
    EXPECT_EQ(native.DetachCount(), 0);

    ASSERT_EQ(mWindow->close(), AAX_SUCCESS);
    EXPECT_EQ(mGui->getFrame(), nullptr);
    // The native view must not keep pointing at the released view, or later events would go to
    // freed memory.
    EXPECT_EQ(native.EventSink(), nullptr);
    EXPECT_EQ(native.DetachCount(), 1);

    ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(View()->getNbReference(), 1);
    EXPECT_STREQ(View()->m_szValueText, "---");
    // Second attach of the same native view. The matching detach count below would exceed 2 if a
    // view were taken off twice.
    EXPECT_EQ(native.AttachCount(), 2);
    ASSERT_EQ(mWindow->close(), AAX_SUCCESS);
    EXPECT_EQ(native.DetachCount(), 2);
    EXPECT_EQ(mGui->getFrame(), nullptr);
}

TEST_F(EditorShell, UninitializeDropsAWindowStillOpen)
{
    ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
    // Called without closing first. The editor has to drop the view and detach it by itself, and
    // it gives up its container as well.
    EXPECT_EQ(mGui->Uninitialize(), AAX_SUCCESS);
    EXPECT_EQ(mGui->getFrame(), nullptr);
    EXPECT_EQ(mGui->GetViewContainer(), nullptr);
    EXPECT_EQ(mWindow->nativeView().DetachCount(), 1);
}

TEST_F(EditorShell, GetViewSizeWithAndWithoutView)
{
    AAX_Point point;
    // Values no real size can have, so an untouched point can be told from one that was filled in.
    point.vert = -3.f;
    point.horz = -4.f;
    EXPECT_EQ(mGui->GetViewSize(&point), AAX_SUCCESS);
    EXPECT_EQ(point.vert, -3.f);
    EXPECT_EQ(point.horz, -4.f);
    EXPECT_EQ(mGui->GetViewSize(nullptr), AAX_SUCCESS);

    ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
    const ImageSize background = ReadImageSize(ResourcePath("Grolt_simple_sfondo.png"));
    EXPECT_EQ(mGui->GetViewSize(&point), AAX_SUCCESS);
    // The vertical part is the height and the horizontal part the width. The expected numbers come
    // from the picture file, so a new background needs no change here.
    EXPECT_EQ(point.vert, float(background.height));
    EXPECT_EQ(point.horz, float(background.width));

    mWindow->close();
    point.vert = -3.f;
    EXPECT_EQ(mGui->GetViewSize(&point), AAX_SUCCESS);
    EXPECT_EQ(point.vert, -3.f);
}

TEST_F(EditorShell, HighlightIsStoredWithOrWithoutView)
{
    EXPECT_EQ(mGui->GetHighlight(), 0);
    EXPECT_EQ(mGui->GetHighlightColor(), AAX_EHighlightColor(0));
    EXPECT_EQ(mWindow->setHighlight("Gain", true, AAX_eHighlightColor_Green), AAX_SUCCESS);
    EXPECT_EQ(mGui->GetHighlight(), 1);
    EXPECT_EQ(mGui->GetHighlightColor(), AAX_eHighlightColor_Green);

    ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
    // The editor keeps one highlight state, not one per control: switching "Mix" off also clears
    // the flag that "Gain" set.
    EXPECT_EQ(mGui->SetControlHighlightInfo("Mix", 0, AAX_eHighlightColor_Yellow), AAX_SUCCESS);
    EXPECT_EQ(mGui->GetHighlight(), 0);
    EXPECT_EQ(mGui->GetHighlightColor(), AAX_eHighlightColor_Yellow);
    EXPECT_EQ(mGui->SetControlHighlightInfo(nullptr, 1, AAX_eHighlightColor_Red), AAX_SUCCESS);
}

TEST_F(EditorShell, TimerRunsOnTheHostsClock)
{
    EXPECT_EQ(mWindow->tick(), AAX_SUCCESS); // no view yet
    ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
    mWindow->setClock(1000);
    EXPECT_EQ(View()->getTicks(), 1000u);
    EXPECT_EQ(mWindow->tick(250), AAX_SUCCESS);
    EXPECT_EQ(View()->getTicks(), 1250u);
    // 32-bit and wrapping.
    mWindow->setClock(0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, of which 32 bits keep 0x10.
    EXPECT_EQ(mWindow->tick(0x20), AAX_SUCCESS);
    EXPECT_EQ(View()->getTicks(), 0x10u);
}

TEST_F(EditorShell, CustomLabelsAndNotificationsAreTheLibrarys)
{
    AAX_CString label;
    EXPECT_EQ(mGui->GetCustomLabel(0, &label), AAX_ERROR_UNIMPLEMENTED);
    EXPECT_EQ(mGui->NotificationReceived(AAX_FourCC("ntfy"), nullptr, 0), AAX_SUCCESS);
}

// A container the editor cannot build in: no view, and every later call still succeeds.
struct ForeignContainer
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    int32_t type;
    // Whether the container offers a native view. The first three cases offer one under the wrong
    // type, the last has the right type but no view.
    bool nativeView;
};

class EditorWithoutView : public EditorTest, public ::testing::WithParamInterface<ForeignContainer>
{
protected:
    // Replaces the base set-up, since the container options have to be passed to Start.
    void SetUp() override
    {
        host::EditorWindow::Options options;
        options.containerType = GetParam().type;
        options.nativeView = GetParam().nativeView;
        Start(options);
    }
};

TEST_P(EditorWithoutView, BuildsNothingAndEveryCallSucceeds)
{
    EXPECT_EQ(mWindow->open(), AAX_SUCCESS);
    EXPECT_EQ(mGui->getFrame(), nullptr);
    // The container is kept even though nothing could be built in it.
    EXPECT_EQ(mGui->GetViewContainer(), &mWindow->container());
    EXPECT_EQ(mWindow->nativeView().AttachCount(), 0);
    EXPECT_EQ(mWindow->width(), 0.);

    AAX_Point point;
    // Must come back unchanged, as there is no view whose size could be written.
    point.vert = 11.f;
    point.horz = 12.f;
    EXPECT_EQ(mGui->GetViewSize(&point), AAX_SUCCESS);
    EXPECT_EQ(point.vert, 11.f);
    EXPECT_EQ(point.horz, 12.f);
    EXPECT_EQ(mWindow->tick(10), AAX_SUCCESS);
    EXPECT_EQ(mWindow->applyParameter("Gain", 0.9), AAX_SUCCESS);
    EXPECT_EQ(mWindow->setHighlight("Volume", true, AAX_eHighlightColor_Blue), AAX_SUCCESS);
    // Highlight state lives in the editor object, so it is stored without a view.
    EXPECT_EQ(mGui->GetHighlight(), 1);
    EXPECT_EQ(mGui->GetHighlightColor(), AAX_eHighlightColor_Blue);
    AAX_Rect area;
    EXPECT_EQ(mGui->Draw(&area), AAX_SUCCESS);
    // No view was attached, so the native view has nobody to pass the mouse press to.
    EXPECT_EQ(mWindow->press(100, 100), kNSViewNoSink);
    EXPECT_EQ(mWindow->close(), AAX_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Containers, EditorWithoutView,
                         ::testing::Values(ForeignContainer{"Null", AAX_eViewContainer_Type_NULL, true},
                                           ForeignContainer{"UIView", AAX_eViewContainer_Type_UIView, true},
                                           ForeignContainer{"HWND", AAX_eViewContainer_Type_HWND, true},
                                           ForeignContainer{"NSViewWithoutView",
                                                            AAX_eViewContainer_Type_NSView, false}),
                         [](const ::testing::TestParamInfo<ForeignContainer>& inInfo)
                         { return inInfo.param.name; });
} // namespace grolt::test
