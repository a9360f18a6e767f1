// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "cvumeter.h"

#include "cbitmap.h"
#include "cdrawcontext.h"

namespace VSTGUI
{

// The meter takes its own reference on each picture, which the destructor gives back, so the
// caller still has to release its own. Either picture may be null.
CVuMeter::CVuMeter(const CRect& inSize, CBitmap* inOnBitmap, CBitmap* inOffBitmap, int32_t inNbLed,
                   int32_t inStyle)
    : CControl(inSize, nullptr, -1, nullptr), m_pOnBitmap(inOnBitmap), m_pOffBitmap(inOffBitmap),
      m_nNbLed(inNbLed), m_nStyle(inStyle)
{
    if (m_pOnBitmap) m_pOnBitmap->remember();
    if (m_pOffBitmap) m_pOffBitmap->remember();
}

CVuMeter::~CVuMeter()
{
    if (m_pOnBitmap) m_pOnBitmap->forget();
    if (m_pOffBitmap) m_pOffBitmap->forget();
}

void CVuMeter::setOnBitmap(CBitmap* inBitmap)
{
    // The new picture is remembered before the old one is forgotten; otherwise setting the same
    // picture again could delete it when the meter held the last reference.
    if (inBitmap) inBitmap->remember();
    if (m_pOnBitmap) m_pOnBitmap->forget();
    m_pOnBitmap = inBitmap;
}

void CVuMeter::setOffBitmap(CBitmap* inBitmap)
{
    if (inBitmap) inBitmap->remember();
    if (m_pOffBitmap) m_pOffBitmap->forget();
    m_pOffBitmap = inBitmap;
}

int32_t CVuMeter::ledsFor(float inShown) const
{
    if (m_nNbLed <= 0) return 0;
    // Adding 0.5 before the truncating cast rounds to the nearest LED: with 10 LEDs, 0.25 gives
    // 3.0 and lights 3, while 0.24 gives 2.9 and lights 2.
    const int32_t lit = static_cast<int32_t>(static_cast<float>(m_nNbLed) * inShown + 0.5f);
    if (lit < 0) return 0;
    return lit > m_nNbLed ? m_nNbLed : lit;
}

int32_t CVuMeter::getNbLedOn() const
{
    return ledsFor(m_fDisplayed);
}

float CVuMeter::nextDisplayed() const
{
    const float target = getValueNormalized();
    if (target >= m_fDisplayed) return target;
    const float fallen = m_fDisplayed - m_fDecreaseStep;
    // Stops the fall at the target: from 0.75 with a step of 0.1 and a target of 0.7, the result
    // is 0.7, not 0.65.
    return fallen > target ? fallen : target;
}

void CVuMeter::show(float inShown)
{
    m_fDisplayed = inShown;
    // While the shown value still falls towards the value the meter stays dirty, so the next
    // redraw goes on with the fall.
    CView::setDirty(false);
    // Once the fall has ended, value is copied as it is, because converting the normalized value
    // back could differ from it by a rounding error.
    oldValue = m_fDisplayed == getValueNormalized() ? value : vmin + m_fDisplayed * getRange();
}

bool CVuMeter::needsRedraw()
{
    m_bStepTaken = false;
    if (CView::isDirty()) return true;
    const float next = nextDisplayed();
    // The step is not stored here, so the draw that follows takes it itself.
    if (ledsFor(next) != getNbLedOn()) return true;
    show(next);
    m_bStepTaken = true;
    return false;
}

void CVuMeter::draw(CDrawContext* inContext)
{
    // A step already taken by needsRedraw must not be taken again, or the meter would fall twice
    // in one period.
    if (!m_bStepTaken) m_fDisplayed = nextDisplayed();
    m_bStepTaken = false;

    const CCoord width = m_Size.getWidth();
    const CCoord height = m_Size.getHeight();
    const int32_t lit = getNbLedOn();
    const CCoord fraction = m_nNbLed > 0 ? static_cast<CCoord>(lit) / m_nNbLed : 0.;
    if (m_nStyle & kHorizontal)
    {
        // Lit from the left.
        const CCoord litWidth = width * fraction;
        CRect onPart(m_Size.left, m_Size.top, m_Size.left + litWidth, m_Size.bottom);
        CRect offPart(m_Size.left + litWidth, m_Size.top, m_Size.right, m_Size.bottom);
        if (m_pOnBitmap && !onPart.isEmpty()) inContext->drawBitmap(m_pOnBitmap, onPart, CPoint(0., 0.));
        if (m_pOffBitmap && !offPart.isEmpty())
            inContext->drawBitmap(m_pOffBitmap, offPart, CPoint(litWidth, 0.));
    }
    else
    {
        // Lit from the bottom.
        const CCoord litHeight = height * fraction;
        CRect offPart(m_Size.left, m_Size.top, m_Size.right, m_Size.bottom - litHeight);
        CRect onPart(m_Size.left, m_Size.bottom - litHeight, m_Size.right, m_Size.bottom);
        if (m_pOffBitmap && !offPart.isEmpty()) inContext->drawBitmap(m_pOffBitmap, offPart, CPoint(0., 0.));
        // The offset keeps both pictures aligned: at height 200 with 3 of 10 LEDs lit, the lit
        // part starts 140 down in each.
        if (m_pOnBitmap && !onPart.isEmpty())
            inContext->drawBitmap(m_pOnBitmap, onPart, CPoint(0., height - litHeight));
    }

    show(m_fDisplayed);
}

} // namespace VSTGUI
