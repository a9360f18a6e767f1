// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The LV2 plug-in with a host's threads: the audio thread writing the control ports and running
// the plug-in, another thread saving and restoring its state meanwhile, as a host with a state
// thread of its own does. Under ThreadSanitizer (the debug-tsan preset) a race between them, a
// restore reading the port buffers the audio thread writes say, is a report, which fails the run.
#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace grolt::lv2test
{
namespace
{

struct Stored
{
    LV2_URID key = 0;
    LV2_URID type = 0;
    std::vector<uint8_t> bytes;
};

LV2_State_Status storeInto(LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                           uint32_t type, uint32_t)
{
    auto& stored = *static_cast<Stored*>(handle);
    stored.key = key;
    stored.type = type;
    stored.bytes.assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
    return LV2_STATE_SUCCESS;
}

const void* retrieveFrom(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    const auto& stored = *static_cast<const Stored*>(handle);
    if (key != stored.key) return nullptr;
    *size = stored.bytes.size();
    *type = stored.type;
    *flags = LV2_STATE_IS_POD;
    return stored.bytes.data();
}

class Lv2Threads : public ::testing::TestWithParam<int>
{
};

TEST_P(Lv2Threads, StateSavedAndRestoredWhileTheAudioThreadRunsAndMovesControls)
{
    const int channels = GetParam();
    Runner runner(channels);
    const LV2_State_Interface* state = runner.state();
    ASSERT_NE(state, nullptr);

    // Two chunks to alternate between, made before the threads start.
    Stored chunks[2];
    for (int i = 0; i < 2; ++i)
    {
        runner.setNormalized("Gain", i ? 0.8 : 0.3);
        runner.setNormalized("Ratio", i ? 1.0 : 0.0);
        runner.run(testSignal(channels, 64), {64});
        ASSERT_EQ(state->save(runner.handle(), storeInto, &chunks[i], 0, runner.features()),
                  LV2_STATE_SUCCESS);
    }

    constexpr uint32_t kBlock = 128;
    const Channels signal = testSignal(channels, kBlock);
    std::atomic<bool> stop{false};
    std::atomic<long> cycles{0};
    std::atomic<bool> finite{true};
    const uint32_t hot = runner.index("Hot");
    const uint32_t mix = runner.index("Mix");

    // The audio thread: the host writes its control ports, then runs the plug-in.
    std::thread audio(
        [&]
        {
            for (long cycle = 0; !stop.load(); ++cycle)
            {
                runner.values()[hot] = Runner::portValue("Hot", double(cycle % 40) / 40.0);
                runner.values()[mix] = Runner::portValue("Mix", double(cycle % 7) / 7.0);
                const Channels out = runner.run(signal, {kBlock});
                for (const std::vector<float>& channel : out)
                    if (!std::isfinite(channel.back())) finite.store(false);
                cycles.fetch_add(1);
            }
        });

    // The state thread: saves and restores as a host's autosave and undo would.
    long restores = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((restores < 200 || cycles.load() < 400) && std::chrono::steady_clock::now() < deadline)
    {
        Stored saved;
        EXPECT_EQ(state->save(runner.handle(), storeInto, &saved, 0, runner.features()), LV2_STATE_SUCCESS);
        EXPECT_EQ(state->restore(runner.handle(), retrieveFrom, &chunks[restores % 2], 0, runner.features()),
                  LV2_STATE_SUCCESS);
        ++restores;
    }
    stop.store(true);
    audio.join();
    EXPECT_GE(restores, 200);
    EXPECT_GE(cycles.load(), 400);
    EXPECT_TRUE(finite.load());
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereo, Lv2Threads, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Mono" : "Stereo"; });
} // namespace
} // namespace grolt::lv2test
