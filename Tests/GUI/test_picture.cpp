// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// What the editor looks like. The default face is compared with a reference picture, so a
// change in the look is a deliberate update of Tests/GUI/reference/editor-default.png:
//     cmake --build <build dir> --target grolt_update_gui_reference
// runs this test with GROLT_UPDATE_GUI_REFERENCE=1, which writes the reference instead of
// comparing with it. Every run also leaves the pictures it made in the test's build folder
// (editor-default.actual.png, and editor-highlight.actual.png at double scale) for a look.
#include "EditorFixture.h"
#include "PictureCompare.h"

#include "DemoGain_Defs.h"

#include <cstdlib>
#include <filesystem>

namespace grolt::test
{
class EditorPicture : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
    }
};

TEST_F(EditorPicture, DefaultFaceMatchesTheReference)
{
    ExpectMatchesReference(*mWindow, "editor-default");
}

TEST_F(EditorPicture, DoubleScaleDrawsTwiceTheSize)
{
    const host::CairoSurface single = mWindow->render(1.);
    const host::CairoSurface twice = mWindow->render(2.);
    EXPECT_EQ(cairo_image_surface_get_width(single.get()), int(mWindow->width()));
    EXPECT_EQ(cairo_image_surface_get_width(twice.get()), 2 * int(mWindow->width()));
    EXPECT_EQ(cairo_image_surface_get_height(twice.get()), 2 * int(mWindow->height()));
    // Every pixel of the face is covered by the background.
    EXPECT_EQ(PixelAt(twice.get(), 1, 1).a, 255);
    EXPECT_EQ(PixelAt(twice.get(), 2 * int(mWindow->width()) - 2, 2 * int(mWindow->height()) - 2).a, 255);
}

TEST_F(EditorPicture, ControlsShowTheirValues)
{
    const host::CairoSurface before = mWindow->render();
    const VSTGUI::CRect knob = View()->m_pGainKnob->getViewSize();
    ASSERT_EQ(mWindow->applyParameter("Gain", 1.0), AAX_SUCCESS);
    const host::CairoSurface after = mWindow->render();
    // Something changed inside the knob and nowhere else.
    long inside = 0;
    long outside = 0;
    for (int y = 0; y < int(mWindow->height()); ++y)
        for (int x = 0; x < int(mWindow->width()); ++x)
        {
            const Pixel a = PixelAt(before.get(), x, y);
            const Pixel b = PixelAt(after.get(), x, y);
            if (a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) continue;
            (knob.pointInside(VSTGUI::CPoint(x + 0.5, y + 0.5)) ? inside : outside)++;
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(EditorPicture, HighlightedKnobShowsARingOfItsCoronaColour)
{
    DemoGain_AnimKnobVST* const knob = View()->m_pGainKnob;
    const host::CairoSurface plain = mWindow->render();
    // A corona colour alone shows nothing.
    knob->setCoronaColor(VSTGUI::CColor(0, 200, 0, 255));
    const host::CairoSurface coloured = mWindow->render();
    EXPECT_EQ(DifferingPixels(plain.get(), coloured.get(), 0), 0);

    knob->setHighLite(true);
    const host::CairoSurface ringed = mWindow->render();
    mWindow->writePNG(std::filesystem::path(GROLT_TEST_OUTPUT_DIR) / "editor-highlight.actual.png", 2.);
    const VSTGUI::CRect size = knob->getViewSize();
    const int middle = int((size.top + size.bottom) / 2.);
    for (const int x : {int(size.left) + 1, int(size.right) - 2})
    {
        const Pixel ring = PixelAt(ringed.get(), x, middle);
        EXPECT_EQ(ring.a, 255);
        EXPECT_NEAR(ring.g, 200, 2);
        EXPECT_LE(ring.r, 2);
        EXPECT_LE(ring.b, 2);
    }
    EXPECT_GT(DifferingPixels(plain.get(), ringed.get(), 0), 0);

    knob->setHighLite(false);
    const host::CairoSurface cleared = mWindow->render();
    EXPECT_EQ(DifferingPixels(plain.get(), cleared.get(), 0), 0);
}
// The mono plug-in's editor: the stereo face with the Link switch faded (off and on alike) and
// nothing else changed; the faded switch takes no press and no wheel, and both meter rows show
// the one reduction.
TEST_F(EditorPicture, MonoFadesTheLinkSwitchAloneAndShowsOneReductionTwice)
{
    const VSTGUI::CRect link = View()->m_pLinkButton->getViewSize();
    for (const double linked : {0.0, 1.0})
    {
        SCOPED_TRACE(linked);
        ASSERT_EQ(mWindow->applyParameter("LinkSw", linked), AAX_SUCCESS);
        ASSERT_EQ(mWindow->close(), AAX_SUCCESS);
        mController.mStem = AAX_eStemFormat_Stereo;
        ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
        const host::CairoSurface stereo = mWindow->render();
        ASSERT_EQ(mWindow->close(), AAX_SUCCESS);
        mController.mStem = AAX_eStemFormat_Mono;
        ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
        ASSERT_TRUE(View()->m_bMono);
        const host::CairoSurface mono = mWindow->render();
        mWindow->writePNG(std::filesystem::path(GROLT_TEST_OUTPUT_DIR) /
                          (linked > 0.5 ? "editor-mono-linked.actual.png" : "editor-mono.actual.png"));
        long inside = 0;
        long outside = 0;
        for (int y = 0; y < int(mWindow->height()); ++y)
            for (int x = 0; x < int(mWindow->width()); ++x)
            {
                const Pixel a = PixelAt(stereo.get(), x, y);
                const Pixel b = PixelAt(mono.get(), x, y);
                if (a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) continue;
                (link.pointInside(VSTGUI::CPoint(x + 0.5, y + 0.5)) ? inside : outside)++;
            }
        EXPECT_GT(inside, long(link.getWidth() * link.getHeight() / 4));
        EXPECT_EQ(outside, 0);
    }

    const VSTGUI::CPoint centre = Centre(View()->m_pLinkButton);
    mWindow->click(centre.x, centre.y);
    EXPECT_EQ(mWindow->wheel(centre.x, centre.y, -1), 0);
    EXPECT_EQ(View()->m_pLinkButton->getValue(), 1.0f);
    EXPECT_TRUE(mWindow->offeredEvents().empty());

    mController.mMeters[cDemoGain_MeterID[0]] = 8.0f / 32.0f;
    mController.mMeters[cDemoGain_MeterID[1]] = 0.0f;
    mWindow->tick();
    EXPECT_NEAR(View()->m_pGRMeterL->getValue(), 0.499f, 5e-4);
    EXPECT_EQ(View()->m_pGRMeterR->getValue(), View()->m_pGRMeterL->getValue());
}
} // namespace grolt::test
