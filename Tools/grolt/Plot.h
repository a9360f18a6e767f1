// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// grolt render --plot: a picture of a render over the file's time. The upper panel shows the
// input and output levels the meter taps reported, the lower one each channel's gain reduction,
// and vertical markers show when the automatic volume, a scripted edit or the automation
// changed something.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace grolt::tool
{
struct PlotMarker
{
    enum class Kind
    {
        Edit,
        Automation,
        Compensation,
        // One step of the automatic volume's ramp.
        AutomaticVolume,
        // The step that starts a ramp: a new measurement of the automatic volume.
        Measurement
    };
    Kind kind = Kind::Edit;
    double seconds = 0.0;
    // Short; empty for markers that go unlabelled.
    std::string label;
};

struct PlotData
{
    std::string title;
    int channels = 1;
    double lengthSeconds = 0.0;
    // Per process call: the time at its end and the four taps as it left them (gain reduction
    // left and right as a share of 32 dB, input level, output level).
    std::vector<double> times;
    std::vector<std::array<float, 4>> taps;
    // Per process call: the level of what was written (after the output volume), followed as the
    // taps follow theirs, of the left channel in stereo; empty to leave it out.
    std::vector<float> writtenLevel;
    std::vector<PlotMarker> markers;
    // Process calls in the last point, and how many each point holds at most (see addPlotPoint).
    size_t callsInLast = 0;
    size_t callsPerPoint = 1;
};

// The most points a plot keeps: more than any plot is wide.
inline constexpr size_t kMaxPlotPoints = 16384;

// Adds the point of one process call, with the time at its end. Past kMaxPlotPoints, neighbours
// merge (the later time, the larger of each level), so a long file at a small block takes no more
// memory than a short one; a meter shows the larger levels anyway.
void addPlotPoint(PlotData& data, double time, const std::array<float, 4>& taps, const float* writtenLevel);

// The mean absolute level of a signal with a time constant of about 5900 samples, the way the
// meter taps follow the levels, so a written file's level compares with the taps'.
class LevelFollower
{
public:
    // Follows one block (every `stride`-th sample) and returns the largest level in it.
    float follow(const float* samples, long long frames, int stride);

private:
    double mLevel = 0.0;
};

struct PlotSize
{
    int width = 1200;
    int height = 600;
};

// "WIDTHxHEIGHT", each within the limits; throws BadInput.
PlotSize parsePlotSize(const std::string& text);
inline constexpr int kMinPlotWidth = 400, kMaxPlotWidth = 8000;
inline constexpr int kMinPlotHeight = 300, kMaxPlotHeight = 8000;

// The picture as PNG bytes; throws ProcessingFailure when cairo fails.
std::vector<unsigned char> drawPlot(const PlotData& data, PlotSize size);
} // namespace grolt::tool
