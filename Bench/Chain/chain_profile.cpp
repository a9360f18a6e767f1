// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// A fixed signal through one variant of the chain, for figures that hold on a noisy machine: run under
// callgrind it gives the instructions per sample (repeatable to the instruction), run natively it gives
// the best time per sample over several repeats, the cycles per sample at the clock it measures, and the
// fifth percentile and the median of the time of single blocks: a block is short enough that most blocks
// run untouched by the machine's other work, so the low percentile holds where whole passes do not.
//
// Only the processing is counted: profile-chain.sh has callgrind collect inside the chain's own functions
// alone (--toggle-collect), so the set-up (tables, signal, instances) stays out of the figure.
#include "ChainInstance.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{

using grolt::chaintest::ChainInstance;
using grolt::chaintest::MakeTestSignal;
using grolt::chaintest::Settings;

// Processor clock while a core is busy: a chain of dependent integer additions runs one per cycle.
double MeasureClockGHz()
{
    constexpr long kAdds = 200000000;
    double best = 0.0;
    for (int r = 0; r < 3; ++r)
    {
        long x = 0;
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < kAdds / 8; ++i)
            __asm__ volatile("add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
                             "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
                             : "+r"(x));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, static_cast<double>(kAdds) / seconds * 1e-9);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Runs a fixed signal through one variant of the chain and prints its cost per sample"};
    std::string variant = "auto";
    int channels = 1;
    bool loud = false;
    bool link = false;
    int block = 256;
    double seconds = 2.0;
    int repeats = 1;
    bool clock = false;
    const std::map<std::string, int> kVariants = {{"reference", eChainIsa_Reference},
                                                  {"sse2", eChainIsa_Sse2},
                                                  {"avx2", eChainIsa_Avx2},
                                                  {"avx512", eChainIsa_Avx512},
                                                  {"auto", -1}};
    app.add_option("--variant", variant, "reference, sse2, avx2, avx512 or auto (what the plug-in picks)")
        ->check(CLI::IsMember(kVariants));
    app.add_option("--channels", channels, "1 or 2")->check(CLI::Range(1, 2));
    app.add_flag("--loud", loud, "LoudSettings: 12 dB more into the detector and the clipper, drive 0.5");
    app.add_flag("--link", link, "stereo channels linked (one gain change for both)");
    bool sidechain = false;
    app.add_flag("--sidechain", sidechain, "the detector keyed by a sidechain (other test material)");
    app.add_option("--block", block, "frames per block")->check(CLI::Range(1, 1 << 20));
    std::string signalFile;
    app.add_option(
           "--signal", signalFile,
           "raw interleaved stereo 32-bit float file (Bench/peers/gen-signals.c writes one) instead of "
           "the built-in signal; its first --seconds are used")
        ->check(CLI::ExistingFile);
    app.add_option("--seconds", seconds, "length of the signal at 48 kHz")->check(CLI::Range(0.01, 600.0));
    app.add_option("--repeats", repeats, "passes over the signal; the best one counts")
        ->check(CLI::Range(1, 1000));
    app.add_flag("--clock", clock, "also measure the clock and print cycles per sample");
    CLI11_PARSE(app, argc, argv);

    const int chosen = kVariants.at(variant);
    const auto isa = chosen < 0 ? kDemoGain_ChainKernel.m_eIsa : static_cast<EDemoGain_ChainIsa>(chosen);
    if (!DemoGain_IsChainIsaSupported(isa))
    {
        std::fprintf(stderr, "this processor does not run the %s variant\n", variant.c_str());
        return 1;
    }
    static const char* const kNames[] = {"reference", "sse2", "avx2", "avx512"};

    Settings settings = loud ? grolt::chaintest::LoudSettings() : Settings{};
    if (link) settings.link = 1.0f;
    const int frames = static_cast<int>(seconds * 48000.0);
    std::vector<float> left = MakeTestSignal(frames, 3u);
    std::vector<float> right = MakeTestSignal(frames, 8u);
    if (!signalFile.empty())
    {
        // The same music the peer comparison runs, so that the two tell of the same signal.
        std::ifstream file(signalFile, std::ios::binary);
        std::vector<float> frame(2);
        for (int i = 0; i < frames; ++i)
        {
            if (!file.read(reinterpret_cast<char*>(frame.data()), sizeof(float) * 2))
            {
                std::fprintf(stderr, "%s: shorter than %g s of stereo frames\n", signalFile.c_str(), seconds);
                return 1;
            }
            left[static_cast<size_t>(i)] = frame[0];
            right[static_cast<size_t>(i)] = frame[1];
        }
    }
    const std::vector<float> keyLeft = MakeTestSignal(frames, 11u);
    const std::vector<float> keyRight = MakeTestSignal(frames, 12u);
    ChainInstance instance(channels, settings);

    // The blocks are copied into the host buffers before the pass starts, so a pass is the chain alone.
    struct Block
    {
        std::vector<float> in[2];
        std::vector<float> key[2];
        std::vector<float> out[2];
        float* inPtr[4]; // the input's channels, then the sidechain's
        float* outPtr[2];
        int32_t length;
    };
    std::vector<Block> blocks;
    for (int start = 0; start < frames; start += block)
    {
        Block b;
        b.length = std::min(block, frames - start);
        for (int c = 0; c < 2; ++c)
        {
            const std::vector<float>& src = c == 0 ? left : right;
            b.in[c].assign(src.begin() + start, src.begin() + start + b.length);
            const std::vector<float>& key = c == 0 ? keyLeft : keyRight;
            b.key[c].assign(key.begin() + start, key.begin() + start + b.length);
            b.out[c].assign(static_cast<size_t>(b.length), 0.0f);
        }
        blocks.push_back(std::move(b));
    }
    for (Block& b : blocks)
        for (int c = 0; c < 2; ++c)
        {
            b.inPtr[c] = b.in[c].data();
            b.outPtr[c] = b.out[c].data();
            if (c < channels) b.inPtr[channels + c] = b.key[c].data();
        }

    SDemoGain_Alg_Context& context = instance.Context();
    int32_t sideChainIndex = channels;
    if (sidechain) context.m_pSideChainIndex = &sideChainIndex;
    double best = 1e30;
    // Nanoseconds per channel sample of each whole block of every pass.
    std::vector<double> perBlock;
    perBlock.reserve(blocks.size() * static_cast<size_t>(repeats));
    for (int r = 0; r < repeats; ++r)
    {
        instance.Reset();
        const auto start = std::chrono::steady_clock::now();
        auto blockStart = start;
        for (Block& b : blocks)
        {
            context.m_ppAudioIn = b.inPtr;
            context.m_ppAudioOut = b.outPtr;
            instance.Length() = b.length;
            DemoGain_ProcessBlockWith(isa, channels, context);
            const auto blockEnd = std::chrono::steady_clock::now();
            if (b.length == block)
                perBlock.push_back(std::chrono::duration<double, std::nano>(blockEnd - blockStart).count() /
                                   (static_cast<double>(b.length) * channels));
            blockStart = blockEnd;
        }
        const double elapsed = std::chrono::duration<double>(blockStart - start).count();
        best = std::min(best, elapsed);
    }
    std::sort(perBlock.begin(), perBlock.end());
    const auto percentile = [&perBlock](size_t inPercent)
    { return perBlock.empty() ? 0.0 : perBlock[perBlock.size() * inPercent / 100]; };

    const double channelSamples = static_cast<double>(frames) * channels;
    const double nsPerSample = best / channelSamples * 1e9;
    std::printf("variant=%s channels=%d loud=%d link=%d block=%d channel_samples=%.0f ns_per_sample=%.3f "
                "block_p5_ns=%.3f block_p50_ns=%.3f",
                kNames[isa], channels, loud ? 1 : 0, link ? 1 : 0, block, channelSamples, nsPerSample,
                percentile(5), percentile(50));
    if (clock)
    {
        const double ghz = MeasureClockGHz();
        std::printf(" clock_ghz=%.3f cycles_per_sample=%.2f", ghz, nsPerSample * ghz);
    }
    std::printf("\n");
    return 0;
}
