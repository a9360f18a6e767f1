// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The eight committed editor pictures fit the editor's layout: the strips have whole frames and
// every control, placed where the view puts it and sized from its picture, lies on the
// background without touching another.

#include "ToolkitTestSupport.h"

#include <string>

using namespace VSTGUI;
using toolkit_test::pixelAt;

namespace
{

// Reads straight from the resources folder, with no bundle involved. It doesn't report a failure
// itself, so each caller asserts isLoaded() before it uses sizes or pixels.
SharedPointer<CBitmap> load(const char* inName)
{
    const std::string path = std::string(GROLT_RESOURCES_DIR) + "/" + inName;
    return CBitmap::createFromPNGFile(path.c_str());
}

// A control or text box in panel pixels, with the height of one frame and not of the whole strip.
struct Placed
{
    std::string name;
    CRect rect;
};

struct ControlPlace
{
    const char* name;
    int x;
    int y;
    const char* picture;
    // Frames are stacked from top to bottom, so only the picture's height is divided by this; 1
    // means the whole picture is shown.
    int frames;
};

// Positions of the view's children (top-left corners) and the pictures they are drawn from.
const ControlPlace kControls[] = {
    {"Gain", 24, 56, "Grolt_simple_knob.png", 131},      {"Volume", 604, 56, "Grolt_simple_knob.png", 131},
    {"Attack", 269, 56, "Grolt_simple_knob.png", 131},   {"Release", 409, 56, "Grolt_simple_knob.png", 131},
    {"Hot", 24, 208, "Grolt_simple_knob.png", 131},      {"Mix", 604, 208, "Grolt_simple_knob.png", 131},
    {"HP", 161, 77, "Grolt_simple_switch.png", 2},       {"Band", 212, 77, "Grolt_simple_switch.png", 2},
    {"UK", 549, 135, "Grolt_simple_switch.png", 2},      {"Auto", 549, 72, "Grolt_simple_switch.png", 2},
    {"Link", 549, 224, "Grolt_simple_switch.png", 2},    {"Harm", 161, 132, "Grolt_simple_switch.png", 2},
    {"Ratio", 233, 233, "Grolt_simple_ratio.png", 8},    {"Copy", 193, 361, "Grolt_PresetPulsCopy.png", 2},
    {"Paste", 323, 361, "Grolt_PresetPulsPaste.png", 2}, {"Meter L", 180, 278, "Grolt_GRmeter_off.png", 1},
    {"Meter R", 180, 303, "Grolt_GRmeter_off.png", 1},
};

// Mean of red, green and blue over all pixels, leaving alpha out. A pixel of (10, 10, 12) counts
// as 32 / 3, about 10.7. The bitmap needs at least one pixel, since the sum is divided by the
// area.
double meanBrightness(CBitmap* inBitmap)
{
    double sum = 0.;
    const int width = static_cast<int>(inBitmap->getWidth());
    const int height = static_cast<int>(inBitmap->getHeight());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const CColor c = pixelAt(inBitmap->getSurface(), x, y);
            sum += c.red + c.green + c.blue;
        }
    return sum / (3. * width * height);
}

} // namespace

TEST(EditorPictures, StripsHoldWholeFramesAndTheMeterPicturesMatch)
{
    struct Strip
    {
        const char* picture;
        int frames;
    };
    for (const Strip& strip : {Strip{"Grolt_simple_knob.png", 131}, Strip{"Grolt_simple_switch.png", 2},
                               Strip{"Grolt_simple_ratio.png", 8}, Strip{"Grolt_PresetPulsCopy.png", 2},
                               Strip{"Grolt_PresetPulsPaste.png", 2}})
    {
        SharedPointer<CBitmap> bitmap = load(strip.picture);
        ASSERT_TRUE(bitmap->isLoaded()) << strip.picture;
        const int height = static_cast<int>(bitmap->getHeight());
        // A remainder would make later frames start at the wrong row. With 80-pixel frames the
        // knob strip is 131 * 80 = 10480 high, which divides evenly.
        EXPECT_EQ(height % strip.frames, 0) << strip.picture;
        // The remainder check alone would also accept a height of zero.
        EXPECT_GT(height / strip.frames, 0) << strip.picture;
    }
    SharedPointer<CBitmap> lit = load("Grolt_GRmeter_on.png");
    SharedPointer<CBitmap> unlit = load("Grolt_GRmeter_off.png");
    ASSERT_TRUE(lit->isLoaded());
    ASSERT_TRUE(unlit->isLoaded());
    EXPECT_EQ(lit->getWidth(), unlit->getWidth());
    EXPECT_EQ(lit->getHeight(), unlit->getHeight());
    // At 320 pixels wide each LED gets 20.
    EXPECT_EQ(static_cast<int>(lit->getWidth()) % 16, 0) << "16 LEDs of whole pixels";
    // "_on" holds the lit LEDs: shown from the right as the gain reduction grows.
    EXPECT_GT(meanBrightness(lit), 2. * meanBrightness(unlit));
}

TEST(EditorPictures, EveryChildLiesOnTheBackgroundAndNoneOverlaps)
{
    SharedPointer<CBitmap> background = load("Grolt_simple_sfondo.png");
    ASSERT_TRUE(background->isLoaded());
    // 745 and 382 are the right and bottom edges of the strip label below, the farthest of the
    // fixed text boxes.
    EXPECT_GE(background->getWidth(), 745.);
    EXPECT_GE(background->getHeight(), 382.);
    const CRect panel(0, 0, background->getWidth(), background->getHeight());

    // The text boxes have no picture to take a size from, so their rectangles are given in full.
    std::vector<Placed> placed{{"value display", CRect(10, 362, 150, 380)},
                               {"strip label", CRect(613, 367, 745, 382)}};
    for (const ControlPlace& control : kControls)
    {
        SharedPointer<CBitmap> picture = load(control.picture);
        ASSERT_TRUE(picture->isLoaded()) << control.picture;
        // Only one frame shows at a time, hence the division. Gain at (24, 56) with an 80 by 80
        // frame covers 24 to 104 across and 56 to 136 down.
        placed.push_back({control.name, CRect(control.x, control.y, control.x + picture->getWidth(),
                                              control.y + picture->getHeight() / control.frames)});
    }
    for (size_t i = 0; i < placed.size(); ++i)
    {
        const CRect& r = placed[i].rect;
        // Right and bottom are the edges just past the last pixel, so they may equal the panel's
        // own.
        EXPECT_TRUE(r.left >= panel.left && r.top >= panel.top && r.right <= panel.right &&
                    r.bottom <= panel.bottom)
            << placed[i].name << " leaves the background";
        // Starting at i + 1 compares each pair once and no rectangle with itself: 19 rectangles
        // make 171 pairs.
        for (size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(r.rectOverlap(placed[j].rect)) << placed[i].name << " overlaps " << placed[j].name;
    }
}

TEST(EditorPictures, KnobFramesSweepFromFirstToLast)
{
    SharedPointer<CBitmap> knob = load("Grolt_simple_knob.png");
    ASSERT_TRUE(knob->isLoaded());
    // 131 must match the knob entries in kControls; a wrong count would compare rows that belong
    // to different parts of the knob.
    const int frameHeight = static_cast<int>(knob->getHeight()) / 131;
    const int width = static_cast<int>(knob->getWidth());
    // Neighbouring frames differ (the pointer moves by 270 / 130 degrees between them).
    for (int frame : {0, 64, 129})
    {
        // Compares the same pixel in two stacked frames. The pairs are the first, one near the
        // middle and the last: 129 is compared with 130, the highest index of 131 frames.
        int differing = 0;
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < width; ++x)
                differing += pixelAt(knob->getSurface(), x, frame * frameHeight + y) !=
                                     pixelAt(knob->getSurface(), x, (frame + 1) * frameHeight + y)
                                 ? 1
                                 : 0;
        // A single changed pixel is enough, so this catches a repeated frame but doesn't measure
        // the angle.
        EXPECT_GT(differing, 0) << "frames " << frame << " and " << frame + 1;
    }
}
