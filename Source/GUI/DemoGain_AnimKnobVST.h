// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The editor's bitmap knob, host-aware, with the host's highlight shown as a coloured ring.
#pragma once

#include "DemoGain_HostControl.h"
#include "canimknob.h"

class DemoGain_AnimKnobVST : public DemoGain_HostControl<VSTGUI::CAnimKnob>
{
public:
    DemoGain_AnimKnobVST(const VSTGUI::CRect& inSize, VSTGUI::IControlListener* inListener, long inTag,
                         int inSubPixmaps, double inHeightOfOneImage, VSTGUI::CBitmap* inBackground,
                         const VSTGUI::CPoint& inOffset);

    void setHighLite(bool inHighLite) { m_bHighLite = inHighLite; }
    bool getHighLite() const { return m_bHighLite; }

    // The strip picture as the toolkit draws it; while highlighted, a ring of the corona colour
    // around it, and no ring otherwise whatever the corona colour is.
    void draw(VSTGUI::CDrawContext* inContext) override;

    static constexpr VSTGUI::CCoord kHighLiteRingWidth = 3.;

private:
    bool m_bHighLite = false;
};
