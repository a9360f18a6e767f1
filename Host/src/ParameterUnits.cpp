// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "grolt/host/ParameterUnits.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace grolt::host
{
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
constexpr double kSamplesPerMs = 48.0;
constexpr double kAttackSlope = 0.050793156;
constexpr double kAttackOffset = -0.051293306;

double attackMs(double a)
{
    const double a4 = std::sqrt(std::sqrt(a));
    return -1.0 / ((kAttackSlope * a4 + kAttackOffset) * kSamplesPerMs);
}

double attackFromMs(double ms)
{
    const double a4 = (-1.0 / (ms * kSamplesPerMs) - kAttackOffset) / kAttackSlope;
    const double clamped = std::clamp(a4, 0.0, 1.0);
    return (clamped * clamped) * (clamped * clamped);
}

double releaseShape(double r)
{
    const double r2 = r * r;
    return 7.3841 * r - 26.2 * r2 + 47.23 * r * r2 - 40.9175 * r2 * r2 + 13.495 * r2 * r2 * r;
}

double releaseMs(double r)
{
    const double base = 0.00087994337 * releaseShape(r) + 0.9991;
    return -1.0 / (std::log(base) * kSamplesPerMs);
}

// The turning points of the release time over the knob, found once.
struct ReleaseBranches
{
    double peak = 0.0;   // the local maximum
    double resume = 0.0; // where the last rise passes the maximum's time again
};

double bisect(double low, double high, double target)
{
    // releaseMs rises on [low, high].
    for (int i = 0; i < 200 && low < high; ++i)
    {
        const double mid = 0.5 * (low + high);
        if (mid <= low || mid >= high) break;
        (releaseMs(mid) < target ? low : high) = mid;
    }
    return std::abs(releaseMs(low) - target) <= std::abs(releaseMs(high) - target) ? low : high;
}

ReleaseBranches findReleaseBranches()
{
    // Golden-section searches for the maximum near 0.79 and the minimum near 0.92.
    const auto extremum = [](double low, double high, bool maximum)
    {
        const double ratio = 0.6180339887498949;
        for (int i = 0; i < 200; ++i)
        {
            const double x1 = high - ratio * (high - low);
            const double x2 = low + ratio * (high - low);
            const bool keepLow = maximum ? releaseMs(x1) > releaseMs(x2) : releaseMs(x1) < releaseMs(x2);
            (keepLow ? high : low) = keepLow ? x2 : x1;
        }
        return 0.5 * (low + high);
    };
    ReleaseBranches found;
    found.peak = extremum(0.7, 0.86, true);
    const double valley = extremum(0.86, 1.0, false);
    found.resume = bisect(valley, 1.0, releaseMs(found.peak));
    return found;
}

// Found when the library loads, so no conversion (on an audio thread, say) waits for it.
const ReleaseBranches kReleaseBranches = findReleaseBranches();

double releaseFromMs(double ms)
{
    if (ms <= releaseMs(kReleaseBranches.peak)) return bisect(0.0, kReleaseBranches.peak, ms);
    return bisect(kReleaseBranches.resume, 1.0, ms);
}

// The eight gain curves, numbered as the editor's switch counts its positions. Steady gain
// change with the default attack and release, at 10, 20, 30 and 45 dB over the threshold:
//   1: +0.9  -3.8 -17 -45   2: -1.9  -8.3 -20 -43   3: -0.1  -6.4 -20 -44
//   4: -0.1  -7.5 -22 -46   5: +0.8  -5.7 -21 -46   6: +0.3  -9.3 -28 -55 (and slow release)
//   7: +1.3  -3.8 -19 -48   8: +1.0  -7.9 -27 -55 (and a per-sample attack)
// Curve 2 alone reduces from the threshold on; the others first lift a little.
constexpr std::array<std::string_view, 8> kCurveLabels = {
    "1 Late, soft",         "2 Early, even",       "3 Medium",           "4 Medium, firm", "5 Late, firm",
    "6 Deep, slow release", "7 Latest, lifts low", "8 Deep, fast attack"};

// One row a parameter, kept in rows for reading across.
// clang-format off
constexpr std::array<ParameterUnit, 14> kUnits = {{
    {"MasterBypassID", "Bypass", "", "Passes the input through unchanged", UnitKind::Toggle, UnitScale::Toggle,
     0.0f, 1.0f, 0.0, 2, false, {}},
    {"Gain", "Gain", "dB", "Input gain into the compressor and the clipper; the dry signal keeps its level",
     UnitKind::Continuous, UnitScale::Linear, -20.0f, 40.0f, 0.5, 131, false, {}},
    {"HP", "HP", "", "The detector hears the input through a 120 Hz high-pass, so bass pumps less",
     UnitKind::Toggle, UnitScale::Toggle, 0.0f, 1.0f, 0.0, 2, false, {}},
    {"Band", "Band", "", "The detector leans on the band around 7 kHz (about +8 dB), as a de-esser does",
     UnitKind::Toggle, UnitScale::Toggle, 0.0f, 1.0f, 0.0, 2, false, {}},
    {"Atk", "Attack", "ms", "Attack time constant of the gain change (curve 8 attacks faster, per sample)",
     UnitKind::Continuous, UnitScale::AttackTime, 0.0f, 1.0f, 0.5, 131, true, {}},
    {"Rls", "Release", "ms",
     "Release time constant of the gain change (curve 6 releases about ten times slower, UK shorter)",
     UnitKind::Continuous, UnitScale::ReleaseTime, 0.0f, 1.0f, 0.5, 131, true, {}},
    {"ASw", "Auto", "",
     "Automatic output volume: while the plug-in's editor is open, it sets Volume after each edit so "
     "the output level matches the input; without the editor the switch does nothing",
     UnitKind::Toggle, UnitScale::Toggle, 0.0f, 1.0f, 0.0, 2, false, {}},
    {"UK", "UK", "", "Release variant: a shorter release, most of all at long settings", UnitKind::Toggle,
     UnitScale::Toggle, 0.0f, 1.0f, 0.0, 2, false, {}},
    {"Volume", "Volume", "dB", "Output volume", UnitKind::Continuous, UnitScale::Linear, -20.0f, 40.0f, 0.5,
     131, false, {}},
    {"Hot", "Hot", "%", "Drive into the soft clipper, made up again after it", UnitKind::Continuous,
     UnitScale::Linear, 0.0f, 100.0f, 0.07, 131, false, {}},
    {"Ratio", "Ratio", "", "Gain curve: how soon and how hard the gain comes down above the -30 dB threshold",
     UnitKind::Enumeration, UnitScale::Curve, 0.0f, 1.0f, 0.5, 8, false, kCurveLabels},
    {"Mix", "Mix (dry)", "%", "Share of the unprocessed signal: 0 % is fully processed, 100 % fully dry",
     UnitKind::Continuous, UnitScale::Linear, 0.0f, 100.0f, 0.0, 131, false, {}},
    {"HSw", "Harm", "", "Asymmetric clipping, which adds even harmonics", UnitKind::Toggle, UnitScale::Toggle,
     0.0f, 1.0f, 0.0, 2, false, {}},
    {"LinkSw", "Link", "", "Both channels share one gain change", UnitKind::Toggle, UnitScale::Toggle, 0.0f,
     1.0f, 0.0, 2, false, {}},
}};
// clang-format on

double clamp01(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

std::string printed(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
} // namespace

double ParameterUnit::toUnit(double normalized) const
{
    if (std::isnan(normalized)) return normalized;
    // The parameters hold single-precision values clamped into [0, 1].
    const float v = float(clamp01(normalized));
    switch (scale)
    {
    case UnitScale::Linear:
        // As the handlers compute it ("Gain": v x 40 + (-20)), so the value shown is the one posted.
        return double(v * span + offset);
    case UnitScale::AttackTime:
        return attackMs(double(v));
    case UnitScale::ReleaseTime:
        return releaseMs(double(v));
    case UnitScale::Toggle:
        return v > 0.5f ? 1.0 : 0.0;
    case UnitScale::Curve:
    {
        // The handler's choice: truncate(q x 7 + 0.5), anything outside 1 to 7 being curve 0.
        const auto curve = int32_t(v * 7.0f + 0.5f);
        return double(curve >= 1 && curve <= 7 ? curve + 1 : 1);
    }
    }
    return double(v);
}

double ParameterUnit::fromUnit(double value) const
{
    if (std::isnan(value)) return value;
    const double unitValue = std::clamp(value, minimum(), maximum());
    double normalized = 0.0;
    switch (scale)
    {
    case UnitScale::Linear:
        normalized = (unitValue - double(offset)) / double(span);
        break;
    case UnitScale::AttackTime:
        normalized = attackFromMs(unitValue);
        break;
    case UnitScale::ReleaseTime:
        normalized = releaseFromMs(unitValue);
        break;
    case UnitScale::Toggle:
        // An LV2 toggle is on above zero.
        return unitValue > 0.0 ? 1.0 : 0.0;
    case UnitScale::Curve:
        return double(float((std::round(unitValue) - 1.0) / 7.0));
    }
    normalized = clamp01(normalized);
    // A value that reads exactly as a position shows is that position, not a neighbour of it;
    // positions in the release time's dip are only found by looking at each.
    if (steps > 1)
    {
        const double last = double(steps - 1);
        const auto position = [last](double k) { return double(float(k / last)); };
        const double nearest = position(std::round(normalized * last));
        if (float(toUnit(nearest)) == float(unitValue)) return nearest;
        if (scale == UnitScale::ReleaseTime)
            for (int32_t k = 0; k < steps; ++k)
                if (float(toUnit(position(double(k)))) == float(unitValue)) return position(double(k));
    }
    // The parameter holds a single-precision value: of the few next to the inverse, the one
    // that shows this value best, so a host writing back what it was shown moves nothing.
    float best = float(normalized);
    double bestError = std::abs(toUnit(double(best)) - unitValue);
    float below = best;
    float above = best;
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

double ParameterUnit::minimum() const
{
    switch (scale)
    {
    case UnitScale::Curve:
        return 1.0;
    case UnitScale::Toggle:
        return 0.0;
    default:
        return toUnit(0.0);
    }
}

double ParameterUnit::maximum() const
{
    switch (scale)
    {
    case UnitScale::Curve:
        return double(labels.size());
    case UnitScale::Toggle:
        return 1.0;
    default:
        // The release time is at its largest at the top, past its dip.
        return toUnit(1.0);
    }
}

std::string ParameterUnit::format(double value) const
{
    if (std::isnan(value)) return "-";
    switch (kind)
    {
    case UnitKind::Toggle:
        return value > 0.0 ? "On" : "Off";
    case UnitKind::Enumeration:
    {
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
        return rounded == 0.0 ? "0.0 dB" : printed("%+.1f dB", rounded);
    }
    if (unit == "ms")
    {
        if (value >= 1000.0) return printed("%.2f s", value / 1000.0);
        return printed(value < 10.0 ? "%.2f ms" : value < 100.0 ? "%.1f ms" : "%.0f ms", value);
    }
    if (unit == "%") return printed("%.1f %%", value);
    return printed("%.2f", value);
}

std::optional<double> ParameterUnit::parse(std::string_view text) const
{
    text = trim(text);
    if (text.empty()) return std::nullopt;
    if (kind == UnitKind::Toggle)
    {
        for (std::string_view on : {"on", "true", "yes"})
            if (equalsIgnoringCase(text, on)) return 1.0;
        for (std::string_view off : {"off", "false", "no"})
            if (equalsIgnoringCase(text, off)) return 0.0;
    }
    if (kind == UnitKind::Enumeration)
    {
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
    if (error != std::errc() || std::isnan(value)) return std::nullopt;
    const std::string_view rest = trim(std::string_view(end, size_t(number.data() + number.size() - end)));
    // Times are shown in seconds from a second on, so they are typed in seconds too.
    if (unit == "ms" && equalsIgnoringCase(rest, "s")) return value * 1000.0;
    if (!rest.empty() && !(!unit.empty() && equalsIgnoringCase(rest, unit))) return std::nullopt;
    return value;
}

std::span<const ParameterUnit> parameterUnits()
{
    return kUnits;
}

const ParameterUnit* findParameterUnit(std::string_view id)
{
    for (const ParameterUnit& entry : kUnits)
        if (entry.id == id) return &entry;
    return nullptr;
}
} // namespace grolt::host
