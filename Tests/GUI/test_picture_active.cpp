// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The editor at work: compressing (both gain-reduction meters lit part of the way), the Gain
// knob highlighted by the host and an edit shown in the value display. Compared with
// Tests/GUI/reference/editor-active.png, which the grolt_update_gui_reference target rewrites
// like the default face's reference.
#include "OpenEditorFixture.h"
#include "PictureCompare.h"

#include "DemoGain_Defs.h"

#include <cstdlib>
#include <filesystem>

namespace grolt::test
{
class ActiveEditorPicture : public OpenEditorTest
{
protected:
    void SetUp() override
    {
        OpenEditorTest::SetUp();
        HostSets("Gain", 0.7);
        HostSets("Ratio", 5.0 / 7.0);
        HostSets("HP", 1.0);
        // 8 dB of reduction on the left, 4 dB on the right.
        mController.mMeters[cDemoGain_MeterID[0]] = 8.0f / 32.0f;
        mController.mMeters[cDemoGain_MeterID[1]] = 4.0f / 32.0f;
        ASSERT_EQ(mWindow->tick(50), AAX_SUCCESS);
        mWindow->setHighlight("Gain", true, AAX_eHighlightColor_Green);
        UserSets(View()->m_pMixKnob, 0.25f);
        HostApplies();
    }
};

TEST_F(ActiveEditorPicture, MatchesTheReference)
{
    ExpectMatchesReference(*mWindow, "editor-active");
}

TEST_F(ActiveEditorPicture, ShowsTheMetersTheRingAndTheText)
{
    // A meter shows its value when it is drawn.
    const host::CairoSurface picture = mWindow->render();
    EXPECT_EQ(View()->m_pGRMeterL->getNbLedOn(), 8);
    EXPECT_EQ(View()->m_pGRMeterR->getNbLedOn(), 12);
    EXPECT_EQ(ValueText(), "Mix 25.00");

    // The ring of the host's green at the knob's left and right edges.
    const VSTGUI::CRect knob = View()->m_pGainKnob->getViewSize();
    const int middle = int((knob.top + knob.bottom) / 2.);
    for (const int x : {int(knob.left) + 1, int(knob.right) - 2})
    {
        const Pixel ring = PixelAt(picture.get(), x, middle);
        EXPECT_NEAR(ring.g, 200, 2);
        EXPECT_LE(ring.r, 2);
        EXPECT_LE(ring.b, 2);
    }

    // Each meter's right-hand part is drawn from the other picture than its left-hand part: the
    // pixels differ across the boundary between the lit and the unlit LEDs.
    const host::CairoSurface onImage = LoadPNG(ResourcePath("Grolt_GRmeter_off.png"));
    const host::CairoSurface offImage = LoadPNG(ResourcePath("Grolt_GRmeter_on.png"));
    ASSERT_NE(onImage, nullptr);
    ASSERT_NE(offImage, nullptr);
    for (const DemoGain_VuMeterVST* meter : {View()->m_pGRMeterL, View()->m_pGRMeterR})
    {
        const VSTGUI::CRect size = meter->getViewSize();
        const int lit = meter->getNbLedOn();
        const int width = int(size.getWidth());
        long fromOn = 0;
        long fromOff = 0;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < int(size.getHeight()); ++y)
            {
                const Pixel shown = PixelAt(picture.get(), int(size.left) + x, int(size.top) + y);
                const Pixel on = PixelAt(onImage.get(), x, y);
                const Pixel off = PixelAt(offImage.get(), x, y);
                const bool litPart = x < width * lit / 16;
                if (litPart && shown.r == on.r && shown.g == on.g && shown.b == on.b) ++fromOn;
                if (!litPart && shown.r == off.r && shown.g == off.g && shown.b == off.b) ++fromOff;
            }
        const long height = long(size.getHeight());
        EXPECT_GT(fromOn, height * (width * lit / 16) * 9 / 10);
        EXPECT_GT(fromOff, height * (width - width * lit / 16) * 9 / 10);
    }
}
} // namespace grolt::test
