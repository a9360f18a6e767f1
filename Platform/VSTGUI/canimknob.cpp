// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "canimknob.h"

#include "cdrawcontext.h"

namespace VSTGUI
{

CAnimKnob::CAnimKnob(const CRect& inSize, IControlListener* inListener, int32_t inTag, int32_t inSubPixmaps,
                     CCoord inHeightOfOneImage, CBitmap* inBackground, const CPoint& inOffset)
    : CControl(inSize, inListener, inTag, inBackground), m_nSubPixmaps(inSubPixmaps),
      m_dHeightOfOneImage(inHeightOfOneImage), m_Offset(inOffset)
{
}

int32_t CAnimKnob::getFrameIndex() const
{
    if (m_nSubPixmaps < 2) return 0;
    // floor(value x (frames - 1)): the last picture shows only at the maximum itself.
    const int32_t index = static_cast<int32_t>(getValueNormalized() * static_cast<float>(m_nSubPixmaps - 1));
    if (index < 0) return 0;
    return index < m_nSubPixmaps ? index : m_nSubPixmaps - 1;
}

void CAnimKnob::draw(CDrawContext* inContext)
{
    if (m_pBackground)
        inContext->drawBitmap(m_pBackground, m_Size, CPoint(0., getFrameIndex() * m_dHeightOfOneImage));
    if (m_CoronaColor.alpha != 0)
    {
        const CCoord lineWidth = 2.;
        CRect ring = m_Size;
        ring.inset(lineWidth / 2., lineWidth / 2.);
        inContext->setLineWidth(lineWidth);
        inContext->setFrameColor(m_CoronaColor);
        inContext->drawEllipse(ring, kDrawStroked);
        inContext->setLineWidth(1.);
    }
    setDirty(false);
}

// Drag rule: linear and vertical, as bitmap knobs are usually played. Moving the pointer up
// raises the value; kDragPixelsForRange pixels cover the whole range, kZoomDragPixelsForRange
// while kZoomModifier is held. The modifier is looked at on every move, so pressing or letting
// go of it mid-drag changes the resolution from that move on. The value is computed from an
// anchor (a pointer height and the value there); whenever the resolution changes or the value
// runs into an end of the range the anchor moves to the current place, so the value never
// jumps and reversing at an end responds at once.
CMouseEventResult CAnimKnob::onMouseDown(CPoint& inWhere, const CButtonState& inButtons)
{
    if (!inButtons.isLeftButton()) return kMouseEventNotHandled;
    beginEdit();
    if (checkDefaultValue(inButtons))
    {
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    m_bDragging = true;
    m_bZoom = (inButtons & kZoomModifier) != 0;
    m_dAnchorY = inWhere.y;
    m_dLastY = inWhere.y;
    m_fAnchorValue = value;
    return kMouseEventHandled;
}

CMouseEventResult CAnimKnob::onMouseMoved(CPoint& inWhere, const CButtonState& inButtons)
{
    if (!m_bDragging) return kMouseEventNotHandled;
    if (!inButtons.isLeftButton()) return kMouseEventHandled;

    const bool zoom = (inButtons & kZoomModifier) != 0;
    if (zoom != m_bZoom)
    {
        m_bZoom = zoom;
        m_dAnchorY = m_dLastY;
        m_fAnchorValue = value;
    }
    m_dLastY = inWhere.y;

    const CCoord pixels = m_bZoom ? kZoomDragPixelsForRange : kDragPixelsForRange;
    const double target = m_fAnchorValue + (m_dAnchorY - inWhere.y) * (getRange() / pixels);
    float newValue = static_cast<float>(target);
    if (target >= vmax || target <= vmin)
    {
        newValue = target >= vmax ? vmax : vmin;
        m_dAnchorY = inWhere.y;
        m_fAnchorValue = newValue;
    }
    const float before = value;
    setValue(newValue);
    if (value != before)
    {
        invalid();
        valueChanged();
    }
    return kMouseEventHandled;
}

bool CAnimKnob::onWheel(const CPoint&, const float& inDistance, const CButtonState& inButtons)
{
    if (!getMouseEnabled() || !(inDistance != 0.f)) return false;
    float step = inDistance * wheelInc * getRange();
    if (inButtons & kZoomModifier) step *= 0.1f;
    return wheelTo(value + step);
}

CMouseEventResult CAnimKnob::onMouseUp(CPoint&, const CButtonState&)
{
    if (!m_bDragging) return kMouseEventNotHandled;
    m_bDragging = false;
    endEdit();
    return kMouseEventHandled;
}

} // namespace VSTGUI
