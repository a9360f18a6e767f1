// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// grolt render's pipeline stages with their threads: a worker keeps the order of its jobs and
// hands back the first failure, the read-ahead gives the source's frames in order whatever the
// reads ask for, and the level meter on its thread gives the figures of one thread. Under
// ThreadSanitizer (the debug-tsan preset) a race between the stages is a report.
#include "Errors.h"
#include "Meters.h"
#include "Pipeline.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace
{
using namespace grolt::tool;

TEST(RenderPipeline, AWorkerRunsItsJobsInOrderAndHandsBackTheFirstFailure)
{
    std::vector<int> done; // the worker's until finish()
    {
        Worker worker(2);
        for (int i = 0; i < 1000; ++i)
            worker.submit([&done, i] { done.push_back(i); });
        worker.finish();
    }
    ASSERT_EQ(done.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(done[size_t(i)], i);

    Worker failing(2);
    int ran = 0;
    failing.submit([&ran] { ++ran; });
    failing.submit([] { throw ProcessingFailure("the disk is full"); });
    bool reported = false;
    try
    {
        for (int i = 0; i < 100; ++i)
            failing.submit([&ran] { ++ran; });
        failing.finish();
    }
    catch (const ProcessingFailure& failure)
    {
        reported = std::string(failure.what()) == "the disk is full";
    }
    EXPECT_TRUE(reported);
    EXPECT_THROW(failing.finish(), ProcessingFailure);
}

TEST(RenderPipeline, ReadAheadGivesTheSourceInOrderAndItsFailureWhereItHappened)
{
    constexpr long long kFrames = 100000;
    long long position = 0; // the reading thread's
    const auto counting = [&position](float* interleaved, long long frames)
    {
        const long long n = std::min(frames, kFrames - position);
        for (long long i = 0; i < n; ++i)
        {
            interleaved[2 * i] = float(position + i);
            interleaved[2 * i + 1] = -float(position + i);
        }
        position += n;
        return n;
    };
    ReadAhead ahead(counting, 2, LLONG_MAX, 1000, 3);
    std::vector<float> buffer(2 * 777);
    long long next = 0;
    for (long long got; (got = ahead.read(buffer.data(), 1 + next % 777)) > 0;)
        for (long long i = 0; i < got; ++i, ++next)
        {
            ASSERT_EQ(buffer[size_t(2 * i)], float(next));
            ASSERT_EQ(buffer[size_t(2 * i + 1)], -float(next));
        }
    EXPECT_EQ(next, kFrames);

    long long given = 0;
    ReadAhead broken(
        [&given](float* interleaved, long long frames) -> long long
        {
            if (given >= 2500) throw BadInput("cannot read 'in.wav': the disk went away");
            std::fill_n(interleaved, frames, 0.5f);
            given += frames;
            return frames;
        },
        1, LLONG_MAX, 500);
    long long before = 0;
    EXPECT_THROW(for (;;) before += broken.read(buffer.data(), 300), BadInput);
    EXPECT_EQ(before, 2500); // every frame the source gave came, the failure after them

    // A known length is read no further, whatever the source would give.
    position = 0;
    ReadAhead limited(counting, 2, 2345, 1000, 3);
    long long limitedFrames = 0;
    for (long long got; (got = limited.read(buffer.data(), 777)) > 0;)
        limitedFrames += got;
    EXPECT_EQ(limitedFrames, 2345);
    EXPECT_EQ(position, 2345);
}

TEST(RenderPipeline, TheMeterOnItsThreadGivesTheFiguresOfOneThread)
{
    constexpr int kRate = 48000;
    std::vector<float> signal;
    for (int n = 0; n < kRate * 5; ++n)
    {
        const double t = double(n) / kRate;
        const double level = std::fmod(t, 1.0) < 0.5 ? 0.9 : 0.05;
        signal.push_back(float(level * std::sin(2.0 * M_PI * 997.0 * t + 0.7)));
        signal.push_back(float(level * std::sin(2.0 * M_PI * 12001.0 * t)));
    }
    LevelMeter meter(2, kRate);
    for (size_t at = 0; at < signal.size(); at += 2 * 1234)
        meter.add(signal.data() + at, (long long)(std::min<size_t>(2 * 1234, signal.size() - at) / 2));
    const Levels levels = meter.levels();

    KWeightedLoudness loudness(2, kRate);
    TruePeakMeter truePeak(2, kRate);
    loudness.add(signal.data(), (long long)signal.size() / 2);
    truePeak.add(signal.data(), (long long)signal.size() / 2);
    ASSERT_TRUE(levels.loudness && levels.range);
    EXPECT_EQ(levels.loudness, loudness.integrated());
    EXPECT_EQ(*levels.range, loudness.range());
    EXPECT_EQ(levels.peak, truePeak.samplePeak());
    EXPECT_EQ(levels.truePeak, truePeak.truePeak());
    EXPECT_GT(levels.truePeak, levels.peak); // the 12 kHz tone's crests fall between samples
}
} // namespace
