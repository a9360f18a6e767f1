// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The LV2 face of the plug-in: which ports the mono and the stereo plug-in have, in
// which order, and what each stands for. Both the plug-in binary and the program that
// writes the Turtle files build it from the module's own description and parameter
// set, so the indices the host reads from the Turtle are the ones the binary serves.
//
// Port order (stable: hosts save sessions by symbol, some by index):
//   control inputs: the parameters in parameter index order, the master bypass as
//                   "enabled" in its place;
//   control outputs: the meters in tap order, then the latency;
//   audio: the inputs, then the outputs, then (the sidechain plug-ins only) the sidechain's
//          inputs, so every other port has the index it has in the plain plug-in.
// The mono plug-in leaves out what does nothing on one channel: the link switch and the
// second gain-reduction meter (a copy of the first). Its indices after those therefore differ
// from the stereo plug-in's; the symbols of the ports both have are the same.
//
// Control ports carry values in the units of the module's parameter table (ParameterTable.h), and
// normalizedToPort/portToNormalized are the only way between those and normalized values.
#pragma once

#include "AAX.h"
#include "grolt/host/Description.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Latency.h"
#include "grolt/host/ParameterTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace grolt::lv2
{
// Every URI of the bundle is this prefix and a name (the build's GROLT_LV2_URI_PREFIX). URIs are
// part of saved sessions: never change one.
inline constexpr const char* kUriPrefix = GROLT_LV2_URI_PREFIX;
inline constexpr const char* kBundleName = "grolt-s.lv2";
inline constexpr const char* kBinaryName = "grolt-s.so";
// The editor as an LV2 UI, one for both plug-ins, in a binary of its own.
inline constexpr const char* kUiBinaryName = "grolt-s-ui.so";
inline constexpr const char* kPluginTurtle = "grolt-s.ttl";
inline constexpr const char* kPresetTurtle = "presets.ttl";

// What the host reports as the plug-in's latency; a bypassed block is delayed to match.
using host::kChainLatency;
// The gain-reduction taps hold the reduction in dB divided by this.
inline constexpr float kGainTapFullScaleDB = 32.0f;
// A reduction smaller than this is written as none: a hundredth of a dB is below anything a meter
// shows (the editor's first LED turns at 0.5 dB), and an envelope at rest would otherwise leave a
// figure like 2e-06 in a host's generic view.
inline constexpr float kGainReductionFloorDB = 0.01f;
// Level meters bottom out here instead of at minus infinity.
inline constexpr float kLevelFloorDB = -120.0f;
inline constexpr float kLevelTopDB = 24.0f;

enum class PortKind
{
    Enabled,   // the master bypass, in the opposite sense
    Parameter, // one parameter of the effect
    Meter,     // a meter tap, in dB
    Latency,
    AudioIn,
    AudioOut,
    SideChainIn // the detector's key, one per channel (the sidechain plug-ins only)
};

enum class MeterScale
{
    GainReduction, // tap x 32 dB
    Level          // 20 log10(tap) dB
};

struct ScalePoint
{
    float value = 0.0f;
    std::string label;
};

struct Port
{
    PortKind kind = PortKind::Parameter;
    uint32_t index = 0;
    std::string symbol;
    std::string name;
    // Enabled and Parameter ports: the parameter behind the port, and what its values mean in
    // units (null for a parameter the unit table does not know: its port is the normalized value).
    std::string parameterID;
    const host::ParameterUnit* unit = nullptr;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    bool toggled = false;
    bool enumeration = false;
    bool integer = false;
    bool logarithmic = false;
    // The unit the port's values are in ("dB", "ms", "%"), empty for none.
    std::string unitSymbol;
    std::string comment;
    std::vector<ScalePoint> scalePoints;
    // Meter ports.
    AAX_CTypeID meterID = 0;
    MeterScale scale = MeterScale::Level;
    // Audio ports: the channel.
    int32_t channel = 0;

    bool isInput() const
    {
        return kind == PortKind::Enabled || kind == PortKind::Parameter || kind == PortKind::AudioIn ||
               kind == PortKind::SideChainIn;
    }
    bool isAudio() const
    {
        return kind == PortKind::AudioIn || kind == PortKind::AudioOut || kind == PortKind::SideChainIn;
    }
};

struct Layout
{
    int32_t channels = 0;
    bool sideChain = false;
    std::vector<Port> ports;

    const Port* find(std::string_view symbol) const;
    uint32_t count(PortKind kind) const;
};

// The one conversion between a control port's value and its parameter's normalized value.
// A parameter port with a unit carries the value in that unit; the "enabled" port is 1 where
// the master bypass is off. A NaN stays NaN (callers ignore it); out-of-range port values clamp
// into the port's range. Other ports pass the value through.
float normalizedToPort(const Port& port, double normalized);
double portToNormalized(const Port& port, float portValue);

// "urn:grolt-s:mono" or "urn:grolt-s:stereo"; the plug-ins whose detector can listen to a
// sidechain, "urn:grolt-s:mono-sidechain" or "urn:grolt-s:stereo-sidechain".
std::string pluginUri(int32_t channels, bool sideChain = false);
std::string pluginName(const host::EffectDescription& effect, int32_t channels, bool sideChain = false);
// "urn:grolt-s:ui".
std::string uiUri();
// The URI under which the plug-in stores its chunk in the host's state.
std::string chunkKeyUri();
// The URI of a factory preset: "urn:grolt-s:preset:SLUG".
std::string presetUri(const host::PresetDefinition& preset);

// The one road between a control port's value and its parameter's normalized value (0 to 1),
// both ways, for the plug-in binary and the UI alike. The "enabled" port is the master bypass
// the other way round; a parameter port carries the normalized value itself, clamped.
float normalizedToPort(const Port& port, double normalized);
// NaN stays NaN, so callers can refuse it.
double portToNormalized(const Port& port, float portValue);
// Whether a port value is what the parameter's normalized value shows on that port: such a
// value moves nothing, whichever side of the plug-in reads it.
bool portShows(const Port& port, float portValue, double normalized);

// A meter tap (as the controller reports it) as its port's value in dB, and back.
float meterTapToPort(const Port& port, float tap);
float meterPortToTap(const Port& port, float portValue);

// A valid LV2 symbol ([A-Za-z_][A-Za-z0-9_]*) made from any text.
bool isValidSymbol(std::string_view text);
std::string toSymbol(std::string_view text);

// The ports of the plug-in for this many channels, with the sidechain's inputs or without.
// bypassID is what the effect names as its master bypass; parameters is the effect's parameter
// list in index order. A sidechain needs a component that declares one.
Layout makeLayout(const host::EffectDescription& effect, const host::ComponentDescription& component,
                  const std::vector<host::ParameterInfo>& parameters, const std::string& bypassID,
                  bool sideChain = false);
// The same, read from a live instance.
Layout makeLayout(const host::Instance& instance, bool sideChain = false);
std::string masterBypassID(const host::Instance& instance);
} // namespace grolt::lv2
