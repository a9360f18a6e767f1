// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "ctextlabel.h"

#include "cdrawcontext.h"

namespace VSTGUI
{

// Draws one line of text over an optional bitmap or filled box. Changes to the text, font,
// colours, alignment and transparency mark the label dirty, and draw() clears the mark. The label
// has no listener and uses -1 as its tag; it starts with kSystemFont and holds one reference to
// whichever font is set.
CTextLabel::CTextLabel(const CRect& inSize, const char* inText, CBitmap* inBackground, int32_t inStyle)
    : CControl(inSize, nullptr, -1, inBackground), m_sText(inText ? inText : ""), m_nStyle(inStyle)
{
    setFont(kSystemFont);
}

CTextLabel::~CTextLabel()
{
    if (m_pFont) m_pFont->forget();
}

void CTextLabel::setText(const char* inText)
{
    const char* text = inText ? inText : "";
    // Compares contents, so setting the same text again does not mark the label dirty.
    if (m_sText == text) return;
    m_sText = text;
    setDirty(true);
}

void CTextLabel::setFont(CFontRef inFont)
{
    if (inFont == m_pFont) return;
    if (inFont) inFont->remember();
    // The new font is already held here; the old one may be destroyed by this call.
    if (m_pFont) m_pFont->forget();
    m_pFont = inFont;
    setDirty(true);
}

void CTextLabel::setFontColor(const CColor& inColor)
{
    m_FontColor = inColor;
    setDirty(true);
}

void CTextLabel::setBackColor(const CColor& inColor)
{
    m_BackColor = inColor;
    setDirty(true);
}

void CTextLabel::setFrameColor(const CColor& inColor)
{
    m_FrameColor = inColor;
    setDirty(true);
}

void CTextLabel::setHoriAlign(CHoriTxtAlign inAlign)
{
    m_eHoriAlign = inAlign;
    setDirty(true);
}

void CTextLabel::setTransparency(bool inTransparent)
{
    m_bTransparent = inTransparent;
    setDirty(true);
}

void CTextLabel::draw(CDrawContext* inContext)
{
    if (!(m_nStyle & kNoDrawStyle))
    {
        // A bitmap replaces both the box and the frame, and is drawn even for a transparent label.
        if (m_pBackground)
            inContext->drawBitmap(m_pBackground, m_Size);
        else if (!m_bTransparent)
        {
            inContext->setFillColor(m_BackColor);
            inContext->drawRect(m_Size, kDrawFilled);
            if (!(m_nStyle & kNoFrame))
            {
                inContext->setFrameColor(m_FrameColor);
                inContext->setLineWidth(1.);
                inContext->drawRect(m_Size, kDrawStroked);
            }
        }
    }
    if (!(m_nStyle & kNoTextStyle) && !m_sText.empty())
    {
        CRect textRect = m_Size;
        // Narrows the text area on both sides: a label from 0 to 100 leaves 2 to 98.
        textRect.inset(kTextInset, 0.);
        inContext->setFont(m_pFont);
        if (m_nStyle & kShadowText)
        {
            // The shadow sits one unit right and down and is drawn first, so the text lies over
            // it.
            CRect shadowRect = textRect;
            shadowRect.offset(1., 1.);
            inContext->setFontColor(kBlackCColor);
            inContext->drawString(m_sText.c_str(), shadowRect, m_eHoriAlign);
        }
        inContext->setFontColor(m_FontColor);
        inContext->drawString(m_sText.c_str(), textRect, m_eHoriAlign);
    }
    setDirty(false);
}

} // namespace VSTGUI
