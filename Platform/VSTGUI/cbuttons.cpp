// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "cbuttons.h"

#include "cdrawcontext.h"

namespace VSTGUI
{

// Two buttons that turn mouse input into edits told to the listener. The first finishes its whole
// edit within one press or wheel call. The second opens an edit on the press, follows the pointer
// while m_bTracking is set, and closes the edit on the release. Changes of value or pressed state
// ask for a redraw through invalid(), and draw() then picks the picture from that state and clears
// the dirty mark.
COnOffButton::COnOffButton(const CRect& inSize, IControlListener* inListener, int32_t inTag,
                           CBitmap* inBackground, int32_t inStyle)
    : CControl(inSize, inListener, inTag, inBackground), m_nStyle(inStyle)
{
}

void COnOffButton::draw(CDrawContext* inContext)
{
    if (m_pBackground)
    {
        // The lower picture is taken to start one control height down: a control 20 high reads
        // from y = 20.
        const CCoord offsetY = value >= vmax ? m_Size.getHeight() : 0.;
        inContext->drawBitmap(m_pBackground, m_Size, CPoint(0., offsetY));
    }
    setDirty(false);
}

// The whole toggle happens on the press, so no move or release is wanted afterwards.
CMouseEventResult COnOffButton::onMouseDown(CPoint&, const CButtonState& inButtons)
{
    if (!inButtons.isLeftButton()) return kMouseEventNotHandled;
    beginEdit();
    // A value below the maximum counts as off, so in a range of 0 to 1 a value of 0.3 goes to 1
    // and the next press gives 0.
    value = value >= vmax ? vmin : vmax;
    invalid();
    valueChanged();
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool COnOffButton::onWheel(const CPoint&, const float& inDistance, const CButtonState&)
{
    if (!getMouseEnabled() || !(inDistance != 0.f)) return false;
    // Only the direction counts, not the distance; a notch towards the present state opens and
    // closes an edit without a valueChanged.
    return wheelTo(inDistance > 0.f ? vmax : vmin);
}

CKickButton::CKickButton(const CRect& inSize, IControlListener* inListener, int32_t inTag,
                         CCoord inHeightOfOneImage, CBitmap* inBackground, const CPoint& inOffset)
    : CControl(inSize, inListener, inTag, inBackground), m_dHeightOfOneImage(inHeightOfOneImage),
      m_Offset(inOffset)
{
}

void CKickButton::draw(CDrawContext* inContext)
{
    if (m_pBackground)
    {
        const bool lower = m_bPressed || value >= vmax;
        inContext->drawBitmap(m_pBackground, m_Size, CPoint(0., lower ? m_dHeightOfOneImage : 0.));
    }
    setDirty(false);
}

void CKickButton::setPressed(bool inPressed)
{
    // Moves that stay on the same side of the edge cause no redraw.
    if (inPressed == m_bPressed) return;
    m_bPressed = inPressed;
    invalid();
}

CMouseEventResult CKickButton::onMouseDown(CPoint& inWhere, const CButtonState& inButtons)
{
    if (!inButtons.isLeftButton()) return kMouseEventNotHandled;
    beginEdit();
    m_bTracking = true;
    setPressed(m_Size.pointInside(inWhere));
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseMoved(CPoint& inWhere, const CButtonState& inButtons)
{
    if (!m_bTracking) return kMouseEventNotHandled;
    // Leaving the rectangle raises the button but tracking goes on, so coming back in lowers it
    // again.
    if (inButtons.isLeftButton()) setPressed(m_Size.pointInside(inWhere));
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint& inWhere, const CButtonState&)
{
    if (!m_bTracking) return kMouseEventNotHandled;
    // Cleared before the listener is called, so a second release is not handled and endEdit() runs
    // once per press.
    m_bTracking = false;
    setPressed(false);
    if (m_Size.pointInside(inWhere))
    {
        value = vmax;
        valueChanged();
        // Going back to the minimum completes the pulse and leaves the value ready for the next
        // click.
        value = vmin;
        valueChanged();
        invalid();
    }
    endEdit();
    return kMouseEventHandled;
}

} // namespace VSTGUI
