// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The host runs the process procedure with flush-to-zero and denormals-are-zero on and gives the
// caller its floating-point state back; the flush changes only results that would be denormal.
#include "DemoGain_Alg.h"
#include "ReliabilityHost.h"
#include "grolt/host/FloatEnvironment.h"

#include <cfloat>

namespace grolt::reltest
{
namespace
{
using host::floatControlWord;
using host::setFloatControlWord;

constexpr uint32_t kDefaultWord = 0x1F80u; // all exceptions masked, round to nearest, no flush
constexpr uint32_t kFlags = 0x003Fu;       // the sticky exception flags

// Puts the test thread's word back whatever a test left in it.
class FloatEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override { mSaved = floatControlWord(); }
    void TearDown() override { setFloatControlWord(mSaved); }

private:
    uint32_t mSaved = 0;
};

// Caller states a host thread may be in: the default, another rounding mode, a flush already
// on, and sticky exception flags from earlier work.
struct CallerState
{
    const char* name;
    uint32_t word;
};
const CallerState kCallerStates[] = {
    {"default", kDefaultWord},
    {"round toward zero", kDefaultWord | 0x6000u},
    {"flush-to-zero already on", kDefaultWord | host::kMxcsrFlushToZero},
    {"both flush modes already on", kDefaultWord | host::kMxcsrFlushToZero | host::kMxcsrDenormalsAreZero},
    {"sticky invalid and inexact flags", kDefaultWord | 0x0021u},
};

// Without the host's guard: the host's cycle with the process procedure called directly.
Channels renderUnflushed(host::Instance& instance, const Channels& input, int32_t block)
{
    const size_t frames = input.front().size();
    Channels output(input.size(), std::vector<float>(frames));
    for (size_t done = 0; done < frames;)
    {
        const auto n = int32_t(std::min<size_t>(size_t(block), frames - done));
        for (size_t c = 0; c < input.size(); ++c)
            std::memcpy(instance.input(int32_t(c)), input[c].data() + done, size_t(n) * sizeof(float));
        instance.prepareBlock(n);
        void* contexts[1] = {const_cast<void**>(instance.context())};
        instance.processProc()(contexts, contexts + 1);
        instance.finishBlock();
        for (size_t c = 0; c < input.size(); ++c)
            std::memcpy(output[c].data() + done, instance.output(int32_t(c)), size_t(n) * sizeof(float));
        done += size_t(n);
    }
    return output;
}

const SDemoGain_Alg_State& stateOf(const host::Instance& instance)
{
    return *static_cast<const SDemoGain_Alg_State*>(instance.field(eAlgFieldID_State));
}

TEST_F(FloatEnvironmentTest, TheGuardFlushesAndPutsBackTheWholeWord)
{
    if (!GROLT_HOST_HAS_MXCSR) GTEST_SKIP() << "no SSE control register on this processor";
    for (const CallerState& caller : kCallerStates)
    {
        SCOPED_TRACE(caller.name);
        setFloatControlWord(caller.word);
        {
            const host::ScopedFlushDenormals flush;
            EXPECT_TRUE(host::denormalsFlushed());
            // The rounding mode and the masks stay the caller's.
            EXPECT_EQ(floatControlWord() & 0x7F80u, caller.word & 0x7F80u);
        }
        EXPECT_EQ(floatControlWord(), caller.word);
    }
}

TEST_F(FloatEnvironmentTest, ProcessRunsFlushedAndLeavesTheCallersStateAsItWas)
{
    if (!GROLT_HOST_HAS_MXCSR) GTEST_SKIP() << "no SSE control register on this processor";
    // Dry signal only at 0 dB: y = p * 1 + 0 * o, so a denormal input sample comes out as itself,
    // or as 0 once denormal operands count as zero.
    const Settings dryAtUnity = {{"Mix", 1.0}, {"Volume", 0.5}};
    const float tiny = FLT_MIN / 8.0f;
    for (const CallerState& caller : kCallerStates)
    {
        SCOPED_TRACE(caller.name);
        auto single = makeInstance(1, 48000.0f, 64);
        auto first = makeInstance(2, 48000.0f, 64);
        auto second = makeInstance(2, 48000.0f, 64);
        for (host::Instance* instance : {single.get(), first.get(), second.get()})
            automate(*instance, dryAtUnity);
        host::ProcessGroup group({first.get(), second.get()});

        setFloatControlWord(caller.word);
        for (int block = 0; block < 2; ++block)
        {
            for (host::Instance* instance : {single.get(), first.get(), second.get()})
                for (int c = 0; c < instance->inputChannels(); ++c)
                    std::fill_n(instance->input(c), 64, tiny);
            // The control bits are the caller's again; the sticky flags may only gain what the
            // host's own arithmetic around the call raised (coefficients, meters).
            single->process(64);
            EXPECT_EQ(floatControlWord() & ~kFlags, caller.word & ~kFlags) << "after Instance::process";
            EXPECT_EQ(floatControlWord() & caller.word & kFlags, caller.word & kFlags);
            group.process(64);
            EXPECT_EQ(floatControlWord() & ~kFlags, caller.word & ~kFlags) << "after ProcessGroup::process";
            EXPECT_EQ(floatControlWord() & caller.word & kFlags, caller.word & kFlags);
        }
        setFloatControlWord(kDefaultWord);
        for (host::Instance* instance : {single.get(), first.get(), second.get()})
            for (int c = 0; c < instance->outputChannels(); ++c)
                for (int i = 1; i < 64; ++i)
                    ASSERT_EQ(instance->output(c)[i], 0.0f) << "sample " << i << " channel " << c;
    }

    // The same cycle without the guard passes the denormal through: the zeros above are the
    // guard's doing.
    setFloatControlWord(kDefaultWord);
    auto plain = makeInstance(1, 48000.0f, 64);
    automate(*plain, dryAtUnity);
    const Channels out = renderUnflushed(*plain, {std::vector<float>(128, tiny)}, 64);
    EXPECT_EQ(out[0][100], tiny);
}

struct TailCase
{
    const char* name;
    int channels;
    float sampleRate;
    Settings settings;
};

class DenormalTails : public FloatEnvironmentTest, public ::testing::WithParamInterface<TailCase>
{
};

// Loud music, then digital silence long enough for the DC blocker's and the filters' tails to
// sink into the denormal range: flushed and unflushed runs give the same bits except where the
// unflushed run's values are denormal, and only the flushed run reaches exact zero.
TEST_P(DenormalTails, OnlyResultsInTheDenormalRangeChange)
{
    setFloatControlWord(kDefaultWord);
    const TailCase& tail = GetParam();
    const auto frames = [&](float seconds) { return size_t(tail.sampleRate * seconds); };
    const Channels input = concat(musicSignal(tail.channels, frames(0.5f), tail.sampleRate),
                                  silence(tail.channels, frames(6.0f)));

    auto flushed = makeInstance(tail.channels, tail.sampleRate, 512);
    auto unflushed = makeInstance(tail.channels, tail.sampleRate, 512);
    automate(*flushed, tail.settings);
    automate(*unflushed, tail.settings);
    const Channels a = render(*flushed, input, 512);
    const Channels b = renderUnflushed(*unflushed, input, 512);

    size_t differing = 0;
    size_t firstDiffering = SIZE_MAX;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t n = 0; n < a[c].size(); ++n)
        {
            if (std::memcmp(&a[c][n], &b[c][n], sizeof(float)) == 0) continue;
            ++differing;
            firstDiffering = std::min(firstDiffering, n);
            ASSERT_LT(std::fabs(b[c][n]), FLT_MIN) << "channel " << c << " sample " << n;
            ASSERT_LT(std::fabs(a[c][n]), FLT_MIN) << "channel " << c << " sample " << n;
        }
    // The loud part and the start of the silence are untouched.
    EXPECT_GT(firstDiffering, frames(0.5f));
    // Without the flush the DC blocker is still denormal at the end; with it, exactly zero.
    const SDemoGain_Alg_State& kept = stateOf(*unflushed);
    const SDemoGain_Alg_State& cleared = stateOf(*flushed);
    EXPECT_EQ(std::fpclassify(kept.m_fDCOutL), FP_SUBNORMAL) << kept.m_fDCOutL;
    EXPECT_EQ(cleared.m_fDCOutL, 0.0f);
    EXPECT_EQ(cleared.m_fDCInL, 0.0f);
    EXPECT_GT(differing, 0u);
}

const TailCase kTailCases[] = {
    {"stereo48k", 2, 48000.0f, {}},
    {"mono44k", 1, 44100.0f, {{"HP", 1.0}, {"Band", 1.0}}},
    {"stereoHot96k", 2, 96000.0f, {{"Gain", 0.8}, {"Hot", 0.6}, {"HSw", 1.0}, {"LinkSw", 1.0}}},
};

INSTANTIATE_TEST_SUITE_P(Signals, DenormalTails, ::testing::ValuesIn(kTailCases),
                         [](const ::testing::TestParamInfo<TailCase>& info) { return info.param.name; });
} // namespace
} // namespace grolt::reltest
