// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Bitmaps from resource folders, and what the controls and the frame put on screen.

#include "ToolkitTestSupport.h"

#include <fstream>

using namespace VSTGUI;
using toolkit_test::makeBandedSurface;
using toolkit_test::makeSolidSurface;
using toolkit_test::pixelAt;
using toolkit_test::ScratchFolder;
using toolkit_test::writeSurface;

namespace
{

// Points resource lookups at a folder for the length of one test.
class ResourceFolder
{
public:
    explicit ResourceFolder(const std::filesystem::path& inFolder)
    {
        // CBitmap looks its file up while it is being constructed, so this object needs to live
        // only as long as the bitmaps are being made, not as long as they are used.
        setResourceFolderForTesting(inFolder.string().c_str());
    }
    // Clears the folder instead of restoring an earlier one, so two of these must not overlap.
    // WithoutBundleOrFolderNothingLoads relies on the folder being gone again.
    ~ResourceFolder() { setResourceFolderForTesting(nullptr); }
};

// Draws a single view into a fresh image of its own frame size.
toolkit_test::Surface drawView(CView* inView, int inWidth, int inHeight)
{
    // A new cairo image starts fully transparent, which is why the tests can read an alpha of 0 as
    // "nothing was drawn here".
    toolkit_test::Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, inWidth, inHeight));
    cairo_t* cr = cairo_create(surface.get());
    {
        // The inner block ends the CDrawContext before the cairo context it was given is
        // destroyed.
        CDrawContext context(cr);
        inView->draw(&context);
    }
    cairo_destroy(cr);
    // Cairo asks for a flush before image memory is read directly; the callers go on to sample
    // single pixels.
    cairo_surface_flush(surface.get());
    return surface;
}

// A bitmap of `inBands` stacked bands (see makeBandedSurface), loaded the way the editor loads.
SharedPointer<CBitmap> bandedBitmap(const ScratchFolder& inFolder, const char* inName, int inWidth,
                                    int inBandHeight, int inBands)
{
    // Height is band height times bands: 3 x 131 gives 393 rows. The tests read a pixel's red
    // value as the number of the band it came from.
    writeSurface(makeBandedSurface(inWidth, inBandHeight, inBands), inFolder.path() / inName);
    ResourceFolder folder(inFolder.path());
    // The bitmap is built before `folder` is destroyed, so the name still resolves. The returned
    // pointer adopts the new object's first reference.
    return new CBitmap(CResourceDescription(inName));
}

} // namespace

TEST(BitmapLoading, LoadsAPngByResourceNameFromTheResourceFolder)
{
    ScratchFolder scratch;
    writeSurface(makeSolidSurface(7, 5, MakeCColor(1, 2, 3)), scratch.path() / "seven_by_five.png");
    // Declared after `scratch`, so it is destroyed first and the lookup stops pointing at the
    // folder before the folder object goes away.
    ResourceFolder folder(scratch.path());
    SharedPointer<CBitmap> bitmap = new CBitmap("seven_by_five.png");
    EXPECT_TRUE(bitmap->isLoaded());
    // Width and height differ, so swapping them would show.
    EXPECT_EQ(bitmap->getWidth(), 7.);
    EXPECT_EQ(bitmap->getHeight(), 5.);
}

namespace
{
// Shaped like the editor's class-wide bitmaps: still holding its picture when the process ends,
// after text has been drawn.
SharedPointer<CBitmap> gHeldUntilExit;
} // namespace

TEST(BitmapLoading, AClassWideHolderMayKeepItsBitmapUntilTheProcessEnds)
{
    ScratchFolder scratch;
    writeSurface(makeSolidSurface(3, 3, MakeCColor(9, 9, 9)), scratch.path() / "held.png");
    // Takes a full path, so no ResourceFolder is needed here.
    gHeldUntilExit = CBitmap::createFromPNGFile((scratch.path() / "held.png").string().c_str());
    ASSERT_TRUE(gHeldUntilExit->isLoaded());
    SharedPointer<CTextLabel> label = new CTextLabel(CRect(0, 0, 40, 12), "text");
    label->setBackground(gHeldUntilExit);
    // Draws the label so that text output has been used before the global pointer lets go of its
    // bitmap during static destruction.
    drawView(label, 40, 12);
    // One reference belongs to the global pointer and one to the label's background. A third would
    // mean that drawing had kept one, and the bitmap would then never be freed.
    EXPECT_EQ(gHeldUntilExit->getNbReference(), 2);
}

TEST(BitmapLoading, MissingOrUnreadableFilesGiveAnEmptyBitmap)
{
    ScratchFolder scratch;
    {
        // The block closes the stream, so the text is on disk before the loader opens the file.
        std::ofstream junk(scratch.path() / "not_a_png.png");
        junk << "plain text";
    }
    ResourceFolder folder(scratch.path());
    for (const char* name : {"no_such_file.png", "not_a_png.png", ""})
    {
        SharedPointer<CBitmap> bitmap = new CBitmap(name);
        // A failed load still yields a usable object: not loaded, and 0 x 0 in size. Code that
        // asks for the size therefore needs no null check first.
        EXPECT_FALSE(bitmap->isLoaded()) << name;
        EXPECT_EQ(bitmap->getWidth(), 0.) << name;
        EXPECT_EQ(bitmap->getHeight(), 0.) << name;
    }
    SharedPointer<CBitmap> fromPath =
        CBitmap::createFromPNGFile((scratch.path() / "nothing.png").string().c_str());
    EXPECT_FALSE(fromPath->isLoaded());
}

TEST(BitmapLoading, WithoutBundleOrFolderNothingLoads)
{
    // The case means something only when no bundle is set, so the test stops here otherwise. The
    // folder must also have been cleared by the tests that ran before.
    ASSERT_EQ(gBundleRef, nullptr);
    SharedPointer<CBitmap> bitmap = new CBitmap("Grolt_simple_knob.png");
    EXPECT_FALSE(bitmap->isLoaded());
    EXPECT_EQ(bitmap->getHeight(), 0.);
}

TEST(BitmapLoading, AnEmptyBitmapDrawsNothing)
{
    SharedPointer<CBitmap> empty = CBitmap::createFromPNGFile("");
    // Combines an unloaded bitmap with a frame height of 0, so the knob has neither a picture nor
    // a usable frame to pick from it.
    SharedPointer<CAnimKnob> knob = new CAnimKnob(CRect(0, 0, 8, 8), nullptr, 0, 131, 0., empty);
    knob->setValue(0.5f);
    auto surface = drawView(knob, 8, 8);
    EXPECT_EQ(pixelAt(surface.get(), 4, 4).alpha, 0);
}

TEST(ControlPictures, KnobDrawsTheFrameOfItsValue)
{
    ScratchFolder scratch;
    SharedPointer<CBitmap> strip = bandedBitmap(scratch, "strip.png", 4, 3, 131);
    ASSERT_EQ(strip->getHeight(), 393.);
    // The offset (50, 50) lies outside a strip 4 pixels wide. The expected frames hold only if the
    // knob does not shift its picture by it.
    SharedPointer<CAnimKnob> knob =
        new CAnimKnob(CRect(0, 0, 4, 3), nullptr, 0, 131, 3., strip, CPoint(50, 50));
    // The frame is the value times 130, the last index, cut down to a whole number: 0.5 gives 65,
    // and 0.999 gives 129.87 and so 129. Rounding would already show 130 there, and multiplying by
    // 131 would too.
    for (const auto& [value, frame] :
         std::vector<std::pair<float, int>>{{0.f, 0}, {0.5f, 65}, {0.999f, 129}, {1.f, 130}})
    {
        knob->setValue(value);
        auto surface = drawView(knob, 4, 3);
        // Every row is checked because a wrong offset would let a neighbouring band in. Frame 65,
        // for example, must start at strip row 65 x 3 = 195.
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(pixelAt(surface.get(), 2, y).red, frame) << "value " << value << ", row " << y;
    }
}

TEST(ControlPictures, KnobCoronaIsARingInItsColourOnlyWhenOpaque)
{
    // With no bitmap, any pixel that appears must come from the corona.
    SharedPointer<CAnimKnob> knob = new CAnimKnob(CRect(0, 0, 80, 80), nullptr, 0, 131, 80., nullptr);
    auto plain = drawView(knob, 80, 80);
    EXPECT_EQ(pixelAt(plain.get(), 40, 1).alpha, 0);
    knob->setCoronaColor(MakeCColor(0, 200, 0, 255));
    auto ringed = drawView(knob, 80, 80);
    // Column 40 is the middle and row 1 lies just inside the upper edge, where the ring passes.
    // The tolerances below leave room for antialiasing.
    const CColor top = pixelAt(ringed.get(), 40, 1);
    EXPECT_GE(top.alpha, 250) << "top of the ring";
    EXPECT_NEAR(top.green, 200, 3);
    EXPECT_LE(top.red, 3);
    EXPECT_LE(top.blue, 3);
    EXPECT_EQ(pixelAt(ringed.get(), 40, 40).alpha, 0) << "the face stays the bitmap's";
}

TEST(ControlPictures, SwitchDrawsTheNearestFrameOfItsValue)
{
    ScratchFolder scratch;
    SharedPointer<CBitmap> strip = bandedBitmap(scratch, "ratio.png", 16, 4, 8);
    SharedPointer<CHorizontalSwitch> control =
        new CHorizontalSwitch(CRect(0, 0, 16, 4), nullptr, 0, 8, 4., 8, strip, CPoint(0, 0));
    // Unlike the knob, the switch rounds: 0.5 x 7 = 3.5 gives frame 4. Rounding also keeps 3/7 on
    // frame 3 if the float product lands slightly under 3.
    for (const auto& [value, frame] :
         std::vector<std::pair<float, int>>{{0.f, 0}, {0.5f, 4}, {3.f / 7.f, 3}, {1.f, 7}})
    {
        control->setValue(value);
        auto surface = drawView(control, 16, 4);
        EXPECT_EQ(pixelAt(surface.get(), 8, 2).red, frame) << "value " << value;
    }
}

TEST(ControlPictures, ButtonsDrawTheUpperHalfBelowMaximumAndTheLowerHalfAtIt)
{
    ScratchFolder scratch;
    SharedPointer<CBitmap> twoStates = bandedBitmap(scratch, "two.png", 10, 6, 2);
    SharedPointer<COnOffButton> onOff = new COnOffButton(CRect(0, 0, 10, 6), nullptr, 0, twoStates);
    onOff->setValue(0.99f);
    // Row 5 is the last row of the upper band and row 0, sampled next, maps to the first row of
    // the lower one, so the two checks pin the split at bitmap row 6. The temporary surface lives
    // until the whole expression ends.
    EXPECT_EQ(pixelAt(drawView(onOff, 10, 6).get(), 5, 5).red, 0);
    onOff->setValue(1.f);
    EXPECT_EQ(pixelAt(drawView(onOff, 10, 6).get(), 5, 0).red, 1);

    SharedPointer<CKickButton> kick = new CKickButton(CRect(0, 0, 10, 6), nullptr, 0, 6., twoStates);
    EXPECT_EQ(pixelAt(drawView(kick, 10, 6).get(), 5, 3).red, 0);
    CPoint where(5, 3);
    // The handlers take the point by non-const reference, hence the named variables. No frame is
    // involved; the button gets its events directly.
    kick->onMouseDown(where, CButtonState(kLButton));
    EXPECT_EQ(pixelAt(drawView(kick, 10, 6).get(), 5, 3).red, 1) << "held down";
    // Only x leaves the 10-pixel width, and the left button is still down, so the change back
    // comes from the position alone.
    CPoint outside(50, 3);
    kick->onMouseMoved(outside, CButtonState(kLButton));
    EXPECT_EQ(pixelAt(drawView(kick, 10, 6).get(), 5, 3).red, 0) << "pointer dragged off";
}

TEST(ControlPictures, HorizontalMeterTakesLitLedsFromTheOnPictureFromTheLeft)
{
    ScratchFolder scratch;
    writeSurface(makeSolidSurface(160, 10, MakeCColor(250, 0, 0)), scratch.path() / "on.png");
    writeSurface(makeSolidSurface(160, 10, MakeCColor(0, 0, 250)), scratch.path() / "off.png");
    ResourceFolder folder(scratch.path());
    SharedPointer<CBitmap> on = new CBitmap("on.png");
    SharedPointer<CBitmap> off = new CBitmap("off.png");
    SharedPointer<CVuMeter> meter = new CVuMeter(CRect(0, 0, 160, 10), on, off, 16, kHorizontal);
    meter->setValue(0.55f); // floor(16 x 0.55 + 0.5) = 9 LEDs of 10 pixels
    auto surface = drawView(meter, 160, 10);
    EXPECT_EQ(pixelAt(surface.get(), 0, 5), MakeCColor(250, 0, 0));
    // Columns 89 and 90 straddle the border: 9 lit LEDs x 10 pixels = 90, so 89 is the last lit
    // column and 90 the first unlit one.
    EXPECT_EQ(pixelAt(surface.get(), 89, 5), MakeCColor(250, 0, 0));
    EXPECT_EQ(pixelAt(surface.get(), 90, 5), MakeCColor(0, 0, 250));
    EXPECT_EQ(pixelAt(surface.get(), 159, 5), MakeCColor(0, 0, 250));
}

// ------------------------------------------------------------------------------------------------
// Whole frame

class FrameImage : public testing::Test
{
protected:
    // Each channel lies below the limit of 120 in brightBox and each channel of kText above it, so
    // only the text counts as bright.
    static constexpr CColor kBack{10, 20, 30, 255};
    static constexpr CColor kText{230, 230, 230, 255};

    void SetUp() override
    {
        writeSurface(makeSolidSurface(200, 100, kBack), scratch.path() / "back.png");
        // Local to SetUp, so the background has to be loaded here; tests in this fixture that load
        // later use full paths.
        ResourceFolder folder(scratch.path());
        background = new CBitmap("back.png");
        frame = new CFrame(CRect(0, 0, 0, 0), nullptr, nullptr);
        // The frame starts empty and takes its 200 x 100 from the bitmap.
        frame->setSize(background->getWidth(), background->getHeight());
        frame->setBackground(background);
        auto* label = new CTextLabel(CRect(10, 60, 150, 80), "Gain 100.00");
        label->setFont(kNormalFont);
        label->setFontColor(kText);
        label->setBackColor(kBlackCColor);
        // Border and back are both black, so neither can widen the box that brightBox measures.
        label->setFrameColor(kBlackCColor);
        label->setHoriAlign(kLeftText);
        // Hands the label's first reference to the frame, so the raw pointer must not be released
        // here.
        frame->addView(label);
    }

    // Bounding box of the pixels brighter than the label's back colour could ever be.
    static CRect brightBox(cairo_surface_t* inSurface, int inScale)
    {
        // The box starts inside out, so the first bright pixel sets all four sides. If none is
        // found it stays that way, and the bounds checked in the test fail.
        CRect box(1e9, 1e9, -1e9, -1e9);
        const int width = cairo_image_surface_get_width(inSurface);
        const int height = cairo_image_surface_get_height(inSurface);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const CColor c = pixelAt(inSurface, x, y);
                if (c.red > 120 && c.green > 120 && c.blue > 120)
                {
                    box.left = std::min<CCoord>(box.left, x / static_cast<CCoord>(inScale));
                    box.top = std::min<CCoord>(box.top, y / static_cast<CCoord>(inScale));
                    // Dividing by the scale gives frame coordinates, and the + 1 takes the pixel's
                    // far edge: at scale 2, pixel 119 ends at 120 / 2 = 60.
                    box.right = std::max<CCoord>(box.right, (x + 1) / static_cast<CCoord>(inScale));
                    box.bottom = std::max<CCoord>(box.bottom, (y + 1) / static_cast<CCoord>(inScale));
                }
            }
        return box;
    }

    // Declared first and so destroyed last, after the frame and the background.
    ScratchFolder scratch;
    SharedPointer<CBitmap> background;
    SharedPointer<CFrame> frame;
};

TEST_F(FrameImage, RendersBackgroundThenLabelWithTheTextInsideTheLabel)
{
    for (int scale : {1, 2})
    {
        auto image = frame->renderToImage(scale);
        // These two stop the test on a mismatch, because the pixel reads below assume the full
        // size.
        ASSERT_EQ(cairo_image_surface_get_width(image.get()), 200 * scale);
        ASSERT_EQ(cairo_image_surface_get_height(image.get()), 100 * scale);
        EXPECT_EQ(pixelAt(image.get(), 5 * scale, 5 * scale), kBack) << "scale " << scale;
        EXPECT_EQ(pixelAt(image.get(), 199 * scale, 99 * scale), kBack) << "scale " << scale;
        // Column 145 is inside the label, which ends at 150, but beyond the text, which must end
        // before 140.
        EXPECT_EQ(pixelAt(image.get(), 145 * scale, 70 * scale), kBlackCColor) << "label right of its text";

        const CRect text = brightBox(image.get(), scale);
        EXPECT_GE(text.left, 10.) << "scale " << scale;
        EXPECT_LE(text.left, 16.) << "left-aligned text starts near the label's left edge";
        EXPECT_GE(text.top, 60.);
        EXPECT_LE(text.bottom, 80.);
        EXPECT_GT(text.right, 60.) << "the whole text is there";
        EXPECT_LT(text.right, 140.);
        EXPECT_GT(text.getHeight(), 6.) << "12-point text";

        // Somewhere in the text the full text colour shows.
        bool sawTextColour = false;
        // Glyph edges are blends of text and back colour, so the search over the label's area is
        // satisfied by one pixel of the exact colour.
        for (int y = 60 * scale; y < 80 * scale && !sawTextColour; ++y)
            for (int x = 10 * scale; x < 150 * scale && !sawTextColour; ++x)
                sawTextColour = pixelAt(image.get(), x, y) == kText;
        EXPECT_TRUE(sawTextColour) << "scale " << scale;
    }
}

TEST_F(FrameImage, WritesAPngOfTheFrameSize)
{
    const std::filesystem::path file = scratch.path() / "frame@2x.png";
    ASSERT_TRUE(frame->writePNG(file.string().c_str(), 2.));
    SharedPointer<CBitmap> written = CBitmap::createFromPNGFile(file.string().c_str());
    ASSERT_TRUE(written->isLoaded());
    // Sizes count image pixels, 200 x 2 = 400; the "@2x" in the name does not halve them on
    // loading.
    EXPECT_EQ(written->getWidth(), 400.);
    EXPECT_EQ(written->getHeight(), 200.);
    // The parent folder does not exist, so writing must report failure through its result.
    EXPECT_FALSE(frame->writePNG((scratch.path() / "no_such_dir" / "x.png").string().c_str()));
}

TEST_F(FrameImage, UpdateRectangleLimitsWhatIsRedrawn)
{
    toolkit_test::Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100));
    cairo_t* cr = cairo_create(surface.get());
    {
        CDrawContext context(cr);
        // The background covers all 200 x 100 pixels, so without the limit (150, 75) would be
        // painted too. It must stay transparent.
        frame->drawRect(&context, CRect(0, 0, 100, 50));
    }
    cairo_destroy(cr);
    EXPECT_EQ(pixelAt(surface.get(), 50, 25), kBack);
    EXPECT_EQ(pixelAt(surface.get(), 150, 75).alpha, 0) << "outside the update rectangle";
}
