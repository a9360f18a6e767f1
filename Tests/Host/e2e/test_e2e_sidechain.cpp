// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The sidechain from the outside: the built module's instances with their sidechain connected or not, as
// our host runs them, and grolt render --sidechain on files, single and in a batch.
#include "../TestSupport.h"
#include "AudioFiles.h"

#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <regex>

namespace
{
using namespace grolt::host;
using grolt::test::Audio;
using grolt::test::jsonNumber;
using grolt::test::readAudio;
using grolt::test::RunResult;
using grolt::test::ScratchDir;
using grolt::test::writeAudio;
namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr int32_t kBlock = 480;
constexpr long long kPeriod = 72000; // a kick every 1.5 s
constexpr long long kKick = 4800;    // of 100 ms

// A quiet pad, under the threshold on its own, and the kick that is to duck it.
float pad(long long n, int channel)
{
    return 0.02f * std::sin(6.2831853f * (440.0f + 110.0f * float(channel)) * float(n) / float(kRate));
}
float kick(long long n)
{
    const long long at = n % kPeriod;
    return at < kKick ? 0.9f * std::sin(6.2831853f * 60.0f * float(at) / float(kRate)) : 0.0f;
}

template <class TSample> Audio makeAudio(int channels, long long frames, const TSample& sample)
{
    Audio audio;
    audio.channels = channels;
    audio.sampleRate = kRate;
    for (long long n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            audio.samples.push_back(sample(n, c));
    return audio;
}

class SidechainHost : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sModule = std::make_unique<Module>(GROLT_BUNDLE_DIR); }
    static void TearDownTestSuite() { sModule.reset(); }
    static std::unique_ptr<Instance> make(int channels)
    {
        const EffectDescription& effect = sModule->effect();
        return std::make_unique<Instance>(effect, chooseComponent(effect, channels), float(kRate), kBlock,
                                          sModule->keepAlive());
    }
    using Signal = float (*)(long long, int);
    // One 10 ms block of the input from frame `start`, the key (when given) on the sidechain; returns
    // the block's reduction in dB on the left channel.
    static float block(Instance& instance, long long start, Signal input, Signal key = nullptr)
    {
        for (int c = 0; c < instance.inputChannels(); ++c)
            for (int32_t i = 0; i < kBlock; ++i)
            {
                instance.input(c)[i] = input(start + i, c);
                if (key) instance.sideChainInput(c)[i] = key(start + i, c);
            }
        EXPECT_EQ(instance.process(kBlock, Instance::Changes::Take, Instance::Meters::CallerReads),
                  AAX_SUCCESS);
        return instance.taps()[0] * 32.0f;
    }
    static std::unique_ptr<Module> sModule;
};
std::unique_ptr<Module> SidechainHost::sModule;

// Both components take a sidechain, which is not connected until the host connects it; unconnected, its
// buffers are not read (loud noise there changes nothing), and connected to a copy of the input the
// instance gives the plain instance's output bit for bit.
TEST_F(SidechainHost, UnconnectedIsPlainAndAKeyEqualToTheInputGivesThePlainOutput)
{
    for (int channels : {1, 2})
    {
        SCOPED_TRACE(channels);
        auto plain = make(channels), unconnected = make(channels), same = make(channels);
        ASSERT_TRUE(unconnected->hasSideChain());
        EXPECT_FALSE(unconnected->sideChainConnected());
        same->connectSideChain(true);
        EXPECT_TRUE(same->sideChainConnected());
        const Signal noise = [](long long n, int c)
        { return float((n * 7919 + c * 104729) % 2001 - 1000) / 1000.0f; };
        // The kick with the pad on it as the input, so that the plain instance reduces.
        const Signal loud = [](long long n, int c) { return kick(n) + pad(n, c); };
        float largest = 0.0f;
        for (long long start = 0; start < kPeriod; start += kBlock)
        {
            largest = std::fmax(largest, block(*plain, start, loud));
            block(*unconnected, start, loud, noise);
            block(*same, start, loud, loud);
            for (int c = 0; c < channels; ++c)
            {
                ASSERT_EQ(std::memcmp(plain->output(c), unconnected->output(c), kBlock * sizeof(float)), 0);
                ASSERT_EQ(std::memcmp(plain->output(c), same->output(c), kBlock * sizeof(float)), 0);
            }
        }
        EXPECT_GT(largest, 6.0f);
    }
    auto none = make(1);
    none->connectSideChain(true);
    none->connectSideChain(false);
    EXPECT_FALSE(none->sideChainConnected());
}

// The pad ducked by the kick on the key: reduced during every kick, not at all by the end of each gap;
// a silent key reduces nothing.
TEST_F(SidechainHost, AKickOnTheKeyDucksThePadAndASilentKeyDoesNothing)
{
    for (int channels : {1, 2})
    {
        SCOPED_TRACE(channels);
        auto keyed = make(channels), silent = make(channels);
        // Under the silent key, the kick itself as the input: loud, and not reduced.
        const Signal kick2 = [](long long n, int) { return kick(n); };
        keyed->connectSideChain(true);
        silent->connectSideChain(true);
        for (long long start = 0; start < 3 * kPeriod; start += kBlock)
        {
            const float reduction = block(*keyed, start, pad, [](long long n, int) { return kick(n); });
            const float none = block(*silent, start, kick2, [](long long, int) { return 0.0f; });
            ASSERT_LT(none, 1e-4f) << "at " << start;
            const long long at = start % kPeriod;
            if (at == kKick - kBlock)
            {
                EXPECT_GT(reduction, 6.0f) << "at " << start;
            }
            if (at == kPeriod - kBlock)
            {
                EXPECT_LT(reduction, 0.05f) << "at " << start;
            }
        }
    }
}

// ---- grolt render --sidechain ---------------------------------------------------------------------------

class GroltSidechain : public ::testing::Test
{
protected:
    RunResult grolt(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--plugin", GROLT_BUNDLE_DIR});
        return grolt::test::run(GROLT_EXE, arguments, mDir.path(), "/dev/null");
    }
    // The summary's largest reduction of the render.
    double largest(std::vector<std::string> arguments)
    {
        arguments.push_back("--json");
        const RunResult result = grolt(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return jsonNumber(result.out, "largestDB");
    }
    std::vector<float> samples(const std::string& name) { return readAudio(mDir / name).samples; }
    ScratchDir mDir;
};

TEST_F(GroltSidechain, TheKeyDucksTheInputAndTheSummaryShowsIt)
{
    writeAudio(mDir / "pad.wav", makeAudio(1, 2 * kPeriod, pad));
    writeAudio(mDir / "pad2.wav", makeAudio(2, 2 * kPeriod, pad));
    writeAudio(mDir / "kick.wav", makeAudio(1, 2 * kPeriod, [](long long n, int) { return kick(n); }));
    writeAudio(mDir / "kick2.wav", makeAudio(2, 2 * kPeriod, [](long long n, int) { return kick(n); }));
    // A key half a second long: silence after it.
    writeAudio(mDir / "short.wav", makeAudio(1, kRate / 2, [](long long n, int) { return kick(n); }));

    EXPECT_LT(largest({"render", "pad.wav", "plain.wav"}), 0.01);
    // Mono and stereo inputs, a mono and a stereo key each way.
    for (const char* input : {"pad.wav", "pad2.wav"})
        for (const char* key : {"kick.wav", "kick2.wav"})
        {
            SCOPED_TRACE(std::string(input) + " keyed by " + key);
            EXPECT_GT(largest({"render", input, "keyed.wav", "--sidechain", key}), 6.0);
        }

    // The input as its own key: the plain render, sample for sample.
    ASSERT_EQ(grolt({"render", "pad.wav", "self.wav", "--sidechain", "pad.wav"}).exitCode, 0);
    EXPECT_EQ(samples("self.wav"), samples("plain.wav"));

    // A short key: the first kick ducks, and once it has ended and the gain recovered the output is the
    // plain render's.
    ASSERT_EQ(grolt({"render", "pad.wav", "shortkey.wav", "--sidechain", "short.wav"}).exitCode, 0);
    const std::vector<float> plain = samples("plain.wav"), ducked = samples("shortkey.wav");
    ASSERT_EQ(plain.size(), ducked.size());
    EXPECT_LT(std::fabs(ducked[kKick - 100]), std::fabs(plain[kKick - 100]) + 1e-6f);
    for (size_t i = size_t(kPeriod + kPeriod / 2); i < plain.size(); ++i)
        ASSERT_NEAR(ducked[i], plain[i], 2e-5f) << "at " << i;

    // A batch keys every file with the same key, as the single renders do.
    fs::create_directory(mDir / "out");
    ASSERT_EQ(grolt({"render", "-o", "out", "pad.wav", "pad2.wav", "--sidechain", "kick.wav"}).exitCode, 0);
    ASSERT_EQ(grolt({"render", "pad2.wav", "single.wav", "--sidechain", "kick.wav"}).exitCode, 0);
    EXPECT_EQ(samples("out/pad2.wav"), samples("single.wav"));
}

// The static curve through the key: for steady tones from under the threshold to full scale, the
// summary's reduction of the pad keyed by a tone is the reduction of that tone rendered on its own
// (the reduction depends on the detector's signal alone), and it grows with the level.
TEST_F(GroltSidechain, TheCurveThroughTheKeyIsTheCurveThroughTheInput)
{
    writeAudio(mDir / "pad.wav", makeAudio(1, kRate, pad));
    const auto figures = [](const std::string& json)
    {
        const size_t from = json.find("\"gainReduction\"");
        return json.substr(from, json.find("\"bypassedSeconds\"") - from);
    };
    double previous = -1.0;
    for (const float dB : {-20.0f, -8.0f, -4.0f, 0.0f})
    {
        SCOPED_TRACE(std::to_string(dB) + " dB");
        const float amplitude = std::pow(10.0f, dB / 20.0f);
        writeAudio(mDir / "tone.wav",
                   makeAudio(1, kRate,
                             [amplitude](long long n, int) {
                                 return amplitude * std::sin(6.2831853f * 1000.0f * float(n) / float(kRate));
                             }));
        const RunResult keyed =
            grolt({"render", "pad.wav", "keyed.wav", "--sidechain", "tone.wav", "--json"});
        const RunResult alone = grolt({"render", "tone.wav", "alone.wav", "--json"});
        ASSERT_EQ(keyed.exitCode, 0) << keyed.err;
        ASSERT_EQ(alone.exitCode, 0) << alone.err;
        EXPECT_EQ(figures(keyed.out), figures(alone.out));
        const double largest = jsonNumber(keyed.out, "largestDB");
        if (dB < -12.0f)
            EXPECT_LT(largest, 0.01);
        else
            EXPECT_GT(largest, previous + 0.5);
        previous = largest;
    }
}

TEST_F(GroltSidechain, KeysThatCannotServeAreRefusedWithOneLine)
{
    writeAudio(mDir / "pad.wav", makeAudio(1, 2 * kPeriod, pad));
    Audio at44 = makeAudio(1, 4410, [](long long n, int) { return kick(n); });
    at44.sampleRate = 44100;
    writeAudio(mDir / "at44.wav", at44);
    writeAudio(mDir / "key.wav", at44);
    struct Case
    {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"render", "pad.wav", "o.wav", "--sidechain", "at44.wav"},
         "is at 44100 Hz and the input at 48000 Hz"},
        {{"render", "pad.wav", "o.wav", "--sidechain", "missing.wav"}, "no such file: 'missing.wav'"},
        {{"render", "pad.wav", "o.wav", "--sidechain", "-"}, "--sidechain reads a file, not standard input"},
        {{"render", "pad.wav", "key.wav", "--sidechain", "key.wav"},
         "the same file as --sidechain 'key.wav'"},
    };
    for (const Case& c : cases)
    {
        const RunResult result = grolt(c.arguments);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(mDir / "o.wav"));
    }
}

} // namespace
