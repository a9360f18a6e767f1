// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "Settings.h"

#include "Errors.h"

#include "grolt/host/ParameterTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace grolt::tool
{
namespace
{
// The cast matters: tolower is undefined for the negative values a plain char can hold.
std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Edits (insertions, deletions, substitutions) from one word to the other, ignoring case.
size_t distance(std::string_view a, std::string_view b)
{
    // Computes the Levenshtein distance with a single row: before step i, row[j] holds the edits
    // from the first i - 1 letters of x to the first j of y. Two swapped letters count as two
    // edits, so "gian" is 2 away from "gain".
    const std::string x = lower(a), y = lower(b);
    std::vector<size_t> row(y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= x.size(); ++i)
    {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= y.size(); ++j)
        {
            // Keeps the old row[j] before it is overwritten, since the next column needs it as its
            // diagonal.
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}

// Every name a parameter answers to: its identifier, the host's name for it, and the name of
// the unit table (the editor's label).
std::vector<std::string> namesOf(const host::ParameterInfo& parameter)
{
    std::vector<std::string> names = {parameter.id, parameter.name};
    if (parameter.unit) names.emplace_back(parameter.unit->name);
    return names;
}

// Matches whole names without regard to case, and the first parameter in list order wins. The
// pointer goes into the caller's vector, so it is valid only as long as that vector is unchanged;
// null means no match.
const host::ParameterInfo* findParameter(const std::string& name,
                                         const std::vector<host::ParameterInfo>& parameters)
{
    const std::string wanted = lower(name);
    for (const host::ParameterInfo& parameter : parameters)
        for (const std::string& candidate : namesOf(parameter))
            if (lower(candidate) == wanted) return &parameter;
    return nullptr;
}

std::string nearestName(const std::string& name, const std::vector<host::ParameterInfo>& parameters)
{
    std::string best;
    // The limit grows with the word: a name of 4 letters accepts up to 2 edits, one of 12 letters
    // up to 4. Beyond that the result stays empty and the caller leaves out the suggestion.
    size_t bestDistance = std::max<size_t>(2, name.size() / 3) + 1;
    for (const host::ParameterInfo& parameter : parameters)
        for (const std::string& candidate : namesOf(parameter))
        {
            const size_t d = distance(name, candidate);
            // The strict comparison keeps the earliest candidate when several are equally near.
            if (d < bestDistance)
            {
                bestDistance = d;
                best = candidate;
            }
        }
    return best;
}

// A number and nothing else ("0.7", "+1", "-0.25").
bool plainNumber(std::string_view text, double& value)
{
    // from_chars doesn't accept a leading plus, so it is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Success needs the parse to reach the end of the text, so "0.7 dB" is not plain and is left
    // to the unit's own parser. from_chars does read "inf" and "nan", which is why the caller
    // checks for a finite value.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Turns a curve's number into the normalized value. Numbers and names both come through here, so
// they share one range check.
double enumerationValue(const host::ParameterUnit& unit, double choice, const std::string& prefix,
                        const std::string& id)
{
    if (choice < unit.minimum() || choice > unit.maximum())
        throw BadInput(prefix + id + " has the curves 1 to " + std::to_string(unit.labels.size()));
    return unit.fromUnit(choice);
}

// How the values of a parameter can be written, for messages.
std::string formsOf(const std::string& id, const host::ParameterUnit* unit)
{
    if (!unit) return "a normalized value from 0 to 1";
    switch (unit->kind)
    {
    case host::UnitKind::Toggle:
        return "on or off (or a normalized value from 0 to 1)";
    case host::UnitKind::Enumeration:
        return "a curve by its number or name (" + id + "=3, " + id + "=curve1, " + id +
               "=medium), or a normalized value from 0 to 1";
    // Leaves the switch for the shared return below, which describes a range in the parameter's
    // unit.
    case host::UnitKind::Continuous:
        break;
    }
    return "a value from " + unit->format(unit->minimum()) + " to " + unit->format(unit->maximum()) +
           " written with its unit (" + id + "=" + unit->format(unit->defaultValue()) +
           "), or a normalized value from 0 to 1";
}
} // namespace

// Splits at the first '=', so the value may contain further ones: "a=b=c" gives "a" and "b=c". An
// empty ID is refused, but an empty value is passed on.
std::pair<std::string, std::string> splitSetting(const std::string& text, const char* option)
{
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw BadInput(std::string(option) + " wants ID=VALUE, got '" + text + "'");
    return {text.substr(0, equals), text.substr(equals + 1)};
}

// Returns the parameter's own identifier, whichever of its names was written, with a normalized
// value. The text is tried as a plain number first, and only what is not one goes to the unit's
// parser; each failure throws BadInput.
std::pair<std::string, double> resolveSetting(const std::string& text,
                                              const std::vector<host::ParameterInfo>& parameters,
                                              const char* option)
{
    const auto [name, valueText] = splitSetting(text, option);
    const std::string prefix = std::string(option) + " " + text + ": ";
    const host::ParameterInfo* parameter = findParameter(name, parameters);
    if (!parameter)
    {
        const std::string nearest = nearestName(name, parameters);
        throw BadInput(prefix + "unknown parameter '" + name + "'" +
                       (nearest.empty()
                            ? std::string(" (grolt info lists the parameters)")
                            : " (did you mean " + nearest + "? grolt info lists the parameters)"));
    }
    const std::string& id = parameter->id;
    const host::ParameterUnit* unit = parameter->unit;

    const bool enumeration = unit && unit->kind == host::UnitKind::Enumeration;
    // A view into valueText that the mark is cut from; valueText itself stays whole for the
    // messages and for the unit's parser.
    std::string_view choice = valueText;
    // "curve3", "curve 3" or "#3": a curve by its number, 1 included.
    bool markedChoice = false;
    // Only enumerations have their mark removed, and only one mark. substr shortens itself to the
    // text, so a value shorter than the mark simply doesn't match.
    for (std::string_view mark : {"curve", "#"})
        if (enumeration && lower(choice.substr(0, mark.size())) == mark)
        {
            choice.remove_prefix(mark.size());
            while (!choice.empty() && choice.front() == ' ')
                choice.remove_prefix(1);
            markedChoice = true;
            break;
        }
    double number = 0.0;
    const bool plain = plainNumber(choice, number);
    if (plain && !std::isfinite(number))
        throw BadInput(prefix + "the value must be a finite number, not '" + valueText + "'");
    // A plain number from 0 to 1 is the normalized value, as it always was, for every parameter
    // (scripts write them). Past 1, a whole number can only mean a curve by its number.
    const bool curveNumber =
        enumeration && plain && number == std::floor(number) && (markedChoice || number > 1.0);
    if (plain && !curveNumber)
    {
        // A mark rules out the normalized reading, so "curve0.5" is refused although 0.5 lies
        // between 0 and 1.
        if (number < 0.0 || number > 1.0 || markedChoice)
            throw BadInput(prefix + "a plain number is a normalized value, from 0 to 1; " + id +
                           " also takes " + formsOf(id, unit));
        // The value is still accepted; the warning is there because 1 is easily meant as the first
        // curve, while the normalized 1 selects the last.
        if (enumeration && number == 1.0)
            std::fprintf(
                stderr,
                "grolt: warning: %s=1 is the normalized 1, curve %zu; the first curve is %s=curve1 or %s=0\n",
                id.c_str(), unit->labels.size(), id.c_str(), id.c_str());
        return {id, number};
    }
    if (curveNumber) return {id, enumerationValue(*unit, number, prefix, id)};
    // Without a unit there is nothing left to try, so any text that isn't a plain number ends in
    // the error below.
    const std::optional<double> value = unit ? unit->parse(valueText) : std::nullopt;
    if (!value || !std::isfinite(*value))
        throw BadInput(prefix + "'" + valueText + "' is not a number " + id + " takes; it takes " +
                       formsOf(id, unit));
    if (enumeration) return {id, enumerationValue(*unit, *value, prefix, id)};
    // This range is in the parameter's unit and is checked before fromUnit, so a value outside it
    // is reported and not converted.
    if (*value < unit->minimum() || *value > unit->maximum())
        throw BadInput(prefix + id + " runs from " + unit->format(unit->minimum()) + " to " +
                       unit->format(unit->maximum()));
    return {id, unit->fromUnit(*value)};
}

// Everything is resolved before the first automate call, so a bad preset name or setting throws
// before any value is applied.
void applySettings(host::Instance& instance, const std::optional<std::string>& preset,
                   const std::vector<std::string>& settings)
{
    std::vector<std::pair<std::string, double>> values;
    if (preset) values = factoryPresetSettings(host::parameterTable(instance.effect()), *preset);
    const std::vector<host::ParameterInfo> parameters = instance.parameterList();
    // Settings come after the preset's values in the list and are applied in that order, so a
    // setting for the same parameter has the last word.
    for (const std::string& setting : settings)
        values.push_back(resolveSetting(setting, parameters));
    for (const auto& [id, value] : values)
        instance.automate(id, value);
}

// Returns a copy of the preset's values, already paired by identifier. An unknown name throws, and
// the message lists the slugs of the known presets.
std::vector<std::pair<std::string, double>> factoryPresetSettings(const host::ParameterTable& table,
                                                                  const std::string& name)
{
    const host::PresetDefinition* preset = table.findPreset(name);
    if (!preset)
    {
        std::string known;
        for (const host::PresetDefinition& definition : table.presets())
            known += (known.empty() ? "" : ", ") + definition.slug;
        throw BadInput("--preset " + name + ": no such factory preset (" + known +
                       "; grolt preset list describes them)");
    }
    return preset->values;
}
// Works like nearestName, with the same limit and the same preference for the earliest, but over
// plain words. It returns the candidate in its own spelling, or an empty string when none is near
// enough or the list is empty.
std::string nearestWord(const std::string& word, const std::vector<std::string>& candidates)
{
    std::string best;
    size_t bestDistance = std::max<size_t>(2, word.size() / 3) + 1;
    for (const std::string& candidate : candidates)
        if (const size_t d = distance(lower(word), lower(candidate)); d < bestDistance)
        {
            bestDistance = d;
            best = candidate;
        }
    return best;
}
} // namespace grolt::tool
