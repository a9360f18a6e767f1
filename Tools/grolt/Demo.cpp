// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "Demo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace grolt::tool
{
namespace
{
// Synthesises a short drum, bass and pad loop sample by sample and returns it as interleaved
// stereo floats. Each instrument function adds its sound into a shared double-precision mix at a
// start time in seconds, so voices overlap freely and notes running past the end are cut off. The
// arranger walks the bars, calling the instruments with per-bar levels, then fades the end,
// measures the peak and scales to the target level. Noise comes from seeded generators, so the
// order of the calls is part of the result.
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kSampleRate = 48000;
constexpr double kBeat = 0.5; // 120 beats per minute
constexpr double kBar = 4 * kBeat;
constexpr int kBars = 5;
constexpr double kLength = kBars * kBar; // 10 s
constexpr double kPeak = 0.7079458;      // -3 dBFS

// A fixed generator, so the demo is the same on every machine.
class Noise
{
public:
    // The seed must not be zero: shifts and exclusive-ors keep a zero state at zero, and next()
    // would then return -1 forever.
    explicit Noise(uint32_t seed) : mState(seed) {}
    double next()
    {
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        // The 32-bit state divided by 2^31 lies between 0 and 2, so the result runs from just
        // above -1 to just below +1.
        return double(mState) / 2147483648.0 - 1.0;
    }

private:
    uint32_t mState;
};

struct Stereo
{
    std::vector<double> left;
    std::vector<double> right;
    // Both sides get the same length and start silent. frames() reads only the left one, so they
    // must stay equally long.
    explicit Stereo(size_t frames) : left(frames, 0.0), right(frames, 0.0) {}
    size_t frames() const { return left.size(); }
};

size_t frameAt(double seconds)
{
    // Rounds to the nearest frame, so 0.45 s gives 21600. Seconds must not be negative, as the
    // result is unsigned.
    return size_t(std::llround(seconds * kSampleRate));
}

void kick(Stereo& mix, double start, double level)
{
    const size_t begin = frameAt(start);
    const size_t length = frameAt(0.45);
    double phase = 0.0;
    // The start frame goes into the seed, so kicks at different places get different clicks.
    Noise click(0x1234u + uint32_t(begin));
    for (size_t i = 0; i < length && begin + i < mix.frames(); ++i)
    {
        const double t = double(i) / kSampleRate;
        const double frequency = 48.0 + 110.0 * std::exp(-t / 0.035);
        // The pitch falls from 158 Hz towards 48 Hz, so the phase is summed step by step.
        // Multiplying the current frequency by t would bend the sweep, because earlier samples ran
        // at higher frequencies.
        phase += kTwoPi * frequency / kSampleRate;
        double sample = std::sin(phase) * std::exp(-t / 0.28);
        // A burst of noise over roughly the first 144 frames, fading linearly to nothing, gives
        // the attack its edge.
        if (t < 0.003) sample += 0.3 * click.next() * (1.0 - t / 0.003);
        mix.left[begin + i] += level * sample;
        mix.right[begin + i] += level * sample;
    }
}

void snare(Stereo& mix, double start, double level, uint32_t seed)
{
    const size_t begin = frameAt(start);
    const size_t length = frameAt(0.3);
    Noise noise(seed);
    double previous = 0.0;
    for (size_t i = 0; i < length && begin + i < mix.frames(); ++i)
    {
        const double t = double(i) / kSampleRate;
        const double white = noise.next();
        const double bright = white - 0.6 * previous; // a gentle tilt towards the highs
        previous = white;
        // The 185 Hz tone decays twice as fast as the noise (45 ms against 90 ms), so the hit
        // starts with a pitch and ends as a hiss.
        const double body = std::sin(kTwoPi * 185.0 * t) * std::exp(-t / 0.045);
        const double sample = 0.8 * bright * std::exp(-t / 0.09) + 0.6 * body;
        mix.left[begin + i] += level * sample * 0.95;
        mix.right[begin + i] += level * sample;
    }
}

void hat(Stereo& mix, double start, double level, double decay, uint32_t seed)
{
    const size_t begin = frameAt(start);
    // After eight decay times the envelope is at exp(-8), about 0.0003, so the cut is inaudible. A
    // decay of 0.02 s gives 7680 frames.
    const size_t length = frameAt(decay * 8.0);
    Noise noise(seed);
    double x1 = 0.0, x2 = 0.0;
    for (size_t i = 0; i < length && begin + i < mix.frames(); ++i)
    {
        const double t = double(i) / kSampleRate;
        const double x = noise.next();
        const double high = x - 2.0 * x1 + x2; // second difference: only the highest frequencies are left
        x2 = x1;
        x1 = x;
        // The second difference can reach 4 in size (1 + 2 + 1) for noise within one; the factor
        // 0.25 brings it back to one.
        const double sample = 0.25 * high * std::exp(-t / decay);
        mix.left[begin + i] += level * sample * 0.75;
        mix.right[begin + i] += level * sample;
    }
}

// A few harmonics falling as 1/k: a soft, band-limited saw.
double saw(double phase, int harmonics)
{
    double sum = 0.0;
    for (int k = 1; k <= harmonics; ++k)
        sum += std::sin(k * phase) / k;
    return sum * 0.6;
}

void bassNote(Stereo& mix, double start, double duration, double frequency, double level)
{
    const size_t begin = frameAt(start);
    // The extra 0.05 s holds the release. With the 0.2 s notes used below, a note ends after 0.25
    // s, just as the next eighth begins.
    const size_t length = frameAt(duration + 0.05);
    for (size_t i = 0; i < length && begin + i < mix.frames(); ++i)
    {
        const double t = double(i) / kSampleRate;
        const double attack = std::min(1.0, t / 0.004);
        const double decay = 0.55 + 0.45 * std::exp(-t / 0.08);
        const double release = t < duration ? 1.0 : std::max(0.0, 1.0 - (t - duration) / 0.05);
        const double sample = saw(kTwoPi * frequency * t, 6) * attack * decay * release;
        mix.left[begin + i] += level * sample;
        mix.right[begin + i] += level * sample;
    }
}

void padChord(Stereo& mix, double start, double duration, const std::vector<double>& notes, double level)
{
    const size_t begin = frameAt(start);
    // The 0.4 s tail sounds under the next chord's 0.35 s attack, so the chords cross-fade instead
    // of leaving a gap at the bar line.
    const size_t length = frameAt(duration + 0.4);
    for (size_t i = 0; i < length && begin + i < mix.frames(); ++i)
    {
        const double t = double(i) / kSampleRate;
        const double attack = std::min(1.0, t / 0.35);
        const double release = t < duration ? 1.0 : std::max(0.0, 1.0 - (t - duration) / 0.4);
        // One swell cycle lasts 2 s, exactly one bar, and moves the level between 0.7 and 1.0.
        const double swell = 0.85 + 0.15 * std::sin(kTwoPi * 0.5 * t);
        double left = 0.0, right = 0.0;
        for (double note : notes)
        {
            // Two voices detuned a few cents apart, one to each side.
            left += saw(kTwoPi * note * 0.9965 * t, 4);
            right += saw(kTwoPi * note * 1.0035 * t + 0.7, 4);
        }
        // Dividing by the number of notes keeps the level independent of chord size. The chord
        // must not be empty, or the division by zero would put NaN into the mix.
        const double gain = level * attack * release * swell / double(notes.size());
        mix.left[begin + i] += gain * left;
        mix.right[begin + i] += gain * right;
    }
}
} // namespace

DemoProgram makeDemoProgram()
{
    Stereo mix(frameAt(kLength));

    // A minor, F, C, G, A minor: one chord and one bass root per bar.
    const std::vector<std::vector<double>> chords = {{220.00, 261.63, 329.63},
                                                     {174.61, 220.00, 261.63},
                                                     {196.00, 261.63, 329.63},
                                                     {196.00, 246.94, 293.66},
                                                     {220.00, 261.63, 329.63}};
    // This table, the chords and the two level tables are all indexed by bar, so a change of kBars
    // needs a matching entry in each.
    const double roots[kBars] = {55.00, 43.65, 65.41, 49.00, 55.00};
    // How hard each bar is played: a quiet start, the groove, a breakdown, a loud last bar.
    const double drums[kBars] = {0.0, 0.85, 0.9, 0.35, 1.0};
    const double padLevel[kBars] = {0.55, 0.35, 0.35, 0.6, 0.4};

    // One running seed serves the hats and snares, each adding a constant first, so successive
    // hits differ. Adding or moving a hit changes the noise of those after it.
    uint32_t seed = 0x9E3779B9u;
    for (int bar = 0; bar < kBars; ++bar)
    {
        const double barStart = bar * kBar;
        padChord(mix, barStart, kBar, chords[size_t(bar)], padLevel[bar]);

        // Bass: eighth notes, the off-beats an octave up; only the second half of the first bar.
        for (int eighth = bar == 0 ? 4 : 0; eighth < 8; ++eighth)
        {
            const double frequency = roots[bar] * (eighth % 2 ? 2.0 : 1.0);
            // Accents fall on eighths 0 and 4, the first and third beats.
            const double accent = eighth % 4 == 0 ? 1.0 : 0.75;
            bassNote(mix, barStart + eighth * kBeat / 2, kBeat / 2 * 0.8, frequency, 0.45 * accent);
        }

        // Hats on every eighth (sixteenths in the last bar), the off-beats louder.
        const int hats = bar == 4 ? 16 : 8;
        for (int step = 0; step < hats; ++step)
        {
            const double level = (bar == 0 ? 0.5 : 0.8) * (step % 2 ? 1.0 : 0.6);
            // Every fourth step rings three times longer, like an opened hat. Step 3 falls 0.75 s
            // into a bar of eighths, but 0.375 s into a bar of sixteenths.
            hat(mix, barStart + step * kBar / hats, level, step % 4 == 3 ? 0.06 : 0.02, seed += 7919u);
        }

        // The silent first bar leaves here, after its pad, bass and hats are already mixed.
        if (drums[bar] <= 0.0) continue;
        const double d = drums[bar];
        kick(mix, barStart, d);
        // Ordinary bars get kicks on beats one and three and snares on two and four, with an extra
        // kick in bars 2 and 4. Bar 3 keeps only its opening kick, then rolls eight snares 62.5 ms
        // apart, rising from 0.25 to 0.81.
        if (bar != 3)
        {
            kick(mix, barStart + 2 * kBeat, d * 0.95);
            if (bar >= 2) kick(mix, barStart + 2.5 * kBeat, d * 0.7);
            snare(mix, barStart + kBeat, d * 0.8, seed += 104729u);
            snare(mix, barStart + 3 * kBeat, d * 0.85, seed += 104729u);
        }
        else
        {
            // The breakdown ends in a snare roll that gets louder.
            for (int step = 0; step < 8; ++step)
                snare(mix, barStart + 3 * kBeat + step * kBeat / 8, 0.25 + 0.08 * step, seed += 104729u);
        }
    }

    // Fade the last 0.3 s so the tail ends in silence.
    const size_t fadeFrames = frameAt(0.3);
    for (size_t i = 0; i < fadeFrames; ++i)
    {
        // Counts backwards from the end: the last frame gets gain 0, and the frame 14399 before it
        // gets 14399/14400.
        const double gain = double(i) / double(fadeFrames);
        mix.left[mix.frames() - 1 - i] *= gain;
        mix.right[mix.frames() - 1 - i] *= gain;
    }

    // Measured after the fade and over both sides together, so one scale fits the finished mix and
    // the stereo balance is kept.
    double peak = 0.0;
    for (size_t i = 0; i < mix.frames(); ++i)
        peak = std::max({peak, std::abs(mix.left[i]), std::abs(mix.right[i])});
    // A silent mix keeps scale 1 instead of dividing by zero.
    const double scale = peak > 0.0 ? kPeak / peak : 1.0;

    DemoProgram program;
    program.sampleRate = kSampleRate;
    program.channels = 2;
    program.interleaved.resize(mix.frames() * 2);
    for (size_t i = 0; i < mix.frames(); ++i)
    {
        program.interleaved[2 * i] = float(mix.left[i] * scale);
        program.interleaved[2 * i + 1] = float(mix.right[i] * scale);
    }
    return program;
}

std::vector<std::pair<std::string, double>> demoSettings()
{
    // A vector keeps the pairs in the order written here for a caller that walks them.
    return {{"Gain", 0.7}, {"Hot", 0.4}, {"Ratio", 0.7},  {"LinkSw", 1.0},
            {"Atk", 0.3},  {"Rls", 0.4}, {"Volume", 0.75}};
}
} // namespace grolt::tool
