// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The factory presets: starting points shipped with the plug-in, as normalized parameter
// values. Every host face offers the same ones (the LV2 plug-ins, grolt --preset). Parameters
// a preset does not name keep their defaults.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace grolt::host
{
struct PresetDefinition
{
    std::string slug; // a short name without spaces; part of saved sessions' preset URIs, never change it
    std::string label;
    std::string comment;
    std::vector<std::pair<std::string, double>> values; // parameter identifier, normalized value
};

const std::vector<PresetDefinition>& presetDefinitions();
// The preset whose slug or label is this text (case-insensitive), or null.
const PresetDefinition* findPreset(std::string_view name);
} // namespace grolt::host
