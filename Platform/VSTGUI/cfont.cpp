// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "cfont.h"

namespace VSTGUI
{

namespace
{
// Allocated once and deliberately never released: labels all over the process hold them, and
// static destruction order across translation units is not ours to choose.
CFontRef makeBuiltInFont(const char* inName, CCoord inSize, int32_t inStyle = kNormalFace)
{
    return new CFontDesc(inName, inSize, inStyle);
}
} // namespace

const CFontRef kSystemFont = makeBuiltInFont("Arial", 12., kBoldFace);
const CFontRef kNormalFontVeryBig = makeBuiltInFont("Arial", 18.);
const CFontRef kNormalFontBig = makeBuiltInFont("Arial", 14.);
const CFontRef kNormalFont = makeBuiltInFont("Arial", 12.);
const CFontRef kNormalFontSmall = makeBuiltInFont("Arial", 11.);
const CFontRef kNormalFontSmaller = makeBuiltInFont("Arial", 10.);
const CFontRef kNormalFontVerySmall = makeBuiltInFont("Arial", 9.);

} // namespace VSTGUI
