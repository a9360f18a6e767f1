// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "cdrawcontext.h"

#include "cbitmap.h"

#include <cairo.h>

#include <cmath>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature; the test is nested because a preprocessor
// without that feature could not parse it.
#define GROLT_TOOLKIT_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC defines its own macro instead. If both tests held, repeating an identical definition would
// still be legal.
#define GROLT_TOOLKIT_LEAK_CHECKED 1
#endif

#if defined(GROLT_TOOLKIT_LEAK_CHECKED)
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#endif

namespace VSTGUI
{

namespace
{
constexpr double kPi = 3.14159265358979323846;

// cairo and fontconfig keep the fonts they have resolved for the whole process, and the leak
// checker of sanitizer builds would report those caches at exit. In such builds they are handed
// back once everything else is done; a normal build leaves them alone, since a host's own text
// may still need fontconfig while it shuts down.
void releaseFontCachesAtExit()
{
#if defined(GROLT_TOOLKIT_LEAK_CHECKED)
    // The static is initialised once, so the handler is registered once however often text is
    // drawn.
    static const bool registered = std::atexit(
                                       []
                                       {
                                           // cairo goes first because its cached fonts hold
                                           // fontconfig objects that must be released before
                                           // FcFini().
                                           cairo_debug_reset_static_data();
                                           FcFini();
                                       }) == 0;
    (void)registered;
#endif
}

double channel(uint8_t inValue)
{
    return inValue / 255.;
}
} // namespace

// The cairo context is borrowed: it is neither referenced here nor destroyed by the destructor.
// The font goes through setFont() so that this object holds a reference, which the destructor
// gives back.
CDrawContext::CDrawContext(cairo_t* inCairo) : m_pCairo(inCairo)
{
    setFont(kNormalFont);
}

CDrawContext::~CDrawContext()
{
    if (m_pFont) m_pFont->forget();
}

void CDrawContext::setFont(CFontRef inFont)
{
    // The new font is remembered before the old one is forgotten, so setting the same font again
    // cannot drop its last reference.
    if (inFont) inFont->remember();
    if (m_pFont) m_pFont->forget();
    m_pFont = inFont;
}

void CDrawContext::setSourceColor(const CColor& inColor)
{
    // The global alpha scales the colour's own: alpha 128 with a global alpha of 0.5 gives about
    // 0.25.
    cairo_set_source_rgba(m_pCairo, channel(inColor.red), channel(inColor.green), channel(inColor.blue),
                          channel(inColor.alpha) * m_fGlobalAlpha);
}

void CDrawContext::setClipRect(const CRect& inClip)
{
    m_ClipRect = inClip;
    // cairo_clip() can only narrow the present clip, so it is reset first to let the new rectangle
    // replace the old one.
    cairo_reset_clip(m_pCairo);
    cairo_rectangle(m_pCairo, inClip.left, inClip.top, inClip.getWidth(), inClip.getHeight());
    cairo_clip(m_pCairo);
}

void CDrawContext::saveGlobalState()
{
    cairo_save(m_pCairo);
    // cairo's saved state does not include m_ClipRect, so it gets a stack of its own. Colours,
    // line width and font are members that a restore does not bring back.
    m_SavedClips.push_back(m_ClipRect);
}

void CDrawContext::restoreGlobalState()
{
    // A cairo_restore() without a matching save would put the cairo context into an error state
    // and stop all later drawing.
    if (m_SavedClips.empty()) return;
    cairo_restore(m_pCairo);
    m_ClipRect = m_SavedClips.back();
    m_SavedClips.pop_back();
}

void CDrawContext::finishPath(CDrawStyle inStyle)
{
    // Set here, at the end of each shape, so the width is in the caller's units and not in the
    // scaled ones drawArc() uses for its path.
    cairo_set_line_width(m_pCairo, m_dLineWidth);
    if (inStyle == kDrawFilled || inStyle == kDrawFilledAndStroked)
    {
        setSourceColor(m_FillColor);
        // The path must survive the fill, since the stroke below uses it again and lays the frame
        // over the filled area.
        if (inStyle == kDrawFilledAndStroked)
            cairo_fill_preserve(m_pCairo);
        else
            cairo_fill(m_pCairo);
    }
    if (inStyle == kDrawStroked || inStyle == kDrawFilledAndStroked)
    {
        setSourceColor(m_FrameColor);
        cairo_stroke(m_pCairo);
    }
}

void CDrawContext::drawLine(const CPoint& inFrom, const CPoint& inTo)
{
    cairo_move_to(m_pCairo, inFrom.x, inFrom.y);
    cairo_line_to(m_pCairo, inTo.x, inTo.y);
    finishPath(kDrawStroked);
}

void CDrawContext::drawRect(const CRect& inRect, CDrawStyle inStyle)
{
    if (inStyle == kDrawStroked)
    {
        // A stroke centred half a line inside keeps a 1-pixel frame on whole pixels.
        const double half = m_dLineWidth / 2.;
        cairo_rectangle(m_pCairo, inRect.left + half, inRect.top + half, inRect.getWidth() - m_dLineWidth,
                        inRect.getHeight() - m_dLineWidth);
    }
    else
        cairo_rectangle(m_pCairo, inRect.left, inRect.top, inRect.getWidth(), inRect.getHeight());
    finishPath(inStyle);
}

void CDrawContext::drawEllipse(const CRect& inRect, CDrawStyle inStyle)
{
    drawArc(inRect, 0.f, 360.f, inStyle);
}

void CDrawContext::drawArc(const CRect& inRect, float inStartAngle, float inEndAngle, CDrawStyle inStyle)
{
    const double width = inRect.getWidth();
    const double height = inRect.getHeight();
    // A zero scale cannot be inverted and would put the cairo context into an error state.
    if (width <= 0. || height <= 0.) return;
    cairo_save(m_pCairo);
    // The arc is built as part of a unit circle and stretched: a 40 x 20 rectangle at the origin
    // moves the centre to (20, 10) and scales by 20 and 10.
    cairo_translate(m_pCairo, inRect.left + width / 2., inRect.top + height / 2.);
    cairo_scale(m_pCairo, width / 2., height / 2.);
    cairo_new_path(m_pCairo);
    // Starting at the centre makes a filled partial arc a pie slice. A full turn leaves this out,
    // as a frame would otherwise show a line from the centre to the edge.
    if (inStyle != kDrawStroked && std::fabs(inEndAngle - inStartAngle) < 360.f)
        cairo_move_to(m_pCairo, 0., 0.);
    // Angles are in degrees, clockwise from the right while y points down, so 90 is the bottom.
    // cairo raises an end below the start by full turns: 270 to 90 runs as 270 to 450.
    cairo_arc(m_pCairo, 0., 0., 1., inStartAngle * kPi / 180., inEndAngle * kPi / 180.);
    if (inStyle != kDrawStroked && std::fabs(inEndAngle - inStartAngle) < 360.f) cairo_close_path(m_pCairo);
    // The path is not part of cairo's saved state, so it survives the restore, and the stroke that
    // follows has an even width instead of being stretched with the ellipse.
    cairo_restore(m_pCairo);
    finishPath(inStyle);
}

void CDrawContext::applyFont()
{
    releaseFontCachesAtExit();
    CFontRef font = m_pFont ? m_pFont : kNormalFont;
    const int32_t style = font->getStyle();
    cairo_select_font_face(m_pCairo, font->getName(),
                           (style & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           (style & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // A size of zero or less falls back to 12.
    cairo_set_font_size(m_pCairo, font->getSize() > 0. ? font->getSize() : 12.);
}

CCoord CDrawContext::getStringWidth(const char* inText)
{
    if (!inText || !*inText) return 0.;
    applyFont();
    cairo_text_extents_t extents;
    cairo_text_extents(m_pCairo, inText, &extents);
    // The advance, not the inked width, so trailing spaces count; drawString() aligns by the same
    // measure.
    return extents.x_advance;
}

void CDrawContext::drawString(const char* inText, const CRect& inRect, CHoriTxtAlign inAlign,
                              bool inAntialias)
{
    if (!inText || !*inText || inRect.isEmpty()) return;
    // The clip, font and font options set below last only until the matching restore.
    cairo_save(m_pCairo);
    cairo_rectangle(m_pCairo, inRect.left, inRect.top, inRect.getWidth(), inRect.getHeight());
    cairo_clip(m_pCairo);
    applyFont();
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, inAntialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(m_pCairo, options);
    cairo_font_options_destroy(options);

    cairo_font_extents_t fontExtents;
    cairo_font_extents(m_pCairo, &fontExtents);
    cairo_text_extents_t textExtents;
    cairo_text_extents(m_pCairo, inText, &textExtents);

    double x = inRect.left;
    // In a rectangle 100 wide, text with an advance of 40 starts 30 from the left when centred and
    // 60 when right-aligned. Wider centred text starts left of the rectangle and is clipped on
    // both sides.
    if (inAlign == kCenterText)
        x = inRect.left + (inRect.getWidth() - textExtents.x_advance) / 2.;
    else if (inAlign == kRightText)
        x = inRect.right - textExtents.x_advance;
    // Font extents rather than those of the text keep the baseline the same whatever the letters:
    // height 20, ascent 9 and descent 3 put it (20 - 12) / 2 + 9 = 13 below the top.
    const double y = inRect.top + (inRect.getHeight() - (fontExtents.ascent + fontExtents.descent)) / 2. +
                     fontExtents.ascent;
    cairo_move_to(m_pCairo, std::round(x), std::round(y));
    setSourceColor(m_FontColor);
    cairo_show_text(m_pCairo, inText);
    cairo_restore(m_pCairo);
}

void CDrawContext::drawBitmap(CBitmap* inBitmap, const CRect& inDest, const CPoint& inOffset, float inAlpha)
{
    if (!inBitmap || !inBitmap->isLoaded() || inDest.isEmpty()) return;
    // Only the source part [offset, offset + size of dest) may be sampled: a strip of frames
    // scaled up must not bleed the neighbouring frame into the edge pixels.
    CRect source(inOffset.x, inOffset.y, inOffset.x + inDest.getWidth(), inOffset.y + inDest.getHeight());
    source.bound(CRect(0., 0., inBitmap->getWidth(), inBitmap->getHeight()));
    // An offset past the end of the bitmap leaves nothing to draw.
    if (source.isEmpty()) return;
    cairo_surface_t* part = cairo_surface_create_for_rectangle(
        inBitmap->getSurface(), source.left, source.top, source.getWidth(), source.getHeight());
    cairo_save(m_pCairo);
    // If bounding cut the source at the left or top, the target moves by as much: an offset of y =
    // -5 starts 5 lower, and the picture keeps its scale.
    const double destX = inDest.left + (source.left - inOffset.x);
    const double destY = inDest.top + (source.top - inOffset.y);
    cairo_rectangle(m_pCairo, destX, destY, source.getWidth(), source.getHeight());
    cairo_clip(m_pCairo);
    cairo_set_source_surface(m_pCairo, part, destX, destY);
    // This applies to the pattern just made by cairo_set_source_surface(), so it must come after
    // it. Padding repeats the edge pixels of this part alone, and the clip keeps them inside the
    // target.
    cairo_pattern_set_extend(cairo_get_source(m_pCairo), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(m_pCairo, inAlpha * m_fGlobalAlpha);
    cairo_restore(m_pCairo);
    cairo_surface_destroy(part);
}

} // namespace VSTGUI
