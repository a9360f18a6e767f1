// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// grolt-soak: a long run of the plug-in module as a busy session would use it. Several stereo
// instances run in one process group on generated program material, with random automation
// every few blocks, random block lengths, chunk saves and restores between the instances, and
// an editor window on the first instance whose controls are dragged and clicked while its timer
// ticks. It checks that finite input never gives non-finite output, that a restored chunk
// compares equal and saves again to the same bytes, and that memory stays flat: the peak
// resident size of the last minute of audio may not pass that of the first by more than a
// small margin.
#include "PluginLoader.h"
#include "AAX_IEffectGUI.h"
#include "grolt/host/EditorWindow.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"
#include "grolt/host/Result.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using namespace grolt::host;

struct Options
{
    double minutes = 60.0;
    int instances = 4;
    int sampleRate = 48000;
    int32_t maxBlock = 1024;
    uint64_t seed = 1;
    std::string plugin;
    bool memoryCheck = true;
    // Allowed growth of the last minute's peak resident size over the first minute's.
    double marginKiB = 1024.0;
};

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Program material for one instance, made as it goes: a bass tone and a mid tone under noise
// bursts with decays, loud and quiet sections, now and then a stretch of digital silence.
class Program
{
public:
    explicit Program(uint32_t seed, float sampleRate)
        : mNoise(seed * 2654435761u + 1u), mRate(sampleRate), mBass(55.0f + float(seed % 7) * 11.0f),
          mMid(440.0f + float(seed % 5) * 97.0f)
    {
    }

    void fill(float* left, float* right, int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i, ++mFrame)
        {
            const long long second = mFrame / (long long)mRate;
            // Every 23rd second is silent, every 7th quiet, the rest loud.
            const float section = second % 23 == 22 ? 0.0f : (second % 7 == 3 ? 0.03f : 0.9f);
            const long long burst = (long long)(mRate * 0.25f);
            const float decay = std::exp(-float(mFrame % burst) / (0.04f * mRate));
            mPhaseBass += mBass / mRate;
            mPhaseMid += mMid / mRate;
            mPhaseBass -= std::floor(mPhaseBass);
            mPhaseMid -= std::floor(mPhaseMid);
            const float bass = std::sin(6.2831853f * mPhaseBass);
            const float mid = std::sin(6.2831853f * mPhaseMid);
            const float l = 0.5f * bass + 0.2f * mid + 0.3f * decay * white();
            const float r = 0.45f * bass + 0.25f * mid + 0.3f * decay * white();
            left[i] = section * l;
            right[i] = section * r;
        }
    }

private:
    float white()
    {
        mNoise = mNoise * 1664525u + 1013904223u;
        return float(int32_t(mNoise >> 8) - (1 << 23)) / float(1 << 23);
    }

    uint32_t mNoise;
    float mRate;
    float mBass;
    float mMid;
    float mPhaseBass = 0.0f;
    float mPhaseMid = 0.0f;
    long long mFrame = 0;
};

// Where the editor's controls are, in view coordinates: the middle of each knob (80 x 80), of
// each switch (40 x 24), and the ratio switch's row of eight positions.
struct Knob
{
    double x, y;
};
constexpr Knob kKnobs[] = {{64, 96}, {644, 96}, {309, 96}, {449, 96}, {64, 248}, {644, 248}};
constexpr Knob kSwitches[] = {{181, 89}, {232, 89}, {569, 147}, {569, 84}, {569, 236}, {181, 144}};
constexpr double kRatioLeft = 233.0, kRatioWidth = 304.0, kRatioY = 249.0;

struct Counts
{
    long long blocks = 0;
    long long frames = 0;
    long long automation = 0;
    long long saves = 0;
    long long restores = 0;
    long long presses = 0;
    long long drags = 0;
    long long releases = 0;
    long long clicks = 0;
    long long ticks = 0;
    long long editorUpdates = 0;
    long long nonFinite = 0;
    long long chunkMismatches = 0;
};

int run(const Options& options)
{
    const auto wallStart = std::chrono::steady_clock::now();
    Module module(options.plugin.empty() ? grolt::tool::defaultPluginPath()
                                         : std::filesystem::path(options.plugin));
    const EffectDescription& effect = module.effect();
    const ComponentDescription& component = chooseComponent(effect, 2);
    const float rate = float(options.sampleRate);

    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<Instance*> members;
    std::vector<Program> programs;
    for (int i = 0; i < options.instances; ++i)
    {
        instances.push_back(
            std::make_unique<Instance>(effect, component, rate, options.maxBlock, module.keepAlive()));
        members.push_back(instances.back().get());
        programs.emplace_back(uint32_t(i + 1), rate);
    }
    ProcessGroup group(members);
    const std::vector<ParameterInfo> parameters = instances.front()->parameterList();

    // The editor on the first instance. Values the host applies reach it through the listener,
    // which only marks them (it runs inside the block cycle); the window thread then tells the
    // editor, as a host does.
    Instance& edited = *instances.front();
    auto createGui = reinterpret_cast<AAX_IEffectGUI* (*)()>(effect.procPtr(kAAX_ProcPtrID_Create_EffectGUI));
    if (!createGui) throw HostError("the plug-in registers no editor");
    std::unique_ptr<AAX_IEffectGUI> gui(createGui());
    if (!gui) throw HostError("the editor factory returned nothing");
    EditorWindow::Options windowOptions;
    windowOptions.installTickSource =
        reinterpret_cast<ACFSetTickSourceProc>(module.symbol("ACFSetTickSource"));
    EditorWindow window(*gui, edited.parameters(), windowOptions);
    if (window.open() != AAX_SUCCESS) throw HostError("the editor did not open");
    std::array<std::atomic<bool>, 32> changed{};
    edited.automation().setListener(
        [&changed, &parameters](std::string_view id, double)
        {
            for (size_t i = 0; i < parameters.size() && i < changed.size(); ++i)
                if (parameters[i].id == id) changed[i].store(true, std::memory_order_relaxed);
        });

    std::mt19937_64 random(options.seed);
    const auto chance = [&](double p)
    { return std::uniform_real_distribution<double>(0.0, 1.0)(random) < p; };
    const auto pick = [&](size_t n)
    { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
    const int32_t blockChoices[] = {1, 2, 31, 64, 128, 256, 512, 1000, options.maxBlock};

    Counts counts;
    const long long totalFrames = (long long)std::llround(options.minutes * 60.0 * rate);
    const long long minuteFrames = (long long)rate * 60;
    std::vector<long> minutePeaks;
    long peakThisMinute = 0;
    long long nextAutomation = 0;
    long long nextChunk = (long long)(rate * 2);
    long long nextTick = 0;
    long long nextRss = 0;
    int gestureBlocks = 0; // drags left in the current knob gesture
    Knob gestureAt{};
    double gestureY = 0.0;

    while (counts.frames < totalFrames)
    {
        const int32_t n = int32_t(
            std::min<long long>(blockChoices[pick(std::size(blockChoices))], totalFrames - counts.frames));
        // Automation: a few values every few blocks, on any instance.
        if (counts.blocks >= nextAutomation)
        {
            const size_t events = 1 + pick(3);
            for (size_t e = 0; e < events; ++e)
            {
                Instance& target = *instances[pick(instances.size())];
                const ParameterInfo& parameter = parameters[pick(parameters.size())];
                // Mostly in range; now and then past the ends, as a careless host might send.
                const double value = chance(0.05) ? std::uniform_real_distribution<double>(-1.0, 2.0)(random)
                                                  : std::uniform_real_distribution<double>(0.0, 1.0)(random);
                target.automate(parameter.id, value);
                ++counts.automation;
            }
            nextAutomation = counts.blocks + 1 + static_cast<long long>(pick(8));
        }

        for (size_t i = 0; i < instances.size(); ++i)
            programs[i].fill(instances[i]->input(0), instances[i]->input(1), n);
        group.process(n);
        for (const auto& instance : instances)
            for (int c = 0; c < 2; ++c)
            {
                const float* out = instance->output(c);
                for (int32_t k = 0; k < n; ++k)
                    if (!std::isfinite(out[k])) ++counts.nonFinite;
            }
        ++counts.blocks;
        counts.frames += n;

        for (size_t i = 0; i < parameters.size() && i < changed.size(); ++i)
            if (changed[i].exchange(false, std::memory_order_relaxed))
            {
                window.parameterUpdated(parameters[i].id);
                ++counts.editorUpdates;
            }

        // The editor: its timer about every 30 ms of audio, and a gesture now and then.
        if (counts.frames >= nextTick)
        {
            window.tick(30);
            ++counts.ticks;
            nextTick = counts.frames + (long long)(rate * 0.03f);
            if (gestureBlocks > 0)
            {
                gestureY += std::uniform_real_distribution<double>(-12.0, 12.0)(random);
                window.drag(gestureAt.x, gestureY);
                ++counts.drags;
                if (--gestureBlocks == 0)
                {
                    window.release(gestureAt.x, gestureY);
                    ++counts.releases;
                }
            }
            else if (chance(0.2))
            {
                const double kind = std::uniform_real_distribution<double>(0.0, 1.0)(random);
                if (kind < 0.6)
                {
                    gestureAt = kKnobs[pick(std::size(kKnobs))];
                    gestureY = gestureAt.y;
                    window.press(gestureAt.x, gestureY);
                    ++counts.presses;
                    gestureBlocks = 1 + int(pick(6));
                }
                else if (kind < 0.9)
                {
                    const Knob at = kSwitches[pick(std::size(kSwitches))];
                    window.click(at.x, at.y);
                    ++counts.clicks;
                }
                else
                {
                    const double x = kRatioLeft + (double(pick(8)) + 0.5) * kRatioWidth / 8.0;
                    window.click(x, kRatioY);
                    ++counts.clicks;
                }
            }
            // The host keeps no history of offered events past what it looked at.
            window.clearOfferedEvents();
        }

        // A save on one instance restored into another (or the same one after other changes):
        // the restored settings compare equal and save again to the very same bytes.
        if (counts.frames >= nextChunk)
        {
            Instance& source = *instances[pick(instances.size())];
            Instance& target = *instances[pick(instances.size())];
            const std::vector<std::byte> saved = source.getChunk();
            ++counts.saves;
            for (int k = 0; k < 3; ++k)
                target.automate(parameters[pick(parameters.size())].id,
                                std::uniform_real_distribution<double>(0.0, 1.0)(random));
            target.applyPendingRequests();
            target.setChunk(saved);
            target.applyPendingRequests();
            ++counts.restores;
            const std::vector<std::byte> again = target.getChunk();
            ++counts.saves;
            if (!target.compareChunk(saved) || again != saved) ++counts.chunkMismatches;
            nextChunk =
                counts.frames + (long long)(rate * std::uniform_real_distribution<float>(0.5f, 4.0f)(random));
        }

        if (counts.frames >= nextRss)
        {
            peakThisMinute = std::max(peakThisMinute, residentKiB());
            nextRss = counts.frames + (long long)rate;
        }
        if (counts.frames / minuteFrames > (long long)minutePeaks.size() || counts.frames == totalFrames)
        {
            peakThisMinute = std::max(peakThisMinute, residentKiB());
            minutePeaks.push_back(peakThisMinute);
            peakThisMinute = 0;
            if (minutePeaks.size() % 10 == 0)
                std::fprintf(stderr, "grolt-soak: %zu minutes of audio, resident %ld KiB\n",
                             minutePeaks.size(), minutePeaks.back());
        }
    }
    if (gestureBlocks > 0) window.release(gestureAt.x, gestureY);
    edited.automation().setListener(nullptr);
    window.close();

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const long first = minutePeaks.empty() ? 0 : minutePeaks.front();
    const long last = minutePeaks.empty() ? 0 : minutePeaks.back();
    const double audioMinutes = double(counts.frames) / rate / 60.0;
    std::printf("audio: %.2f minutes of stereo at %d Hz through %d instances in one group, %lld blocks\n",
                audioMinutes, options.sampleRate, options.instances, counts.blocks);
    std::printf("wall time: %.1f s (%.0fx real time)\n", wall, audioMinutes * 60.0 / wall);
    std::printf("resident size: peak of the first minute %ld KiB, of the last minute %ld KiB\n", first, last);
    std::printf("automation events: %lld\n", counts.automation);
    std::printf("chunk saves: %lld, restores: %lld, mismatches: %lld\n", counts.saves, counts.restores,
                counts.chunkMismatches);
    std::printf(
        "editor events: %lld presses, %lld drags, %lld releases, %lld clicks, %lld ticks, %lld updates\n",
        counts.presses, counts.drags, counts.releases, counts.clicks, counts.ticks, counts.editorUpdates);
    int touches = 0;
    for (const ParameterInfo& parameter : parameters)
        touches += edited.automation().totalTouches(parameter.id);
    std::printf("edits the editor made through the host: %d touches\n", touches);
    std::printf("plug-in reports: %zu\n", module.hostServices().reports().size());
    std::printf("non-finite output samples: %lld\n", counts.nonFinite);

    bool ok = counts.nonFinite == 0 && counts.chunkMismatches == 0;
    if (options.memoryCheck && double(last) > double(first) + options.marginKiB)
    {
        std::printf("FAILED: the resident size grew by %ld KiB\n", last - first);
        ok = false;
    }
    if (counts.nonFinite) std::printf("FAILED: non-finite output for finite input\n");
    if (counts.chunkMismatches) std::printf("FAILED: restored chunks that differ from the saved ones\n");
    std::printf("%s\n", ok ? "soak passed" : "soak FAILED");
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    CLI::App app{
        "Runs the plug-in module for a long time as a busy session would and checks it stays sound."};
    app.add_option("--minutes", options.minutes, "Minutes of audio to render")->check(CLI::PositiveNumber);
    app.add_option("--instances", options.instances, "Stereo instances in the process group")
        ->check(CLI::Range(1, 64));
    app.add_option("--rate", options.sampleRate, "Sample rate")->check(CLI::Range(8000, 384000));
    app.add_option("--seed", options.seed, "Seed of the random choices");
    app.add_option("--plugin", options.plugin,
                   "Module file or bundle folder (default: beside the bin folder)");
    app.add_option("--margin-kib", options.marginKiB, "Allowed growth of the resident size in KiB");
    app.add_flag("!--no-memory-check", options.memoryCheck,
                 "Do not compare the resident sizes (sanitizer builds keep freed memory aside)");
    CLI11_PARSE(app, argc, argv);
    try
    {
        return run(options);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "grolt-soak: %s\n", error.what());
        return 2;
    }
}
