// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Font descriptions. Text is drawn through cairo, which resolves the family name with
// fontconfig ("Arial" falls back to a metric-compatible sans face where Arial is absent).
#pragma once

#include "vstguibase.h"

#include <string>

namespace VSTGUI
{

enum CTxtFace
{
    kNormalFace = 0,
    kBoldFace = 1 << 1,
    kItalicFace = 1 << 2
};

class CFontDesc : public CBaseObject
{
public:
    CFontDesc(const char* inName = "", CCoord inSize = 0., int32_t inStyle = kNormalFace)
        : m_sName(inName ? inName : ""), m_dSize(inSize), m_nStyle(inStyle)
    {
    }

    const char* getName() const { return m_sName.c_str(); }
    CCoord getSize() const { return m_dSize; }
    int32_t getStyle() const { return m_nStyle; }
    void setName(const char* inName) { m_sName = inName ? inName : ""; }
    void setSize(CCoord inSize) { m_dSize = inSize; }
    void setStyle(int32_t inStyle) { m_nStyle = inStyle; }

private:
    std::string m_sName;
    CCoord m_dSize;
    int32_t m_nStyle;
};

typedef CFontDesc* CFontRef;

// Built-in fonts; they live for the whole process, so holders may remember and forget them freely.
extern const CFontRef kSystemFont;
extern const CFontRef kNormalFontVeryBig;
extern const CFontRef kNormalFontBig;
extern const CFontRef kNormalFont;
extern const CFontRef kNormalFontSmall;
extern const CFontRef kNormalFontSmaller;
extern const CFontRef kNormalFontVerySmall;

} // namespace VSTGUI
