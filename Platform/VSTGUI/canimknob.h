// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Bitmap knob: a vertical strip of pictures, one per position, turned by dragging.
#pragma once

#include "ccontrol.h"

namespace VSTGUI
{

class CAnimKnob : public CControl
{
public:
    // `inOffset` is accepted for compatibility and not used: the knob draws at its own rectangle.
    CAnimKnob(const CRect& inSize, IControlListener* inListener, int32_t inTag, int32_t inSubPixmaps,
              CCoord inHeightOfOneImage, CBitmap* inBackground, const CPoint& inOffset = CPoint(0, 0));

    void draw(CDrawContext* inContext) override;
    CMouseEventResult onMouseDown(CPoint& inWhere, const CButtonState& inButtons) override;
    CMouseEventResult onMouseUp(CPoint& inWhere, const CButtonState& inButtons) override;
    CMouseEventResult onMouseMoved(CPoint& inWhere, const CButtonState& inButtons) override;
    // Each notch moves the value by the wheel increment of the range, a tenth of it with
    // kZoomModifier held.
    bool onWheel(const CPoint& inWhere, const float& inDistance, const CButtonState& inButtons) override;

    int32_t getNumSubPixmaps() const { return m_nSubPixmaps; }
    CCoord getHeightOfOneImage() const { return m_dHeightOfOneImage; }
    // Index of the strip picture that shows the current value.
    int32_t getFrameIndex() const;

    // Ring drawn around the knob; invisible while its alpha is 0, which is how it starts.
    void setCoronaColor(const CColor& inColor) { m_CoronaColor = inColor; }
    CColor getCoronaColor() const { return m_CoronaColor; }

    // Pixels of vertical drag for the whole range, normally and with kZoomModifier held.
    static constexpr CCoord kDragPixelsForRange = 200.;
    static constexpr CCoord kZoomDragPixelsForRange = 2000.;

    bool isDragging() const { return m_bDragging; }

private:
    int32_t m_nSubPixmaps;
    CCoord m_dHeightOfOneImage;
    CPoint m_Offset;
    CColor m_CoronaColor = CColor(100, 100, 100, 0);

    bool m_bDragging = false;
    bool m_bZoom = false;
    CCoord m_dAnchorY = 0.;
    CCoord m_dLastY = 0.;
    float m_fAnchorValue = 0.f;
};

} // namespace VSTGUI
