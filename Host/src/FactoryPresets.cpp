#include "grolt/host/FactoryPresets.h"

#include <algorithm>
#include <cctype>

namespace grolt::host
{
namespace
{
// "Ratio" has eight curves, 0 to 7; step k sits at k / 7.
constexpr double ratioStep(int step)
{
    return double(step) / 7.0;
}
} // namespace

// Gain and Volume span -20 to +20 dB (0.5 is 0 dB, 0.025 per dB); Mix is the dry share.
const std::vector<PresetDefinition>& presetDefinitions()
{
    static const std::vector<PresetDefinition> presets = {
        {"bus-glue",
         "Bus glue",
         "Gentle curve, slow attack and medium release with linked channels and a high-passed "
         "detector, so the low end does not pump the mix bus.",
         {{"Gain", 0.55},
          {"Atk", 0.7},
          {"Rls", 0.6},
          {"Ratio", ratioStep(1)},
          {"HP", 1.0},
          {"Hot", 0.05},
          {"Mix", 0.2},
          {"LinkSw", 1.0}}},
        {"drum-smash",
         "Drum smash",
         "Hard curve, fast attack and release, driven into the clipper with the harmonics on; "
         "the output is turned down to make up for the drive.",
         {{"Gain", 0.75},
          {"Atk", 0.15},
          {"Rls", 0.3},
          {"Ratio", ratioStep(6)},
          {"Hot", 0.35},
          {"HSw", 1.0},
          {"Volume", 0.4}}},
        {"parallel-vocal",
         "Parallel vocal",
         "Firm compression blended half and half with the dry voice; the band emphasis makes the "
         "detector lean on sibilance.",
         {{"Gain", 0.65},
          {"Atk", 0.3},
          {"Rls", 0.45},
          {"Ratio", ratioStep(4)},
          {"Band", 1.0},
          {"HP", 1.0},
          {"Hot", 0.1},
          {"Mix", 0.5},
          {"LinkSw", 1.0}}},
        {"limiter",
         "Limiter",
         "Hardest curve with the fastest attack and a short release on linked channels: peaks are "
         "held down and the level pushed up.",
         {{"Gain", 0.6},
          {"Atk", 0.0},
          {"Rls", 0.25},
          {"Ratio", ratioStep(7)},
          {"UK", 1.0},
          {"Hot", 0.15},
          {"Volume", 0.45},
          {"LinkSw", 1.0}}},
    };
    return presets;
}

const PresetDefinition* findPreset(std::string_view name)
{
    const auto same = [name](const std::string& text)
    {
        return text.size() == name.size() &&
               std::equal(text.begin(), text.end(), name.begin(), [](char a, char b)
                          { return std::tolower(static_cast<unsigned char>(a)) ==
                                   std::tolower(static_cast<unsigned char>(b)); });
    };
    for (const PresetDefinition& preset : presetDefinitions())
        if (same(preset.slug) || same(preset.label)) return &preset;
    return nullptr;
}
} // namespace grolt::host
