// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// grolt-make-resources OUTDIR
//
// Draws the eight pictures of the editor and writes them as PNG files into OUTDIR. The pictures
// in the repository's Resources folder come from this program; after changing it, remake them
// with the `grolt_remake_resources` build target (which runs this program on Resources/) and
// look at the panel with `grolt_panel_preview_png`.
//
// Everything is drawn from fixed numbers and a fixed-seed generator, so the same build writes
// the same files every time.

#include "PanelLayout.h"

#include <CLI/CLI.hpp>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace grolt::panel;

constexpr double kPi = 3.14159265358979323846;
// cairo substitutes another face when this one is not installed. Letter widths, and with them the
// pictures, then change, so remake them on a machine that has it.
constexpr const char* kFace = "Liberation Sans";

// cairo counts references and a context holds its own on the surface it draws to. A drawing
// function can therefore return its Surface while its Context is still waiting to be destroyed.
struct SurfaceDeleter
{
    void operator()(cairo_surface_t* inSurface) const { cairo_surface_destroy(inSurface); }
};
struct ContextDeleter
{
    void operator()(cairo_t* inContext) const { cairo_destroy(inContext); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

struct Rgb
{
    // Each component runs from 0 to 1, as cairo expects; rgb() converts from the 0 to 255 scale.
    double r, g, b;
};

Rgb rgb(int inR, int inG, int inB)
{
    return {inR / 255., inG / 255., inB / 255.};
}

// Replaces the context's current source, including a gradient, and stays in force until the next
// change. The alpha is given unmultiplied.
void setColor(cairo_t* cr, const Rgb& inColor, double inAlpha = 1.)
{
    cairo_set_source_rgba(cr, inColor.r, inColor.g, inColor.b, inAlpha);
}

// Only adds an outline to the path; the caller fills or strokes it. The arcs go clockwise from the
// top right corner, cairo joins them with straight sides, and closing the path adds the left side.
// r should be at most half the shorter side, or the corners cross.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // Without this, cairo would draw a line from the current point to the first arc. Text leaves
    // such a point behind it.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2., 0.);
    cairo_arc(cr, x + w - r, y + h - r, r, 0., kPi / 2.);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2., kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3. * kPi / 2.);
    cairo_close_path(cr);
}

void addStops(cairo_pattern_t* inPattern, const Rgb& inFrom, const Rgb& inTo)
{
    cairo_pattern_add_color_stop_rgb(inPattern, 0., inFrom.r, inFrom.g, inFrom.b);
    cairo_pattern_add_color_stop_rgb(inPattern, 1., inTo.r, inTo.g, inTo.b);
}

// Fills the current path and keeps it. The caller must then either stroke it as an outline or call
// cairo_new_path, or the shape becomes part of the next fill or stroke. y0 and y1 are in surface
// coordinates, so in a strip they include the frame's top.
void fillVertical(cairo_t* cr, double y0, double y1, const Rgb& inTop, const Rgb& inBottom)
{
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0., y0, 0., y1);
    addStops(gradient, inTop, inBottom);
    cairo_set_source(cr, gradient);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern, so ours can go.
    cairo_pattern_destroy(gradient);
}

enum class Align
{
    Left,
    Centre,
    Right
};

// Text whose baseline sits at y; x is its left edge, centre or right edge.
void text(cairo_t* cr, const std::string& inText, double x, double y, double inSize, bool inBold,
          const Rgb& inColor, Align inAlign = Align::Centre, double inAlpha = 1.)
{
    cairo_select_font_face(cr, kFace, CAIRO_FONT_SLANT_NORMAL,
                           inBold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // The face and size must be set before measuring. They also stay selected afterwards, which
    // drawBackground relies on to measure the title.
    cairo_set_font_size(cr, inSize);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, inText.c_str(), &extents);
    // Alignment uses the advance and not the inked width, so side bearings and spaces count. With
    // an advance of 40 and x at 100, centred text starts at 80 and right-aligned text at 60.
    double left = x;
    if (inAlign == Align::Centre)
        left = x - extents.x_advance / 2.;
    else if (inAlign == Align::Right)
        left = x - extents.x_advance;
    cairo_move_to(cr, left, y);
    setColor(cr, inColor, inAlpha);
    cairo_show_text(cr, inText.c_str());
}

// Light lettering with a dark edge under it, as if printed on the metal.
void panelText(cairo_t* cr, const std::string& inText, double x, double y, double inSize = 10.,
               Align inAlign = Align::Centre, const Rgb& inColor = rgb(214, 214, 218))
{
    // The dark copy sits one pixel lower and has to come first, so the light copy covers all of it
    // but the lower edge.
    text(cr, inText, x, y + 1., inSize, true, rgb(0, 0, 0), inAlign, 0.75);
    text(cr, inText, x, y, inSize, true, inColor, inAlign);
}

// A new ARGB32 surface starts fully transparent. Whatever a frame leaves undrawn, such as the
// corners around a knob, lets the background show through.
Surface newSurface(int inWidth, int inHeight)
{
    return Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, inWidth, inHeight));
}

// Reports a failure and returns false without stopping the program, so main can still try the
// remaining pictures.
bool writePng(const Surface& inSurface, const std::filesystem::path& inPath)
{
    cairo_surface_flush(inSurface.get());
    const cairo_status_t status = cairo_surface_write_to_png(inSurface.get(), inPath.string().c_str());
    if (status != CAIRO_STATUS_SUCCESS)
    {
        std::cerr << "cannot write " << inPath.string() << ": " << cairo_status_to_string(status) << '\n';
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Background

// Brushed metal: every row gets its own brightness and a few long, faint streaks.
void brushedMetal(cairo_surface_t* inSurface)
{
    // Direct pixel access has to sit between this flush and the cairo_surface_mark_dirty at the
    // end, so cairo neither holds back earlier drawing nor works from stale pixels.
    cairo_surface_flush(inSurface);
    unsigned char* data = cairo_image_surface_get_data(inSurface);
    // The stride is in bytes and may be larger than four times the width, so rows are found
    // through it.
    const int stride = cairo_image_surface_get_stride(inSurface);
    // The standard fixes the output of mt19937 for a given seed. Scaling it by hand keeps that
    // repeatability, which the library's distributions don't promise across implementations.
    std::mt19937 random(20240611u);
    // Divides by the generator's largest value, so both 0 and 1 are possible.
    auto unit = [&random]() { return static_cast<double>(random()) / 4294967295.; };
    for (int y = 0; y < kHeight; ++y)
    {
        // Six numbers are drawn per row in this order. Adding, removing or moving a call changes
        // the texture of this row and of all rows below it.
        const double rowBase = 37. + 5. * unit();
        const double phase1 = unit() * 2. * kPi;
        const double phase2 = unit() * 2. * kPi;
        // In radians per pixel: 0.004 to 0.014 gives waves about 450 to 1570 pixels long, and the
        // second frequency gives about 125 to 315.
        const double frequency1 = 0.004 + 0.01 * unit();
        const double frequency2 = 0.02 + 0.03 * unit();
        const double amount2 = 1.5 * unit();
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
        for (int x = 0; x < kWidth; ++x)
        {
            // With these amplitudes v stays between 33.3 and 45.7. The clamp below only matters if
            // the numbers are changed.
            const double v = rowBase + 2.2 * std::sin(frequency1 * x + phase1) +
                             amount2 * std::sin(frequency2 * x + phase2);
            const auto grey = static_cast<uint32_t>(std::lround(std::clamp(v, 0., 255.)));
            const uint32_t blue = std::min<uint32_t>(255u, grey + 3u);
            // Packs alpha, red, green and blue from the highest byte down. Grey 40 becomes
            // 0xFF28282B, with blue three steps higher for a cool tint. Full alpha means no
            // premultiplying is needed.
            row[x] = 0xFF000000u | (grey << 16) | (grey << 8) | blue;
        }
    }
    cairo_surface_mark_dirty(inSurface);
}

// Draws shadow, head and slot in that order, each over the last. inAngle turns the slot and is in
// radians.
void screw(cairo_t* cr, double cx, double cy, double inAngle)
{
    // Being larger and lower, the shadow shows 1.4 pixels below the head and nothing above it: 5.6
    // + 0.8 - 5 = 1.4.
    cairo_arc(cr, cx, cy + 0.8, 5.6, 0., 2. * kPi);
    setColor(cr, rgb(0, 0, 0), 0.6);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, 5., 0., 2. * kPi);
    cairo_pattern_t* face = cairo_pattern_create_linear(cx - 5., cy - 5., cx + 5., cy + 5.);
    addStops(face, rgb(150, 152, 158), rgb(55, 57, 62));
    cairo_set_source(cr, face);
    cairo_fill(cr);
    cairo_pattern_destroy(face);
    cairo_set_line_width(cr, 1.4);
    // The cap style stays on the context after this returns, so the panel's later lines and scale
    // ticks have round ends too.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, rgb(25, 25, 28), 0.9);
    // The slot runs 3.2 pixels to both sides of the centre, 6.4 in all.
    cairo_move_to(cr, cx - 3.2 * std::cos(inAngle), cy - 3.2 * std::sin(inAngle));
    cairo_line_to(cr, cx + 3.2 * std::cos(inAngle), cy + 3.2 * std::sin(inAngle));
    cairo_stroke(cr);
}

// A slightly raised plate with a bevel: lighter upper-left edge, darker lower-right edge.
void plate(cairo_t* cr, double x, double y, double w, double h)
{
    // The shadow lies one pixel right and two down, so it shows along the lower and right edges.
    roundedRect(cr, x + 1., y + 2., w, h, 7.);
    setColor(cr, rgb(0, 0, 0), 0.45);
    cairo_fill(cr);
    roundedRect(cr, x, y, w, h, 7.);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0., y, 0., y + h);
    // White at 7 percent falling to 2 percent lightens the plate while the brushed metal stays
    // visible.
    cairo_pattern_add_color_stop_rgba(gradient, 0., 1., 1., 1., 0.07);
    cairo_pattern_add_color_stop_rgba(gradient, 1., 1., 1., 1., 0.02);
    cairo_set_source(cr, gradient);
    // Keeps the path so the same outline can be stroked below.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(gradient);
    cairo_set_line_width(cr, 1.);
    setColor(cr, rgb(255, 255, 255), 0.10);
    cairo_stroke(cr);
}

// A sunken window around a display, one pixel of shade on each side.
void recess(cairo_t* cr, const std::array<int, 4>& inRect, double inMargin)
{
    // Grows a (left, top, right, bottom) box by the margin on all sides. (10, 362, 150, 380) with
    // margin 2 becomes x 8, y 360, 144 wide and 22 high.
    const double x = inRect[0] - inMargin;
    const double y = inRect[1] - inMargin;
    const double w = inRect[2] - inRect[0] + 2. * inMargin;
    const double h = inRect[3] - inRect[1] + 2. * inMargin;
    roundedRect(cr, x, y, w, h, 3.);
    setColor(cr, rgb(8, 8, 10), 1.);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.);
    // A light line just below the window makes it look sunken. The half pixel centres the
    // one-pixel stroke on a pixel row, so it isn't smeared over two.
    cairo_move_to(cr, x + 2., y + h + 0.5);
    cairo_line_to(cr, x + w - 2., y + h + 0.5);
    setColor(cr, rgb(255, 255, 255), 0.14);
    cairo_stroke(cr);
}

double gainReductionShare(double inDb)
{
    // Share of the meter bar, from the right, that the editor shows for a reduction in dB
    // (the meter's tap runs linearly from 0 at 0 dB to 1 at 32 dB).
    const double m = inDb / 32.;
    // The curve spreads out small reductions: 8 dB already covers about 0.50 of the bar and 16 dB
    // about 0.84. At 32 dB it gives about 1.005, slightly more than the whole bar, so the caller
    // clamps it.
    return 0.916367 * m * m * m * m * m + (2.1271815 * m - 2.0384471 * m * m * m);
}

Surface drawBackground()
{
    Surface surface = newSurface(kWidth, kHeight);
    // Writes every pixel directly, so it has to come before all other drawing on the panel.
    brushedMetal(surface.get());
    Context context(cairo_create(surface.get()));
    cairo_t* cr = context.get();

    // Darker towards the edges.
    cairo_pattern_t* vignette =
        cairo_pattern_create_radial(kWidth / 2., kHeight / 2., 120., kWidth / 2., kHeight / 2., 470.);
    // Clear up to 120 pixels from the centre, then steadily darker. A corner is about 429 pixels
    // away, which gives roughly 40 percent black.
    cairo_pattern_add_color_stop_rgba(vignette, 0., 0., 0., 0., 0.);
    cairo_pattern_add_color_stop_rgba(vignette, 1., 0., 0., 0., 0.45);
    cairo_rectangle(cr, 0., 0., kWidth, kHeight);
    cairo_set_source(cr, vignette);
    cairo_fill(cr);
    cairo_pattern_destroy(vignette);

    // Outer edge of the front plate.
    cairo_rectangle(cr, 0.5, 0.5, kWidth - 1., kHeight - 1.);
    // The half-pixel inset of the rectangle puts this one-pixel outline wholly inside the picture.
    cairo_set_line_width(cr, 1.);
    setColor(cr, rgb(255, 255, 255), 0.12);
    cairo_stroke(cr);

    // Title bar.
    cairo_rectangle(cr, 0., 0., kWidth, 44.);
    cairo_pattern_t* bar = cairo_pattern_create_linear(0., 0., 0., 44.);
    cairo_pattern_add_color_stop_rgba(bar, 0., 0., 0., 0., 0.55);
    cairo_pattern_add_color_stop_rgba(bar, 1., 0., 0., 0., 0.25);
    cairo_set_source(cr, bar);
    cairo_fill(cr);
    cairo_pattern_destroy(bar);
    cairo_move_to(cr, 0., 44.5);
    cairo_line_to(cr, kWidth, 44.5);
    setColor(cr, rgb(255, 150, 40), 0.55);
    cairo_stroke(cr);
    screw(cr, 13., 22., 0.6);
    screw(cr, kWidth - 13., 22., 2.1);
    text(cr, "Grolt", 32., 32., 26., true, rgb(236, 236, 240), Align::Left);
    cairo_text_extents_t extents;
    // Measures with the face, weight and size that the text call above left selected. Moving it
    // before that call, or putting other text between them, would misplace the coloured suffix.
    cairo_text_extents(cr, "Grolt", &extents);
    text(cr, "-S", 32. + extents.x_advance, 32., 26., true, rgb(255, 150, 40), Align::Left);
    text(cr, "SATURATING  COMPRESSOR", kWidth - 32., 28., 11., true, rgb(180, 180, 186), Align::Right);

    // Plates: three for the upper row, one for the lower row, one for the bottom strip.
    plate(cr, 10., 50., 248., 140.);
    plate(cr, 264., 50., 272., 140.);
    plate(cr, 542., 50., 208., 140.);
    // Runs from 10 to 750, the outer edges of the three plates above, which cover 10 to 258, 264
    // to 536 and 542 to 750. All gaps between plates are 6 pixels.
    plate(cr, 10., 196., 740., 150.);

    // Plate names in the lower right corners, clear of the knobs' scales.
    panelText(cr, "INPUT", 248., 182., 8., Align::Right, rgb(255, 160, 60));
    // The right end of each name is 10 pixels inside its plate's right edge: 536 - 10 = 526 here.
    // Move the names together with the plates.
    panelText(cr, "DYNAMICS", 526., 182., 8., Align::Right, rgb(255, 160, 60));
    panelText(cr, "OUTPUT", 740., 182., 8., Align::Right, rgb(255, 160, 60));

    // Knob names under the knobs.
    for (const Place& knob : kKnobs)
        panelText(cr, knob.name, knob.x + kKnobSize / 2., knob.y + kKnobSize + 15., 11.);
    // Switch names under the switches.
    for (const Place& button : kSwitches)
        panelText(cr, button.name, button.x + kSwitchWidth / 2., button.y + kSwitchHeight + 13., 10.);

    // Ratio: title and the eight positions over their places on the selector.
    const double segment = static_cast<double>(kRatioWidth) / kRatioPositions;
    panelText(cr, "Ratio", kRatio.x + kRatioWidth / 2., kRatio.y - 22., 11.);
    for (int i = 0; i < kRatioPositions; ++i)
    {
        // This centre must agree with the one in drawRatioFrame, or the digits drift from the
        // selector's lamps. With 304 pixels and 8 positions a segment is 38 wide, so the centres
        // lie 19, 57, 95 and so on from the left.
        const double cx = kRatio.x + segment * (i + 0.5);
        panelText(cr, std::to_string(i + 1), cx, kRatio.y - 6., 10., Align::Centre, rgb(190, 190, 196));
    }
    // Two rules flank the title, leaving 44 pixels for it. They start above the first digit and
    // end above the last: with the selector at 233 they cover 252 to 363 and 407 to 518.
    cairo_move_to(cr, kRatio.x + segment / 2., kRatio.y - 18.5);
    cairo_line_to(cr, kRatio.x + kRatioWidth / 2. - 22., kRatio.y - 18.5);
    cairo_move_to(cr, kRatio.x + kRatioWidth / 2. + 22., kRatio.y - 18.5);
    cairo_line_to(cr, kRatio.x + kRatioWidth - segment / 2., kRatio.y - 18.5);
    setColor(cr, rgb(190, 190, 196), 0.45);
    cairo_stroke(cr);

    // Gain-reduction meters: a bezel each, the channel letters and a scale in dB.
    for (const Place& meter : kMeters)
    {
        recess(cr, {meter.x, meter.y, meter.x + kMeterWidth, meter.y + kMeterHeight}, 2.);
        panelText(cr, meter.name, meter.x - 9., meter.y + 13., 11.);
    }
    // A single scale serves both meters. Its horizontal position comes from the first and its
    // height from the second, so the meters must share a left edge and the second must be the
    // lower one.
    const double meterRight = kMeters[0].x + kMeterWidth;
    const double scaleTop = kMeters[1].y + kMeterHeight + 3.;
    const int marks[] = {0, 1, 2, 4, 8, 16, 32};
    for (int mark : marks)
    {
        double share = gainReductionShare(mark);
        // Without the clamp the 32 dB tick would land about 1.6 pixels left of the bar.
        share = std::clamp(share, 0., 1.);
        // Rounding and then adding a half keeps each tick on one pixel column. For 8 dB and a
        // right edge at 500, 500 - 160.3 rounds to 340, so the tick is at 340.5.
        const double x = std::round(meterRight - share * kMeterWidth) + 0.5;
        cairo_move_to(cr, x, scaleTop);
        cairo_line_to(cr, x, scaleTop + 4.);
        setColor(cr, rgb(190, 190, 196), 0.8);
        cairo_set_line_width(cr, 1.);
        cairo_stroke(cr);
        // The end labels are aligned inwards, so 32 starts at the left tick and 0 ends near the
        // right one; the others are centred on theirs.
        const Align align = mark == 32 ? Align::Left : (mark == 0 ? Align::Right : Align::Centre);
        panelText(cr, std::to_string(mark), x + (mark == 32 ? -0.5 : (mark == 0 ? 1. : 0.)), scaleTop + 14.,
                  8., align, rgb(190, 190, 196));
    }
    panelText(cr, "GAIN REDUCTION  dB", meterRight + 12., kMeters[1].y + 13., 8., Align::Left,
              rgb(190, 190, 196));

    // Bottom strip: the value display, the preset buttons and the strip label.
    recess(cr, kValueDisplay, 2.);
    recess(cr, kStripLabel, 2.);
    // Centres the word over both buttons together: with buttons at 193 and 323, each 100 wide, the
    // middle is 308.
    panelText(cr, "Preset", (kPresets[0].x + kPresets[1].x + kPresetWidth) / 2., kPresets[0].y - 5., 9.);
    for (const Place& preset : kPresets)
    {
        // The dark shape is two pixels larger than the button on all sides, so a rim stays visible
        // once the button's picture covers the middle.
        roundedRect(cr, preset.x - 2., preset.y - 2., kPresetWidth + 4., kPresetHeight + 4., 5.);
        setColor(cr, rgb(0, 0, 0), 0.55);
        cairo_fill(cr);
    }
    for (const Place& knob : kKnobs)
    {
        // A dark well under each knob so the knob sits in the plate.
        cairo_arc(cr, knob.x + kKnobSize / 2., knob.y + kKnobSize / 2. + 1., 29., 0., 2. * kPi);
        cairo_pattern_t* well =
            cairo_pattern_create_radial(knob.x + kKnobSize / 2., knob.y + kKnobSize / 2., 24.,
                                        knob.x + kKnobSize / 2., knob.y + kKnobSize / 2., 31.);
        // Half black out to radius 24, fading to nothing at 31. The filled disc ends near radius
        // 29, where only about 14 percent is left, so its edge hardly shows.
        cairo_pattern_add_color_stop_rgba(well, 0., 0., 0., 0., 0.5);
        cairo_pattern_add_color_stop_rgba(well, 1., 0., 0., 0., 0.);
        cairo_set_source(cr, well);
        cairo_fill(cr);
        cairo_pattern_destroy(well);
    }
    return surface;
}

// ---------------------------------------------------------------------------------------------
// Knob strip

// Angle of the pointer for a value, in cairo's angle (0 at 3 o'clock, clockwise): the sweep runs
// over 270 degrees from -135 degrees to +135 degrees around 12 o'clock.
double knobAngle(double inValue)
{
    // Value 0 gives -225 degrees, 0.5 gives -90, which is straight up, and 1 gives 45. The angles
    // aren't wrapped, so they grow with the value and cairo_arc, which draws towards larger
    // angles, takes the long way over the top.
    const double degreesFromTop = -135. + 270. * inValue;
    return (degreesFromTop - 90.) * kPi / 180.;
}

// Paints one frame from back to front, with inTop as its first row in the strip. The farthest ink
// is the scale, at 36.5 plus half a line width, about 37.3 pixels from the centre. That is inside
// the 40 available, so nothing spills into the neighbouring frames.
void drawKnobFrame(cairo_t* cr, double inTop, double inValue)
{
    const double cx = kKnobSize / 2.;
    const double cy = inTop + kKnobSize / 2.;
    const double start = knobAngle(0.);
    const double end = knobAngle(1.);
    const double angle = knobAngle(inValue);

    // Scale ticks.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i <= 10; ++i)
    {
        // Eleven ticks, 27 degrees apart. Those at both ends and in the middle are longer, thicker
        // and brighter.
        const double a = knobAngle(i / 10.);
        const bool major = i == 0 || i == 5 || i == 10;
        const double inner = major ? 33. : 34.;
        cairo_move_to(cr, cx + inner * std::cos(a), cy + inner * std::sin(a));
        cairo_line_to(cr, cx + 36.5 * std::cos(a), cy + 36.5 * std::sin(a));
        cairo_set_line_width(cr, major ? 1.6 : 1.1);
        setColor(cr, rgb(200, 200, 206), major ? 0.9 : 0.6);
        cairo_stroke(cr);
    }

    // Value track and the lit arc up to the value.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // With the butt ends set above, the arc stops exactly at the value's angle; round ends would
    // run past it and past the track.
    cairo_set_line_width(cr, 3.);
    cairo_arc(cr, cx, cy, 30., start, end);
    setColor(cr, rgb(12, 12, 14), 0.9);
    cairo_stroke(cr);
    // At value 0 both angles are equal and there is no arc to light.
    if (inValue > 0.)
    {
        cairo_arc(cr, cx, cy, 30., start, angle);
        setColor(cr, rgb(255, 150, 40), 1.);
        cairo_stroke(cr);
    }

    // Shadow under the cap.
    for (int i = 0; i < 4; ++i)
    {
        // Four discs of radius 27 down to 24 overlap, which softens the edge. Where all four lie
        // on top of each other the shade is 1 - 0.88^4, about 40 percent.
        cairo_arc(cr, cx + 0.5, cy + 2., 27. - i, 0., 2. * kPi);
        setColor(cr, rgb(0, 0, 0), 0.12);
        cairo_fill(cr);
    }

    // Knurled outer ring of the cap.
    cairo_arc(cr, cx, cy, 25., 0., 2. * kPi);
    cairo_pattern_t* ring = cairo_pattern_create_linear(cx, cy - 25., cx, cy + 25.);
    addStops(ring, rgb(92, 94, 100), rgb(22, 23, 26));
    cairo_set_source(cr, ring);
    cairo_fill(cr);
    cairo_pattern_destroy(ring);
    cairo_set_line_width(cr, 1.);
    for (int i = 0; i < 36; ++i)
    {
        // Counting from the pointer's angle makes the grooves turn with the knob. They are 10
        // degrees apart and a frame step is about 2.1 degrees, so the ring visibly moves from
        // frame to frame.
        const double a = angle + i * 2. * kPi / 36.;
        cairo_move_to(cr, cx + 21.5 * std::cos(a), cy + 21.5 * std::sin(a));
        cairo_line_to(cr, cx + 24.5 * std::cos(a), cy + 24.5 * std::sin(a));
    }
    // All 36 grooves are in one path and take this single stroke.
    setColor(cr, rgb(0, 0, 0), 0.35);
    cairo_stroke(cr);

    // Face: brushed aluminium look from a conical sweep of light and dark.
    cairo_arc(cr, cx, cy, 20., 0., 2. * kPi);
    // A slanted gradient, light at the upper left and dark at the lower right. It doesn't depend
    // on the value, so the light seems to stay put while the knob turns.
    cairo_pattern_t* face = cairo_pattern_create_linear(cx - 14., cy - 20., cx + 14., cy + 20.);
    cairo_pattern_add_color_stop_rgb(face, 0., 0.62, 0.63, 0.66);
    cairo_pattern_add_color_stop_rgb(face, 0.45, 0.36, 0.37, 0.40);
    cairo_pattern_add_color_stop_rgb(face, 1., 0.20, 0.21, 0.23);
    cairo_set_source(cr, face);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(face);
    setColor(cr, rgb(0, 0, 0), 0.5);
    cairo_stroke(cr);
    // A highlight from 189 to 306 degrees, which in cairo's clockwise angles is the upper left
    // part of the rim.
    cairo_arc(cr, cx, cy, 19., kPi * 1.05, kPi * 1.7);
    setColor(cr, rgb(255, 255, 255), 0.25);
    cairo_stroke(cr);

    // Pointer.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The dark line is drawn first and is 0.8 wider than the light one over it, leaving a 0.4
    // pixel edge on each side of the pointer.
    cairo_set_line_width(cr, 3.);
    cairo_move_to(cr, cx + 7. * std::cos(angle), cy + 7. * std::sin(angle));
    cairo_line_to(cr, cx + 18. * std::cos(angle), cy + 18. * std::sin(angle));
    setColor(cr, rgb(0, 0, 0), 0.5);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 2.2);
    cairo_move_to(cr, cx + 7. * std::cos(angle), cy + 7. * std::sin(angle));
    cairo_line_to(cr, cx + 18. * std::cos(angle), cy + 18. * std::sin(angle));
    setColor(cr, rgb(250, 250, 250), 1.);
    cairo_stroke(cr);
}

Surface drawKnobStrip()
{
    // One tall picture with the frames stacked downwards: 131 frames of 80 pixels make 10480 rows.
    Surface surface = newSurface(kKnobSize, kKnobSize * kKnobFrames);
    Context context(cairo_create(surface.get()));
    // Dividing by the frame count less one makes the last frame exactly 1. Of 131 frames, number
    // 65 is 0.5 and points straight up. At least two frames are needed.
    for (int frame = 0; frame < kKnobFrames; ++frame)
        drawKnobFrame(context.get(), static_cast<double>(frame) * kKnobSize,
                      static_cast<double>(frame) / (kKnobFrames - 1));
    return surface;
}

// ---------------------------------------------------------------------------------------------
// Switches, ratio selector, meters and preset buttons

void drawSwitchState(cairo_t* cr, double inTop, bool inOn)
{
    const double w = kSwitchWidth;
    const double h = kSwitchHeight;
    roundedRect(cr, 0.5, inTop + 0.5, w - 1., h - 1., 4.);
    setColor(cr, rgb(6, 6, 8), 1.);
    cairo_fill(cr);
    // Ends two pixels above the frame's bottom, leaving a thicker dark edge below the face.
    roundedRect(cr, 1.5, inTop + 1.5, w - 3., h - 3.5, 3.);
    // Off is lit from above and looks raised; on is darker at the top and looks pushed in.
    if (inOn)
        fillVertical(cr, inTop + 1.5, inTop + h - 2., rgb(48, 50, 54), rgb(70, 72, 78));
    else
        fillVertical(cr, inTop + 1.5, inTop + h - 2., rgb(100, 102, 108), rgb(44, 46, 50));
    // fillVertical kept the face's outline. Without this the lamp window's dark fill would cover
    // the face as well.
    cairo_new_path(cr);

    // Lamp window.
    const double lampX = 10.;
    const double lampY = inTop + 8.;
    roundedRect(cr, lampX, lampY, w - 20., 6., 2.);
    setColor(cr, rgb(14, 10, 8), 1.);
    cairo_fill(cr);
    if (inOn)
    {
        // The glow reaches three pixels past the window on all sides and is drawn before the lamp,
        // so it doesn't tint it.
        roundedRect(cr, lampX - 3., lampY - 3., w - 14., 12., 5.);
        setColor(cr, rgb(255, 140, 30), 0.22);
        cairo_fill(cr);
        roundedRect(cr, lampX + 1., lampY + 1., w - 22., 4., 1.5);
        cairo_pattern_t* lamp = cairo_pattern_create_linear(0., lampY, 0., lampY + 5.);
        addStops(lamp, rgb(255, 220, 120), rgb(255, 130, 20));
        cairo_set_source(cr, lamp);
        cairo_fill(cr);
        cairo_pattern_destroy(lamp);
    }
    else
    {
        roundedRect(cr, lampX + 1., lampY + 1., w - 22., 4., 1.5);
        setColor(cr, rgb(70, 38, 16), 1.);
        cairo_fill(cr);
    }
}

Surface drawSwitch()
{
    // Frame 0 is off and frame 1 is on. Only these two are painted, so a larger kButtonFrames
    // would leave transparent frames at the end until they are drawn here.
    Surface surface = newSurface(kSwitchWidth, kButtonFrames * kSwitchHeight);
    Context context(cairo_create(surface.get()));
    drawSwitchState(context.get(), 0., false);
    drawSwitchState(context.get(), kSwitchHeight, true);
    return surface;
}

void drawRatioFrame(cairo_t* cr, double inTop, int inPosition)
{
    const double segment = static_cast<double>(kRatioWidth) / kRatioPositions;
    roundedRect(cr, 0.5, inTop + 0.5, kRatioWidth - 1., kRatioHeight - 1., 5.);
    // The outline is kept and stroked below as a faint border.
    fillVertical(cr, inTop, inTop + kRatioHeight, rgb(6, 6, 8), rgb(22, 22, 25));
    cairo_set_line_width(cr, 1.);
    setColor(cr, rgb(255, 255, 255), 0.10);
    cairo_stroke(cr);

    for (int i = 0; i < kRatioPositions; ++i)
    {
        const double cx = segment * (i + 0.5);
        // The slider cap covers this position, so its unlit lamp and the divider on its left are
        // left out.
        if (i == inPosition) continue;
        cairo_arc(cr, cx, inTop + kRatioHeight / 2., 2.5, 0., 2. * kPi);
        setColor(cr, rgb(80, 46, 20), 1.);
        cairo_fill(cr);
        // The first position's left edge is the selector's own border and needs no divider.
        if (i > 0)
        {
            cairo_move_to(cr, segment * i + 0.5, inTop + 9.);
            cairo_line_to(cr, segment * i + 0.5, inTop + kRatioHeight - 9.);
            setColor(cr, rgb(255, 255, 255), 0.06);
            cairo_stroke(cr);
        }
    }

    // Raised slider cap over the chosen position, with its lamp lit and its number.
    const double capX = segment * inPosition + 2.;
    // The cap is inset two pixels on each side of its segment. With 38-pixel segments, position 3
    // has the segment from 114 to 152 and the cap from 116 to 150.
    const double capW = segment - 4.;
    roundedRect(cr, capX + 0.5, inTop + 3.5, capW, kRatioHeight - 5., 4.);
    setColor(cr, rgb(0, 0, 0), 0.6);
    cairo_fill(cr);
    roundedRect(cr, capX, inTop + 2.5, capW, kRatioHeight - 5.5, 4.);
    fillVertical(cr, inTop + 2.5, inTop + kRatioHeight - 3., rgb(120, 122, 128), rgb(52, 54, 58));
    setColor(cr, rgb(0, 0, 0), 0.6);
    // Strokes the cap's outline, which fillVertical left in place, with the one-pixel width set
    // for the border.
    cairo_stroke(cr);
    const double cx = segment * (inPosition + 0.5);
    cairo_arc(cr, cx, inTop + 9., 5., 0., 2. * kPi);
    setColor(cr, rgb(255, 140, 30), 0.25);
    cairo_fill(cr);
    cairo_arc(cr, cx, inTop + 9., 2.6, 0., 2. * kPi);
    setColor(cr, rgb(255, 190, 80), 1.);
    cairo_fill(cr);
    // Positions count from 0 inside the program but from 1 on the panel.
    text(cr, std::to_string(inPosition + 1), cx, inTop + 25., 10., true, rgb(20, 20, 22));
}

Surface drawRatio()
{
    Surface surface = newSurface(kRatioWidth, kRatioHeight * kRatioPositions);
    Context context(cairo_create(surface.get()));
    for (int position = 0; position < kRatioPositions; ++position)
        drawRatioFrame(context.get(), static_cast<double>(position) * kRatioHeight, position);
    return surface;
}

// One bar of 16 LEDs. The lit bar runs from amber at the right end (little reduction) to red at
// the left end (heavy reduction), since the editor lights it from the right.
Surface drawMeter(bool inLit)
{
    // Both versions use the same size and LED grid, so showing part of one over the other keeps
    // the LEDs aligned.
    Surface surface = newSurface(kMeterWidth, kMeterHeight);
    Context context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    // An opaque base, so the picture on top hides the one beneath it completely.
    cairo_rectangle(cr, 0., 0., kMeterWidth, kMeterHeight);
    setColor(cr, rgb(10, 10, 12), 1.);
    cairo_fill(cr);
    const double ledWidth = static_cast<double>(kMeterWidth) / kMeterLeds;
    for (int i = 0; i < kMeterLeds; ++i)
    {
        const double x = i * ledWidth + 2.;
        // Runs from 0 at the left LED to 1 at the right one, taking the colour from (255, 50, 30)
        // to (255, 200, 40). It needs at least two LEDs.
        const double t = static_cast<double>(i) / (kMeterLeds - 1);
        const Rgb hot{1., (50. + 150. * t) / 255., (30. + 10. * t) / 255.};
        if (inLit)
        {
            // The glow is 1.5 pixels wider than the LED on each side. In a 20-pixel cell it covers
            // 0.5 to 19.5, so it never reaches into the next LED's cell.
            roundedRect(cr, x - 1.5, 1.5, ledWidth - 1., kMeterHeight - 3., 3.);
            setColor(cr, hot, 0.3);
            cairo_fill(cr);
            roundedRect(cr, x, 3., ledWidth - 4., kMeterHeight - 6., 2.);
            cairo_pattern_t* led = cairo_pattern_create_linear(0., 3., 0., kMeterHeight - 3.);
            // The top of the LED is brighter than its base colour. Near the right end green would
            // pass 1, for example 0.78 + 0.35, so it is capped.
            cairo_pattern_add_color_stop_rgb(led, 0., 1., std::min(1., hot.g + 0.35),
                                             std::min(1., hot.b + 0.3));
            cairo_pattern_add_color_stop_rgb(led, 1., hot.r, hot.g, hot.b);
            cairo_set_source(cr, led);
            cairo_fill(cr);
        }
        else
        {
            roundedRect(cr, x, 3., ledWidth - 4., kMeterHeight - 6., 2.);
            fillVertical(cr, 3., kMeterHeight - 3., rgb(58, 30, 20), rgb(34, 18, 12));
            // Drops the LED outline kept by fillVertical; otherwise the faint highlight stroke
            // would trace it too.
            cairo_new_path(cr);
            cairo_move_to(cr, x + 2., 4.5);
            cairo_line_to(cr, x + ledWidth - 6., 4.5);
            cairo_set_line_width(cr, 1.);
            setColor(cr, rgb(255, 255, 255), 0.08);
            cairo_stroke(cr);
        }
    }
    return surface;
}

void drawPresetState(cairo_t* cr, double inTop, const std::string& inLabel, bool inPressed)
{
    const double w = kPresetWidth;
    const double h = kPresetHeight;
    roundedRect(cr, 0.5, inTop + 0.5, w - 1., h - 1., 4.);
    setColor(cr, rgb(6, 6, 8), 1.);
    cairo_fill(cr);
    roundedRect(cr, 1.5, inTop + 1.5, w - 3., h - 3.5, 3.);
    if (inPressed)
        fillVertical(cr, inTop, inTop + h, rgb(36, 37, 40), rgb(58, 60, 65));
    else
        fillVertical(cr, inTop, inTop + h, rgb(104, 106, 112), rgb(46, 48, 52));
    // Needed in both states: the fill above keeps its path, and the highlight stroke must not
    // outline the whole face.
    cairo_new_path(cr);
    if (!inPressed)
    {
        cairo_move_to(cr, 5., inTop + 2.5);
        cairo_line_to(cr, w - 5., inTop + 2.5);
        cairo_set_line_width(cr, 1.);
        setColor(cr, rgb(255, 255, 255), 0.25);
        cairo_stroke(cr);
    }
    // The label moves one pixel right and down with the pressed face. Its shadow shifts equally,
    // so the distance between them stays the same.
    const double shift = inPressed ? 1. : 0.;
    text(cr, inLabel, w / 2. + shift, inTop + 19. + shift, 13., true, rgb(0, 0, 0), Align::Centre, 0.6);
    text(cr, inLabel, w / 2. + shift, inTop + 18. + shift, 13., true,
         inPressed ? rgb(255, 170, 60) : rgb(230, 230, 234));
}

Surface drawPreset(const std::string& inLabel)
{
    // Same frame order as the switch: released on top, pressed below.
    Surface surface = newSurface(kPresetWidth, kButtonFrames * kPresetHeight);
    Context context(cairo_create(surface.get()));
    drawPresetState(context.get(), 0., inLabel, false);
    drawPresetState(context.get(), kPresetHeight, inLabel, true);
    return surface;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Draws the editor's eight pictures as PNG files."};
    std::string outDir;
    app.add_option("OUTDIR", outDir, "Folder that receives the PNG files")->required();
    // This macro returns from main by itself when the arguments are wrong or help is asked for, so
    // nothing is created or drawn then.
    CLI11_PARSE(app, argc, argv);

    const std::filesystem::path out(outDir);
    std::error_code error;
    // Also creates missing parent folders, and a folder that already exists is not an error.
    // Failures come back in the error code and don't throw.
    std::filesystem::create_directories(out, error);
    if (error)
    {
        std::cerr << "cannot create " << outDir << ": " << error.message() << '\n';
        return 1;
    }

    // The meters' lit picture goes into the file whose name ends in "_on" and the unlit one into
    // "_off"; the editor hands them to the meter the other way round, so the unlit picture fills
    // the bar at rest and the lit one grows from the right as the gain reduction grows.
    bool ok = true;
    // writePng stands to the left of the && so that it always runs: one failed picture doesn't
    // stop the rest, yet ok stays false. Each surface is freed at the end of its statement, so
    // only one is held at a time.
    ok = writePng(drawBackground(), out / "Grolt_simple_sfondo.png") && ok;
    ok = writePng(drawKnobStrip(), out / "Grolt_simple_knob.png") && ok;
    ok = writePng(drawSwitch(), out / "Grolt_simple_switch.png") && ok;
    ok = writePng(drawRatio(), out / "Grolt_simple_ratio.png") && ok;
    ok = writePng(drawMeter(false), out / "Grolt_GRmeter_off.png") && ok;
    ok = writePng(drawMeter(true), out / "Grolt_GRmeter_on.png") && ok;
    ok = writePng(drawPreset("Copy"), out / "Grolt_PresetPulsCopy.png") && ok;
    ok = writePng(drawPreset("Paste"), out / "Grolt_PresetPulsPaste.png") && ok;
    // A single failed picture is enough for a non-zero exit code, so a build step that runs this
    // program can notice it.
    return ok ? 0 : 1;
}
