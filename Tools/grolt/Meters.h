// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The levels of a stream of audio as a mastering engineer reads them: sample peak, true peak
// (oversampled, as loudness meters measure it), integrated loudness and loudness range. grolt
// feeds it what a file holds: the input as decoded, the output after rounding, dither and
// clipping. Memory stays flat with the length (the loudness histograms).
//
// The figures are libebur128's (its K-weighting, gates, histograms and true-peak interpolator;
// the tests hold ours to it), but the meter is our own: libebur128 measuring both files cost more
// CPU than the rest of the render together (Bench/Cli/NOTES.md). Ours filters all channels
// together, interpolates in single precision over the polyphase taps and skips the blocks that
// cannot raise the peak.
//
// LevelMeter: add() and levels() are the owner's (one thread at a time); the meters belong to
// its worker thread until levels() has waited for it. KWeightedLoudness and TruePeakMeter are
// plain state for one thread.
#pragma once

#include "Pipeline.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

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

// Integrated loudness and loudness range of interleaved audio: the K-weighting
// filter in double precision, 400 ms gating blocks every 100 ms, 3 s short-term windows every
// second, and the block energies kept in histograms of 0.1 LU from -70 to +30 LUFS. A mono
// stream counts twice (dual mono); more channels are weighted as libebur128's default layout
// weights them (surrounds by 1.41; the fourth of six, the LFE, and any past the sixth not at all).
class KWeightedLoudness
{
public:
    KWeightedLoudness(int channels, int sampleRate);
    void add(const float* interleaved, long long frames);
    // None when no block passes the gates (silence) or none was complete.
    std::optional<double> integrated() const;
    // 0 when no short-term window passes the gates, as libebur128 has it.
    double range() const;

    static constexpr int kBins = 1000;

private:
    using Histogram = std::array<unsigned long, kBins>;
    // T: double for one channel, a pair of doubles for two.
    template <typename T> void filter(const float* interleaved, long long frames, int first);
    void endSegment();

    int mChannels;
    long long mSegmentFrames; // 100 ms, rounded
    std::array<double, 5> mB{}, mA{};
    std::vector<double> mWeight;         // each channel's
    std::vector<double> mState;          // v1..v4 of each channel, a channel's four together
    std::vector<double> mSegmentSquares; // each channel's sum of squares in this segment
    long long mInSegment = 0;            // frames of the segment under way
    long long mSegments = 0;             // completed
    std::array<double, 30> mRecent{};    // the weighted energies of the last 30 segments
    Histogram mBlocks{}, mShortTerm{};
};

// The largest absolute sample, and the largest absolute value of the signal oversampled as libebur128 does it
// (a 49-tap windowed sinc, four times below 96 kHz, twice below 192 kHz, not at all above), never below the
// sample peak. Blocks whose interpolated values provably stay at or below the peak found so far are not
// interpolated (`skipQuietBlocks`): the figure is the same to the bit either way.
class TruePeakMeter
{
public:
    TruePeakMeter(int channels, int sampleRate, bool skipQuietBlocks = true);
    void add(const float* interleaved, long long frames);
    // Both interpolate what add() has buffered first.
    double truePeak();
    double samplePeak();
    long long blocksInterpolated() const { return mInterpolated; }
    long long blocksSkipped() const { return mSkipped; }

    static constexpr long long kBlockFrames = 256;

private:
    void processBlock();

    int mChannels;
    int mFactor;
    bool mSkip;
    int mHistory = 0;                           // samples before a block that its outputs read
    std::vector<std::vector<float>> mPhaseTaps; // phases 1..factor-1, tap t applies to x[n - t]
    double mBound = 0.0;                        // largest sum of |taps| of a phase, with margin
    std::vector<float> mSamples;                // per channel: history then the block
    long long mFilled = 0;                      // frames of the block under way
    std::vector<float> mOut;                    // one phase's outputs for a block
    float mPeak = 0.0f;                         // over every channel
    float mSamplePeak = 0.0f;                   // over every channel
    long long mInterpolated = 0, mSkipped = 0;
};

class LevelMeter
{
public:
    // A mono file is measured as heard on both speakers (dual mono).
    LevelMeter(int channels, int sampleRate);
    ~LevelMeter();
    LevelMeter(const LevelMeter&) = delete;
    LevelMeter& operator=(const LevelMeter&) = delete;
    void add(const float* interleaved, long long frames);
    // Waits for the meter's thread; throws ProcessingFailure when it failed.
    Levels levels();

private:
    void dispatch();

    int mChannels;
    int mSampleRate;
    long long mFrames = 0;
    std::vector<float> mPending; // interleaved frames not handed to the worker yet
    KWeightedLoudness mLoudness; // mWorker's
    TruePeakMeter mTruePeak;     // mWorker's
    // Declared last: destroyed first, so no job outlives the meters.
    Worker mWorker;
};

// "-3.2 dBFS", "-inf dBFS" (and dBTP for a true peak).
std::string peakText(double linear, const char* unit = "dBFS");
// "-14.1 LUFS", or why there is no figure.
std::string loudnessText(const Levels& levels);
// "range 6.3 LU", or why there is none.
std::string rangeText(const Levels& levels);
} // namespace grolt::tool
