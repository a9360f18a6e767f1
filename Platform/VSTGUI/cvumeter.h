// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// LED bar meter made of two pictures of the same size: the lit part comes from the "on"
// picture, the rest from the "off" picture.
#pragma once

#include "ccontrol.h"

namespace VSTGUI
{

class CVuMeter : public CControl
{
public:
    CVuMeter(const CRect& inSize, CBitmap* inOnBitmap, CBitmap* inOffBitmap, int32_t inNbLed,
             int32_t inStyle = kVertical);
    ~CVuMeter() override;

    // Called once per redraw, and that is where the shown value moves: it rises to the value at
    // once and falls by at most the decrease step.
    void draw(CDrawContext* inContext) override;

    void setDecreaseStepValue(float inStep) { m_fDecreaseStep = inStep; }
    float getDecreaseStepValue() const { return m_fDecreaseStep; }
    void setNbLed(int32_t inNbLed) { m_nNbLed = inNbLed; }
    int32_t getNbLed() const { return m_nNbLed; }
    int32_t getStyle() const { return m_nStyle; }
    void setOnBitmap(CBitmap* inBitmap);
    CBitmap* getOnBitmap() const { return m_pOnBitmap; }
    void setOffBitmap(CBitmap* inBitmap);
    CBitmap* getOffBitmap() const { return m_pOffBitmap; }

    // The value on screen, normalized 0 ... 1, as the last redraw left it.
    float getDisplayedValue() const { return m_fDisplayed; }
    // Number of LEDs lit for the value on screen: floor(LEDs x shown + 0.5).
    int32_t getNbLedOn() const;

    // For a caller that redraws only what changes, once per period of its own (a timer tick):
    // true when the next redraw would light another number of LEDs than the screen shows, or a
    // redraw is pending already. Otherwise the shown value takes the step that redraw would
    // have taken, so the falls that follow are the same as if the meter had been drawn; a redraw
    // before the next call (another part of the window drawn over it) then takes no step of its own.
    bool needsRedraw();

private:
    // Where the next redraw puts the shown value, and the LEDs a shown value lights.
    float nextDisplayed() const;
    int32_t ledsFor(float inShown) const;
    // Takes the shown value as on screen and tells whether the value itself is there yet.
    void show(float inShown);

    CBitmap* m_pOnBitmap;
    CBitmap* m_pOffBitmap;
    int32_t m_nNbLed;
    int32_t m_nStyle;
    float m_fDecreaseStep = 0.1f;
    float m_fDisplayed = 0.f;
    // needsRedraw took this period's step without drawing.
    bool m_bStepTaken = false;
};

} // namespace VSTGUI
