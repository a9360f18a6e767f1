// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "Meters.h"

#include "Errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>

namespace grolt::tool
{
namespace
{
// Integrated loudness gates blocks of 400 ms; the loudness range, short-term windows of 3 s.
constexpr double kLoudnessBlockSeconds = 0.4;
constexpr double kRangeWindowSeconds = 3.0;
// In segments of 100 ms: a gating block, a short-term window and the hop between two windows.
constexpr long long kBlockSegments = 4;
constexpr long long kShortTermSegments = 30;
constexpr long long kShortTermHop = 10;
// Blocks 10 LU under the ungated mean do not count for the integrated loudness; short-term
// windows 20 LU under theirs not for the range, which spans their 10th to 95th percentile.
constexpr double kRelativeGate = -10.0;
constexpr double kRangeGate = -20.0;
constexpr double kRangeLow = 0.1;
constexpr double kRangeHigh = 0.95;
// Filter state this small is flushed to zero at the end of a segment, so silence after sound never
// decays into denormals (slow on every core); it is some 170 dB below the absolute gate.
constexpr double kFlushBelow = 1e-30;

// The histograms' bins of 0.1 LU from -70 LUFS (the absolute gate) to +30: each bin's lower
// edge and the energy that stands for the blocks in it (its centre). The expressions are
// libebur128's, so a block falls in the same bin as there.
struct HistogramTable
{
    std::array<double, KWeightedLoudness::kBins + 1> edge{};
    std::array<double, KWeightedLoudness::kBins> energy{};
    HistogramTable()
    {
        edge[0] = std::pow(10.0, (-70.0 + 0.691) / 10.0);
        for (int i = 1; i <= KWeightedLoudness::kBins; ++i)
            edge[size_t(i)] = std::pow(10.0, ((double)i / 10.0 - 70.0 + 0.691) / 10.0);
        for (int i = 0; i < KWeightedLoudness::kBins; ++i)
            energy[size_t(i)] = std::pow(10.0, ((double)i / 10.0 - 69.95 + 0.691) / 10.0);
    }
};

const HistogramTable& histogramTable()
{
    static const HistogramTable table;
    return table;
}

// The bin of an energy at or above the absolute gate; the top bin holds everything above it.
size_t binOf(double energy)
{
    const auto& edge = histogramTable().edge;
    const auto above = std::upper_bound(edge.begin(), edge.end(), energy);
    return std::min<size_t>(size_t(above - edge.begin()) - 1, KWeightedLoudness::kBins - 1);
}

// The first bin whose blocks pass a relative gate.
size_t firstBinFrom(double gate)
{
    const HistogramTable& table = histogramTable();
    if (gate < table.edge[0]) return 0;
    size_t bin = binOf(gate);
    if (gate > table.energy[bin]) ++bin;
    return bin;
}

double loudnessOf(double energy)
{
    return 10 * (std::log(energy) / std::log(10.0)) - 0.691;
}

// The blocks (or windows) of a histogram from one bin up: how many, and their summed energy.
struct BinsFrom
{
    double energy = 0.0;
    unsigned long count = 0;
};

BinsFrom binsFrom(const std::array<unsigned long, KWeightedLoudness::kBins>& histogram, size_t first)
{
    const HistogramTable& table = histogramTable();
    BinsFrom bins;
    for (size_t i = first; i < KWeightedLoudness::kBins; ++i)
    {
        bins.energy += double(histogram[i]) * table.energy[i];
        bins.count += histogram[i];
    }
    return bins;
}

// The weight of each channel in the sum of their energies, as libebur128's default layout has
// them: L R, L R C, L R Ls Rs, L R C Ls Rs, L R C LFE Ls Rs.
double channelWeight(int channel, int channels)
{
    constexpr double kSurround = 1.41;
    if (channels == 1) return 2.0; // dual mono: heard on both speakers
    if (channels == 4) return channel >= 2 ? kSurround : 1.0;
    if (channels == 5) return channel >= 3 ? kSurround : 1.0;
    switch (channel)
    {
    case 0:
    case 1:
    case 2:
        return 1.0;
    case 4:
    case 5:
        return kSurround;
    default:
        return 0.0;
    }
}
} // namespace

KWeightedLoudness::KWeightedLoudness(int channels, int sampleRate)
    : mChannels(channels), mSegmentFrames((sampleRate + 5) / 10), mState(size_t(channels) * 4, 0.0),
      mSegmentSquares(size_t(channels), 0.0)
{
    // The K-weighting: a high shelf of +4 dB above some 1.7 kHz (the head), then a high-pass at
    // 38 Hz, designed for the stream's own rate and multiplied into one filter of fourth order.
    double f0 = 1681.974450955533;
    const double gain = 3.999843853973347;
    double q = 0.7071752369554196;
    double k = std::tan(M_PI * f0 / (double)sampleRate);
    const double vh = std::pow(10.0, gain / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    const double pb[3] = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                          (vh - vb * k / q + k * k) / a0};
    const double pa[3] = {1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    k = std::tan(M_PI * f0 / (double)sampleRate);
    const double rb[3] = {1.0, -2.0, 1.0};
    const double ra[3] = {1.0, 2.0 * (k * k - 1.0) / (1.0 + k / q + k * k),
                          (1.0 - k / q + k * k) / (1.0 + k / q + k * k)};
    mB = {pb[0] * rb[0], pb[0] * rb[1] + pb[1] * rb[0], pb[0] * rb[2] + pb[1] * rb[1] + pb[2] * rb[0],
          pb[1] * rb[2] + pb[2] * rb[1], pb[2] * rb[2]};
    mA = {pa[0] * ra[0], pa[0] * ra[1] + pa[1] * ra[0], pa[0] * ra[2] + pa[1] * ra[1] + pa[2] * ra[0],
          pa[1] * ra[2] + pa[2] * ra[1], pa[2] * ra[2]};
    for (int c = 0; c < channels; ++c)
        mWeight.push_back(channelWeight(c, channels));
    histogramTable();
}

namespace
{
// Two channels' values side by side: one SSE2 register of doubles, each lane computed exactly
// as a scalar would be.
using Pair = double __attribute__((vector_size(2 * sizeof(double))));

template <typename T> T splat(double value)
{
    if constexpr (std::is_same_v<T, Pair>)
        return Pair{value, value};
    else
        return value;
}
template <typename T> double laneOf(const T& value, int lane)
{
    if constexpr (std::is_same_v<T, Pair>)
        return value[lane];
    else
        return (void)lane, value;
}
template <typename T> void setLane(T& value, int lane, double to)
{
    if constexpr (std::is_same_v<T, Pair>)
        value[lane] = to;
    else
        (void)lane, value = to;
}
template <typename T> T frameOf(const float* x)
{
    if constexpr (std::is_same_v<T, Pair>)
        return Pair{(double)x[0], (double)x[1]};
    else
        return (double)x[0];
}
} // namespace

// The channels from `first` on that T holds, together: the recursion of each is serial in time,
// so the channels are what runs side by side.
template <typename T> void KWeightedLoudness::filter(const float* interleaved, long long frames, int first)
{
    constexpr int kLanes = std::is_same_v<T, Pair> ? 2 : 1;
    T v1{}, v2{}, v3{}, v4{}, squares{};
    for (int c = 0; c < kLanes; ++c)
    {
        const size_t channel = size_t(first) + size_t(c);
        const double* state = &mState[channel * 4];
        setLane(v1, c, state[0]);
        setLane(v2, c, state[1]);
        setLane(v3, c, state[2]);
        setLane(v4, c, state[3]);
        setLane(squares, c, mSegmentSquares[channel]);
    }
    const T b0 = splat<T>(mB[0]), b1 = splat<T>(mB[1]), b2 = splat<T>(mB[2]), b3 = splat<T>(mB[3]),
            b4 = splat<T>(mB[4]);
    const T a1 = splat<T>(mA[1]), a2 = splat<T>(mA[2]), a3 = splat<T>(mA[3]), a4 = splat<T>(mA[4]);
    const float* x = interleaved + first;
    for (long long i = 0; i < frames; ++i, x += mChannels)
    {
        const T in = frameOf<T>(x);
        // The older states first: only the last product waits for the previous sample.
        const T v0 = in - a4 * v4 - a3 * v3 - a2 * v2 - a1 * v1;
        const T y = b0 * v0 + b1 * v1 + b2 * v2 + b3 * v3 + b4 * v4;
        v4 = v3;
        v3 = v2;
        v2 = v1;
        v1 = v0;
        squares += y * y;
    }
    for (int c = 0; c < kLanes; ++c)
    {
        const size_t channel = size_t(first) + size_t(c);
        double* state = &mState[channel * 4];
        state[0] = laneOf(v1, c);
        state[1] = laneOf(v2, c);
        state[2] = laneOf(v3, c);
        state[3] = laneOf(v4, c);
        mSegmentSquares[channel] = laneOf(squares, c);
    }
}

void KWeightedLoudness::add(const float* interleaved, long long frames)
{
    while (frames > 0)
    {
        const long long take = std::min(frames, mSegmentFrames - mInSegment);
        int c = 0;
        for (; c + 2 <= mChannels; c += 2)
            filter<Pair>(interleaved, take, c);
        if (c < mChannels) filter<double>(interleaved, take, c);
        interleaved += take * mChannels;
        frames -= take;
        mInSegment += take;
        if (mInSegment == mSegmentFrames) endSegment();
    }
}

void KWeightedLoudness::endSegment()
{
    double energy = 0.0;
    for (int c = 0; c < mChannels; ++c)
    {
        energy += mWeight[size_t(c)] * mSegmentSquares[size_t(c)];
        mSegmentSquares[size_t(c)] = 0.0;
    }
    for (double& v : mState)
        if (std::fabs(v) < kFlushBelow) v = 0.0;
    mRecent[size_t(mSegments % kShortTermSegments)] = energy;
    ++mSegments;
    mInSegment = 0;
    const HistogramTable& table = histogramTable();
    // The mean energy of the last `segments` segments, oldest first, into `histogram` if it
    // passes the absolute gate.
    const auto count = [&](long long segments, Histogram& histogram)
    {
        double sum = 0.0;
        for (long long s = mSegments - segments; s < mSegments; ++s)
            sum += mRecent[size_t(s % kShortTermSegments)];
        const double mean = sum / double(segments * mSegmentFrames);
        if (mean >= table.edge[0]) ++histogram[binOf(mean)];
    };
    if (mSegments >= kBlockSegments) count(kBlockSegments, mBlocks);
    if (mSegments >= kShortTermSegments && (mSegments - kShortTermSegments) % kShortTermHop == 0)
        count(kShortTermSegments, mShortTerm);
}

std::optional<double> KWeightedLoudness::integrated() const
{
    const BinsFrom all = binsFrom(mBlocks, 0);
    if (all.count == 0) return std::nullopt;
    const BinsFrom gated = binsFrom(
        mBlocks, firstBinFrom(all.energy / double(all.count) * std::pow(10.0, kRelativeGate / 10.0)));
    if (gated.count == 0) return std::nullopt;
    return loudnessOf(gated.energy / double(gated.count));
}

double KWeightedLoudness::range() const
{
    const HistogramTable& table = histogramTable();
    const BinsFrom all = binsFrom(mShortTerm, 0);
    if (all.count == 0) return 0.0;
    const size_t first = firstBinFrom(all.energy / double(all.count) * std::pow(10.0, kRangeGate / 10.0));
    const unsigned long windows = binsFrom(mShortTerm, first).count;
    if (windows == 0) return 0.0;
    // The bins holding the windows of these ranks, counted from the quietest passing the gate.
    const auto low = (unsigned long)(double(windows - 1) * kRangeLow + 0.5);
    const auto high = (unsigned long)(double(windows - 1) * kRangeHigh + 0.5);
    unsigned long seen = 0;
    size_t bin = first;
    while (seen <= low)
        seen += mShortTerm[bin++];
    const double lowEnergy = table.energy[bin - 1];
    while (seen <= high)
        seen += mShortTerm[bin++];
    const double highEnergy = table.energy[bin - 1];
    return loudnessOf(highEnergy) - loudnessOf(lowEnergy);
}

namespace
{
float largestMagnitude(const float* x, long long count)
{
    // Eight running maxima side by side, which the compiler turns into vector compares (a single
    // one is a chain it leaves scalar); the largest is the same whatever the order.
    constexpr long long kLanes = 8;
    float lanes[kLanes] = {};
    long long i = 0;
    for (; i + kLanes <= count; i += kLanes)
        for (long long k = 0; k < kLanes; ++k)
        {
            const float magnitude = std::fabs(x[i + k]);
            lanes[k] = lanes[k] < magnitude ? magnitude : lanes[k];
        }
    for (; i < count; ++i)
    {
        const float magnitude = std::fabs(x[i]);
        lanes[0] = lanes[0] < magnitude ? magnitude : lanes[0];
    }
    float largest = lanes[0];
    for (long long k = 1; k < kLanes; ++k)
        largest = largest < lanes[k] ? lanes[k] : largest;
    return largest;
}

// One phase of the interpolator over a block: out[n] = sum of taps[t] * x[n - t], the taps in
// order as libebur128 adds them, but in single precision and each tap over the whole block, so
// the loop over n is what the compiler vectorises (the same sums in the same order, whatever
// its width). Returns the largest |out[n]|.
float phasePeak(const float* x, const float* taps, size_t count, float* out, long long frames)
{
    for (long long n = 0; n < frames; ++n)
        out[n] = taps[0] * x[n];
    for (size_t t = 1; t < count; ++t)
    {
        const float tap = taps[t];
        const float* from = x - t;
        for (long long n = 0; n < frames; ++n)
            out[n] += tap * from[n];
    }
    return largestMagnitude(out, frames);
}
} // namespace

TruePeakMeter::TruePeakMeter(int channels, int sampleRate, bool skipQuietBlocks)
    : mChannels(channels), mFactor(sampleRate < 96000    ? 4
                                   : sampleRate < 192000 ? 2
                                                         : 1),
      mSkip(skipQuietBlocks)
{
    if (mFactor > 1)
    {
        // A 49-tap sinc for the oversampled rate under a Hann window, split into one filter per
        // phase; tap j of the whole applies to input sample j / factor back. Taps within 1e-6 of
        // zero are left out, as in libebur128.
        constexpr int kTaps = 49;
        std::vector<std::vector<double>> phases(static_cast<size_t>(mFactor));
        for (int j = 0; j < kTaps; ++j)
        {
            const double m = (double)j - (double)(kTaps - 1) / 2.0;
            double c = 1.0;
            if (std::fabs(m) > 0.000001) c = std::sin(m * M_PI / mFactor) / (m * M_PI / mFactor);
            c *= 0.5 * (1 - std::cos(2 * M_PI * j / (kTaps - 1)));
            std::vector<double>& phase = phases[size_t(j % mFactor)];
            phase.resize(size_t(j / mFactor) + 1, 0.0);
            if (std::fabs(c) > 0.000001) phase[size_t(j / mFactor)] = c;
        }
        for (size_t f = 0; f < phases.size(); ++f)
        {
            std::vector<double>& phase = phases[f];
            while (!phase.empty() && phase.back() == 0.0)
                phase.pop_back();
            // A phase that is the input itself, delayed, gives the sample peak: nothing to add.
            const bool delayOnly =
                std::count(phase.begin(), phase.end(), 0.0) + 1 == std::ptrdiff_t(phase.size()) &&
                phase.back() == 1.0;
            if (phase.empty() || delayOnly) continue;
            std::vector<float> taps(phase.begin(), phase.end());
            double magnitudes = 0.0;
            for (float tap : taps)
                magnitudes += std::fabs(double(tap));
            mBound = std::max(mBound, magnitudes);
            mHistory = std::max(mHistory, int(taps.size()) - 1);
            mPhaseTaps.push_back(std::move(taps));
        }
        // A block's outputs are sums of products of its and its history's samples with one
        // phase's taps, so none exceeds their largest |sample| times the largest sum of |taps|.
        // The margin covers the rounding of the single-precision sums (at most some 1.5e-6 of
        // that bound for 24 taps).
        mBound *= 1.0 + 1e-5;
    }
    mSamples.assign(size_t(channels) * size_t(mHistory + kBlockFrames), 0.0f);
    mOut.resize(size_t(kBlockFrames));
}

void TruePeakMeter::add(const float* interleaved, long long frames)
{
    const size_t stride = size_t(mHistory + kBlockFrames);
    while (frames > 0)
    {
        const long long take = std::min(frames, kBlockFrames - mFilled);
        for (int c = 0; c < mChannels; ++c)
        {
            float* to = &mSamples[size_t(c) * stride + size_t(mHistory + mFilled)];
            const float* from = interleaved + c;
            for (long long i = 0; i < take; ++i)
                to[i] = from[i * mChannels];
        }
        interleaved += take * mChannels;
        frames -= take;
        mFilled += take;
        if (mFilled == kBlockFrames) processBlock();
    }
}

void TruePeakMeter::processBlock()
{
    constexpr double kDenormalMargin = 1e-37;
    const size_t stride = size_t(mHistory + kBlockFrames);
    for (int c = 0; c < mChannels; ++c)
    {
        float* x = &mSamples[size_t(c) * stride];
        const float history = largestMagnitude(x, mHistory);
        const float block = largestMagnitude(x + mHistory, mFilled);
        if (!mPhaseTaps.empty())
        {
            // Silence interpolates to exact zeros; anything else may round up by a few of the
            // smallest denormals besides the relative margin in mBound.
            const double largest = double(std::max(history, block));
            if (mSkip && (largest == 0.0 || largest * mBound + kDenormalMargin <= double(mPeak)))
                ++mSkipped;
            else
            {
                for (const std::vector<float>& taps : mPhaseTaps)
                    mPeak = std::max(
                        mPeak, (phasePeak(x + mHistory, taps.data(), taps.size(), mOut.data(), mFilled)));
                ++mInterpolated;
            }
        }
        mPeak = std::max(mPeak, block);
        mSamplePeak = std::max(mSamplePeak, block);
        // The last samples are the next block's history.
        std::memmove(x, x + mFilled, size_t(mHistory) * sizeof(float));
    }
    mFilled = 0;
}

double TruePeakMeter::truePeak()
{
    if (mFilled > 0) processBlock();
    return double(mPeak);
}

double TruePeakMeter::samplePeak()
{
    if (mFilled > 0) processBlock();
    return double(mSamplePeak);
}

// Frames handed to the meter's thread at a time: few handovers, little memory.
constexpr long long kChunkFrames = 65536;

LevelMeter::LevelMeter(int channels, int sampleRate)
    : mChannels(channels), mSampleRate(sampleRate), mLoudness(channels, sampleRate),
      mTruePeak(channels, sampleRate)
{
    mPending.reserve(size_t(kChunkFrames) * size_t(channels));
}

LevelMeter::~LevelMeter() = default;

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
    mWorker.submit(
        [this, chunk]
        {
            const long long frames = (long long)(chunk->size()) / mChannels;
            mLoudness.add(chunk->data(), frames);
            mTruePeak.add(chunk->data(), frames);
        });
}

Levels LevelMeter::levels()
{
    dispatch();
    mWorker.finish();
    Levels levels;
    levels.peak = mTruePeak.samplePeak();
    // The true peak is never below the samples it passes through.
    levels.truePeak = std::max(mTruePeak.truePeak(), levels.peak);
    levels.tooShortForLoudness = double(mFrames) < kLoudnessBlockSeconds * mSampleRate;
    levels.tooShortForRange = double(mFrames) < kRangeWindowSeconds * mSampleRate;
    if (!levels.tooShortForLoudness) levels.loudness = mLoudness.integrated();
    if (!levels.tooShortForRange && levels.loudness) levels.range = mLoudness.range();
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
