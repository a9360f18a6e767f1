// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Linear taper: real = min + normalized * (max - min), clamped to [min, max].
// RealPrecision > 0 rounds the real value to 1/RealPrecision; 0 means no rounding.
#pragma once

#include "AAX_ITaperDelegate.h"

#include <cmath>

// With the default precision of 1000, 0.12345 becomes 123.45, rounds to 123 and gives 0.123.
template <typename T, int32_t RealPrecision = 1000>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
    AAX_CLinearTaperDelegate(T inMinValue = 0, T inMaxValue = 1)
        : mMinValue(inMinValue), mMaxValue(inMaxValue)
    {
    }

    AAX_CLinearTaperDelegate* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
    T GetMinimumValue() const override { return mMinValue; }
    T GetMaximumValue() const override { return mMaxValue; }

    T ConstrainRealValue(T inValue) const override
    {
        // Rounds before clamping, so a limit that is off the grid still holds: with a maximum of
        // 0.9996, an input of 0.9996 rounds to 1.0 and is clamped back.
        if constexpr (RealPrecision > 0)
            inValue = static_cast<T>(std::round(inValue * RealPrecision) / RealPrecision);
        // The minimum may be larger than the maximum, which gives a reversed taper; the limits are
        // sorted here for clamping only.
        const T lo = mMinValue < mMaxValue ? mMinValue : mMaxValue;
        const T hi = mMinValue < mMaxValue ? mMaxValue : mMinValue;
        if (inValue > hi) return hi;
        if (inValue < lo) return lo;
        return inValue;
    }

    T NormalizedToReal(double inNormalizedValue) const override
    {
        // From 20 to 10, a normalized 0.25 gives 20 + 0.25 * -10 = 17.5.
        const double real = double(mMinValue) + inNormalizedValue * (double(mMaxValue) - double(mMinValue));
        return ConstrainRealValue(static_cast<T>(real));
    }

    double RealToNormalized(T inRealValue) const override
    {
        // Clamping first keeps a value outside the range from mapping beyond 0 or 1.
        inRealValue = ConstrainRealValue(inRealValue);
        return (double(inRealValue) - double(mMinValue)) / (double(mMaxValue) - double(mMinValue));
    }

private:
    T mMinValue;
    T mMaxValue;
};
