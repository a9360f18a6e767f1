// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The levels of a stream of audio as a mastering engineer reads them: sample peak, true peak
// (four times oversampled, as loudness meters measure it), integrated loudness and loudness
// range. grolt feeds it what a file holds: the input as decoded, the output after rounding,
// dither and clipping. Memory stays flat with the length (the loudness histogram).
#pragma once

#include <ebur128.h>

#include <memory>
#include <optional>
#include <string>

namespace grolt::tool
{
struct Levels
{
    double peak = 0.0;     // largest absolute sample, 1.0 for full scale
    double truePeak = 0.0; // the same of the oversampled signal
    // None for silence, or for audio too short to measure (see the flags).
    std::optional<double> loudness; // LUFS
    std::optional<double> range;    // LU
    bool tooShortForLoudness = false;
    bool tooShortForRange = false;
};

class LevelMeter
{
public:
    // A mono file is measured as heard on both speakers (dual mono).
    LevelMeter(int channels, int sampleRate);
    void add(const float* interleaved, long long frames);
    Levels levels() const;

private:
    struct Deleter
    {
        void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
    };
    std::unique_ptr<ebur128_state, Deleter> mState;
    int mChannels;
    int mSampleRate;
    long long mFrames = 0;
};

// "-3.2 dBFS", "-inf dBFS" (and dBTP for a true peak).
std::string peakText(double linear, const char* unit = "dBFS");
// "-14.1 LUFS", or why there is no figure.
std::string loudnessText(const Levels& levels);
// "range 6.3 LU", or why there is none.
std::string rangeText(const Levels& levels);
} // namespace grolt::tool
