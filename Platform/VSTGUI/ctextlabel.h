// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Single-line text on a coloured box with a frame.
#pragma once

#include "ccontrol.h"
#include "cfont.h"

#include <string>

namespace VSTGUI
{

class CTextLabel : public CControl
{
public:
    CTextLabel(const CRect& inSize, const char* inText = nullptr, CBitmap* inBackground = nullptr,
               int32_t inStyle = 0);
    ~CTextLabel() override;

    // The text is copied.
    virtual void setText(const char* inText);
    const char* getText() const { return m_sText.c_str(); }

    // The label keeps a reference to its font.
    void setFont(CFontRef inFont);
    CFontRef getFont() const { return m_pFont; }
    void setFontColor(const CColor& inColor);
    CColor getFontColor() const { return m_FontColor; }
    void setBackColor(const CColor& inColor);
    CColor getBackColor() const { return m_BackColor; }
    void setFrameColor(const CColor& inColor);
    CColor getFrameColor() const { return m_FrameColor; }
    void setHoriAlign(CHoriTxtAlign inAlign);
    CHoriTxtAlign getHoriAlign() const { return m_eHoriAlign; }
    // A transparent label draws neither back colour nor frame.
    void setTransparency(bool inTransparent);
    bool getTransparency() const { return m_bTransparent; }
    void setStyle(int32_t inStyle) { m_nStyle = inStyle; }
    int32_t getStyle() const { return m_nStyle; }

    // Space kept free between the frame and the text, left and right.
    static constexpr CCoord kTextInset = 2.;

    void draw(CDrawContext* inContext) override;

private:
    std::string m_sText;
    CFontRef m_pFont = nullptr;
    CColor m_FontColor = kWhiteCColor;
    CColor m_BackColor = kBlackCColor;
    CColor m_FrameColor = kBlackCColor;
    CHoriTxtAlign m_eHoriAlign = kCenterText;
    bool m_bTransparent = false;
    int32_t m_nStyle;
};

} // namespace VSTGUI
