// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// grolt-panel-preview --resources DIR --out FILE
//
// Puts every control of the editor on the background at its place, with the toolkit, and writes
// the rendered panel as a PNG: a look at the pictures as the editor will show them.

#include "PanelLayout.h"

#include "vstgui.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace
{

using namespace grolt::panel;
using VSTGUI::CBitmap;
using VSTGUI::CPoint;
using VSTGUI::CRect;
using VSTGUI::SharedPointer;

// Main binds every field to an option, so the values here are what run draws when an option is not
// given.
struct Settings
{
    std::string resources = "Resources";
    std::string out = "panel.png";
    double scale = 1.;
    // In the order of kKnobs, on the toolkit's scale of 0 to 1.
    std::vector<float> knobs{0.5f, 0.5f, 0.25f, 0.75f, 0.07f, 1.f};
    // In the order of kSwitches; anything but 0 is on.
    std::vector<int> switches{0, 1, 0, 1, 1, 0};
    // A position counted from 0, not a value from 0 to 1: run converts it.
    int ratio = 4;
    float meterL = 0.62f;
    float meterR = 0.81f;
    // Compared with "copy" and "paste"; any other text leaves both buttons up.
    std::string pressed;
    std::string valueText = "Gain 0.00";
    std::string stripText;
    // No knob has index -1, so by default none gets the corona.
    int highlight = -1;
};

// A picture that does not load is reported with its full path, and the bitmap is still returned,
// so run goes on and one start can name several missing pictures.
SharedPointer<CBitmap> load(const Settings& inSettings, const char* inName)
{
    const std::string path = (std::filesystem::path(inSettings.resources) / inName).string();
    SharedPointer<CBitmap> bitmap = CBitmap::createFromPNGFile(path.c_str());
    if (!bitmap->isLoaded()) std::cerr << "missing picture " << path << '\n';
    return bitmap;
}

// The frames of a control's picture lie one below the other, so the view is as wide as the picture
// and one frame high. A picture of 40 by 2400 with 60 frames, put at 10, 20, gives the rectangle
// 10, 20, 50, 60. inFrames must not be 0.
CRect placeOf(int inX, int inY, const CBitmap* inBitmap, int inFrames)
{
    return CRect(inX, inY, inX + inBitmap->getWidth(), inY + inBitmap->getHeight() / inFrames);
}

// Builds the panel without a window: the background sets the size, the views go on top in the
// order they are added, and the frame is drawn once at the end. The result is the exit code of the
// program.
int run(const Settings& inSettings)
{
    SharedPointer<CBitmap> background = load(inSettings, "Grolt_simple_sfondo.png");
    SharedPointer<CBitmap> knob = load(inSettings, "Grolt_simple_knob.png");
    SharedPointer<CBitmap> meterOn = load(inSettings, "Grolt_GRmeter_off.png");
    SharedPointer<CBitmap> meterOff = load(inSettings, "Grolt_GRmeter_on.png");
    SharedPointer<CBitmap> button = load(inSettings, "Grolt_simple_switch.png");
    SharedPointer<CBitmap> ratio = load(inSettings, "Grolt_simple_ratio.png");
    SharedPointer<CBitmap> copy = load(inSettings, "Grolt_PresetPulsCopy.png");
    SharedPointer<CBitmap> paste = load(inSettings, "Grolt_PresetPulsPaste.png");

    SharedPointer<VSTGUI::CFrame> frame = new VSTGUI::CFrame(CRect(0, 0, 0, 0), nullptr, nullptr);
    // The size can only be set once the background is loaded, hence the empty rectangle above. It
    // is in view pixels; the scale comes in only when the PNG is written.
    frame->setSize(background->getWidth(), background->getHeight());
    frame->setBackground(background);

    // The frame takes over each view passed to addView, so the plain pointers here and below are
    // not deleted.
    auto* strip = new VSTGUI::CTextLabel(
        CRect(kStripLabel[0], kStripLabel[1], kStripLabel[2], kStripLabel[3]), inSettings.stripText.c_str());
    strip->setFont(VSTGUI::kNormalFontVerySmall);
    strip->setFontColor(VSTGUI::MakeCColor(40, 40, 40, 255));
    strip->setBackColor(VSTGUI::MakeCColor(4, 18, 38, 255));
    // The same colour as the fill, so that no border shows around the text.
    strip->setFrameColor(VSTGUI::MakeCColor(4, 18, 38, 255));
    strip->setHoriAlign(VSTGUI::kRightText);
    frame->addView(strip);
    auto* display =
        new VSTGUI::CTextLabel(CRect(kValueDisplay[0], kValueDisplay[1], kValueDisplay[2], kValueDisplay[3]),
                               inSettings.valueText.c_str());
    display->setFont(VSTGUI::kNormalFont);
    display->setFontColor(VSTGUI::MakeCColor(230, 230, 230, 255));
    display->setBackColor(VSTGUI::kBlackCColor);
    display->setFrameColor(VSTGUI::kBlackCColor);
    display->setHoriAlign(VSTGUI::kLeftText);
    frame->addView(display);

    for (size_t i = 0; i < kKnobs.size(); ++i)
    {
        const Place& place = kKnobs[i];
        const CRect size = placeOf(place.x, place.y, knob, kKnobFrames);
        // The view is one frame high, so its height is also the step from one frame to the next in
        // the picture.
        auto* control = new VSTGUI::CAnimKnob(size, nullptr, static_cast<int32_t>(i), kKnobFrames,
                                              size.getHeight(), knob, CPoint(place.x, place.y));
        // A knob without a value of its own stands in the middle; the test on the size keeps the
        // index inside the vector if the layout has more knobs than values.
        control->setValue(i < inSettings.knobs.size() ? inSettings.knobs[i] : 0.5f);
        if (inSettings.highlight == static_cast<int>(i))
            control->setCoronaColor(VSTGUI::MakeCColor(0, 200, 0, 255));
        frame->addView(control);
    }
    for (size_t i = 0; i < kSwitches.size(); ++i)
    {
        const Place& place = kSwitches[i];
        auto* control = new VSTGUI::COnOffButton(placeOf(place.x, place.y, button, kButtonFrames), nullptr,
                                                 static_cast<int32_t>(i), button, 0);
        // A switch past the end of the list is off, by the same test on the size.
        control->setValue(i < inSettings.switches.size() && inSettings.switches[i] ? 1.f : 0.f);
        frame->addView(control);
    }
    {
        const CRect size = placeOf(kRatio.x, kRatio.y, ratio, kRatioPositions);
        auto* control = new VSTGUI::CHorizontalSwitch(size, nullptr, 14, kRatioPositions, size.getHeight(),
                                                      kRatioPositions, ratio, CPoint(0, 0));
        // Spreads the positions evenly over 0 to 1: with 8 positions, 4 becomes 4 / 7, about 0.57,
        // and 7 becomes 1. The cast comes before the division, which would otherwise drop the
        // fraction.
        control->setValue(static_cast<float>(inSettings.ratio) / (kRatioPositions - 1));
        frame->addView(control);
    }
    for (size_t i = 0; i < kPresets.size(); ++i)
    {
        CBitmap* picture = i == 0 ? copy.get() : paste.get();
        const Place& place = kPresets[i];
        const CRect size = placeOf(place.x, place.y, picture, kButtonFrames);
        auto* control = new VSTGUI::CKickButton(size, nullptr, 18 + static_cast<int32_t>(i), size.getHeight(),
                                                picture, CPoint(0, 0));
        const bool pressed =
            (i == 0 && inSettings.pressed == "copy") || (i == 1 && inSettings.pressed == "paste");
        if (pressed)
        {
            CPoint where(size.left + 5, size.top + 5);
            // The button is drawn down by giving it a left click 5 pixels inside its corner. No
            // release follows, so it is still held when the frame is drawn.
            control->onMouseDown(where, VSTGUI::CButtonState(VSTGUI::kLButton));
        }
        frame->addView(control);
    }
    for (size_t i = 0; i < kMeters.size(); ++i)
    {
        const Place& place = kMeters[i];
        // A meter's picture is a single frame, so the view takes its whole height.
        auto* meter = new VSTGUI::CVuMeter(placeOf(place.x, place.y, meterOn, 1), meterOn, meterOff,
                                           kMeterLeds, VSTGUI::kHorizontal);
        meter->setValue(i == 0 ? inSettings.meterL : inSettings.meterR);
        frame->addView(meter);
    }

    // All values must be set by now, since this call draws the views.
    if (!frame->writePNG(inSettings.out.c_str(), inSettings.scale))
    {
        std::cerr << "cannot write " << inSettings.out << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    CLI::App app{"Renders the editor panel with every control at its place."};
    app.add_option("--resources", settings.resources, "Folder with the eight PNG pictures");
    app.add_option("--out", settings.out, "PNG file to write");
    app.add_option("--scale", settings.scale, "Pixels per view pixel (1 or 2)");
    // Six values replace the defaults together; another count is a parse error.
    app.add_option("--knobs", settings.knobs, "Values of Gain, Volume, Attack, Release, Hot, Mix")
        ->expected(6);
    app.add_option("--switches", settings.switches, "States of HP, Band, UK, Auto, Link, Harm (0 or 1)")
        ->expected(6);
    app.add_option("--ratio", settings.ratio, "Ratio position 0 to 7");
    app.add_option("--meter-l", settings.meterL, "Upper meter value 0 (full reduction) to 1 (none)");
    app.add_option("--meter-r", settings.meterR, "Lower meter value");
    app.add_option("--pressed", settings.pressed, "Show a preset button held down: copy or paste");
    app.add_option("--text", settings.valueText, "Text of the value display");
    app.add_option("--strip", settings.stripText, "Text of the strip label");
    app.add_option("--highlight", settings.highlight, "Knob index 0 to 5 shown with a green corona");
    // On a parse error or --help the macro returns from main itself, so run is not reached.
    CLI11_PARSE(app, argc, argv);
    return run(settings);
}
