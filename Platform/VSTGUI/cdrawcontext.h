// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Drawing context: the toolkit's drawing calls on top of a cairo context.
#pragma once

#include "cfont.h"
#include "vstguibase.h"

#include <vector>

typedef struct _cairo cairo_t;

namespace VSTGUI
{

class CBitmap;

class CDrawContext
{
public:
    // Draws into `inCairo` (not owned) in the coordinates the context has at this point.
    explicit CDrawContext(cairo_t* inCairo);
    ~CDrawContext();
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    cairo_t* getCairo() const { return m_pCairo; }

    void setFillColor(const CColor& inColor) { m_FillColor = inColor; }
    CColor getFillColor() const { return m_FillColor; }
    void setFrameColor(const CColor& inColor) { m_FrameColor = inColor; }
    CColor getFrameColor() const { return m_FrameColor; }
    void setFontColor(const CColor& inColor) { m_FontColor = inColor; }
    CColor getFontColor() const { return m_FontColor; }
    void setLineWidth(CCoord inWidth) { m_dLineWidth = inWidth; }
    CCoord getLineWidth() const { return m_dLineWidth; }
    // The context keeps a reference to the font while it is set.
    void setFont(CFontRef inFont);
    CFontRef getFont() const { return m_pFont; }
    void setGlobalAlpha(float inAlpha) { m_fGlobalAlpha = inAlpha; }
    float getGlobalAlpha() const { return m_fGlobalAlpha; }

    // Clipping nests with saveGlobalState / restoreGlobalState.
    void setClipRect(const CRect& inClip);
    CRect getClipRect() const { return m_ClipRect; }
    void saveGlobalState();
    void restoreGlobalState();

    void drawLine(const CPoint& inFrom, const CPoint& inTo);
    void drawRect(const CRect& inRect, CDrawStyle inStyle = kDrawStroked);
    void drawEllipse(const CRect& inRect, CDrawStyle inStyle = kDrawStroked);
    // Angles in degrees, clockwise from 3 o'clock, as screen coordinates run.
    void drawArc(const CRect& inRect, float inStartAngle, float inEndAngle,
                 CDrawStyle inStyle = kDrawStroked);
    // Draws single-line text centred vertically in the rectangle, clipped to it.
    void drawString(const char* inText, const CRect& inRect, CHoriTxtAlign inAlign = kCenterText,
                    bool inAntialias = true);
    CCoord getStringWidth(const char* inText);
    void drawBitmap(CBitmap* inBitmap, const CRect& inDest, const CPoint& inOffset = CPoint(0, 0),
                    float inAlpha = 1.f);

private:
    void applyFont();
    void setSourceColor(const CColor& inColor);
    void finishPath(CDrawStyle inStyle);

    cairo_t* m_pCairo;
    CColor m_FillColor = kWhiteCColor;
    CColor m_FrameColor = kBlackCColor;
    CColor m_FontColor = kWhiteCColor;
    CCoord m_dLineWidth = 1.;
    CFontRef m_pFont = nullptr;
    float m_fGlobalAlpha = 1.f;
    CRect m_ClipRect = CRect(-1.e9, -1.e9, 1.e9, 1.e9);
    std::vector<CRect> m_SavedClips;
};

} // namespace VSTGUI
