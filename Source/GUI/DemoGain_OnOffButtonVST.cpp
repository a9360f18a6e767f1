// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "DemoGain_OnOffButtonVST.h"

#include "cdrawcontext.h"

// A two-state button whose inert flag, set by setInert, makes draw paint the toolkit's usual
// picture at reduced opacity.
DemoGain_OnOffButtonVST::DemoGain_OnOffButtonVST(const VSTGUI::CRect& inSize,
                                                 VSTGUI::IControlListener* inListener, long inTag,
                                                 VSTGUI::CBitmap* inBackground, int inStyle)
    : DemoGain_HostControl<VSTGUI::COnOffButton>(inSize, inListener, static_cast<int32_t>(inTag),
                                                 inBackground, inStyle)
{
}

void DemoGain_OnOffButtonVST::setInert(bool inInert)
{
    // Repeating the current state costs no redraw.
    if (inInert == m_bInert) return;
    m_bInert = inInert;
    setMouseEnabled(!inInert);
    invalid();
}

void DemoGain_OnOffButtonVST::draw(VSTGUI::CDrawContext* inContext)
{
    if (!m_bInert)
    {
        VSTGUI::COnOffButton::draw(inContext);
        return;
    }
    const float alpha = inContext->getGlobalAlpha();
    // Multiplies the alpha already in force instead of replacing it: 0.5 becomes 0.5 * 0.35 =
    // 0.175.
    inContext->setGlobalAlpha(alpha * kInertAlpha);
    VSTGUI::COnOffButton::draw(inContext);
    // The context outlives this call, so without this whatever is drawn next would be faded too.
    inContext->setGlobalAlpha(alpha);
}
