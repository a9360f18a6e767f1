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
} // namespace grolt::test
