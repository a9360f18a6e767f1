// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The editor's LED meters. They take no events; they carry the container and an identifier
// like the other controls so the view can treat all its children alike.
#pragma once

#include "AAX_IViewContainer.h"
#include "cvumeter.h"

class DemoGain_VuMeterVST : public VSTGUI::CVuMeter
{
public:
    DemoGain_VuMeterVST(const VSTGUI::CRect& inSize, VSTGUI::CBitmap* inOnBitmap,
                        VSTGUI::CBitmap* inOffBitmap, int inNbLed, int inStyle);

    void SetViewContainer(AAX_IViewContainer* inViewContainer) { m_pViewContainer = inViewContainer; }
    // The string is not copied; it must outlive the meter.
    void SetParamID(const char* inParamID) { m_pParamID = inParamID; }
    AAX_IViewContainer* GetViewContainer() const { return m_pViewContainer; }
    const char* GetParamID() const { return m_pParamID; }
    const char* getAccessibilityIdentifier() const override { return m_pParamID; }

private:
    AAX_IViewContainer* m_pViewContainer = nullptr;
    const char* m_pParamID = nullptr;
};
