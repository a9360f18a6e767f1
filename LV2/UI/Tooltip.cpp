// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "Tooltip.h"

namespace grolt::lv2::ui
{
std::string tooltipText(const host::ParameterUnit& unit, double normalized, bool mono)
{
    const std::string name(unit.name);
    if (mono && unit.stereoOnly) return name + ": no effect on a mono track";
    const std::string value = unit.formatNormalized(normalized);
    if (unit.kind == host::UnitKind::Enumeration)
    {
        // The curve's label starts with its number: "5 Late, firm" reads "Ratio 5 (Late, firm)".
        const size_t space = value.find(' ');
        if (space != std::string::npos)
            return name + " " + value.substr(0, space) + " (" + value.substr(space + 1) + ")";
    }
    return name + " " + value;
}

void Tooltip::hide()
{
    mShown = false;
}

void Tooltip::pointer(std::string_view over, double x, double y, uint32_t now)
{
    if (mDragging)
    {
        mX = x;
        mY = y;
        return;
    }
    if (over == mOver)
    {
        // It shows where the pointer is when the wait is over, and stays there.
        if (!mShown)
        {
            mX = x;
            mY = y;
        }
        return;
    }
    hide();
    mOver = over;
    mSince = now;
    mX = x;
    mY = y;
}

void Tooltip::press(std::string_view over, double x, double y, uint32_t now)
{
    mOver = over;
    mSince = now;
    mX = x;
    mY = y;
    mDragging = !mOver.empty();
    mShown = mDragging;
}

void Tooltip::release(std::string_view over, double x, double y, uint32_t now)
{
    if (!mDragging) return;
    mDragging = false;
    // Let go over the control: it goes on showing, as for a hover.
    if (over == mOver) return;
    hide();
    mOver = over;
    mSince = now;
    mX = x;
    mY = y;
}

void Tooltip::leave()
{
    if (mDragging) return;
    hide();
    mOver.clear();
}

bool Tooltip::update(uint32_t now)
{
    if (!mShown && !mOver.empty() && uint32_t(now - mSince) >= kDelayMilliseconds) mShown = true;
    return mShown;
}
} // namespace grolt::lv2::ui
