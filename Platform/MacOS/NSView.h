// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The native view a host window gives the editor: the host owns it, sizes it, points it at the
// pixels to draw into, and delivers the window system's mouse events through it to whatever
// frame is attached to it.
//
// Header only, on purpose: the host and the plug-in module each compile it, and an NSView made
// by the host is used by the module's code, so the layout and the inline code must be all there
// is. The module's frame attaches itself as the event sink and as the view's accessibility when
// it is built with the view as its parent, and detaches both when it is destroyed.
#pragma once

#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

// Buttons and modifier keys of a mouse event as the window system reports them. They have the
// toolkit's values, so the frame takes them as they come.
inline constexpr int32_t kNSViewLeftButton = 1 << 1;
inline constexpr int32_t kNSViewMiddleButton = 1 << 2;
inline constexpr int32_t kNSViewRightButton = 1 << 3;
inline constexpr int32_t kNSViewShift = 1 << 4;
inline constexpr int32_t kNSViewControl = 1 << 5;
inline constexpr int32_t kNSViewAlt = 1 << 6;
inline constexpr int32_t kNSViewApple = 1 << 7;
inline constexpr int32_t kNSViewDoubleClick = 1 << 8;

// What the frame attached to a view answers mouse events with (the toolkit's mouse-event
// results); kNSViewNoSink when nothing is attached.
inline constexpr int32_t kNSViewNoSink = -1;

// Receives the events of the view it is attached to. Coordinates are view points from the top
// left corner, not backing pixels.
class NSViewEventSink
{
public:
    virtual int32_t NSViewMouseDown(double inX, double inY, int32_t inButtons) = 0;
    virtual int32_t NSViewMouseMoved(double inX, double inY, int32_t inButtons) = 0;
    virtual int32_t NSViewMouseUp(double inX, double inY, int32_t inButtons) = 0;
    // A turn of the scroll wheel by `inDistance` notches, positive away from the user (up);
    // `inButtons` holds the modifier keys. Returns 1 when a control took it, else 0.
    virtual int32_t NSViewScrollWheel(double inX, double inY, double inDistance, int32_t inButtons) = 0;

protected:
    ~NSViewEventSink() = default;
};

// What assistive software (and a host driving the editor by script) sees of the frame attached
// to a view: its controls by their accessibility identifiers, and its text labels. Coordinates
// are view points, as for events.
class NSViewAccessibility
{
public:
    // Sets the control with this accessibility identifier as a user's drag would: begin edit,
    // set value (clamped to the control's range), tell the listener valueChanged, end edit.
    // False when no control has the identifier.
    virtual bool NSViewAccessibilitySetValue(const char* inIdentifier, float inValue) = 0;
    // Clicks the control: a left press and release at the centre of its rectangle, through the
    // frame's normal mouse path (so host-aware controls offer it to the host first).
    virtual bool NSViewAccessibilityPress(const char* inIdentifier) = 0;
    virtual bool NSViewAccessibilityGetValue(const char* inIdentifier, float* outValue) = 0;
    // The control's rectangle in view points (left, top, right, bottom).
    virtual bool NSViewAccessibilityGetFrame(const char* inIdentifier, double outRect[4]) = 0;
    // The texts of the static-text elements (labels), in drawing order, each followed by '\n',
    // zero-terminated and cut to the capacity; returns the full length without the zero.
    virtual int32_t NSViewAccessibilityCopyTexts(char* outBuffer, int32_t inCapacity) = 0;

protected:
    ~NSViewAccessibility() = default;
};

class NSView
{
public:
    NSView() = default;
    NSView(double inWidth, double inHeight) : m_dWidth(inWidth), m_dHeight(inHeight) {}
    NSView(const NSView&) = delete;
    NSView& operator=(const NSView&) = delete;

    double Width() const { return m_dWidth; }
    double Height() const { return m_dHeight; }
    void SetFrameSize(double inWidth, double inHeight)
    {
        m_dWidth = inWidth;
        m_dHeight = inHeight;
    }

    // The image surface drawing goes to, not owned, and how many of its pixels make one view
    // point. Null while the host is not drawing.
    void SetBacking(cairo_surface_t* inSurface, double inScale)
    {
        m_pBacking = inSurface;
        m_dBackingScale = inScale > 0. ? inScale : 1.;
    }
    cairo_surface_t* BackingSurface() const { return m_pBacking; }
    double BackingScale() const { return m_dBackingScale; }

    // The part of the view waiting to be drawn again, in view points, as the attached frame
    // marks it whenever something in it changes. A host that keeps the pixels between draws
    // redraws only this; it clears the mark once it has drawn.
    void SetNeedsDisplayInRect(double inLeft, double inTop, double inRight, double inBottom)
    {
        if (!(inRight > inLeft) || !(inBottom > inTop)) return;
        if (!m_bNeedsDisplay)
        {
            m_dNeedsDisplay[0] = inLeft;
            m_dNeedsDisplay[1] = inTop;
            m_dNeedsDisplay[2] = inRight;
            m_dNeedsDisplay[3] = inBottom;
            m_bNeedsDisplay = true;
            return;
        }
        if (inLeft < m_dNeedsDisplay[0]) m_dNeedsDisplay[0] = inLeft;
        if (inTop < m_dNeedsDisplay[1]) m_dNeedsDisplay[1] = inTop;
        if (inRight > m_dNeedsDisplay[2]) m_dNeedsDisplay[2] = inRight;
        if (inBottom > m_dNeedsDisplay[3]) m_dNeedsDisplay[3] = inBottom;
    }
    bool NeedsDisplay() const { return m_bNeedsDisplay; }
    // Left, top, right, bottom of the marked part; false (and nothing written) when none is.
    bool GetNeedsDisplayRect(double outRect[4]) const
    {
        if (!m_bNeedsDisplay) return false;
        for (int i = 0; i < 4; ++i)
            outRect[i] = m_dNeedsDisplay[i];
        return true;
    }
    void ClearNeedsDisplay() { m_bNeedsDisplay = false; }

    // One sink at a time; attaching another replaces it. Detaching a sink that is not the
    // current one changes nothing.
    void AttachEventSink(NSViewEventSink* inSink)
    {
        if (!inSink) return;
        m_pSink = inSink;
        ++m_nAttachCount;
    }
    void DetachEventSink(NSViewEventSink* inSink)
    {
        if (!inSink || inSink != m_pSink) return;
        m_pSink = nullptr;
        ++m_nDetachCount;
    }
    NSViewEventSink* EventSink() const { return m_pSink; }

    // Attached and detached by the frame together with its event sink, by the same rules.
    void AttachAccessibility(NSViewAccessibility* inAccessibility)
    {
        if (inAccessibility) m_pAccessibility = inAccessibility;
    }
    void DetachAccessibility(NSViewAccessibility* inAccessibility)
    {
        if (inAccessibility && inAccessibility == m_pAccessibility) m_pAccessibility = nullptr;
    }
    // Null when nothing is attached.
    NSViewAccessibility* Accessibility() const { return m_pAccessibility; }
    // How often a sink was attached and detached over the view's life.
    int32_t AttachCount() const { return m_nAttachCount; }
    int32_t DetachCount() const { return m_nDetachCount; }

    // The window system's side: hands an event to the attached sink.
    int32_t MouseDown(double inX, double inY, int32_t inButtons)
    {
        return m_pSink ? m_pSink->NSViewMouseDown(inX, inY, inButtons) : kNSViewNoSink;
    }
    int32_t MouseMoved(double inX, double inY, int32_t inButtons)
    {
        return m_pSink ? m_pSink->NSViewMouseMoved(inX, inY, inButtons) : kNSViewNoSink;
    }
    int32_t MouseUp(double inX, double inY, int32_t inButtons)
    {
        return m_pSink ? m_pSink->NSViewMouseUp(inX, inY, inButtons) : kNSViewNoSink;
    }
    int32_t ScrollWheel(double inX, double inY, double inDistance, int32_t inButtons)
    {
        return m_pSink ? m_pSink->NSViewScrollWheel(inX, inY, inDistance, inButtons) : kNSViewNoSink;
    }

private:
    double m_dWidth = 0.;
    double m_dHeight = 0.;
    cairo_surface_t* m_pBacking = nullptr;
    double m_dBackingScale = 1.;
    bool m_bNeedsDisplay = false;
    double m_dNeedsDisplay[4] = {0., 0., 0., 0.};
    NSViewEventSink* m_pSink = nullptr;
    NSViewAccessibility* m_pAccessibility = nullptr;
    int32_t m_nAttachCount = 0;
    int32_t m_nDetachCount = 0;
};
