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

// Frames handed to the meters' threads at a time: few handovers, little memory.
constexpr long long kChunkFrames = 16384;

LevelMeter::LevelMeter(int channels, int sampleRate)
    : mChannels(channels), mSampleRate(sampleRate),
      mLoudness(
          ebur128_init(unsigned(channels), static_cast<unsigned long>(sampleRate),
                       EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_HISTOGRAM))
{
    if (!mLoudness) throw ProcessingFailure("cannot set up the loudness meter");
    if (channels == 1) ebur128_set_channel(mLoudness.get(), 0, EBUR128_DUAL_MONO);
    for (int c = 0; c < channels; ++c)
    {
        mPeaks.emplace_back(ebur128_init(1, static_cast<unsigned long>(sampleRate), EBUR128_MODE_TRUE_PEAK));
        if (!mPeaks.back()) throw ProcessingFailure("cannot set up the true-peak meter");
        mPeakWorkers.push_back(std::make_unique<Worker>());
    }
    mChannelScratch.resize(size_t(channels));
    mPending.reserve(size_t(kChunkFrames) * size_t(channels));
}

LevelMeter::~LevelMeter()
{
    // The workers stop before the states they use go.
    mPeakWorkers.clear();
}

void LevelMeter::add(const float* interleaved, long long frames)
{
    for (long long done = 0; done < frames;)
    {
        const long long room = kChunkFrames - (long long)(mPending.size()) / mChannels;
        const long long take = std::min(room, frames - done);
        mPending.insert(mPending.end(), interleaved + done * mChannels,
                        interleaved + (done + take) * mChannels);
        done += take;
        if ((long long)(mPending.size()) / mChannels == kChunkFrames) dispatch();
    }
    mFrames += frames;
}

void LevelMeter::dispatch()
{
    if (mPending.empty()) return;
    auto chunk = std::make_shared<const std::vector<float>>(std::move(mPending));
    mPending = {};
    mPending.reserve(size_t(kChunkFrames) * size_t(mChannels));
    const size_t frames = chunk->size() / size_t(mChannels);
    mLoudnessWorker.submit(
        [this, chunk, frames]
        {
            if (ebur128_add_frames_float(mLoudness.get(), chunk->data(), frames) != EBUR128_SUCCESS)
                throw ProcessingFailure("the loudness meter ran out of memory");
        });
    for (int c = 0; c < mChannels; ++c)
        mPeakWorkers[size_t(c)]->submit(
            [this, chunk, frames, c]
            {
                std::vector<float>& mono = mChannelScratch[size_t(c)];
                mono.resize(frames);
                for (size_t i = 0; i < frames; ++i)
                    mono[i] = (*chunk)[i * size_t(mChannels) + size_t(c)];
                if (ebur128_add_frames_float(mPeaks[size_t(c)].get(), mono.data(), frames) != EBUR128_SUCCESS)
                    throw ProcessingFailure("the true-peak meter ran out of memory");
            });
}

Levels LevelMeter::levels()
{
    dispatch();
    mLoudnessWorker.finish();
    for (const std::unique_ptr<Worker>& worker : mPeakWorkers)
        worker->finish();
    Levels levels;
    for (int c = 0; c < mChannels; ++c)
    {
        double peak = 0.0, truePeak = 0.0;
        if (ebur128_sample_peak(mLoudness.get(), unsigned(c), &peak) == EBUR128_SUCCESS)
            levels.peak = std::max(levels.peak, peak);
        if (ebur128_true_peak(mPeaks[size_t(c)].get(), 0, &truePeak) == EBUR128_SUCCESS)
            levels.truePeak = std::max(levels.truePeak, truePeak);
    }
    // The true peak is never below the samples it passes through.
    levels.truePeak = std::max(levels.truePeak, levels.peak);
    levels.tooShortForLoudness = double(mFrames) < kLoudnessBlockSeconds * mSampleRate;
    levels.tooShortForRange = double(mFrames) < kRangeWindowSeconds * mSampleRate;
    double lufs = 0.0;
    if (!levels.tooShortForLoudness && ebur128_loudness_global(mLoudness.get(), &lufs) == EBUR128_SUCCESS &&
        std::isfinite(lufs))
        levels.loudness = lufs;
    double range = 0.0;
    if (!levels.tooShortForRange && levels.loudness &&
        ebur128_loudness_range(mLoudness.get(), &range) == EBUR128_SUCCESS && std::isfinite(range))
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
