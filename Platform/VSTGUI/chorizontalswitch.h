// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Multi-position switch laid out from left to right; each position shows one strip picture.
#pragma once

#include "ccontrol.h"

namespace VSTGUI
{

class CHorizontalSwitch : public CControl
{
public:
    CHorizontalSwitch(const CRect& inSize, IControlListener* inListener, int32_t inTag, int32_t inSubPixmaps,
                      CCoord inHeightOfOneImage, int32_t inMaxPositions, CBitmap* inBackground,
                      const CPoint& inOffset = CPoint(0, 0));

    void draw(CDrawContext* inContext) override;
    CMouseEventResult onMouseDown(CPoint& inWhere, const CButtonState& inButtons) override;
    CMouseEventResult onMouseUp(CPoint& inWhere, const CButtonState& inButtons) override;
    CMouseEventResult onMouseMoved(CPoint& inWhere, const CButtonState& inButtons) override;
    // Each notch moves one position, up to the right; a value between positions starts from
    // the one it shows.
    bool onWheel(const CPoint& inWhere, const float& inDistance, const CButtonState& inButtons) override;

    int32_t getNumSubPixmaps() const { return m_nSubPixmaps; }
    CCoord getHeightOfOneImage() const { return m_dHeightOfOneImage; }
    int32_t getMaxPositions() const { return m_nMaxPositions; }
    // Index of the strip picture that shows the current value.
    int32_t getFrameIndex() const;

private:
    void followPointer(const CPoint& inWhere);

    int32_t m_nSubPixmaps;
    CCoord m_dHeightOfOneImage;
    int32_t m_nMaxPositions;
    CPoint m_Offset;
    bool m_bDragging = false;
};

} // namespace VSTGUI
