// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The levels of a stream of audio as a mastering engineer reads them: sample peak, true peak
// (four times oversampled, as loudness meters measure it), integrated loudness and loudness
// range. grolt feeds it what a file holds: the input as decoded, the output after rounding,
// dither and clipping. Memory stays flat with the length (the loudness histogram).
//
// The true peak (four times oversampled) costs several times the loudness, so each channel's
// runs on a thread of its own and the loudness on another, each with its own meter state: the
// figures are the same as one meter's over all channels. add() and levels() are the owner's
// (one thread at a time); the states belong to their workers until levels() has waited for them.
#pragma once

#include "Pipeline.h"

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
    ~LevelMeter();
    void add(const float* interleaved, long long frames);
    // Waits for the meters' threads; throws ProcessingFailure when a meter failed.
    Levels levels();

private:
    struct Deleter
    {
        void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
    };
    using State = std::unique_ptr<ebur128_state, Deleter>;
    void dispatch();

    int mChannels;
    int mSampleRate;
    long long mFrames = 0;
    std::vector<float> mPending;                     // interleaved frames not handed to the workers yet
    State mLoudness;                                 // mLoudnessWorker's
    std::vector<State> mPeaks;                       // one channel each, mPeakWorkers' in turn
    std::vector<std::vector<float>> mChannelScratch; // each peak worker's
    // Declared last: destroyed first, so no job outlives the states.
    Worker mLoudnessWorker;
    std::vector<std::unique_ptr<Worker>> mPeakWorkers;
};

// "-3.2 dBFS", "-inf dBFS" (and dBTP for a true peak).
std::string peakText(double linear, const char* unit = "dBFS");
// "-14.1 LUFS", or why there is no figure.
std::string loudnessText(const Levels& levels);
// "range 6.3 LU", or why there is none.
std::string rangeText(const Levels& levels);
} // namespace grolt::tool
