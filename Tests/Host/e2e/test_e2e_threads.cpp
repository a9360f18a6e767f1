// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The host with its threads, as a threaded host runs the plug-in: an audio thread processing
// blocks, the editor's thread owning the parameters (it applies the requests, generates the
// coefficients, ticks the editor and drags its knobs), an automation thread queueing values and
// a thread saving, restoring and comparing the chunk. Under ThreadSanitizer (the debug-tsan
// preset) any data race between them is a report, which fails the run.
#include "AudioTime.h"
#include "EditorSession.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using namespace grolt;

constexpr int32_t kBlock = 256;
constexpr int kSampleRate = 48000;

TEST(HostThreads, AudioEditorAutomationAndChunkThreadsShareAnInstance)
{
    host::Module module(GROLT_BUNDLE_DIR);
    host::Instance instance(module.effect(), host::chooseComponent(module.effect(), 2), float(kSampleRate),
                            kBlock, module.keepAlive());
    // The editor thread is this one: the editor is made, ticked and closed here.
    tool::EditorSession editor(module, instance);
    instance.automate("ASw", 1.0); // the automatic volume measures and sets Volume from the ticks
    instance.updateControls();

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<long> queued{0};
    std::atomic<long> chunks{0};
    std::atomic<bool> finite{true};

    // Audio: takes what the control side published, never the parameters.
    std::thread audio(
        [&]
        {
            long long frame = 0;
            while (!stop.load())
            {
                for (int c = 0; c < instance.inputChannels(); ++c)
                    for (int32_t i = 0; i < kBlock; ++i)
                        instance.input(c)[i] = 0.4f * std::sin(0.05f * float(frame + i) * float(c + 1)) *
                                               ((frame / 9600) % 2 ? 1.0f : 0.2f);
                instance.process(kBlock, host::Instance::Changes::Skip);
                for (int c = 0; c < instance.outputChannels(); ++c)
                    if (!std::isfinite(instance.output(c)[kBlock - 1])) finite.store(false);
                frame += kBlock;
                blocks.fetch_add(1);
            }
        });
    // Automation: a lane moving two parameters.
    std::thread automation(
        [&]
        {
            for (long i = 0; !stop.load(); ++i)
            {
                instance.automate("Hot", double(i % 50) / 100.0);
                instance.automate("Rls", double(i % 13) / 12.0);
                queued.fetch_add(2);
                // Not faster than the editor's thread applies them, so the queue stays short.
                while (!stop.load() && instance.automation().pendingRequests().size() > 64)
                    std::this_thread::yield();
            }
        });
    // The host saving, comparing and restoring the settings, as an autosave and undo would.
    std::thread saver(
        [&]
        {
            while (!stop.load())
            {
                const std::vector<std::byte> chunk = instance.getChunk();
                instance.compareChunk(chunk);
                instance.setChunk(chunk);
                instance.parameterValue("Gain");
                chunks.fetch_add(1);
            }
        });

    // The editor's thread: owns the parameters while it works, one call at a time.
    long ticks = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((ticks < 300 || blocks.load() < 600 || chunks.load() < 100 || queued.load() < 400) &&
           std::chrono::steady_clock::now() < deadline)
    {
        const auto lock = instance.controlLock();
        instance.updateControls();
        editor.deliverUpdates();
        editor.tick(blocks.load() * kBlock, kSampleRate);
        if (ticks % 7 == 0)
        {
            tool::TimedChange drag;
            drag.kind = tool::TimedChange::Kind::Edit;
            drag.id = ticks % 14 ? "Gain" : "Atk";
            drag.value = double((ticks * 37) % 100) / 100.0;
            drag.text = drag.id;
            editor.edit(drag);
        }
        ++ticks;
    }
    stop.store(true);
    audio.join();
    automation.join();
    saver.join();

    EXPECT_GE(ticks, 300);
    EXPECT_GE(blocks.load(), 600);
    EXPECT_GE(chunks.load(), 100);
    EXPECT_GE(queued.load(), 400);
    EXPECT_TRUE(finite.load());
    // Everything queued reaches the parameters, and stays in range.
    instance.updateControls();
    EXPECT_TRUE(instance.automation().pendingRequests().empty());
    for (const host::ParameterInfo& parameter : instance.parameterList())
    {
        const double value = instance.parameterValue(parameter.id);
        EXPECT_GE(value, 0.0) << parameter.id;
        EXPECT_LE(value, 1.0) << parameter.id;
    }
}
} // namespace
