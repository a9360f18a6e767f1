// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Values, edits and mouse handling of the toolkit's controls.

#include "ToolkitTestSupport.h"

#include <cmath>
#include <limits>

using namespace VSTGUI;
using toolkit_test::Event;
using toolkit_test::RecordingListener;

namespace
{

// Drives the toolkit's controls directly, without a window: values are set or mouse events passed
// in, and then the control's state and the events its listener recorded are compared with expected
// ones. Most checks walk a table of cases, and the fixtures build a fresh control and listener for
// each test, so only cases within one test share state. A usual mouse sequence is press, moves,
// release, with one Begin and one End around the changes. The meter checks draw into a cairo
// surface first, since the shown level advances with each redraw.
constexpr int32_t kTag = 7;

CPoint at(CCoord inX, CCoord inY)
{
    return CPoint(inX, inY);
}

// Controls are reference counted; the tests hold them through an owning pointer.
template <class T> SharedPointer<T> own(T* inControl)
{
    return SharedPointer<T>(inControl);
}

} // namespace

// ------------------------------------------------------------------------------------------------
// Range, clamping, nested edits

struct ClampCase
{
    float min;
    float max;
    float input;
    float expected;
};

// Results are either the input or a bound, so exact comparison works. Infinity ends at the
// maximum. NaN compares false with both bounds, so plain comparisons would let it through; it has
// to come out as the minimum, here 0.
TEST(ControlValue, IsClampedToItsRange)
{
    const ClampCase cases[] = {
        {0.f, 1.f, 0.25f, 0.25f},
        {0.f, 1.f, 1.5f, 1.f},
        {0.f, 1.f, -0.2f, 0.f},
        {0.f, 1.f, 1.f, 1.f},
        {-2.f, 2.f, 1.5f, 1.5f},
        {-2.f, 2.f, -3.f, -2.f},
        {10.f, 20.f, 0.f, 10.f},
        {10.f, 20.f, 25.f, 20.f},
        {0.f, 1.f, std::numeric_limits<float>::infinity(), 1.f},
        {0.f, 1.f, std::numeric_limits<float>::quiet_NaN(), 0.f},
    };
    for (const ClampCase& c : cases)
    {
        auto control = own(new CControl(CRect(0, 0, 10, 10)));
        // The range is set before the value because clamping uses the limits in force when
        // setValue runs: 25 in 10 .. 20 must become 20, not the 1 that the initial range gives.
        control->setMin(c.min);
        control->setMax(c.max);
        control->setValue(c.input);
        EXPECT_EQ(control->getValue(), c.expected)
            << "range " << c.min << " .. " << c.max << ", input " << c.input;
    }
}

TEST(ControlValue, StartsAtZeroWithDefaultHalfAndNormalizesOverTheRange)
{
    auto control = own(new CControl(CRect(0, 0, 10, 10), nullptr, kTag));
    EXPECT_EQ(control->getValue(), 0.f);
    EXPECT_EQ(control->getDefaultValue(), 0.5f);
    EXPECT_EQ(control->getMin(), 0.f);
    EXPECT_EQ(control->getMax(), 1.f);
    EXPECT_EQ(control->getTag(), kTag);
    EXPECT_FALSE(control->isDirty());

    control->setMin(10.f);
    control->setMax(20.f);
    // A quarter of the way through 10 .. 20 is 10 + 0.25 * 10 = 12.5. These numbers are exact in
    // binary, so no tolerance is needed.
    control->setValueNormalized(0.25f);
    EXPECT_EQ(control->getValue(), 12.5f);
    EXPECT_EQ(control->getValueNormalized(), 0.25f);
}

// The dirty mark has two sources: a value that differs from the one last marked as drawn, and an
// explicit request. setDirty(false) settles the first, and setDirty(true) must work without a
// value change.
TEST(ControlValue, IsDirtyUntilTheValueIsDrawn)
{
    auto control = own(new CControl(CRect(0, 0, 10, 10)));
    control->setValue(0.3f);
    EXPECT_TRUE(control->isDirty());
    control->setDirty(false);
    EXPECT_FALSE(control->isDirty());
    control->setDirty(true);
    EXPECT_TRUE(control->isDirty()) << "marked for redraw with an unchanged value";
}

// Edits nest by depth: only the step from none to one sends Begin, and only the step back to none
// sends End. The surplus endEdit must add no event, which the two-entry list at the end proves.
TEST(ControlEdit, NestedEditsReachTheListenerOnlyAtTheOutermostLevel)
{
    RecordingListener listener;
    auto control = own(new CControl(CRect(0, 0, 10, 10), &listener, kTag));
    control->beginEdit();
    control->beginEdit();
    EXPECT_TRUE(control->isEditing());
    control->endEdit();
    EXPECT_TRUE(control->isEditing());
    EXPECT_EQ(listener.count(Event::End), 0);
    control->endEdit();
    EXPECT_FALSE(control->isEditing());
    control->endEdit(); // one too many: ignored
    EXPECT_EQ(listener.events, (std::vector<Event>{{Event::Begin, kTag, 0.f}, {Event::End, kTag, 0.f}}));
}

struct DefaultClickCase
{
    int32_t buttons;
    bool taken;
};

// The button state has to match exactly: left plus control resets, while a further modifier, a
// double click or another button leaves both the value and the listener untouched.
TEST(ControlEdit, BaseResetTakesOnlyALeftClickWithControlAlone)
{
    const DefaultClickCase cases[] = {
        {kLButton | kControl, true},           {kLButton, false},
        {kLButton | kControl | kShift, false}, {kLButton | kAlt, false},
        {kRButton | kControl, false},          {kLButton | kControl | kDoubleClick, false},
    };
    for (const DefaultClickCase& c : cases)
    {
        RecordingListener listener;
        auto control = own(new CControl(CRect(0, 0, 10, 10), &listener, kTag));
        control->setDefaultValue(0.75f);
        control->setValue(0.2f);
        // Clears the mark left by setValue, so the only pending change is the one the reset itself
        // makes.
        control->setDirty(false);
        EXPECT_EQ(control->checkDefaultValue(CButtonState(c.buttons)), c.taken) << "buttons " << c.buttons;
        if (c.taken)
        {
            EXPECT_EQ(control->getValue(), 0.75f);
            EXPECT_EQ(listener.events, (std::vector<Event>{{Event::Begin, kTag, 0.2f},
                                                           {Event::Change, kTag, 0.75f},
                                                           {Event::End, kTag, 0.75f}}));
        }
        else
        {
            EXPECT_EQ(control->getValue(), 0.2f);
            EXPECT_TRUE(listener.events.empty());
        }
    }
}

// The default is 0.5 from construction, so this reset finds the value already there. The click
// still counts as taken and still opens and closes an edit, but no Change goes between the two.
TEST(ControlEdit, BaseResetOfAnUnchangedValueTellsNoChange)
{
    RecordingListener listener;
    auto control = own(new CControl(CRect(0, 0, 10, 10), &listener, kTag));
    control->setValue(0.5f);
    // Without this the step from 0 to 0.5 would still be pending and could be taken for a change
    // made by the reset.
    control->setDirty(false);
    EXPECT_TRUE(control->checkDefaultValue(CButtonState(kLButton | kControl)));
    EXPECT_EQ(listener.count(Event::Change), 0);
    EXPECT_EQ(listener.count(Event::Begin), 1);
    EXPECT_EQ(listener.count(Event::End), 1);
}

// ------------------------------------------------------------------------------------------------
// Knob

class KnobDrag : public testing::Test
{
protected:
    RecordingListener listener;
    SharedPointer<CAnimKnob> knob =
        own(new CAnimKnob(CRect(0, 0, 80, 80), &listener, kTag, 131, 80., nullptr));
};

struct DragStep
{
    // Counted from the previous step, not from the press.
    CCoord dy; // pointer movement, positive = up
    int32_t buttons;
    float expected;
};

struct DragCase
{
    const char* name;
    float start;
    int32_t pressButtons;
    std::vector<DragStep> steps;
};

// A full range takes 200 pixels, 0.005 a pixel, and a tenth of that with zoom held. Each move adds
// to the value reached so far: 50 up gives 0.25, 50 more with zoom adds 0.025 for 0.275, and 20
// down without it takes off 0.1 for 0.175. So switching resolution in mid-drag causes no jump.
TEST_F(KnobDrag, FollowsVerticalDistanceWithFineResolutionWhileZoomIsHeld)
{
    const int32_t L = kLButton;
    const int32_t Z = kLButton | kZoomModifier;
    // In the control case the modifier joins only after the press, since pressing with it would be
    // a reset. In the two stop cases the overshoot must be dropped: 0.9 plus 0.5 stops at 1, and
    // 20 pixels back gives 0.9 at once, without first retracing the excess.
    const DragCase cases[] = {
        {"100 px up covers half the range", 0.f, L, {{100., L, 0.5f}}},
        {"200 px up covers the whole range", 0.f, L, {{200., L, 1.f}}},
        {"down lowers", 0.5f, L, {{-40., L, 0.3f}}},
        {"zoom: 100 px up is a twentieth", 0.f, Z, {{100., Z, 0.05f}}},
        {"zoom pressed mid-drag takes effect from that move",
         0.f,
         L,
         {{50., L, 0.25f}, {50., Z, 0.275f}, {-20., L, 0.175f}}},
        {"zoom let go mid-drag", 0.5f, Z, {{100., Z, 0.55f}, {20., L, 0.65f}}},
        {"control alone is not the toolkit's zoom", 0.f, L, {{100., kLButton | kControl, 0.5f}}},
        {"stops at the top and turns back at once", 0.9f, L, {{100., L, 1.f}, {-20., L, 0.9f}}},
        {"stops at the bottom and turns back at once", 0.1f, L, {{-100., L, 0.f}, {20., L, 0.1f}}},
    };
    for (const DragCase& c : cases)
    {
        knob->setValue(c.start);
        // All cases share one knob and listener, so earlier events must go before this case's are
        // counted.
        listener.events.clear();
        CPoint where = at(40., 40.);
        ASSERT_EQ(knob->onMouseDown(where, CButtonState(c.pressButtons)), kMouseEventHandled) << c.name;
        EXPECT_EQ(knob->getValue(), c.start) << c.name << ": a press alone does not move the knob";
        for (const DragStep& step : c.steps)
        {
            where.y -= step.dy;
            // The handler gets a copy, so where stays the running pointer position whatever is
            // done with the argument. Screen y grows downwards, hence the subtraction for an
            // upward step.
            CPoint moved = where;
            EXPECT_EQ(knob->onMouseMoved(moved, CButtonState(step.buttons)), kMouseEventHandled) << c.name;
            EXPECT_NEAR(knob->getValue(), step.expected, 1e-5f) << c.name;
        }
        CPoint up = where;
        EXPECT_EQ(knob->onMouseUp(up, CButtonState(0)), kMouseEventHandled) << c.name;
        ASSERT_FALSE(listener.events.empty()) << c.name;
        EXPECT_EQ(listener.events.front().kind, Event::Begin) << c.name;
        EXPECT_EQ(listener.events.back().kind, Event::End) << c.name;
        // Holds because every step in the table changes the value; a step that left it alone would
        // need a different count.
        EXPECT_EQ(listener.count(Event::Change), static_cast<int>(c.steps.size())) << c.name;
        EXPECT_FALSE(knob->isEditing()) << c.name;
    }
}

// A held left button is not enough: without a press accepted by the knob itself, moves and
// releases are refused and no edit opens.
TEST_F(KnobDrag, MovesWithoutAPressAreIgnored)
{
    knob->setValue(0.4f);
    CPoint where = at(40., 0.);
    EXPECT_EQ(knob->onMouseMoved(where, CButtonState(kLButton)), kMouseEventNotHandled);
    EXPECT_EQ(knob->onMouseUp(where, CButtonState(0)), kMouseEventNotHandled);
    EXPECT_EQ(knob->getValue(), 0.4f);
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(KnobDrag, RightButtonDoesNotStartADrag)
{
    CPoint where = at(40., 40.);
    EXPECT_EQ(knob->onMouseDown(where, CButtonState(kRButton)), kMouseEventNotHandled);
    EXPECT_TRUE(listener.events.empty());
}

// The reset is complete within the press: Begin, Change and End all arrive without a release. The
// result tells the frame to send nothing further, and a stray move must be refused too, though 40
// pixels up would raise a dragged knob by 0.2.
TEST_F(KnobDrag, BaseResetClickSetsTheDefaultAndTakesNoMoves)
{
    knob->setDefaultValue(0.07f);
    knob->setValue(0.6f);
    knob->setDirty(false);
    CPoint where = at(40., 40.);
    EXPECT_EQ(knob->onMouseDown(where, CButtonState(kLButton | kControl)),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(knob->getValue(), 0.07f);
    CPoint moved = at(40., 0.);
    EXPECT_EQ(knob->onMouseMoved(moved, CButtonState(kLButton)), kMouseEventNotHandled);
    EXPECT_EQ(knob->getValue(), 0.07f);
    EXPECT_EQ(listener.events,
              (std::vector<Event>{
                  {Event::Begin, kTag, 0.6f}, {Event::Change, kTag, 0.07f}, {Event::End, kTag, 0.07f}}));
}

namespace
{
// Stands for a subclass whose own reset rule takes the press.
class TakingKnob : public CAnimKnob
{
public:
    using CAnimKnob::CAnimKnob;
    bool checkDefaultValue(CButtonState inButton) override
    {
        lastButtons = inButton.getButtonState();
        ++calls;
        // Written straight to the member, with no listener call and no edit of its own. Any Begin
        // or End recorded around it therefore comes from the knob's press handling.
        value = defaultValue;
        return true;
    }
    int32_t lastButtons = 0;
    int calls = 0;
};
} // namespace

// The press goes through a frame to show that the frame does not keep the knob as its mouse-down
// view. The recorded Begin carries 0.8 and the End 0.3, so the edit opens before checkDefaultValue
// runs and closes after it. There is no Change, since the override reports none.
TEST(KnobReset, APressTakenByCheckDefaultValueGetsNoMovesAndClosesItsEdit)
{
    RecordingListener listener;
    auto knob = own(new TakingKnob(CRect(0, 0, 80, 80), &listener, kTag, 131, 80., nullptr));
    knob->setDefaultValue(0.3f);
    knob->setValue(0.8f);

    CFrame* frame = new CFrame(CRect(0, 0, 200, 200), nullptr, nullptr);
    // The frame takes over one reference with addView and gives it up when it goes. This extra one
    // keeps the knob valid for the owning pointer.
    knob->remember();
    frame->addView(knob);
    CPoint where = at(40., 40.);
    EXPECT_EQ(frame->onMouseDown(where, CButtonState(kLButton | kAlt)),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(knob->calls, 1);
    EXPECT_EQ(knob->lastButtons, kLButton | kAlt);
    EXPECT_EQ(frame->getMouseDownView(), nullptr);
    EXPECT_EQ(knob->getValue(), 0.3f);

    CPoint moved = at(40., -100.);
    frame->onMouseMoved(moved, CButtonState(kLButton));
    // Asked directly as well, because the frame may simply not forward the move.
    EXPECT_EQ(knob->onMouseMoved(moved, CButtonState(kLButton)), kMouseEventNotHandled);
    EXPECT_EQ(knob->getValue(), 0.3f);
    EXPECT_FALSE(knob->isEditing());
    EXPECT_EQ(listener.events, (std::vector<Event>{{Event::Begin, kTag, 0.8f}, {Event::End, kTag, 0.3f}}));
    frame->forget();
}

struct FrameIndexCase
{
    float value;
    int32_t frame;
};

// With 131 pictures the last index is 130. 0.0076 * 130 = 0.988 shows picture 0, 0.0077 * 130 =
// 1.001 shows 1, and 0.9999 still gives 129, so the last picture appears only at the very top. The
// 1/130 case guards against float rounding dropping a whole step to 0.
TEST(KnobPicture, ShowsFrameFloorOfValueTimesLastIndex)
{
    const FrameIndexCase cases[] = {{0.f, 0},      {0.0076f, 0},   {0.0077f, 1}, {0.5f, 65},
                                    {0.999f, 129}, {0.9999f, 129}, {1.f, 130},   {1.f / 130.f, 1}};
    auto knob = own(new CAnimKnob(CRect(0, 0, 80, 80), nullptr, kTag, 131, 80., nullptr));
    for (const FrameIndexCase& c : cases)
    {
        knob->setValue(c.value);
        EXPECT_EQ(knob->getFrameIndex(), c.frame) << "value " << c.value;
    }
}

TEST(KnobCorona, KeepsTheColourItIsGiven)
{
    auto knob = own(new CAnimKnob(CRect(0, 0, 80, 80), nullptr, kTag, 131, 80., nullptr));
    EXPECT_EQ(knob->getCoronaColor().alpha, 0) << "no ring until a colour is set";
    knob->setCoronaColor(MakeCColor(0, 200, 0, 255));
    EXPECT_EQ(knob->getCoronaColor(), MakeCColor(0, 200, 0, 255));
}

// ------------------------------------------------------------------------------------------------
// Horizontal switch

class SwitchPress : public testing::Test
{
protected:
    // Eight positions over 304 pixels, 38 pixels each, starting at x = 233 as on the panel.
    RecordingListener listener;
    SharedPointer<CHorizontalSwitch> control =
        own(new CHorizontalSwitch(CRect(233, 233, 537, 265), &listener, kTag, 8, 32., 8, nullptr));
};

struct SwitchCase
{
    CCoord x;
    int position;
};

// The position is the whole number of 38-pixel cells left of the pointer: (270.9 - 233) / 38 is
// just under 1 and gives 0, while 271 gives exactly 1. Points beyond either end take the nearest
// position. Eight positions span the range in seven steps, so position p has the value p / 7.
TEST_F(SwitchPress, PicksThePositionUnderThePointer)
{
    const SwitchCase cases[] = {{233., 0},  {270.9, 0}, {271., 1},  {384.9, 3}, {385., 4},
                                {498.9, 6}, {499., 7},  {536.9, 7}, {100., 0},  {900., 7}};
    for (const SwitchCase& c : cases)
    {
        control->setValue(0.f);
        CPoint where = at(c.x, 240.);
        EXPECT_EQ(control->onMouseDown(where, CButtonState(kLButton)), kMouseEventHandled);
        EXPECT_FLOAT_EQ(control->getValue(), c.position / 7.f) << "x " << c.x;
        control->onMouseUp(where, CButtonState(0));
    }
}

// Six moves give four changes. 250 stays in cell 0 where the press landed, 280 enters cell 1, 290
// stays there, 340 enters cell 2, 600 stops at the last cell and -10 at the first.
TEST_F(SwitchPress, DragFollowsThePointerAndReportsEachNewPosition)
{
    CPoint where = at(240., 240.);
    control->onMouseDown(where, CButtonState(kLButton));
    for (CCoord x : {250., 280., 290., 340., 600., -10.})
    {
        CPoint moved = at(x, 250.);
        EXPECT_EQ(control->onMouseMoved(moved, CButtonState(kLButton)), kMouseEventHandled);
    }
    control->onMouseUp(where, CButtonState(0));
    const std::vector<float> expected{1.f / 7.f, 2.f / 7.f, 1.f, 0.f};
    // The size is asserted first, because the loop indexes the recorded values by the expected
    // count.
    ASSERT_EQ(listener.changedValues().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(listener.changedValues()[i], expected[i]);
    EXPECT_EQ(listener.events.front().kind, Event::Begin);
    EXPECT_EQ(listener.events.back().kind, Event::End);
}

// A plain press at x = 500 would pick position 7, value 1. The default of 0.5 lies between
// positions 3 and 4, so reading it back exactly also shows that a reset does not snap to a
// position.
TEST_F(SwitchPress, BaseResetClickSetsTheDefaultAndTakesNoMoves)
{
    control->setDefaultValue(0.5f);
    CPoint where = at(500., 240.);
    EXPECT_EQ(control->onMouseDown(where, CButtonState(kLButton | kControl)),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(control->getValue(), 0.5f);
    EXPECT_EQ(control->onMouseMoved(where, CButtonState(kLButton)), kMouseEventNotHandled);
    EXPECT_EQ(control->getValue(), 0.5f);
    EXPECT_FALSE(control->isEditing());
}

TEST(SwitchPicture, ShowsTheNearestPictureOfTheValue)
{
    const FrameIndexCase cases[] = {{0.f, 0},  {0.0714f, 0},   {0.0715f, 1}, {1.f / 7.f, 1},
                                    {0.5f, 4}, {3.f / 7.f, 3}, {0.9285f, 6}, {1.f, 7}};
    auto control = own(new CHorizontalSwitch(CRect(0, 0, 304, 32), nullptr, kTag, 8, 32., 8, nullptr));
    for (const FrameIndexCase& c : cases)
    {
        control->setValue(c.value);
        EXPECT_EQ(control->getFrameIndex(), c.frame) << "value " << c.value;
    }
}

// ------------------------------------------------------------------------------------------------
// Buttons

namespace
{
// Counts the calls and passes them on, so the button behaves as usual while a test can prove that
// its press handling never asks for a reset.
class CountingOnOff : public COnOffButton
{
public:
    using COnOffButton::COnOffButton;
    bool checkDefaultValue(CButtonState inButton) override
    {
        ++checks;
        return COnOffButton::checkDefaultValue(inButton);
    }
    int checks = 0;
};

class CountingKick : public CKickButton
{
public:
    using CKickButton::CKickButton;
    bool checkDefaultValue(CButtonState inButton) override
    {
        ++checks;
        return CKickButton::checkDefaultValue(inButton);
    }
    int checks = 0;
};
} // namespace

// Each press is a whole edit with no release needed. The three take the value 0, 1, 0, 1, and each
// Begin holds the value before its toggle.
TEST(OnOffButton, EachLeftPressTogglesInsideOneEdit)
{
    RecordingListener listener;
    auto button = own(new CountingOnOff(CRect(0, 0, 40, 24), &listener, kTag, nullptr, 0));
    CPoint where = at(5., 5.);
    // A left click with alt or with control toggles like any other: the button has no reset.
    for (int32_t buttons : {int32_t(kLButton), kLButton | kAlt, kLButton | kControl})
    {
        EXPECT_EQ(button->onMouseDown(where, CButtonState(buttons)),
                  kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    }
    EXPECT_EQ(button->getValue(), 1.f);
    EXPECT_EQ(listener.events, (std::vector<Event>{{Event::Begin, kTag, 0.f},
                                                   {Event::Change, kTag, 1.f},
                                                   {Event::End, kTag, 1.f},
                                                   {Event::Begin, kTag, 1.f},
                                                   {Event::Change, kTag, 0.f},
                                                   {Event::End, kTag, 0.f},
                                                   {Event::Begin, kTag, 0.f},
                                                   {Event::Change, kTag, 1.f},
                                                   {Event::End, kTag, 1.f}}));
    EXPECT_EQ(button->checks, 0);
}

TEST(OnOffButton, RightPressAndValuesBelowMaximumCountAsOff)
{
    RecordingListener listener;
    auto button = own(new COnOffButton(CRect(0, 0, 40, 24), &listener, kTag, nullptr));
    CPoint where = at(5., 5.);
    EXPECT_EQ(button->onMouseDown(where, CButtonState(kRButton)), kMouseEventNotHandled);
    EXPECT_TRUE(listener.events.empty());
    // Only the maximum counts as on, so a press at 0.7 goes up to 1 rather than down to 0.
    button->setValue(0.7f);
    button->onMouseDown(where, CButtonState(kLButton));
    EXPECT_EQ(button->getValue(), 1.f);
}

class KickPress : public testing::Test
{
protected:
    RecordingListener listener;
    SharedPointer<CountingKick> button =
        own(new CountingKick(CRect(193, 361, 293, 389), &listener, 18, 28., nullptr));
};

// The press only opens the edit and changes the look; the value stays 0 until the release. That
// sends 1 and then 0 inside the same edit, so a listener sees a pulse and the button ends at rest.
// Control held during the press makes no difference.
TEST_F(KickPress, ReleaseInsideReportsMaximumThenMinimum)
{
    CPoint where = at(200., 370.);
    EXPECT_EQ(button->onMouseDown(where, CButtonState(kLButton | kControl)), kMouseEventHandled);
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(listener.events, (std::vector<Event>{{Event::Begin, 18, 0.f}}));
    CPoint up = at(290., 388.);
    EXPECT_EQ(button->onMouseUp(up, CButtonState(0)), kMouseEventHandled);
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(button->getValue(), 0.f);
    EXPECT_EQ(listener.events, (std::vector<Event>{{Event::Begin, 18, 0.f},
                                                   {Event::Change, 18, 1.f},
                                                   {Event::Change, 18, 0.f},
                                                   {Event::End, 18, 0.f}}));
    EXPECT_EQ(button->checks, 0);
}

// The button spans x from 193 to 293, so 300 is outside and 292 just inside. Leaving and coming
// back switches the look, and releasing outside cancels the pulse but must still send End, or the
// edit would stay open.
TEST_F(KickPress, PressedLookFollowsThePointerAndReleaseOutsideReportsNothing)
{
    CPoint where = at(200., 370.);
    button->onMouseDown(where, CButtonState(kLButton));
    CPoint outside = at(300., 370.);
    button->onMouseMoved(outside, CButtonState(kLButton));
    EXPECT_FALSE(button->isPressed());
    CPoint inside = at(292., 388.);
    button->onMouseMoved(inside, CButtonState(kLButton));
    EXPECT_TRUE(button->isPressed());
    button->onMouseMoved(outside, CButtonState(kLButton));
    EXPECT_EQ(button->onMouseUp(outside, CButtonState(0)), kMouseEventHandled);
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(listener.count(Event::Change), 0);
    EXPECT_EQ(listener.count(Event::Begin), 1);
    EXPECT_EQ(listener.count(Event::End), 1);
}

// ------------------------------------------------------------------------------------------------
// LED meter

struct LedCase
{
    float value;
    int32_t leds;
};

TEST(VuMeter, LightsFloorOfLedsTimesValuePlusHalf)
{
    const LedCase cases[] = {{0.f, 0},      {0.03f, 0},    {0.03125f, 1},  {0.0313f, 1},   {0.09374f, 1},
                             {0.09375f, 2}, {0.46874f, 7}, {0.46875f, 8},  {0.499f, 8},    {0.5f, 8},
                             {0.53125f, 9}, {0.934f, 15},  {0.96874f, 15}, {0.96875f, 16}, {1.f, 16},
                             {-0.01f, 0},   {1.2f, 16}};
    for (const LedCase& c : cases)
    {
        // A new meter for each case, because a used one falls only gradually and would still show
        // part of the previous level.
        auto meter = own(new CVuMeter(CRect(0, 0, 320, 18), nullptr, nullptr, 16, kHorizontal));
        meter->setValue(c.value);
        toolkit_test::Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 18));
        cairo_t* cr = cairo_create(surface.get());
        {
            // The inner scope ends the drawing context before the cairo_t it draws on is released.
            CDrawContext context(cr);
            meter->draw(&context);
        }
        cairo_destroy(cr);
        EXPECT_EQ(meter->getNbLedOn(), c.leds) << "value " << c.value;
    }
}

class VuMeterFall : public testing::Test
{
protected:
    SharedPointer<CVuMeter> meter =
        own(new CVuMeter(CRect(0, 0, 320, 18), nullptr, nullptr, 16, kHorizontal));
    toolkit_test::Surface surface{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 18)};

    // One call is one step of the fall: the meter lives through the whole test and carries its
    // shown level from redraw to redraw.
    void redraw()
    {
        cairo_t* cr = cairo_create(surface.get());
        {
            CDrawContext context(cr);
            meter->draw(&context);
        }
        cairo_destroy(cr);
    }
};

TEST_F(VuMeterFall, FallsByAtMostATenthPerRedrawAndRisesAtOnce)
{
    EXPECT_EQ(meter->getDecreaseStepValue(), 0.1f);
    meter->setValue(1.f);
    redraw();
    EXPECT_EQ(meter->getNbLedOn(), 16);

    meter->setValue(0.f);
    // From floor(16 * level + 0.5): the first redraw shows 0.9, so 14.9 gives 14, and the fifth
    // shows 0.5, so 8.5 gives 8. The tenth reaches 0 and the eleventh must stay there.
    const int32_t expectedLeds[] = {14, 13, 11, 10, 8, 6, 5, 3, 2, 0, 0};
    for (int step = 0; step < 11; ++step)
    {
        redraw();
        const float expected = std::max(0.f, 1.f - 0.1f * static_cast<float>(step + 1));
        EXPECT_NEAR(meter->getDisplayedValue(), expected, 1e-5f) << "redraw " << step + 1;
        EXPECT_EQ(meter->getNbLedOn(), expectedLeds[step]) << "redraw " << step + 1;
    }
    // Exact, unlike the steps before: the fall has to end on the target itself, with no rounding
    // remainder that would keep the meter dirty.
    EXPECT_EQ(meter->getDisplayedValue(), 0.f);
    EXPECT_FALSE(meter->isDirty());

    meter->setValue(0.8f);
    redraw();
    EXPECT_EQ(meter->getDisplayedValue(), 0.8f);
    EXPECT_EQ(meter->getNbLedOn(), 13);
}

// A drop of 0.05 is within one step and shows at once. From 0.45 to 0.1 only 0.1 is taken off,
// giving 0.35, and the meter must stay dirty or nothing would ask for the redraws that finish the
// fall.
TEST_F(VuMeterFall, SmallFallShowsAtOnceAndStaysDirtyWhileFalling)
{
    meter->setValue(0.5f);
    redraw();
    meter->setValue(0.45f);
    redraw();
    EXPECT_EQ(meter->getDisplayedValue(), 0.45f);
    EXPECT_FALSE(meter->isDirty());

    meter->setValue(0.1f);
    redraw();
    EXPECT_NEAR(meter->getDisplayedValue(), 0.35f, 1e-6f);
    EXPECT_TRUE(meter->isDirty()) << "still on its way down";
}

// 1 - 0.25 = 0.75 is exact in binary, and 16 * 0.75 + 0.5 = 12.5 lights 12 LEDs.
TEST_F(VuMeterFall, DecreaseStepCanBeChanged)
{
    meter->setDecreaseStepValue(0.25f);
    meter->setValue(1.f);
    redraw();
    meter->setValue(0.f);
    redraw();
    EXPECT_EQ(meter->getDisplayedValue(), 0.75f);
    EXPECT_EQ(meter->getNbLedOn(), 12);
}
