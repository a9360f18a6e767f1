// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// What the UI makes of the window system's input and of the screen it draws on, kept apart from
// the X calls so it can be checked on its own: X buttons and modifier keys as the toolkit's
// mouse conventions (NSView.h button bits), double clicks, and the drawing scale.
#pragma once

#include <cstdint>
#include <optional>

namespace grolt::lv2::ui
{
// X's button numbers and state bits (X.h), restated so this header needs no X headers.
namespace xinput
{
inline constexpr unsigned kButton1 = 1; // left
inline constexpr unsigned kButton2 = 2; // middle
inline constexpr unsigned kButton3 = 3; // right
inline constexpr unsigned kShiftMask = 1u << 0;
inline constexpr unsigned kControlMask = 1u << 2;
inline constexpr unsigned kMod1Mask = 1u << 3; // Alt
inline constexpr unsigned kMod4Mask = 1u << 6; // Super
inline constexpr unsigned kButton1Mask = 1u << 8;
inline constexpr unsigned kButton2Mask = 1u << 9;
inline constexpr unsigned kButton3Mask = 1u << 10;
} // namespace xinput

// The modifier keys of an X state as toolkit bits: Shift is shift, Ctrl the toolkit's control
// (dragging with it is the fine drag), Alt is alt (Alt-click resets a knob), Super the toolkit's
// fourth modifier.
int32_t toolkitModifiers(unsigned state);
// The buttons an X state holds, as toolkit bits.
int32_t toolkitHeldButtons(unsigned state);
// The toolkit bit of one X button, 0 for the wheel and the rest.
int32_t toolkitButton(unsigned button);

// X reports each notch of the scroll wheel as a press of button 4 (up) or 5 (down): +1 or -1
// notches, 0 for every other button (the horizontal wheel's 6 and 7 included).
double wheelNotches(unsigned button);

// A press: the pressed button and the modifiers held (X reports the state before the press).
int32_t pressButtons(unsigned button, unsigned state);
// A release: the button let go, as the toolkit expects it on its mouse up, and the modifiers.
int32_t releaseButtons(unsigned button, unsigned state);
// A move: whatever buttons are held, and the modifiers.
int32_t motionButtons(unsigned state);

// Tells a second press of the same button, soon and close to the first, as a double click.
class DoubleClicks
{
public:
    static constexpr uint32_t kMaxMilliseconds = 400;
    static constexpr int kMaxDistance = 4;

    // True when this press makes a double click. A third press starts afresh.
    bool press(unsigned button, uint32_t timeMilliseconds, int x, int y);

private:
    bool mHavePrevious = false;
    unsigned mButton = 0;
    uint32_t mTime = 0;
    int mX = 0;
    int mY = 0;
};

// What the host, the desktop and the X server say about the screen.
struct ScaleHints
{
    // The host's ui:scaleFactor option.
    std::optional<double> hostScale;
    // The desktop's scale for its programs (desktopScale below).
    std::optional<double> desktopScale;
    // The Xft.dpi resource of the X server.
    std::optional<double> resourceDpi;
    // The screen's size in pixels and millimetres, as a DPI.
    std::optional<double> screenDpi;
};

inline constexpr double kMinScale = 1.0;
inline constexpr double kMaxScale = 4.0;

// The drawing scale, in the range grolt editor --scale takes: the host's factor as given (it
// knows best), else the desktop's, else the DPI against 96 in half steps, from the resource
// before the screen's size (which many servers report only roughly). 1 when nothing usable is
// known.
double chooseScale(const ScaleHints& hints);
// The scale the desktop asks its programs to draw at, from the environment as the toolkits read
// it: GDK_SCALE, then QT_SCALE_FACTOR, then the first of QT_SCREEN_SCALE_FACTORS ("2" or
// "name=2", separated by ';'). None when none of them holds a positive number.
using EnvironmentLookup = const char* (*)(const char* name);
std::optional<double> desktopScale(EnvironmentLookup lookup);
// The DPI of a screen of this size, or none when the size says nothing.
std::optional<double> screenDpi(int pixels, int millimetres);
} // namespace grolt::lv2::ui
