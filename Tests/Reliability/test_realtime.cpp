// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The real-time promise, watched from inside the program: processing, coefficient generation
// with packet delivery, the host's whole block cycle with parameter changes and a listener, a
// process group, and the LV2 run() with moving controls allocate nothing, free nothing and lock
// nothing but the packet dispatcher's mutex.
#include "RealtimeProbe.h"
#include "ReliabilityHost.h"
#include "grolt/host/FloatEnvironment.h"

#include <array>
#include <atomic>
#include <cfloat>
#include <mutex>
#include <thread>
#include <vector>

#if GROLT_RELIABILITY_LV2
#include "Lv2TestHost.h"
#endif

namespace grolt::reltest
{
namespace
{
constexpr int32_t kBlock = 128;

// GenerateCoefficients takes no lock when nothing changed, and only the dispatcher's mutex when a
// parameter moved; that one lock is then allowed.
void allowTheDispatcherOf(host::Instance& instance)
{
    instance.process(kBlock); // the first cycle posts every packet
    RealtimeProbe idle;
    idle.start();
    instance.parameters().GenerateCoefficients();
    ASSERT_EQ(idle.stop().locks, 0) << "GenerateCoefficients with nothing to do takes no lock";
    const double gain = instance.parameterValue("Gain");
    instance.parameters().UpdateParameterNormalizedValue("Gain", gain > 0.5 ? 0.25 : 0.75,
                                                         AAX_eUpdateSource_Automation);
    const size_t locks = learnAllowedLocks([&] { instance.parameters().GenerateCoefficients(); });
    ASSERT_EQ(locks, 1u) << "GenerateCoefficients with a packet to post takes exactly one lock";
    instance.parameters().UpdateParameterNormalizedValue("Gain", gain, AAX_eUpdateSource_Automation);
    instance.process(kBlock);
}

void fillInputs(host::Instance& instance, const Channels& signal, size_t at)
{
    for (int c = 0; c < instance.inputChannels(); ++c)
        for (int32_t i = 0; i < kBlock; ++i)
            instance.input(c)[i] = signal[size_t(c)][(at + size_t(i)) % signal[size_t(c)].size()];
}

void expectRealtimeSafe(const RealtimeCounts& counts)
{
    EXPECT_EQ(counts.allocations, 0) << counts.text();
    EXPECT_EQ(counts.frees, 0) << counts.text();
    EXPECT_EQ(counts.foreignLocks, 0) << counts.text();
}

TEST(RealtimeProbeSelfCheck, SeesAllocationsFreesAndLocks)
{
    clearAllowedLocks();
    std::mutex mutex;
    RealtimeProbe probe;
    probe.start();
    auto* value = new int(3);
    // Keeps the compiler from leaving the pair out.
    asm volatile("" : : "r"(value) : "memory");
    delete value;
    {
        std::lock_guard lock(mutex);
    }
    const RealtimeCounts counts = probe.stop();
    // At least: the sanitizer's allocator may report more around its own bookkeeping.
    EXPECT_GE(counts.allocations, 1);
    EXPECT_GE(counts.frees, 1);
    EXPECT_EQ(counts.locks, 1);
    EXPECT_EQ(counts.foreignLocks, 1);
    EXPECT_EQ(counts.firstForeignLock, static_cast<const void*>(&mutex));

    // Inside the module, loaded later: building the chunk data fills the parser's list there.
    auto instance = makeInstance(1);
    uint32_t size = 0;
    probe.start();
    instance->parameters().GetChunkSize(instance->firstChunkID(), &size);
    const RealtimeCounts module = probe.stop();
    EXPECT_EQ(size, 220u);
    EXPECT_GT(module.allocations, 0);
}

class RealtimePath : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { clearAllowedLocks(); }
    int channels() const { return GetParam(); }
};

TEST_P(RealtimePath, ProcessingWithoutChanges)
{
    auto instance = makeInstance(channels(), 48000.0f, kBlock);
    allowTheDispatcherOf(*instance);
    const Channels music = musicSignal(channels(), 48000, 48000.0f);
    RealtimeCounts total;
    for (int block = 0; block < 300; ++block)
    {
        fillInputs(*instance, music, size_t(block) * kBlock);
        RealtimeProbe probe;
        probe.start();
        instance->process(kBlock);
        const RealtimeCounts counts = probe.stop();
        total.allocations += counts.allocations;
        total.frees += counts.frees;
        total.foreignLocks += counts.foreignLocks;
        total.locks += counts.locks;
    }
    expectRealtimeSafe(total);
    EXPECT_EQ(total.locks, 0) << "a cycle with nothing to post takes no lock";
}

TEST_P(RealtimePath, ParameterUpdatesCoefficientsAndPacketDelivery)
{
    auto instance = makeInstance(channels(), 44100.0f, kBlock);
    allowTheDispatcherOf(*instance);
    AAX_IEffectParameters& parameters = instance->parameters();
    const std::vector<host::ParameterInfo> list = instance->parameterList();
    void* const* context = instance->context();
    uint32_t pick = 99;
    long posts = 0;
    for (int round = 0; round < 400; ++round)
    {
        pick = pick * 1664525u + 1013904223u;
        const std::string& id = list[(pick >> 20) % list.size()].id;
        const double value = double((pick >> 8) % 1000) / 999.0;
        const uint64_t before = instance->controller().acceptedPosts();
        RealtimeProbe probe;
        probe.start();
        parameters.UpdateParameterNormalizedValue(id.c_str(), value, AAX_eUpdateSource_Automation);
        parameters.GenerateCoefficients();
        instance->controller().publish();
        instance->controller().deliverPackets(const_cast<void**>(context));
        const RealtimeCounts counts = probe.stop();
        expectRealtimeSafe(counts);
        if (::testing::Test::HasFailure()) break;
        posts += long(instance->controller().acceptedPosts() - before);
    }
    // The changes really went through the packet road.
    EXPECT_GT(posts, 400);
}

TEST_P(RealtimePath, TheHostCycleWithAutomationAndAListener)
{
    auto instance = makeInstance(channels(), 96000.0f, kBlock);
    // The listener an editor would install: it notes the change in storage it already has.
    std::array<std::atomic<int>, 16> heard{};
    const std::vector<host::ParameterInfo> list = instance->parameterList();
    instance->automation().setListener(
        [&heard, &list](std::string_view id, double)
        {
            for (size_t i = 0; i < list.size() && i < heard.size(); ++i)
                if (list[i].id == id) heard[i].fetch_add(1, std::memory_order_relaxed);
        });
    allowTheDispatcherOf(*instance);
    const Channels music = musicSignal(channels(), 9600, 96000.0f);
    uint32_t pick = 5;
    for (int block = 0; block < 400; ++block)
    {
        // Queued on the host's control side, outside the audio path; several per block at times.
        for (int k = 0; k < block % 4; ++k)
        {
            pick = pick * 1664525u + 1013904223u;
            instance->automate(list[(pick >> 20) % list.size()].id, double((pick >> 8) % 1000) / 999.0);
        }
        fillInputs(*instance, music, size_t(block) * kBlock);
        RealtimeProbe probe;
        probe.start();
        instance->process(kBlock);
        const RealtimeCounts counts = probe.stop();
        expectRealtimeSafe(counts);
        if (::testing::Test::HasFailure()) break;
    }
    int total = 0;
    for (const auto& count : heard)
        total += count.load();
    EXPECT_GT(total, 100) << "the listener heard the applied values";
    instance->automation().setListener(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RealtimePath, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Mono" : "Stereo"; });

TEST(RealtimeGroup, SeveralInstancesInOneCallWithChanges)
{
    clearAllowedLocks();
    std::vector<std::unique_ptr<host::Instance>> owned;
    std::vector<host::Instance*> members;
    for (int i = 0; i < 4; ++i)
    {
        owned.push_back(makeInstance(2, 48000.0f, kBlock));
        members.push_back(owned.back().get());
        allowTheDispatcherOf(*owned.back());
    }
    host::ProcessGroup group(members);
    const Channels music = musicSignal(2, 48000, 48000.0f);
    for (int block = 0; block < 200; ++block)
    {
        owned[size_t(block) % owned.size()]->automate("Gain", double(block % 50) / 49.0);
        for (host::Instance* member : members)
            fillInputs(*member, music, size_t(block) * kBlock);
        RealtimeProbe probe;
        probe.start();
        group.process(kBlock);
        const RealtimeCounts counts = probe.stop();
        expectRealtimeSafe(counts);
        if (::testing::Test::HasFailure()) break;
    }
}

// A control thread queues requests as fast as it can while the audio thread runs its cycle: the
// cycle still takes no mutex (it only tries the queue and leaves it to the next block when the
// other thread holds it), and every request is answered, the last one last.
TEST(RealtimeGroup, AutomationQueuedFromAnotherThreadNeverBlocksTheCycle)
{
    clearAllowedLocks();
    auto instance = makeInstance(1, 48000.0f, kBlock);
    allowTheDispatcherOf(*instance);
    std::atomic<bool> done{false};
    std::thread control(
        [&]
        {
            for (int i = 0; i < 20000; ++i)
                instance->automate("Mix", double(i % 100) / 100.0);
            instance->automate("Mix", 0.25);
            done.store(true);
        });
    RealtimeCounts total;
    int blocks = 0;
    while (!done.load() || !instance->automation().pendingRequests().empty())
    {
        RealtimeProbe probe;
        probe.start();
        instance->process(kBlock);
        const RealtimeCounts counts = probe.stop();
        total.foreignLocks += counts.foreignLocks;
        ++blocks;
    }
    control.join();
    EXPECT_EQ(total.foreignLocks, 0) << "over " << blocks << " blocks";
    EXPECT_EQ(instance->parameterValue("Mix"), 0.25);
}

#if GROLT_RELIABILITY_LV2
// ---------------------------------------------------------------------------------------------
// The LV2 build: run() with the host moving controls between blocks

class Lv2Realtime : public ::testing::TestWithParam<int>
{
};

// What a host keeps of a save, for the thread that saves and restores beside run().
struct StoredState
{
    uint32_t key = 0;
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
};

LV2_State_Status storeState(LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                            uint32_t type, uint32_t)
{
    auto& stored = *static_cast<StoredState*>(handle);
    stored.key = key;
    stored.type = type;
    stored.bytes.assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
    return LV2_STATE_SUCCESS;
}

const void* retrieveState(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                          uint32_t* flags)
{
    auto& stored = *static_cast<StoredState*>(handle);
    if (key != stored.key || stored.bytes.empty()) return nullptr;
    *size = stored.bytes.size();
    *type = stored.type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return stored.bytes.data();
}

// run() never waits: while another thread saves and restores the state over and over, and the
// controls move at every block, run() allocates nothing, frees nothing and takes no lock that
// could wait; the one lock it tries is the packet dispatcher's, and when that or the state's
// ownership is taken it carries its changes to the next cycle.
TEST_P(Lv2Realtime, RunNeverWaitsWhileControlsMoveAndAnotherThreadSavesAndRestores)
{
    clearAllowedLocks();
    const int channels = GetParam();
    lv2test::Runner runner(channels);
    const lv2test::Channels input = lv2test::testSignal(channels, 60000);
    runner.run(lv2test::testSignal(channels, 256), {64});
    // A run whose only change is one control tries only the dispatcher's lock.
    size_t learnt = 0;
    RealtimeProbe calibration;
    runner.run(
        lv2test::testSignal(channels, 64), {64}, false,
        [&](size_t)
        {
            runner.set("Gain", -10.0f);
            calibration.start();
        },
        [&]
        {
            const RealtimeCounts counts = calibration.stop();
            EXPECT_EQ(counts.waitingLocks, 0) << counts.text();
            learnt = recordedLockCount();
            for (size_t i = 0; i < learnt; ++i)
                allowLock(recordedLock(i));
        });
    ASSERT_GE(learnt, 1u);

    // Two states to hand back in turn, saved before the other thread starts.
    const LV2_State_Interface* state = runner.state();
    ASSERT_NE(state, nullptr);
    std::array<StoredState, 2> states;
    ASSERT_EQ(state->save(runner.handle(), storeState, &states[0], 0, runner.features()), LV2_STATE_SUCCESS);
    runner.set("Hot", 60.0f);
    runner.run(lv2test::testSignal(channels, 64), {64});
    ASSERT_EQ(state->save(runner.handle(), storeState, &states[1], 0, runner.features()), LV2_STATE_SUCCESS);

    std::atomic<bool> stop{false};
    std::atomic<long> rounds{0};
    std::thread other(
        [&]
        {
            StoredState scratch;
            for (long i = 0; !stop.load(); ++i)
            {
                state->save(runner.handle(), storeState, &scratch, 0, runner.features());
                state->restore(runner.handle(), retrieveState, &states[size_t(i % 2)], 0, runner.features());
                rounds.fetch_add(1);
            }
        });

    RealtimeCounts total;
    long blocks = 0;
    RealtimeProbe probe;
    // Port values worked out beforehand: converting allocates, the plug-in must not.
    std::vector<float> gains, releases;
    for (int k = 0; k < 97; ++k)
        gains.push_back(lv2test::Runner::portValue("Gain", k / 96.0));
    for (int k = 0; k < 13; ++k)
        releases.push_back(lv2test::Runner::portValue("Rls", k / 12.0));
    // Until the other thread has been round a good many times, however busy the machine.
    for (int pass = 0; pass < 1000 && (pass < 2 || rounds.load() < 50); ++pass)
        runner.run(
            input, {1, 100, 4096, 7000, 3, 64}, true,
            [&](size_t frame)
            {
                runner.set("Gain", gains[frame % 97]);
                runner.set("Ratio", float(frame % 8 + 1));
                runner.set("Rls", releases[frame % 13]);
                runner.set("Mix", float(frame % 5) * 25.0f);
                if (channels == 2) runner.set("LinkSw", float(frame % 2));
                runner.set("enabled", frame % 3 ? 1.0f : 0.0f);
                probe.start();
            },
            [&]
            {
                const RealtimeCounts counts = probe.stop();
                total.allocations += counts.allocations;
                total.frees += counts.frees;
                total.locks += counts.locks;
                total.waitingLocks += counts.waitingLocks;
                total.foreignLocks += counts.foreignLocks;
                if (!total.firstForeignLock) total.firstForeignLock = counts.firstForeignLock;
                ++blocks;
            });
    stop.store(true);
    other.join();
    EXPECT_GE(rounds.load(), 50) << "the other thread saved and restored too seldom to tell";
    EXPECT_EQ(total.allocations, 0) << "over " << blocks << " blocks: " << total.text();
    EXPECT_EQ(total.frees, 0) << "over " << blocks << " blocks: " << total.text();
    EXPECT_EQ(total.waitingLocks, 0) << "over " << blocks << " blocks: " << total.text();
    EXPECT_EQ(total.foreignLocks, 0) << "over " << blocks << " blocks: " << total.text();
}

TEST_P(Lv2Realtime, RunFlushesDenormalsAndLeavesTheCallersStateAsItWas)
{
    if (!GROLT_HOST_HAS_MXCSR) GTEST_SKIP() << "no SSE control register on this processor";
    const int channels = GetParam();
    lv2test::Runner runner(channels);
    runner.set("Mix", 100.0f);
    runner.set("Volume", 0.0f);
    const uint32_t saved = host::floatControlWord();
    const uint32_t caller = 0x1F80u | 0x6000u | 0x0001u; // round toward zero, a sticky flag
    const lv2test::Channels tiny(static_cast<size_t>(channels), std::vector<float>(512, FLT_MIN / 16.0f));
    lv2test::Channels out;
    uint32_t after = 0;
    host::setFloatControlWord(caller);
    out = runner.run(tiny, {128});
    after = host::floatControlWord();
    host::setFloatControlWord(saved);
    // The control bits are the caller's; the sticky flags may only gain what the plug-in's own
    // arithmetic outside the process call raised (the meter outputs, for one).
    constexpr uint32_t kFlags = 0x3Fu;
    EXPECT_EQ(after & ~kFlags, caller & ~kFlags);
    EXPECT_EQ(after & caller & kFlags, caller & kFlags);
    // Dry at 0 dB: a denormal sample comes out as 0 only when the run flushes.
    for (const auto& channel : out)
        for (size_t n = 1; n < channel.size(); ++n)
            ASSERT_EQ(channel[n], 0.0f) << "sample " << n;
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereo, Lv2Realtime, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Mono" : "Stereo"; });
#endif
} // namespace
} // namespace grolt::reltest
