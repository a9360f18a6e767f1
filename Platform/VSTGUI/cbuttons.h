// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Two-state and momentary bitmap buttons. Both draw the upper half of their picture while the
// value is below the maximum and the lower half at the maximum (or, for the momentary button,
// while it is held down with the pointer inside it).
#pragma once

#include "ccontrol.h"

namespace VSTGUI
{

// Toggles between minimum and maximum on each left press.
class COnOffButton : public CControl
{
public:
    COnOffButton(const CRect& inSize, IControlListener* inListener = nullptr, int32_t inTag = -1,
                 CBitmap* inBackground = nullptr, int32_t inStyle = 0);

    void draw(CDrawContext* inContext) override;
    CMouseEventResult onMouseDown(CPoint& inWhere, const CButtonState& inButtons) override;
    // Up switches on, down switches off.
    bool onWheel(const CPoint& inWhere, const float& inDistance, const CButtonState& inButtons) override;

    int32_t getStyle() const { return m_nStyle; }

private:
    int32_t m_nStyle;
};

// Reports the maximum and then the minimum when it is released with the pointer inside it;
// released outside it reports nothing.
class CKickButton : public CControl
{
public:
    CKickButton(const CRect& inSize, IControlListener* inListener, int32_t inTag, CCoord inHeightOfOneImage,
                CBitmap* inBackground, const CPoint& inOffset = CPoint(0, 0));

    void draw(CDrawContext* inContext) override;
    CMouseEventResult onMouseDown(CPoint& inWhere, const CButtonState& inButtons) override;
    CMouseEventResult onMouseUp(CPoint& inWhere, const CButtonState& inButtons) override;
    CMouseEventResult onMouseMoved(CPoint& inWhere, const CButtonState& inButtons) override;

    CCoord getHeightOfOneImage() const { return m_dHeightOfOneImage; }
    // Held down with the pointer inside: shows its pressed picture.
    bool isPressed() const { return m_bPressed; }

private:
    void setPressed(bool inPressed);

    CCoord m_dHeightOfOneImage;
    CPoint m_Offset;
    bool m_bTracking = false;
    bool m_bPressed = false;
};

} // namespace VSTGUI
