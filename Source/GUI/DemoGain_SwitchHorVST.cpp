// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "DemoGain_SwitchHorVST.h"

// Builds the switch by handing its arguments, in order, to the host-aware base, and adds no state
// of its own. Only the tag is converted: long is 64 bits on macOS, so a tag must fit in int32_t to
// keep its value.
DemoGain_SwitchHorVST::DemoGain_SwitchHorVST(const VSTGUI::CRect& inSize,
                                             VSTGUI::IControlListener* inListener, long inTag,
                                             int inSubPixmaps, double inHeightOfOneImage, int inMaxPositions,
                                             VSTGUI::CBitmap* inBackground, const VSTGUI::CPoint& inOffset)
    : DemoGain_HostControl<VSTGUI::CHorizontalSwitch>(inSize, inListener, static_cast<int32_t>(inTag),
                                                      inSubPixmaps, inHeightOfOneImage, inMaxPositions,
                                                      inBackground, inOffset)
{
}
