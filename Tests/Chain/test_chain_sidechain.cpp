// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Known answers of the sidechain, through the process functions (the kernel this processor runs): a
// steady tone ducked by a kick pattern on the key, a silent key under a loud input, and the gain curve
// measured through the key against the same signal on the input.
#include "ChainInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using grolt::chaintest::ChainInstance;
using grolt::chaintest::Settings;

constexpr float kRate = 48000.0f;
constexpr int kBlock = 480; // 10 ms

std::vector<float> Sine(int length, float frequency, float amplitude)
{
    std::vector<float> s(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        s[static_cast<size_t>(i)] =
            amplitude * std::sin(6.2831853f * frequency * static_cast<float>(i) / kRate);
    return s;
}

// The gain tap of every 10 ms block, in dB of reduction, with the key connected (or, for an empty key,
// nothing connected); both channels run the same signal.
std::vector<float> ReductionPerBlock(ChainInstance& instance, const std::vector<float>& input,
                                     const std::vector<float>& key, std::vector<float>* output = nullptr)
{
    std::vector<float> reduction;
    for (size_t start = 0; start + kBlock <= input.size(); start += kBlock)
    {
        const std::span<const float> in(input.data() + start, kBlock);
        instance.ClearTaps();
        instance.Prepare(in, in);
        if (!key.empty()) instance.PrepareKey({key.data() + start, kBlock});
        instance.Run();
        reduction.push_back(instance.Taps()[eMeterTap_GainL] * 32.0f);
        if (output) output->insert(output->end(), instance.Out(0).begin(), instance.Out(0).end());
    }
    return reduction;
}

float Peak(const std::vector<float>& s, size_t from, size_t to)
{
    float peak = 0.0f;
    for (size_t i = from; i < to; ++i)
        peak = std::fmax(peak, std::fabs(s[i]));
    return peak;
}

// A quiet pad (under the threshold on its own) keyed by a kick: 100 ms of 60 Hz near full scale every
// 1.5 s, at the default settings. During each kick the pad goes down by several dB; by the end of each gap
// it is back, within a hair, to the level it has with nothing on the key.
TEST(Sidechain, AToneIsDuckedDuringEachKickAndNotBetween)
{
    constexpr int kPeriod = 72000; // 1.5 s
    constexpr int kKick = 4800;    // 100 ms
    constexpr int kKicks = 3;
    const std::vector<float> pad = Sine(kPeriod * kKicks, 440.0f, 0.02f);
    std::vector<float> kick(pad.size(), 0.0f);
    for (int k = 0; k < kKicks; ++k)
        for (int i = 0; i < kKick; ++i)
            kick[static_cast<size_t>(k) * kPeriod + static_cast<size_t>(i)] =
                0.9f * std::sin(6.2831853f * 60.0f * static_cast<float>(i) / kRate);

    for (int channels : {1, 2})
    {
        SCOPED_TRACE(channels == 1 ? "mono" : "stereo");
        ChainInstance keyed(channels), alone(channels);
        std::vector<float> keyedOut, aloneOut;
        const std::vector<float> ducked = ReductionPerBlock(keyed, pad, kick, &keyedOut);
        const std::vector<float> plain = ReductionPerBlock(alone, pad, {}, &aloneOut);
        for (float r : plain)
            ASSERT_LT(r, 0.01f) << "the pad alone stays under the threshold";

        constexpr int kBlocksPerPeriod = kPeriod / kBlock;
        for (int k = 0; k < kKicks; ++k)
        {
            SCOPED_TRACE("kick " + std::to_string(k));
            const size_t kickStart = static_cast<size_t>(k) * kPeriod;
            // The second half of the kick: reduced by more than 6 dB, and the pad's peak with it.
            const size_t kickBlock = static_cast<size_t>(k * kBlocksPerPeriod + kKick / kBlock - 1);
            EXPECT_GT(ducked[kickBlock], 6.0f);
            const size_t half = kickStart + kKick / 2;
            EXPECT_LT(Peak(keyedOut, half, kickStart + kKick),
                      0.5f * Peak(aloneOut, half, kickStart + kKick));
            // The last 100 ms before the next kick: no reduction left to speak of, the pad as without a key.
            const size_t gapBlock = static_cast<size_t>((k + 1) * kBlocksPerPeriod - 1);
            EXPECT_LT(ducked[gapBlock], 0.05f);
            const size_t gapEnd = kickStart + kPeriod;
            EXPECT_NEAR(Peak(keyedOut, gapEnd - 4800, gapEnd), Peak(aloneOut, gapEnd - 4800, gapEnd),
                        0.005f * Peak(aloneOut, gapEnd - 4800, gapEnd));
        }
    }
}

// A loud input under a silent key is not reduced at all, in mono and in both channels of stereo, linked
// or not, with the detector filters on or off: the key alone decides.
TEST(Sidechain, ASilentKeyGivesNoReduction)
{
    const std::vector<float> loud = Sine(48000, 220.0f, 0.9f);
    const std::vector<float> silence(loud.size(), 0.0f);
    for (int channels : {1, 2})
        for (float filters : {0.0f, 1.0f})
        {
            Settings s;
            s.hp = filters;
            s.band = filters;
            s.link = channels == 2 ? 1.0f - filters : 0.0f;
            ChainInstance keyed(channels, s), plain(channels, s);
            const std::vector<float> reduction = ReductionPerBlock(keyed, loud, silence);
            EXPECT_GT(ReductionPerBlock(plain, loud, {}).back(), 6.0f)
                << "the same input on its own is reduced";
            for (size_t b = 0; b < reduction.size(); ++b)
                ASSERT_LT(reduction[b], 1e-4f)
                    << channels << " channels, filters " << filters << ", block " << b;
            EXPECT_LT(keyed.Taps()[eMeterTap_GainR] * 32.0f, 1e-4f);
        }
}

// The gain curve through the key is the gain curve through the input: for key levels from well under the
// threshold to full scale the settled reduction is the very value the plain chain reaches with that
// signal on its input (the reduction depends on the detector's signal only, whatever the input carries),
// it grows with the level, and it is nothing under the threshold (a sine's peak about 12 dB under full
// scale: the detector's level estimate is about 3.3 d^2 there).
TEST(Sidechain, TheStaticCurveMeasuredThroughTheKey)
{
    const std::vector<float> pad = Sine(48000, 440.0f, 0.05f);
    float previous = -1.0f;
    for (float levelDB : {-40.0f, -20.0f, -14.0f, -11.0f, -8.0f, -5.0f, -2.0f, 0.0f})
    {
        SCOPED_TRACE("key at " + std::to_string(levelDB) + " dB");
        const std::vector<float> tone = Sine(48000, 1000.0f, std::pow(10.0f, levelDB / 20.0f));
        for (int channels : {1, 2})
        {
            ChainInstance keyed(channels), plain(channels);
            const std::vector<float> throughKey = ReductionPerBlock(keyed, pad, tone);
            const std::vector<float> throughInput = ReductionPerBlock(plain, tone, {});
            ASSERT_EQ(throughKey, throughInput);
            if (channels == 2) continue;
            const float settled = throughKey.back();
            if (levelDB < -12.0f)
                EXPECT_LT(settled, 1e-4f);
            else
                EXPECT_GT(settled, previous + 0.5f);
            previous = settled;
        }
    }
}

} // namespace
