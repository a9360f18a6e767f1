// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// lv2-compare: are two sound files the same samples? Exits 0 when every sample of B equals
// the sample of A (shifted by --shift frames, the first ones then silent), 1 otherwise, and
// says where they first differ. With --channel N, A is a mono file and B's channel N is
// compared with it. Reads float data as floats, so nothing is rounded on the way.
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Samples are interleaved: channel c of frame n sits at n * channels + c, which the index
// arithmetic in main relies on.
struct Sound
{
    // Must be zeroed before the open: libsndfile expects format to be 0 when reading anything but
    // raw files, and fills in the rest.
    SF_INFO info{};
    std::vector<float> samples;
};

bool load(const char* path, Sound& sound)
{
    SNDFILE* file = sf_open(path, SFM_READ, &sound.info);
    if (!file)
    {
        std::fprintf(stderr, "lv2-compare: cannot read %s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    sound.samples.resize(size_t(sound.info.frames) * size_t(sound.info.channels));
    // Counts frames, not single samples, so a stereo file of 100 frames fills 200 floats and
    // returns 100. A short read makes the load fail.
    const sf_count_t got = sf_readf_float(file, sound.samples.data(), sound.info.frames);
    sf_close(file);
    return got == sound.info.frames;
}

bool same(float a, float b)
{
    return a == b || (a != a && b != b);
}
} // namespace

int main(int argc, char** argv)
{
    long shift = 0;
    long channel = -1;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--shift") == 0 && i + 1 < argc)
            shift = std::atol(argv[++i]);
        else if (std::strcmp(argv[i], "--channel") == 0 && i + 1 < argc)
            channel = std::atol(argv[++i]);
        else
            files.push_back(argv[i]);
    }
    if (files.size() != 2 || shift < 0 || channel < -1)
    {
        std::fprintf(stderr, "usage: lv2-compare [--shift FRAMES] [--channel N] A.wav B.wav\n");
        return 2;
    }
    Sound a, b;
    if (!load(files[0], a) || !load(files[1], b)) return 2;
    const bool oneChannel = channel >= 0;
    if (oneChannel && (a.info.channels != 1 || channel >= b.info.channels))
    {
        std::fprintf(stderr, "lv2-compare: --channel %ld needs a mono %s and %s with that channel\n", channel,
                     files[0], files[1]);
        return 1;
    }
    if ((!oneChannel && a.info.channels != b.info.channels) || a.info.frames != b.info.frames ||
        a.info.samplerate != b.info.samplerate)
    {
        std::fprintf(stderr,
                     "lv2-compare: %s has %d channels, %lld frames at %d Hz; %s has %d, %lld at %d Hz\n",
                     files[0], a.info.channels, (long long)a.info.frames, a.info.samplerate, files[1],
                     b.info.channels, (long long)b.info.frames, b.info.samplerate);
        return 1;
    }
    const long channels = a.info.channels;
    const long stride = b.info.channels;
    long differing = 0;
    long first = -1;
    for (long n = 0; n < long(a.info.frames); ++n)
        for (long c = 0; c < channels; ++c)
        {
            const float expected = n < shift ? 0.0f : a.samples[size_t((n - shift) * channels + c)];
            const float got = b.samples[size_t(n * stride + (oneChannel ? channel : c))];
            if (!same(expected, got))
            {
                if (first < 0)
                {
                    first = n;
                    std::fprintf(stderr, "lv2-compare: frame %ld channel %ld: expected %.9g, got %.9g\n", n,
                                 oneChannel ? channel : c, double(expected), double(got));
                }
                ++differing;
            }
        }
    if (differing)
    {
        std::fprintf(stderr, "lv2-compare: %s and %s differ in %ld samples of %lld\n", files[0], files[1],
                     differing, (long long)a.info.frames * channels);
        return 1;
    }
    std::printf("same: %lld frames x %ld channels\n", (long long)a.info.frames, channels);
    return 0;
}
