// lv2-signal: writes the test programme as a 32-bit float WAV file: bursts of a low tone
// and noise at falling levels up to just below full scale, with quiet gaps, so the compressor's
// attack, release, clipper and meters all have work. The same every run.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: lv2-signal OUT.wav CHANNELS SAMPLERATE FRAMES\n");
        return 2;
    }
    const int channels = std::atoi(argv[2]);
    const int rate = std::atoi(argv[3]);
    const long frames = std::atol(argv[4]);
    if (channels < 1 || channels > 2 || rate < 8000 || frames < 1)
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
    // Peaks stay below full scale: some hosts clip what they read or write there.
    const float levels[] = {0.98f, 0.9f, 0.5f, 0.2f, 0.05f, 0.7f, 0.0f, 0.95f};
    const long burst = rate / 4;
    uint32_t noise = 12345u;
    std::vector<float> frame(static_cast<size_t>(channels));
    for (long n = 0; n < frames; ++n)
    {
        for (int c = 0; c < channels; ++c)
        {
            // The right channel runs a third of a burst behind, an octave up.
            const long t = n + c * burst / 3;
            const float level = levels[(t / burst) % 8];
            const float age = float(t % burst) / float(rate);
            noise = noise * 1664525u + 1013904223u;
            const float white = float(int32_t(noise >> 8) - (1 << 23)) / float(1 << 23);
            const float tone = std::sin(6.2831853f * 110.0f * float(c + 1) * float(n) / float(rate));
            frame[size_t(c)] = level * std::exp(-age * 9.0f) * (0.7f * tone + 0.3f * white);
        }
        sf_writef_float(file, frame.data(), 1);
    }
    return sf_close(file) == 0 ? 0 : 1;
}
