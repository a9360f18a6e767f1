// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The UI's tooltip, without the window system: which control it is about, when it shows and
// where, and its text, the control's name and value in units from the host's unit table. The
// editor's own face (its value display and its drawing) stays as it is; the tooltip is a small
// window of the UI's own above it.
//
// Every call belongs to the UI thread.
#pragma once

#include "grolt/host/ParameterTable.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace grolt::lv2::ui
{
// "Attack 10.2 ms", "Ratio 5 (Late, firm)", "Mix (dry) 30.0 %", "HP On". On a mono track the
// stereo link does nothing, and says so.
std::string tooltipText(const host::ParameterUnit& unit, double normalized, bool mono);

class Tooltip
{
public:
    // How long the pointer stays over a control before its tooltip shows.
    static constexpr uint32_t kDelayMilliseconds = 500;

    // The pointer moved: `over` is the identifier of the control under it (empty for none);
    // x and y are where it is on the screen; `now` a millisecond clock.
    void pointer(std::string_view over, double x, double y, uint32_t now);
    // A press: on a control it shows that control's tooltip at once and keeps it, following the
    // pointer, until the release (a drag); anywhere else it takes the tooltip away.
    void press(std::string_view over, double x, double y, uint32_t now);
    void release(std::string_view over, double x, double y, uint32_t now);
    // The pointer left the window: gone, unless a drag holds it.
    void leave();

    // Whether it shows at this time.
    bool update(uint32_t now);
    bool visible() const { return mShown; }
    bool dragging() const { return mDragging; }
    // The control it is about, and the pointer's place when it showed (or the drag's latest).
    const std::string& control() const { return mOver; }
    double x() const { return mX; }
    double y() const { return mY; }

private:
    void hide();

    std::string mOver;
    uint32_t mSince = 0;
    bool mShown = false;
    bool mDragging = false;
    double mX = 0.0;
    double mY = 0.0;
};
} // namespace grolt::lv2::ui
