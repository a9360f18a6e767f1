// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "grolt/host/ParameterTable.h"

#include "AAX_ParameterTable.h"
#include "grolt/host/Description.h"
#include "grolt/host/Result.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace grolt::host
{
namespace
{
double clamp01(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// Returns a view into the caller's text, so it must not outlive it. The casts matter because
// isspace is undefined for negative char values.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// Compares byte by byte. The size test comes first because std::equal reads as many characters
// from b as a has.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

// The format must take exactly one double; output beyond 63 characters is cut off.
std::string printed(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Building a std::string from a null pointer is undefined, so absent text becomes empty here.
std::string copied(const char* value)
{
    return value ? std::string(value) : std::string();
}
} // namespace

double ParameterUnit::toUnit(double normalized) const
{
    // NaN goes straight back and never reaches the module's function. Other input is clamped
    // first, so 1.2 is treated as 1.0.
    if (std::isnan(normalized)) return normalized;
    return mToUnit ? mToUnit(clamp01(normalized)) : clamp01(normalized);
}

// The inverse of toUnit, in up to three stages: the module's own inverse, then the stepped
// positions, then the neighbouring floats. Input outside the range is clamped to its nearest end.
double ParameterUnit::fromUnit(double value) const
{
    if (std::isnan(value)) return value;
    const double unitValue = std::clamp(value, minimum(), maximum());
    if (!mFromUnit) return clamp01(unitValue);
    // A switch and a choice land on their positions by themselves.
    if (kind != UnitKind::Continuous) return mFromUnit(unitValue);
    double normalized = mFromUnit(unitValue);
    normalized = clamp01(normalized);
    // A value that reads exactly as a position shows is that position, not a neighbour of it;
    // positions in the release time's dip are only found by looking at each.
    if (steps > 1)
    {
        // With 5 steps last is 4, so an inverse of 0.52 gives 2.08, rounds to step 2 and is tried
        // as 0.5. The guard on steps keeps last from being zero.
        const double last = double(steps - 1);
        const auto position = [last](double k) { return double(float(k / last)); };
        const double nearest = position(std::round(normalized * last));
        // Both sides are narrowed to float so that differences below single precision do not hide
        // a match.
        if (float(toUnit(nearest)) == float(unitValue)) return nearest;
        // Where the taper folds back, the same value can occur far from the inverse, so every step
        // is tried and the lowest match wins. A value on no step falls through to the search
        // below.
        if (folds)
            for (int32_t k = 0; k < steps; ++k)
                if (float(toUnit(position(double(k)))) == float(unitValue)) return position(double(k));
    }
    // The parameter holds a single-precision value: of the few next to the inverse, the one
    // that shows this value best, so a host writing back what it was shown moves nothing.
    float best = float(normalized);
    double bestError = std::abs(toUnit(double(best)) - unitValue);
    float below = best;
    float above = best;
    // Walks up to eight floats out on each side, starting from the inverse and not from the best
    // so far. It stops once a match is exact, and the strict comparison below keeps the earlier
    // candidate on a tie. Stepping towards 0 and 1 cannot leave the range.
    for (int i = 0; i < 8 && bestError > 0.0; ++i)
    {
        below = std::nextafter(below, 0.0f);
        above = std::nextafter(above, 1.0f);
        for (const float candidate : {below, above})
        {
            const double error = std::abs(toUnit(double(candidate)) - unitValue);
            if (error < bestError)
            {
                best = candidate;
                bestError = error;
            }
        }
    }
    return double(best);
}

// Takes a value in the parameter's unit, as toUnit returns it, not a normalized one.
std::string ParameterUnit::format(double value) const
{
    if (std::isnan(value)) return "-";
    switch (kind)
    {
    case UnitKind::Toggle:
        return value > 0.0 ? "On" : "Off";
    case UnitKind::Enumeration:
    {
        // Choices count from 1 while labels count from 0: 2.4 rounds to choice 2 and shows
        // labels[1].
        const auto choice = int64_t(std::clamp(std::round(value), 1.0, double(labels.size())));
        return labels.empty() ? std::to_string(choice) : std::string(labels[size_t(choice - 1)]);
    }
    case UnitKind::Continuous:
        break;
    }
    if (unit == "dB")
    {
        // No "-0.0": a value that rounds to zero is shown as 0.
        const double rounded = std::round(value * 10.0) / 10.0;
        // The sign is always written for a nonzero value, so 3.04 shows as "+3.0 dB", while -0.04
        // shows as "0.0 dB".
        return rounded == 0.0 ? "0.0 dB" : printed("%+.1f dB", rounded);
    }
    if (unit == "ms")
    {
        if (value >= 1000.0) return printed("%.2f s", value / 1000.0);
        // Decimals shrink as the value grows: 2.5 gives "2.50 ms", 25 gives "25.0 ms" and 250
        // gives "250 ms". From 1000 on the line above takes over, so 1500 gives "1.50 s".
        return printed(value < 10.0 ? "%.2f ms" : value < 100.0 ? "%.1f ms" : "%.0f ms", value);
    }
    if (unit == "%") return printed("%.1f %%", value);
    // Other units get the bare number, without the unit's name.
    return printed("%.2f", value);
}

// Returns a value in the parameter's unit, or nothing if the text cannot be read. The range is not
// checked here; fromUnit clamps.
std::optional<double> ParameterUnit::parse(std::string_view text) const
{
    text = trim(text);
    if (text.empty()) return std::nullopt;
    // Text that is none of these words goes on to the number parser, so "1" works as well.
    if (kind == UnitKind::Toggle)
    {
        for (std::string_view on : {"on", "true", "yes"})
            if (equalsIgnoringCase(text, on)) return 1.0;
        for (std::string_view off : {"off", "false", "no"})
            if (equalsIgnoringCase(text, off)) return 0.0;
    }
    if (kind == UnitKind::Enumeration)
    {
        // Full labels are tried over the whole list first, so a later exact label beats an earlier
        // one that matches only after its first space.
        for (size_t i = 0; i < labels.size(); ++i)
            if (equalsIgnoringCase(text, labels[i])) return double(i + 1);
        // The words alone: "Deep, fast attack" picks curve 8.
        for (size_t i = 0; i < labels.size(); ++i)
        {
            const std::string_view label = labels[i];
            const size_t space = label.find(' ');
            if (space != std::string_view::npos && equalsIgnoringCase(text, label.substr(space + 1)))
                return double(i + 1);
        }
    }
    // A leading '+' is common in dB ("+3 dB"); from_chars does not take it.
    std::string_view number = text;
    if (number.front() == '+') number.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // This also catches a lone "+", which leaves nothing to read, and numbers too large for a
    // double.
    if (error != std::errc() || std::isnan(value)) return std::nullopt;
    const std::string_view rest = trim(std::string_view(end, size_t(number.data() + number.size() - end)));
    // Times are shown in seconds from a second on, so they are typed in seconds too.
    if (unit == "ms" && equalsIgnoringCase(rest, "s")) return value * 1000.0;
    // Only the parameter's own unit may follow the number: for dB, "3" and "3 db" pass and "3 ms"
    // does not. A parameter without a unit accepts no suffix.
    if (!rest.empty() && !(!unit.empty() && equalsIgnoringCase(rest, unit))) return std::nullopt;
    return value;
}

// Translates the module's C table into host types. The taper functions remain plain pointers into
// the module, so toUnit and fromUnit may be called only while it is loaded.
ParameterTable::ParameterTable(const AAX_SParameterTable& published)
{
    // Checked before any other field, since the rest can be read only if both sides agree on the
    // layout.
    if (published.mVersion != kAAX_ParameterTableVersion)
        throw HostError("the module's parameter table is of version " + std::to_string(published.mVersion) +
                        ", this host reads version " + std::to_string(kAAX_ParameterTableVersion));
    // A null array or a count of zero or less reads as empty. Converting a negative count directly
    // would give a huge size.
    const auto count = [](int32_t n, const void* items) { return items && n > 0 ? size_t(n) : size_t(0); };
    for (size_t i = 0; i < count(published.mNumParameters, published.mParameters); ++i)
    {
        const AAX_SParameterTableEntry& entry = published.mParameters[i];
        // An entry that passes has both conversions, so the fallbacks in toUnit and fromUnit do
        // not apply to units from a table.
        if (!entry.mID || !entry.mToUnit || !entry.mFromUnit)
            throw HostError("the module's parameter table has an entry without identifier or taper");
        ParameterUnit unit;
        unit.id = entry.mID;
        unit.name = entry.mLabel ? entry.mLabel : entry.mID;
        unit.unit = copied(entry.mUnit);
        unit.description = copied(entry.mComment);
        // A kind that is neither toggle nor choice is treated as continuous.
        unit.kind = entry.mKind == AAX_eParameterTableKind_Toggle   ? UnitKind::Toggle
                    : entry.mKind == AAX_eParameterTableKind_Choice ? UnitKind::Enumeration
                                                                    : UnitKind::Continuous;
        unit.normalizedDefault = entry.mDefault;
        unit.steps = entry.mNumSteps;
        unit.logarithmic = (entry.mFlags & AAX_eParameterTableFlag_Logarithmic) != 0;
        unit.stereoOnly = (entry.mFlags & AAX_eParameterTableFlag_StereoOnly) != 0;
        unit.folds = (entry.mFlags & AAX_eParameterTableFlag_Folds) != 0;
        unit.field = entry.mField;
        for (size_t c = 0; c < count(entry.mNumChoices, entry.mChoiceLabels); ++c)
            unit.labels.push_back(copied(entry.mChoiceLabels[c]));
        // format() indexes the labels by choice, so an enumeration needs at least one.
        if (unit.kind == UnitKind::Enumeration && unit.labels.empty())
            throw HostError("the module's parameter table has a choice without labels: " + unit.id);
        unit.mMinimum = entry.mMinimum;
        unit.mMaximum = entry.mMaximum;
        unit.mToUnit = entry.mToUnit;
        unit.mFromUnit = entry.mFromUnit;
        mUnits.push_back(std::move(unit));
    }
    for (size_t i = 0; i < count(published.mNumPresets, published.mPresets); ++i)
    {
        const AAX_SParameterTablePreset& preset = published.mPresets[i];
        PresetDefinition definition{copied(preset.mSlug), copied(preset.mLabel), copied(preset.mComment), {}};
        // Identifiers are taken as they stand; whether a parameter of that name exists is not
        // checked here.
        for (size_t v = 0; v < count(preset.mNumValues, preset.mValues); ++v)
            definition.values.emplace_back(copied(preset.mValues[v].mID), preset.mValues[v].mValue);
        mPresets.push_back(std::move(definition));
    }
    for (size_t i = 0; i < count(published.mNumMeters, published.mMeters); ++i)
    {
        const AAX_SParameterTableMeter& meter = published.mMeters[i];
        mMeters.push_back({meter.mID, copied(meter.mLabel), copied(meter.mMonoLabel),
                           (meter.mFlags & AAX_eParameterTableFlag_StereoOnly) != 0});
    }
    for (size_t i = 0; i < count(published.mNumCommands, published.mCommands); ++i)
        mCommands.emplace_back(copied(published.mCommands[i].mName),
                               copied(published.mCommands[i].mControlID));
}

// Case matters here, unlike in findPreset, and the first of any duplicates wins. The pointer
// refers into this table and must not outlive it.
const ParameterUnit* ParameterTable::find(std::string_view id) const
{
    for (const ParameterUnit& entry : mUnits)
        if (entry.id == id) return &entry;
    return nullptr;
}

const PresetDefinition* ParameterTable::findPreset(std::string_view name) const
{
    // Slug and label are tested together for each preset, so an earlier preset's label wins over a
    // later one's slug.
    for (const PresetDefinition& preset : mPresets)
        if (equalsIgnoringCase(preset.slug, name) || equalsIgnoringCase(preset.label, name)) return &preset;
    return nullptr;
}

const MeterLabel* ParameterTable::meter(AAX_CTypeID id) const
{
    for (const MeterLabel& meter : mMeters)
        if (meter.id == id) return &meter;
    return nullptr;
}

// An empty result means either an unknown name or a command published without a control.
std::string ParameterTable::command(std::string_view name) const
{
    for (const auto& [command, control] : mCommands)
        if (command == name) return control;
    return {};
}

const ParameterTable& ParameterTable::empty()
{
    // Built on first use, safely even with several threads, and kept until the program ends, so
    // references to it can be held freely.
    static const ParameterTable none;
    return none;
}

// Spares callers a null check: for an effect without a table, find, findPreset and meter simply
// return null.
const ParameterTable& parameterTable(const EffectDescription& effect)
{
    return effect.parameterTable ? *effect.parameterTable : ParameterTable::empty();
}
} // namespace grolt::host
