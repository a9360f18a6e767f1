// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Triangular (TPDF) dither for rounding to few bits: the sum of two independent uniform values
// of one step each, so the rounding error becomes a steady noise independent of the signal
// instead of distortion that follows it (a -93 dBFS tone stays a tone under the noise, not a
// square of -1, 0 and +1). The generator is seeded the same every run, so a render gives the
// same bytes every time. Owned by the writer's thread.
#pragma once

#include <cstdint>

namespace grolt::tool
{
class TpdfDither
{
public:
    // The next value in steps of the output, from -1 to +1.
    double next() { return uniform() + uniform(); }

private:
    // Uniform from -0.5 to 0.5 (xorshift64*: fast, long period, enough for noise).
    double uniform()
    {
        mState ^= mState >> 12;
        mState ^= mState << 25;
        mState ^= mState >> 27;
        const uint64_t bits = (mState * 0x2545F4914F6CDD1Dull) >> 11; // 53 bits
        return double(bits) * 0x1p-53 - 0.5;
    }
    uint64_t mState = 0x9E3779B97F4A7C15ull;
};
} // namespace grolt::tool
