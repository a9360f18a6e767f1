// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The fast chain on the buffers hosts really hand it: inputs and outputs at every float offset within a
// vector of the widest instruction set, with guard words before and after each one. The chain may read
// only its own frames of the inputs and write only its own frames of the outputs (a vector stage that
// loads or stores a whole vector past a block's end would clobber the host's neighbouring data), and the
// result must be the reference chain's bits wherever the buffers sit.
#include "ChainInstance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using grolt::chaintest::ChainInstance;
using grolt::chaintest::ChainIsaName;
using grolt::chaintest::EveryBranchSettings;
using grolt::chaintest::MakeTestSignal;

// One AVX-512 vector of floats: every alignment a vector stage can meet.
constexpr int kVectorFloats = 16;
// Guards as wide as two vectors on each side, so a stray full-width access past either end lands in them.
constexpr int kGuardFloats = 2 * kVectorFloats;
// A signalling-NaN pattern no stage computes, so a guard that was written is told from one left alone.
constexpr uint32_t kGuardBits = 0x7fa5a5a5u;

// A host's buffer: the frames at `offset` floats past a vector boundary, guard words all around.
class GuardedBuffer
{
public:
    GuardedBuffer(int offset, int frames)
        : m_offset(offset), m_frames(frames),
          m_storage(static_cast<size_t>(kGuardFloats + kVectorFloats + frames + kGuardFloats) + kVectorFloats)
    {
        // Start the guarded region at a 64-byte boundary, so `offset` is the offset within a vector.
        const auto base = reinterpret_cast<uintptr_t>(m_storage.data());
        m_begin = m_storage.data() + ((64 - base % 64) % 64) / sizeof(float);
        for (float* p = m_begin; p < m_begin + Span(); ++p)
            std::memcpy(p, &kGuardBits, sizeof kGuardBits);
    }

    float* Frames() { return m_begin + kGuardFloats + m_offset; }

    // The words outside the frames that no longer hold the guard pattern.
    int SpoiltGuards() const
    {
        int spoilt = 0;
        const float* frames = m_begin + kGuardFloats + m_offset;
        for (const float* p = m_begin; p < m_begin + Span(); ++p)
        {
            if (p >= frames && p < frames + m_frames) continue;
            uint32_t bits;
            std::memcpy(&bits, p, sizeof bits);
            spoilt += bits != kGuardBits;
        }
        return spoilt;
    }

private:
    int Span() const { return kGuardFloats + kVectorFloats + m_frames + kGuardFloats; }

    int m_offset;
    int m_frames;
    std::vector<float> m_storage;
    float* m_begin = nullptr;
};

class FastChainBuffers : public testing::TestWithParam<EDemoGain_ChainIsa>
{
protected:
    void SetUp() override
    {
        if (!DemoGain_IsChainIsaSupported(GetParam()))
            GTEST_SKIP() << ChainIsaName(GetParam()) << " is not available on this processor";
    }
};

// Every offset of the inputs against every offset of the outputs would be 256 pairs a length; the inputs
// take offset o and the outputs 2o + 3 modulo a vector, so each side meets every offset and the two
// mostly differ. The lengths cover the short schedule, a block of one vector plus one frame, and the deep
// pipeline with a ragged tail.
TEST_P(FastChainBuffers, EveryOffsetGivesTheReferenceBitsAndTouchesNothingOutside)
{
    static constexpr int kLengths[] = {1, 3, 16, 17, 33, 100, 1027};
    for (int channels : {1, 2})
        for (int frames : kLengths)
        {
            const std::vector<float> left = MakeTestSignal(frames, 5u);
            const std::vector<float> right = MakeTestSignal(frames, 6u);
            // The reference chain on plain vectors, once per length.
            ChainInstance ref(channels, EveryBranchSettings(0.5f, 1.0f));
            ref.Prepare(left, right);
            DemoGain_ProcessBlockWith(eChainIsa_Reference, channels, ref.Context());

            for (int offset = 0; offset < kVectorFloats; ++offset)
            {
                const int outOffset = (2 * offset + 3) % kVectorFloats;
                SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(frames) +
                             " frames, input offset " + std::to_string(offset) + ", output offset " +
                             std::to_string(outOffset));
                GuardedBuffer in[2] = {GuardedBuffer(offset, frames), GuardedBuffer(offset, frames)};
                GuardedBuffer out[2] = {GuardedBuffer(outOffset, frames), GuardedBuffer(outOffset, frames)};
                std::memcpy(in[0].Frames(), left.data(), left.size() * sizeof(float));
                std::memcpy(in[1].Frames(), right.data(), right.size() * sizeof(float));

                ChainInstance fast(channels, EveryBranchSettings(0.5f, 1.0f));
                fast.Prepare(left, right); // sets the length; the buffers below replace the instance's own
                SDemoGain_Alg_Context& context = fast.Context();
                float* inputs[2] = {in[0].Frames(), in[1].Frames()};
                float* outputs[2] = {out[0].Frames(), out[1].Frames()};
                context.m_ppAudioIn = inputs;
                context.m_ppAudioOut = outputs;
                DemoGain_ProcessBlockWith(GetParam(), channels, context);

                for (int c = 0; c < channels; ++c)
                {
                    EXPECT_EQ(in[c].SpoiltGuards(), 0) << "input " << c;
                    EXPECT_EQ(out[c].SpoiltGuards(), 0) << "output " << c;
                    EXPECT_EQ(std::memcmp(in[c].Frames(), c ? right.data() : left.data(),
                                          static_cast<size_t>(frames) * sizeof(float)),
                              0)
                        << "input " << c << " was written";
                    EXPECT_EQ(std::memcmp(out[c].Frames(), ref.Out(c).data(),
                                          static_cast<size_t>(frames) * sizeof(float)),
                              0)
                        << "output " << c << " differs from the reference";
                }
                EXPECT_EQ(std::memcmp(&fast.State(), &ref.State(), sizeof(SDemoGain_Alg_State)), 0);
                EXPECT_EQ(std::memcmp(fast.Taps(), ref.Taps(), eMeterTap_Count * sizeof(float)), 0);
                if (HasFailure()) return;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Chain, FastChainBuffers,
                         testing::Values(eChainIsa_Sse2, eChainIsa_Avx2, eChainIsa_Avx512),
                         [](const testing::TestParamInfo<EDemoGain_ChainIsa>& info)
                         { return ChainIsaName(info.param); });

} // namespace
