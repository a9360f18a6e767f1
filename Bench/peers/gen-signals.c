// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
/* gen-signals.c - deterministic, music-like test signals for compressor timing.
 *
 * Writes raw interleaved float32 (native endian) to stdout; peer-compare.sh wraps
 * it into a WAV file with sox.
 *
 *   gen-signals MODE CHANNELS SECONDS RATE
 *     MODE music  : pink noise with a burst envelope (~every 0.5 s, random
 *                   height, fast attack, exponential decay, -40 dB floor)
 *                   plus two sine tones (an enveloped bass tone and a steady,
 *                   slowly tremolo'd mid tone). Each channel has its own noise
 *                   seed, burst phase/period and tone frequencies.
 *     MODE burst  : the first 5 s of "music", then exact 0.0f to the end
 *                   (for denormal behaviour of release/envelope followers).
 *   CHANNELS 1..8 (channel 3+ reuse channel 0/1 parameters with other seeds)
 *
 * The whole signal is scaled so that its sample peak is -3 dBFS.
 */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static uint64_t rng_state[8];

static double urand(int ch) /* [0,1) xorshift64* */
{
    uint64_t x = rng_state[ch];
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    rng_state[ch] = x;
    return (double)((x * 2685821657736338717ULL) >> 11) * (1.0 / 9007199254740992.0);
}

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        fprintf(stderr, "usage: %s music|burst CHANNELS SECONDS RATE > out.f32\n", argv[0]);
        return 2;
    }
    const int burst_mode = strcmp(argv[1], "burst") == 0;
    if (!burst_mode && strcmp(argv[1], "music") != 0)
    {
        fprintf(stderr, "mode must be music or burst\n");
        return 2;
    }
    const int nch = atoi(argv[2]);
    const double seconds = atof(argv[3]);
    const int rate = atoi(argv[4]);
    if (nch < 1 || nch > 8 || seconds <= 0 || rate < 8000)
    {
        fprintf(stderr, "bad arguments\n");
        return 2;
    }
    const long nframes = (long)(seconds * rate + 0.5);
    const long loud_frames = burst_mode ? (long)(5.0 * rate) : nframes;

    float* buf = malloc(sizeof(float) * (size_t)nframes * (size_t)nch);
    if (!buf)
    {
        perror("malloc");
        return 1;
    }

    static const double burst_period[2] = {0.50, 0.47};
    static const double burst_phase[2] = {0.00, 0.13};
    static const double bass_hz[2] = {55.0, 82.41};
    static const double mid_hz[2] = {440.0, 554.37};

    for (int c = 0; c < nch; ++c)
    {
        rng_state[c] = 0x9E3779B97F4A7C15ULL * (uint64_t)(c + 1) ^ 0xD1B54A32D192ED03ULL;
        const int p = c & 1;
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0; /* Kellet pink filter */
        double env = 0.0, height = 1.0, next_burst = burst_phase[p] * rate;
        long since_burst = 0;
        const double decay = exp(-1.0 / (0.09 * rate)); /* 90 ms decay */
        const double attack_frames = 0.004 * rate;      /* 4 ms attack */
        for (long i = 0; i < loud_frames; ++i)
        {
            if (i >= (long)next_burst)
            {
                height = 0.35 + 0.65 * urand(c);
                next_burst += burst_period[p] * rate * (0.9 + 0.2 * urand(c));
                since_burst = 0;
            }
            if (since_burst < attack_frames)
                env = height * (double)since_burst / attack_frames;
            else
                env *= decay;
            ++since_burst;
            const double w = 2.0 * urand(c) - 1.0;
            b0 = 0.99886 * b0 + w * 0.0555179;
            b1 = 0.99332 * b1 + w * 0.0750759;
            b2 = 0.96900 * b2 + w * 0.1538520;
            b3 = 0.86650 * b3 + w * 0.3104856;
            b4 = 0.55000 * b4 + w * 0.5329522;
            b5 = -0.7616 * b5 - w * 0.0168980;
            const double pink = (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362) * 0.11;
            b6 = w * 0.115926;
            const double t = (double)i / rate;
            const double gain = 0.01 + env; /* -40 dB noise floor between bursts */
            const double bass = 0.45 * env * sin(2.0 * M_PI * bass_hz[p] * t);
            const double mid =
                0.04 * (1.0 + 0.5 * sin(2.0 * M_PI * 0.3 * t + p)) * sin(2.0 * M_PI * mid_hz[p] * t);
            buf[(size_t)i * nch + c] = (float)(pink * gain + bass + mid);
        }
        for (long i = loud_frames; i < nframes; ++i)
            buf[(size_t)i * nch + c] = 0.0f;
    }

    double peak = 0.0;
    for (size_t k = 0; k < (size_t)nframes * nch; ++k)
        if (fabs(buf[k]) > peak) peak = fabs(buf[k]);
    const double scale = peak > 0 ? pow(10.0, -3.0 / 20.0) / peak : 1.0;
    for (size_t k = 0; k < (size_t)nframes * nch; ++k)
        buf[k] = (float)(buf[k] * scale); /* 0.0f stays exactly 0.0f */

    if (fwrite(buf, sizeof(float) * nch, (size_t)nframes, stdout) != (size_t)nframes)
    {
        perror("fwrite");
        return 1;
    }
    free(buf);
    return 0;
}
