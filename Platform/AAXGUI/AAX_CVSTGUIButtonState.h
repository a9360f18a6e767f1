// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// One mouse event's buttons and modifier keys in both conventions: the host's modifier set
// and the toolkit's button state, each completed with what the other one knows.
#pragma once

#include "AAX_IViewContainer.h"
#include "cbuttonstate.h"

#include <cstdint>

class AAX_CVSTGUIButtonState
{
public:
    // The host set is the event's toolkit bits translated, plus whatever the container reports
    // held (asked only when there is a container); the toolkit state is the event's own plus the
    // host set translated back.
    AAX_CVSTGUIButtonState(const VSTGUI::CButtonState& inButtonState, AAX_IViewContainer* inViewContainer);

    // AAX_EModifiers bits, as the container's HandleParameterMouse* calls take them.
    uint32_t GetModifiers() const { return mModifiers; }
    const VSTGUI::CButtonState& GetButtonState() const { return mButtonState; }

    // The translation both ways: shift <-> Shift, control <-> Command, apple <-> Control,
    // alt <-> Option, right button <-> secondary button. Other bits have no counterpart.
    static uint32_t ToModifiers(int32_t inToolkitButtons);
    static int32_t ToToolkitButtons(uint32_t inModifiers);

private:
    uint32_t mModifiers = 0;
    VSTGUI::CButtonState mButtonState;
};
