// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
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

// The knobs have 131 positions; a preset uses positions only, so a host that hands it over as
// port values alone (without its chunk) still lands on the very same values.
constexpr double knob(int position)
{
    return double(position) / 130.0;
}
} // namespace

// Gain and Volume span -20 to +20 dB (position 65 is 0 dB, about 0.31 dB a position); Mix is the
// dry share. Each preset's Volume brings the built-in demo back to within 1 LU of its dry
// loudness, so switching presets in a host compares their sound, not their level.
const std::vector<PresetDefinition>& presetDefinitions()
{
    static const std::vector<PresetDefinition> presets = {
        {"bus-glue",
         "Bus glue",
         "Gentle curve, slow attack and medium release with linked channels and a high-passed "
         "detector, so the low end does not pump the mix bus.",
         {{"Gain", knob(72)},
          {"Atk", knob(91)},
          {"Rls", knob(78)},
          {"Ratio", ratioStep(1)},
          {"HP", 1.0},
          {"Hot", knob(6)},
          {"Mix", knob(26)},
          {"Volume", knob(67)},
          {"LinkSw", 1.0}}},
        {"drum-smash",
         "Drum smash",
         "Hard curve, fast attack and release, driven into the clipper with the harmonics on; "
         "the output is brought back up to the level that went in.",
         {{"Gain", knob(98)},
          {"Atk", knob(19)},
          {"Rls", knob(39)},
          {"Ratio", ratioStep(6)},
          {"Hot", knob(45)},
          {"HSw", 1.0},
          {"Volume", knob(84)}}},
        {"parallel-vocal",
         "Parallel vocal",
         "Firm compression blended half and half with the dry voice; the band emphasis makes the "
         "detector lean on sibilance.",
         {{"Gain", knob(84)},
          {"Atk", knob(39)},
          {"Rls", knob(58)},
          {"Ratio", ratioStep(4)},
          {"Band", 1.0},
          {"HP", 1.0},
          {"Hot", knob(13)},
          {"Mix", knob(65)},
          {"Volume", knob(69)},
          {"LinkSw", 1.0}}},
        {"limiter",
         "Limiter",
         "Hardest curve with the fastest attack and a short release on linked channels: peaks are "
         "held down and the level brought back up.",
         {{"Gain", knob(78)},
          {"Atk", 0.0},
          {"Rls", knob(32)},
          {"Ratio", ratioStep(7)},
          {"UK", 1.0},
          {"Hot", knob(19)},
          {"Volume", knob(76)},
          {"LinkSw", 1.0}}},
    };
    return presets;
}

const PresetDefinition* findPreset(std::string_view name)
{
    const auto same = [name](const std::string& text)
    {
        return text.size() == name.size() &&
               std::equal(text.begin(), text.end(), name.begin(),
                          [](char a, char b) {
                              return std::tolower(static_cast<unsigned char>(a)) ==
                                     std::tolower(static_cast<unsigned char>(b));
                          });
    };
    for (const PresetDefinition& preset : presetDefinitions())
        if (same(preset.slug) || same(preset.label)) return &preset;
    return nullptr;
}
} // namespace grolt::host
