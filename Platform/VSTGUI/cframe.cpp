// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "cframe.h"

#include "cbitmap.h"
#include "ccontrol.h"
#include "cdrawcontext.h"
#include "ctextlabel.h"

#include "PlatformClock.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace VSTGUI
{

// Manages a stack of child views whose list order is also their depth: drawing runs forwards
// through it, while pointer and wheel input runs backwards so that the child painted last is asked
// first. A press may leave one child captured, and moves and the release then go to that child
// until the release, a new press or its removal ends the capture. Changed areas gather in one
// pending rectangle, which a redraw covering it clears. Accessibility calls find a child by its
// identifier and drive it through the same edit and mouse paths, and image export reuses the
// normal drawing path.
void CairoSurfaceDeleter::operator()(cairo_surface_t* inSurface) const
{
    cairo_surface_destroy(inSurface);
}

CFrame::CFrame(const CRect& inSize, void* inSystemWindow, VSTGUIEditorInterface* inEditor)
    : CView(inSize), m_pSystemWindow(inSystemWindow), m_pEditor(inEditor)
{
    // The frame is its own frame, which is why CView's code compares m_pFrame with this before it
    // reports an area.
    m_pFrame = this;
}

CFrame::~CFrame()
{
    removeAll(true);
}

bool CFrame::addView(CView* inView)
{
    if (!inView || inView == this || inView->isAttached()) return false;
    m_Children.push_back(inView);
    inView->attached(this);
    invalidRect(inView->getViewSize());
    return true;
}

// Without inWithForget the reference taken over by addView() passes back to the caller. The area
// is reported before forget(), because that call may destroy the view.
bool CFrame::removeView(CView* inView, bool inWithForget)
{
    const auto found = std::find(m_Children.begin(), m_Children.end(), inView);
    if (found == m_Children.end()) return false;
    m_Children.erase(found);
    // A captured view that leaves must not get the later moves and release through a stale
    // pointer.
    if (m_pMouseDownView == inView) m_pMouseDownView = nullptr;
    invalidRect(inView->getViewSize());
    inView->removed();
    if (inWithForget) inView->forget();
    return true;
}

bool CFrame::removeAll(bool inWithForget)
{
    m_pMouseDownView = nullptr;
    // Children go in reverse order of adding, and each is out of the list before it is forgotten,
    // so a child's destructor never sees a frame that still lists it.
    while (!m_Children.empty())
    {
        CView* child = m_Children.back();
        m_Children.pop_back();
        child->removed();
        if (inWithForget) child->forget();
    }
    return true;
}

CView* CFrame::getView(int32_t inIndex) const
{
    if (inIndex < 0 || inIndex >= getNbViews()) return nullptr;
    return m_Children[static_cast<size_t>(inIndex)];
}

bool CFrame::isChild(const CView* inView) const
{
    return std::find(m_Children.begin(), m_Children.end(), inView) != m_Children.end();
}

CView* CFrame::getViewAt(const CPoint& inWhere) const
{
    // Searches from the last added child, which is drawn on top. Unlike onMouseDown() it ignores
    // getMouseEnabled() and hitTest().
    for (auto it = m_Children.rbegin(); it != m_Children.rend(); ++it)
        if ((*it)->isVisible() && (*it)->getViewSize().pointInside(inWhere)) return *it;
    return nullptr;
}

bool CFrame::setSize(CCoord inWidth, CCoord inHeight)
{
    m_Size.setWidth(inWidth);
    m_Size.setHeight(inHeight);
    invalid();
    return true;
}

uint32_t CFrame::getTicks() const
{
    return PlatformGetTicks();
}

CMouseEventResult CFrame::onMouseDown(CPoint& inWhere, const CButtonState& inButtons)
{
    // A press while another is still tracked (a release the window never delivered) ends the
    // old capture first.
    m_pMouseDownView = nullptr;
    const std::vector<CView*> children = m_Children;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        CView* child = *it;
        if (!child->isVisible() || !child->getMouseEnabled() || !child->hitTest(inWhere, inButtons)) continue;
        CPoint where = inWhere;
        const CMouseEventResult result = child->onMouseDown(where, inButtons);
        if (result == kMouseEventNotHandled || result == kMouseEventNotImplemented) continue;
        // isChild() compares pointers only, so it also copes with a child that was removed and
        // destroyed by its own press. The answer kMouseDownEventHandledButDontNeedMovedOrUpEvents
        // returns without a capture.
        if (result == kMouseEventHandled && isChild(child)) m_pMouseDownView = child;
        return result;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CFrame::onMouseMoved(CPoint& inWhere, const CButtonState& inButtons)
{
    if (!m_pMouseDownView) return kMouseEventNotHandled;
    CPoint where = inWhere;
    return m_pMouseDownView->onMouseMoved(where, inButtons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& inWhere, const CButtonState& inButtons)
{
    CView* target = m_pMouseDownView;
    // The capture ends before the child is called, so a handler that starts a new press does not
    // have its capture wiped afterwards.
    m_pMouseDownView = nullptr;
    if (!target) return kMouseEventNotHandled;
    CPoint where = inWhere;
    return target->onMouseUp(where, inButtons);
}

bool CFrame::onWheel(const CPoint& inWhere, const float& inDistance, const CButtonState& inButtons)
{
    // Held by the frame during the turn, whatever the listener makes of the children.
    remember();
    bool taken = false;
    // A copy is walked because a handler may add or remove children, which would invalidate
    // iterators into m_Children.
    const std::vector<CView*> children = m_Children;
    for (auto it = children.rbegin(); it != children.rend() && !taken; ++it)
    {
        CView* child = *it;
        // isChild() must come first: an earlier handler may have destroyed this child, and the
        // pointer may be used only after it is found in the list.
        if (!isChild(child) || !child->isVisible() || !child->getMouseEnabled() ||
            !child->hitTest(inWhere, inButtons))
            continue;
        taken = child->onWheel(inWhere, inDistance, inButtons);
    }
    // May destroy the frame, so nothing after it touches a member.
    forget();
    return taken;
}

void CFrame::draw(CDrawContext* inContext)
{
    drawRect(inContext, CRect(0., 0., m_Size.getWidth(), m_Size.getHeight()));
}

void CFrame::drawRect(CDrawContext* inContext, const CRect& inUpdateRect)
{
    CRect update = inUpdateRect;
    update.bound(CRect(0., 0., m_Size.getWidth(), m_Size.getHeight()));
    if (update.isEmpty()) return;
    inContext->saveGlobalState();
    inContext->setClipRect(update);
    if (m_pBackground)
        inContext->drawBitmap(m_pBackground, CRect(0., 0., m_Size.getWidth(), m_Size.getHeight()));
    for (CView* child : m_Children)
        if (child->isVisible() && child->getViewSize().rectOverlap(update)) child->draw(inContext);
    inContext->restoreGlobalState();
    // The pending region is dropped only when this redraw covers it whole. With 10 to 50 pending
    // across and an update of 0 to 30, the full rectangle stays pending.
    if (update.left <= m_InvalidRect.left && update.top <= m_InvalidRect.top &&
        update.right >= m_InvalidRect.right && update.bottom >= m_InvalidRect.bottom)
        m_InvalidRect = CRect();
    setDirty(false);
}

void CFrame::invalidRect(const CRect& inRect)
{
    m_InvalidRect.unite(inRect);
}

void CFrame::invalid()
{
    setDirty(true);
    invalidRect(CRect(0., 0., m_Size.getWidth(), m_Size.getHeight()));
}

CView* CFrame::findAccessibleView(const char* inIdentifier) const
{
    if (!inIdentifier) return nullptr;
    for (CView* child : m_Children)
    {
        const char* const identifier = child->getAccessibilityIdentifier();
        if (identifier && std::strcmp(identifier, inIdentifier) == 0) return child;
    }
    return nullptr;
}

CControl* CFrame::findAccessibleControl(const char* inIdentifier) const
{
    return dynamic_cast<CControl*>(findAccessibleView(inIdentifier));
}

bool CFrame::NSViewAccessibilitySetValue(const char* inIdentifier, float inValue)
{
    CControl* const control = findAccessibleControl(inIdentifier);
    if (!control) return false;
    // The listener may act on other children, so the control is held for the whole edit.
    control->remember();
    control->beginEdit();
    control->setValue(inValue);
    control->invalid();
    control->valueChanged();
    control->endEdit();
    control->forget();
    return true;
}

bool CFrame::NSViewAccessibilityPress(const char* inIdentifier)
{
    CView* const view = findAccessibleView(inIdentifier);
    if (!view) return false;
    const CRect& size = view->getViewSize();
    // Taken before the press, since the click may destroy the view and with it the rectangle that
    // size refers to. A view from 10 to 30 across and 40 to 60 down gives 20, 50.
    const CPoint centre((size.left + size.right) / 2., (size.top + size.bottom) / 2.);
    const CButtonState buttons(kLButton);
    // Held by the frame during the click, whatever the click makes of the children.
    remember();
    CPoint where = centre;
    const CMouseEventResult pressed = onMouseDown(where, buttons);
    // A press that wants no release (or that nobody took) has ended the gesture already.
    if (pressed == kMouseEventHandled)
    {
        where = centre;
        onMouseUp(where, buttons);
    }
    forget();
    return true;
}

bool CFrame::NSViewAccessibilityGetValue(const char* inIdentifier, float* outValue)
{
    CControl* const control = findAccessibleControl(inIdentifier);
    if (!control || !outValue) return false;
    *outValue = control->getValue();
    return true;
}

bool CFrame::NSViewAccessibilityGetFrame(const char* inIdentifier, double outRect[4])
{
    CView* const view = findAccessibleView(inIdentifier);
    if (!view || !outRect) return false;
    const CRect& size = view->getViewSize();
    outRect[0] = size.left;
    outRect[1] = size.top;
    outRect[2] = size.right;
    outRect[3] = size.bottom;
    return true;
}

// Returns the full length without the terminator, even when the buffer is null or too small, so a
// caller can measure first. Labels A and BC give 5 bytes; a capacity of 4 receives A, a newline, B
// and the terminator, and the result is still 5.
int32_t CFrame::NSViewAccessibilityCopyTexts(char* outBuffer, int32_t inCapacity)
{
    std::string texts;
    for (const CView* child : m_Children)
        if (const auto* label = dynamic_cast<const CTextLabel*>(child); label && label->isVisible())
        {
            texts += label->getText();
            texts += '\n';
        }
    if (outBuffer && inCapacity > 0)
    {
        const size_t copied = std::min(texts.size(), static_cast<size_t>(inCapacity) - 1);
        std::memcpy(outBuffer, texts.data(), copied);
        outBuffer[copied] = '\0';
    }
    constexpr size_t kMaxLength = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(std::min(texts.size(), kMaxLength));
}

CairoSurfacePtr CFrame::renderToImage(double inScale)
{
    // Written as a negation so that NaN also falls back to 1.
    if (!(inScale > 0.)) inScale = 1.;
    // Rounds up so that a partial pixel at the edge is kept: 101 units at 1.5 give 152 pixels.
    const int width = static_cast<int>(std::ceil(m_Size.getWidth() * inScale));
    const int height = static_cast<int>(std::ceil(m_Size.getHeight() * inScale));
    CairoSurfacePtr surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width > 0 ? width : 0, height > 0 ? height : 0));
    cairo_t* cr = cairo_create(surface.get());
    cairo_scale(cr, inScale, inScale);
    {
        // The inner scope ends the drawing context before the cairo context it borrows is
        // destroyed.
        CDrawContext context(cr);
        draw(&context);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
}

bool CFrame::writePNG(const char* inPath, double inScale)
{
    if (!inPath) return false;
    CairoSurfacePtr surface = renderToImage(inScale);
    // cairo reports a surface that could not be created through its status, so that failure also
    // ends as false here.
    return cairo_surface_write_to_png(surface.get(), inPath) == CAIRO_STATUS_SUCCESS;
}

} // namespace VSTGUI
