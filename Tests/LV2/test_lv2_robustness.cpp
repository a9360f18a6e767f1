// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Hosts that misbehave: missing or empty features, odd bundle paths, ports left
// unconnected, and the real-time promise that run() allocates nothing.
#include "AllocationCounter.h"
#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <lv2/log/log.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace grolt::lv2test
{
namespace
{
namespace fs = std::filesystem;

// The binary's entry point, from the copy lilv loaded.
void* lv2_descriptor_entry()
{
    // The path must name the same file lilv opened: dlopen then returns the library already in the
    // process instead of loading another.
    const std::string path = std::string(GROLT_LV2_BUNDLE_DIR) + "/grolt-s.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = library ? dlsym(library, "lv2_descriptor") : nullptr;
    // Gives back just the reference taken here. The returned pointer stays usable because lilv
    // still holds the library; null means that the library or the symbol was not found.
    if (library) dlclose(library);
    return entry;
}

// The runner supplies a working plug-in made through lilv: its descriptor, feature list, port
// indices and default values. The tests then call the descriptor directly, with arguments a
// well-behaved host would not pass. The members depend on each other in the order they are
// declared.
class Lv2Robustness : public ::testing::TestWithParam<int>
{
protected:
    int channels = GetParam();
    Runner runner{channels};
    const LV2_Descriptor* descriptor = runner.descriptor();

    // Null means the plug-in refused. Any other handle belongs to the caller, who has to pass it
    // to cleanup.
    LV2_Handle instantiate(double rate, const char* bundle, const LV2_Feature* const* features)
    {
        return descriptor->instantiate(descriptor, rate, bundle, features);
    }
};

// Each call spoils one argument and keeps the others good, so a refusal can be put down to that
// argument. A refusal returns null, which leaves nothing to clean up.
TEST_P(Lv2Robustness, RefusesWhatItCannotRunWithoutCrashing)
{
    const std::string nowhere = (fs::temp_directory_path() / "grolt-no-such-bundle.lv2/").string();
    EXPECT_EQ(instantiate(48000.0, nowhere.c_str(), runner.features()), nullptr);
    EXPECT_EQ(instantiate(48000.0, nullptr, runner.features()), nullptr);
    EXPECT_EQ(instantiate(48000.0, "", runner.features()), nullptr);
    EXPECT_EQ(instantiate(0.0, GROLT_LV2_BUNDLE_DIR, runner.features()), nullptr);
    EXPECT_EQ(instantiate(-44100.0, GROLT_LV2_BUNDLE_DIR, runner.features()), nullptr);
    // NaN compares false with everything, so a test such as rate <= 0 does not catch it as it does
    // the two rates above.
    EXPECT_EQ(instantiate(NAN, GROLT_LV2_BUNDLE_DIR, runner.features()), nullptr);
}

// The rates the module's description names: outside them instantiate refuses before it makes
// anything of the rate (no integer or float it derives overflows), inside them the plug-in runs.
TEST_P(Lv2Robustness, InstantiatesOnlyAtTheRatesTheModuleNames)
{
    // INFINITY is a float; as a double it is the same infinity.
    // NOLINTNEXTLINE(bugprone-narrowing-conversions)
    const double refused[] = {249.0, 1000001.0, 5e9, 3.5e38, 1e300, INFINITY, -INFINITY, 1e-300};
    for (const double rate : refused)
    {
        SCOPED_TRACE(rate);
        LV2_Handle handle = instantiate(rate, GROLT_LV2_BUNDLE_DIR, runner.features());
        EXPECT_EQ(handle, nullptr);
        if (handle) descriptor->cleanup(handle);
    }
    for (const double rate : {250.0, 1000000.0})
    {
        SCOPED_TRACE(rate);
        Runner atRate(channels, Runner::Features::Map, rate);
        const Channels out = atRate.run(testSignal(channels, 4096), {1024});
        for (const std::vector<float>& channel : out)
            for (const float sample : channel)
                ASSERT_TRUE(std::isfinite(sample));
    }
}

// A host's log that keeps what it is told.
struct CapturedLog
{
    std::string text;
};

int captureVprintf(LV2_Log_Handle handle, LV2_URID, const char* format, va_list args)
{
    char line[512];
    const int n = std::vsnprintf(line, sizeof line, format, args);
    static_cast<CapturedLog*>(handle)->text += line;
    return n;
}

int capturePrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = captureVprintf(handle, type, format, args);
    va_end(args);
    return n;
}

// A refused instantiate says why through the host's log, when the host gives one.
TEST_P(Lv2Robustness, ARefusedRateIsNamedInTheHostsLog)
{
    CapturedLog captured;
    LV2_Log_Log log{&captured, capturePrintf, captureVprintf};
    const LV2_Feature logFeature{LV2_LOG__log, &log};
    std::vector<const LV2_Feature*> features;
    for (const LV2_Feature* const* f = runner.features(); *f; ++f)
        features.push_back(*f);
    features.push_back(&logFeature);
    features.push_back(nullptr);

    EXPECT_EQ(instantiate(5e9, GROLT_LV2_BUNDLE_DIR, features.data()), nullptr);
    EXPECT_NE(captured.text.find("250 Hz to 1000000 Hz"), std::string::npos) << captured.text;
    EXPECT_NE(captured.text.find("not at 5e+09 Hz"), std::string::npos) << captured.text;
}

// A NaN or an infinity in a host's buffer is contained where it came: no output sample of its block
// or of the next is non-finite, whatever the block length and whether in and out share the buffers.
TEST_P(Lv2Robustness, NonFiniteInputNeverMakesAnOutputNonFinite)
{
    struct Case
    {
        const char* name;
        std::vector<size_t> frames;
        float value;
    };
    const Case cases[] = {
        {"NaN in frame 0", {0}, NAN},
        {"+inf in the middle", {2047}, INFINITY},
        {"-inf in the last frame", {4095}, -INFINITY},
        {"a run of NaN and inf", {100, 101, 102, 103, 104, 3000, 3001}, NAN},
        {"the whole block", {}, NAN},
    };
    for (const Case& c : cases)
        for (const bool inPlace : {false, true})
            for (const uint32_t block : {4096u, 512u, 37u})
            {
                SCOPED_TRACE(std::string(c.name) + (inPlace ? ", in place" : "") + ", blocks of " +
                             std::to_string(block));
                Runner bad(channels);
                Channels input = testSignal(channels, 8192, 4);
                for (std::vector<float>& channel : input)
                {
                    if (c.frames.empty()) std::fill(channel.begin(), channel.begin() + 4096, c.value);
                    for (const size_t frame : c.frames)
                        channel[frame] = c.value;
                }
                const Channels out = bad.run(input, {block}, inPlace);
                for (const std::vector<float>& channel : out)
                    for (size_t i = 0; i < channel.size(); ++i)
                        ASSERT_TRUE(std::isfinite(channel[i])) << "frame " << i;
            }
}

TEST_P(Lv2Robustness, FindsTheModuleInsideTheBundleItIsGiven)
{
    // A bundle folder holding only the module's bundle is enough; without it there is no plug-in.
    const fs::path folder = fs::temp_directory_path() / ("grolt-lv2-copy-" + std::to_string(::getpid()) +
                                                         "-" + std::to_string(channels) + ".lv2");
    // The process id and channel count in the name keep parallel runs and the mono and stereo
    // cases apart; this clears what an earlier run with the same name may have left.
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy(fs::path(GROLT_LV2_BUNDLE_DIR) / GROLT_LV2_MODULE_BUNDLE, folder / GROLT_LV2_MODULE_BUNDLE,
             fs::copy_options::recursive);
    // LV2 passes bundle paths with a trailing slash, which fs::path does not add.
    const std::string path = folder.string() + "/";
    LV2_Handle handle = instantiate(48000.0, path.c_str(), nullptr);
    EXPECT_NE(handle, nullptr);
    // Released before the module's files are deleted below.
    if (handle) descriptor->cleanup(handle);
    fs::remove_all(folder / GROLT_LV2_MODULE_BUNDLE);
    // The same call as before with just the module gone: it must fail now, which shows that the
    // module is sought in the folder passed in and not in some other place.
    EXPECT_EQ(instantiate(48000.0, path.c_str(), nullptr), nullptr);
    fs::remove_all(folder);
}

TEST_P(Lv2Robustness, FeaturesWithoutDataAreIgnored)
{
    LV2_URID_Map emptyMap{nullptr, nullptr};
    const LV2_Feature nullData{LV2_URID__map, nullptr};
    const LV2_Feature noFunction{LV2_URID__map, &emptyMap};
    const LV2_Feature noUri{nullptr, &emptyMap};
    // Feature lists end at the first null, so each row keeps one in its last slot. The rows are an
    // empty list, a map feature without data, and one whose map function is null followed by a
    // feature without a URI.
    const LV2_Feature* const lists[][3] = {
        {nullptr, nullptr, nullptr},
        {&nullData, nullptr, nullptr},
        {&noFunction, &noUri, nullptr},
    };
    const Channels input = testSignal(channels, 2000);
    for (const auto& list : lists)
    {
        LV2_Handle handle = instantiate(48000.0, GROLT_LV2_BUNDLE_DIR, list);
        ASSERT_NE(handle, nullptr);
        // Port values need an address that stays put while the instance is connected. The 64 slots
        // must be at least as many as the runner's values.
        std::vector<float> controls(64, 0.0f);
        std::vector<float> out(2000 * size_t(channels));
        // Control inputs at their defaults, read from the plug-in that lilv set up.
        for (uint32_t i = 0; i < runner.values().size(); ++i)
            controls[i] = runner.values()[i];
        // Comes before the audio connections, so that those stand whatever this loop has
        // connected.
        for (uint32_t i = 0; i < runner.values().size(); ++i)
            descriptor->connect_port(handle, i, &controls[i]);
        // The audio ports are consecutive, inputs first. In stereo firstAudio is 19: inputs at 19
        // and 20, outputs at 19 + 2 + c, so 21 and 22. In mono they are 17 and 18.
        const uint32_t firstAudio = runner.index(channels == 1 ? "in" : "in_l");
        for (int c = 0; c < channels; ++c)
        {
            descriptor->connect_port(handle, firstAudio + uint32_t(c),
                                     const_cast<float*>(input[size_t(c)].data()));
            // One buffer holds the channels one after the other: the right output starts at sample
            // 2000.
            descriptor->connect_port(handle, firstAudio + uint32_t(channels + c),
                                     out.data() + 2000 * size_t(c));
        }
        descriptor->activate(handle);
        descriptor->run(handle, 2000);
        const auto* state =
            static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));
        ASSERT_NE(state, nullptr);
        // Saved state is keyed by mapped URIDs, so without a map feature it cannot be written. The
        // store function is null too: the refusal has to come before anything is stored.
        EXPECT_EQ(state->save(handle, nullptr, nullptr, 0, nullptr), LV2_STATE_ERR_NO_FEATURE);
        descriptor->deactivate(handle);
        descriptor->cleanup(handle);
        for (float sample : out)
            ASSERT_TRUE(std::isfinite(sample));
    }
}

TEST_P(Lv2Robustness, UnknownPortsExtensionsAndUnconnectedAudioAreHarmless)
{
    EXPECT_EQ(descriptor->extension_data(nullptr), nullptr);
    EXPECT_EQ(descriptor->extension_data("urn:grolt:no-such-extension"), nullptr);
    LV2_Handle handle = instantiate(48000.0, GROLT_LV2_BUNDLE_DIR, runner.features());
    ASSERT_NE(handle, nullptr);
    float value = 0.5f;
    // Both indices are past the last port. UINT32_MAX also turns into -1 as a signed int and wraps
    // to 0 when 1 is added, so it tests the bounds check harder than 1000.
    descriptor->connect_port(handle, 1000, &value);
    descriptor->connect_port(handle, UINT32_MAX, &value);
    descriptor->activate(handle);
    // No audio buffers at all: nothing to process, nothing to crash on.
    descriptor->run(handle, 256);
    // LV2 allows a run of zero frames.
    descriptor->run(handle, 0);
    descriptor->cleanup(handle);
}

TEST_P(Lv2Robustness, DescriptorIndexPastTheEndIsNull)
{
    const auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(lv2_descriptor_entry());
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry(0)->URI, pluginUri(1).c_str());
    EXPECT_STREQ(entry(1)->URI, pluginUri(2).c_str());
    // The sidechain plug-ins follow the plain ones, which keep their places.
    EXPECT_STREQ(entry(2)->URI, (pluginUri(1) + "-sidechain").c_str());
    EXPECT_STREQ(entry(3)->URI, (pluginUri(2) + "-sidechain").c_str());
    EXPECT_EQ(entry(4), nullptr);
    EXPECT_EQ(entry(UINT32_MAX), nullptr);
}

TEST_P(Lv2Robustness, RunAllocatesNothingEvenWhileControlsMove)
{
    if (!allocationCounterWorks()) GTEST_SKIP() << "the sanitizer owns operator new in this build";
    const Channels input = testSignal(channels, 20000);
    // Warm up: the first cycle may settle things; then every block changes controls.
    runner.run(testSignal(channels, 64), {64});
    // Totals over the blocks, added up in the callback after each block.
    long allocations = 0;
    long blocks = 0;
    // Port values worked out beforehand: converting allocates, the plug-in must not.
    std::vector<float> gains, attacks;
    // Steps of 1/96 reach both ends of the range, and the 97 entries match the frame % 97 that
    // picks one below.
    for (int k = 0; k < 97; ++k)
        gains.push_back(Runner::portValue("Gain", k / 96.0));
    for (int k = 0; k < 13; ++k)
        attacks.push_back(Runner::portValue("Atk", k / 12.0));
    // The sizes mix single frames with 7000, which is more than one of the instance's 4096-frame
    // pieces.
    const Channels out = runner.run(
        input, {1, 100, 4096, 7000, 3}, true,
        [&](size_t frame)
        {
            // Values follow from the frame number. At frame 101 they are gains[4], Ratio 101 % 8 +
            // 1 = 6, attacks[10], HSw 1 and enabled 1; at multiples of 3 the plug-in is switched
            // off. Ratio thus stays within 1 to 8.
            runner.set("Gain", gains[frame % 97]);
            runner.set("Ratio", float(frame % 8 + 1));
            runner.set("Atk", attacks[frame % 13]);
            runner.set("HSw", float(frame % 2));
            runner.set("enabled", frame % 3 ? 1.0f : 0.0f);
            // Last in this callback, so that whatever the set calls allocate is not charged to the
            // plug-in.
            startCountingAllocations();
        },
        [&]
        {
            // Stops the count first thing after the block, before the test does any work of its
            // own.
            allocations += stopCountingAllocations();
            ++blocks;
        });
    EXPECT_EQ(allocations, 0) << "over " << blocks << " blocks";
    // The counter itself works: this allocation is seen.
    startCountingAllocations();
    auto probe = std::make_unique<int>(1);
    EXPECT_EQ(stopCountingAllocations(), 1);
    EXPECT_EQ(out.size(), size_t(channels));
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereo, Lv2Robustness, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Mono" : "Stereo"; });
} // namespace
} // namespace grolt::lv2test
