// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// One automatable parameter, as the effect-parameters base and the host see it.
#pragma once

#include "AAX.h"
#include "AAX_IString.h"

class AAX_IAutomationDelegate;

class AAX_IParameter
{
public:
    virtual ~AAX_IParameter() = default;

    virtual AAX_CParamID Identifier() const = 0;
    virtual const AAX_CString& Name() const = 0;
    // The name cut to at most inLength characters (no shortened names exist).
    virtual AAX_CString ShortenedName(int32_t inLength) const = 0;
    virtual bool Automatable() const = 0;
    virtual void SetAutomationDelegate(AAX_IAutomationDelegate* inDelegate) = 0;

    // Host side: the host applies a value. Returns false (and keeps the value)
    // for a NaN. Reports the new value back to the automation when it changed.
    virtual bool UpdateNormalizedValue(double inNormalizedValue) = 0;
    // Plug-in side: asks the host for a value through touch, set request and
    // release; changes the value at once only without an automation delegate.
    virtual bool SetNormalizedValue(double inNormalizedValue) = 0;
    virtual double GetNormalizedValue() const = 0;
    virtual double GetNormalizedDefaultValue() const = 0;
    virtual void SetNormalizedDefaultValue(double inNormalizedDefault) = 0;
    virtual void SetToDefaultValue() = 0;

    virtual void SetNumberOfSteps(uint32_t inNumSteps) = 0;
    virtual uint32_t GetNumberOfSteps() const = 0;
    virtual uint32_t GetStepValue() const = 0;
    virtual double GetNormalizedValueFromStep(uint32_t inStep) const = 0;
    virtual uint32_t GetStepValueFromNormalizedValue(double inNormalizedValue) const = 0;
    virtual void SetType(AAX_EParameterType inType) = 0;
    virtual AAX_EParameterType GetType() const = 0;

    virtual bool GetValueString(int32_t inMaxLength, AAX_CString* outValueString) const = 0;
    virtual bool GetNormalizedValueFromString(const AAX_CString& inValueString, double* outValue) const = 0;
    virtual bool GetStringFromNormalizedValue(double inNormalizedValue, int32_t inMaxLength,
                                              AAX_CString* outValueString) const = 0;

    // Typed access. Each succeeds only for the parameter's own value type.
    virtual bool GetValueAsBool(bool* outValue) const = 0;
    virtual bool GetValueAsInt32(int32_t* outValue) const = 0;
    virtual bool GetValueAsFloat(float* outValue) const = 0;
    virtual bool GetValueAsDouble(double* outValue) const = 0;
    virtual bool GetValueAsString(AAX_IString* outValue) const = 0;
    virtual bool SetValueWithBool(bool inValue) = 0;
    virtual bool SetValueWithInt32(int32_t inValue) = 0;
    virtual bool SetValueWithFloat(float inValue) = 0;
    virtual bool SetValueWithDouble(double inValue) = 0;
    virtual bool SetValueWithString(const AAX_IString& inValue) = 0;

    virtual void Touch() = 0;
    virtual void Release() = 0;
};
