// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Sample-rate conversion of the rendered audio for the output file, with libsoxr at its very
// high quality (a passband to about 91 % of the lower rate, 28-bit precision): the plug-in
// runs at the input's rate, as it was set up for, and only the file changes rate. The output
// starts with the input's first sample, with no delay of the filter's. Owned by the render's
// thread.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

struct soxr;

namespace grolt::tool
{
class Resampler
{
public:
    // Throws ProcessingFailure.
    Resampler(int fromRate, int toRate, int channels);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Interleaved frames in; returns the frames that came out (valid until the next call).
    const std::vector<float>& process(const float* interleaved, long long frames);
    // The rest, after the last input.
    const std::vector<float>& finish();

private:
    const std::vector<float>& run(const float* interleaved, long long frames);
    struct Deleter
    {
        void operator()(soxr* resampler) const;
    };
    std::unique_ptr<soxr, Deleter> mResampler;
    int mChannels;
    double mRatio;
    std::vector<float> mOut;
};

// The rate a lossy format takes that is nearest to `rate`, or `rate` itself when the format
// takes it: Opus runs at 8, 12, 16, 24 or 48 kHz, MP3 at 8 to 48 kHz in nine rates. `container`
// and `subtype` are libsndfile's.
int rateTheFormatTakes(int container, int subtype, int rate);
} // namespace grolt::tool
