// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// What each of the plug-in's parameters means in the units a musician thinks in: the
// name to show, the unit, the kind of control, the range and default in units, and the
// conversions between a normalized value (0 to 1, as the parameters hold it) and a value
// in units. The host cannot read the plug-in's code, so this table is the host's own
// knowledge of the plug-in's coefficient handlers; a test holds it to the coefficients the
// real module posts, so a change on either side fails there.
//
// Every host face that shows or takes values in units (the LV2 ports, grolt's info and
// --set, an editor) goes through this table and nothing else. The saved chunk keeps the
// normalized values: the units are only how they are shown and typed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace grolt::host
{
enum class UnitKind
{
    Continuous, // a knob
    Toggle,     // off (0) or on (1)
    Enumeration // one of a few labelled choices, numbered from 1
};

// How a normalized value becomes a value in units.
enum class UnitScale
{
    Linear,      // offset + normalized x span, in single precision as the handlers compute it
    AttackTime,  // the program envelope's attack time constant in ms
    ReleaseTime, // the program envelope's release time constant in ms
    Toggle,      // on above 0.5
    Curve        // the gain curve the handler picks, 1 to 8
};

struct ParameterUnit
{
    std::string_view id;          // the parameter's identifier (and the LV2 port symbol)
    std::string_view name;        // the name to show, from the editor's labels
    std::string_view unit;        // "dB", "ms", "%" or empty
    std::string_view description; // one line on what the control does
    UnitKind kind = UnitKind::Continuous;
    UnitScale scale = UnitScale::Linear;
    float offset = 0.0f; // Linear: the value in units at normalized 0
    float span = 1.0f;   // Linear: the value in units at 1 is offset + span
    double normalizedDefault = 0.0;
    // Positions of the parameter (steps k / (steps - 1)); a value that shows a position's
    // value exactly is read back as that very position.
    int32_t steps = 0;
    // A host's slider is better spread logarithmically (the times span two decades).
    bool logarithmic = false;
    // Enumeration: the label of choice 1, 2, ...
    std::span<const std::string_view> labels;

    double toUnit(double normalized) const;
    // The normalized value that shows this value in units. Out-of-range values clamp into the
    // range first, so they mean its nearest end; a NaN gives NaN, which callers ignore.
    double fromUnit(double value) const;

    double minimum() const;
    double maximum() const;
    double defaultValue() const { return toUnit(normalizedDefault); }
    // Display text of a value in units: "+1.5 dB", "2.43 ms", "7.0 %", "On", a curve's label.
    std::string format(double value) const;
    std::string formatNormalized(double normalized) const { return format(toUnit(normalized)); }
    // Reads what a user typed: a number, optionally followed by the unit ("-3 dB", "120ms",
    // "50 %"); for a toggle also on/off; for an enumeration also its label or the start of it.
    // Nothing when the text is not one of these (a NaN included).
    std::optional<double> parse(std::string_view text) const;
};

// The plug-in's parameters in parameter index order, the master bypass included.
std::span<const ParameterUnit> parameterUnits();
// The entry for an identifier, or null for one the table does not know (another module's).
const ParameterUnit* findParameterUnit(std::string_view id);
} // namespace grolt::host
