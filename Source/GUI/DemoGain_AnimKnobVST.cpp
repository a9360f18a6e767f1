// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "DemoGain_AnimKnobVST.h"

#include "cdrawcontext.h"

DemoGain_AnimKnobVST::DemoGain_AnimKnobVST(const VSTGUI::CRect& inSize, VSTGUI::IControlListener* inListener,
                                           long inTag, int inSubPixmaps, double inHeightOfOneImage,
                                           VSTGUI::CBitmap* inBackground, const VSTGUI::CPoint& inOffset)
    : DemoGain_HostControl<VSTGUI::CAnimKnob>(inSize, inListener, static_cast<int32_t>(inTag), inSubPixmaps,
                                              inHeightOfOneImage, inBackground, inOffset)
{
}

void DemoGain_AnimKnobVST::draw(VSTGUI::CDrawContext* inContext)
{
    // The toolkit draws its own thin ring whenever the corona colour is visible; the ring here is
    // tied to the highlight flag instead, so the toolkit's is kept out of the picture.
    const VSTGUI::CColor corona = getCoronaColor();
    setCoronaColor(VSTGUI::CColor(corona.red, corona.green, corona.blue, 0));
    VSTGUI::CAnimKnob::draw(inContext);
    setCoronaColor(corona);

    if (!m_bHighLite || corona.alpha == 0) return;
    VSTGUI::CRect ring = getViewSize();
    ring.inset(kHighLiteRingWidth / 2., kHighLiteRingWidth / 2.);
    inContext->setLineWidth(kHighLiteRingWidth);
    inContext->setFrameColor(corona);
    inContext->drawEllipse(ring, VSTGUI::kDrawStroked);
    inContext->setLineWidth(1.);
}
