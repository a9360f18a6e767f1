// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The frame: the top view of an editor window. It owns its children, draws its background and
// then the children in the order they were added, and hands mouse events to the child under
// the pointer. It also answers for its children to assistive software (NSViewAccessibility);
// whoever builds the frame in a native view attaches it there.
#pragma once

#include "NSView.h"
#include "cview.h"
#include "vstguieditorinterface.h"

#include <cstdint>
#include <memory>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI
{

struct CairoSurfaceDeleter
{
    void operator()(cairo_surface_t* inSurface) const;
};
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;

class CControl;

class CFrame : public CView, public NSViewAccessibility
{
public:
    CFrame(const CRect& inSize, void* inSystemWindow, VSTGUIEditorInterface* inEditor);
    // Forgets every child.
    ~CFrame() override;

    // Takes over the caller's reference to the view; returns false (and keeps nothing) for a
    // null view or one that already sits in a frame.
    virtual bool addView(CView* inView);
    // Takes the view out; with `inWithForget` its reference is given up as well.
    virtual bool removeView(CView* inView, bool inWithForget = true);
    virtual bool removeAll(bool inWithForget = true);
    int32_t getNbViews() const { return static_cast<int32_t>(m_Children.size()); }
    CView* getView(int32_t inIndex) const;
    bool isChild(const CView* inView) const;
    // Topmost visible child under the point, or null.
    CView* getViewAt(const CPoint& inWhere) const;

    // Resizes the frame, keeping its top-left corner.
    virtual bool setSize(CCoord inWidth, CCoord inHeight);

    VSTGUIEditorInterface* getEditor() const { return m_pEditor; }
    void* getSystemWindow() const { return m_pSystemWindow; }
    // Milliseconds of the editor clock, 32-bit and wrapping.
    uint32_t getTicks() const;

    // A press goes to the topmost child under the pointer that takes it; a child that answers
    // kMouseEventHandled then receives the moves and the release, wherever the pointer goes.
    CMouseEventResult onMouseDown(CPoint& inWhere, const CButtonState& inButtons) override;
    CMouseEventResult onMouseUp(CPoint& inWhere, const CButtonState& inButtons) override;
    CMouseEventResult onMouseMoved(CPoint& inWhere, const CButtonState& inButtons) override;
    // The wheel goes to the topmost child under the pointer that takes it.
    bool onWheel(const CPoint& inWhere, const float& inDistance, const CButtonState& inButtons) override;
    CView* getMouseDownView() const { return m_pMouseDownView; }

    void draw(CDrawContext* inContext) override;
    // Draws the background and every child that meets the rectangle, clipped to it.
    virtual void drawRect(CDrawContext* inContext, const CRect& inUpdateRect);

    // Region waiting for a redraw, as the children's invalid() reported it. A frame that lives
    // in a native view also tells the view (see VSTGUI_ContentView).
    virtual void invalidRect(const CRect& inRect);
    void invalid() override;
    const CRect& getInvalidRect() const { return m_InvalidRect; }
    bool hasInvalidRect() const { return !m_InvalidRect.isEmpty(); }

    // The first child with this accessibility identifier, or null.
    CView* findAccessibleView(const char* inIdentifier) const;

    // NSViewAccessibility, over the children.
    bool NSViewAccessibilitySetValue(const char* inIdentifier, float inValue) override;
    bool NSViewAccessibilityPress(const char* inIdentifier) override;
    bool NSViewAccessibilityGetValue(const char* inIdentifier, float* outValue) override;
    bool NSViewAccessibilityGetFrame(const char* inIdentifier, double outRect[4]) override;
    // The visible text labels' texts.
    int32_t NSViewAccessibilityCopyTexts(char* outBuffer, int32_t inCapacity) override;

    // Renders the whole frame into a new ARGB32 image of (size x scale) pixels.
    CairoSurfacePtr renderToImage(double inScale = 1.);
    // Renders as above and writes the image as a PNG file; returns whether that worked.
    bool writePNG(const char* inPath, double inScale = 1.);

private:
    CControl* findAccessibleControl(const char* inIdentifier) const;

    void* m_pSystemWindow;
    VSTGUIEditorInterface* m_pEditor;
    std::vector<CView*> m_Children;
    CView* m_pMouseDownView = nullptr;
    CRect m_InvalidRect;
};

} // namespace VSTGUI
