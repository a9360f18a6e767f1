// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "Alignment.h"

#include <algorithm>
#include <cstring>

namespace grolt::tool
{
// A negative latency counts as 0. The history starts as silence, which is what the dry signal
// gives for its first mLatency frames. mHistory and mToDrop are computed from mLatency, so it must
// stay declared before them.
AlignedOutput::AlignedOutput(int channels, int sampleRate, int latency, bool align)
    : mChannels(channels), mLatency(std::max(0, latency)), mAlign(align), mFade(double(sampleRate)),
      mHistory(size_t(mLatency) * size_t(channels), 0.0f), mToDrop(align ? mLatency : 0)
{
}

long long AlignedOutput::take(const float* input, float* processed, long long frames)
{
    const size_t samples = size_t(frames) * size_t(mChannels);
    if (!mFade.processedOnly())
    {
        // The dry signal: the history, then this call's input, mLatency frames later.
        mDry.resize(samples);
        // Counted in samples. With one channel, a latency of 3 and a call of 2 frames, both dry
        // frames come from the history and none from the input.
        const size_t delay = std::min(mHistory.size(), samples);
        std::copy_n(mHistory.begin(), delay, mDry.begin());
        std::copy_n(input, samples - delay, mDry.begin() + long(delay));
        if (mFade.dryOnly())
            std::copy_n(mDry.begin(), samples, processed);
        else
        {
            // One share per frame, so all channels fade together: 1 is the processed signal, 0 the
            // dry one.
            mShares.resize(size_t(frames));
            mFade.nextShares(mShares.data(), int32_t(frames));
            for (long long i = 0; i < frames; ++i)
                for (int c = 0; c < mChannels; ++c)
                {
                    const size_t at = size_t(i) * size_t(mChannels) + size_t(c);
                    processed[at] =
                        processed[at] * mShares[size_t(i)] + mDry[at] * (1.0f - mShares[size_t(i)]);
                }
        }
    }
    // The history keeps the last mLatency frames of what the chain got.
    if (!mHistory.empty())
    {
        // Done even when no dry signal was needed, so a bypass that starts later finds the right
        // past.
        if (samples >= mHistory.size())
            std::copy_n(input + (samples - mHistory.size()), mHistory.size(), mHistory.begin());
        else
        {
            std::copy(mHistory.begin() + long(samples), mHistory.end(), mHistory.begin());
            std::copy_n(input, samples, mHistory.end() - long(samples));
        }
    }
    // The drop may span calls: with a latency of 300 and calls of 256 frames, the first returns 0
    // and the second drops 44 and returns 212.
    const long long drop = std::min(mToDrop, frames);
    mToDrop -= drop;
    if (drop > 0)
        std::memmove(processed, processed + drop * mChannels,
                     size_t(frames - drop) * size_t(mChannels) * sizeof(float));
    return frames - drop;
}
} // namespace grolt::tool
