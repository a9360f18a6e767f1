// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// What the reliability tests share: the plug-in module loaded once through dlopen, instances of
// it, test signals, and running a signal through an instance in blocks of a given length,
// with separate buffers or in place.
#pragma once

#include "BitCompare.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace grolt::reltest
{
using grolt::test::Channels;

inline host::Module& pluginModule()
{
    static host::Module module(GROLT_BUNDLE_DIR);
    return module;
}

inline std::unique_ptr<host::Instance> makeInstance(int channels, float sampleRate = 48000.0f,
                                                    int32_t maxBlock = 8192)
{
    const host::EffectDescription& effect = pluginModule().effect();
    return std::make_unique<host::Instance>(effect, host::chooseComponent(effect, channels), sampleRate,
                                            maxBlock, pluginModule().keepAlive());
}

using Settings = std::vector<std::pair<std::string, double>>;

// Queues the values; the next block applies them.
inline void automate(host::Instance& instance, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        instance.automate(id, value);
}

// Music-like material: two tones under bursts of noise with decays, a silent stretch and a
// loud stretch, different on each channel. Peaks near full scale.
inline Channels musicSignal(int channels, size_t frames, float sampleRate, uint32_t seed = 7)
{
    Channels signal(static_cast<size_t>(channels), std::vector<float>(frames));
    uint32_t noise = seed;
    const size_t burst = size_t(sampleRate * 0.125f) + 1;
    for (size_t n = 0; n < frames; ++n)
    {
        const float t = float(n) / sampleRate;
        const size_t phase = n % burst;
        const float level = ((n / burst) % 5 == 3) ? 0.0f : 0.95f - 0.18f * float((n / burst) % 5);
        for (int c = 0; c < channels; ++c)
        {
            noise = noise * 1664525u + 1013904223u;
            const float white = float(int32_t(noise >> 8) - (1 << 23)) / float(1 << 23);
            const float tone = 0.6f * std::sin(6.2831853f * (110.0f + 55.0f * float(c)) * t) +
                               0.3f * std::sin(6.2831853f * (1870.0f + 310.0f * float(c)) * t);
            const float envelope = std::exp(-float(phase) / (0.03f * sampleRate));
            signal[size_t(c)][n] = level * (0.7f * tone + 0.3f * white * envelope);
        }
    }
    return signal;
}

inline Channels silence(int channels, size_t frames)
{
    return Channels(size_t(channels), std::vector<float>(frames, 0.0f));
}

inline Channels concat(Channels a, const Channels& b)
{
    for (size_t c = 0; c < a.size(); ++c)
        a[c].insert(a[c].end(), b[c].begin(), b[c].end());
    return a;
}

// The audio-out pointer array of the instance's context, to point it at other buffers.
inline float** outputPointers(host::Instance& instance)
{
    const host::FieldDeclaration* out = instance.component().firstOfKind(host::FieldKind::AudioOut);
    return out ? static_cast<float**>(instance.field(out->index)) : nullptr;
}

// Runs the input through in blocks of `block` samples (the last one shorter). In place, the
// process function reads and writes the host's input buffers.
inline Channels render(host::Instance& instance, const Channels& input, int32_t block, bool inPlace = false)
{
    const size_t frames = input.front().size();
    const int channels = instance.inputChannels();
    Channels output(static_cast<size_t>(channels), std::vector<float>(frames));
    float** outs = outputPointers(instance);
    std::vector<float*> own(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c)
    {
        own[size_t(c)] = outs[c];
        if (inPlace) outs[c] = instance.input(c);
    }
    for (size_t done = 0; done < frames;)
    {
        const auto n = int32_t(std::min<size_t>(size_t(block), frames - done));
        for (int c = 0; c < channels; ++c)
            std::memcpy(instance.input(c), input[size_t(c)].data() + done, size_t(n) * sizeof(float));
        instance.process(n);
        for (int c = 0; c < channels; ++c)
            std::memcpy(output[size_t(c)].data() + done, outs[c], size_t(n) * sizeof(float));
        done += size_t(n);
    }
    for (int c = 0; c < channels; ++c)
        outs[c] = own[size_t(c)];
    return output;
}

using grolt::test::firstDifference;
using grolt::test::identical;

// The first sample that is NaN or infinite, or -1.
inline long firstNonFinite(const Channels& signal, size_t from = 0)
{
    for (const auto& channel : signal)
        for (size_t n = from; n < channel.size(); ++n)
            if (!std::isfinite(channel[n])) return long(n);
    return -1;
}

inline float peak(const Channels& signal, size_t from = 0, size_t to = SIZE_MAX)
{
    float largest = 0.0f;
    for (const auto& channel : signal)
        for (size_t n = from; n < channel.size() && n < to; ++n)
            largest = std::max(largest, std::fabs(channel[n]));
    return largest;
}
} // namespace grolt::reltest
