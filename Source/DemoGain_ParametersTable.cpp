// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "DemoGain_ParametersTable.h"

#include "DemoGain_Coefficients.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

// One row a parameter, kept in rows for reading across.
// clang-format off
const SDemoGain_ParameterInfo kDemoGain_Parameters[kDemoGain_NumParameters] = {
    {cDemoGain_BypassID, "Master Bypass", true, 0.0f, 2, "Bypass", "", "Passes the input through unchanged",
     EDemoGain_Taper::Switch, false, false, eAlgFieldID_Bypass, eAlgFieldID_Bypass, EDemoGain_PacketBuilder::SingleValue},
    {cDemoGain_GainID, "Gain", false, 0.5f, 131, "Gain", "dB",
     "Input gain into the compressor and the clipper; the dry signal keeps its level",
     EDemoGain_Taper::Decibels, false, false, eAlgFieldID_GainDB, eAlgFieldID_GainDB, EDemoGain_PacketBuilder::Gain},
    {cDemoGain_HPID, "HP", false, 0.0f, 2, "HP", "", "The detector hears the input through a 120 Hz high-pass, so bass pumps less",
     EDemoGain_Taper::Switch, false, false, eAlgFieldID_HP, eAlgFieldID_HP, EDemoGain_PacketBuilder::SingleValue},
    {cDemoGain_BandID, "Band", false, 0.0f, 2, "Band", "",
     "The detector leans on the band around 7 kHz (about +8 dB), as a de-esser does",
     EDemoGain_Taper::Switch, false, false, eAlgFieldID_Band, eAlgFieldID_Band, EDemoGain_PacketBuilder::SingleValue},
    {cDemoGain_AtkID, "Atk", false, 0.5f, 131, "Attack", "ms",
     "Attack time constant of the gain change (curve 8 attacks faster, per sample)",
     EDemoGain_Taper::AttackTime, true, false, eAlgFieldID_Atk, eAlgFieldID_AttackCoef, EDemoGain_PacketBuilder::TimeConsts},
    {cDemoGain_RlsID, "Rls", false, 0.5f, 131, "Release", "ms",
     "Release time constant of the gain change (curve 6 releases about ten times slower, UK shorter)",
     EDemoGain_Taper::ReleaseTime, true, false, eAlgFieldID_Rls, eAlgFieldID_AttackCoef, EDemoGain_PacketBuilder::TimeConsts},
    {cDemoGain_ASwID, "Auto", false, 0.0f, 2, "Auto", "",
     "Automatic output volume: while the plug-in's editor is open, it sets Volume after each edit so "
     "the output level matches the input; without the editor the switch does nothing",
     EDemoGain_Taper::Switch, false, false, eAlgFieldID_ASw, eAlgFieldID_ASw, EDemoGain_PacketBuilder::SingleValue},
    {cDemoGain_UKID, "UK", false, 0.0f, 2, "UK", "", "Release variant: a shorter release, most of all at long settings",
     EDemoGain_Taper::Switch, false, false, eAlgFieldID_UK, eAlgFieldID_AttackCoef, EDemoGain_PacketBuilder::TimeConsts},
    {cDemoGain_VolumeID, "Vol", false, 0.5f, 131, "Volume", "dB", "Output volume",
     EDemoGain_Taper::Decibels, false, false, eAlgFieldID_VolumeDB, eAlgFieldID_VolumeDB, EDemoGain_PacketBuilder::Decay},
    {cDemoGain_HotID, "Hot", false, 0.07f, 131, "Hot", "%", "Drive into the soft clipper, made up again after it",
     EDemoGain_Taper::Percent, false, false, eAlgFieldID_Hot, eAlgFieldID_Hot, EDemoGain_PacketBuilder::SingleValue},
    {cDemoGain_RatioID, "Ratio", false, 0.5f, 8, "Ratio", "",
     "Gain curve: how soon and how hard the gain comes down above the -30 dB threshold",
     EDemoGain_Taper::Curve, false, false, eAlgFieldID_Ratio, eAlgFieldID_AttackCoef, EDemoGain_PacketBuilder::TimeConsts},
    {cDemoGain_MixID, "Mix", false, 0.0f, 131, "Mix (dry)", "%",
     "Share of the unprocessed signal: 0 % is fully processed, 100 % fully dry",
     EDemoGain_Taper::Percent, false, false, eAlgFieldID_Mix, eAlgFieldID_Mix, EDemoGain_PacketBuilder::SingleValue},
    {cDemoGain_HSwID, "HarmSw", false, 0.0f, 2, "Harm", "", "Asymmetric clipping, which adds even harmonics",
     EDemoGain_Taper::Switch, false, false, eAlgFieldID_HSw, eAlgFieldID_HSw, EDemoGain_PacketBuilder::SingleValue},
    {cDemoGain_LinkSwID, "LinkSw", false, 0.0f, 2, "Link", "", "Both channels share one gain change",
     EDemoGain_Taper::Switch, false, true, eAlgFieldID_LinkSw, eAlgFieldID_LinkSw, EDemoGain_PacketBuilder::SingleValue},
};
// clang-format on

// The eight gain curves, numbered as the editor's switch counts its positions. Steady gain
// change with the default attack and release, at 10, 20, 30 and 45 dB over the threshold:
//   1: +0.9  -3.8 -17 -45   2: -1.9  -8.3 -20 -43   3: -0.1  -6.4 -20 -44
//   4: -0.1  -7.5 -22 -46   5: +0.8  -5.7 -21 -46   6: +0.3  -9.3 -28 -55 (and slow release)
//   7: +1.3  -3.8 -19 -48   8: +1.0  -7.9 -27 -55 (and a per-sample attack)
// Curve 2 alone reduces from the threshold on; the others first lift a little.
const char* const kDemoGain_CurveLabels[kDemoGain_NumCurves] = {
    "1 Late, soft",         "2 Early, even",       "3 Medium",           "4 Medium, firm", "5 Late, firm",
    "6 Deep, slow release", "7 Latest, lifts low", "8 Deep, fast attack"};

const SDemoGain_ParameterInfo* DemoGain_FindParameter(const char* inID)
{
    if (!inID) return nullptr;
    for (const SDemoGain_ParameterInfo& info : kDemoGain_Parameters)
        if (std::strcmp(info.mID, inID) == 0) return &info;
    return nullptr;
}

namespace
{
// The time constants, in ms, of the program envelope that the coefficient handler gives at
// the default curves: the time the gain change takes to cover 1 - 1/e of a step, the same at
// every sample rate (the handler defines its coefficients at 48 kHz and scales them).
//   Attack: A = exp(0.050793156 a^(1/4) - 0.051293306) per sample at 48 kHz, from 0.41 ms
//   (a = 0) to 41.6 ms (a = 1).
//   Release: Rb = 0.00087994337 P(r) + 0.9991 with the shape polynomial P, from 23 ms (r = 0)
//   to 759 ms (r = 1). P is not monotonic: the time rises to about 600 ms at r = 0.79, falls
//   back to about 511 ms at r = 0.92 and rises again. A time in that band is read back as the
//   lowest knob position that gives it (or, above 600 ms, the one on the last rise).
// The other controls change what these times mean:
//   curve 6 ("Ratio" 5/7) releases from a slower base, 0.9999 + 0.000098 P(r): 208 ms to 7.4 s,
//     and its slow envelope takes 1.04 s instead of 208 ms;
//   curve 8 ("Ratio" 1) takes its attack per sample, 0.6 + 0.399 a^(1/4), not scaled to the
//     rate: 0.04 ms to 21 ms at 48 kHz, half that at 96 kHz;
//   "UK" multiplies the release base by 0.99991, which shortens the release: 23 ms becomes
//     21 ms, 210 ms becomes 110 ms and 759 ms becomes 177 ms.
constexpr double kSamplesPerMs = double(kDemoGain_TimeConstRate) / 1000.0;

double AttackMs(double a)
{
    return -1.0 / (DemoGain_AttackExponent(std::sqrt(std::sqrt(a))) * kSamplesPerMs);
}

double AttackFromMs(double ms)
{
    const double a4 = (-1.0 / (ms * kSamplesPerMs) - kDemoGain_AttackOffset) / kDemoGain_AttackSlope;
    const double clamped = std::clamp(a4, 0.0, 1.0);
    return (clamped * clamped) * (clamped * clamped);
}

double ReleaseMs(double r)
{
    return -1.0 / (std::log(DemoGain_ReleaseBase(DemoGain_ReleaseShape(r))) * kSamplesPerMs);
}

// The turning points of the release time over the knob, found once.
struct SReleaseBranches
{
    double mPeak = 0.0;   // the local maximum
    double mResume = 0.0; // where the last rise passes the maximum's time again
};

double Bisect(double low, double high, double target)
{
    // ReleaseMs rises on [low, high].
    for (int i = 0; i < 200 && low < high; ++i)
    {
        const double mid = 0.5 * (low + high);
        if (mid <= low || mid >= high) break;
        (ReleaseMs(mid) < target ? low : high) = mid;
    }
    return std::abs(ReleaseMs(low) - target) <= std::abs(ReleaseMs(high) - target) ? low : high;
}

SReleaseBranches FindReleaseBranches()
{
    // Golden-section searches for the maximum near 0.79 and the minimum near 0.92.
    const auto extremum = [](double low, double high, bool maximum)
    {
        const double ratio = 0.6180339887498949;
        for (int i = 0; i < 200; ++i)
        {
            const double x1 = high - ratio * (high - low);
            const double x2 = low + ratio * (high - low);
            const bool keepLow = maximum ? ReleaseMs(x1) > ReleaseMs(x2) : ReleaseMs(x1) < ReleaseMs(x2);
            (keepLow ? high : low) = keepLow ? x2 : x1;
        }
        return 0.5 * (low + high);
    };
    SReleaseBranches found;
    found.mPeak = extremum(0.7, 0.86, true);
    const double valley = extremum(0.86, 1.0, false);
    found.mResume = Bisect(valley, 1.0, ReleaseMs(found.mPeak));
    return found;
}

// Found when the module loads, so no conversion (on an audio thread, say) waits for it.
const SReleaseBranches kReleaseBranches = FindReleaseBranches();

double ReleaseFromMs(double ms)
{
    if (ms <= ReleaseMs(kReleaseBranches.mPeak)) return Bisect(0.0, kReleaseBranches.mPeak, ms);
    return Bisect(kReleaseBranches.mResume, 1.0, ms);
}

constexpr float kPercentSpan = 100.0f;
} // namespace

double DemoGain_ParamToUnit(EDemoGain_Taper inTaper, double inNormalized)
{
    if (std::isnan(inNormalized)) return inNormalized;
    // The parameters hold single-precision values clamped into [0, 1].
    const float v = float(std::clamp(inNormalized, 0.0, 1.0));
    switch (inTaper)
    {
    case EDemoGain_Taper::Decibels:
        return double(DemoGain_DecibelsFromParam(v));
    case EDemoGain_Taper::Percent:
        return double(v * kPercentSpan);
    case EDemoGain_Taper::AttackTime:
        return AttackMs(double(v));
    case EDemoGain_Taper::ReleaseTime:
        return ReleaseMs(double(v));
    case EDemoGain_Taper::Switch:
        return v > 0.5f ? 1.0 : 0.0;
    case EDemoGain_Taper::Curve:
        return double(DemoGain_CurveNumber(v) + 1);
    }
    return double(v);
}

double DemoGain_ParamFromUnit(EDemoGain_Taper inTaper, double inValue)
{
    if (std::isnan(inValue)) return inValue;
    switch (inTaper)
    {
    case EDemoGain_Taper::Decibels:
        return (inValue - double(kDemoGain_DecibelsAtZero)) / double(kDemoGain_DecibelsSpan);
    case EDemoGain_Taper::Percent:
        return inValue / double(kPercentSpan);
    case EDemoGain_Taper::AttackTime:
        return AttackFromMs(inValue);
    case EDemoGain_Taper::ReleaseTime:
        return ReleaseFromMs(inValue);
    case EDemoGain_Taper::Switch:
        // A toggle is on above zero.
        return inValue > 0.0 ? 1.0 : 0.0;
    case EDemoGain_Taper::Curve:
        return double(float((std::round(inValue) - 1.0) / double(kDemoGain_NumCurves - 1)));
    }
    return inValue;
}

void DemoGain_FieldsFromParameters(const float (&inValues)[kDemoGain_NumParameters], float inSampleRate,
                                   float (&outFields)[kDemoGain_NumDataFields])
{
    float atk = 0.0f, rls = 0.0f, ratio = 0.0f, uk = 0.0f;
    for (int32_t i = 0; i < kDemoGain_NumParameters; ++i)
    {
        const SDemoGain_ParameterInfo& info = kDemoGain_Parameters[i];
        const float value = inValues[i];
        switch (info.mBuilder)
        {
        case EDemoGain_PacketBuilder::SingleValue:
            // The bypass travels as an integer 0 or 1; its float field is not read.
            outFields[info.mValueField] = info.mIsBool ? (value > 0.5f ? 1.0f : 0.0f) : value;
            break;
        case EDemoGain_PacketBuilder::Gain:
        case EDemoGain_PacketBuilder::Decay:
            // The linear factor follows its dB field.
            outFields[info.mValueField] = DemoGain_DecibelsFromParam(value);
            outFields[info.mValueField + 1] = DemoGain_LinearFromDecibels(outFields[info.mValueField]);
            break;
        case EDemoGain_PacketBuilder::TimeConsts:
            outFields[info.mValueField] = value;
            for (auto [id, slot] : {std::pair{cDemoGain_AtkID, &atk}, std::pair{cDemoGain_RlsID, &rls},
                                    std::pair{cDemoGain_RatioID, &ratio}, std::pair{cDemoGain_UKID, &uk}})
                if (std::strcmp(info.mID, id) == 0) *slot = value;
            break;
        }
    }
    const SDemoGain_TimeConsts tc = DemoGain_ComputeTimeConsts(atk, rls, ratio, uk, inSampleRate);
    outFields[eAlgFieldID_AttackCoef] = tc.m_fAttack;
    outFields[eAlgFieldID_ReleaseCoef] = tc.m_fRelease;
    outFields[eAlgFieldID_SlowCoef] = tc.m_fSlow;
    outFields[eAlgFieldID_Threshold] = tc.m_fThreshold;
    for (int i = 0; i < 4; ++i)
        outFields[eAlgFieldID_CurveC0 + i] = tc.m_fCurve[i];
}
