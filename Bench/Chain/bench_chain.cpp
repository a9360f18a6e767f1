// Cost of the mono and stereo process functions per channel sample, at the default parameters and at a hot
// setting, for several block lengths and one or eight instances per call.
#include "ChainInstance.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using grolt::chaintest::ChainInstance;
using grolt::chaintest::MakeTestSignal;
using grolt::chaintest::Settings;

Settings MakeSettings(bool hot)
{
    Settings s;
    if (hot)
    {
        s.gain = 0.8f; // 12 dB into the detector and the clipper
        s.hot = 0.5f;
    }
    return s;
}

// Arguments: channels (1 or 2), hot (0 or 1), block length, instances per call.
void BM_Chain(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const bool hot = state.range(1) != 0;
    const int blockLength = static_cast<int>(state.range(2));
    const int instanceCount = static_cast<int>(state.range(3));

    // Music-like material (no long silences, so no denormal tails), a different stretch per instance.
    const std::vector<float> material = MakeTestSignal(48000, 3u);
    std::vector<std::unique_ptr<ChainInstance>> instances;
    std::vector<SDemoGain_Alg_Context*> contexts;
    for (int k = 0; k < instanceCount; ++k)
    {
        instances.push_back(std::make_unique<ChainInstance>(channels, MakeSettings(hot)));
        const size_t offset = static_cast<size_t>(2400 * 2 + 997 * k) % (material.size() - 4096);
        const std::span<const float> left(material.data() + offset, static_cast<size_t>(blockLength));
        const std::span<const float> right(material.data() + offset + 131, static_cast<size_t>(blockLength));
        instances.back()->Prepare(left, right);
        contexts.push_back(&instances.back()->Context());
    }
    SDemoGain_Alg_Context* const* const begin = contexts.data();
    const void* const end = contexts.data() + contexts.size();

    for (auto _ : state)
    {
        if (channels == 2)
            DemoGain_AlgorithmProcessFunction<2, 2>(begin, end);
        else
            DemoGain_AlgorithmProcessFunction<1, 1>(begin, end);
        benchmark::ClobberMemory();
    }

    const double samplesPerCall = static_cast<double>(blockLength) * instanceCount * channels;
    // Seconds per channel sample, shown with its SI prefix (ns).
    state.counters["per_sample"] = benchmark::Counter(
        samplesPerCall, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(samplesPerCall));
}

void ChainArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"channels", "hot", "block", "instances"});
    for (int channels : {1, 2})
        for (int hot : {0, 1})
            for (int block : {32, 512, 4096})
                for (int instances : {1, 8})
                    b->Args({channels, hot, block, instances});
}

BENCHMARK(BM_Chain)->Apply(ChainArguments);

} // namespace
