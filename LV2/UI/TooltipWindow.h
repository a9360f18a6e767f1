// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The tooltip's X window: a small override-redirect window on the root, the text drawn with
// cairo, its name set to the text (so a window list, or a test, reads what it says). It lives on
// the UI's own X connection and goes before that connection closes; its calls are made inside
// the UI's error trap.
//
// Every call belongs to the UI thread.
#pragma once

#include <X11/Xlib.h>

#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace grolt::lv2::ui
{
class TooltipWindow
{
public:
    // `scale` is the UI's drawing scale: the text grows with it.
    TooltipWindow(Display* display, double scale);
    ~TooltipWindow();
    TooltipWindow(const TooltipWindow&) = delete;
    TooltipWindow& operator=(const TooltipWindow&) = delete;

    // Shows the text with its top-left corner near a point of the screen (kept on the screen);
    // a text or a place it already shows changes nothing.
    void show(const std::string& text, int rootX, int rootY);
    // Takes the window away; without `connected` (the X server is gone) only the memory of our
    // side is freed and nothing is asked of the server.
    void hide(bool connected = true);
    bool shown() const { return mWindow != 0; }
    Window window() const { return mWindow; }
    // Draws it again (the server asked, on Expose).
    void draw();

private:
    Display* mDisplay;
    double mScale;
    Window mWindow = 0;
    cairo_surface_t* mSurface = nullptr;
    std::string mText;
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
};
} // namespace grolt::lv2::ui
