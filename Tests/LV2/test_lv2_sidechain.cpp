// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The sidechain plug-ins as an LV2 host sees and drives them: their sidechain inputs in a port group of
// their own, the plain plug-ins' ports untouched, an unconnected sidechain or one that carries the input
// giving the plain plug-in's output, and a kick on the key ducking a pad.
#include "Lv2TestHost.h"

#include <gtest/gtest.h>
#include <lv2/port-groups/port-groups.h>

#include <cmath>

namespace grolt::lv2test
{
namespace
{
constexpr size_t kPeriod = 72000; // a kick every 1.5 s at 48 kHz
constexpr size_t kKick = 4800;

Channels pad(int channels, size_t frames)
{
    Channels s(static_cast<size_t>(channels), std::vector<float>(frames));
    for (int c = 0; c < channels; ++c)
        for (size_t n = 0; n < frames; ++n)
            s[size_t(c)][n] =
                0.02f * std::sin(6.2831853f * (440.0f + 110.0f * float(c)) * float(n) / 48000.0f);
    return s;
}

Channels kick(int channels, size_t frames)
{
    Channels s(size_t(channels), std::vector<float>(frames, 0.0f));
    for (auto& channel : s)
        for (size_t n = 0; n < frames; ++n)
            if (n % kPeriod < kKick)
                channel[n] = 0.9f * std::sin(6.2831853f * 60.0f * float(n % kPeriod) / 48000.0f);
    return s;
}

float peak(const std::vector<float>& s, size_t from, size_t to)
{
    float p = 0.0f;
    for (size_t i = from; i < to; ++i)
        p = std::fmax(p, std::fabs(s[i]));
    return p;
}

class Lv2Sidechain : public ::testing::TestWithParam<int>
{
protected:
    int channels = GetParam();
    std::unique_ptr<Runner> keyed()
    {
        return std::make_unique<Runner>(channels, Runner::Features::Map, 48000.0,
                                        std::vector<const LV2_Feature*>{}, true);
    }
};

TEST_P(Lv2Sidechain, TheSidechainIsAGroupOfItsOwnAfterEveryPlainPort)
{
    World& world = World::shared();
    const LilvPlugin* plain = world.plugin(pluginUri(channels));
    const LilvPlugin* sidechain = world.plugin(pluginUri(channels, true));
    ASSERT_TRUE(plain && sidechain);
    const uint32_t plainPorts = lilv_plugin_get_num_ports(plain);
    ASSERT_EQ(lilv_plugin_get_num_ports(sidechain), plainPorts + uint32_t(channels));
    // Every port of the plain plug-in sits at the same index under the same symbol.
    for (uint32_t i = 0; i < plainPorts; ++i)
        EXPECT_STREQ(
            lilv_node_as_string(lilv_port_get_symbol(plain, lilv_plugin_get_port_by_index(plain, i))),
            lilv_node_as_string(
                lilv_port_get_symbol(sidechain, lilv_plugin_get_port_by_index(sidechain, i))));
    const LilvNode* isSideChain = world.uri(LV2_CORE_PREFIX "isSideChain");
    for (uint32_t i = 0; i < plainPorts; ++i)
        EXPECT_FALSE(lilv_port_has_property(plain, lilv_plugin_get_port_by_index(plain, i), isSideChain));

    const LilvNode* groupOf = world.uri(LV2_PORT_GROUPS__group);
    const LilvNode* sideChainOf = world.uri(LV2_PORT_GROUPS__sideChainOf);
    const LilvNode* mainInput = world.uri(LV2_PORT_GROUPS__mainInput);
    LilvNodes* mains = lilv_plugin_get_value(sidechain, mainInput);
    ASSERT_EQ(lilv_nodes_size(mains), 1u);
    const LilvNode* main = lilv_nodes_get_first(mains);
    for (uint32_t i = plainPorts; i < plainPorts + uint32_t(channels); ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(sidechain, i);
        EXPECT_TRUE(lilv_port_is_a(sidechain, port, world.uri(LV2_CORE__AudioPort)));
        EXPECT_TRUE(lilv_port_is_a(sidechain, port, world.uri(LV2_CORE__InputPort)));
        EXPECT_TRUE(lilv_port_has_property(sidechain, port, isSideChain));
        EXPECT_TRUE(lilv_port_has_property(sidechain, port, world.uri(LV2_CORE__connectionOptional)));
        LilvNodes* groups = lilv_port_get_value(sidechain, port, groupOf);
        ASSERT_EQ(lilv_nodes_size(groups), 1u);
        const LilvNode* group = lilv_nodes_get_first(groups);
        EXPECT_FALSE(lilv_node_equals(group, main));
        LilvNodes* of = lilv_world_find_nodes(world.get(), group, sideChainOf, nullptr);
        ASSERT_EQ(lilv_nodes_size(of), 1u);
        EXPECT_TRUE(lilv_node_equals(lilv_nodes_get_first(of), main));
        lilv_nodes_free(of);
        lilv_nodes_free(groups);
    }
    lilv_nodes_free(mains);
}

// Unconnected (no buffer), the sidechain is no sidechain; connected to a copy of the input it gives the
// plain plug-in's samples: both bit for bit against the plain plug-in, in blocks of many lengths.
TEST_P(Lv2Sidechain, UnconnectedOrCarryingTheInputItIsThePlainPlugin)
{
    const Channels input = testSignal(channels, 30000);
    const std::vector<uint32_t> blocks = {1, 4096, 3, 17, 1000, 2, 64, 5000};
    Runner plain(channels);
    const Channels expected = plain.run(input, blocks);
    auto unconnected = keyed();
    EXPECT_TRUE(identical(unconnected->run(input, blocks), expected));
    auto same = keyed();
    same->setKey(input);
    EXPECT_TRUE(identical(same->run(input, blocks), expected));
}

// The pad ducked during each kick on the key and back by the end of each gap; a silent key under the
// kick itself as the input reduces nothing (the meter shows no reduction).
TEST_P(Lv2Sidechain, AKickOnTheKeyDucksAndASilentKeyDoesNot)
{
    const size_t frames = 2 * kPeriod;
    const Channels quiet = pad(channels, frames);
    Runner plain(channels);
    const Channels alone = plain.run(quiet, {480});
    auto ducker = keyed();
    ducker->setKey(kick(channels, frames));
    const Channels ducked = ducker->run(quiet, {480});
    for (size_t k = 0; k < 2; ++k)
        for (int c = 0; c < channels; ++c)
        {
            const size_t at = k * kPeriod;
            const std::vector<float>& a = alone[size_t(c)];
            const std::vector<float>& d = ducked[size_t(c)];
            EXPECT_LT(peak(d, at + kKick / 2, at + kKick), 0.5f * peak(a, at + kKick / 2, at + kKick));
            const size_t gapEnd = at + kPeriod;
            EXPECT_NEAR(peak(d, gapEnd - 4800, gapEnd), peak(a, gapEnd - 4800, gapEnd),
                        0.005f * peak(a, gapEnd - 4800, gapEnd));
        }

    auto silent = keyed();
    silent->setKey(Channels(size_t(channels), std::vector<float>(frames, 0.0f)));
    float largest = 0.0f;
    silent->run(
        kick(channels, frames), {480}, false, [](size_t) {},
        [&] { largest = std::fmax(largest, silent->get("GRL")); });
    EXPECT_LT(largest, 0.01f);
    float plainLargest = 0.0f;
    Runner loud(channels);
    loud.run(
        kick(channels, frames), {480}, false, [](size_t) {},
        [&] { plainLargest = std::fmax(plainLargest, loud.get("GRL")); });
    EXPECT_GT(plainLargest, 6.0f);
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereo, Lv2Sidechain, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return info.param == 1 ? std::string("Mono") : std::string("Stereo"); });
} // namespace
} // namespace grolt::lv2test
