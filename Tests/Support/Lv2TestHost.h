// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// A small LV2 host on liblilv for the checks: loads our bundle into a world of its own,
// maps URIDs, instantiates a plug-in with or without features and runs it on buffers the
// test owns, whole or in place, in blocks of any lengths.
#pragma once

#include "BitCompare.h"
#include "PortLayout.h"
#include "PluginTable.h"
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace grolt::lv2test
{
// The build's GROLT_LV2_URI_PREFIX.
inline const std::string kUriPrefix = GROLT_LV2_URI_PREFIX;

inline std::string pluginUri(int channels, bool sideChain = false)
{
    return kUriPrefix + (channels == 1 ? "mono" : "stereo") + (sideChain ? "-sidechain" : "");
}

// URIDs for the plug-in and for lilv's state code.
class UridMap
{
public:
    UridMap()
    {
        mMap.handle = this;
        mMap.map = [](LV2_URID_Map_Handle handle, const char* uri)
        { return static_cast<UridMap*>(handle)->map(uri); };
        mUnmap.handle = this;
        mUnmap.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid)
        { return static_cast<UridMap*>(handle)->unmap(urid); };
        mMapFeature = {LV2_URID__map, &mMap};
        mUnmapFeature = {LV2_URID__unmap, &mUnmap};
    }
    UridMap(const UridMap&) = delete;
    UridMap& operator=(const UridMap&) = delete;

    LV2_URID map(const char* uri)
    {
        auto [it, inserted] = mIds.emplace(uri, LV2_URID(mUris.size() + 1));
        if (inserted) mUris.push_back(uri);
        return it->second;
    }
    const char* unmap(LV2_URID urid) const
    {
        return urid >= 1 && urid <= mUris.size() ? mUris[urid - 1].c_str() : nullptr;
    }

    LV2_URID_Map* mapInterface() { return &mMap; }
    LV2_URID_Unmap* unmapInterface() { return &mUnmap; }
    const LV2_Feature* mapFeature() const { return &mMapFeature; }
    const LV2_Feature* unmapFeature() const { return &mUnmapFeature; }

private:
    std::map<std::string, LV2_URID> mIds;
    std::vector<std::string> mUris;
    LV2_URID_Map mMap{};
    LV2_URID_Unmap mUnmap{};
    LV2_Feature mMapFeature{};
    LV2_Feature mUnmapFeature{};
};

class World
{
public:
    World()
    {
        mWorld = lilv_world_new();
        LilvNode* bundle =
            lilv_new_file_uri(mWorld, nullptr, (std::string(GROLT_LV2_BUNDLE_DIR) + "/").c_str());
        lilv_world_load_bundle(mWorld, bundle);
        lilv_node_free(bundle);
    }
    ~World()
    {
        mNodes.clear();
        lilv_world_free(mWorld);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    LilvWorld* get() const { return mWorld; }
    const LilvPlugin* plugin(const std::string& uri) const
    {
        LilvNode* node = lilv_new_uri(mWorld, uri.c_str());
        const LilvPlugin* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(mWorld), node);
        lilv_node_free(node);
        return found;
    }
    // A URI node that lives as long as the world.
    const LilvNode* uri(const std::string& text)
    {
        auto& node = mNodes[text];
        if (!node) node.reset(lilv_new_uri(mWorld, text.c_str()));
        return node.get();
    }

    // One world for the whole test program.
    static World& shared()
    {
        static World world;
        return world;
    }

private:
    struct NodeFree
    {
        void operator()(LilvNode* node) const { lilv_node_free(node); }
    };
    LilvWorld* mWorld = nullptr;
    std::map<std::string, std::unique_ptr<LilvNode, NodeFree>> mNodes;
};

using grolt::test::Channels;

// One instance with its control values; audio goes through run().
class Runner
{
public:
    enum class Features
    {
        Map,  // urid:map and urid:unmap, as most hosts give
        None, // a NULL features array, as lv2apply and ecasound give
    };

    // `extra`: features offered besides the map, with Features::Map. sideChain: the plug-in with
    // sidechain inputs, which run() leaves unconnected until setKey gives them a key.
    Runner(int channels, Features features = Features::Map, double sampleRate = 48000.0,
           const std::vector<const LV2_Feature*>& extra = {}, bool sideChain = false)
        : mWorld(World::shared()), mChannels(channels)
    {
        mPlugin = mWorld.plugin(pluginUri(channels, sideChain));
        if (!mPlugin) throw std::runtime_error("plug-in not found: " + pluginUri(channels, sideChain));
        mFeatureList = {mMap.mapFeature(), mMap.unmapFeature()};
        mFeatureList.insert(mFeatureList.end(), extra.begin(), extra.end());
        mFeatureList.push_back(nullptr);
        mInstance = lilv_plugin_instantiate(mPlugin, sampleRate,
                                            features == Features::Map ? mFeatureList.data() : nullptr);
        if (!mInstance) throw std::runtime_error("instantiate failed");
        const uint32_t ports = lilv_plugin_get_num_ports(mPlugin);
        mValues.assign(ports, 0.0f);
        std::vector<float> defaults(ports, NAN);
        lilv_plugin_get_port_ranges_float(mPlugin, nullptr, nullptr, defaults.data());
        for (uint32_t i = 0; i < ports; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index(mPlugin, i);
            mSymbols[lilv_node_as_string(lilv_port_get_symbol(mPlugin, port))] = i;
            const bool audio = lilv_port_is_a(mPlugin, port, mWorld.uri(LV2_CORE__AudioPort));
            const bool input = lilv_port_is_a(mPlugin, port, mWorld.uri(LV2_CORE__InputPort));
            const bool key = lilv_port_has_property(mPlugin, port, mWorld.uri(LV2_CORE_PREFIX "isSideChain"));
            if (audio)
                (key ? mSideChainIn : input ? mAudioIn : mAudioOut).push_back(i);
            else
            {
                mValues[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port(mInstance, i, &mValues[i]);
            }
        }
        lilv_instance_activate(mInstance);
    }
    ~Runner()
    {
        if (mInstance)
        {
            lilv_instance_deactivate(mInstance);
            lilv_instance_free(mInstance);
        }
    }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // A port value, as a host writes it.
    void set(const std::string& symbol, float value) { mValues.at(index(symbol)) = value; }
    // A parameter's normalized value, written to its port in the port's units through the
    // plug-in's own mapping. A port the variant lacks (the mono plug-in's link switch) is skipped.
    void setNormalized(const std::string& symbol, double normalized)
    {
        if (hasPort(symbol)) set(symbol, portValue(symbol, normalized));
    }
    // What the port of a parameter shows for a normalized value.
    static float portValue(const std::string& symbol, double normalized)
    {
        grolt::lv2::Port port;
        port.kind = grolt::lv2::PortKind::Parameter;
        port.parameterID = symbol;
        port.unit = grolt::testsupport::PluginUnit(
            std::string(GROLT_LV2_BUNDLE_DIR) + "/" + GROLT_LV2_MODULE_BUNDLE, symbol);
        return grolt::lv2::normalizedToPort(port, normalized);
    }
    float get(const std::string& symbol) const { return mValues.at(index(symbol)); }
    uint32_t index(const std::string& symbol) const
    {
        const auto it = mSymbols.find(symbol);
        if (it == mSymbols.end()) throw std::runtime_error("no port " + symbol);
        return it->second;
    }
    bool hasPort(const std::string& symbol) const { return mSymbols.count(symbol) != 0; }

    // Runs the input through in blocks whose lengths cycle through `blocks`. In place: the
    // output ports get the input buffers. The callbacks run around every block.
    template <typename BeforeBlock, typename AfterBlock>
    Channels run(const Channels& input, const std::vector<uint32_t>& blocks, bool inPlace,
                 BeforeBlock beforeBlock, AfterBlock afterBlock)
    {
        const size_t frames = input.front().size();
        Channels in = input;
        Channels out(size_t(mChannels), std::vector<float>(frames, 0.0f));
        size_t done = 0;
        for (size_t b = 0; done < frames; ++b)
        {
            const auto n = uint32_t(std::min<size_t>(blocks[b % blocks.size()], frames - done));
            beforeBlock(done);
            for (int c = 0; c < mChannels; ++c)
            {
                lilv_instance_connect_port(mInstance, mAudioIn[size_t(c)], in[size_t(c)].data() + done);
                lilv_instance_connect_port(mInstance, mAudioOut[size_t(c)],
                                           (inPlace ? in : out)[size_t(c)].data() + done);
            }
            for (size_t c = 0; c < mSideChainIn.size(); ++c)
                lilv_instance_connect_port(mInstance, mSideChainIn[c],
                                           mKey.empty() ? nullptr : mKey[c].data() + done);
            lilv_instance_run(mInstance, n);
            afterBlock();
            done += n;
        }
        return inPlace ? in : out;
    }
    template <typename BeforeBlock>
    Channels run(const Channels& input, const std::vector<uint32_t>& blocks, bool inPlace,
                 BeforeBlock beforeBlock)
    {
        return run(input, blocks, inPlace, beforeBlock, [] {});
    }
    Channels run(const Channels& input, const std::vector<uint32_t>& blocks = {512}, bool inPlace = false)
    {
        return run(input, blocks, inPlace, [](size_t) {});
    }

    const LV2_State_Interface* state() const
    {
        return static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(mInstance, LV2_STATE__interface));
    }
    LV2_Handle handle() const { return lilv_instance_get_handle(mInstance); }
    const LV2_Descriptor* descriptor() const { return lilv_instance_get_descriptor(mInstance); }
    LilvInstance* instance() const { return mInstance; }
    const LilvPlugin* plugin() const { return mPlugin; }
    UridMap& urids() { return mMap; }
    const LV2_Feature* const* features() const { return mFeatureList.data(); }
    int channels() const { return mChannels; }
    // The key for the sidechain inputs from the next run() on, as long as its input; none: unconnected.
    void setKey(Channels key) { mKey = std::move(key); }
    const std::vector<uint32_t>& sideChainPorts() const { return mSideChainIn; }
    std::vector<float>& values() { return mValues; }

private:
    World& mWorld;
    int mChannels;
    UridMap mMap;
    std::vector<const LV2_Feature*> mFeatureList;
    const LilvPlugin* mPlugin = nullptr;
    LilvInstance* mInstance = nullptr;
    std::vector<float> mValues;
    std::map<std::string, uint32_t> mSymbols;
    std::vector<uint32_t> mAudioIn;
    std::vector<uint32_t> mAudioOut;
    std::vector<uint32_t> mSideChainIn;
    Channels mKey;
};

// Bursts of tone and noise at falling levels with a silent gap, different on each channel.
inline Channels testSignal(int channels, size_t frames, uint32_t seed = 1)
{
    const float levels[] = {0.98f, 0.6f, 0.25f, 0.05f, 0.0f, 0.8f};
    constexpr size_t kBurst = 3000;
    Channels signal(static_cast<size_t>(channels), std::vector<float>(frames));
    uint32_t noise = seed;
    for (size_t n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
        {
            const size_t t = n + size_t(c) * kBurst / 3;
            const float level = levels[(t / kBurst) % 6];
            noise = noise * 1664525u + 1013904223u;
            const float white = float(int32_t(noise >> 8) - (1 << 23)) / float(1 << 23);
            const float tone = std::sin(0.0144f * float(c + 1) * float(n));
            signal[size_t(c)][n] =
                level * std::exp(-float(t % kBurst) * 0.0004f) * (0.7f * tone + 0.3f * white);
        }
    return signal;
}

using grolt::test::firstDifference;
using grolt::test::identical;
} // namespace grolt::lv2test
