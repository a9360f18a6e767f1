// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The editor's two-state buttons, host-aware. The toolkit's button never asks for a reset, so
// an alt-click toggles it like any other click.
#pragma once

#include "DemoGain_HostControl.h"
#include "cbuttons.h"

class DemoGain_OnOffButtonVST : public DemoGain_HostControl<VSTGUI::COnOffButton>
{
public:
    DemoGain_OnOffButtonVST(const VSTGUI::CRect& inSize, VSTGUI::IControlListener* inListener, long inTag,
                            VSTGUI::CBitmap* inBackground, int inStyle);

    // A switch that can do nothing here (the stereo link on a mono track): it takes no mouse
    // and is drawn faded over the background, so it does not look like one that works.
    void setInert(bool inInert);
    bool isInert() const { return m_bInert; }
    void draw(VSTGUI::CDrawContext* inContext) override;

    static constexpr float kInertAlpha = 0.35f;

private:
    bool m_bInert = false;
};
