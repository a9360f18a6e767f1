// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// What a module's parameters mean, published to our hosts through one more exported entry beside
// the interface's own. The interface tells a host the normalized values, names and steps; this
// table adds what a host needs to show and take values the way a musician reads them: the unit,
// the range and default in units, the taper both ways, the labels of a selector, a line of
// comment, the context field each value drives, the factory presets, what the meters show and the
// editor's named controls. A host that finds no such entry shows normalized values.
//
// Everything here is plain C data owned by the module: its pointers (the taper functions
// included) stay valid until the module is unloaded, and nothing in it changes after the first
// call. A host reads it on any thread.
#pragma once

#include <stdint.h>

#define AAX_PARAMETER_TABLE_EXPORT extern "C" __attribute__((visibility("default")))

// The layout below; a host refuses a table of another version.
#define kAAX_ParameterTableVersion 1u

enum AAX_EParameterTableKind
{
    AAX_eParameterTableKind_Continuous = 0, // a knob
    AAX_eParameterTableKind_Toggle = 1,     // off (0) or on (1)
    AAX_eParameterTableKind_Choice = 2      // one of a few labelled choices, numbered from 1
};

enum AAX_EParameterTableFlags
{
    // A host's slider is better spread logarithmically.
    AAX_eParameterTableFlag_Logarithmic = 1u << 0,
    // Does nothing on one channel: a mono host leaves it out.
    AAX_eParameterTableFlag_StereoOnly = 1u << 1,
    // The taper turns back on itself: one value in units may show at several positions, so a
    // host looking for the position that shows a value tries each.
    AAX_eParameterTableFlag_Folds = 1u << 2
};

typedef struct AAX_SParameterTableEntry
{
    const char* mID;      // the parameter's identifier
    const char* mLabel;   // the name a person reads (the parameter's own name may be shorter)
    const char* mUnit;    // "dB", "ms", "%" or ""
    const char* mComment; // one line on what the control does, as a tooltip says it
    int32_t mKind;        // AAX_EParameterTableKind
    uint32_t mFlags;      // AAX_EParameterTableFlags
    int32_t mNumSteps;    // the parameter's positions
    int32_t mField;  // the context field that carries its value (after the taper's arithmetic), -1 for none
    double mDefault; // normalized
    double mMinimum; // in units
    double mMaximum; // in units
    const char* const* mChoiceLabels; // a choice's labels, of choice 1, 2, ...
    int32_t mNumChoices;
    // Normalized value (clamped into 0 to 1) to units, as the module's coefficients read it; and
    // the inverse, for a value already inside the range (a toggle is on above 0; a choice is
    // rounded). A NaN stays NaN both ways.
    double (*mToUnit)(double inNormalized);
    double (*mFromUnit)(double inValue);
} AAX_SParameterTableEntry;

typedef struct AAX_SParameterTablePresetValue
{
    const char* mID;
    double mValue; // normalized
} AAX_SParameterTablePresetValue;

typedef struct AAX_SParameterTablePreset
{
    const char* mSlug; // a short name without spaces, stable across versions
    const char* mLabel;
    const char* mComment;
    const AAX_SParameterTablePresetValue* mValues; // parameters not named keep their defaults
    int32_t mNumValues;
} AAX_SParameterTablePreset;

typedef struct AAX_SParameterTableMeter
{
    uint32_t mID;           // the meter tap's four-character code
    const char* mLabel;     // what it shows, in words
    const char* mMonoLabel; // the same on one channel
    uint32_t mFlags;        // AAX_eParameterTableFlag_StereoOnly: a copy of another on one channel
} AAX_SParameterTableMeter;

// A named control of the editor, for a host that drives it: a button to press ("copy-preset"), or a
// parameter the editor has a part of its own in ("auto-volume": the one its automatic volume moves).
typedef struct AAX_SParameterTableCommand
{
    const char* mName;      // what a host calls it
    const char* mControlID; // the editor's control (a parameter's identifier, or a button's)
} AAX_SParameterTableCommand;

typedef struct AAX_SParameterTable
{
    uint32_t mVersion;
    const AAX_SParameterTableEntry* mParameters; // in parameter index order
    int32_t mNumParameters;
    const AAX_SParameterTablePreset* mPresets;
    int32_t mNumPresets;
    const AAX_SParameterTableMeter* mMeters; // in tap order
    int32_t mNumMeters;
    const AAX_SParameterTableCommand* mCommands;
    int32_t mNumCommands;
} AAX_SParameterTable;

// The table of the effect with this identifier, or null for an effect the module does not know.
AAX_PARAMETER_TABLE_EXPORT const AAX_SParameterTable* ACFGetParameterTable(const char* inEffectID);

typedef const AAX_SParameterTable* (*ACFGetParameterTableProc)(const char* inEffectID);
