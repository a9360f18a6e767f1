// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Basic value types, reference counting and shared constants of the drawing toolkit.
#pragma once

#include <cstdint>
#include <utility>

namespace VSTGUI
{

typedef double CCoord;

struct CPoint
{
    CCoord x = 0.;
    CCoord y = 0.;

    constexpr CPoint() = default;
    constexpr CPoint(CCoord inX, CCoord inY) : x(inX), y(inY) {}

    CPoint& offset(CCoord inX, CCoord inY)
    {
        x += inX;
        y += inY;
        return *this;
    }
    constexpr CPoint operator+(const CPoint& inOther) const { return CPoint(x + inOther.x, y + inOther.y); }
    constexpr CPoint operator-(const CPoint& inOther) const { return CPoint(x - inOther.x, y - inOther.y); }
    constexpr bool operator==(const CPoint& inOther) const { return x == inOther.x && y == inOther.y; }
    constexpr bool operator!=(const CPoint& inOther) const { return !(*this == inOther); }
};

// A rectangle by its edges; right and bottom are exclusive, as pixel spans are.
struct CRect
{
    CCoord left = 0.;
    CCoord top = 0.;
    CCoord right = 0.;
    CCoord bottom = 0.;

    constexpr CRect() = default;
    constexpr CRect(CCoord inLeft, CCoord inTop, CCoord inRight, CCoord inBottom)
        : left(inLeft), top(inTop), right(inRight), bottom(inBottom)
    {
    }
    constexpr CRect(const CPoint& inOrigin, const CPoint& inSize)
        : left(inOrigin.x), top(inOrigin.y), right(inOrigin.x + inSize.x), bottom(inOrigin.y + inSize.y)
    {
    }

    constexpr CCoord getWidth() const { return right - left; }
    constexpr CCoord getHeight() const { return bottom - top; }
    CRect& setWidth(CCoord inWidth)
    {
        right = left + inWidth;
        return *this;
    }
    CRect& setHeight(CCoord inHeight)
    {
        bottom = top + inHeight;
        return *this;
    }
    constexpr CPoint getTopLeft() const { return CPoint(left, top); }
    constexpr CPoint getSize() const { return CPoint(getWidth(), getHeight()); }

    CRect& offset(CCoord inX, CCoord inY)
    {
        left += inX;
        right += inX;
        top += inY;
        bottom += inY;
        return *this;
    }
    CRect& offset(const CPoint& inBy) { return offset(inBy.x, inBy.y); }
    CRect& moveTo(CCoord inX, CCoord inY) { return offset(inX - left, inY - top); }
    CRect& inset(CCoord inX, CCoord inY)
    {
        left += inX;
        right -= inX;
        top += inY;
        bottom -= inY;
        return *this;
    }

    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr bool pointInside(const CPoint& inWhere) const
    {
        return inWhere.x >= left && inWhere.x < right && inWhere.y >= top && inWhere.y < bottom;
    }
    constexpr bool rectOverlap(const CRect& inOther) const
    {
        return inOther.left < right && inOther.right > left && inOther.top < bottom && inOther.bottom > top;
    }
    // Intersection with another rectangle; an empty result keeps zero size at the clamp point.
    CRect& bound(const CRect& inOther)
    {
        left = left > inOther.left ? left : inOther.left;
        top = top > inOther.top ? top : inOther.top;
        right = right < inOther.right ? right : inOther.right;
        bottom = bottom < inOther.bottom ? bottom : inOther.bottom;
        if (right < left) right = left;
        if (bottom < top) bottom = top;
        return *this;
    }
    // Smallest rectangle holding both; an empty rectangle contributes nothing.
    CRect& unite(const CRect& inOther)
    {
        if (inOther.isEmpty()) return *this;
        if (isEmpty()) return *this = inOther;
        left = left < inOther.left ? left : inOther.left;
        top = top < inOther.top ? top : inOther.top;
        right = right > inOther.right ? right : inOther.right;
        bottom = bottom > inOther.bottom ? bottom : inOther.bottom;
        return *this;
    }
    constexpr bool operator==(const CRect& inOther) const
    {
        return left == inOther.left && top == inOther.top && right == inOther.right &&
               bottom == inOther.bottom;
    }
    constexpr bool operator!=(const CRect& inOther) const { return !(*this == inOther); }
};

struct CColor
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;

    constexpr CColor() = default;
    constexpr CColor(uint8_t inRed, uint8_t inGreen, uint8_t inBlue, uint8_t inAlpha = 255)
        : red(inRed), green(inGreen), blue(inBlue), alpha(inAlpha)
    {
    }
    constexpr bool operator==(const CColor& inOther) const
    {
        return red == inOther.red && green == inOther.green && blue == inOther.blue && alpha == inOther.alpha;
    }
    constexpr bool operator!=(const CColor& inOther) const { return !(*this == inOther); }
};

constexpr CColor MakeCColor(uint8_t inRed = 0, uint8_t inGreen = 0, uint8_t inBlue = 0, uint8_t inAlpha = 255)
{
    return CColor(inRed, inGreen, inBlue, inAlpha);
}

constexpr CColor kTransparentCColor(255, 255, 255, 0);
constexpr CColor kBlackCColor(0, 0, 0, 255);
constexpr CColor kWhiteCColor(255, 255, 255, 255);
constexpr CColor kGreyCColor(127, 127, 127, 255);
constexpr CColor kRedCColor(255, 0, 0, 255);
constexpr CColor kGreenCColor(0, 255, 0, 255);
constexpr CColor kBlueCColor(0, 0, 255, 255);

enum CMouseEventResult
{
    kMouseEventNotImplemented = 0,
    kMouseEventHandled,
    kMouseEventNotHandled,
    kMouseDownEventHandledButDontNeedMovedOrUpEvents
};

enum CHoriTxtAlign
{
    kLeftText = 0,
    kCenterText,
    kRightText
};

enum CDrawStyle
{
    kDrawStroked = 0,
    kDrawFilled,
    kDrawFilledAndStroked
};

// Orientation bits shared by the meter and other oriented controls.
enum
{
    kHorizontal = 1 << 0,
    kVertical = 1 << 1
};

// Drawing style bits of the text label.
enum
{
    kShadowText = 1 << 2,
    kNoFrame = 1 << 5,
    kNoTextStyle = 1 << 11,
    kNoDrawStyle = 1 << 12
};

// Reference counted base of every toolkit object. A new object holds one reference, owned by
// whoever created it; the last forget() deletes it.
class CBaseObject
{
public:
    CBaseObject() = default;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    virtual ~CBaseObject() = default;

    virtual void remember() { ++m_nReferences; }
    virtual void forget()
    {
        if (--m_nReferences == 0) delete this;
    }
    int32_t getNbReference() const { return m_nReferences; }

private:
    int32_t m_nReferences = 1;
};

// Owning smart pointer for reference counted objects.
//
// Assigning or constructing from a raw pointer ADOPTS the reference the caller holds (no
// remember), so `holder = new CBitmap(...)` leaves the bitmap with exactly one reference, owned
// by the holder; the previous object is forgotten. Copying one SharedPointer into another shares
// the object and takes a reference of its own. Use shared() to take an extra reference on a raw
// pointer that somebody else keeps owning.
template <class T> class SharedPointer
{
public:
    SharedPointer() = default;
    SharedPointer(T* inAdopted) : m_pObject(inAdopted) {}
    SharedPointer(const SharedPointer& inOther) : m_pObject(inOther.m_pObject)
    {
        if (m_pObject) m_pObject->remember();
    }
    SharedPointer(SharedPointer&& inOther) noexcept : m_pObject(std::exchange(inOther.m_pObject, nullptr)) {}
    ~SharedPointer()
    {
        if (m_pObject) m_pObject->forget();
    }

    SharedPointer& operator=(T* inAdopted)
    {
        if (inAdopted != m_pObject)
        {
            T* old = std::exchange(m_pObject, inAdopted);
            if (old) old->forget();
        }
        return *this;
    }
    // Equal pointers, self-assignment among them, are left alone.
    SharedPointer& operator=(const SharedPointer& inOther) // NOLINT(bugprone-unhandled-self-assignment)
    {
        if (inOther.m_pObject != m_pObject)
        {
            if (inOther.m_pObject) inOther.m_pObject->remember();
            T* old = std::exchange(m_pObject, inOther.m_pObject);
            if (old) old->forget();
        }
        return *this;
    }
    SharedPointer& operator=(SharedPointer&& inOther) noexcept
    {
        if (this != &inOther)
        {
            T* old = std::exchange(m_pObject, std::exchange(inOther.m_pObject, nullptr));
            if (old) old->forget();
        }
        return *this;
    }

    static SharedPointer shared(T* inObject)
    {
        if (inObject) inObject->remember();
        return SharedPointer(inObject);
    }

    T* get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    operator T*() const { return m_pObject; }

private:
    T* m_pObject = nullptr;
};

} // namespace VSTGUI
