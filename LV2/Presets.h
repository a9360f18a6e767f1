// Starting points shipped with the LV2 plug-ins, as parameter values. Parameters a preset
// does not name keep their defaults.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace grolt::lv2
{
struct PresetDefinition
{
    std::string slug; // last part of the preset's URI: part of saved sessions, never change it
    std::string label;
    std::string comment;
    std::vector<std::pair<std::string, double>> values; // parameter identifier, normalized value
};

const std::vector<PresetDefinition>& presetDefinitions();
std::string presetUri(const PresetDefinition& preset);
} // namespace grolt::lv2
