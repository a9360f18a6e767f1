// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "TooltipWindow.h"

#include <X11/Xatom.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace grolt::lv2::ui
{
namespace
{
// Measures a text, fits a window around it and paints it through a cairo surface. The first show
// creates the window and surface; later ones move and resize them until hide drops both. show
// records the text and size in members, and draw paints from those alone, so it can be repeated
// without new arguments.
constexpr double kFontSize = 11.0;
constexpr double kPadding = 4.0;

// Used for both measuring and painting, so the window's size matches the text drawn in it.
void setFont(cairo_t* cr, double scale)
{
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kFontSize * scale);
}
} // namespace

// A zero, negative or NaN scale fails the comparison and becomes 1.
TooltipWindow::TooltipWindow(Display* display, double scale)
    : mDisplay(display), mScale(scale > 0.0 ? scale : 1.0)
{
}

TooltipWindow::~TooltipWindow()
{
    // The owner hides it first (and says whether the server is still there).
    if (mWindow) hide();
}

void TooltipWindow::show(const std::string& text, int rootX, int rootY)
{
    if (!mDisplay) return;
    // The text's size, measured on a scratch image.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    setFont(cr, mScale);
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_font_extents_t font{};
    cairo_font_extents(cr, &font);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    // Rounded up so no fraction is cut off: an advance of 60.2 at scale 1 gives 68.2, so 69
    // pixels.
    const int width = int(std::ceil(extents.x_advance + 2.0 * kPadding * mScale));
    const int height = int(std::ceil(font.ascent + font.descent + 2.0 * kPadding * mScale));

    const int screen = DefaultScreen(mDisplay);
    // The inner max keeps clamp's upper bound from going below 0 when the text is wider than the
    // screen. At 1920 pixels, a 100-pixel window asked for at 1900 lands at 1820.
    const int x = std::clamp(rootX, 0, std::max(0, DisplayWidth(mDisplay, screen) - width));
    const int y = std::clamp(rootY, 0, std::max(0, DisplayHeight(mDisplay, screen) - height));
    // Compares the clamped place, so movement beyond the screen's edge sends no requests.
    if (mWindow && text == mText && x == mX && y == mY) return;

    if (!mWindow)
    {
        XSetWindowAttributes attributes{};
        // Keeps the window manager from placing or decorating the window, and lets the map below
        // take effect without it.
        attributes.override_redirect = True;
        attributes.background_pixel = WhitePixel(mDisplay, screen);
        attributes.event_mask = ExposureMask;
        mWindow = XCreateWindow(mDisplay, RootWindow(mDisplay, screen), x, y, unsigned(width),
                                unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        const Atom type = XInternAtom(mDisplay, "_NET_WM_WINDOW_TYPE", False);
        const Atom tooltip = XInternAtom(mDisplay, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
        XChangeProperty(mDisplay, mWindow, type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&tooltip), 1);
        mSurface =
            cairo_xlib_surface_create(mDisplay, mWindow, DefaultVisual(mDisplay, screen), width, height);
        XMapRaised(mDisplay, mWindow);
    }
    else
    {
        XMoveResizeWindow(mDisplay, mWindow, x, y, unsigned(width), unsigned(height));
        // cairo doesn't notice the window's resize; without this it would go on drawing to the old
        // bounds.
        cairo_xlib_surface_set_size(mSurface, width, height);
    }
    // These must be set before draw(), which reads the text and size from them.
    mText = text;
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    XStoreName(mDisplay, mWindow, mText.c_str());
    draw();
    XFlush(mDisplay);
}

void TooltipWindow::draw()
{
    // A late Expose can arrive after hide() has dropped the surface.
    if (!mSurface) return;
    cairo_t* cr = cairo_create(mSurface);
    cairo_set_source_rgb(cr, 1.0, 1.0, 0.88);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
    cairo_set_line_width(cr, mScale);
    // Inset by half the line width so the whole stroke stays inside: at scale 2 the 2-pixel line
    // is centred 1 pixel in.
    cairo_rectangle(cr, 0.5 * mScale, 0.5 * mScale, mWidth - mScale, mHeight - mScale);
    cairo_stroke(cr);
    setFont(cr, mScale);
    cairo_font_extents_t font{};
    cairo_font_extents(cr, &font);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    // cairo places text by its baseline, so the ascent is added to the top padding.
    cairo_move_to(cr, kPadding * mScale, kPadding * mScale + font.ascent);
    cairo_show_text(cr, mText.c_str());
    cairo_destroy(cr);
    cairo_surface_flush(mSurface);
}

void TooltipWindow::hide(bool connected)
{
    // cairo's device for the X connection is shared with the UI's own window, which finishes it
    // when the connection closes; the tooltip only lets go of its surface.
    if (mSurface) cairo_surface_destroy(std::exchange(mSurface, nullptr));
    if (mWindow && connected)
    {
        XDestroyWindow(mDisplay, mWindow);
        XFlush(mDisplay);
    }
    // Cleared even when disconnected, so the destructor skips its own hide(), which would assume a
    // live server.
    mWindow = 0;
    mText.clear();
}
} // namespace grolt::lv2::ui
