// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "DemoGain_OnOffButtonVST.h"

DemoGain_OnOffButtonVST::DemoGain_OnOffButtonVST(const VSTGUI::CRect& inSize,
                                                 VSTGUI::IControlListener* inListener, long inTag,
                                                 VSTGUI::CBitmap* inBackground, int inStyle)
    : DemoGain_HostControl<VSTGUI::COnOffButton>(inSize, inListener, static_cast<int32_t>(inTag),
                                                 inBackground, inStyle)
{
}
