// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "cview.h"

#include "cbitmap.h"
#include "cdrawcontext.h"
#include "cframe.h"

namespace VSTGUI
{

// Supplies the default behaviour of a view: it paints its background, reports changed areas to its
// frame and leaves mouse and wheel input to others. Without a frame, changes are only recorded in
// the view itself.
CView::CView(const CRect& inSize) : m_Size(inSize) {}

CView::~CView()
{
    if (m_pBackground) m_pBackground->forget();
}

void CView::setViewSize(const CRect& inSize, bool inInvalid)
{
    // Reports the old area, then the new one, so that the place the view leaves is repainted too.
    if (inInvalid) invalid();
    m_Size = inSize;
    if (inInvalid) invalid();
}

void CView::draw(CDrawContext* inContext)
{
    if (m_pBackground) inContext->drawBitmap(m_pBackground, m_Size);
    setDirty(false);
}

void CView::invalid()
{
    setDirty(true);
    if (m_pFrame && m_pFrame != this) m_pFrame->invalidRect(m_Size);
}

CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&)
{
    // CFrame::onMouseDown() treats this answer as a refusal and tries the next child beneath.
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

bool CView::onWheel(const CPoint&, const float&, const CButtonState&)
{
    return false;
}

bool CView::hitTest(const CPoint& inWhere, const CButtonState&)
{
    return m_Size.pointInside(inWhere);
}

void CView::setVisible(bool inVisible)
{
    if (inVisible == m_bVisible) return;
    m_bVisible = inVisible;
    // Hiding reports the area as well, so that whatever lies beneath is drawn again.
    if (m_pFrame && m_pFrame != this) m_pFrame->invalidRect(m_Size);
}

void CView::setBackground(CBitmap* inBitmap)
{
    if (inBitmap == m_pBackground) return;
    if (inBitmap) inBitmap->remember();
    if (m_pBackground) m_pBackground->forget();
    m_pBackground = inBitmap;
    setDirty(true);
}

} // namespace VSTGUI
