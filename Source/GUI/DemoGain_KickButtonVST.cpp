// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "DemoGain_KickButtonVST.h"

// Passes everything to the toolkit's kick button through the host-aware base, narrowing the tag to
// 32 bits; until SetViewContainer and SetParamID have both run, presses go straight to the
// toolkit.
DemoGain_KickButtonVST::DemoGain_KickButtonVST(const VSTGUI::CRect& inSize,
                                               VSTGUI::IControlListener* inListener, long inTag,
                                               double inHeightOfOneImage, VSTGUI::CBitmap* inBackground,
                                               const VSTGUI::CPoint& inOffset)
    : DemoGain_HostControl<VSTGUI::CKickButton>(inSize, inListener, static_cast<int32_t>(inTag),
                                                inHeightOfOneImage, inBackground, inOffset)
{
}
