// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "DemoGain_VuMeterVST.h"

// Hands its arguments unchanged to CVuMeter; the view container and the identifier stay null until
// their setters are called.
DemoGain_VuMeterVST::DemoGain_VuMeterVST(const VSTGUI::CRect& inSize, VSTGUI::CBitmap* inOnBitmap,
                                         VSTGUI::CBitmap* inOffBitmap, int inNbLed, int inStyle)
    : VSTGUI::CVuMeter(inSize, inOnBitmap, inOffBitmap, inNbLed, inStyle)
{
}
