// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Parameter values as people type them for --set: a parameter named by its identifier, its
// name or the editor's label, in any case; a value in the parameter's unit ("Gain=+6dB",
// "Atk=10ms", "Mix=30%", "HSw=on"), a gain curve by its number (1 to 8) or label
// ("Ratio=3", "Ratio=medium"), or a plain number, the normalized value from 0 to 1.
// The units are the module's parameter table (grolt/host/ParameterTable.h); this is only the reading.
#pragma once

#include "grolt/host/Instance.h"
#include "grolt/host/ParameterTable.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace grolt::tool
{
// "NAME=VALUE" split at the first '='; throws BadInput when there is no name or no '='.
std::pair<std::string, std::string> splitSetting(const std::string& text, const char* option = "--set");

// The identifier and normalized value a setting means, for a module with these parameters.
// Throws BadInput naming the option, the text and what is wrong: an unknown name (with the
// nearest name when one is close), a value that is not one of the parameter's, or one out of
// its range (naming the range).
std::pair<std::string, double> resolveSetting(const std::string& text,
                                              const std::vector<host::ParameterInfo>& parameters,
                                              const char* option = "--set");

// Queues a factory preset's values (when named) and then every --set on the instance, each as a
// host automation change; throws BadInput for a preset or setting that is not one.
void applySettings(host::Instance& instance, const std::optional<std::string>& preset,
                   const std::vector<std::string>& settings);

// The candidate closest to a misspelt word (a few edits at most, any case), or empty.
std::string nearestWord(const std::string& word, const std::vector<std::string>& candidates);

// The settings of a factory preset by its slug or label, case-insensitively; throws BadInput
// naming the presets there are.
std::vector<std::pair<std::string, double>> factoryPresetSettings(const host::ParameterTable& table,
                                                                  const std::string& name);
} // namespace grolt::tool
