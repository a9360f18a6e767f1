// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// What a module's parameters mean in the units a musician thinks in, as the module publishes it
// (AAX_ParameterTable.h): per parameter the name to show, the unit, the kind of control, the range
// and default in units and the module's own conversions between a normalized value (0 to 1, as the
// parameters hold it) and a value in units; the factory presets; the meters in words; the editor's
// named buttons. The host adds only what is the same for any plug-in: how values are shown and
// typed, and the search for the position that shows a value.
//
// Every host face that shows or takes values in units (the LV2 ports, grolt's info and --set, an
// editor's tooltip) goes through this table and nothing else. The saved chunk keeps the normalized
// values: the units are only how they are shown and typed. A module that publishes no table gets
// an empty one: its parameters are shown normalized.
//
// The table calls into the module: keep the module loaded while it is used (a Module, or an
// Instance made from it, does).
#pragma once

#include "AAX.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct AAX_SParameterTable;

namespace grolt::host
{
enum class UnitKind
{
    Continuous, // a knob
    Toggle,     // off (0) or on (1)
    Enumeration // one of a few labelled choices, numbered from 1
};

struct ParameterUnit
{
    std::string id;          // the parameter's identifier (and the LV2 port symbol)
    std::string name;        // the name to show, from the editor's labels
    std::string unit;        // "dB", "ms", "%" or empty
    std::string description; // one line on what the control does
    UnitKind kind = UnitKind::Continuous;
    double normalizedDefault = 0.0;
    // Positions of the parameter (steps k / (steps - 1)); a value that shows a position's
    // value exactly is read back as that very position.
    int32_t steps = 0;
    // A host's slider is better spread logarithmically (the times span two decades).
    bool logarithmic = false;
    // Does nothing on one channel.
    bool stereoOnly = false;
    // The taper turns back on itself: a value may show at more than one position.
    bool folds = false;
    // The context field that carries the value, -1 for none.
    int32_t field = -1;
    // Enumeration: the label of choice 1, 2, ...
    std::vector<std::string> labels;

    double toUnit(double normalized) const;
    // The normalized value that shows this value in units. Out-of-range values clamp into the
    // range first, so they mean its nearest end; a NaN gives NaN, which callers ignore.
    double fromUnit(double value) const;

    double minimum() const { return mMinimum; }
    double maximum() const { return mMaximum; }
    double defaultValue() const { return toUnit(normalizedDefault); }
    // Display text of a value in units: "+1.5 dB", "2.43 ms", "7.0 %", "On", a curve's label.
    std::string format(double value) const;
    std::string formatNormalized(double normalized) const { return format(toUnit(normalized)); }
    // Reads what a user typed: a number, optionally followed by the unit ("-3 dB", "120ms",
    // "50 %"); for a toggle also on/off; for an enumeration also its label or the start of it.
    // Nothing when the text is not one of these (a NaN included).
    std::optional<double> parse(std::string_view text) const;

private:
    friend class ParameterTable;
    double mMinimum = 0.0;
    double mMaximum = 1.0;
    double (*mToUnit)(double) = nullptr;
    double (*mFromUnit)(double) = nullptr;
};

// A starting point shipped with the plug-in, as normalized parameter values. Parameters a preset
// does not name keep their defaults.
struct PresetDefinition
{
    std::string slug; // a short name without spaces; part of saved sessions' preset URIs, never change it
    std::string label;
    std::string comment;
    std::vector<std::pair<std::string, double>> values; // parameter identifier, normalized value
};

// What a meter tap shows, in words.
struct MeterLabel
{
    AAX_CTypeID id = 0;
    std::string label;     // "Gain reduction L"
    std::string monoLabel; // the same on one channel
    bool stereoOnly = false;
};

class ParameterTable
{
public:
    // An empty table: a module that publishes none.
    ParameterTable() = default;
    static const ParameterTable& empty();
    // Reads what the module published; throws HostError on a table this host cannot read.
    explicit ParameterTable(const AAX_SParameterTable& published);

    // The parameters in parameter index order, the master bypass included.
    std::span<const ParameterUnit> units() const { return mUnits; }
    // The entry for an identifier, or null for one the table does not know.
    const ParameterUnit* find(std::string_view id) const;

    const std::vector<PresetDefinition>& presets() const { return mPresets; }
    // The preset whose slug or label is this text (case-insensitive), or null.
    const PresetDefinition* findPreset(std::string_view name) const;

    // The meter with this tap identifier, or null.
    const MeterLabel* meter(AAX_CTypeID id) const;
    // The editor control that does a named command ("copy-preset"), or empty.
    std::string command(std::string_view name) const;

private:
    std::vector<ParameterUnit> mUnits;
    std::vector<PresetDefinition> mPresets;
    std::vector<MeterLabel> mMeters;
    std::vector<std::pair<std::string, std::string>> mCommands;
};

struct EffectDescription;
// The table of an effect, as its module published it (an empty one when it published none).
const ParameterTable& parameterTable(const EffectDescription& effect);
} // namespace grolt::host
