// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Cost of one call of N frames, for N from 1 to 4096, mono and stereo, fitted as a fixed part per call
// plus a part per frame: the chain alone (the process function on one context, as the chain's tests
// drive it), our host's whole block cycle (Instance::process: pending automation, coefficient
// generation, packet delivery, the taps, the process function), with the plug-in module loaded as the
// host loads it, and the LV2 binary's run() (its controls, bypass fade, block cycle and meter ports),
// loaded through its descriptor as an LV2 host loads it, every control port at its default. Each figure is
// the median over many calls of the best of several passes; the machine is shared, so read the fit, not
// single rows. Instruction counts of the chain alone: block-cost.sh.
#include "ChainInstance.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"

#include "PortLayout.h"

#include <CLI/CLI.hpp>
#include <dlfcn.h>
#include <lv2/core/lv2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// Nanoseconds of one call: the best over passes of the mean over the calls of one pass (a pass is
// enough calls for some 20 ms of work, so the clock's own cost does not count).
double NsPerCall(const std::function<void()>& call, int frames, int passes)
{
    const int calls = std::max(16, 960000 / std::max(frames, 1) / 10);
    for (int i = 0; i < calls / 4; ++i)
        call();
    double best = 1e30;
    for (int p = 0; p < passes; ++p)
    {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i)
            call();
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / calls;
        best = std::min(best, ns);
    }
    return best;
}

// One instance of the LV2 plug-in, every port connected: controls at their defaults, meters and
// latency into scratch values, audio in and out in separate buffers.
class Lv2Instance
{
public:
    Lv2Instance(void* library, const std::string& bundle, int channels, const grolt::lv2::Layout& layout,
                const std::vector<float>& input, int frames)
    {
        using DescriptorFunction = const LV2_Descriptor* (*)(uint32_t);
        const auto entry = reinterpret_cast<DescriptorFunction>(dlsym(library, "lv2_descriptor"));
        if (!entry) throw std::runtime_error("the LV2 binary exports no lv2_descriptor");
        const std::string uri = std::string(grolt::lv2::kUriPrefix) + (channels == 1 ? "mono" : "stereo");
        for (uint32_t i = 0; const LV2_Descriptor* d = entry(i); ++i)
            if (uri == d->URI) mDescriptor = d;
        if (!mDescriptor) throw std::runtime_error("the LV2 binary has no plug-in " + uri);
        const LV2_Feature* const features[] = {nullptr};
        mHandle = mDescriptor->instantiate(mDescriptor, 48000.0, (bundle + "/").c_str(), features);
        if (!mHandle) throw std::runtime_error("the LV2 plug-in did not instantiate");
        mControls.resize(layout.ports.size());
        mAudio.resize(layout.ports.size());
        for (const grolt::lv2::Port& port : layout.ports)
        {
            void* data = &mControls[port.index];
            mControls[port.index] = port.defaultValue;
            if (port.isAudio())
            {
                mAudio[port.index].assign(static_cast<size_t>(frames), 0.0f);
                if (port.kind == grolt::lv2::PortKind::AudioIn)
                    std::copy_n(input.begin() + port.channel * 131, frames, mAudio[port.index].begin());
                data = mAudio[port.index].data();
            }
            mDescriptor->connect_port(mHandle, port.index, data);
        }
        if (mDescriptor->activate) mDescriptor->activate(mHandle);
    }
    ~Lv2Instance()
    {
        if (mDescriptor->deactivate) mDescriptor->deactivate(mHandle);
        mDescriptor->cleanup(mHandle);
    }
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;

    void run(uint32_t frames) { mDescriptor->run(mHandle, frames); }

private:
    const LV2_Descriptor* mDescriptor = nullptr;
    LV2_Handle mHandle = nullptr;
    std::vector<float> mControls;
    std::vector<std::vector<float>> mAudio;
};

// Two calls timed pass by pass in turn (each figure the best of its passes), so that a change in
// the machine's load or clock during the measurement reaches both alike.
std::pair<double, double> NsPerCallSideBySide(const std::function<void()>& first, int firstFrames,
                                              const std::function<void()>& second, int secondFrames,
                                              int passes)
{
    double bestFirst = 1e30;
    double bestSecond = 1e30;
    for (int p = 0; p < passes; ++p)
    {
        bestFirst = std::min(bestFirst, NsPerCall(first, firstFrames, 1));
        bestSecond = std::min(bestSecond, NsPerCall(second, secondFrames, 1));
    }
    return {bestFirst, bestSecond};
}

struct Fit
{
    double fixed;
    double perFrame;
};

// Least squares of relative errors (each point weighted by 1 / y^2): every block length counts alike,
// so the long blocks' noise does not swamp the fixed part, which only the short blocks show.
Fit LeastSquares(const std::vector<int>& n, const std::vector<double>& y)
{
    double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < n.size(); ++i)
    {
        const double w = 1.0 / (y[i] * y[i]);
        sw += w;
        sx += w * n[i];
        sy += w * y[i];
        sxx += w * static_cast<double>(n[i]) * n[i];
        sxy += w * n[i] * y[i];
    }
    const double b = (sw * sxy - sx * sy) / (sw * sxx - sx * sx);
    return {(sy - b * sx) / sw, b};
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Cost of one call of N frames: the chain alone and the host's block cycle"};
    std::string bundle = GROLT_BUNDLE_DIR;
    int passes = 5;
    std::string lv2Bundle = GROLT_LV2_BUNDLE_DIR;
    app.add_option("--bundle", bundle, "the plug-in bundle");
    app.add_option("--lv2-bundle", lv2Bundle, "the LV2 bundle");
    app.add_option("--passes", passes, "timed passes per figure; the best counts")->check(CLI::Range(1, 100));
    std::vector<int> blocks = {1, 2, 4, 8, 16, 32, 64, 128, 256, 1024, 4096};
    app.add_option("--blocks", blocks, "the block lengths (for a profile of one length, say)")
        ->check(CLI::Range(1, 4096));
    std::vector<int> channelCounts = {1, 2};
    app.add_option("--channels", channelCounts, "1, 2 or both")->check(CLI::Range(1, 2));
    int instances = 8;
    app.add_option("--instances", instances, "instances run in turn against one alone (0: none)")
        ->check(CLI::Range(0, 64));
    bool sidechain = false;
    app.add_flag(
        "--sidechain", sidechain,
        "the chain and the host cycle with a key on the sidechain (another stretch of the material); "
        "the LV2 column stays the plain plug-in's");
    CLI11_PARSE(app, argc, argv);

    const std::vector<float> material = grolt::chaintest::MakeTestSignal(4096 + 131, 3u);
    const std::span<const float> left(material.data(), 4096), right(material.data() + 131, 4096);
    const std::span<const float> keyLeft(material.data() + 67, 4096), keyRight(material.data() + 97, 4096);

    grolt::host::Module module(bundle);
    const std::string lv2Binary = lv2Bundle + "/" + grolt::lv2::kBinaryName;
    void* lv2Library = dlopen(lv2Binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lv2Library)
    {
        std::fprintf(stderr, "cannot load %s: %s\n", lv2Binary.c_str(), dlerror());
        return 1;
    }
    for (int channels : channelCounts)
    {
        std::printf("\n%s, default settings%s\n\n", channels == 1 ? "mono" : "stereo",
                    sidechain ? ", keyed by the sidechain" : "");
        std::printf("| frames per call | chain ns per call | chain ns per frame | host cycle ns per call | "
                    "host cycle ns per frame | LV2 run() ns per call | LV2 run() ns per frame |\n"
                    "|---|---|---|---|---|---|---|\n");
        std::vector<double> chain, host, lv2;
        for (int n : blocks)
        {
            grolt::chaintest::ChainInstance instance(channels);
            instance.Prepare(left.first(static_cast<size_t>(n)), right.first(static_cast<size_t>(n)));
            if (sidechain)
                instance.PrepareKey(keyLeft.first(static_cast<size_t>(n)),
                                    keyRight.first(static_cast<size_t>(n)));
            chain.push_back(NsPerCall([&instance] { instance.Run(); }, n, passes));

            grolt::host::Instance hostInstance(module.effect(),
                                               grolt::host::chooseComponent(module.effect(), channels),
                                               48000.0f, 4096, module.keepAlive());
            for (int c = 0; c < channels; ++c)
                std::copy_n((c == 0 ? left : right).data(), n, hostInstance.input(c));
            if (sidechain)
            {
                hostInstance.connectSideChain(true);
                for (int c = 0; c < channels; ++c)
                    std::copy_n((c == 0 ? keyLeft : keyRight).data(), n, hostInstance.sideChainInput(c));
            }
            host.push_back(NsPerCall([&hostInstance, n] { hostInstance.process(n); }, n, passes));

            const grolt::lv2::Layout layout = grolt::lv2::makeLayout(hostInstance);
            Lv2Instance plugin(lv2Library, lv2Bundle, channels, layout, material, n);
            lv2.push_back(NsPerCall([&plugin, n] { plugin.run(static_cast<uint32_t>(n)); }, n, passes));
            std::printf("| %d | %.1f | %.2f | %.1f | %.2f | %.1f | %.2f |\n", n, chain.back(),
                        chain.back() / n, host.back(), host.back() / n, lv2.back(), lv2.back() / n);
        }
        if (blocks.size() < 2) continue;
        const Fit c = LeastSquares(blocks, chain), h = LeastSquares(blocks, host),
                  l = LeastSquares(blocks, lv2);
        std::printf(
            "\nfitted: chain %.0f ns per call + %.2f ns per frame; host cycle %.0f ns per call + %.2f ns "
            "per frame (the cycle's own part: %.0f ns per call); LV2 run() %.0f ns per call + %.2f ns per "
            "frame (its own part beyond the cycle: %.0f ns per call)\n",
            c.fixed, c.perFrame, h.fixed, h.perFrame, h.fixed - c.fixed, l.fixed, l.perFrame,
            l.fixed - h.fixed);
    }

    // Several instances in one process, as a host runs the tracks of one session: each in turn gets its
    // block, and eight together should cost no more than eight times one (nothing shared between them
    // but the module's tables).
    const int kInstances = instances;
    if (kInstances > 0)
        std::printf("\n%d LV2 instances in turn, one block each, against one instance alone (ns per block of "
                    "one instance)\n\n| channels | frames per call | one alone | each of %d | ratio |\n"
                    "|---|---|---|---|---|\n",
                    kInstances, kInstances);
    for (int channels : kInstances > 0 ? channelCounts : std::vector<int>{})
        for (int n : {16, 32, 64, 256})
        {
            grolt::host::Instance layoutSource(module.effect(),
                                               grolt::host::chooseComponent(module.effect(), channels),
                                               48000.0f, 4096, module.keepAlive());
            const grolt::lv2::Layout layout = grolt::lv2::makeLayout(layoutSource);
            std::vector<std::unique_ptr<Lv2Instance>> plugins;
            for (int i = 0; i < kInstances; ++i)
                plugins.push_back(
                    std::make_unique<Lv2Instance>(lv2Library, lv2Bundle, channels, layout, material, n));
            const auto frames = static_cast<uint32_t>(n);
            const auto [one, all] = NsPerCallSideBySide([&plugins, frames] { plugins[0]->run(frames); }, n,
                                                        [&plugins, frames]
                                                        {
                                                            for (const auto& plugin : plugins)
                                                                plugin->run(frames);
                                                        },
                                                        n * kInstances, passes);
            std::printf("| %d | %d | %.1f | %.1f | %.2f |\n", channels, n, one, all / kInstances,
                        all / kInstances / one);
        }

    // The same in our host, the instances in one process group: one call of the process function
    // takes all their contexts, against one instance's own cycle.
    if (kInstances > 0)
        std::printf(
            "\n%d instances in one process group of our host, one call for all, against one instance "
            "alone (ns per block of one instance)\n\n| channels | frames per call | one alone | each of %d "
            "| ratio |\n|---|---|---|---|---|\n",
            kInstances, kInstances);
    for (int channels : kInstances > 0 ? channelCounts : std::vector<int>{})
        for (int n : {16, 32, 64, 256})
        {
            std::vector<std::unique_ptr<grolt::host::Instance>> members;
            std::vector<grolt::host::Instance*> pointers;
            for (int i = 0; i < kInstances; ++i)
            {
                members.push_back(std::make_unique<grolt::host::Instance>(
                    module.effect(), grolt::host::chooseComponent(module.effect(), channels), 48000.0f, 4096,
                    module.keepAlive()));
                for (int c = 0; c < channels; ++c)
                    std::copy_n((c == 0 ? left : right).data(), n, members.back()->input(c));
                pointers.push_back(members.back().get());
            }
            grolt::host::ProcessGroup group(pointers);
            const auto [one, all] =
                NsPerCallSideBySide([&members, n] { members[0]->process(n); }, n,
                                    [&group, n] { group.process(n); }, n * kInstances, passes);
            std::printf("| %d | %d | %.1f | %.1f | %.2f |\n", channels, n, one, all / kInstances,
                        all / kInstances / one);
        }
    dlclose(lv2Library);
    return 0;
}
