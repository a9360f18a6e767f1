// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// From the chain's output to the file's audio. The host's bypass is a cross-fade to the dry
// input delayed by the chain's latency (the chain keeps processing and never sees it, as in the
// LV2 build), and, aligned, the latency comes off the front while the render runs that many
// frames of silence past the input's end, so the file lines up with its input sample for sample
// and has its length. Owned by the render's thread.
#pragma once

#include "grolt/host/BypassFade.h"

#include <vector>

namespace grolt::tool
{
class AlignedOutput
{
public:
    AlignedOutput(int channels, int sampleRate, int latency, bool align);

    host::BypassFade& fade() { return mFade; }
    int latency() const { return mLatency; }
    bool aligned() const { return mAlign; }
    // Frames of silence to run after the input so that its end comes out.
    long long tailFrames() const { return mAlign ? mLatency : 0; }

    // One call's input as the chain got it and the chain's output (both interleaved, `frames`
    // long). Mixes the bypass into `processed` and moves the frames that belong to the file to
    // its start; returns how many.
    long long take(const float* input, float* processed, long long frames);

private:
    int mChannels;
    int mLatency;
    bool mAlign;
    host::BypassFade mFade;
    std::vector<float> mHistory; // the last mLatency input frames, interleaved
    std::vector<float> mDry;
    std::vector<float> mShares;
    long long mToDrop;
};
} // namespace grolt::tool
