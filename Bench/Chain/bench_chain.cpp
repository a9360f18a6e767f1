// Cost of the mono and stereo process functions per channel sample, at the default parameters and at a hot
// setting, for several block lengths and one or eight instances per call; and the same for each variant
// of the chain (the scalar reference and every instruction set this processor runs).
//
// What bounds the chain: the recursions that carry from one sample to the next
// ---------------------------------------------------------------------------
// Everything else in a sample depends only on that sample once the recursion before it is known, so it can
// run over a whole chunk in SIMD lanes; the recursions cannot be reassociated without changing bits. Per
// channel, with the latencies measured on the AMD EPYC machines here (Zen 3, Zen 4 and Zen 5 alike:
// single-precision add, subtract and multiply 3 cycles each, compare into a mask plus blend 3 to 4, max 2, a
// value through a store and a load 9; the all-pass's own loop, timed alone on Zen 3, takes 11 to 12):
//
//   recursion                                   carried value   chain per sample                     cycles
//   all-pass  ya = ((((F) - a1*y1) - a2*y2))*g    y1              mul, sub, sub, mul                     12
//             (y2 is y1 one sample later: mul, sub, mul over two samples, 4.5 per sample)
//   high-pass yh = ((F) - a1*y1)*g                y1              mul, sub, mul                           9
//   program envelope (choice of k, then) env      env             max(sub 3, compare+blend 3) mul add     9
//   slow envelope (s - GR)*c + GR                 s               sub, mul, add                           9
//   clipper gain z < f ? c*z + (1-c) f : f        z               mul, add (compare beside it), blend     7
//   DC blocker o = o*R + (q - i)                  o               mul, add                                6
//   level followers l = l*0.99983 + |.|*k         l               mul, add                                6
//   taps t = t > v ? t : v                        t               max                                     2
//   previous input p                              p               a move                                  0
//
// The all-pass bounds one channel at 12 cycles per sample, 3.7 ns at 3.26 GHz. The detector's level, the
// two table conversions, the gain curve, the clipper level, its division and the shaper lie between the
// recursions and add latency, not rate; so do the high-pass into the all-pass (with "HP" on) and the
// envelopes into the clipper gain. Two stereo channels are independent, so they share the 12 cycles: 6 per
// channel sample. Several instances in one call are independent too, but each instance is processed on its
// own, so eight instances cost eight times one (no more).
//
// How far the fast chain is from that bound, and why (256-frame blocks, the fifth percentile of single
// blocks from profile-chain.sh). AVX-512 variant (Zen 4): mono about 8 to 10 ns, some 28 to 35 cycles per
// sample at the 3.3 to 3.5 GHz these cores run at, two and a half to three times the bound; stereo about 6
// ns, some 21 cycles per channel sample, three and a half times its 6-cycle bound. AVX2 variant (Zen 3,
// cores at 2.6 to 2.9 GHz): mono about 33 cycles per sample, nearly three times the bound; stereo about 27
// per channel sample, four and a half times its bound. Callgrind counts about 93 instructions per sample in
// mono and 72 per channel sample in stereo (AVX2; the plain reference takes 240). Timed apart on Zen 3 (a
// scratch copy with one half of the usual step taken out, 4096-frame blocks so that filling and draining
// hardly count), the recursions alone run at their latency bound, 11 to 12 cycles a frame, and the vector
// stages alone take about half as much again; the whole chain costs about their sum. The two halves
// hardly overlap because the recursions alone already keep the core nearly full: some 55 instructions a
// frame in 11 cycles, about 5 a cycle, so the vector work finds no free slots beside them (moving some of
// it in among the recursions only added spills). So the instruction count sets the pace. At 256-frame
// blocks, filling and draining the pipeline and the per-block work add about a quarter more in mono.
// Measured and not kept: a channel's two envelopes in two lanes of one register (two instructions a frame
// fewer, no faster; the two level followers in two lanes did pay, 2 to 5 %); a deeper schedule in which
// every stage takes a vector the stage before it finished a whole step earlier (no faster with the usual
// stepping; with its filling and draining unrolled, stereo took 13 % fewer instructions and about 8 % less
// time, but clang's sanitizer build then took minutes for each file that includes the chain). On Zen 3:
// running every stage through the usual step while the pipeline fills and drains, on stand-in slots (6 to
// 13 % slower); the block's values as whole vectors in memory instead of broadcasts (no change); the DC
// blocker's input difference done in the vector stage (no change); eight scalar 8-byte table reads instead
// of the gathers (2 to 4 % slower; a gather-free copy was 12 to 15 % faster, so the table reads do cost);
// the next input vector's stage in the middle of the recursions (4 to 16 % slower); 64-bit ring offsets,
// -O2, tuning for the processor, scheduling before register allocation (no change); clang (1.6 times as
// slow). What would get closer: less vector work per sample (a table read or a polynomial is still done for
// every lane whether its branch is taken or not), and for mono, lanes shared by several instances of one
// call. Bench/Chain/profile-chain.sh prints instructions (callgrind) and cycles per sample.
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

// Instances with a different stretch of music-like material each (no long silences, so no denormal tails).
struct Instances
{
    Instances(int channels, bool hot, int blockLength, int count)
    {
        const std::vector<float> material = MakeTestSignal(48000, 3u);
        for (int k = 0; k < count; ++k)
        {
            m_instances.push_back(std::make_unique<ChainInstance>(channels, MakeSettings(hot)));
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

// The process functions as the host calls them. Arguments: channels (1 or 2), hot (0 or 1), block length,
// instances per call.
void BM_Chain(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const bool hot = state.range(1) != 0;
    const int blockLength = static_cast<int>(state.range(2));
    const int instanceCount = static_cast<int>(state.range(3));
    Instances instances(channels, hot, blockLength, instanceCount);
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
    b->ArgNames({"channels", "hot", "block", "instances"});
    for (int channels : {1, 2})
        for (int hot : {0, 1})
            for (int block : {32, 256, 512, 4096})
                for (int instances : {1, 8})
                    b->Args({channels, hot, block, instances});
}

BENCHMARK(BM_Chain)->Apply(ChainArguments);

// One variant of the chain. Arguments: variant (EDemoGain_ChainIsa: 0 reference, 1 SSE2, 2 AVX2,
// 3 AVX-512), channels, hot, block length.
void BM_ChainVariant(benchmark::State& state)
{
    const auto isa = static_cast<EDemoGain_ChainIsa>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    const bool hot = state.range(2) != 0;
    const int blockLength = static_cast<int>(state.range(3));
    if (!DemoGain_IsChainIsaSupported(isa))
    {
        state.SkipWithError("this processor does not run the variant");
        return;
    }
    Instances instances(channels, hot, blockLength, 1);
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
    b->ArgNames({"variant", "channels", "hot", "block"});
    for (int isa = eChainIsa_Reference; isa < eChainIsa_Count; ++isa)
        for (int channels : {1, 2})
            for (int hot : {0, 1})
                b->Args({isa, channels, hot, 256});
}

BENCHMARK(BM_ChainVariant)->Apply(VariantArguments);

} // namespace
