// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The built-in demo: about ten seconds of generated stereo program material
// (kick, snare, hats, bass line and a sustained pad) and settings that make the
// compressor work audibly on it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace grolt::tool
{
struct DemoProgram
{
    int sampleRate = 48000;
    int channels = 2;
    std::vector<float> interleaved; // channels × frames
    long long frames() const { return static_cast<long long>(interleaved.size()) / channels; }
};

// Deterministic: the same bytes on every run. Peaks near -3 dBFS.
DemoProgram makeDemoProgram();

// Parameter settings for the demo, applied before any --set of the user.
std::vector<std::pair<std::string, double>> demoSettings();
} // namespace grolt::tool
