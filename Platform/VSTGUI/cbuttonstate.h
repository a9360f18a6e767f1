// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Mouse buttons and modifier keys of one mouse event.
#pragma once

#include <cstdint>

namespace VSTGUI
{

enum CButton
{
    kLButton = 1 << 1,
    kMButton = 1 << 2,
    kRButton = 1 << 3,
    kShift = 1 << 4,
    kControl = 1 << 5,
    kAlt = 1 << 6,
    kApple = 1 << 7,
    kDoubleClick = 1 << 8
};

// Held while dragging: the knob moves ten times finer.
constexpr CButton kZoomModifier = kShift;
// Held with a left click: the base control's reset to its default value.
constexpr CButton kDefaultValueModifier = kControl;

// The state converts to its plain bit set, so it can be compared and tested like an integer;
// the operators below keep `state | kShift` a button state rather than an ambiguous integer.
class CButtonState
{
public:
    constexpr CButtonState(int32_t inState = 0) : m_nState(inState) {}

    constexpr int32_t getButtonState() const { return m_nState; }
    constexpr int32_t getModifierState() const { return m_nState & (kShift | kControl | kAlt | kApple); }
    constexpr operator int32_t() const { return m_nState; }

    constexpr bool isLeftButton() const { return (m_nState & kLButton) != 0; }
    constexpr bool isMiddleButton() const { return (m_nState & kMButton) != 0; }
    constexpr bool isRightButton() const { return (m_nState & kRButton) != 0; }
    constexpr bool isDoubleClick() const { return (m_nState & kDoubleClick) != 0; }

    constexpr CButtonState operator|(const CButtonState& inOther) const
    {
        return m_nState | inOther.m_nState;
    }
    constexpr CButtonState operator|(int32_t inBits) const { return m_nState | inBits; }
    constexpr CButtonState operator&(const CButtonState& inOther) const
    {
        return m_nState & inOther.m_nState;
    }
    constexpr CButtonState operator&(int32_t inBits) const { return m_nState & inBits; }
    CButtonState& operator|=(int32_t inBits)
    {
        m_nState |= inBits;
        return *this;
    }
    CButtonState& operator&=(int32_t inBits)
    {
        m_nState &= inBits;
        return *this;
    }

private:
    int32_t m_nState;
};

} // namespace VSTGUI
