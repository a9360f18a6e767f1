// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The audio path as hosts drive it: any block length, separate or shared buffers, bypass
// that keeps the latency, clamped controls and meters in dB.
#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <numeric>

namespace grolt::lv2test
{
namespace
{
constexpr size_t kFrames = 24000;

// A setting that moves every switch and pushes the clipper, so every path of the chain runs.
void hardSettings(Runner& runner)
{
    for (const auto& [symbol, value] : {std::pair<const char*, double>{"Gain", 0.8},
                                        {"Hot", 0.4},
                                        {"HSw", 1.0},
                                        {"HP", 1.0},
                                        {"Band", 1.0},
                                        {"UK", 1.0},
                                        {"Ratio", 1.0},
                                        {"Atk", 0.2},
                                        {"Rls", 0.3},
                                        {"Mix", 0.1},
                                        {"LinkSw", 1.0}})
        runner.setNormalized(symbol, value);
}

class Lv2Audio : public ::testing::TestWithParam<int>
{
protected:
    int channels = GetParam();
    Channels input = testSignal(channels, kFrames);

    Channels render(const std::vector<uint32_t>& blocks, bool inPlace,
                    void (*settings)(Runner&) = hardSettings)
    {
        Runner runner(channels);
        settings(runner);
        return runner.run(input, blocks, inPlace);
    }
};

struct BlockCase
{
    const char* name;
    std::vector<uint32_t> blocks;
};

// Lengths from 1 to 4096 and beyond, where the plug-in cuts the host's block itself.
const BlockCase kBlockCases[] = {
    {"ones", {1}},
    {"twos", {2}},
    {"odd", {7}},
    {"64", {64}},
    {"511", {511}},
    {"4095", {4095}},
    {"4096", {4096}},
    {"longer than the largest piece", {10000}},
    {"mixed", {1, 4096, 3, 17, 1000, 2, 4095, 64, 1}},
};

TEST_P(Lv2Audio, BlockLengthAndSharedBuffersChangeNoSample)
{
    const Channels reference = render({1}, false);
    for (const BlockCase& blockCase : kBlockCases)
        for (const bool inPlace : {false, true})
        {
            SCOPED_TRACE(std::string(blockCase.name) + (inPlace ? ", in place" : ", separate buffers"));
            const Channels out = render(blockCase.blocks, inPlace);
            EXPECT_TRUE(identical(reference, out)) << firstDifference(reference, out);
        }
}

TEST_P(Lv2Audio, OutputsAreFiniteAndProcessed)
{
    const Channels out = render({512}, false);
    for (const auto& channel : out)
        for (float sample : channel)
            ASSERT_TRUE(std::isfinite(sample));
    EXPECT_FALSE(identical(out, input));
}

TEST_P(Lv2Audio, BypassIsTheInputOneSampleLate)
{
    for (const bool inPlace : {false, true})
    {
        SCOPED_TRACE(inPlace ? "in place" : "separate buffers");
        Runner fresh(channels);
        hardSettings(fresh);
        fresh.set("enabled", 0.0f);
        const Channels out = fresh.run(input, {333}, inPlace);
        for (int c = 0; c < channels; ++c)
        {
            EXPECT_EQ(out[size_t(c)][0], 0.0f);
            for (size_t n = 1; n < kFrames; ++n)
                ASSERT_EQ(out[size_t(c)][n], input[size_t(c)][n - 1]) << "channel " << c << " frame " << n;
        }
    }
}

// The frames a switch of "enabled" fades over at 48 kHz (5 ms).
constexpr size_t kFade = 240;

TEST_P(Lv2Audio, SwitchingBypassFadesWithoutShiftingTheSignal)
{
    Runner processed(channels);
    hardSettings(processed);
    const Channels wet = processed.run(input, {500});
    const auto dry = [&](int c, size_t n) { return n == 0 ? 0.0f : input[size_t(c)][n - 1]; };

    // Off at frame 5000, on again at 12000, off at 18000 and back on 100 frames later, inside
    // that fade: the switch takes effect at the first block that starts there or later.
    struct Case
    {
        const char* name;
        std::vector<uint32_t> blocks;
    };
    for (const Case& blocks :
         {Case{"500", {500}}, Case{"ones", {1}}, Case{"37", {37}}, Case{"mixed", {4096, 3, 700}}})
    {
        SCOPED_TRACE(blocks.name);
        Runner switching(channels);
        hardSettings(switching);
        std::vector<size_t> switches;
        const size_t wanted[] = {5000, 12000, 18000, 18100};
        const Channels out =
            switching.run(input, blocks.blocks, false,
                          [&](size_t frame)
                          {
                              while (switches.size() < 4 && frame >= wanted[switches.size()])
                              {
                                  switches.push_back(frame);
                                  switching.set("enabled", switches.size() % 2 ? 0.0f : 1.0f);
                              }
                          });
        ASSERT_EQ(switches.size(), 4u);
        for (int c = 0; c < channels; ++c)
            for (size_t n = 0; n < kFrames; ++n)
            {
                const float w = wet[size_t(c)][n];
                const float d = dry(c, n);
                const float o = out[size_t(c)][n];
                const bool fading = (n >= switches[0] && n < switches[0] + kFade) ||
                                    (n >= switches[1] && n < switches[1] + kFade) ||
                                    (n >= switches[2] && n < switches[3] + kFade);
                if (fading)
                {
                    // A mix of the two: never outside them.
                    ASSERT_GE(o, std::min(w, d) - 1e-6f) << "channel " << c << " frame " << n;
                    ASSERT_LE(o, std::max(w, d) + 1e-6f) << "channel " << c << " frame " << n;
                    continue;
                }
                const bool bypassed = n >= switches[0] && n < switches[1];
                ASSERT_EQ(o, bypassed ? d : w) << "channel " << c << " frame " << n;
            }
    }
}

// The largest second difference of a -12 dBFS 1 kHz sine around each switch, against the largest
// of the steady signal on either side: a click is a jump in slope, many times the steady one.
TEST_P(Lv2Audio, SwitchingBypassDoesNotClick)
{
    constexpr size_t kLength = 72000;
    Channels sine(size_t(channels), std::vector<float>(kLength, 0.0f));
    for (auto& channel : sine)
        for (size_t n = 0; n < kLength; ++n)
            channel[n] = 0.25f * std::sin(2.0f * 3.14159265f * 1000.0f * float(n) / 48000.0f);
    const auto secondDifference = [](const std::vector<float>& x, size_t from, size_t to)
    {
        float largest = 0.0f;
        for (size_t n = std::max<size_t>(from, 1); n + 1 < std::min(to, x.size()); ++n)
            largest = std::max(largest, std::fabs(x[n + 1] - 2.0f * x[n] + x[n - 1]));
        return largest;
    };
    for (const uint32_t block : {1u, 64u, 333u, 4096u})
    {
        // The output 12 dB down, so the processed and the dry signal differ as much as they do
        // in use; a hard switch between them is then a step of three quarters of the sine.
        Runner runner(channels);
        runner.setNormalized("Volume", 0.2);
        std::vector<size_t> switches;
        const Channels out = runner.run(sine, {block}, false,
                                        [&](size_t frame)
                                        {
                                            const size_t wanted[] = {24000, 48000};
                                            if (switches.size() < 2 && frame >= wanted[switches.size()])
                                            {
                                                switches.push_back(frame);
                                                runner.set("enabled", switches.size() == 1 ? 0.0f : 1.0f);
                                            }
                                        });
        ASSERT_EQ(switches.size(), 2u);
        for (size_t s = 0; s < 2; ++s)
        {
            const size_t at = switches[s];
            const float steady = std::max(secondDifference(out[0], at - 4800, at - 10),
                                          secondDifference(out[0], at + kFade + 10, at + kFade + 4800));
            const float atSwitch = secondDifference(out[0], at - 2, at + kFade + 2);
            const float ratio = atSwitch / steady;
            RecordProperty("ratio_" + std::string(s == 0 ? "off" : "on") + "_block_" + std::to_string(block),
                           std::to_string(ratio));
            EXPECT_LE(ratio, 2.0f) << (s == 0 ? "switching off" : "switching on") << ", blocks of " << block;
        }
    }
}

// Port values outside the ports' ranges, in units, and what they act as.
enum class Inside
{
    Minimum,
    Maximum,
    Default
};
struct ClampCase
{
    const char* symbol;
    float outside;
    Inside inside;
};

const ClampCase kClampCases[] = {
    {"Gain", 50.0f, Inside::Maximum},    {"Gain", -30.0f, Inside::Minimum},
    {"Volume", 1e30f, Inside::Maximum},  {"Ratio", 12.0f, Inside::Maximum},
    {"Ratio", -3.0f, Inside::Minimum},   {"Mix", -1.0f, Inside::Minimum},
    {"Hot", INFINITY, Inside::Maximum},  {"Hot", NAN, Inside::Default},
    {"Atk", -INFINITY, Inside::Minimum}, {"Atk", 0.0f, Inside::Minimum},
    {"Rls", 1e6f, Inside::Maximum},      {"enabled", 7.0f, Inside::Maximum},
    {"enabled", -1.0f, Inside::Minimum}, {"enabled", NAN, Inside::Default},
    {"HSw", 3.0f, Inside::Maximum},
};

TEST_P(Lv2Audio, OutOfRangeControlsActAsTheClampedValue)
{
    const Channels shortInput = testSignal(channels, 6000, 7);
    for (const ClampCase& clamp : kClampCases)
    {
        SCOPED_TRACE(std::string(clamp.symbol) + " = " + std::to_string(clamp.outside));
        Runner outside(channels);
        outside.set(clamp.symbol, clamp.outside);
        Runner inside(channels);
        const uint32_t index = inside.index(clamp.symbol);
        std::vector<float> minimum(lilv_plugin_get_num_ports(inside.plugin()));
        std::vector<float> maximum(minimum.size());
        std::vector<float> defaults(minimum.size());
        lilv_plugin_get_port_ranges_float(inside.plugin(), minimum.data(), maximum.data(), defaults.data());
        inside.set(clamp.symbol, clamp.inside == Inside::Minimum   ? minimum[index]
                                 : clamp.inside == Inside::Maximum ? maximum[index]
                                                                   : defaults[index]);
        const Channels a = outside.run(shortInput, {256});
        const Channels b = inside.run(shortInput, {256});
        EXPECT_TRUE(identical(a, b)) << firstDifference(a, b);
    }
}

TEST_P(Lv2Audio, ControlChangesTakeEffectFromTheNextBlock)
{
    // Two runs that differ only after frame 8000, where the gain changes.
    Runner steady(channels);
    Runner changed(channels);
    const Channels a = steady.run(input, {1000});
    const Channels b = changed.run(input, {1000}, false,
                                   [&](size_t frame)
                                   {
                                       if (frame == 8000) changed.setNormalized("Gain", 0.9);
                                   });
    for (int c = 0; c < channels; ++c)
    {
        EXPECT_TRUE(std::equal(a[size_t(c)].begin(), a[size_t(c)].begin() + 8000, b[size_t(c)].begin()));
        EXPECT_FALSE(
            std::equal(a[size_t(c)].begin() + 8000, a[size_t(c)].end(), b[size_t(c)].begin() + 8000));
    }
}

TEST_P(Lv2Audio, MetersReportDecibelsAndTheLatencyOneSample)
{
    Runner runner(channels);
    // Two seconds of silence: no reduction to speak of, and the level followers have decayed
    // (by 0.99983 a sample) far below the floor.
    runner.run(Channels(size_t(channels), std::vector<float>(96000, 0.0f)), {4096});
    EXPECT_NEAR(runner.get("GRL"), 0.0f, 1e-3f);
    // One channel has one gain reduction.
    EXPECT_EQ(runner.hasPort("GRR"), channels == 2);
    if (channels == 2)
    {
        EXPECT_NEAR(runner.get("GRR"), 0.0f, 1e-3f);
    }
    EXPECT_EQ(runner.get("InRMS"), -120.0f);
    EXPECT_EQ(runner.get("OutRMS"), -120.0f);
    EXPECT_EQ(runner.get("latency"), 1.0f);

    // A steady level of 0.5 for two seconds: the mean-absolute follower settles on it, -6.02 dB.
    Channels half(size_t(channels), std::vector<float>(96000));
    for (auto& channel : half)
        for (size_t n = 0; n < channel.size(); ++n)
            channel[n] = n % 2 ? 0.5f : -0.5f;
    runner.run(half, {4096});
    EXPECT_NEAR(runner.get("InRMS"), -6.0206f, 0.01f);
    // 0.5 is -6 dBFS, well above the threshold of -30 dB: the compressor is working.
    EXPECT_GT(runner.get("GRL"), 3.0f);
    EXPECT_LT(runner.get("GRL"), 32.0f);
    if (channels == 2)
    {
        EXPECT_EQ(runner.get("GRR"), runner.get("GRL"));
    }
    EXPECT_LT(runner.get("OutRMS"), 0.0f);
    EXPECT_GT(runner.get("OutRMS"), -120.0f);
    EXPECT_EQ(runner.get("latency"), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereo, Lv2Audio, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Mono" : "Stereo"; });
} // namespace
} // namespace grolt::lv2test
