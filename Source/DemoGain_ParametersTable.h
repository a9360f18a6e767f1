// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The one table of what each parameter is: the host's parameter (identifier, name, default, steps), what
// it means in units (label, unit, comment, taper both ways) and what it drives (its context field and
// packet builder). EffectInit builds the parameter set from it, the module publishes it to hosts
// (DemoGain_ParametersPublished.cpp), and the chain's tests fill their contexts through it. Plain data
// and arithmetic, with no part of the host interface, so the chain library carries it. Nothing in it
// changes after the module has loaded: any thread reads it.
#pragma once

#include "DemoGain_Alg.h"
#include "DemoGain_Coefficients.h"
#include "DemoGain_Defs.h"

#include <cstdint>

// How a parameter's normalized value reads in units: each taper is the arithmetic of the coefficient
// handler (or the field) that consumes it, so the value a host shows is the value the chain gets.
enum class EDemoGain_Taper
{
    Decibels,    // "Gain", "Volume": DemoGain_DecibelsFromParam
    Percent,     // the value itself, 0 to 100 %
    AttackTime,  // the program envelope's attack time constant in ms, at the default curves
    ReleaseTime, // its release time constant in ms, at the default curves
    Switch,      // off or on (above 0.5)
    Curve        // the gain curve the handler picks, 1 to 8
};

// Which coefficient handler builds the packet of a parameter.
enum class EDemoGain_PacketBuilder
{
    SingleValue,
    Gain,
    Decay,
    TimeConsts
};

// One row of the parameter set, in the order EffectInit adds them (the index
// is the parameter's place in this table): what the host's parameter is, what it
// means in units and what it drives.
struct SDemoGain_ParameterInfo
{
    const char* mID;
    const char* mName; // the host's name of the parameter
    bool mIsBool;
    float mDefault;
    uint32_t mNumSteps;
    // How a person reads it: the editor's label, the unit and one line of comment.
    const char* mLabel;
    const char* mUnit;
    const char* mComment;
    EDemoGain_Taper mTaper;
    bool mLogarithmic; // the times span two decades
    bool mStereoOnly;  // does nothing on one channel
    // The context field carrying its value, and the field of its packet with the builder.
    int32_t mValueField;
    int32_t mPacketField;
    EDemoGain_PacketBuilder mBuilder;
};

inline constexpr int32_t kDemoGain_NumParameters = 14;
extern const SDemoGain_ParameterInfo kDemoGain_Parameters[kDemoGain_NumParameters];
// The labels of the gain curves, as "Ratio" offers them.
extern const char* const kDemoGain_CurveLabels[kDemoGain_NumCurves];
// The row of an identifier, or null.
const SDemoGain_ParameterInfo* DemoGain_FindParameter(const char* inID);

// The taper of a row both ways: a normalized value (clamped into 0 to 1) in units, and the normalized
// value of a value in units inside the range (a switch is on above 0, a curve is rounded). A NaN stays NaN.
double DemoGain_ParamToUnit(EDemoGain_Taper inTaper, double inNormalized);
double DemoGain_ParamFromUnit(EDemoGain_Taper inTaper, double inValue);

// The data-in fields 0 to 23 as the packet handlers fill them for these values (one per parameter, in
// table order) at this sample rate: the road a test or benchmark takes to a context without a host.
inline constexpr int32_t kDemoGain_NumDataFields = 24;
void DemoGain_FieldsFromParameters(const float (&inValues)[kDemoGain_NumParameters], float inSampleRate,
                                   float (&outFields)[kDemoGain_NumDataFields]);
