// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "PortLayout.h"

#include "AAX_IString.h"
#include "grolt/host/Result.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace grolt::lv2
{
namespace
{
// Builds the ordered port list of a plug-in variant from an effect's description and parameters,
// and converts values between those ports and the effect. makeLayout goes through the parameters,
// the meters, the latency and the audio channels in that order, checks parameter and meter symbols
// against one shared set of taken names, and numbers the ports last. The kind, unit and scale it
// stores in a port then decide which conversion applies, so the value functions need a port that
// is already filled in; they keep no state of their own.
bool isSymbolStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isSymbolChar(char c)
{
    return isSymbolStart(c) || (c >= '0' && c <= '9');
}

// Symbols must be unique within a plug-in; a clash gets a number.
std::string uniqueSymbol(const std::string& symbol, std::set<std::string>& taken)
{
    std::string candidate = symbol;
    // The number goes onto the original symbol and counts up until one is free: with "gain" and
    // "gain_2" taken, another "gain" becomes "gain_3". Whoever comes first keeps the plain symbol,
    // so the order of the calls matters.
    for (int n = 2; taken.count(candidate); ++n)
        candidate = symbol + "_" + std::to_string(n);
    taken.insert(candidate);
    return candidate;
}

// Needs port.kind and port.unit set beforehand, because the default goes through normalizedToPort,
// which reads both; without the unit the default would stay a normalized figure beside limits in
// units.
void describeInUnits(Port& port, const host::ParameterUnit& unit)
{
    port.name = std::string(unit.name);
    port.comment = std::string(unit.description) + ".";
    port.unitSymbol = std::string(unit.unit);
    port.minimum = float(unit.minimum());
    port.maximum = float(unit.maximum());
    port.defaultValue = normalizedToPort(port, unit.normalizedDefault);
    port.logarithmic = unit.logarithmic;
    switch (unit.kind)
    {
    case host::UnitKind::Toggle:
        port.toggled = true;
        break;
    case host::UnitKind::Enumeration:
        port.enumeration = true;
        port.integer = true;
        // Values count from 1, not 0: the third label gets the value 3.
        for (size_t i = 0; i < unit.labels.size(); ++i)
            port.scalePoints.push_back({float(i + 1), std::string(unit.labels[i])});
        break;
    case host::UnitKind::Continuous:
        break;
    }
}

// A parameter of a module the unit table does not describe: its normalized value as it is.
void describeNormalized(Port& port, const host::ParameterInfo& parameter)
{
    port.name = parameter.name.empty() ? parameter.id : parameter.name;
    port.comment = "Parameter \"" + parameter.id + "\", normalized 0 to 1.";
    port.defaultValue = float(parameter.defaultValue);
    port.toggled = parameter.steps == 2;
    // A selector of more than two positions is offered as a list of its steps.
    if (parameter.steps > 2 && parameter.steps <= 16)
    {
        port.enumeration = true;
        // The steps are spread evenly over 0 to 1. With 5 steps, last is 4, and a default of 0.3
        // gives floor(1.2 + 0.5) = 1, so that step is listed at 0.3 instead of 0.25. The port is
        // not marked integer, since these values are fractions.
        const int32_t last = parameter.steps - 1;
        const auto defaultStep = int32_t(std::floor(parameter.defaultValue * double(last) + 0.5));
        for (int32_t step = 0; step <= last; ++step)
        {
            // The step that holds the default is listed at the default itself, so the
            // host's list shows the default as one of its entries.
            const float value = step == defaultStep ? port.defaultValue : float(double(step) / double(last));
            port.scalePoints.push_back({value, "Step " + std::to_string(step + 1)});
        }
    }
}

// Written for one or two channels: of two, channel 0 is the left. The count is that of the port's
// own side, so inputs and outputs are named independently.
Port audioPort(PortKind kind, int32_t channel, int32_t channels)
{
    Port port;
    port.kind = kind;
    port.channel = channel;
    if (kind == PortKind::SideChainIn)
    {
        port.symbol = channels == 1 ? "sc" : (channel == 0 ? "sc_l" : "sc_r");
        port.name = channels == 1 ? "Sidechain" : (channel == 0 ? "Sidechain L" : "Sidechain R");
        return port;
    }
    const bool input = kind == PortKind::AudioIn;
    if (channels == 1)
    {
        port.symbol = input ? "in" : "out";
        port.name = input ? "In" : "Out";
    }
    else
    {
        const bool left = channel == 0;
        port.symbol = std::string(input ? "in" : "out") + (left ? "_l" : "_r");
        port.name = std::string(input ? "In" : "Out") + (left ? " L" : " R");
    }
    return port;
}
} // namespace

// The pointer leads into the ports vector, so it holds only until that vector changes or the
// layout is destroyed. An unknown symbol gives null.
const Port* Layout::find(std::string_view symbol) const
{
    for (const Port& port : ports)
        if (port.symbol == symbol) return &port;
    return nullptr;
}

uint32_t Layout::count(PortKind kind) const
{
    return uint32_t(
        std::count_if(ports.begin(), ports.end(), [kind](const Port& port) { return port.kind == kind; }));
}

std::string pluginUri(int32_t channels, bool sideChain)
{
    return std::string(kUriPrefix) + (channels == 1 ? "mono" : "stereo") + (sideChain ? "-sidechain" : "");
}

std::string pluginName(const host::EffectDescription& effect, int32_t channels, bool sideChain)
{
    const std::string base = effect.names.empty() ? std::string("Grolt-S") : effect.names.front();
    return base + (channels == 1 ? " Mono" : " Stereo") + (sideChain ? " Sidechain" : "");
}

std::string uiUri()
{
    return std::string(kUriPrefix) + "ui";
}

std::string chunkKeyUri()
{
    return std::string(kUriPrefix) + "chunk";
}

std::string presetUri(const host::PresetDefinition& preset)
{
    return std::string(kUriPrefix) + "preset:" + preset.slug;
}

float normalizedToPort(const Port& port, double normalized)
{
    // NaN leaves first because every comparison with it is false: a NaN bypass would otherwise
    // read as enabled.
    if (std::isnan(normalized)) return float(normalized);
    switch (port.kind)
    {
    case PortKind::Enabled:
        // Exactly 0.5 still counts as bypass off and gives 1.
        return normalized > 0.5 ? 0.0f : 1.0f;
    case PortKind::Parameter:
        return port.unit ? float(port.unit->toUnit(normalized)) : float(normalized);
    default:
        return float(normalized);
    }
}

double portToNormalized(const Port& port, float portValue)
{
    // Without this a NaN would fail the test for above zero and switch the bypass on.
    if (std::isnan(portValue)) return double(portValue);
    switch (port.kind)
    {
    case PortKind::Enabled:
        // A toggle is on above zero; "enabled" on is the bypass off.
        return portValue > 0.0f ? 0.0 : 1.0;
    case PortKind::Parameter:
        return port.unit ? port.unit->fromUnit(double(portValue)) : double(portValue);
    default:
        return double(portValue);
    }
}

bool portShows(const Port& port, float portValue, double normalized)
{
    // The normalized value takes the same rounding to float as the port's value did, so exact
    // equality works here. On the "enabled" port 0.7 and 1.0 both show as 0, so either matches it.
    // NaN never matches.
    return portValue == normalizedToPort(port, normalized);
}

float meterTapToPort(const Port& port, float tap)
{
    if (port.scale == MeterScale::GainReduction)
    {
        // A tap of 0.25 gives 8 dB; 0.0002 gives 0.0064 dB, which is under the floor and becomes
        // 0.
        const float reduction = tap * kGainTapFullScaleDB;
        return std::fabs(reduction) < kGainReductionFloorDB ? 0.0f : reduction;
    }
    // The logarithm is taken only of a positive tap; zero, negative values and NaN go to the
    // floor. A tap of 0.5 gives about -6 dB, while 1e-7 would be -140 dB and is raised to -120.
    const float dB = tap > 0.0f ? 20.0f * std::log10(tap) : kLevelFloorDB;
    return dB > kLevelFloorDB ? dB : kLevelFloorDB;
}

float meterPortToTap(const Port& port, float portValue)
{
    if (std::isnan(portValue)) return 0.0f;
    if (port.scale == MeterScale::GainReduction) return portValue / kGainTapFullScaleDB;
    // The floor stands for silence, so it maps back to exactly 0 and not to the 1e-6 the formula
    // would give.
    if (portValue <= kLevelFloorDB) return 0.0f;
    return std::pow(10.0f, std::min(portValue, kLevelTopDB) / 20.0f);
}

bool isValidSymbol(std::string_view text)
{
    // The test for empty text must come first, as front() on an empty view is undefined.
    return !text.empty() && isSymbolStart(text.front()) &&
           std::all_of(text.begin(), text.end(), isSymbolChar);
}

std::string toSymbol(std::string_view text)
{
    std::string symbol;
    // Works byte by byte, so a UTF-8 character of several bytes leaves several underscores.
    // Different texts can end up alike, which is why makeLayout passes the result through
    // uniqueSymbol.
    for (char c : text)
        symbol += isSymbolChar(c) ? c : '_';
    // "2nd" becomes "_2nd", and empty text becomes "_".
    if (symbol.empty() || !isSymbolStart(symbol.front())) symbol.insert(symbol.begin(), '_');
    return symbol;
}

Layout makeLayout(const host::EffectDescription& effect, const host::ComponentDescription& component,
                  const std::vector<host::ParameterInfo>& parameters, const std::string& bypassID,
                  bool sideChain)
{
    Layout layout;
    layout.channels = host::stemChannelCount(component.inputStemFormat());
    if (sideChain && !component.firstOfKind(host::FieldKind::SideChainIn))
        throw host::HostError("the component has no sidechain input");
    layout.sideChain = sideChain;
    const host::ParameterTable& table = host::parameterTable(effect);
    std::set<std::string> taken;
    // Symbols the layout gives out itself are reserved first, so a parameter never takes them.
    for (const char* reserved :
         {"enabled", "latency", "in", "out", "in_l", "in_r", "out_l", "out_r", "sc", "sc_l", "sc_r"})
        taken.insert(reserved);

    for (const host::ParameterInfo& parameter : parameters)
    {
        Port port;
        port.parameterID = parameter.id;
        if (parameter.id == bypassID)
        {
            port.kind = PortKind::Enabled;
            // Set directly: uniqueSymbol would find the reserved name taken and return
            // "enabled_2".
            port.symbol = "enabled";
            port.name = "Enabled";
            port.defaultValue = parameter.defaultValue > 0.0 ? 0.0f : 1.0f;
            port.toggled = true;
        }
        else
        {
            const host::ParameterUnit* unit = table.find(parameter.id);
            // What does nothing on one channel (the link switch) has no port on the mono plug-in.
            if (layout.channels == 1 && unit && unit->stereoOnly) continue;
            port.kind = PortKind::Parameter;
            port.symbol =
                uniqueSymbol(isValidSymbol(parameter.id) ? parameter.id : toSymbol(parameter.id), taken);
            // A plain pointer the layout does not own: the unit must outlive every use of the
            // port.
            port.unit = unit;
            // A parameter the unit table knows only with the steps it was written for.
            if (port.unit && port.unit->steps != parameter.steps) port.unit = nullptr;
            if (port.unit)
                describeInUnits(port, *port.unit);
            else
                describeNormalized(port, parameter);
        }
        layout.ports.push_back(std::move(port));
    }

    if (const host::FieldDeclaration* meters = component.firstOfKind(host::FieldKind::Meters))
    {
        for (AAX_CTypeID id : meters->meterIDs)
        {
            // One channel has one gain reduction: the second meter would only copy the first.
            const host::MeterLabel* label = table.meter(id);
            if (layout.channels == 1 && label && label->stereoOnly) continue;
            Port port;
            port.kind = PortKind::Meter;
            port.meterID = id;
            const host::MeterDescription* meter = effect.meter(id);
            const std::string name = meter && !meter->name.empty() ? meter->name : host::fourCCText(id);
            const auto type =
                meter ? host::findProperty(meter->properties, AAX_eProperty_Meter_Type) : std::nullopt;
            // A meter without a description or a type property compares unequal here and is
            // treated as a level.
            port.scale = type == AAX_eMeterType_CLGain ? MeterScale::GainReduction : MeterScale::Level;
            port.symbol = uniqueSymbol(isValidSymbol(name) ? name : toSymbol(name), taken);
            port.name = label ? (layout.channels == 1 ? label->monoLabel : label->label) : name;
            port.unitSymbol = "dB";
            if (port.scale == MeterScale::GainReduction)
            {
                port.minimum = 0.0f;
                port.maximum = kGainTapFullScaleDB;
                port.defaultValue = 0.0f;
            }
            else
            {
                port.minimum = kLevelFloorDB;
                port.maximum = kLevelTopDB;
                port.defaultValue = kLevelFloorDB;
            }
            layout.ports.push_back(std::move(port));
        }
    }

    Port latency;
    latency.kind = PortKind::Latency;
    latency.symbol = "latency";
    latency.name = "Latency";
    latency.minimum = 0.0f;
    latency.maximum = float(kChainLatency);
    latency.defaultValue = float(kChainLatency);
    layout.ports.push_back(std::move(latency));

    for (int32_t channel = 0; channel < layout.channels; ++channel)
        layout.ports.push_back(audioPort(PortKind::AudioIn, channel, layout.channels));
    // The output count comes from the output stem format and may differ from layout.channels,
    // which counts inputs.
    const int32_t outChannels = host::stemChannelCount(component.outputStemFormat());
    for (int32_t channel = 0; channel < outChannels; ++channel)
        layout.ports.push_back(audioPort(PortKind::AudioOut, channel, outChannels));
    if (sideChain)
        for (int32_t channel = 0; channel < layout.channels; ++channel)
            layout.ports.push_back(audioPort(PortKind::SideChainIn, channel, layout.channels));

    // Numbered only now that the list is complete, so skipped parameters and meters leave no gaps.
    for (size_t i = 0; i < layout.ports.size(); ++i)
        layout.ports[i].index = uint32_t(i);
    return layout;
}

std::string masterBypassID(const host::Instance& instance)
{
    AAX_CString id;
    // On failure the identifier is empty, and makeLayout then treats every parameter with a
    // non-empty identifier as an ordinary one.
    if (instance.parameters().GetMasterBypassParameter(&id) != AAX_SUCCESS) return {};
    return id.Get();
}

Layout makeLayout(const host::Instance& instance, bool sideChain)
{
    return makeLayout(instance.effect(), instance.component(), instance.parameterList(),
                      masterBypassID(instance), sideChain);
}
} // namespace grolt::lv2
