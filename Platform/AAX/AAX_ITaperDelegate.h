// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Conversion between a parameter's real value and the normalized value (0 to 1)
// that crosses the host interface.
#pragma once

template <typename T> class AAX_ITaperDelegate
{
public:
    virtual ~AAX_ITaperDelegate() = default;
    virtual AAX_ITaperDelegate* Clone() const = 0;
    virtual T GetMinimumValue() const = 0;
    virtual T GetMaximumValue() const = 0;
    virtual T ConstrainRealValue(T inValue) const = 0;
    virtual T NormalizedToReal(double inNormalizedValue) const = 0;
    virtual double RealToNormalized(T inRealValue) const = 0;
};
