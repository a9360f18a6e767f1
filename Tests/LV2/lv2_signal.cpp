// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// lv2-signal: writes a test programme as a 32-bit float WAV file. The same every run.
//   lv2-signal OUT.wav CHANNELS SAMPLERATE FRAMES
//     bursts of a low tone and noise at falling levels up to just below full scale, with
//     quiet gaps, so the compressor's attack, release, clipper and meters all have work.
//   lv2-signal --indexed OUT.wav CHANNELS SAMPLERATE FRAMES [FIRST_CHANNEL]
//     the programme of LV2/ci/ardour/grolt-source.lua, which generates it inside a DAW
//     session that cannot import files: every sample is an exact function of the frame
//     index and the channel, built from small dyadic fractions so that Lua's doubles and
//     these floats hold the very same values. FIRST_CHANNEL picks the source channel that
//     the file's first channel carries (a mono file of the right channel: 1; the key of the
//     sidechain check: 2, a programme of its own).
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Peaks stay below full scale: some hosts clip what they read or write there.
float burstSample(long n, int c, int rate, uint32_t& noise)
{
    const float levels[] = {0.98f, 0.9f, 0.5f, 0.2f, 0.05f, 0.7f, 0.0f, 0.95f};
    const long burst = rate / 4;
    // The right channel runs a third of a burst behind, an octave up.
    const long t = n + c * burst / 3;
    const float level = levels[(t / burst) % 8];
    const float age = float(t % burst) / float(rate);
    noise = noise * 1664525u + 1013904223u;
    const float white = float(int32_t(noise >> 8) - (1 << 23)) / float(1 << 23);
    const float tone = std::sin(6.2831853f * 110.0f * float(c + 1) * float(n) / float(rate));
    return level * std::exp(-age * 9.0f) * (0.7f * tone + 0.3f * white);
}

// Keep in step with sample() in LV2/ci/ardour/grolt-source.lua. 1.5 s of silence first: a
// compressor that has run on silence for that long is in the same state whether it started
// from a reset or has idled in a session for a while, so a render of the whole file matches
// a host's from the first sample. Then bursts of 6000 frames at eight levels (sixteenths),
// each falling in eight steps (eighths); inside, a triangle of 512 frames and hashed noise of
// 12 bits. Every factor is a short dyadic fraction, so the product is exact in a float
// whatever the order of the operations. The right channel runs 2000 frames ahead.
constexpr int64_t kIndexedLead = 72000;

float indexedSample(int64_t frame, int channel)
{
    const int64_t t = frame - kIndexedLead + int64_t(channel) * 2000;
    if (t < 0) return 0.0f;
    static const int64_t levels[] = {14, 8, 4, 1, 12, 0, 15, 2};
    const int64_t level = levels[(t / 6000) % 8];
    const int64_t step = 8 - (t % 6000) / 750;
    const int64_t phase = (t * (channel + 1)) % 512;
    const int64_t x = (phase > 256 ? phase - 256 : 256 - phase) - 128;
    const uint64_t h = (uint64_t(t) * 2654435761u + 12345u) & 0xFFFFFFFFu;
    const int64_t u = int64_t((h >> 20) & 0xFFFu) - 2048;
    return float(level) / 16.0f * float(step) / 8.0f * (float(x) / 256.0f + float(u) / 8192.0f);
}
} // namespace

int main(int argc, char** argv)
{
    const bool indexed = argc > 1 && std::strcmp(argv[1], "--indexed") == 0;
    if (indexed)
    {
        --argc;
        ++argv;
    }
    if (argc != 5 && !(indexed && argc == 6))
    {
        std::fprintf(stderr,
                     "usage: lv2-signal [--indexed] OUT.wav CHANNELS SAMPLERATE FRAMES [FIRST_CHANNEL]\n");
        return 2;
    }
    const int channels = std::atoi(argv[2]);
    const int rate = std::atoi(argv[3]);
    const long frames = std::atol(argv[4]);
    const int firstChannel = argc == 6 ? std::atoi(argv[5]) : 0;
    if (channels < 1 || channels > 2 || rate < 8000 || frames < 1 || firstChannel < 0 ||
        firstChannel + channels > 4)
    {
        std::fprintf(stderr, "lv2-signal: bad arguments\n");
        return 2;
    }
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
    if (!file)
    {
        std::fprintf(stderr, "lv2-signal: %s\n", sf_strerror(nullptr));
        return 1;
    }
    uint32_t noise = 12345u;
    std::vector<float> frame(static_cast<size_t>(channels));
    for (long n = 0; n < frames; ++n)
    {
        for (int c = 0; c < channels; ++c)
            frame[size_t(c)] = indexed ? indexedSample(n, firstChannel + c) : burstSample(n, c, rate, noise);
        sf_writef_float(file, frame.data(), 1);
    }
    return sf_close(file) == 0 ? 0 : 1;
}
