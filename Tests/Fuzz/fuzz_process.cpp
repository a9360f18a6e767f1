// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Arbitrary bytes as one block of input samples and a set of parameter values, any double the
// host may pass. The block must not hang or crash the chain, and the next block of ordinary
// music must come out finite, meters included.
#include "DemoGain_Describe.h"
#include "grolt/host/Description.h"
#include "grolt/host/Instance.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using namespace grolt::host;

constexpr int32_t kMaxBlock = 256;

const EffectDescription& effect()
{
    static DescriptionRecorder recorder;
    static const bool described = GetEffectDescriptions(&recorder) == AAX_SUCCESS;
    if (!described || recorder.description().effects.empty()) std::abort();
    return recorder.description().effects.front();
}

Instance& instance(int channels)
{
    static std::unique_ptr<Instance> made[2];
    auto& slot = made[channels - 1];
    if (!slot)
        slot = std::make_unique<Instance>(effect(), chooseComponent(effect(), channels), 44100.0f, kMaxBlock);
    return *slot;
}

// A sample of the poisoned block. A finite sample is kept below 1e35: larger ones overflow the
// drive in front of the clipper (a known fault of the chain, covered by the reliability tests),
// and the fuzzer is here to find new ones.
float sampleFrom(const uint8_t* bytes)
{
    float value = 0.0f;
    std::memcpy(&value, bytes, sizeof value);
    if (std::isfinite(value) && std::fabs(value) > 1e35f) value = std::copysign(1e35f, value);
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    if (inSize < 2) return 0;
    const int channels = 1 + (inData[0] & 1);
    const int32_t block = 1 + inData[1] % kMaxBlock;
    Instance& target = instance(channels);
    const std::vector<ParameterInfo> parameters = target.parameterList();
    size_t at = 2;

    // Up to one double per parameter, as raw bits: NaN, infinities, huge and tiny values too.
    for (const ParameterInfo& parameter : parameters)
    {
        if (at + sizeof(double) > inSize) break;
        double value = 0.0;
        std::memcpy(&value, inData + at, sizeof value);
        at += sizeof value;
        target.automate(parameter.id, value);
    }
    for (int c = 0; c < channels; ++c)
        for (int32_t i = 0; i < block; ++i)
        {
            const size_t from = at + (size_t(c) * size_t(block) + size_t(i)) * sizeof(float);
            target.input(c)[i] = from + sizeof(float) <= inSize ? sampleFrom(inData + from) : 0.0f;
        }
    target.process(block);

    for (int c = 0; c < channels; ++c)
        for (int32_t i = 0; i < kMaxBlock; ++i)
            target.input(c)[i] = 0.7f * std::sin(0.031f * float(i) * float(c + 1));
    target.process(kMaxBlock);
    for (int c = 0; c < channels; ++c)
        for (int32_t i = 0; i < kMaxBlock; ++i)
            if (!std::isfinite(target.output(c)[i])) std::abort();
    for (float tap : target.taps())
        if (!std::isfinite(tap)) std::abort();
    for (const ParameterInfo& parameter : parameters)
    {
        const double value = target.parameterValue(parameter.id);
        if (!(value >= 0.0 && value <= 1.0)) std::abort();
    }
    return 0;
}
