// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The editor's momentary buttons (preset copy and paste), host-aware. Their identifiers name no
// parameter, so a host lets their presses through.
#pragma once

#include "DemoGain_HostControl.h"
#include "cbuttons.h"

class DemoGain_KickButtonVST : public DemoGain_HostControl<VSTGUI::CKickButton>
{
public:
    DemoGain_KickButtonVST(const VSTGUI::CRect& inSize, VSTGUI::IControlListener* inListener, long inTag,
                           double inHeightOfOneImage, VSTGUI::CBitmap* inBackground,
                           const VSTGUI::CPoint& inOffset);
};
