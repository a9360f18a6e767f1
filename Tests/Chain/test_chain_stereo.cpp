// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The stereo chain: two mono chains side by side that meet only in the optional gain link.
#include "ChainInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

using grolt::chaintest::ChainInstance;
using grolt::chaintest::MakeTestSignal;
using grolt::chaintest::Settings;

// Settings the paired chains share. Only link varies, so two chains built from this differ in
// nothing else unless a test changes a field itself.
Settings Hot(float link)
{
    Settings s;
    s.gain = 0.8f;
    s.hot = 0.5f;
    s.hsw = 1.0f;
    s.band = 1.0f;
    s.link = link;
    return s;
}

// The left and right members of the state, side by side.
void ExpectChannelsEqual(const SDemoGain_Alg_State& s)
{
    // Compared exactly, with no tolerance: the same input must go through the same arithmetic on
    // both sides.
    EXPECT_EQ(s.m_fEnvL, s.m_fEnvR);
    EXPECT_EQ(s.m_fSlowEnvL, s.m_fSlowEnvR);
    EXPECT_EQ(s.m_fClipGainL, s.m_fClipGainR);
    EXPECT_EQ(s.m_fDCInL, s.m_fDCInR);
    EXPECT_EQ(s.m_fDCOutL, s.m_fDCOutR);
    EXPECT_EQ(s.m_fPrevInL, s.m_fPrevInR);
    // Compared as bytes, so 0.0f against -0.0f fails here although EXPECT_EQ above would accept
    // it.
    EXPECT_EQ(std::memcmp(s.m_fDetStateL, s.m_fDetStateR, sizeof s.m_fDetStateL), 0);
}

// The parameter is the link setting, so each TEST_P runs once with the link off and once with it
// on.
class StereoLink : public testing::TestWithParam<float>
{
};

TEST_P(StereoLink, IdenticalChannelsGiveIdenticalOutputs)
{
    ChainInstance instance(2, Hot(GetParam()));
    const std::vector<float> signal = MakeTestSignal(8000, 6u);
    // One vector feeds both channels. The link cannot upset the equality: half the sum of two
    // equal gains is that same gain.
    instance.Process(signal, signal);
    EXPECT_EQ(instance.Out(0), instance.Out(1));
    EXPECT_EQ(instance.Taps()[eMeterTap_GainL], instance.Taps()[eMeterTap_GainR]);
    ExpectChannelsEqual(instance.State());
}

TEST_P(StereoLink, BypassCopiesBothChannelsWhileTheChainsRunOn)
{
    Settings bypassed = Hot(GetParam());
    bypassed.bypass = 1;
    ChainInstance plain(2, Hot(GetParam())), passed(2, bypassed);
    const std::vector<float> left = MakeTestSignal(5000, 1u), right = MakeTestSignal(5000, 8u);
    plain.Process(left, right);
    passed.Process(left, right);
    // Exact equality means bypass may neither scale nor delay the samples.
    EXPECT_EQ(passed.Out(0), left);
    EXPECT_EQ(passed.Out(1), right);
    // The whole struct is compared, so a member that stops updating under bypass fails the test
    // without being named here.
    EXPECT_EQ(std::memcmp(&plain.State(), &passed.State(), sizeof(SDemoGain_Alg_State)), 0);
    EXPECT_EQ(std::memcmp(plain.Taps(), passed.Taps(), sizeof(float) * eMeterTap_Count), 0);
}

INSTANTIATE_TEST_SUITE_P(Stereo, StereoLink, testing::Values(0.0f, 1.0f),
                         [](const testing::TestParamInfo<float>& info)
                         { return info.param > 0.5f ? "LinkOn" : "LinkOff"; });

TEST(Stereo, UnlinkedLeftChannelIsTheMonoChain)
{
    const std::vector<float> left = MakeTestSignal(10000, 4u), right = MakeTestSignal(10000, 11u);
    // The link must be off here, since it would mix the right channel's reduction into the left
    // and the mono chain has no such partner.
    ChainInstance mono(1, Hot(0.0f)), stereo(2, Hot(0.0f));
    mono.Process(left);
    stereo.Process(left, right);
    EXPECT_EQ(stereo.Out(0), mono.Out(0));
    for (int t : {eMeterTap_GainL, eMeterTap_InLevel, eMeterTap_OutLevel})
        EXPECT_EQ(stereo.Taps()[t], mono.Taps()[t]) << "tap " << t;
    const SDemoGain_Alg_State& s = stereo.State();
    const SDemoGain_Alg_State& m = mono.State();
    EXPECT_EQ(s.m_fEnvL, m.m_fEnvL);
    EXPECT_EQ(s.m_fSlowEnvL, m.m_fSlowEnvL);
    EXPECT_EQ(s.m_fDCOutL, m.m_fDCOutL);
    EXPECT_EQ(s.m_fClipGainL, m.m_fClipGainL);
    EXPECT_EQ(s.m_fInLevel, m.m_fInLevel);
    EXPECT_EQ(s.m_fOutLevel, m.m_fOutLevel);
    // And the mono chain leaves the right members at their reset values.
    EXPECT_EQ(m.m_fEnvR, 0.0f);
    // A gain rests at 1, not 0, so this member needs its own expected value.
    EXPECT_EQ(m.m_fClipGainR, 1.0f);
}

TEST(Stereo, SignalOnTheLeftOnly)
{
    std::vector<float> left(48000);
    // A square wave with a period of 80 samples: 0 to 39 are -0.9, 40 to 79 are 0.9, then it
    // repeats.
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = (i / 40) % 2 ? 0.9f : -0.9f;
    const std::vector<float> silence(left.size(), 0.0f);

    Settings linkOn;
    linkOn.link = 1.0f;
    ChainInstance apart(2), linked(2, linkOn);
    apart.Process(left, silence);
    linked.Process(left, silence);

    // Unlinked: the right channel sees silence and settles a hair under 0 dB.
    const SDemoGain_Alg_State& s = apart.State();
    // The tolerance is a twentieth of the value, so only -0.0000021 to -0.0000019 passes and an
    // exact zero fails.
    EXPECT_NEAR(s.m_fEnvR + s.m_fSlowEnvR, -0.000002f, 0.0000001f);
    EXPECT_NEAR(apart.Taps()[eMeterTap_GainR], 0.0000000625f, 0.000000005f);
    EXPECT_GT(apart.Taps()[eMeterTap_GainL], 0.3f);
    // ASSERT stops at the first bad sample instead of reporting up to 48000 of them.
    for (float y : apart.Out(1))
        ASSERT_EQ(y, 0.0f);

    // Linked: both channels get half the sum, so the taps are equal and show about half the reduction.
    EXPECT_EQ(linked.Taps()[eMeterTap_GainL], linked.Taps()[eMeterTap_GainR]);
    // With 0.3 on the left and almost nothing on the right, the shared value is 0.15. The right
    // channel's own share is far below the tolerance.
    EXPECT_NEAR(linked.Taps()[eMeterTap_GainL], 0.5f * apart.Taps()[eMeterTap_GainL], 0.0001f);
    // The envelopes still follow their own detectors.
    EXPECT_EQ(linked.State().m_fEnvL, s.m_fEnvL);
    EXPECT_EQ(linked.State().m_fEnvR, s.m_fEnvR);
    // Less reduction on the left makes it louder; silence on the right stays silent whatever its gain.
    double apartEnergy = 0.0, linkedEnergy = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        // Widened before multiplying, so the squares and their sum over 48000 samples do not
        // collect float rounding.
        apartEnergy += static_cast<double>(apart.Out(0)[i]) * apart.Out(0)[i];
        linkedEnergy += static_cast<double>(linked.Out(0)[i]) * linked.Out(0)[i];
    }
    EXPECT_GT(linkedEnergy, apartEnergy * 1.5);
    for (float y : linked.Out(1))
        ASSERT_EQ(y, 0.0f);
}

TEST(Stereo, SignalOnTheRightOnlyLeavesTheLevelTapsFalling)
{
    const std::vector<float> right = MakeTestSignal(24000, 7u);
    const std::vector<float> silence(right.size(), 0.0f);
    ChainInstance instance(2);
    // Both level members are expected to start from 0.1, so the first tap must already be below
    // that.
    float previous = 0.1f;
    double expected = 0.1;
    for (int block = 0; block < 3; ++block)
    {
        // Cleared so that a reading left by the previous block cannot pass for this one's.
        instance.ClearTaps();
        instance.Process(silence, right);
        // Each block multiplies the level by about 0.0169: 0.1, 0.00169, 0.0000286, 0.00000048.
        // The factor is the float 0.99983f widened, because its rounding error, raised to the
        // 24000th power and carried over three blocks, could exceed the 0.1% tolerance.
        expected *= std::pow(static_cast<double>(0.99983f), static_cast<double>(right.size()));
        EXPECT_NEAR(instance.State().m_fInLevel, expected, expected * 1e-3);
        EXPECT_NEAR(instance.State().m_fOutLevel, expected, expected * 1e-3);
        EXPECT_LT(instance.Taps()[eMeterTap_InLevel], previous);
        EXPECT_EQ(instance.Taps()[eMeterTap_OutLevel], instance.Taps()[eMeterTap_InLevel]);
        previous = instance.Taps()[eMeterTap_InLevel];
        // The right chain is working all the same.
        EXPECT_GT(instance.Taps()[eMeterTap_GainR], 0.1f);
    }
}

TEST(Stereo, SeveralInstancesInOneCallEqualOneCallEach)
{
    // Different settings here and different lengths below (600 and 1000) make any coefficient or
    // block length carried from one context to the next show up.
    const Settings settings[2] = {Settings{}, Hot(1.0f)};
    ChainInstance together0(2, settings[0]), together1(2, settings[1]);
    ChainInstance alone0(2, settings[0]), alone1(2, settings[1]);
    const std::vector<float> l0 = MakeTestSignal(600, 1u), r0 = MakeTestSignal(600, 2u);
    const std::vector<float> l1 = MakeTestSignal(1000, 3u), r1 = MakeTestSignal(1000, 4u);
    together0.Prepare(l0, r0);
    together1.Prepare(l1, r1);
    SDemoGain_Alg_Context* const contexts[] = {&together0.Context(), &together1.Context()};
    // The second argument points one past the last context, so both are processed in this single
    // call.
    DemoGain_AlgorithmProcessFunction<2, 2>(contexts, contexts + 2);
    alone0.Process(l0, r0);
    alone1.Process(l1, r1);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ(together0.Out(c), alone0.Out(c));
        EXPECT_EQ(together1.Out(c), alone1.Out(c));
    }
    EXPECT_EQ(std::memcmp(&together0.State(), &alone0.State(), sizeof(SDemoGain_Alg_State)), 0);
    EXPECT_EQ(std::memcmp(&together1.State(), &alone1.State(), sizeof(SDemoGain_Alg_State)), 0);
}

} // namespace
