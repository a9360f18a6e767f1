// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// grolt-denormal-timing: what the host's flush of denormal numbers is worth. Runs a file that
// is loud for 5 s and then digitally silent for 55 s (or a sound file given on the command line)
// through one instance twice, with the host's cycle as it is (flush-to-zero and
// denormals-are-zero around the process call) and with the process procedure called directly,
// and prints the cost per sample frame of the loud part and of the silent part for each.
// A timing program, not a test: the figures depend on the machine.
#include "PluginLoader.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"

#include <CLI/CLI.hpp>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace grolt::host;

// Sound held per channel, samples[channel][frame], with all channels of equal length; frames()
// relies on that and reads the first one only.
struct Signal
{
    int rate = 48000;
    int channels = 2;
    std::vector<std::vector<float>> samples;
    long long frames() const { return samples.empty() ? 0 : (long long)samples[0].size(); }
};

// 5 s of music-like material (tones under decaying noise bursts, peaks near -3 dBFS), then 55 s of 0.0f.
Signal makeBurst(int rate)
{
    // The channel count stays at the default of 2, matching the two vectors made below.
    Signal signal;
    signal.rate = rate;
    const size_t loud = size_t(rate) * 5;
    const size_t total = size_t(rate) * 60;
    // Everything starts as zero and only the loud frames are overwritten, so the tail is exact
    // digital silence. At 48000 Hz that is 240000 loud frames out of 2880000.
    signal.samples.assign(2, std::vector<float>(total, 0.0f));
    // A fixed seed gives the same material on every run, so figures can be compared.
    uint32_t noise = 12345u;
    for (size_t n = 0; n < loud; ++n)
    {
        const float t = float(n) / float(rate);
        // Restarts every half second: 1 at the start of a burst, about 0.018 (e to the -4) just
        // before the next.
        const float decay = std::exp(-std::fmod(t, 0.5f) * 8.0f);
        for (int c = 0; c < 2; ++c)
        {
            // Unsigned arithmetic wraps at 32 bits, as this generator needs. It steps once per
            // channel, so left and right get different noise.
            noise = noise * 1664525u + 1013904223u;
            // The upper 24 bits, 0 to 16777215, are moved down by 8388608 and divided by it,
            // giving -1 up to just under 1.
            const float white = float(int32_t(noise >> 8) - (1 << 23)) / float(1 << 23);
            // Tone and noise each reach at most 0.5, so the sum stays within 0.7, about -3.1 dBFS.
            // The tones are 80 Hz left and 110 Hz right.
            signal.samples[size_t(c)][n] =
                0.7f * (0.5f * std::sin(6.2831853f * (80.0f + 30.0f * float(c)) * t) + 0.5f * decay * white);
        }
    }
    return signal;
}

Signal readFile(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    // The handle is a plain pointer with no owner, so it is closed by hand before the throw.
    if (info.channels != 1 && info.channels != 2)
    {
        sf_close(file);
        throw std::runtime_error(path + ": mono or stereo only");
    }
    std::vector<float> interleaved(size_t(info.frames) * size_t(info.channels));
    // Counts frames, not single samples, and may return fewer than the header promised; the
    // channels are sized by what was read.
    const sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    Signal signal;
    signal.rate = info.samplerate;
    signal.channels = info.channels;
    signal.samples.assign(size_t(info.channels), std::vector<float>(size_t(got)));
    // Splits the interleaved data: in stereo, frame 3 of the right channel comes from index 3 * 2
    // + 1 = 7.
    for (sf_count_t n = 0; n < got; ++n)
        for (int c = 0; c < info.channels; ++c)
            signal.samples[size_t(c)][size_t(n)] = interleaved[size_t(n) * size_t(info.channels) + size_t(c)];
    return signal;
}

struct Timing
{
    double loudNs = 0.0;   // per sample frame
    double silentNs = 0.0; // per sample frame
};

// Builds a new instance for each call, so no run starts from the state another left behind.
// loudFrames must lie between 1 and frames() - 1, as both parts are divided by their length.
Timing measure(const Module& module, const Signal& signal, long long loudFrames, bool flushed, int32_t block)
{
    const EffectDescription& effect = module.effect();
    Instance instance(effect, chooseComponent(effect, signal.channels), float(signal.rate), block,
                      module.keepAlive());
    // Done before the clock starts, so the one-off cost of the first cycle does not count towards
    // the loud part.
    instance.process(block); // the first cycle posts every packet
    instance.resetFieldData();
    using Clock = std::chrono::steady_clock;
    Clock::duration loud{}, silent{};
    // The procedure takes a list of contexts as a begin and an end pointer; here the list has one
    // entry.
    void* contexts[1] = {const_cast<void**>(instance.context())};
    for (long long done = 0; done < signal.frames();)
    {
        // The last block is cut to the frames that remain.
        const auto n = int32_t(std::min<long long>(block, signal.frames() - done));
        for (int c = 0; c < signal.channels; ++c)
            std::memcpy(instance.input(c), signal.samples[size_t(c)].data() + done,
                        size_t(n) * sizeof(float));
        // Started after the input is copied, so the memcpy is not measured.
        const auto start = Clock::now();
        if (flushed)
            instance.process(n);
        else
        {
            // The steps around the procedure are made by hand and timed with it; only the call
            // between them goes without the flush.
            instance.prepareBlock(n);
            instance.processProc()(contexts, contexts + 1);
            instance.finishBlock();
        }
        (done < loudFrames ? loud : silent) += Clock::now() - start;
        // The whole block was booked by its first frame. With 240000 loud frames and blocks of
        // 512, the block starting at 239616 counts as loud though its last 128 frames are silent.
        done += n;
    }
    const auto ns = [](Clock::duration d)
    { return double(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()); };
    return {ns(loud) / double(loudFrames), ns(silent) / double(signal.frames() - loudFrames)};
}
} // namespace

int main(int argc, char** argv)
{
    std::string input;
    std::string plugin;
    double loudSeconds = 5.0;
    int32_t block = 512;
    int repeats = 3;
    CLI::App app{
        "Cost of the loud and the silent part of a burst file with and without the host's denormal flush."};
    app.add_option("input", input, "Sound file (default: 5 s of generated music, then 55 s of silence)");
    app.add_option("--loud-seconds", loudSeconds, "Length of the loud part at the start of the file");
    app.add_option("--block", block, "Samples per process call")->check(CLI::Range(1, 65536));
    app.add_option("--repeats", repeats, "Runs of each kind; the fastest counts")->check(CLI::Range(1, 100));
    app.add_option("--plugin", plugin, "Module file or bundle folder (default: beside the bin folder)");
    CLI11_PARSE(app, argc, argv);
    try
    {
        const Module module(plugin.empty() ? grolt::tool::defaultPluginPath()
                                           : std::filesystem::path(plugin));
        const Signal signal = input.empty() ? makeBurst(48000) : readFile(input);
        // Capped one frame short of the end, so there is a silent frame to divide by even when the
        // file is shorter than the loud part asked for.
        const long long loudFrames =
            std::min<long long>(signal.frames() - 1, (long long)(loudSeconds * signal.rate));
        std::printf("%s: %lld frames, %d channel(s) at %d Hz; loud part %.1f s; block %d\n",
                    input.empty() ? "generated burst" : input.c_str(), signal.frames(), signal.channels,
                    signal.rate, double(loudFrames) / signal.rate, block);
        std::printf("%-34s %14s %14s %8s\n", "", "loud ns/frame", "silent ns/frame", "ratio");
        for (const bool flushed : {true, false})
        {
            // Larger than any real timing, so the first run replaces both.
            Timing best{1e30, 1e30};
            for (int r = 0; r < repeats; ++r)
            {
                const Timing t = measure(module, signal, loudFrames, flushed, block);
                // The two minimums are kept apart and may come from different runs; other load on
                // the machine mostly adds time, so the smallest figure is the least disturbed.
                best.loudNs = std::min(best.loudNs, t.loudNs);
                best.silentNs = std::min(best.silentNs, t.silentNs);
            }
            // A ratio near 1 means silence costs as much as music; above 1, silence is the dearer
            // part.
            std::printf("%-34s %14.2f %14.2f %8.2f\n",
                        flushed ? "host cycle (FTZ and DAZ on)" : "process procedure called directly",
                        best.loudNs, best.silentNs, best.silentNs / best.loudNs);
        }
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "grolt-denormal-timing: %s\n", error.what());
        return 2;
    }
}
