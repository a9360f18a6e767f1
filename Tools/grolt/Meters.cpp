// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "Meters.h"

#include "Errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace grolt::tool
{
namespace
{
// Integrated loudness gates blocks of 400 ms; the loudness range, short-term windows of 3 s.
constexpr double kLoudnessBlockSeconds = 0.4;
constexpr double kRangeWindowSeconds = 3.0;
} // namespace

LevelMeter::LevelMeter(int channels, int sampleRate)
    : mState(ebur128_init(unsigned(channels), static_cast<unsigned long>(sampleRate),
                          EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK |
                              EBUR128_MODE_HISTOGRAM)),
      mChannels(channels), mSampleRate(sampleRate)
{
    if (!mState) throw ProcessingFailure("cannot set up the loudness meter");
    if (channels == 1) ebur128_set_channel(mState.get(), 0, EBUR128_DUAL_MONO);
}

void LevelMeter::add(const float* interleaved, long long frames)
{
    if (frames <= 0) return;
    if (ebur128_add_frames_float(mState.get(), interleaved, size_t(frames)) != EBUR128_SUCCESS)
        throw ProcessingFailure("the loudness meter ran out of memory");
    mFrames += frames;
}

Levels LevelMeter::levels() const
{
    Levels levels;
    for (int c = 0; c < mChannels; ++c)
    {
        double peak = 0.0, truePeak = 0.0;
        if (ebur128_sample_peak(mState.get(), unsigned(c), &peak) == EBUR128_SUCCESS)
            levels.peak = std::max(levels.peak, peak);
        if (ebur128_true_peak(mState.get(), unsigned(c), &truePeak) == EBUR128_SUCCESS)
            levels.truePeak = std::max(levels.truePeak, truePeak);
    }
    // The true peak is never below the samples it passes through.
    levels.truePeak = std::max(levels.truePeak, levels.peak);
    levels.tooShortForLoudness = double(mFrames) < kLoudnessBlockSeconds * mSampleRate;
    levels.tooShortForRange = double(mFrames) < kRangeWindowSeconds * mSampleRate;
    double lufs = 0.0;
    if (!levels.tooShortForLoudness && ebur128_loudness_global(mState.get(), &lufs) == EBUR128_SUCCESS &&
        std::isfinite(lufs))
        levels.loudness = lufs;
    double range = 0.0;
    if (!levels.tooShortForRange && levels.loudness && ebur128_loudness_range(mState.get(), &range) == EBUR128_SUCCESS &&
        std::isfinite(range))
        levels.range = range;
    return levels;
}

std::string peakText(double linear, const char* unit)
{
    if (!(linear > 0.0)) return std::string("-inf ") + unit;
    char text[48];
    std::snprintf(text, sizeof text, "%.2f %s", 20.0 * std::log10(linear), unit);
    return text;
}

std::string loudnessText(const Levels& levels)
{
    if (levels.tooShortForLoudness) return "loudness not measured (under 0.4 s)";
    if (!levels.loudness) return "loudness -inf LUFS (silence)";
    char text[48];
    std::snprintf(text, sizeof text, "loudness %.1f LUFS", *levels.loudness);
    return text;
}

std::string rangeText(const Levels& levels)
{
    if (levels.tooShortForRange) return "no range (under 3 s)";
    if (!levels.range) return "no range (silence)";
    char text[48];
    std::snprintf(text, sizeof text, "range %.1f LU", *levels.range);
    return text;
}
} // namespace grolt::tool
