// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// A parameter of value type T with a taper and a display delegate.
#pragma once

#include "AAX_IAutomationDelegate.h"
#include "AAX_IDisplayDelegate.h"
#include "AAX_IParameter.h"
#include "AAX_ITaperDelegate.h"

#include <cmath>
#include <memory>
#include <string>
#include <type_traits>

// Holds one real value of type T with its default, and translates it to the host's normalized
// scale through the taper and to text through the display delegate. A set by value is constrained,
// normalized and passed to SetNormalizedValue. With an automation delegate attached, that call
// only posts requests, and the stored value changes when UpdateNormalizedValue is called; without
// one it is stored at once. Steps are derived from the normalized value and are not stored.
template <typename T> class AAX_CParameter : public AAX_IParameter
{
public:
    AAX_CParameter(AAX_CParamID inIdentifier, const AAX_CString& inName, T inDefaultValue,
                   const AAX_ITaperDelegate<T>& inTaper, const AAX_IDisplayDelegate<T>& inDisplay,
                   bool inAutomatable = true)
        : mIdentifier(inIdentifier), mName(inName), mTaper(inTaper.Clone()), mDisplay(inDisplay.Clone()),
          mAutomatable(inAutomatable)
    {
        // The default passes through the taper first, so the parameter starts at a value the taper
        // accepts even if the caller's default lies outside its range.
        mDefaultValue = mTaper->ConstrainRealValue(inDefaultValue);
        mValue = mDefaultValue;
    }

    // Points into mIdentifier, so the pointer must not be used after the parameter is destroyed.
    AAX_CParamID Identifier() const override { return mIdentifier.c_str(); }
    const AAX_CString& Name() const override { return mName; }
    AAX_CString ShortenedName(int32_t inLength) const override
    {
        std::string name = mName.Get();
        // A negative length means no limit. "Threshold" with length 4 gives "Thre", and length 0
        // gives an empty name.
        if (inLength >= 0 && name.size() > size_t(inLength)) name.resize(size_t(inLength));
        return AAX_CString(name);
    }
    bool Automatable() const override { return mAutomatable; }
    void SetAutomationDelegate(AAX_IAutomationDelegate* inDelegate) override { mAutomation = inDelegate; }

    bool UpdateNormalizedValue(double inNormalizedValue) override
    {
        // NaN is refused before it reaches the taper, and the stored value stays as it was.
        if (std::isnan(inNormalizedValue)) return false;
        const T newValue = mTaper->NormalizedToReal(inNormalizedValue);
        // Real values are compared, not normalized ones, so two inputs that the taper maps to the
        // same T post nothing the second time.
        if (newValue != mValue)
        {
            mValue = newValue;
            // Posts the position recomputed from the stored value, so the host learns where the
            // taper actually landed rather than what it sent.
            if (mAutomation) mAutomation->PostCurrentValue(Identifier(), GetNormalizedValue());
        }
        return true;
    }

    bool SetNormalizedValue(double inNormalizedValue) override
    {
        if (std::isnan(inNormalizedValue)) return false;
        // With no host attached nobody would answer a request, so the value is written directly.
        if (!mAutomation)
        {
            mValue = mTaper->NormalizedToReal(inNormalizedValue);
            return true;
        }
        // The set request is bracketed by its own touch and release, in that order. mValue is not
        // written here: GetValue keeps returning the old value until UpdateNormalizedValue runs,
        // and true means only that the requests were posted.
        mAutomation->PostTouchRequest(Identifier());
        mAutomation->PostSetValueRequest(Identifier(), inNormalizedValue);
        mAutomation->PostReleaseRequest(Identifier());
        return true;
    }

    double GetNormalizedValue() const override { return mTaper->RealToNormalized(mValue); }
    double GetNormalizedDefaultValue() const override { return mTaper->RealToNormalized(mDefaultValue); }
    void SetNormalizedDefaultValue(double inNormalizedDefault) override
    {
        if (!std::isnan(inNormalizedDefault)) mDefaultValue = mTaper->NormalizedToReal(inNormalizedDefault);
    }
    // Takes the same route as any other set, so under a host it is a request and not an immediate
    // reset.
    void SetToDefaultValue() override { SetNormalizedValue(GetNormalizedDefaultValue()); }

    // At least two steps keeps mNumSteps - 1 at 1 or more, which the step conversions below need
    // as a divisor and as the last index.
    void SetNumberOfSteps(uint32_t inNumSteps) override { mNumSteps = inNumSteps < 2 ? 2 : inNumSteps; }
    uint32_t GetNumberOfSteps() const override { return mNumSteps; }
    uint32_t GetStepValue() const override { return GetStepValueFromNormalizedValue(GetNormalizedValue()); }
    double GetNormalizedValueFromStep(uint32_t inStep) const override
    {
        // Steps past the end count as the last one. With 5 steps, step 1 gives 0.25, and both step
        // 4 and step 9 give 1.0.
        if (inStep >= mNumSteps) inStep = mNumSteps - 1;
        return double(inStep) / double(mNumSteps - 1);
    }
    // Step k of S is k / (S - 1); a value falls on the nearest step.
    uint32_t GetStepValueFromNormalizedValue(double inNormalizedValue) const override
    {
        // Adding 0.5 before floor rounds to the nearest step, with ties going up. With 5 steps,
        // 0.6 becomes floor(2.9) = 2 and 0.125 becomes floor(1.0) = 1.
        const double step = std::floor(inNormalizedValue * double(mNumSteps - 1) + 0.5);
        // The negated test also catches NaN, for which each comparison is false. Converting NaN or
        // a negative number to uint32_t would be undefined, so both end at step 0 here.
        if (!(step > 0.0)) return 0;
        if (step > double(mNumSteps - 1)) return mNumSteps - 1;
        return static_cast<uint32_t>(step);
    }
    void SetType(AAX_EParameterType inType) override { mType = inType; }
    AAX_EParameterType GetType() const override { return mType; }

    bool GetValueString(int32_t inMaxLength, AAX_CString* outValueString) const override
    {
        return outValueString && mDisplay->ValueToString(mValue, inMaxLength, outValueString);
    }
    bool GetNormalizedValueFromString(const AAX_CString& inValueString, double* outValue) const override
    {
        T value{};
        // The output is written only after the text has been parsed; on failure the caller's
        // variable keeps its content.
        if (!outValue || !mDisplay->StringToValue(inValueString, &value)) return false;
        *outValue = mTaper->RealToNormalized(value);
        return true;
    }
    bool GetStringFromNormalizedValue(double inNormalizedValue, int32_t inMaxLength,
                                      AAX_CString* outValueString) const override
    {
        if (!outValueString || std::isnan(inNormalizedValue)) return false;
        return mDisplay->ValueToString(mTaper->NormalizedToReal(inNormalizedValue), inMaxLength,
                                       outValueString);
    }

    bool GetValueAsBool(bool* outValue) const override { return GetAs(outValue); }
    bool GetValueAsInt32(int32_t* outValue) const override { return GetAs(outValue); }
    bool GetValueAsFloat(float* outValue) const override { return GetAs(outValue); }
    bool GetValueAsDouble(double* outValue) const override { return GetAs(outValue); }
    bool GetValueAsString(AAX_IString* outValue) const override
    {
        if constexpr (std::is_same_v<T, AAX_CString>)
        {
            if (outValue) outValue->Set(mValue.Get());
            return outValue != nullptr;
        }
        (void)outValue;
        return false;
    }
    bool SetValueWithBool(bool inValue) override { return SetAs(inValue); }
    bool SetValueWithInt32(int32_t inValue) override { return SetAs(inValue); }
    bool SetValueWithFloat(float inValue) override { return SetAs(inValue); }
    bool SetValueWithDouble(double inValue) override { return SetAs(inValue); }
    bool SetValueWithString(const AAX_IString& inValue) override
    {
        // Converting to AAX_CString first makes the argument's type equal to T, which SetAs
        // requires before it accepts a value.
        if constexpr (std::is_same_v<T, AAX_CString>) return SetAs(AAX_CString(inValue.Get()));
        (void)inValue;
        return false;
    }

    void Touch() override
    {
        if (mAutomation) mAutomation->PostTouchRequest(Identifier());
    }
    void Release() override
    {
        if (mAutomation) mAutomation->PostReleaseRequest(Identifier());
    }

    // The real value, for the plug-in's own code.
    T GetValue() const { return mValue; }

private:
    template <typename U> bool GetAs(U* outValue) const
    {
        // Only an exact type match answers; nothing is converted. A parameter of float serves
        // GetValueAsFloat but returns false from GetValueAsDouble. The compile-time branch also
        // drops the assignment for types that could not be assigned to each other.
        if constexpr (std::is_same_v<T, U>)
        {
            if (outValue) *outValue = mValue;
            return outValue != nullptr;
        }
        (void)outValue;
        return false;
    }

    // A typed set goes the same way as a normalized set: through the host.
    template <typename U> bool SetAs(const U& inValue)
    {
        if constexpr (std::is_same_v<T, U>)
        {
            // isnan applies only to floating types, hence the outer compile-time test. The check
            // comes before the taper so that NaN is never constrained or normalized.
            if constexpr (std::is_floating_point_v<T>)
                if (std::isnan(inValue)) return false;
            return SetNormalizedValue(mTaper->RealToNormalized(mTaper->ConstrainRealValue(inValue)));
        }
        (void)inValue;
        return false;
    }

    std::string mIdentifier;
    AAX_CString mName;
    std::unique_ptr<AAX_ITaperDelegate<T>> mTaper;
    std::unique_ptr<AAX_IDisplayDelegate<T>> mDisplay;
    T mValue{};
    T mDefaultValue{};
    uint32_t mNumSteps = 128;
    AAX_EParameterType mType = AAX_eParameterType_Continuous;
    bool mAutomatable = true;
    // Not owned. Null means the parameter works on its own and sets take effect at once.
    AAX_IAutomationDelegate* mAutomation = nullptr;
};
