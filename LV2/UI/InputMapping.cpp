// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "InputMapping.h"

#include "NSView.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace grolt::lv2::ui
{
// Turns X button numbers and state masks into toolkit bits, spots double clicks and settles on a
// drawing scale. The press, release and motion functions combine a button source with
// toolkitModifiers; only motion takes its buttons from the state. On the scale side, desktopScale
// and screenDpi yield optional values, and chooseScale ranks such hints. Only DoubleClicks keeps
// state between calls.
int32_t toolkitModifiers(unsigned state)
{
    int32_t bits = 0;
    if (state & xinput::kShiftMask) bits |= kNSViewShift;
    if (state & xinput::kControlMask) bits |= kNSViewControl;
    if (state & xinput::kMod1Mask) bits |= kNSViewAlt;
    if (state & xinput::kMod4Mask) bits |= kNSViewApple;
    return bits;
}

int32_t toolkitHeldButtons(unsigned state)
{
    int32_t bits = 0;
    if (state & xinput::kButton1Mask) bits |= kNSViewLeftButton;
    if (state & xinput::kButton2Mask) bits |= kNSViewMiddleButton;
    if (state & xinput::kButton3Mask) bits |= kNSViewRightButton;
    return bits;
}

int32_t toolkitButton(unsigned button)
{
    switch (button)
    {
    case xinput::kButton1:
        return kNSViewLeftButton;
    case xinput::kButton2:
        return kNSViewMiddleButton;
    case xinput::kButton3:
        return kNSViewRightButton;
    default:
        return 0;
    }
}

double wheelNotches(unsigned button)
{
    return button == 4 ? 1.0 : button == 5 ? -1.0 : 0.0;
}

int32_t pressButtons(unsigned button, unsigned state)
{
    return toolkitButton(button) | toolkitModifiers(state);
}

int32_t releaseButtons(unsigned button, unsigned state)
{
    // X's state on a release still includes the button being let go, and any others held, so the
    // bit comes from the button number alone.
    return toolkitButton(button) | toolkitModifiers(state);
}

int32_t motionButtons(unsigned state)
{
    return toolkitHeldButtons(state) | toolkitModifiers(state);
}

// Limits are inclusive and distance is checked per axis. A time of 100 after 4294967040 wraps to a
// gap of 356 ms and still counts.
bool DoubleClicks::press(unsigned button, uint32_t timeMilliseconds, int x, int y)
{
    // X times are 32-bit milliseconds and wrap; the difference does the right thing.
    const bool isDouble = mHavePrevious && button == mButton &&
                          uint32_t(timeMilliseconds - mTime) <= kMaxMilliseconds &&
                          std::abs(x - mX) <= kMaxDistance && std::abs(y - mY) <= kMaxDistance;
    // A double uses up the pair: presses at 0, 200 and 400 ms give single, double, single. A
    // failed match becomes the new first press.
    mHavePrevious = !isDouble;
    mButton = button;
    mTime = timeMilliseconds;
    mX = x;
    mY = y;
    return isDouble;
}

namespace
{
bool usable(const std::optional<double>& value)
{
    return value && std::isfinite(*value) && *value > 0.0;
}

double fromDpi(double dpi)
{
    // Rounds to the nearest half: 120 DPI gives 2.5, rounded to 3, so 1.5; 60 DPI gives 0.5,
    // clamped to 1.
    return std::clamp(std::round(dpi / 96.0 * 2.0) / 2.0, kMinScale, kMaxScale);
}
} // namespace

double chooseScale(const ScaleHints& hints)
{
    // Explicit factors are clamped but not rounded: 1.3 stays 1.3, and 0.5 becomes 1 without
    // trying later hints.
    if (usable(hints.hostScale)) return std::clamp(*hints.hostScale, kMinScale, kMaxScale);
    if (usable(hints.desktopScale)) return std::clamp(*hints.desktopScale, kMinScale, kMaxScale);
    if (usable(hints.resourceDpi)) return fromDpi(*hints.resourceDpi);
    if (usable(hints.screenDpi)) return fromDpi(*hints.screenDpi);
    return kMinScale;
}

namespace
{
// A whole text that is a positive finite number.
std::optional<double> positiveNumber(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts "inf" and stops quietly at trailing text, so finiteness and the end
    // position are checked too: "2x" is rejected.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        !(value > 0.0))
        return std::nullopt;
    return value;
}
} // namespace

std::optional<double> desktopScale(EnvironmentLookup lookup)
{
    if (!lookup) return std::nullopt;
    for (const char* name : {"GDK_SCALE", "QT_SCALE_FACTOR"})
        if (const char* value = lookup(name))
            if (const auto scale = positiveNumber(value)) return scale;
    if (const char* list = lookup("QT_SCREEN_SCALE_FACTORS"))
    {
        std::string_view first(list);
        // "A=2;B=1.5" is cut to "A=2", then to "2". Later entries are not tried if the first is
        // unusable.
        first = first.substr(0, first.find(';'));
        if (const size_t equals = first.rfind('='); equals != std::string_view::npos)
            first.remove_prefix(equals + 1);
        return positiveNumber(first);
    }
    return std::nullopt;
}

std::optional<double> screenDpi(int pixels, int millimetres)
{
    if (pixels <= 0 || millimetres <= 0) return std::nullopt;
    // Both sizes must be of the same axis: 1920 pixels over 508 mm give 96.
    return double(pixels) * 25.4 / double(millimetres);
}
} // namespace grolt::lv2::ui
