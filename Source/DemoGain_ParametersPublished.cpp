// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The parameter table as the module publishes it to hosts (AAX_ParameterTable.h), with the factory presets,
// the meters in words and the editor's named buttons: everything a host needs to know about this
// plug-in beyond the interface's own description, so the hosts hold nothing of it.
#include "AAX_ParameterTable.h"
#include "DemoGain_ParametersTable.h"

#include <cstring>
#include <iterator>

namespace
{
// One function a taper and direction, for the table's plain function pointers.
template <EDemoGain_Taper T> double ToUnit(double inNormalized)
{
    return DemoGain_ParamToUnit(T, inNormalized);
}
template <EDemoGain_Taper T> double FromUnit(double inValue)
{
    return DemoGain_ParamFromUnit(T, inValue);
}

struct STaperFunctions
{
    double (*mToUnit)(double);
    double (*mFromUnit)(double);
};

template <EDemoGain_Taper T> constexpr STaperFunctions Taper()
{
    return {&ToUnit<T>, &FromUnit<T>};
}

STaperFunctions TaperFunctions(EDemoGain_Taper inTaper)
{
    switch (inTaper)
    {
    case EDemoGain_Taper::Decibels:
        return Taper<EDemoGain_Taper::Decibels>();
    case EDemoGain_Taper::Percent:
        return Taper<EDemoGain_Taper::Percent>();
    case EDemoGain_Taper::AttackTime:
        return Taper<EDemoGain_Taper::AttackTime>();
    case EDemoGain_Taper::ReleaseTime:
        return Taper<EDemoGain_Taper::ReleaseTime>();
    case EDemoGain_Taper::Switch:
        return Taper<EDemoGain_Taper::Switch>();
    case EDemoGain_Taper::Curve:
        break;
    }
    return Taper<EDemoGain_Taper::Curve>();
}

AAX_SParameterTableEntry Entry(const SDemoGain_ParameterInfo& inInfo)
{
    AAX_SParameterTableEntry entry{};
    entry.mID = inInfo.mID;
    entry.mLabel = inInfo.mLabel;
    entry.mUnit = inInfo.mUnit;
    entry.mComment = inInfo.mComment;
    entry.mNumSteps = int32_t(inInfo.mNumSteps);
    entry.mField = inInfo.mValueField;
    entry.mDefault = double(inInfo.mDefault);
    const STaperFunctions taper = TaperFunctions(inInfo.mTaper);
    entry.mToUnit = taper.mToUnit;
    entry.mFromUnit = taper.mFromUnit;
    switch (inInfo.mTaper)
    {
    case EDemoGain_Taper::Switch:
        entry.mKind = AAX_eParameterTableKind_Toggle;
        entry.mMinimum = 0.0;
        entry.mMaximum = 1.0;
        break;
    case EDemoGain_Taper::Curve:
        entry.mKind = AAX_eParameterTableKind_Choice;
        entry.mChoiceLabels = kDemoGain_CurveLabels;
        entry.mNumChoices = kDemoGain_NumCurves;
        entry.mMinimum = 1.0;
        entry.mMaximum = double(kDemoGain_NumCurves);
        break;
    default:
        entry.mKind = AAX_eParameterTableKind_Continuous;
        // The release time is at its largest at the top, past its dip.
        entry.mMinimum = taper.mToUnit(0.0);
        entry.mMaximum = taper.mToUnit(1.0);
        break;
    }
    if (inInfo.mLogarithmic) entry.mFlags |= AAX_eParameterTableFlag_Logarithmic;
    if (inInfo.mStereoOnly) entry.mFlags |= AAX_eParameterTableFlag_StereoOnly;
    if (inInfo.mTaper == EDemoGain_Taper::ReleaseTime) entry.mFlags |= AAX_eParameterTableFlag_Folds;
    return entry;
}

// "Ratio" has eight curves, 0 to 7; step k sits at k / 7.
constexpr double RatioStep(int inStep)
{
    return double(inStep) / 7.0;
}

// The knobs have 131 positions; a preset uses positions only, so a host that hands it over as
// port values alone (without its chunk) still lands on the very same values.
constexpr double Knob(int inPosition)
{
    return double(inPosition) / 130.0;
}

// The factory presets: starting points shipped with the plug-in, as normalized values. Gain and Volume
// span -20 to +20 dB (position 65 is 0 dB, about 0.31 dB a position); Mix is the dry share. Each preset's
// Volume brings the built-in demo back to within 1 LU of its dry loudness, so switching presets in a host
// compares their sound, not their level.
const AAX_SParameterTablePresetValue kBusGlue[] = {
    {cDemoGain_GainID, Knob(72)},      {cDemoGain_AtkID, Knob(91)},    {cDemoGain_RlsID, Knob(78)},
    {cDemoGain_RatioID, RatioStep(1)}, {cDemoGain_HPID, 1.0},          {cDemoGain_HotID, Knob(6)},
    {cDemoGain_MixID, Knob(26)},       {cDemoGain_VolumeID, Knob(67)}, {cDemoGain_LinkSwID, 1.0}};
const AAX_SParameterTablePresetValue kDrumSmash[] = {
    {cDemoGain_GainID, Knob(98)},      {cDemoGain_AtkID, Knob(19)}, {cDemoGain_RlsID, Knob(39)},
    {cDemoGain_RatioID, RatioStep(6)}, {cDemoGain_HotID, Knob(45)}, {cDemoGain_HSwID, 1.0},
    {cDemoGain_VolumeID, Knob(84)}};
const AAX_SParameterTablePresetValue kParallelVocal[] = {
    {cDemoGain_GainID, Knob(84)},      {cDemoGain_AtkID, Knob(39)}, {cDemoGain_RlsID, Knob(58)},
    {cDemoGain_RatioID, RatioStep(4)}, {cDemoGain_BandID, 1.0},     {cDemoGain_HPID, 1.0},
    {cDemoGain_HotID, Knob(13)},       {cDemoGain_MixID, Knob(65)}, {cDemoGain_VolumeID, Knob(69)},
    {cDemoGain_LinkSwID, 1.0}};
const AAX_SParameterTablePresetValue kLimiter[] = {
    {cDemoGain_GainID, Knob(78)},      {cDemoGain_AtkID, 0.0},   {cDemoGain_RlsID, Knob(32)},
    {cDemoGain_RatioID, RatioStep(7)}, {cDemoGain_UKID, 1.0},    {cDemoGain_HotID, Knob(19)},
    {cDemoGain_VolumeID, Knob(76)},    {cDemoGain_LinkSwID, 1.0}};

// A slug is part of saved sessions' preset URIs: never change one.
const AAX_SParameterTablePreset kPresets[] = {
    {"bus-glue", "Bus glue",
     "Gentle curve, slow attack and medium release with linked channels and a high-passed "
     "detector, so the low end does not pump the mix bus.",
     kBusGlue, int32_t(std::size(kBusGlue))},
    {"drum-smash", "Drum smash",
     "Hard curve, fast attack and release, driven into the clipper with the harmonics on; "
     "the output is brought back up to the level that went in.",
     kDrumSmash, int32_t(std::size(kDrumSmash))},
    {"parallel-vocal", "Parallel vocal",
     "Firm compression blended half and half with the dry voice; the band emphasis makes the "
     "detector lean on sibilance.",
     kParallelVocal, int32_t(std::size(kParallelVocal))},
    {"limiter", "Limiter",
     "Hardest curve with the fastest attack and a short release on linked channels: peaks are "
     "held down and the level brought back up.",
     kLimiter, int32_t(std::size(kLimiter))},
};

// In tap order, matching cDemoGain_MeterID. On one channel the second gain reduction only copies the first.
const AAX_SParameterTableMeter kMeters[cDemoGain_NumMeters] = {
    {cDemoGain_MeterID[0], "Gain reduction L", "Gain reduction", 0},
    {cDemoGain_MeterID[1], "Gain reduction R", "Gain reduction R", AAX_eParameterTableFlag_StereoOnly},
    {cDemoGain_MeterID[2], "Input level", "Input level", 0},
    {cDemoGain_MeterID[3], "Output level", "Output level", 0},
};

const AAX_SParameterTableCommand kCommands[] = {
    {"copy-preset", cDemoGain_CopyPresetID},
    {"paste-preset", cDemoGain_PastePresetID},
    // With "Auto" on, the editor sets "Volume" itself after each edit.
    {"auto-volume-switch", cDemoGain_ASwID},
    {"auto-volume", cDemoGain_VolumeID},
};

struct SPublished
{
    AAX_SParameterTableEntry mEntries[kDemoGain_NumParameters];
    AAX_SParameterTable mTable;

    SPublished() : mEntries{}, mTable{}
    {
        for (int32_t i = 0; i < kDemoGain_NumParameters; ++i)
            mEntries[i] = Entry(kDemoGain_Parameters[i]);
        mTable.mVersion = kAAX_ParameterTableVersion;
        mTable.mParameters = mEntries;
        mTable.mNumParameters = kDemoGain_NumParameters;
        mTable.mPresets = kPresets;
        mTable.mNumPresets = int32_t(std::size(kPresets));
        mTable.mMeters = kMeters;
        mTable.mNumMeters = cDemoGain_NumMeters;
        mTable.mCommands = kCommands;
        mTable.mNumCommands = int32_t(std::size(kCommands));
    }
};
} // namespace

AAX_PARAMETER_TABLE_EXPORT const AAX_SParameterTable* ACFGetParameterTable(const char* inEffectID)
{
    if (!inEffectID || std::strcmp(inEffectID, kEffectID_DemoGain) != 0) return nullptr;
    // Built on the first call, once (a function-local static is initialised exactly once).
    static const SPublished published;
    return &published.mTable;
}
