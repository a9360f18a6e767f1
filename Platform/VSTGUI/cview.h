// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Base of everything that sits in a frame: a rectangle that draws itself and takes mouse events.
#pragma once

#include "cbuttonstate.h"
#include "vstguibase.h"

namespace VSTGUI
{

class CBitmap;
class CDrawContext;
class CFrame;

// Views are placed in the coordinates of their frame (the frame's top-left is 0, 0).
class CView : public CBaseObject
{
public:
    explicit CView(const CRect& inSize);
    ~CView() override;

    const CRect& getViewSize() const { return m_Size; }
    virtual void setViewSize(const CRect& inSize, bool inInvalid = true);
    CCoord getWidth() const { return m_Size.getWidth(); }
    CCoord getHeight() const { return m_Size.getHeight(); }

    virtual void draw(CDrawContext* inContext);
    // Marks the view for redrawing and tells the frame which region has to be redrawn.
    virtual void invalid();
    virtual void setDirty(bool inDirty = true) { m_bDirty = inDirty; }
    virtual bool isDirty() const { return m_bDirty; }

    virtual CMouseEventResult onMouseDown(CPoint& inWhere, const CButtonState& inButtons);
    virtual CMouseEventResult onMouseUp(CPoint& inWhere, const CButtonState& inButtons);
    virtual CMouseEventResult onMouseMoved(CPoint& inWhere, const CButtonState& inButtons);
    // The scroll wheel turned by `inDistance` notches (positive: up) over the view; returns
    // whether the view took it. Views take none unless they say otherwise.
    virtual bool onWheel(const CPoint& inWhere, const float& inDistance, const CButtonState& inButtons);
    virtual bool hitTest(const CPoint& inWhere, const CButtonState& inButtons = CButtonState());

    void setMouseEnabled(bool inEnabled) { m_bMouseEnabled = inEnabled; }
    bool getMouseEnabled() const { return m_bMouseEnabled; }
    void setVisible(bool inVisible);
    bool isVisible() const { return m_bVisible; }

    // Background bitmap; the view keeps a reference to it.
    virtual void setBackground(CBitmap* inBitmap);
    CBitmap* getBackground() const { return m_pBackground; }

    // The name assistive software finds the view by (NSViewAccessibility); null: not exposed.
    virtual const char* getAccessibilityIdentifier() const { return nullptr; }

    CFrame* getFrame() const { return m_pFrame; }
    bool isAttached() const { return m_pFrame != nullptr; }
    // Called by the frame when the view is added to it and when it is taken out.
    virtual void attached(CFrame* inFrame) { m_pFrame = inFrame; }
    virtual void removed() { m_pFrame = nullptr; }

protected:
    CRect m_Size;
    CFrame* m_pFrame = nullptr;
    CBitmap* m_pBackground = nullptr;
    bool m_bDirty = false;
    bool m_bMouseEnabled = true;
    bool m_bVisible = true;
};

} // namespace VSTGUI
