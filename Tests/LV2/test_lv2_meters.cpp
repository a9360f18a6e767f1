// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The meter output ports under the runs hosts give: every frame's peak reaches them, whatever
// the run lengths.
#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace grolt::lv2test
{
namespace
{
class Lv2Meters : public ::testing::TestWithParam<int>
{
protected:
    int channels = GetParam();
};

// Short runs hold the meters' peaks until some 5 ms of audio (240 frames at 48 kHz) have
// passed; a run longer than the instance's 4096-frame pieces shows the peak of all its pieces.
TEST_P(Lv2Meters, ShowThePeakOfEveryFrameSinceTheyLastMoved)
{
    const std::vector<std::string> meters = channels == 2
                                                ? std::vector<std::string>{"GRL", "GRR", "InRMS", "OutRMS"}
                                                : std::vector<std::string>{"GRL", "InRMS", "OutRMS"};
    const auto shown = [&](Runner& runner)
    {
        std::vector<float> values;
        for (const std::string& meter : meters)
            values.push_back(runner.get(meter));
        return values;
    };
    // Silence, then a loud burst that starts the window's last 240 frames, then silence: the
    // levels peak at the burst's end and fall after it, the reduction rises and falls.
    const size_t lead = 16 + 240 * 34;
    Channels burst(size_t(channels), std::vector<float>(lead + 240 + 8400, 0.0f));
    for (auto& channel : burst)
        for (size_t n = lead + 100; n < lead + 132; ++n)
            channel[n] = n % 2 ? 0.9f : -0.9f;
    const auto prefix = [&](size_t frames)
    {
        Channels part = burst;
        for (auto& channel : part)
            channel.resize(frames);
        return part;
    };

    // The whole window as one run, against 15 runs of 16 frames that end on the same frame (the
    // first run of each shows its meters at once).
    std::vector<uint32_t> windows(35, 240);
    windows.front() = 16;
    Runner whole(channels);
    whole.run(prefix(lead + 240), windows);
    Runner pieces(channels);
    pieces.run(prefix(lead + 240), {16});
    EXPECT_EQ(shown(pieces), shown(whole));
    EXPECT_GT(whole.get("InRMS"), -60.0f);

    // A run of 8400 frames is two pieces; the burst and the levels' peak are in the first.
    Channels late(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c)
        late[size_t(c)].assign(burst[size_t(c)].begin() + long(lead) - 16, burst[size_t(c)].end());
    Runner longRun(channels);
    longRun.run(late, {16, 8400 + 240, 1u << 20});
    Runner firstPiece(channels);
    Channels firstOnly = late;
    for (auto& channel : firstOnly)
        channel.resize(16 + 4096);
    firstPiece.run(firstOnly, {16, 4096, 1u << 20});
    EXPECT_EQ(longRun.get("InRMS"), firstPiece.get("InRMS"));
    EXPECT_GT(longRun.get("InRMS"), -60.0f);

    // Runs of one frame still move the meters within the window (after two seconds of silence,
    // in which the levels fall below the floor).
    Runner single(channels);
    Channels loud(size_t(channels), std::vector<float>(480));
    for (auto& channel : loud)
        for (size_t n = 0; n < channel.size(); ++n)
            channel[n] = n % 2 ? 0.5f : -0.5f;
    single.run(Channels(size_t(channels), std::vector<float>(96000, 0.0f)), {4096});
    ASSERT_EQ(single.get("InRMS"), -120.0f);
    single.run(loud, {1});
    EXPECT_GT(single.get("InRMS"), -120.0f);
}

// After a loud passage the envelopes fall back towards no reduction and never quite reach it;
// the reduction meters read exactly 0 dB once what is left is below anything a meter shows.
TEST_P(Lv2Meters, ReductionReadsZeroAtRest)
{
    const std::vector<std::string> reductions =
        channels == 2 ? std::vector<std::string>{"GRL", "GRR"} : std::vector<std::string>{"GRL"};
    Runner runner(channels);
    runner.set("Gain", 20.0f);
    Channels loud(size_t(channels), std::vector<float>(9600));
    for (auto& channel : loud)
        for (size_t n = 0; n < channel.size(); ++n)
            channel[n] = 0.8f * std::sin(0.05f * float(n));
    runner.run(loud, {512});
    for (const std::string& meter : reductions)
        EXPECT_GT(runner.get(meter), 1.0f) << meter;
    // Ten seconds of silence, in pieces; the meters settle on exactly zero and stay there.
    int zeroRuns = 0;
    for (int second = 0; second < 10; ++second)
    {
        runner.run(Channels(size_t(channels), std::vector<float>(48000, 0.0f)), {512});
        bool allZero = true;
        for (const std::string& meter : reductions)
        {
            const float value = runner.get(meter);
            EXPECT_TRUE(value == 0.0f || value >= lv2::kGainReductionFloorDB) << meter << " " << value;
            allZero = allZero && value == 0.0f;
        }
        zeroRuns = allZero ? zeroRuns + 1 : 0;
    }
    EXPECT_GE(zeroRuns, 3);
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereo, Lv2Meters, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Mono" : "Stereo"; });
} // namespace
} // namespace grolt::lv2test
