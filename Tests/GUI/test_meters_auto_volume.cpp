// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// What the editor does by itself on the host's timer: the gain-reduction meters follow their
// taps, and automatic gain measures the input and output levels and ramps "Volume" until the
// output level matches the input level. Also the host's highlight on the Gain and Volume knobs.
#include "OpenEditorFixture.h"
#include "PictureCompare.h"

#include "DemoGain_Defs.h"

#include <cmath>
#include <vector>

namespace grolt::test
{
namespace
{
const AAX_CTypeID kLeftReduction = cDemoGain_MeterID[0];
const AAX_CTypeID kRightReduction = cDemoGain_MeterID[1];
const AAX_CTypeID kInputLevel = cDemoGain_MeterID[2];
const AAX_CTypeID kOutputLevel = cDemoGain_MeterID[3];

// A tap value for a reduction in dB.
float Tap(float inReductionDB)
{
    return inReductionDB / 32.0f;
}
} // namespace

// The share of the meter's bar that shows no reduction, at reductions the meter's scale is read by.
struct DisplayCase
{
    float tap;
    float display;
};

TEST(GainReductionDisplay, FallsFromOneAsTheReductionGrows)
{
    const DisplayCase cases[] = {
        {0.0f, 1.0f}, {Tap(1.f), 0.934f}, {Tap(4.f), 0.738f}, {Tap(8.f), 0.499f}, {Tap(16.f), 0.163f}};
    for (const DisplayCase& displayCase : cases)
        EXPECT_NEAR(DemoGain_View::GainReductionDisplayValue(displayCase.tap), displayCase.display, 5e-4)
            << displayCase.tap;
    EXPECT_EQ(DemoGain_View::GainReductionDisplayValue(0.0f), 1.0f);
    // Slightly below the bar's end at 32 dB and beyond.
    EXPECT_LT(DemoGain_View::GainReductionDisplayValue(1.0f), 0.0f);
    EXPECT_GT(DemoGain_View::GainReductionDisplayValue(1.0f), -0.01f);
    EXPECT_LT(DemoGain_View::GainReductionDisplayValue(1.5f), 0.0f);
}

class EditorTimer : public OpenEditorTest
{
protected:
    void SetUp() override
    {
        OpenEditorTest::SetUp();
        mWindow->setClock(10000);
    }

    // One timer call after the clock moved on, then the host applies what the view posted.
    // Returns the "Volume" values posted in this tick.
    std::vector<double> Tick(uint32_t inMilliseconds = 50)
    {
        EXPECT_EQ(mWindow->tick(inMilliseconds), AAX_SUCCESS);
        std::vector<double> volume;
        for (const Request& request : PendingFor("Volume"))
            volume.push_back(request.second);
        HostApplies();
        return volume;
    }

    void SetLevels(float inInput, float inOutput)
    {
        mController.mMeters[kInputLevel] = inInput;
        mController.mMeters[kOutputLevel] = inOutput;
    }

    // Redraws until both meters show their values, as they fall by steps.
    void SettleMeters()
    {
        for (int redraw = 0; redraw < 20; ++redraw)
            mWindow->render();
    }

    DemoGain_VuMeterVST* Upper() const { return View()->m_pGRMeterL; }
    DemoGain_VuMeterVST* Lower() const { return View()->m_pGRMeterR; }
};

TEST_F(EditorTimer, MetersFollowTheirOwnTaps)
{
    mController.mMeters[kLeftReduction] = Tap(8.f);
    Tick();
    EXPECT_NEAR(Upper()->getValue(), 0.499f, 5e-4);
    // An unread tap counts as no reduction.
    EXPECT_EQ(Lower()->getValue(), 1.0f);
    SettleMeters();
    EXPECT_EQ(Upper()->getNbLedOn(), 8);
    EXPECT_EQ(Lower()->getNbLedOn(), 16);

    mController.mMeters[kLeftReduction] = 0.0f;
    mController.mMeters[kRightReduction] = 1.0f;
    Tick();
    EXPECT_EQ(Upper()->getValue(), 1.0f);
    // Below the bar's end, held at it.
    EXPECT_EQ(Lower()->getValue(), 0.0f);
    SettleMeters();
    EXPECT_EQ(Upper()->getNbLedOn(), 16);
    EXPECT_EQ(Lower()->getNbLedOn(), 0);

    mController.mMeters[kRightReduction] = 4.0f;
    Tick();
    EXPECT_EQ(Lower()->getValue(), 0.0f);
}

// A tick marks a meter for redrawing only when its LEDs change. Skipped redraws change none of
// the pictures that follow: the meters show after each tick what they show when drawn at every
// tick.
TEST_F(EditorTimer, TheTickMarksAMeterForRedrawingOnlyWhenItsLedsChange)
{
    mWindow->render();
    ASSERT_FALSE(View()->hasInvalidRect());
    Tick();
    VSTGUI::CRect both = Upper()->getViewSize();
    both.unite(Lower()->getViewSize());
    EXPECT_EQ(View()->getInvalidRect(), both);
    mWindow->render();
    Tick();
    EXPECT_FALSE(View()->hasInvalidRect());

    // A reduction that moves a little, within an LED, and one that comes and goes.
    const float reductions[] = {8.0f,   8.02f, 8.05f, 8.1f, 3.0f, 3.01f, 0.0f, 0.0f, 12.0f, 11.9f,
                                11.95f, 0.2f,  0.2f,  0.2f, 0.2f, 0.2f,  0.2f, 0.2f, 0.2f,  0.2f};
    // Drawn as the LV2 UI draws: only what was marked, into pixels kept between ticks.
    host::CairoSurface kept = mWindow->render();
    mWindow->nativeView().ClearNeedsDisplay();
    std::vector<int32_t> seen;
    int32_t redraws = 0;
    for (const float reduction : reductions)
    {
        mController.mMeters[kLeftReduction] = Tap(reduction);
        const int32_t before = Upper()->getNbLedOn();
        Tick();
        const bool marked = !mWindow->drawChanges(kept.get(), 1.).empty();
        seen.push_back(Upper()->getNbLedOn());
        redraws += marked;
        if (marked)
        {
            EXPECT_NE(seen.back(), before) << reduction;
        }
    }
    int32_t changes = 0;
    for (size_t i = 0; i < seen.size(); ++i)
        changes += seen[i] != (i ? seen[i - 1] : 16);
    EXPECT_EQ(redraws, changes);
    EXPECT_LT(redraws, int32_t(seen.size()) / 2 + 1);
    host::CairoSurface whole = mWindow->render();
    EXPECT_EQ(DifferingPixels(kept.get(), whole.get(), 0), 0);
    // The same taps with a redraw at every tick, from the same start.
    mController.mMeters[kLeftReduction] = 0.0f;
    OpenEditorTest::TearDown();
    OpenEditorTest::SetUp();
    mWindow->render();
    Tick();
    mWindow->render();
    std::vector<int32_t> everyTick;
    for (const float reduction : reductions)
    {
        mController.mMeters[kLeftReduction] = Tap(reduction);
        Tick();
        mWindow->render();
        everyTick.push_back(Upper()->getNbLedOn());
    }
    EXPECT_EQ(seen, everyTick);
}

// LEDs turn from the right, one at each of these reductions (to a tenth of a dB): at the level
// listed the n-th LED has turned, a tenth of a dB before it has not.
TEST_F(EditorTimer, EachLedTurnsAtItsReduction)
{
    const float turns[16] = {0.5f, 1.5f, 2.4f,  3.4f,  4.4f,  5.4f,  6.4f,  7.5f,
                             8.6f, 9.8f, 11.1f, 12.6f, 14.2f, 16.3f, 19.2f, 28.7f};
    for (int32_t n = 1; n <= 16; ++n)
    {
        SCOPED_TRACE(n);
        const float at = turns[n - 1];
        mController.mMeters[kLeftReduction] = Tap(at - 0.1f);
        Tick();
        SettleMeters();
        EXPECT_EQ(Upper()->getNbLedOn(), 17 - n);
        mController.mMeters[kLeftReduction] = Tap(at);
        Tick();
        SettleMeters();
        EXPECT_EQ(Upper()->getNbLedOn(), 16 - n);
    }
}

TEST_F(EditorTimer, ReductionShowsAtOnceAndGoesAwayByATenthPerRedraw)
{
    // In the meter's terms: the lit share falls by at most 0.1 per redraw and rises at once.
    Tick();
    mWindow->render();
    EXPECT_EQ(Upper()->getDisplayedValue(), 1.0f);

    mController.mMeters[kLeftReduction] = Tap(8.f);
    Tick();
    const float target = Upper()->getValue();
    for (const float shown : {0.9f, 0.8f, 0.7f, 0.6f, 0.5f})
    {
        mWindow->render();
        EXPECT_NEAR(Upper()->getDisplayedValue(), shown, 1e-5);
    }
    mWindow->render();
    EXPECT_EQ(Upper()->getDisplayedValue(), target);

    mController.mMeters[kLeftReduction] = 0.0f;
    Tick();
    mWindow->render();
    EXPECT_EQ(Upper()->getDisplayedValue(), 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Automatic volume

// The normalized "Volume" that matches the output level to the input level, from the two peaks.
struct TargetCase
{
    const char* name;
    float input;
    float output;
    double target;
    double tolerance;
};

class AutoGainTarget : public ::testing::TestWithParam<TargetCase>
{
};

TEST_P(AutoGainTarget, MatchesTheOutputToTheInput)
{
    const TargetCase& targetCase = GetParam();
    EXPECT_NEAR(DemoGain_View::AutoGainTarget(targetCase.input, targetCase.output), targetCase.target,
                targetCase.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, AutoGainTarget,
    ::testing::Values(TargetCase{"Equal", 0.5f, 0.5f, 0.5, 0.0},
                      TargetCase{"EqualAndQuiet", 0.02f, 0.02f, 0.5, 0.0},
                      // Output at or below 0.01 counts as 0.01; ten times that is the top.
                      TargetCase{"SilentOutput", 0.1f, 0.0f, 1.0, 0.0},
                      TargetCase{"OutputAtTheFloor", 0.1f, 0.01f, 1.0, 0.0},
                      TargetCase{"OutputBelowTheFloor", 0.3f, 0.005f, 1.0, 0.0},
                      TargetCase{"InputATenth", 0.05f, 0.5f, 0.0, 0.0},
                      TargetCase{"InputLessThanATenth", 0.01f, 0.5f, 0.0, 0.0},
                      TargetCase{"SilentBoth", 0.0f, 0.0f, 0.0, 0.0},
                      // 20 log10(2) = 6.0206 dB of the 40 dB range above the middle.
                      TargetCase{"TwiceTheOutput", 1.0f, 0.5f, 0.5 + 6.0206 / 40.0, 1e-5},
                      TargetCase{"HalfTheOutput", 0.25f, 0.5f, 0.5 - 6.0206 / 40.0, 1e-5},
                      TargetCase{"PlusFourDB", 0.5f * 1.5848932f, 0.5f, 0.6, 1e-6}),
    [](const ::testing::TestParamInfo<TargetCase>& inInfo) { return inInfo.param.name; });

class AutomaticVolume : public EditorTimer
{
protected:
    // Ticks every 50 ms until a window closes, and returns how long that took.
    uint32_t TickUntilMeasured(uint32_t inLimitMs = 5000)
    {
        uint32_t waited = 0;
        while (waited < inLimitMs)
        {
            Tick();
            waited += 50;
            // A measurement empties the peaks; with input there they are never empty otherwise.
            if (View()->m_fAutoGainInPeak == 0.0f) return waited;
        }
        return waited;
    }
};

TEST_F(AutomaticVolume, NoTimeCountsWithoutInput)
{
    SetLevels(0.01f, 0.01f);
    View()->m_bAutoGainRequest = true;
    for (int tick = 0; tick < 100; ++tick)
        EXPECT_TRUE(Tick().empty());
    EXPECT_TRUE(View()->m_bAutoGainMeasuring);
    EXPECT_FALSE(View()->m_bAutoGainRequest);
    EXPECT_EQ(View()->m_nAutoGainElapsed, 0);
    EXPECT_FALSE(View()->m_bVolumeRamp);

    // Input arrives: the tick that sees it counts no time yet, the next one closes the window.
    SetLevels(0.02f, 0.02f);
    EXPECT_TRUE(Tick().empty());
    EXPECT_EQ(Tick(), (std::vector<double>{0.5}));
    EXPECT_TRUE(View()->m_bAutoGainSeries);
    EXPECT_EQ(View()->m_nAutoGainIndex, 0);
}

// With equal levels and "Volume" already at 0.5 every measurement posts 0.5 once, so the posts
// tell when the windows close: the first one tick after the request, the others once 300 ms of
// counted time have passed, counted from the tick after the previous measurement.
struct WindowCase
{
    uint32_t tickMs;
    uint32_t windowMs;
};

class MeasurementWindows : public AutomaticVolume, public ::testing::WithParamInterface<WindowCase>
{
};

TEST_P(MeasurementWindows, FiveMeasurementsAtTheirTimes)
{
    const WindowCase& windowCase = GetParam();
    SetLevels(0.3f, 0.3f);
    View()->m_bAutoGainRequest = true;
    std::vector<uint32_t> measuredAt;
    const uint32_t start = mWindow->clock();
    for (uint32_t elapsed = windowCase.tickMs; elapsed <= 10000; elapsed += windowCase.tickMs)
    {
        const std::vector<double> posted = Tick(windowCase.tickMs);
        if (!posted.empty())
        {
            EXPECT_EQ(posted, (std::vector<double>{0.5}));
            measuredAt.push_back(mWindow->clock() - start);
        }
    }
    // The tick that takes the request counts no time; the next one closes the first window.
    const uint32_t first = 2 * windowCase.tickMs;
    EXPECT_EQ(measuredAt,
              (std::vector<uint32_t>{first, first + windowCase.windowMs, first + 2 * windowCase.windowMs,
                                     first + 3 * windowCase.windowMs, first + 4 * windowCase.windowMs}));
    EXPECT_FALSE(View()->m_bAutoGainMeasuring);
}

INSTANTIATE_TEST_SUITE_P(TickPeriods, MeasurementWindows,
                         ::testing::Values(WindowCase{50, 300}, WindowCase{100, 300}, WindowCase{120, 360},
                                           WindowCase{400, 800}),
                         [](const ::testing::TestParamInfo<WindowCase>& inInfo)
                         { return std::to_string(inInfo.param.tickMs) + "ms"; });

TEST_F(AutomaticVolume, AClockFarFromTheLastCountedTickClosesTheWindow)
{
    // More than half the 32-bit range away from the tick last counted (0 for a new view).
    mWindow->setClock(0x90000000u);
    SetLevels(0.3f, 0.3f);
    View()->m_bAutoGainRequest = true;
    EXPECT_TRUE(Tick().empty());
    EXPECT_EQ(Tick(), (std::vector<double>{0.5}));
}

TEST_F(AutomaticVolume, EachTargetIsTheMeanOfTheSeriesSoFar)
{
    // Input 4 dB above, 4 dB below and equal to the output: targets 0.6, 0.4, 0.5, 0.5, 0.5.
    const float inputs[5] = {0.5f * 1.5848932f, 0.5f / 1.5848932f, 0.5f, 0.5f, 0.5f};
    const double rampTargets[5] = {0.6, 0.5, 0.5, 0.5, 0.5};
    View()->m_bAutoGainRequest = true;
    for (int index = 0; index < 5; ++index)
    {
        SCOPED_TRACE(index);
        SetLevels(inputs[index], 0.5f);
        TickUntilMeasured();
        EXPECT_EQ(View()->m_nAutoGainIndex, index);
        EXPECT_NEAR(View()->m_dVolumeRampTarget, rampTargets[index], 1e-6);
        EXPECT_EQ(View()->m_bAutoGainMeasuring, index < 4);
    }
    // The series is over: no further measurement.
    for (int tick = 0; tick < 40; ++tick)
        Tick();
    EXPECT_EQ(View()->m_nAutoGainIndex, 4);
    EXPECT_FALSE(View()->m_bAutoGainMeasuring);
}

TEST_F(AutomaticVolume, ANewRequestStartsANewSeries)
{
    View()->m_bAutoGainRequest = true;
    SetLevels(0.5f * 1.5848932f, 0.5f);
    TickUntilMeasured();
    TickUntilMeasured();
    EXPECT_EQ(View()->m_nAutoGainIndex, 1);
    ASSERT_TRUE(View()->m_bVolumeRamp);

    // The request stops the ramp where it is and counts from nothing again.
    View()->m_bAutoGainRequest = true;
    SetLevels(0.5f / 1.5848932f, 0.5f);
    EXPECT_TRUE(Tick().empty());
    EXPECT_FALSE(View()->m_bVolumeRamp);
    EXPECT_TRUE(View()->m_bAutoGainMeasuring);
    EXPECT_FALSE(View()->m_bAutoGainSeries);

    // The new series' first target is its own, not the mean with the old series.
    TickUntilMeasured();
    EXPECT_EQ(View()->m_nAutoGainIndex, 0);
    EXPECT_NEAR(View()->m_dVolumeRampTarget, 0.4, 1e-6);
}

// A ramp moves "Volume" by a tenth of the way per tick and stops on its target exactly.
struct RampCase
{
    const char* name;
    double from;
    float input;
    double to;
};

class VolumeRamp : public AutomaticVolume, public ::testing::WithParamInterface<RampCase>
{
};

TEST_P(VolumeRamp, TenthOfTheWayPerTick)
{
    const RampCase& ramp = GetParam();
    HostSets("Volume", ramp.from);
    View()->m_bAutoGainRequest = true;
    SetLevels(ramp.input, 0.5f);
    Tick();
    std::vector<double> posted = Tick();
    ASSERT_EQ(posted.size(), 1u) << "measured";
    // No more input: no further window closes while the ramp runs.
    SetLevels(0.0f, 0.0f);
    for (int tick = 0; tick < 30; ++tick)
        for (const double value : Tick())
            posted.push_back(value);

    // Ten steps of a tenth; the sum of ten steps may end a rounding error short of the target,
    // which the eleventh tick then covers.
    ASSERT_GE(posted.size(), 10u);
    ASSERT_LE(posted.size(), 11u);
    const double step = (ramp.to - ramp.from) / 10.0;
    for (size_t index = 0; index < 10; ++index)
        EXPECT_NEAR(posted[index], ramp.from + step * double(index + 1), 1e-6) << index;
    if (posted.size() == 11)
    {
        EXPECT_NEAR(posted[9], ramp.to, 1e-12);
    }
    EXPECT_EQ(posted.back(), ramp.to);
    EXPECT_FALSE(View()->m_bVolumeRamp);
    EXPECT_EQ(Value("Volume"), float(ramp.to));
    EXPECT_FLOAT_EQ(View()->m_pVolumeKnob->getValue(), float(ramp.to));
}

INSTANTIATE_TEST_SUITE_P(Ramps, VolumeRamp,
                         ::testing::Values(RampCase{"Up", 0.3, 0.5f, 0.5}, RampCase{"Down", 0.7, 0.5f, 0.5},
                                           RampCase{"UpToTheTop", 0.5, 5.0f, 1.0},
                                           RampCase{"DownToTheBottom", 0.5, 0.05f, 0.0}),
                         [](const ::testing::TestParamInfo<RampCase>& inInfo) { return inInfo.param.name; });

// The road of an edit: raising the gain with automatic gain on lowers "Volume" at once, and the
// measurements then bring it to where the levels match.
TEST_F(AutomaticVolume, AGainEditEndsWithTheLevelsMatched)
{
    SetAutoGain(true);
    UserSets(View()->m_pGainKnob, 0.6f);
    HostApplies();
    EXPECT_NEAR(Value("Volume"), 0.4, 1e-6);
    ASSERT_TRUE(View()->m_bAutoGainRequest);
    // Input and output as loud: the match is at 0 dB, "Volume" 0.5.
    SetLevels(0.25f, 0.25f);
    for (int tick = 0; tick < 60; ++tick)
        Tick();
    EXPECT_FALSE(View()->m_bAutoGainMeasuring);
    EXPECT_FALSE(View()->m_bVolumeRamp);
    EXPECT_NEAR(Value("Volume"), 0.5, 1e-6);
}

// ---------------------------------------------------------------------------------------------
// Highlight

struct HighlightCase
{
    const char* name;
    const char* id;
    bool highlighted;
    int32_t color;
    // What the Gain and the Volume knob show afterwards: flag and corona colour.
    bool gainFlag;
    VSTGUI::CColor gainCorona;
    bool volumeFlag;
    VSTGUI::CColor volumeCorona;
};

constexpr VSTGUI::CColor kNoCorona(100, 100, 100, 0);

class Highlight : public OpenEditorTest, public ::testing::WithParamInterface<HighlightCase>
{
};

TEST_P(Highlight, ReachesTheGainAndVolumeKnobsOnly)
{
    const HighlightCase& highlight = GetParam();
    mWindow->render();
    const VSTGUI::CColor mixCorona = View()->m_pMixKnob->getCoronaColor();
    EXPECT_EQ(mGui->SetControlHighlightInfo(highlight.id, highlight.highlighted ? 1 : 0,
                                            AAX_EHighlightColor(highlight.color)),
              AAX_SUCCESS);
    EXPECT_EQ(View()->m_pGainKnob->getHighLite(), highlight.gainFlag);
    EXPECT_EQ(View()->m_pGainKnob->getCoronaColor(), highlight.gainCorona);
    EXPECT_EQ(View()->m_pVolumeKnob->getHighLite(), highlight.volumeFlag);
    EXPECT_EQ(View()->m_pVolumeKnob->getCoronaColor(), highlight.volumeCorona);
    EXPECT_EQ(View()->m_pMixKnob->getCoronaColor(), mixCorona);
    EXPECT_FALSE(View()->m_pMixKnob->getHighLite());
}

INSTANTIATE_TEST_SUITE_P(
    HostCalls, Highlight,
    ::testing::Values(
        HighlightCase{"GainRed", "Gain", true, 0, true, VSTGUI::CColor(200, 0, 0, 255), false, kNoCorona},
        HighlightCase{"GainBlue", "Gain", true, 1, true, VSTGUI::CColor(0, 0, 200, 255), false, kNoCorona},
        HighlightCase{"GainGreen", "Gain", true, 2, true, VSTGUI::CColor(0, 200, 0, 255), false, kNoCorona},
        HighlightCase{"GainYellow", "Gain", true, 3, true, VSTGUI::CColor(200, 200, 0, 255), false,
                      kNoCorona},
        HighlightCase{"VolumeYellow", "Volume", true, 3, false, kNoCorona, true,
                      VSTGUI::CColor(200, 200, 0, 255)},
        // A colour without a corona: the flag, and the colour the knob had.
        HighlightCase{"VolumeUnknownColour", "Volume", true, 7, false, kNoCorona, true, kNoCorona},
        HighlightCase{"GainNegativeColour", "Gain", true, -1, true, kNoCorona, false, kNoCorona},
        HighlightCase{"Mix", "Mix", true, 2, false, kNoCorona, false, kNoCorona},
        HighlightCase{"GainCleared", "Gain", false, 2, false, kNoCorona, false, kNoCorona}),
    [](const ::testing::TestParamInfo<HighlightCase>& inInfo) { return inInfo.param.name; });

class HighlightEntry : public OpenEditorTest
{
};

TEST_F(HighlightEntry, KeepsOrClearsTheCoronaAndRedrawsTheKnob)
{
    DemoGain_AnimKnobVST* const knob = View()->m_pVolumeKnob;
    mWindow->setHighlight("Volume", true, AAX_eHighlightColor_Green);
    mWindow->render();
    ASSERT_FALSE(View()->hasInvalidRect());

    // An unknown colour keeps the green.
    mGui->SetControlHighlightInfo("Volume", 1, AAX_EHighlightColor(7));
    EXPECT_TRUE(knob->getHighLite());
    EXPECT_EQ(knob->getCoronaColor(), VSTGUI::CColor(0, 200, 0, 255));
    EXPECT_EQ(View()->getInvalidRect(), knob->getViewSize());

    mWindow->render();
    mWindow->setHighlight("Volume", false, AAX_eHighlightColor_Green);
    EXPECT_FALSE(knob->getHighLite());
    EXPECT_EQ(knob->getCoronaColor(), VSTGUI::CColor(100, 100, 100, 0));
    EXPECT_EQ(View()->getInvalidRect(), knob->getViewSize());
}
} // namespace grolt::test
