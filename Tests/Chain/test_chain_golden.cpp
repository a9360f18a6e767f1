// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Golden answers: a fixed signal through the mono and stereo chains, hashed bit for bit (outputs, the taps
// of every block and the final state). The values were recorded once; the chain must give the same bits at
// every optimisation level, so a Debug build must pass these as well as a Release build.
#include "ChainInstance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using grolt::chaintest::ChainInstance;
using grolt::chaintest::EveryBranchSettings;
using grolt::chaintest::MakeTestSignal;
using grolt::chaintest::Settings;

// Running 64-bit FNV-1a hash. State carries over between Add calls, so a buffer fed in pieces
// hashes the same as one fed whole, but the order of the calls matters.
class Fnv1a
{
public:
    void Add(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
        {
            m_hash ^= bytes[i];
            m_hash *= 0x100000001b3ull;
        }
    }
    uint64_t Value() const { return m_hash; }

private:
    uint64_t m_hash = 0xcbf29ce484222325ull;
};

struct GoldenCase
{
    const char* name;
    int channels;
    Settings settings;
    float sampleRate;
    uint64_t expected;
    // With a key the detector listens to another signal (seeds 11 and 12 of the same material).
    bool keyed = false;
};

void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.name;
}

uint64_t RunGolden(const GoldenCase& c)
{
    constexpr int kLength = 72000;
    const std::vector<float> left = MakeTestSignal(kLength, 1u);
    const std::vector<float> right = MakeTestSignal(kLength, 6u);
    const std::vector<float> keyLeft = c.keyed ? MakeTestSignal(kLength, 11u) : std::vector<float>{};
    const std::vector<float> keyRight = c.keyed ? MakeTestSignal(kLength, 12u) : std::vector<float>{};
    ChainInstance instance(c.channels, c.settings, c.sampleRate);

    static constexpr size_t kBlockLengths[] = {64, 1, 333, 512, 4096, 17, 2048};
    Fnv1a hash;
    size_t start = 0;
    for (size_t b = 0; start < left.size(); ++b)
    {
        const size_t length = std::min(kBlockLengths[b % std::size(kBlockLengths)], left.size() - start);
        instance.ClearTaps();
        instance.Prepare(std::span<const float>(left.data() + start, length),
                         std::span<const float>(right.data() + start, length));
        if (c.keyed)
            instance.PrepareKey(std::span<const float>(keyLeft.data() + start, length),
                                std::span<const float>(keyRight.data() + start, length));
        instance.Run();
        for (int ch = 0; ch < c.channels; ++ch)
            hash.Add(instance.Out(ch).data(), length * sizeof(float));
        hash.Add(instance.Taps(), sizeof(float) * eMeterTap_Count);
        start += length;
    }
    hash.Add(&instance.State(), sizeof(SDemoGain_Alg_State));
    return hash.Value();
}

class Golden : public testing::TestWithParam<GoldenCase>
{
};

TEST_P(Golden, OutputBitsMatchTheRecordedHash)
{
    const uint64_t actual = RunGolden(GetParam());
    char text[32];
    // Printed in the form of the table's literals. The cast matches %llx, since uint64_t is
    // unsigned long on some platforms.
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(actual));
    EXPECT_EQ(actual, GetParam().expected) << GetParam().name << " now hashes to " << text;
}

INSTANTIATE_TEST_SUITE_P(
    Chain, Golden,
    testing::Values(
        GoldenCase{"MonoDefaults", 1, Settings{}, 48000.0f, 0xf97f5ad023bc950dull},
        GoldenCase{"MonoHot", 1, EveryBranchSettings(1.0f, 0.0f), 48000.0f, 0xcb17a4f1c086a53dull},
        GoldenCase{"MonoHotAt44100", 1, EveryBranchSettings(0.5f, 0.0f), 44100.0f, 0x094bb4d2ae7a85baull},
        GoldenCase{"StereoDefaults", 2, Settings{}, 48000.0f, 0x8f94de397a67fb2cull},
        GoldenCase{"StereoHotLinked", 2, EveryBranchSettings(5.0f / 7.0f, 1.0f), 48000.0f,
                   0x9aaee0d30e4380c5ull},
        GoldenCase{"StereoHotUnlinked", 2, EveryBranchSettings(0.0f, 0.0f), 96000.0f, 0x1196d0ffbabfa9e4ull},
        GoldenCase{"MonoKeyed", 1, EveryBranchSettings(0.5f, 0.0f), 48000.0f, 0x18e9c5bc627b9209ull, true},
        GoldenCase{"StereoKeyedLinked", 2, EveryBranchSettings(5.0f / 7.0f, 1.0f), 48000.0f,
                   0x749a5db4695e4745ull, true}),
    [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

} // namespace
