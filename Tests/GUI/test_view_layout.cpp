// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The face: every child where the layout puts it, built from the pictures' sizes, with the
// tags, identifiers, ranges and defaults it must have.
#include "EditorFixture.h"

#include "cfont.h"

#include <cstring>

namespace grolt::test
{
namespace
{
// Stands for the concrete class of a control. The helpers below turn it into the matching
// dynamic_cast.
enum class Kind
{
    Knob,
    OnOff,
    Switch,
    Kick,
    Meter
};

// One row per control. The position is the top left corner; the size is not listed but worked out
// from the picture and its frame count.
struct ExpectedControl
{
    Kind kind;
    // Identifies the control to its listener. The meters have no listener and share -1, so a tag
    // alone does not find a row.
    int32_t tag;
    const char* id;
    double x;
    double y;
    const char* image;
    // Number of pictures stacked from top to bottom in the image file. The control is as wide as
    // the file and as high as one frame.
    int frames;
    float defaultValue;
    // Fetches the view's own pointer to this control, so that the member and the child at the same
    // place can be checked to be one object.
    VSTGUI::CControl* (*member)(const DemoGain_View&);
};

// A lambda without captures, so it fits the plain function pointer of the row and can be used on
// any view, not just the one in the window.
#define MEMBER(name)                                                                                         \
    [](const DemoGain_View& inView) -> VSTGUI::CControl* { return inView.name; }

// Creation order; defaults are the parameters' own, 0 for the preset buttons.
const ExpectedControl kExpectedControls[] = {
    {Kind::Knob, 3, "Gain", 24, 56, "Grolt_simple_knob.png", 131, 0.5f, MEMBER(m_pGainKnob)},
    {Kind::Knob, 12, "Volume", 604, 56, "Grolt_simple_knob.png", 131, 0.5f, MEMBER(m_pVolumeKnob)},
    {Kind::Knob, 6, "Atk", 269, 56, "Grolt_simple_knob.png", 131, 0.5f, MEMBER(m_pAttackKnob)},
    {Kind::Knob, 7, "Rls", 409, 56, "Grolt_simple_knob.png", 131, 0.5f, MEMBER(m_pReleaseKnob)},
    {Kind::Knob, 13, "Hot", 24, 208, "Grolt_simple_knob.png", 131, 0.07f, MEMBER(m_pHotKnob)},
    {Kind::Knob, 15, "Mix", 604, 208, "Grolt_simple_knob.png", 131, 0.0f, MEMBER(m_pMixKnob)},
    {Kind::OnOff, 4, "HP", 161, 77, "Grolt_simple_switch.png", 2, 0.0f, MEMBER(m_pHPButton)},
    {Kind::OnOff, 5, "Band", 212, 77, "Grolt_simple_switch.png", 2, 0.0f, MEMBER(m_pBandButton)},
    {Kind::OnOff, 8, "UK", 549, 135, "Grolt_simple_switch.png", 2, 0.0f, MEMBER(m_pUKButton)},
    {Kind::OnOff, 9, "ASw", 549, 72, "Grolt_simple_switch.png", 2, 0.0f, MEMBER(m_pAutoGainButton)},
    {Kind::OnOff, 10, "LinkSw", 549, 224, "Grolt_simple_switch.png", 2, 0.0f, MEMBER(m_pLinkButton)},
    {Kind::OnOff, 11, "HSw", 161, 132, "Grolt_simple_switch.png", 2, 0.0f, MEMBER(m_pHarmButton)},
    {Kind::Switch, 14, "Ratio", 233, 233, "Grolt_simple_ratio.png", 8, 0.5f, MEMBER(m_pRatioSwitch)},
    {Kind::Kick, 18, "PR1K", 193, 361, "Grolt_PresetPulsCopy.png", 2, 0.0f, MEMBER(m_pCopyButton)},
    {Kind::Kick, 19, "PR2K", 323, 361, "Grolt_PresetPulsPaste.png", 2, 0.0f, MEMBER(m_pPasteButton)},
    {Kind::Meter, -1, "METERGR1", 180, 278, "Grolt_GRmeter_off.png", 1, 0.0f, MEMBER(m_pGRMeterL)},
    {Kind::Meter, -1, "METERGR2", 180, 303, "Grolt_GRmeter_off.png", 1, 0.0f, MEMBER(m_pGRMeterR)},
};
#undef MEMBER

// The labels take child indices 0 and 1, so row n of the table is child n + 2.
constexpr int32_t kLabelCount = 2;

// The identifier a control carries, through its own class.
const char* ParamIDOf(Kind inKind, VSTGUI::CView* inView)
{
    // The cast results are used unchecked: a view of another class would give a null pointer here.
    // Check with IsOfKind first, and make the check fatal.
    switch (inKind)
    {
    case Kind::Knob:
        return dynamic_cast<DemoGain_AnimKnobVST*>(inView)->GetParamID();
    case Kind::OnOff:
        return dynamic_cast<DemoGain_OnOffButtonVST*>(inView)->GetParamID();
    case Kind::Switch:
        return dynamic_cast<DemoGain_SwitchHorVST*>(inView)->GetParamID();
    case Kind::Kick:
        return dynamic_cast<DemoGain_KickButtonVST*>(inView)->GetParamID();
    case Kind::Meter:
        return dynamic_cast<DemoGain_VuMeterVST*>(inView)->GetParamID();
    }
    // Reached only by a value that is none of the enumerators. A new kind needs a case here and in
    // the two helpers below.
    return nullptr;
}

AAX_IViewContainer* ContainerOf(Kind inKind, VSTGUI::CView* inView)
{
    // Each class is asked through its own accessor, under the same precondition as ParamIDOf.
    switch (inKind)
    {
    case Kind::Knob:
        return dynamic_cast<DemoGain_AnimKnobVST*>(inView)->GetViewContainer();
    case Kind::OnOff:
        return dynamic_cast<DemoGain_OnOffButtonVST*>(inView)->GetViewContainer();
    case Kind::Switch:
        return dynamic_cast<DemoGain_SwitchHorVST*>(inView)->GetViewContainer();
    case Kind::Kick:
        return dynamic_cast<DemoGain_KickButtonVST*>(inView)->GetViewContainer();
    case Kind::Meter:
        return dynamic_cast<DemoGain_VuMeterVST*>(inView)->GetViewContainer();
    }
    return nullptr;
}

bool IsOfKind(Kind inKind, VSTGUI::CView* inView)
{
    // A null view gives false for each kind, since dynamic_cast of a null pointer is null. A
    // missing child is therefore a failed check and not a crash.
    switch (inKind)
    {
    case Kind::Knob:
        return dynamic_cast<DemoGain_AnimKnobVST*>(inView) != nullptr;
    case Kind::OnOff:
        return dynamic_cast<DemoGain_OnOffButtonVST*>(inView) != nullptr;
    case Kind::Switch:
        return dynamic_cast<DemoGain_SwitchHorVST*>(inView) != nullptr;
    case Kind::Kick:
        return dynamic_cast<DemoGain_KickButtonVST*>(inView) != nullptr;
    case Kind::Meter:
        return dynamic_cast<DemoGain_VuMeterVST*>(inView) != nullptr;
    }
    return false;
}

const char* ResourceName(const VSTGUI::CBitmap* inBitmap)
{
    // No bitmap and a bitmap without a name both give an empty string, which then fails the
    // comparison with the expected file name.
    return inBitmap && inBitmap->getResourceDescription().name ? inBitmap->getResourceDescription().name : "";
}
} // namespace

class ViewLayout : public EditorTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it provides the window. A fatal failure in here
        // keeps the test body from running, so the tests can use View() without checking it.
        EditorTest::SetUp();
        ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
        ASSERT_NE(View(), nullptr);
    }
};

TEST_F(ViewLayout, SizeIsTheBackgroundPicture)
{
    const ImageSize background = ReadImageSize(ResourcePath("Grolt_simple_sfondo.png"));
    ASSERT_GT(background.width, 0);
    // The strip label reaches to (745, 382).
    EXPECT_GE(background.width, 745);
    // A smaller background would cut off the lower right corner of that label.
    EXPECT_GE(background.height, 382);

    const VSTGUI::CRect& size = View()->getViewSize();
    EXPECT_EQ(size, VSTGUI::CRect(0, 0, background.width, background.height));
    // Compares the addresses: the view uses the shared bitmap itself, not a copy loaded for this
    // view.
    EXPECT_EQ(View()->getBackground(), DemoGain_View::m_hPIBackground.get());
    EXPECT_STREQ(ResourceName(View()->getBackground()), "Grolt_simple_sfondo.png");

    AAX_Point point;
    // The same size has to reach the host through the editor object and, below, through the
    // window.
    EXPECT_EQ(mGui->GetViewSize(&point), AAX_SUCCESS);
    EXPECT_EQ(point.vert, background.height);
    EXPECT_EQ(point.horz, background.width);
    EXPECT_EQ(mWindow->width(), background.width);
    EXPECT_EQ(mWindow->height(), background.height);
}

TEST_F(ViewLayout, ChildrenAreTheLabelsThenTheControlsInOrder)
{
    DemoGain_View& view = *View();
    // Fatal, so the loop never asks for a child that is not there. An exact count also catches an
    // extra child after the last row.
    ASSERT_EQ(view.getNbViews(), kLabelCount + int32_t(std::size(kExpectedControls)));

    for (size_t index = 0; index < std::size(kExpectedControls); ++index)
    {
        const ExpectedControl& expected = kExpectedControls[index];
        SCOPED_TRACE(expected.id);
        VSTGUI::CView* const child = view.getView(kLabelCount + int32_t(index));
        // Has to pass before ParamIDOf and ContainerOf are called, which do not check their casts.
        ASSERT_TRUE(IsOfKind(expected.kind, child));
        EXPECT_EQ(expected.member(view), child);
        auto* const control = dynamic_cast<VSTGUI::CControl*>(child);

        const ImageSize image = ReadImageSize(ResourcePath(expected.image));
        ASSERT_GT(image.width, 0);
        // The division is done in double, so a picture whose height is not a multiple of the frame
        // count gives a fractional height instead of a rounded one.
        const double frameHeight = double(image.height) / expected.frames;
        EXPECT_EQ(child->getViewSize(),
                  VSTGUI::CRect(expected.x, expected.y, expected.x + image.width, expected.y + frameHeight));

        EXPECT_EQ(control->getTag(), expected.tag);
        EXPECT_STREQ(ParamIDOf(expected.kind, child), expected.id);
        EXPECT_EQ(ContainerOf(expected.kind, child), &mWindow->container());
        // The meters only display, so there is no listener to tell about edits. The range, default
        // and background checks below are for the controls a user can move.
        if (expected.kind == Kind::Meter)
        {
            EXPECT_EQ(control->getListener(), nullptr);
            continue;
        }
        EXPECT_EQ(control->getListener(), static_cast<VSTGUI::IControlListener*>(&view));
        EXPECT_EQ(control->getMin(), 0.f);
        EXPECT_EQ(control->getMax(), 1.f);
        // The defaults come from the parameters. Gain, for example, expects 0.5 and Hot 0.07, so
        // one common default would fail.
        EXPECT_FLOAT_EQ(control->getDefaultValue(), expected.defaultValue);
        EXPECT_STREQ(ResourceName(control->getBackground()), expected.image);
    }
}

TEST_F(ViewLayout, ControlsAreBuiltWithTheirStripsAndCounts)
{
    DemoGain_View& view = *View();
    const ImageSize knobImage = ReadImageSize(ResourcePath("Grolt_simple_knob.png"));
    for (DemoGain_AnimKnobVST* knob : {view.m_pGainKnob, view.m_pVolumeKnob, view.m_pAttackKnob,
                                       view.m_pReleaseKnob, view.m_pHotKnob, view.m_pMixKnob})
    {
        EXPECT_EQ(knob->getNumSubPixmaps(), 131);
        // The point in 131. matters: with an integer divisor the expected height would lose its
        // fraction. The same goes for the 8. and 2. further down.
        EXPECT_EQ(knob->getHeightOfOneImage(), knobImage.height / 131.);
        EXPECT_FALSE(knob->getHighLite());
    }

    const ImageSize ratio = ReadImageSize(ResourcePath("Grolt_simple_ratio.png"));
    EXPECT_EQ(view.m_pRatioSwitch->getNumSubPixmaps(), 8);
    // As many positions as pictures, so each position has its own frame. Over the range 0 to 1
    // they lie 1/7 apart.
    EXPECT_EQ(view.m_pRatioSwitch->getMaxPositions(), 8);
    EXPECT_EQ(view.m_pRatioSwitch->getHeightOfOneImage(), ratio.height / 8.);

    for (DemoGain_OnOffButtonVST* button : {view.m_pHPButton, view.m_pBandButton, view.m_pUKButton,
                                            view.m_pAutoGainButton, view.m_pLinkButton, view.m_pHarmButton})
        EXPECT_EQ(button->getStyle(), 0);

    const ImageSize copy = ReadImageSize(ResourcePath("Grolt_PresetPulsCopy.png"));
    const ImageSize paste = ReadImageSize(ResourcePath("Grolt_PresetPulsPaste.png"));
    EXPECT_EQ(view.m_pCopyButton->getHeightOfOneImage(), copy.height / 2.);
    EXPECT_EQ(view.m_pPasteButton->getHeightOfOneImage(), paste.height / 2.);

    // The "on" picture is the file named _off, and the other way round.
    for (DemoGain_VuMeterVST* meter : {view.m_pGRMeterL, view.m_pGRMeterR})
    {
        EXPECT_EQ(meter->getNbLed(), 16);
        EXPECT_EQ(meter->getStyle(), VSTGUI::kHorizontal);
        EXPECT_STREQ(ResourceName(meter->getOnBitmap()), "Grolt_GRmeter_off.png");
        EXPECT_STREQ(ResourceName(meter->getOffBitmap()), "Grolt_GRmeter_on.png");
    }
}

TEST_F(ViewLayout, LabelsComeFirstWithTheirFontsAndColours)
{
    DemoGain_View& view = *View();
    // Fixed indices, because the order of creation is part of what is tested. The members are then
    // compared with the children found there.
    auto* const strip = dynamic_cast<VSTGUI::CTextLabel*>(view.getView(0));
    auto* const display = dynamic_cast<VSTGUI::CTextLabel*>(view.getView(1));
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(view.m_pStripLabel, strip);
    EXPECT_EQ(view.m_pValueDisplay, display);

    // 132 wide and 15 high. The text is aligned right, so it ends at the edge at 745 whatever its
    // length.
    EXPECT_EQ(strip->getViewSize(), VSTGUI::CRect(613, 367, 745, 382));
    EXPECT_STREQ(strip->getText(), "");
    EXPECT_STREQ(view.m_szStripText, "");
    EXPECT_EQ(strip->getFont(), VSTGUI::kNormalFontVerySmall);
    EXPECT_EQ(strip->getFontColor(), VSTGUI::CColor(40, 40, 40, 255));
    // Background and frame have the same colour, so the label shows no outline. The value display
    // does the same in black.
    EXPECT_EQ(strip->getBackColor(), VSTGUI::CColor(4, 18, 38, 255));
    EXPECT_EQ(strip->getFrameColor(), VSTGUI::CColor(4, 18, 38, 255));
    EXPECT_EQ(strip->getHoriAlign(), VSTGUI::kRightText);
    EXPECT_EQ(strip->getStyle(), 0);
    EXPECT_EQ(strip->getBackground(), nullptr);

    EXPECT_EQ(display->getViewSize(), VSTGUI::CRect(10, 362, 150, 380));
    EXPECT_STREQ(display->getText(), "---");
    // The view's text buffer and the label start with the same placeholder, which stays until an
    // edit replaces it.
    EXPECT_STREQ(view.m_szValueText, "---");
    EXPECT_EQ(display->getFont(), VSTGUI::kNormalFont);
    EXPECT_EQ(display->getFontColor(), VSTGUI::CColor(230, 230, 230, 255));
    EXPECT_EQ(display->getBackColor(), VSTGUI::kBlackCColor);
    EXPECT_EQ(display->getFrameColor(), VSTGUI::kBlackCColor);
    EXPECT_EQ(display->getHoriAlign(), VSTGUI::kLeftText);
    EXPECT_EQ(display->getBackground(), nullptr);
}

TEST_F(ViewLayout, AutomaticVolumeStartsIdle)
{
    // Nothing has been edited since the window opened, so there is no request, measurement or
    // volume ramp, and the history holds only zeros.
    const DemoGain_View& view = *View();
    EXPECT_FALSE(view.m_bAutoGainRequest);
    EXPECT_FALSE(view.m_bAutoGainMeasuring);
    EXPECT_FALSE(view.m_bAutoGainSeries);
    EXPECT_FALSE(view.m_bVolumeRamp);
    EXPECT_EQ(view.m_nAutoGainIndex, 0);
    EXPECT_EQ(view.m_nAutoGainElapsed, 0);
    EXPECT_EQ(view.m_fAutoGainInPeak, 0.0f);
    EXPECT_EQ(view.m_dVolumeRampValue, 0.0);
    for (double entry : view.m_dAutoGainHistory)
        EXPECT_EQ(entry, 0.0);
}

// A view built without parameters keeps the toolkit's own default of 0.5 everywhere.
TEST_F(ViewLayout, WithoutParametersDefaultsStayAtTheToolkits)
{
    // Built directly, beside the view in the window, with neither parameters nor a container. The
    // test holds its only reference and gives it up with forget at the end.
    auto* const view = new DemoGain_View(nullptr, nullptr, mGui.get(), nullptr);
    // Missing parameters change the defaults only; the full set of children is still there.
    EXPECT_EQ(view->getNbViews(), kLabelCount + int32_t(std::size(kExpectedControls)));
    for (const ExpectedControl& expected : kExpectedControls)
    {
        if (expected.kind != Kind::Meter)
        {
            EXPECT_EQ(expected.member(*view)->getDefaultValue(), 0.5f) << expected.id;
        }
    }
    view->forget();
}

TEST_F(ViewLayout, ControlsStartAtZeroBeforeTheHostsValues)
{
    // Has parameters but is never opened through the editor. The constructor takes only the
    // defaults from them: Gain has a default of 0.5 and still reads 0 here. The current values
    // arrive later, when a window opens.
    auto* const view = new DemoGain_View(nullptr, mParameters.get(), mGui.get(), nullptr);
    for (const ExpectedControl& expected : kExpectedControls)
        EXPECT_EQ(expected.member(*view)->getValue(), 0.0f) << expected.id;
    view->forget();
}

// The images are loaded once per process, however many views come and go.
TEST_F(ViewLayout, ImagesLoadOncePerProcess)
{
    // Pointers to the static holders, not copies of them, so that each later check sees what a
    // holder contains at that moment.
    VSTGUI::SharedPointer<VSTGUI::CBitmap>* const holders[] = {
        &DemoGain_View::m_hPIBackground, &DemoGain_View::m_hGain,   &DemoGain_View::m_hGR1On,
        &DemoGain_View::m_hGR1Off,       &DemoGain_View::m_hSwitch, &DemoGain_View::m_hRatio,
        &DemoGain_View::m_hSwPr1,        &DemoGain_View::m_hSwPr2};
    // Plain addresses for comparison. They hold no reference, so they stay valid only as long as
    // the holders keep the bitmaps.
    std::vector<VSTGUI::CBitmap*> loaded;
    for (auto* holder : holders)
    {
        ASSERT_NE(holder->get(), nullptr);
        EXPECT_TRUE((*holder)->isLoaded());
        loaded.push_back(holder->get());
    }

    for (int round = 0; round < 3; ++round)
    {
        mWindow->close();
        // A second editor object of another instance loads again only what is missing.
        std::unique_ptr<DemoGain_GUI> other(static_cast<DemoGain_GUI*>(DemoGain_GUI::Create()));
        // Runs the loading step again while the holders are full, with the window closed. The same
        // addresses afterwards show that nothing was loaded anew.
        other->Initialize(mParameters.get(), &mController);
        other->Uninitialize();
        mWindow->open();
        for (size_t index = 0; index < std::size(holders); ++index)
            EXPECT_EQ(holders[index]->get(), loaded[index]);
    }

    // An emptied holder is the only one loaded again; the others keep their bitmaps.
    VSTGUI::SharedPointer<VSTGUI::CBitmap> kept = DemoGain_View::m_hRatio;
    // The copy in kept holds the old bitmap alive. Without it the new one could be allocated at
    // the same address, and the comparison for a different bitmap below would prove nothing.
    DemoGain_View::m_hRatio = nullptr;
    DemoGain_View::LoadViewResources();
    ASSERT_NE(DemoGain_View::m_hRatio.get(), nullptr);
    EXPECT_NE(DemoGain_View::m_hRatio.get(), kept.get());
    EXPECT_STREQ(ResourceName(DemoGain_View::m_hRatio), "Grolt_simple_ratio.png");
    for (size_t index = 0; index < std::size(holders); ++index)
    {
        if (holders[index] != &DemoGain_View::m_hRatio)
        {
            EXPECT_EQ(holders[index]->get(), loaded[index]);
        }
    }
    // The holders live as long as the process, so the original is put back. The open view was
    // built with that bitmap, and later tests then find the holders as they were.
    DemoGain_View::m_hRatio = kept;
}
} // namespace grolt::test
