// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// A host's bypass (the LV2 build's lv2:enabled port, grolt render's Bypass) as a cross-fade between the
// processed signal and the dry input delayed by the chain's latency, so switching it neither clicks nor
// shifts the audio. The chain itself never sees the bypass: it keeps processing (as it does under its own
// bypass) and stays bit-exact; only the output is faded. Owned by the audio thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace grolt::host
{
class BypassFade
{
public:
    // A fade takes this long: short enough to follow a switch at once, long enough for no click.
    static constexpr double kFadeMs = 5.0;

    explicit BypassFade(double sampleRate)
        : mStep(1.0f / float(std::max(1.0, std::round(sampleRate * kFadeMs / 1000.0))))
    {
    }

    // Where the switch stands now, with no fade (a fresh start: nothing was heard yet).
    void jumpTo(bool bypassed)
    {
        mBypassed = bypassed;
        mRamp = bypassed ? 0.0f : 1.0f;
    }
    // Where it should go; a fade under way turns round from where it is.
    void setBypassed(bool bypassed) { mBypassed = bypassed; }
    bool bypassed() const { return mBypassed; }

    // Nothing to mix: the output is the processed signal as it stands.
    bool processedOnly() const { return !mBypassed && mRamp == 1.0f; }
    // Nothing to mix either: the output is the delayed dry signal.
    bool dryOnly() const { return mBypassed && mRamp == 0.0f; }

    // The processed signal's share for the next frames, one per frame, advancing the fade.
    // The share follows a smooth step (3t^2 - 2t^3) of the linear ramp, so it starts and ends
    // without a kink.
    void nextShares(float* shares, int32_t frames)
    {
        const float target = mBypassed ? 0.0f : 1.0f;
        for (int32_t i = 0; i < frames; ++i)
        {
            if (mRamp < target)
                mRamp = std::min(target, mRamp + mStep);
            else if (mRamp > target)
                mRamp = std::max(target, mRamp - mStep);
            shares[i] = mRamp * mRamp * (3.0f - 2.0f * mRamp);
        }
    }

private:
    float mStep;
    float mRamp = 1.0f; // 1: processed only, 0: dry only
    bool mBypassed = false;
};
} // namespace grolt::host
