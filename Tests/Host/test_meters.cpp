// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// grolt's level meter against libebur128, the library made for the job, on a table of signals
// (rates from 44.1 to 192 kHz, an intersample peak 3 dB over the samples, bursts, silence, a
// quiet passage the relative gate leaves out, mono and stereo, lengths about one gating block
// and one short-term window); and its figures the same whatever the chunks it is fed, and
// whether or not it skips the blocks that cannot raise the true peak.
#include "Meters.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace grolt::tool;

struct Signal
{
    std::string name;
    int channels;
    int rate;
    std::vector<float> samples; // interleaved
};

// `seconds` of `channels` channels at `rate`, sample n of channel c being value(n, c).
Signal make(std::string name, int channels, int rate, double seconds,
            const std::function<double(long long, int)>& value)
{
    Signal signal{std::move(name), channels, rate, {}};
    const auto frames = (long long)std::llround(seconds * rate);
    signal.samples.reserve(size_t(frames * channels));
    for (long long n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            signal.samples.push_back(float(value(n, c)));
    return signal;
}

double sine(long long n, int rate, double hz, double phase = 0.0)
{
    return std::sin(2.0 * M_PI * hz * double(n) / rate + phase);
}

// Music-like: two tones and noise under an envelope that swells and falls every 0.7 s.
Signal bursts(std::string name, int channels, int rate, double seconds)
{
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.2);
    return make(std::move(name), channels, rate, seconds,
                [&](long long n, int c)
                {
                    const double t = double(n) / rate;
                    const double envelope = std::fmod(t, 0.7) < 0.35 ? 0.9 : 0.1;
                    return envelope *
                           (0.4 * sine(n, rate, 220.0 * (c + 1)) + 0.3 * sine(n, rate, 5000.0 + 900.0 * c) +
                            std::clamp(noise(random), -0.3, 0.3));
                });
}

std::vector<Signal> signals()
{
    std::vector<Signal> all;
    for (int rate : {44100, 48000, 88200, 96000, 192000})
        all.push_back(make("sine at " + std::to_string(rate), 2, rate, 3.2,
                           [rate](long long n, int c)
                           { return (c ? 0.5 : 0.7) * sine(n, rate, 997.0 + 3000.0 * c); }));
    // Every sample 3 dB under the crests of the tone, which fall between them.
    all.push_back(make("quarter rate at 45 degrees", 1, 48000, 3.1,
                       [](long long n, int) { return 0.5 * sine(n, 48000, 12000.0, M_PI / 4); }));
    all.push_back(bursts("bursts, stereo", 2, 44100, 3.5));
    all.push_back(bursts("bursts, mono", 1, 48000, 3.5));
    all.push_back(bursts("bursts, one block", 2, 48000, 0.45));
    all.push_back(bursts("bursts, long", 2, 96000, 12.0));
    all.push_back(make("silence", 2, 48000, 3.5, [](long long, int) { return 0.0; }));
    // Four seconds of a loud tone and four very quiet: the relative gate leaves the quiet out of
    // the integrated loudness, the range's gate keeps part of it.
    for (int channels : {1, 2})
        all.push_back(make("quiet passage, " + std::to_string(channels) + " channels", channels, 48000, 8.0,
                           [](long long n, int c)
                           { return (n < 4 * 48000 ? 0.5 : 0.003) * sine(n, 48000, 1000.0 + 100.0 * c); }));
    return all;
}

struct Reference
{
    double peak = 0.0, truePeak = 0.0, loudness = 0.0, range = 0.0;
};

Reference libebur128(const Signal& signal)
{
    ebur128_state* state = ebur128_init(unsigned(signal.channels), (unsigned long)signal.rate,
                                        EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK |
                                            EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_HISTOGRAM);
    if (signal.channels == 1) ebur128_set_channel(state, 0, EBUR128_DUAL_MONO);
    ebur128_add_frames_float(state, signal.samples.data(), signal.samples.size() / size_t(signal.channels));
    Reference reference;
    ebur128_loudness_global(state, &reference.loudness);
    ebur128_loudness_range(state, &reference.range);
    for (unsigned c = 0; c < unsigned(signal.channels); ++c)
    {
        double peak = 0.0, truePeak = 0.0;
        ebur128_sample_peak(state, c, &peak);
        ebur128_true_peak(state, c, &truePeak);
        reference.peak = std::max(reference.peak, peak);
        reference.truePeak = std::max({reference.truePeak, truePeak, peak});
    }
    ebur128_destroy(&state);
    return reference;
}

Levels measure(const Signal& signal, long long chunkFrames)
{
    LevelMeter meter(signal.channels, signal.rate);
    const long long frames = (long long)signal.samples.size() / signal.channels;
    for (long long at = 0; at < frames; at += chunkFrames)
        meter.add(signal.samples.data() + at * signal.channels, std::min(chunkFrames, frames - at));
    return meter.levels();
}

double decibels(double linear)
{
    return 20.0 * std::log10(linear);
}

TEST(LevelMeter, GivesLibebur128sFiguresOnEverySignal)
{
    for (const Signal& signal : signals())
    {
        SCOPED_TRACE(signal.name);
        const Reference reference = libebur128(signal);
        const Levels levels = measure(signal, 4096);
        EXPECT_EQ(levels.peak, reference.peak);
        if (reference.truePeak > 0.0)
        {
            EXPECT_NEAR(decibels(levels.truePeak), decibels(reference.truePeak), 0.05);
        }
        else
        {
            EXPECT_EQ(levels.truePeak, 0.0);
        }
        ASSERT_FALSE(levels.tooShortForLoudness);
        ASSERT_EQ(levels.loudness.has_value(), std::isfinite(reference.loudness));
        if (levels.loudness)
        {
            EXPECT_NEAR(*levels.loudness, reference.loudness, 0.05);
        }
        if (levels.range)
        {
            EXPECT_NEAR(*levels.range, reference.range, 0.05);
        }
        EXPECT_EQ(levels.range.has_value(), levels.loudness && !levels.tooShortForRange);
    }
}

TEST(LevelMeter, TheIntersampleCrestIsFoundAndTheQuietPassageGatedOut)
{
    const std::vector<Signal> all = signals();
    const auto find = [&all](const std::string& name)
    { return *std::find_if(all.begin(), all.end(), [&name](const Signal& s) { return s.name == name; }); };
    const Levels crest = measure(find("quarter rate at 45 degrees"), 4096);
    EXPECT_NEAR(decibels(crest.peak), decibels(0.5) - 3.01, 0.01);
    EXPECT_NEAR(decibels(crest.truePeak) - decibels(crest.peak), 3.01, 0.15);

    // Half the time at -44 dB would lower an ungated mean by 3 LU; gated, only the few blocks
    // across the step count, a fraction of that.
    const Signal quiet = find("quiet passage, 2 channels");
    const Levels withQuiet = measure(quiet, 4096);
    const Signal loud{"loud", 2, 48000, {quiet.samples.begin(), quiet.samples.begin() + 2 * 4 * 48000}};
    const Levels loudOnly = measure(loud, 4096);
    ASSERT_TRUE(withQuiet.loudness && loudOnly.loudness);
    EXPECT_NEAR(*withQuiet.loudness, *loudOnly.loudness, 0.25);

    const Levels silence = measure(find("silence"), 4096);
    EXPECT_FALSE(silence.loudness);
    EXPECT_FALSE(silence.range);
    EXPECT_EQ(silence.truePeak, 0.0);
    const Levels block = measure(find("bursts, one block"), 4096);
    EXPECT_TRUE(block.loudness);
    EXPECT_TRUE(block.tooShortForRange);
}

TEST(LevelMeter, TheSameFiguresWhateverTheChunks)
{
    const Signal signal = bursts("bursts", 2, 44100, 3.5);
    const Levels whole = measure(signal, 1 << 30);
    for (long long chunk : {1LL, 7LL, 255LL, 4410LL, 16385LL})
    {
        SCOPED_TRACE(chunk);
        const Levels levels = measure(signal, chunk);
        EXPECT_EQ(levels.peak, whole.peak);
        EXPECT_EQ(levels.truePeak, whole.truePeak);
        EXPECT_EQ(levels.loudness, whole.loudness);
        EXPECT_EQ(levels.range, whole.range);
    }
}

TEST(TruePeakMeter, SkippingQuietBlocksGivesTheSamePeakToTheBit)
{
    std::vector<Signal> cases = {bursts("bursts at 44.1", 2, 44100, 3.5),
                                 bursts("bursts at 96", 2, 96000, 3.5)};
    // Loud samples first, then a tone whose crests between its smaller samples rise above them
    // (the bound must not let the later peak be skipped), then something quieter to skip.
    for (int rate : {48000, 96000})
        cases.push_back(make("crest after a step", 1, rate, 2.0,
                             [rate](long long n, int)
                             {
                                 if (n < rate / 2) return n % 4000 < 2000 ? 0.6 : -0.6;
                                 if (n < rate) return 0.8 * sine(n, rate, rate / 4.0, M_PI / 4);
                                 return 0.3 * sine(n, rate, 3000.0);
                             }));
    for (const Signal& signal : cases)
    {
        SCOPED_TRACE(signal.name);
        TruePeakMeter skipping(signal.channels, signal.rate, true),
            everything(signal.channels, signal.rate, false);
        const long long frames = (long long)signal.samples.size() / signal.channels;
        skipping.add(signal.samples.data(), frames);
        everything.add(signal.samples.data(), frames);
        EXPECT_EQ(skipping.truePeak(), everything.truePeak());
        EXPECT_EQ(everything.blocksSkipped(), 0);
        EXPECT_GT(skipping.blocksSkipped(), 0);
        EXPECT_GT(skipping.blocksInterpolated(), 0);
    }
}
} // namespace
