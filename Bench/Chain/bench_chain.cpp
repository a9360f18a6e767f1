// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Cost of the mono and stereo process functions per channel sample, at the default parameters and at
// LoudSettings, for several block lengths and one or eight instances per call; and the same for each variant
// of the chain (the scalar reference and every instruction set this processor runs).
//
// What bounds the chain, how far it is from that and what was tried: NOTES.md beside this file.
#include "ChainInstance.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using grolt::chaintest::ChainInstance;
using grolt::chaintest::MakeTestSignal;
using grolt::chaintest::Settings;

Settings MakeSettings(bool loud)
{
    return loud ? grolt::chaintest::LoudSettings() : Settings{};
}

// Instances with a different stretch of music-like material each (no long silences, so no denormal tails).
struct Instances
{
    Instances(int channels, bool loud, int blockLength, int count)
    {
        const std::vector<float> material = MakeTestSignal(48000, 3u);
        for (int k = 0; k < count; ++k)
        {
            m_instances.push_back(std::make_unique<ChainInstance>(channels, MakeSettings(loud)));
            const size_t offset = static_cast<size_t>(2400 * 2 + 997 * k) % (material.size() - 4096);
            const std::span<const float> left(material.data() + offset, static_cast<size_t>(blockLength));
            const std::span<const float> right(material.data() + offset + 131,
                                               static_cast<size_t>(blockLength));
            m_instances.back()->Prepare(left, right);
            m_contexts.push_back(&m_instances.back()->Context());
        }
    }

    std::vector<std::unique_ptr<ChainInstance>> m_instances;
    std::vector<SDemoGain_Alg_Context*> m_contexts;
};

void SetCounters(benchmark::State& state, int channels, int blockLength, int instanceCount)
{
    const double samplesPerCall = static_cast<double>(blockLength) * instanceCount * channels;
    // Seconds per channel sample, shown with its SI prefix (ns).
    state.counters["per_sample"] = benchmark::Counter(
        samplesPerCall, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(samplesPerCall));
}

// The process functions as the host calls them. Arguments: channels (1 or 2), loud (0 default settings, 1
// LoudSettings), block length, instances per call.
void BM_Chain(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const bool loud = state.range(1) != 0;
    const int blockLength = static_cast<int>(state.range(2));
    const int instanceCount = static_cast<int>(state.range(3));
    Instances instances(channels, loud, blockLength, instanceCount);
    SDemoGain_Alg_Context* const* const begin = instances.m_contexts.data();
    const void* const end = instances.m_contexts.data() + instances.m_contexts.size();

    for (auto _ : state)
    {
        if (channels == 2)
            DemoGain_AlgorithmProcessFunction<2, 2>(begin, end);
        else
            DemoGain_AlgorithmProcessFunction<1, 1>(begin, end);
        benchmark::ClobberMemory();
    }
    SetCounters(state, channels, blockLength, instanceCount);
}

void ChainArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"channels", "loud", "block", "instances"});
    for (int channels : {1, 2})
        for (int loud : {0, 1})
            for (int block : {32, 256, 512, 4096})
                for (int instances : {1, 8})
                    b->Args({channels, loud, block, instances});
}

BENCHMARK(BM_Chain)->Apply(ChainArguments);

// One variant of the chain. Arguments: variant (EDemoGain_ChainIsa: 0 reference, 1 SSE2, 2 AVX2,
// 3 AVX-512), channels, loud, block length.
void BM_ChainVariant(benchmark::State& state)
{
    const auto isa = static_cast<EDemoGain_ChainIsa>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    const bool loud = state.range(2) != 0;
    const int blockLength = static_cast<int>(state.range(3));
    if (!DemoGain_IsChainIsaSupported(isa))
    {
        state.SkipWithError("this processor does not run the variant");
        return;
    }
    Instances instances(channels, loud, blockLength, 1);
    SDemoGain_Alg_Context& context = *instances.m_contexts.front();
    for (auto _ : state)
    {
        DemoGain_ProcessBlockWith(isa, channels, context);
        benchmark::ClobberMemory();
    }
    SetCounters(state, channels, blockLength, 1);
}

void VariantArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"variant", "channels", "loud", "block"});
    for (int isa = eChainIsa_Reference; isa < eChainIsa_Count; ++isa)
        for (int channels : {1, 2})
            for (int loud : {0, 1})
                b->Args({isa, channels, loud, 256});
}

BENCHMARK(BM_ChainVariant)->Apply(VariantArguments);

} // namespace
