// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// grolt render as a mastering engineer checks it, by reading the written files back: the output
// lines up with its input, bypass and dry included, and a bypass switch fades without a click.
#include "../TestSupport.h"
#include "AudioFiles.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace
{
using grolt::test::Audio;
using grolt::test::readAudio;
using grolt::test::RunResult;
using grolt::test::ScratchDir;
using grolt::test::writeAudio;
namespace fs = std::filesystem;

constexpr int kRate = 48000;

Audio impulse(int channels, long long at, long long frames)
{
    Audio audio;
    audio.channels = channels;
    audio.sampleRate = kRate;
    audio.samples.assign(size_t(frames * channels), 0.0f);
    for (int c = 0; c < channels; ++c)
        audio.samples[size_t(at * channels + c)] = 0.5f;
    return audio;
}

Audio sine(int channels, double seconds, double frequency, double amplitude)
{
    Audio audio;
    audio.channels = channels;
    audio.sampleRate = kRate;
    const long long frames = std::llround(seconds * kRate);
    for (long long n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            audio.samples.push_back(float(amplitude * std::sin(2.0 * M_PI * frequency * double(n) / kRate)));
    return audio;
}

// The frame of the largest absolute sample of the first channel.
long long loudestFrame(const Audio& audio)
{
    long long best = 0;
    for (long long n = 0; n < audio.frames(); ++n)
        if (std::fabs(audio.samples[size_t(n * audio.channels)]) >
            std::fabs(audio.samples[size_t(best * audio.channels)]))
            best = n;
    return best;
}

class GroltMastering : public ::testing::Test
{
protected:
    RunResult grolt(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--plugin", GROLT_BUNDLE_DIR});
        return grolt::test::run(GROLT_EXE, arguments, mDir.path());
    }
    Audio render(std::vector<std::string> arguments, const std::string& out = "out.wav")
    {
        arguments.insert(arguments.begin(), {"render", "in.wav", out});
        const RunResult result = grolt(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        mLastOut = result.out;
        return readAudio(mDir / out);
    }
    ScratchDir mDir;
    std::string mLastOut;
};

TEST_F(GroltMastering, TheOutputLinesUpWithItsInputAndHasItsLength)
{
    struct Case
    {
        std::vector<std::string> arguments;
        long long impulseAt; // where the impulse comes out
        bool sameAsInput;    // the input itself, sample for sample
    };
    const Case cases[] = {
        {{}, 1000, false},
        {{"--set", "Mix=100%"}, 1000, true},
        {{"--set", "Bypass=on"}, 1000, true},
        {{"--block", "1"}, 1000, false},
        {{"--raw-latency"}, 1001, false},
        {{"--raw-latency", "--set", "Bypass=on"}, 1001, false},
    };
    for (int channels : {1, 2})
    {
        const Audio in = impulse(channels, 1000, 4800);
        writeAudio(mDir / "in.wav", in);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(::testing::PrintToString(c.arguments) + " channels " + std::to_string(channels));
            const Audio out = render(c.arguments);
            ASSERT_EQ(out.frames(), in.frames());
            EXPECT_EQ(loudestFrame(out), c.impulseAt);
            if (c.sameAsInput)
            {
                EXPECT_EQ(out.samples, in.samples);
            }
            EXPECT_NE(mLastOut.find("  latency         1 sample (0.021 ms), "), std::string::npos) << mLastOut;
        }
    }
    // Aligned, the file is the raw render without its first frame, and the tail flushed through.
    const Audio in = sine(2, 0.2, 440.0, 0.9);
    writeAudio(mDir / "in.wav", in);
    const Audio aligned = render({"--set", "Gain=+12dB"});
    const Audio raw = render({"--set", "Gain=+12dB", "--raw-latency"}, "raw.wav");
    ASSERT_EQ(aligned.frames(), raw.frames());
    EXPECT_TRUE(std::equal(raw.samples.begin() + 2, raw.samples.end(), aligned.samples.begin()));

    const RunResult info = grolt({"info"});
    EXPECT_NE(info.out.find("latency: 1 sample,"), std::string::npos) << info.out;
}

// A bypass switched during the render fades to the dry signal: the processed part before it is
// the chain's own output bit for bit, the part after the fade the input itself, and no sample
// in between steps further than the music does.
TEST_F(GroltMastering, ABypassSwitchCrossFadesAndTheChainNeverSeesIt)
{
    const Audio in = sine(2, 0.5, 220.0, 0.5);
    writeAudio(mDir / "in.wav", in);
    const Audio processed = render({"--set", "Gain=+18dB"}, "processed.wav");
    const Audio switched = render({"--set", "Gain=+18dB", "--automate", "Bypass=on@0.25"});
    ASSERT_EQ(switched.frames(), in.frames());
    const size_t at = size_t(0.25 * kRate) * 2;
    const size_t faded = size_t((0.25 + 0.006) * kRate) * 2;
    EXPECT_TRUE(std::equal(processed.samples.begin(), processed.samples.begin() + long(at), switched.samples.begin()));
    EXPECT_TRUE(std::equal(in.samples.begin() + long(faded), in.samples.end(), switched.samples.begin() + long(faded)));
    float musicStep = 0.0f, switchStep = 0.0f;
    for (size_t i = 2; i < in.samples.size(); ++i)
    {
        musicStep = std::max({musicStep, std::fabs(in.samples[i] - in.samples[i - 2]),
                              std::fabs(processed.samples[i] - processed.samples[i - 2])});
        switchStep = std::max(switchStep, std::fabs(switched.samples[i] - switched.samples[i - 2]));
    }
    EXPECT_LE(switchStep, musicStep * 1.05f);
    EXPECT_NE(mLastOut.find("0.250 s bypassed not counted"), std::string::npos) << mLastOut;
}
} // namespace
