// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The editor's multi-position switch (the ratio selector), host-aware.
#pragma once

#include "DemoGain_HostControl.h"
#include "chorizontalswitch.h"

// Adds only a constructor; all other behaviour comes from the base template instantiated on
// CHorizontalSwitch.
class DemoGain_SwitchHorVST : public DemoGain_HostControl<VSTGUI::CHorizontalSwitch>
{
public:
    // inTag reaches the base as int32_t, so it must fit.
    DemoGain_SwitchHorVST(const VSTGUI::CRect& inSize, VSTGUI::IControlListener* inListener, long inTag,
                          int inSubPixmaps, double inHeightOfOneImage, int inMaxPositions,
                          VSTGUI::CBitmap* inBackground, const VSTGUI::CPoint& inOffset);
};
