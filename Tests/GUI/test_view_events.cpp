// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The view as the listener of its controls: touch and release around an edit, the value posted
// for the control's parameter, the value display's text, the automatic-volume request, the
// volume taken back when the input gain rises, and tags the face does not have.
#include "OpenEditorFixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace grolt::test
{
namespace
{
// The identifier each tag's edit touches, sets and releases; null: none.
struct TagCase
{
    int32_t tag;
    const char* id;
};
// Tags 3 to 15 each name one parameter. Tags 18 and 19 are on the face as well, as the preset
// buttons, but edit no parameter, so they expect no call. The remaining rows must stay silent too,
// among them -1, the tag the two meters carry.
const TagCase kTouchedParameters[] = {
    {3, "Gain"},    {4, "HP"},    {5, "Band"},    {6, "Atk"},    {7, "Rls"},    {8, "UK"},     {9, "ASw"},
    {10, "LinkSw"}, {11, "HSw"},  {12, "Volume"}, {13, "Hot"},   {14, "Ratio"}, {15, "Mix"},   {18, nullptr},
    {19, nullptr},  {0, nullptr}, {2, nullptr},   {16, nullptr}, {17, nullptr}, {-1, nullptr}, {42, nullptr},
};

// A control of the given tag that is not on the face.
struct LooseControl
{
    // The listener is null, so nothing reaches the view by itself: the tests hand the control to
    // the view's methods directly, and the tag is what tells one case from another.
    explicit LooseControl(int32_t inTag)
        : control(new VSTGUI::CControl(VSTGUI::CRect(0, 0, 10, 10), nullptr, inTag))
    {
    }
    // The toolkit counts references and a new control starts with one, which is given back here.
    // Nothing else in these tests takes the control over.
    ~LooseControl() { control->forget(); }
    // A copy would hold the same pointer and give back the one reference a second time.
    LooseControl(const LooseControl&) = delete;
    LooseControl& operator=(const LooseControl&) = delete;
    VSTGUI::CControl* control;
};
} // namespace

// Adds nothing to the fixture. It gives the plain tests their suite name and is the common base of
// the parameterised suites below, which add the parameter interface to it.
class ViewEvents : public OpenEditorTest
{
};

TEST_F(ViewEvents, BeginAndEndTouchAndReleaseTheTagsParameter)
{
    for (const TagCase& tagCase : kTouchedParameters)
    {
        SCOPED_TRACE(tagCase.tag);
        LooseControl loose(tagCase.tag);
        // Emptied before each call, so the comparison covers that one call and also fails on an
        // additional one.
        mAutomation.mCalls.clear();
        View()->controlBeginEdit(loose.control);
        // A null identifier gives an empty list, which turns the same comparison into a check that
        // nothing was touched.
        const std::vector<std::string> touched =
            tagCase.id ? std::vector<std::string>{std::string("touch ") + tagCase.id}
                       : std::vector<std::string>{};
        EXPECT_EQ(mAutomation.mCalls, touched);

        mAutomation.mCalls.clear();
        View()->controlEndEdit(loose.control);
        const std::vector<std::string> released =
            tagCase.id ? std::vector<std::string>{std::string("release ") + tagCase.id}
                       : std::vector<std::string>{};
        EXPECT_EQ(mAutomation.mCalls, released);
    }
    // Beginning and ending an edit posts no value; that belongs to valueChanged.
    EXPECT_TRUE(Pending().empty());
}

TEST_F(ViewEvents, ADragTouchesSetsEachMoveAndReleases)
{
    DemoGain_AnimKnobVST* const knob = View()->m_pAttackKnob;
    const VSTGUI::CPoint centre = Centre(knob);
    mWindow->press(centre.x, centre.y);
    // The press alone touches the parameter and sets nothing yet, so the touch comes ahead of the
    // first value.
    EXPECT_EQ(mAutomation.mCalls, (std::vector<std::string>{"touch Atk"}));
    // 200 pixels cover the whole range.
    mWindow->drag(centre.x, centre.y - 20);
    mWindow->drag(centre.x, centre.y - 50);
    mWindow->release(centre.x, centre.y - 50);
    // Only the two ends are compared, because the calls for the moves lie between them.
    EXPECT_EQ(mAutomation.mCalls.front(), "touch Atk");
    EXPECT_EQ(mAutomation.mCalls.back(), "release Atk");
    // Two moves make two requests; the release at the last position adds no third. The size is
    // asserted because the next lines index into the list.
    ASSERT_EQ(Pending().size(), 2u);
    // Each move is measured from the press, not from the move before: 20 pixels up give 0.5 + 0.1
    // = 0.6, then 50 give 0.5 + 0.25 = 0.75. The sum is worked out in float and then widened,
    // since the comparison is exact and 0.6f widened is not the double 0.6.
    EXPECT_EQ(Pending()[0], (Request{"Atk", double(0.5f + 20.f / 200.f)}));
    EXPECT_EQ(Pending()[1], (Request{"Atk", double(0.5f + 50.f / 200.f)}));
    EXPECT_EQ(ValueText(), "Attack 75.00");
}

// What the value display reads after an edit to a value. Gain, Attack, Release, Hottitude and
// Mix work the display value out in single precision, Volume in double: at 0.00012499094 the two
// give different texts (-99.97 and -99.98), and so do 0.04455 and 4.45 / 4.46.
struct TextCase
{
    int32_t tag;
    float value;
    const char* text;
};

// Joins the open editor with one TextCase per test, which GetParam() returns.
class ValueDisplay : public ViewEvents, public ::testing::WithParamInterface<TextCase>
{
};

TEST_P(ValueDisplay, ShowsTheEditAndPostsTheValue)
{
    const TextCase& textCase = GetParam();
    VSTGUI::CControl* const control = Tagged(textCase.tag);
    ASSERT_NE(control, nullptr);
    // The render clears the display's dirty mark, so the mark found further down must come from
    // this edit.
    mWindow->render(); // nothing is waiting for a redraw
    UserSets(control, textCase.value);

    EXPECT_EQ(ValueText(), textCase.text);
    EXPECT_STREQ(View()->m_pValueDisplay->getText(), textCase.text);
    EXPECT_TRUE(View()->m_pValueDisplay->isDirty());
    // The control's value, widened, for the control's parameter only.
    const char* const id = DemoGain_View::FindTaggedControl(textCase.tag)->mParamID;
    // Compared with what the control holds after the edit and not with the case's value, so a
    // control that adjusts what it is given would still match. Comparing the whole list also rules
    // out a request for another parameter.
    EXPECT_EQ(Pending(), (Requests{{id, double(control->getValue())}}));
    // Automatic gain is off here, so even the edits that could ask for a level match leave the
    // request down.
    EXPECT_FALSE(View()->m_bAutoGainRequest);
}

// Gain and Volume are shown from -100 to 100: 0.75 gives (2 * 0.75 - 1) * 100 = 50.00. Mix,
// Attack, Release and Hottitude are shown from 0 to 100: 0.25 gives 25.00. The switches show a
// fixed text, the same for "Hi Pass" at 1 and at 0. The ratio at 3/7, the fourth of eight
// positions, shows its name without a number.
INSTANTIATE_TEST_SUITE_P(
    EveryControl, ValueDisplay,
    ::testing::Values(TextCase{3, 0.5f, "Gain 0.00"}, TextCase{3, 1.0f, "Gain 100.00"},
                      TextCase{3, 0.0f, "Gain -100.00"}, TextCase{3, 0.75f, "Gain 50.00"},
                      TextCase{3, 0.00012499094f, "Gain -99.97"},
                      TextCase{12, 0.00012499094f, "Volume -99.98"}, TextCase{12, 0.25f, "Volume -50.00"},
                      TextCase{12, 1.0f, "Volume 100.00"}, TextCase{15, 0.25f, "Mix 25.00"},
                      TextCase{15, 0.04455f, "Mix 4.45"}, TextCase{6, 0.04455f, "Attack 4.45"},
                      TextCase{6, 1.0f, "Attack 100.00"}, TextCase{7, 0.5f, "Release 50.00"},
                      TextCase{7, 0.04455f, "Release 4.45"}, TextCase{13, 0.07f, "Hottitude 7.00"},
                      TextCase{13, 0.04455f, "Hottitude 4.45"}, TextCase{4, 1.0f, "Hi Pass"},
                      TextCase{4, 0.0f, "Hi Pass"}, TextCase{5, 1.0f, "Band Pass"},
                      TextCase{8, 1.0f, "UK Mode"}, TextCase{9, 1.0f, "Auto Gain"},
                      TextCase{10, 1.0f, "Stereo Link"}, TextCase{11, 1.0f, "Harmonic select"},
                      TextCase{14, 3.0f / 7.0f, "Ratio"}));

// Which edits ask for a new level match while automatic gain is on. With it off none does.
struct RequestCase
{
    int32_t tag;
    bool requests;
};

class AutoGainRequest : public ViewEvents, public ::testing::WithParamInterface<RequestCase>
{
};

TEST_P(AutoGainRequest, RaisedByEditsThatChangeTheSoundWhileAutoIsOn)
{
    const RequestCase& requestCase = GetParam();
    VSTGUI::CControl* const control = Tagged(requestCase.tag);
    ASSERT_NE(control, nullptr);

    // The first edit shows that the control alone is not enough: automatic gain has to be on as
    // well.
    UserSets(control, 0.25f);
    EXPECT_FALSE(View()->m_bAutoGainRequest) << "automatic gain off";
    // Empties the pending requests, so the next edit starts from values the host has taken.
    HostApplies();

    SetAutoGain(true);
    // The value differs from the 0.25 set before, so this is a real change for the control.
    UserSets(control, 1.0f);
    EXPECT_EQ(View()->m_bAutoGainRequest, requestCase.requests);
    // A raised request stays raised until the timer takes it.
    HostApplies();
    // For a control that requests, this shows the flag surviving another edit. For the others it
    // shows that going down raises it no more than going up did.
    UserSets(control, 0.0f);
    EXPECT_EQ(View()->m_bAutoGainRequest, requestCase.requests);
}

// The four that expect no request are the automatic gain switch itself, LinkSw, HSw and Volume.
// Volume is the value the level match adjusts, so an edit of it must not start another match.
INSTANTIATE_TEST_SUITE_P(EveryControl, AutoGainRequest,
                         ::testing::Values(RequestCase{3, true}, RequestCase{4, true}, RequestCase{5, true},
                                           RequestCase{6, true}, RequestCase{7, true}, RequestCase{8, true},
                                           RequestCase{9, false}, RequestCase{10, false},
                                           RequestCase{11, false}, RequestCase{12, false},
                                           RequestCase{13, true}, RequestCase{14, true},
                                           RequestCase{15, true}));

TEST_F(ViewEvents, SwitchingAutomaticGainNeverRequestsByItself)
{
    VSTGUI::CControl* const button = View()->m_pAutoGainButton;
    Click(button);
    EXPECT_EQ(Pending(), (Requests{{"ASw", 1.0}}));
    // Applied before the second click, so the list compared after it holds that click's request
    // alone.
    HostApplies();
    EXPECT_FALSE(View()->m_bAutoGainRequest);
    Click(button);
    EXPECT_EQ(Pending(), (Requests{{"ASw", 0.0}}));
    HostApplies();
    EXPECT_FALSE(View()->m_bAutoGainRequest);
    // The text names the switch and does not tell on from off; here it is read after switching
    // off.
    EXPECT_EQ(ValueText(), "Auto Gain");
}

// Raising the input gain with automatic gain on lowers "Volume" at once by as much; lowering it
// leaves "Volume" to the measurement.
struct CompensationCase
{
    // Becomes part of the test's name through the lambda at the end of the instantiation, so it
    // has to be unique and free of spaces and punctuation.
    const char* name;
    double volume;
    float gainBefore;
    float gainAfter;
    // The "Volume" posted, or < 0 for none.
    double postedVolume;
};

class VolumeCompensation : public ViewEvents, public ::testing::WithParamInterface<CompensationCase>
{
};

TEST_P(VolumeCompensation, TakesBackARiseOfTheInputGain)
{
    const CompensationCase& compensation = GetParam();
    SetAutoGain(true);
    // Both starting values come from the host, so neither counts as an edit by the user and the
    // compensation has only the knob's change to answer.
    HostSets("Volume", compensation.volume);
    HostSets("Gain", compensation.gainBefore);

    UserSets(View()->m_pGainKnob, compensation.gainAfter);
    // Expected in every case, also for a lowered or unchanged gain: the edit raises the request,
    // whichever way the value went.
    EXPECT_TRUE(View()->m_bAutoGainRequest);
    ASSERT_FALSE(Pending().empty());
    // The gain's own request goes out first and the volume's follows it.
    EXPECT_EQ(Pending().front(), (Request{"Gain", double(compensation.gainAfter)}));
    const Requests volume = PendingFor("Volume");
    if (compensation.postedVolume < 0.0)
    {
        EXPECT_TRUE(volume.empty());
        return;
    }
    ASSERT_EQ(volume.size(), 1u);
    // A tolerance is needed because the rise is a difference of floats: 0.6f - 0.5f is not exactly
    // 0.1.
    EXPECT_NEAR(volume[0].second, compensation.postedVolume, 1e-6);
    // The tolerance alone would let a tiny negative value pass where 0.0 is expected.
    EXPECT_GE(volume[0].second, 0.0);
    HostApplies();
    EXPECT_NEAR(View()->m_pVolumeKnob->getValue(), compensation.postedVolume, 1e-6);
}

// The posted volume is the old one less the rise, held at 0: 0.5 - (0.6 - 0.5) = 0.4, while 0.05 -
// 0.1 and 0.3 - 1.0 both end at 0.0.
INSTANTIATE_TEST_SUITE_P(GainEdits, VolumeCompensation,
                         ::testing::Values(CompensationCase{"UpByATenth", 0.5, 0.5f, 0.6f, 0.4},
                                           CompensationCase{"UpFromNearTheBottom", 0.05, 0.5f, 0.6f, 0.0},
                                           CompensationCase{"UpAllTheWay", 0.3, 0.0f, 1.0f, 0.0},
                                           CompensationCase{"UpNearTheTop", 0.95, 0.2f, 0.3f, 0.85},
                                           CompensationCase{"Down", 0.5, 0.5f, 0.4f, -1.0},
                                           CompensationCase{"Unchanged", 0.5, 0.5f, 0.5f, -1.0}),
                         [](const ::testing::TestParamInfo<CompensationCase>& inInfo)
                         { return inInfo.param.name; });

// A wheel notch is an edit like a drag's move: touched, set, released, shown, and with Auto on
// the rise is taken back from "Volume" and a measurement is asked for.
TEST_F(ViewEvents, AWheelNotchIsAnEditOfItsOwn)
{
    SetAutoGain(true);
    mAutomation.mCalls.clear();
    const VSTGUI::CPoint centre = Centre(View()->m_pGainKnob);
    ASSERT_EQ(mWindow->wheel(centre.x, centre.y, 1), 1);
    EXPECT_EQ(mAutomation.mCalls.front(), "touch Gain");
    EXPECT_EQ(mAutomation.mCalls.back(), "release Gain");
    ASSERT_FALSE(Pending().empty());
    EXPECT_EQ(Pending().front(), (Request{"Gain", double(0.5f + 0.1f)}));
    ASSERT_EQ(PendingFor("Volume").size(), 1u);
    EXPECT_NEAR(PendingFor("Volume")[0].second, 0.4, 1e-6);
    EXPECT_TRUE(View()->m_bAutoGainRequest);
    EXPECT_EQ(ValueText(), "Gain 20.00");
    HostApplies();
    EXPECT_FLOAT_EQ(View()->m_pGainKnob->getValue(), 0.6f);
}

TEST_F(ViewEvents, EachMoveOfADragTakesBackItsOwnRise)
{
    SetAutoGain(true);
    DemoGain_AnimKnobVST* const knob = View()->m_pGainKnob;
    const VSTGUI::CPoint centre = Centre(knob);
    mWindow->press(centre.x, centre.y);
    // 20 pixels are a tenth of the range; the host applies between the moves.
    mWindow->drag(centre.x, centre.y - 20);
    ASSERT_EQ(PendingFor("Volume").size(), 1u);
    EXPECT_NEAR(PendingFor("Volume")[0].second, 0.4, 1e-6);
    HostApplies();
    mWindow->drag(centre.x, centre.y - 40);
    // The second rise is counted from the gain already applied, so 0.4 - 0.1 = 0.3. Counted from
    // the press it would take 0.2 and leave 0.2.
    ASSERT_EQ(PendingFor("Volume").size(), 1u);
    EXPECT_NEAR(PendingFor("Volume")[0].second, 0.3, 1e-6);
    HostApplies();
    // Back down a little: no volume change.
    mWindow->drag(centre.x, centre.y - 30);
    EXPECT_TRUE(PendingFor("Volume").empty());
    mWindow->release(centre.x, centre.y - 30);
    HostApplies();
    EXPECT_NEAR(Value("Volume"), 0.3, 1e-6);
    EXPECT_NEAR(Value("Gain"), 0.65, 1e-6);
    // The gain ends at 0.65, shown as (2 * 0.65 - 1) * 100 = 30.00. The volume changes made along
    // the way do not take over the display.
    EXPECT_EQ(ValueText(), "Gain 30.00");
}

TEST_F(ViewEvents, WithoutAutomaticGainTheGainNeverMovesTheVolume)
{
    for (const float gain : {0.6f, 1.0f, 0.2f})
    {
        UserSets(View()->m_pGainKnob, gain);
        // The whole list is compared, so a "Volume" request beside the gain's would fail here for
        // the two rises as well as for the fall.
        EXPECT_EQ(Pending(), (Requests{{"Gain", double(gain)}}));
        HostApplies();
    }
    EXPECT_EQ(Value("Volume"), 0.5);
    EXPECT_FALSE(View()->m_bAutoGainRequest);
}

TEST_F(ViewEvents, ATagTheFaceDoesNotHaveIsReported)
{
    const size_t before = mHostServices.mAsserts.size();
    for (const int32_t tag : {0, 1, 2, 16, 17, 20, -1})
    {
        SCOPED_TRACE(tag);
        LooseControl loose(tag);
        loose.control->setValue(1.0f);
        View()->valueChanged(loose.control);
        ASSERT_EQ(mHostServices.mAsserts.size(), before + 1);
        const RecordingHostServices::Report report = mHostServices.mAsserts.back();
        // Taken off again so that each tag is held against the same count, and so must add exactly
        // one report.
        mHostServices.mAsserts.pop_back();
        EXPECT_EQ(report.mFile, "Source/GUI/DemoGain_GUI_VST.cpp");
        EXPECT_GT(report.mLine, 0);
        EXPECT_EQ(report.mNote, "0");
        EXPECT_EQ(report.mFlags, 1);
    }
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(ValueText(), "---");
    EXPECT_FALSE(View()->m_bAutoGainRequest);
}

// A view built without a parameter set ignores its controls' edits and the timer.
TEST(ViewWithoutParameters, EditsAndTicksDoNothing)
{
    VSTGUI::setResourceFolderForTesting(GROLT_TEST_RESOURCES_DIR);
    DemoGain_View::LoadViewResources();
    RecordingHostServices services;
    // Installed before the view is built, so a report from its constructor would be recorded too.
    AAX_CHostServices::Set(&services);
    auto* const view = new DemoGain_View(nullptr, nullptr, nullptr, nullptr);
    // Starts from an empty pasteboard, so the -1 read below shows that the copy button put nothing
    // on it.
    ACFPasteboardClear();

    view->m_pGainKnob->setValue(0.9f);
    view->controlBeginEdit(view->m_pGainKnob);
    view->valueChanged(view->m_pGainKnob);
    view->controlEndEdit(view->m_pGainKnob);
    view->m_pCopyButton->setValue(1.0f);
    view->valueChanged(view->m_pCopyButton);
    // With parameters this tag would be reported, as the test above shows. Here the edit must be
    // dropped before the tag is looked at, which the empty list of reports confirms.
    LooseControl loose(16);
    view->valueChanged(loose.control);
    EXPECT_TRUE(view->TimerWakeup());

    EXPECT_STREQ(view->m_szValueText, "---");
    EXPECT_FALSE(view->m_bAutoGainRequest);
    EXPECT_EQ(ACFPasteboardCopyString(nullptr, 0), -1);
    EXPECT_TRUE(services.mAsserts.empty());
    EXPECT_EQ(view->m_pGRMeterL->getValue(), 0.0f);
    view->forget();
    // The recorder is a local object, so the global pointer is withdrawn before it goes out of
    // scope, and after the view has been let go.
    AAX_CHostServices::Set(nullptr);
}
} // namespace grolt::test
