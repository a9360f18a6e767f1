// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "VSTGUI_ContentView.h"

#include "cbuttonstate.h"

// Joins the toolkit frame to the host's native view in both directions: mouse events reach the
// frame through m_NativeEvents, and regions the frame invalidates are marked in the view. The
// constructor attaches the event sink and the accessibility link, and the destructor detaches
// both. Button bits cross without translation, which holds only while the two sets of constants
// asserted here agree.
static_assert(kNSViewLeftButton == VSTGUI::kLButton && kNSViewMiddleButton == VSTGUI::kMButton &&
                  kNSViewRightButton == VSTGUI::kRButton && kNSViewShift == VSTGUI::kShift &&
                  kNSViewControl == VSTGUI::kControl && kNSViewAlt == VSTGUI::kAlt &&
                  kNSViewApple == VSTGUI::kApple && kNSViewDoubleClick == VSTGUI::kDoubleClick,
              "native event buttons are passed to the toolkit unchanged");

VSTGUI_ContentView::VSTGUI_ContentView(void* inSystemWindow, AAX_IEffectParameters* inParameters,
                                       VSTGUI::VSTGUIEditorInterface* inEditor)
    : VSTGUI::CFrame(VSTGUI::CRect(0., 0., 0., 0.), inSystemWindow, inEditor), m_pParameters(inParameters),
      m_NativeEvents(*this)
{
    // Without a native view nothing is attached, and the frame works on its own. By this point
    // m_NativeEvents is built, so the view is handed a complete sink.
    if (NSView* view = nativeView())
    {
        view->AttachEventSink(&m_NativeEvents);
        view->AttachAccessibility(this);
    }
}

VSTGUI_ContentView::~VSTGUI_ContentView()
{
    // Before the children go, so the window cannot reach a half-destroyed frame.
    if (NSView* view = nativeView())
    {
        view->DetachAccessibility(this);
        view->DetachEventSink(&m_NativeEvents);
    }
}

void VSTGUI_ContentView::invalidRect(const VSTGUI::CRect& inRect)
{
    VSTGUI::CFrame::invalidRect(inRect);
    // The view is given the four edges, not an origin and a size.
    if (NSView* view = nativeView())
        view->SetNeedsDisplayInRect(inRect.left, inRect.top, inRect.right, inRect.bottom);
}

int32_t VSTGUI_ContentView::NativeEvents::NSViewMouseDown(double inX, double inY, int32_t inButtons)
{
    VSTGUI::CPoint where(inX, inY);
    // The frame's result goes back to the view unchanged, as it does for moves and releases.
    return m_Frame.onMouseDown(where, VSTGUI::CButtonState(inButtons));
}

int32_t VSTGUI_ContentView::NativeEvents::NSViewMouseMoved(double inX, double inY, int32_t inButtons)
{
    VSTGUI::CPoint where(inX, inY);
    return m_Frame.onMouseMoved(where, VSTGUI::CButtonState(inButtons));
}

int32_t VSTGUI_ContentView::NativeEvents::NSViewMouseUp(double inX, double inY, int32_t inButtons)
{
    VSTGUI::CPoint where(inX, inY);
    return m_Frame.onMouseUp(where, VSTGUI::CButtonState(inButtons));
}

int32_t VSTGUI_ContentView::NativeEvents::NSViewScrollWheel(double inX, double inY, double inDistance,
                                                            int32_t inButtons)
{
    VSTGUI::CPoint where(inX, inY);
    // The toolkit answers the wheel with a yes or no, turned here into the sink's 1 or 0.
    return m_Frame.onWheel(where, static_cast<float>(inDistance), VSTGUI::CButtonState(inButtons)) ? 1 : 0;
}
