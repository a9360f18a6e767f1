// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "chorizontalswitch.h"

#include "cdrawcontext.h"

#include <cmath>

namespace VSTGUI
{

// Links one value to two separate counts: the pictures in the strip, used for drawing, and the
// positions, used by the pointer and the wheel. Pressing opens an edit and moves to the position
// under the pointer, dragging keeps following it, and the release closes the edit. m_bDragging
// marks that open edit, so moves and releases outside it are refused.
CHorizontalSwitch::CHorizontalSwitch(const CRect& inSize, IControlListener* inListener, int32_t inTag,
                                     int32_t inSubPixmaps, CCoord inHeightOfOneImage, int32_t inMaxPositions,
                                     CBitmap* inBackground, const CPoint& inOffset)
    : CControl(inSize, inListener, inTag, inBackground), m_nSubPixmaps(inSubPixmaps),
      m_dHeightOfOneImage(inHeightOfOneImage), m_nMaxPositions(inMaxPositions), m_Offset(inOffset)
{
}

// A value between two positions (a host may set any value) shows the nearest picture:
// round(value x (pictures - 1)), halves rounding up, so 0.5 of eight pictures shows the fifth.
int32_t CHorizontalSwitch::getFrameIndex() const
{
    if (m_nSubPixmaps < 2) return 0;
    const int32_t index =
        static_cast<int32_t>(std::floor(getValueNormalized() * static_cast<float>(m_nSubPixmaps - 1) + 0.5f));
    if (index < 0) return 0;
    return index < m_nSubPixmaps ? index : m_nSubPixmaps - 1;
}

void CHorizontalSwitch::draw(CDrawContext* inContext)
{
    // Picture 4 in a strip of pictures 20 units high starts 80 units down.
    if (m_pBackground)
        inContext->drawBitmap(m_pBackground, m_Size, CPoint(0., getFrameIndex() * m_dHeightOfOneImage));
    setDirty(false);
}

// The position under the pointer is floor(x / width x positions), clamped to the positions,
// and position p of n stands for the value p / (n - 1) of the range.
void CHorizontalSwitch::followPointer(const CPoint& inWhere)
{
    const CCoord width = m_Size.getWidth();
    if (width <= 0. || m_nMaxPositions < 1) return;
    // With 4 positions over a width of 100, a pointer 60 from the left gives 2.4 and so position
    // 2, which stands for 2/3 of the range.
    int32_t position = static_cast<int32_t>(
        std::floor((inWhere.x - m_Size.left) / width * static_cast<CCoord>(m_nMaxPositions)));
    // During a drag the pointer can be left or right of the switch, and the right edge itself
    // gives m_nMaxPositions, one too many.
    if (position < 0)
        position = 0;
    else if (position > m_nMaxPositions - 1)
        position = m_nMaxPositions - 1;
    const float normalized =
        m_nMaxPositions > 1 ? static_cast<float>(position) / static_cast<float>(m_nMaxPositions - 1) : 0.f;
    const float before = value;
    setValue(vmin + normalized * getRange());
    // Moves within the same position leave the value alone and so notify nobody.
    if (value != before)
    {
        invalid();
        valueChanged();
    }
}

bool CHorizontalSwitch::onWheel(const CPoint&, const float& inDistance, const CButtonState&)
{
    if (!getMouseEnabled() || m_nMaxPositions < 2 || !(inDistance != 0.f)) return false;
    const float last = static_cast<float>(m_nMaxPositions - 1);
    // Rounds away from zero, so a small turn of 0.3 still moves one whole position.
    const float notches = inDistance > 0.f ? std::ceil(inDistance) : std::floor(inDistance);
    float position = std::floor(getValueNormalized() * last + 0.5f) + notches;
    position = position < 0.f ? 0.f : position > last ? last : position;
    return wheelTo(vmin + position / last * getRange());
}

CMouseEventResult CHorizontalSwitch::onMouseDown(CPoint& inWhere, const CButtonState& inButtons)
{
    if (!inButtons.isLeftButton()) return kMouseEventNotHandled;
    beginEdit();
    if (checkDefaultValue(inButtons))
    {
        // When checkDefaultValue() takes the press, the edit is complete, so it closes here and no
        // drag starts.
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    m_bDragging = true;
    followPointer(inWhere);
    return kMouseEventHandled;
}

CMouseEventResult CHorizontalSwitch::onMouseMoved(CPoint& inWhere, const CButtonState& inButtons)
{
    if (!m_bDragging) return kMouseEventNotHandled;
    if (inButtons.isLeftButton()) followPointer(inWhere);
    return kMouseEventHandled;
}

CMouseEventResult CHorizontalSwitch::onMouseUp(CPoint&, const CButtonState&)
{
    if (!m_bDragging) return kMouseEventNotHandled;
    // Cleared first, so a release arriving during endEdit() cannot close the edit twice.
    m_bDragging = false;
    endEdit();
    return kMouseEventHandled;
}

} // namespace VSTGUI
