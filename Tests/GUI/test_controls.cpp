// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The controls' host layer: modifier bridging, the host's first look at every mouse event,
// the alt-click reset and fine dragging with control, played through the host's window.
#include "EditorFixture.h"

#include "AAX_CVSTGUIButtonState.h"
#include "canimknob.h"

namespace grolt::test
{
namespace mouse = host::mouse;

namespace
{
// Plays presses, drags, releases and wheel notches through the host's window and checks what the
// host was offered, what the control told its listener and which value it ended on. The modifier
// tests come first, since every later gesture depends on merging the event's keys with those the
// host reports as held. The fixtures then build on HostAwareControls, which opens the editor and
// can put a recording listener in place of the view. Most gestures are played twice over in
// effect: once as a claim by the host and otherwise as an event that falls through to the control.
struct ModifierPair
{
    const char* name;
    int32_t toolkit;
    uint32_t host;
};

// The two conventions side by side.
const ModifierPair kModifierPairs[] = {
    {"shift", 16, 1}, {"control", 32, 8}, {"apple", 128, 2}, {"alt", 64, 4}, {"right", 8, 16},
};

// Stands in for the host's container when merging modifiers: it reports the keys set in mHeld and
// counts how often it was asked. The mouse handlers exist because the interface demands them; the
// merge test sends no mouse events.
class CountingContainer : public AAX_IViewContainer
{
public:
    uint32_t mHeld = 0;
    int mAsked = 0;
    int32_t GetType() override { return AAX_eViewContainer_Type_NSView; }
    void* GetPtr() override { return nullptr; }
    AAX_Result GetModifiers(uint32_t* outModifiers) override
    {
        // Counted so that a test can tell a single query from repeated ones.
        ++mAsked;
        *outModifiers = mHeld;
        return AAX_SUCCESS;
    }
    AAX_Result HandleParameterMouseDown(AAX_CParamID, uint32_t) override { return AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result HandleParameterMouseDrag(AAX_CParamID, uint32_t) override { return AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result HandleParameterMouseUp(AAX_CParamID, uint32_t) override { return AAX_ERROR_UNIMPLEMENTED; }
};
} // namespace

TEST(ModifierBridge, TranslatesEachKeyBothWays)
{
    // Each pair is checked in both directions, so a bit mapped correctly one way and wrongly the
    // other is caught.
    for (const ModifierPair& pair : kModifierPairs)
    {
        SCOPED_TRACE(pair.name);
        EXPECT_EQ(AAX_CVSTGUIButtonState::ToModifiers(pair.toolkit), pair.host);
        EXPECT_EQ(AAX_CVSTGUIButtonState::ToToolkitButtons(pair.host), pair.toolkit);
    }
    // Buttons and double clicks have no host counterpart.
    EXPECT_EQ(AAX_CVSTGUIButtonState::ToModifiers(VSTGUI::kLButton | VSTGUI::kMButton | VSTGUI::kDoubleClick),
              0u);
    // The five toolkit bits of the table add up to 248; the remaining low bits of 0xFF must
    // vanish, and the host side adds up to 1 + 8 + 2 + 4 + 16 = 31.
    EXPECT_EQ(AAX_CVSTGUIButtonState::ToModifiers(0xFF), 31u);
    EXPECT_EQ(AAX_CVSTGUIButtonState::ToToolkitButtons(31), 16 + 32 + 128 + 64 + 8);
    // Host bits outside the five known ones are dropped, so they cannot turn into a button or key
    // on the toolkit side.
    EXPECT_EQ(AAX_CVSTGUIButtonState::ToToolkitButtons(~31u), 0);
}

TEST(ModifierBridge, MergesTheEventWithWhatTheHostHolds)
{
    // A null container is allowed; the event's own keys are then all there is.
    const AAX_CVSTGUIButtonState alone(VSTGUI::kLButton | VSTGUI::kShift, nullptr);
    EXPECT_EQ(alone.GetModifiers(), uint32_t(AAX_eModifiers_Shift));
    EXPECT_EQ(alone.GetButtonState(), VSTGUI::kLButton | VSTGUI::kShift);

    CountingContainer container;
    container.mHeld = AAX_eModifiers_Option | AAX_eModifiers_Command;
    const AAX_CVSTGUIButtonState merged(VSTGUI::kLButton | VSTGUI::kShift, &container);
    // Checked before any getter runs, so the one query takes place during construction.
    EXPECT_EQ(container.mAsked, 1);
    // The result is a union: Shift comes from the event, Option and Command from the container.
    EXPECT_EQ(merged.GetModifiers(),
              uint32_t(AAX_eModifiers_Shift | AAX_eModifiers_Option | AAX_eModifiers_Command));
    // The names cross between the two sides: the host's Command becomes the toolkit's kControl,
    // the pair 8 and 32 in the table. The left button, which has no host counterpart, survives
    // from the event.
    EXPECT_EQ(merged.GetButtonState(), VSTGUI::kLButton | VSTGUI::kShift | VSTGUI::kAlt | VSTGUI::kControl);
}

// Opens the editor for each test and offers helpers to find a control and listen to it.
class HostAwareControls : public EditorTest
{
protected:
    void SetUp() override
    {
        // The base has to run first, as it provides the window that is opened next.
        EditorTest::SetUp();
        ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
        ASSERT_NE(View(), nullptr);
    }

    // Listens to one control in place of the view.
    VSTGUI::CControl* Watch(VSTGUI::CControl* inControl)
    {
        inControl->setListener(&mListener);
        return inControl;
    }

    VSTGUI::CControl* ControlFor(const char* inID)
    {
        // The copy button is no parameter control, so the table lookup below would not find it.
        if (std::string(inID) == "PR1K") return View()->m_pCopyButton;
        const SDemoGain_ControlInfo* info = DemoGain_View::FindParameterControl(inID);
        // An unknown identifier gives null, which callers have to check before they use the
        // result.
        return info ? View()->GetControl(*info) : nullptr;
    }

    // Builds one expected entry for the window's log; inTaken says whether the host claimed the
    // event.
    static host::OfferedMouseEvent Offered(host::MousePhase inPhase, const char* inID, uint32_t inModifiers,
                                           bool inTaken)
    {
        return {inPhase, inID, inModifiers, inTaken};
    }

    // Shared by all controls watched in a test, so a test that watches several in turn has to
    // clear the events in between.
    RecordingListener mListener;
};

class HostTakesTheGesture : public HostAwareControls, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(HostTakesTheGesture, ControlNeverSeesPressDragOrRelease)
{
    const char* const id = GetParam();
    VSTGUI::CControl* const control = Watch(ControlFor(id));
    ASSERT_NE(control, nullptr);
    const float before = control->getValue();
    // Claims every event, whichever parameter and modifiers it carries.
    mWindow->setClaimRule([](std::string_view, uint32_t) { return true; });
    // Held on the host's side and absent from the events below, so it can appear in the log
    // through the merge alone.
    mWindow->setModifiers(AAX_eModifiers_Control);

    const VSTGUI::CPoint centre = Centre(control);
    // The caller is told that the press was handled even though the control never received it.
    EXPECT_EQ(mWindow->press(centre.x, centre.y, mouse::kLeft | mouse::kShift), VSTGUI::kMouseEventHandled);
    // A move of 30 pixels each way would change a knob that saw it, which gives the unchanged
    // value at the end its meaning.
    mWindow->drag(centre.x + 30, centre.y - 30, mouse::kLeft | mouse::kShift);
    // Shift is let go here, so the release must be logged with Control alone: modifiers are taken
    // afresh for each event, not remembered from the press.
    mWindow->release(centre.x + 30, centre.y - 30, mouse::kLeft);

    const uint32_t held = AAX_eModifiers_Shift | AAX_eModifiers_Control;
    using host::MousePhase;
    EXPECT_EQ(mWindow->offeredEvents(),
              (std::vector<host::OfferedMouseEvent>{
                  Offered(MousePhase::Down, id, held, true), Offered(MousePhase::Drag, id, held, true),
                  Offered(MousePhase::Up, id, AAX_eModifiers_Control, true)}));
    EXPECT_TRUE(mListener.mEvents.empty());
    EXPECT_EQ(control->getValue(), before);
}

// One control of each kind that takes the mouse: a knob, the stepped ratio, an on/off button and a
// preset button.
INSTANTIATE_TEST_SUITE_P(EachKind, HostTakesTheGesture, ::testing::Values("Gain", "Ratio", "HP", "PR1K"));

TEST_F(HostAwareControls, DeclinedEventsGoToTheControl)
{
    VSTGUI::CControl* const knob = Watch(View()->m_pGainKnob);
    const VSTGUI::CPoint centre = Centre(knob);
    EXPECT_EQ(mWindow->press(centre.x, centre.y), VSTGUI::kMouseEventHandled);
    // Window coordinates grow downwards, so subtracting 20 is a drag upwards and raises the value.
    mWindow->drag(centre.x, centre.y - 20);
    mWindow->release(centre.x, centre.y - 20);

    using host::MousePhase;
    EXPECT_EQ(mWindow->offeredEvents(),
              (std::vector<host::OfferedMouseEvent>{Offered(MousePhase::Down, "Gain", 0, false),
                                                    Offered(MousePhase::Drag, "Gain", 0, false),
                                                    Offered(MousePhase::Up, "Gain", 0, false)}));
    // The whole gesture is one edit: opened by the press, changed by the single move and closed by
    // the release.
    EXPECT_EQ(mListener.Kinds(), (std::vector<std::string>{"begin", "changed", "end"}));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f + 20.f / float(VSTGUI::CAnimKnob::kDragPixelsForRange));
}

TEST_F(HostAwareControls, PresetButtonsReachTheButtonWhenTheHostDeclines)
{
    VSTGUI::CControl* const copy = Watch(View()->m_pCopyButton);
    const VSTGUI::CPoint centre = Centre(copy);
    mWindow->click(centre.x, centre.y);
    ASSERT_EQ(mListener.mEvents.size(), 4u);
    // A preset button springs back: the press reports 1, the release reports 0, and both lie
    // inside the same begin and end. An on/off button reports one change per click instead.
    EXPECT_EQ(mListener.Kinds(), (std::vector<std::string>{"begin", "changed", "changed", "end"}));
    EXPECT_EQ(mListener.mEvents[1].value, 1.f);
    EXPECT_EQ(mListener.mEvents[2].value, 0.f);
    EXPECT_EQ(mWindow->offeredEvents().front().parameterID, "PR1K");
}

TEST_F(HostAwareControls, MovesWithoutTheLeftButtonAreNotOffered)
{
    VSTGUI::CControl* const knob = Watch(View()->m_pMixKnob);
    const VSTGUI::CPoint centre = Centre(knob);
    mWindow->press(centre.x, centre.y);
    // A move with shift but without the left button.
    mWindow->drag(centre.x, centre.y - 10, mouse::kShift);
    mWindow->release(centre.x, centre.y - 10);
    // The press and the release were offered, but the move between them was not.
    ASSERT_EQ(mWindow->offeredEvents().size(), 2u);
    EXPECT_EQ(mWindow->offeredEvents()[0].phase, host::MousePhase::Down);
    EXPECT_EQ(mWindow->offeredEvents()[1].phase, host::MousePhase::Up);
    // The knob ignored the move as well and still has the value it opened with.
    EXPECT_EQ(knob->getValue(), 0.0f);
}

// Alt and the left button alone, or the second press of a double click: the control takes its
// parameter's default, in one edit.
struct ResetCase
{
    const char* id;
    // Chosen away from the default, so that the reset is a visible change and is reported as one.
    double start;
    float expectedDefault;
    int32_t buttons;
    // Forms the end of the test's name, so it has to be alphanumeric and, together with the
    // identifier, unique in the list.
    const char* gesture;
};

class ClickReset : public HostAwareControls, public ::testing::WithParamInterface<ResetCase>
{
};

TEST_P(ClickReset, BringsTheDefaultBackInOneEdit)
{
    const ResetCase& reset = GetParam();
    ASSERT_EQ(mWindow->applyParameter(reset.id, reset.start), AAX_SUCCESS);
    // Watched after the start value is applied, so the recorded events can come from the press
    // alone.
    VSTGUI::CControl* const control = Watch(ControlFor(reset.id));
    const VSTGUI::CPoint centre = Centre(control);

    mWindow->press(centre.x, centre.y, reset.buttons);
    EXPECT_FLOAT_EQ(control->getValue(), reset.expectedDefault);
    // Begin and end both arrive during the press; the edit does not wait for a release.
    ASSERT_EQ(mListener.Kinds(), (std::vector<std::string>{"begin", "changed", "end"}));
    EXPECT_FLOAT_EQ(mListener.mEvents[1].value, reset.expectedDefault);
    EXPECT_FALSE(control->isEditing());

    // The press wants no moves or release: the frame lets go of the control at once.
    mWindow->drag(centre.x, centre.y - 40, reset.buttons);
    mWindow->release(centre.x, centre.y - 40, reset.buttons);
    // Still the three events of the press: the 40 pixel move and the release reached nobody.
    EXPECT_EQ(mListener.mEvents.size(), 3u);
    EXPECT_FLOAT_EQ(control->getValue(), reset.expectedDefault);
}

constexpr int32_t kAltClick = mouse::kLeft | mouse::kAlt;
// The double click is a flag on a single press; the tests play no first click before it.
constexpr int32_t kDoubleClick = mouse::kLeft | mouse::kDoubleClick;
// Each name joins identifier and gesture, such as HotAlt or HotDouble. The generator must not give
// two cases the same name, so a second case with the same pair needs a new gesture word.
INSTANTIATE_TEST_SUITE_P(KnobsAndRatio, ClickReset,
                         ::testing::Values(ResetCase{"Hot", 0.6, 0.07f, kAltClick, "Alt"},
                                           ResetCase{"Gain", 0.9, 0.5f, kAltClick, "Alt"},
                                           ResetCase{"Mix", 0.4, 0.0f, kAltClick, "Alt"},
                                           ResetCase{"Ratio", 0.0, 0.5f, kAltClick, "Alt"},
                                           ResetCase{"Hot", 0.6, 0.07f, kDoubleClick, "Double"},
                                           ResetCase{"Gain", 0.1, 0.5f, kDoubleClick, "Double"},
                                           ResetCase{"Ratio", 1.0, 0.5f, kDoubleClick, "Double"}),
                         [](const ::testing::TestParamInfo<ResetCase>& inInfo)
                         { return std::string(inInfo.param.id) + inInfo.param.gesture; });

TEST_F(HostAwareControls, AltClickAtTheDefaultTellsNoChange)
{
    VSTGUI::CControl* const knob = Watch(View()->m_pHotKnob);
    // Nothing was applied beforehand: the knob opens at its default.
    ASSERT_FLOAT_EQ(knob->getValue(), 0.07f);
    // "Changed" means other than on screen: until a redraw shows the host's value, the knob
    // still counts as changed.
    mWindow->render();
    const VSTGUI::CPoint centre = Centre(knob);
    mWindow->press(centre.x, centre.y, mouse::kLeft | mouse::kAlt);
    // The edit is still opened and closed, so a listener must cope with a begin and end that have
    // no change between them.
    EXPECT_EQ(mListener.Kinds(), (std::vector<std::string>{"begin", "end"}));
}

TEST_F(HostAwareControls, HostOptionKeyCountsAsAlt)
{
    ASSERT_EQ(mWindow->applyParameter("Hot", 0.6), AAX_SUCCESS);
    VSTGUI::CControl* const knob = Watch(View()->m_pHotKnob);
    mWindow->setModifiers(AAX_eModifiers_Option);
    const VSTGUI::CPoint centre = Centre(knob);
    // The event itself carries just the left button; the alt part of the gesture comes from the
    // host's held keys.
    mWindow->press(centre.x, centre.y, mouse::kLeft);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.07f);
    EXPECT_EQ(mListener.Kinds(), (std::vector<std::string>{"begin", "changed", "end"}));
    EXPECT_EQ(mWindow->offeredEvents().front().modifiers, uint32_t(AAX_eModifiers_Option));
}

// Any other button state starts an ordinary drag instead; the toolkit's own control-click
// reset is gone too.
class NoReset : public HostAwareControls, public ::testing::WithParamInterface<int32_t>
{
};

TEST_P(NoReset, PressStartsAnOrdinaryGesture)
{
    ASSERT_EQ(mWindow->applyParameter("Hot", 0.6), AAX_SUCCESS);
    VSTGUI::CControl* const knob = Watch(View()->m_pHotKnob);
    const VSTGUI::CPoint centre = Centre(knob);
    mWindow->press(centre.x, centre.y, GetParam());
    EXPECT_FLOAT_EQ(knob->getValue(), 0.6f);
    // The edit stays open after the press, unlike in a reset, where the end follows at once.
    EXPECT_EQ(mListener.Kinds(), (std::vector<std::string>{"begin"}));
    mWindow->release(centre.x, centre.y, GetParam());
    EXPECT_EQ(mListener.Kinds(), (std::vector<std::string>{"begin", "end"}));
    // Without a move in between, press and release leave the value alone.
    EXPECT_FLOAT_EQ(knob->getValue(), 0.6f);
}

// A reset needs an exact button state: alt-click with shift or the apple key added does not count,
// nor does a double click with shift. Alt and double click together cancel out too, though each
// resets on its own.
INSTANTIATE_TEST_SUITE_P(ButtonStates, NoReset,
                         ::testing::Values(mouse::kLeft | mouse::kAlt | mouse::kShift,
                                           mouse::kLeft | mouse::kControl,
                                           mouse::kLeft | mouse::kAlt | mouse::kDoubleClick,
                                           mouse::kLeft | mouse::kShift | mouse::kDoubleClick,
                                           mouse::kLeft | mouse::kAlt | mouse::kApple));

TEST_F(HostAwareControls, AltClickOnAButtonIsAPlainClick)
{
    VSTGUI::CControl* const button = Watch(View()->m_pHPButton);
    const VSTGUI::CPoint centre = Centre(button);
    mWindow->click(centre.x, centre.y, mouse::kLeft | mouse::kAlt);
    EXPECT_EQ(button->getValue(), 1.f);
    EXPECT_EQ(mListener.Kinds(), (std::vector<std::string>{"begin", "changed", "end"}));
    // The second click turns the button off again; a reset to a default would not alternate like
    // this.
    mWindow->click(centre.x, centre.y, mouse::kLeft | mouse::kAlt);
    EXPECT_EQ(button->getValue(), 0.f);
}

// The wheel: a knob moves by a tenth of its range per notch (a hundredth with shift, or with
// Command as for the fine drag), a switch by one position, an on/off button turns on upwards
// and off downwards; every notch is one edit, told only when the value moved. The host is never
// asked, and the preset buttons and meters take no wheel.
struct WheelCase
{
    const char* id;
    double start;
    // Signed, with positive turning upwards; several notches can arrive in one event.
    double notches;
    int32_t modifiers;
    float expected;
    // False where the value already sits at the end it is pushed towards.
    bool changed;
};

TEST_F(HostAwareControls, TheWheelStepsEachControlInOneEditPerNotch)
{
    // Ratio has eight positions, 1/7 apart. A start of 0.5 lies at 3.5 and shows as position 4, so
    // one notch up gives 5/7 and two down give 2/7. A start of 0.6 lies at 4.2, also shown as 4,
    // and one down gives 3/7. Gain at 0.95 stops at 1.0 instead of reaching 1.05.
    const WheelCase cases[] = {
        {"Gain", 0.5, 1, 0, 0.6f, true},
        {"Gain", 0.5, -1, 0, 0.4f, true},
        {"Gain", 0.5, 3, 0, 0.8f, true},
        {"Gain", 0.5, 1, mouse::kShift, 0.51f, true},
        {"Gain", 0.5, 1, mouse::kControl, 0.51f, true},
        {"Atk", 0.5, -1, mouse::kControl, 0.49f, true},
        {"Gain", 0.95, 1, 0, 1.0f, true},
        {"Gain", 1.0, 1, 0, 1.0f, false},
        {"Mix", 0.0, -1, 0, 0.0f, false},
        {"Ratio", 0.5, 1, 0, 5.0f / 7.0f, true},
        {"Ratio", 0.5, -2, 0, 2.0f / 7.0f, true},
        // Between two positions: from the one it shows.
        {"Ratio", 0.6, -1, 0, 3.0f / 7.0f, true},
        {"Ratio", 0.0, -1, 0, 0.0f, false},
        {"HP", 0.0, 1, 0, 1.0f, true},
        {"HP", 1.0, -1, 0, 0.0f, true},
        {"HP", 1.0, 1, 0, 1.0f, false},
    };
    for (const WheelCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + " from " + std::to_string(c.start) + " by " +
                     std::to_string(c.notches));
        ASSERT_EQ(mWindow->applyParameter(c.id, c.start), AAX_SUCCESS);
        VSTGUI::CControl* const control = Watch(ControlFor(c.id));
        // The listener is shared by all cases, so events of the previous case would otherwise be
        // counted here.
        mListener.mEvents.clear();
        const VSTGUI::CPoint centre = Centre(control);
        // The result is 1 even when the value cannot move any further: the control still consumed
        // the wheel. One call is one edit, also for three notches.
        EXPECT_EQ(mWindow->wheel(centre.x, centre.y, c.notches, c.modifiers), 1);
        EXPECT_NEAR(control->getValue(), c.expected, 1e-6f);
        const std::vector<std::string> told = c.changed ? std::vector<std::string>{"begin", "changed", "end"}
                                                        : std::vector<std::string>{"begin", "end"};
        EXPECT_EQ(mListener.Kinds(), told);
        EXPECT_FALSE(control->isEditing());
    }
    EXPECT_TRUE(mWindow->offeredEvents().empty());

    // The casts give both entries the same type, which the braced list needs; the two members are
    // pointers to different classes.
    for (const VSTGUI::CView* untouched : {static_cast<const VSTGUI::CView*>(View()->m_pCopyButton),
                                           static_cast<const VSTGUI::CView*>(View()->m_pGRMeterL)})
    {
        const VSTGUI::CPoint centre = Centre(untouched);
        // Zero means that no view took the wheel, in contrast to the 1 of a control resting at its
        // limit.
        EXPECT_EQ(mWindow->wheel(centre.x, centre.y, 1), 0);
    }
    // Nothing under the pointer.
    EXPECT_EQ(mWindow->wheel(2, 2, 1), 0);
}

// Dragging a knob 40 pixels up from the middle of its range with a button state.
class FineDrag : public HostAwareControls
{
protected:
    // Presses with the plain left button and applies the given state to the move and release, so
    // what varies is the fineness of the drag and not the kind of press. The host's keys, by
    // contrast, are held from the press on.
    float DragUp(int32_t inButtons, uint32_t inHostModifiers = 0)
    {
        // Each call changes the knob, so the start is set back to 0.5 to make the results
        // comparable.
        EXPECT_EQ(mWindow->applyParameter("Atk", 0.5), AAX_SUCCESS);
        VSTGUI::CControl* const knob = View()->m_pAttackKnob;
        const VSTGUI::CPoint centre = Centre(knob);
        mWindow->setModifiers(inHostModifiers);
        mWindow->press(centre.x, centre.y, mouse::kLeft);
        mWindow->drag(centre.x, centre.y - 40, inButtons);
        mWindow->release(centre.x, centre.y - 40, inButtons);
        // Cleared so that keys held for one call do not leak into the next.
        mWindow->setModifiers(0);
        return knob->getValue();
    }
};

TEST_F(FineDrag, ControlDragsAsFinelyAsShift)
{
    const float coarse = DragUp(mouse::kLeft);
    const float withShift = DragUp(mouse::kLeft | mouse::kShift);
    const float withControl = DragUp(mouse::kLeft | mouse::kControl);
    // Here the event carries no key at all; the fine drag comes from the host's Command, which
    // merges in as the toolkit's control.
    const float withHostCommand = DragUp(mouse::kLeft, AAX_eModifiers_Command);

    EXPECT_FLOAT_EQ(coarse, 0.5f + 40.f / float(VSTGUI::CAnimKnob::kDragPixelsForRange));
    EXPECT_FLOAT_EQ(withShift, 0.5f + 40.f / float(VSTGUI::CAnimKnob::kZoomDragPixelsForRange));
    // Compared exactly, as all fine drags should run through the same arithmetic.
    EXPECT_EQ(withControl, withShift);
    EXPECT_EQ(withHostCommand, withShift);
}

TEST_F(FineDrag, ControlPressedMidDragTakesEffectFromThere)
{
    ASSERT_EQ(mWindow->applyParameter("Atk", 0.5), AAX_SUCCESS);
    VSTGUI::CControl* const knob = View()->m_pAttackKnob;
    const VSTGUI::CPoint centre = Centre(knob);
    mWindow->press(centre.x, centre.y);
    mWindow->drag(centre.x, centre.y - 20);
    const float coarsePart = 20.f / float(VSTGUI::CAnimKnob::kDragPixelsForRange);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f + coarsePart);
    // Just the 20 pixels since the last move are fine. Were the whole distance measured again from
    // the press, the knob would jump back to 0.5 plus 40 fine pixels.
    mWindow->drag(centre.x, centre.y - 40, mouse::kLeft | mouse::kControl);
    EXPECT_FLOAT_EQ(knob->getValue(),
                    0.5f + coarsePart + 20.f / float(VSTGUI::CAnimKnob::kZoomDragPixelsForRange));
    mWindow->release(centre.x, centre.y - 40);
}
} // namespace grolt::test
