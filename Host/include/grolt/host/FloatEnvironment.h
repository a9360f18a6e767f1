// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The floating-point environment a host gives its audio thread: flush-to-zero and
// denormals-are-zero while the effect's process procedure runs, and the caller's own
// state again afterwards.
//
// Denormal numbers turn up where a recursion decays towards zero and nothing feeds it: the
// DC blocker's and the detector filters' tails long after the input stops, the level
// followers in silence. On x86-64 an operation on a denormal can cost a hundred times an
// ordinary one, so a silent track would cost more than a loud one. With the flush those
// tails become exactly zero instead; every result that is not itself denormal, and every
// result computed from normal numbers only, keeps all its bits.
//
// The state is the SSE control and status register (MXCSR) of the calling thread. On other
// processors the guard does nothing.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define GROLT_HOST_HAS_MXCSR 1
#else
#define GROLT_HOST_HAS_MXCSR 0
#endif

namespace grolt::host
{
inline constexpr uint32_t kMxcsrFlushToZero = 0x8000u;      // FTZ: denormal results become 0
inline constexpr uint32_t kMxcsrDenormalsAreZero = 0x0040u; // DAZ: denormal operands count as 0

// The calling thread's control and status word; 0 where there is none.
inline uint32_t floatControlWord() noexcept
{
#if GROLT_HOST_HAS_MXCSR
    return _mm_getcsr();
#else
    return 0;
#endif
}

inline void setFloatControlWord([[maybe_unused]] uint32_t word) noexcept
{
#if GROLT_HOST_HAS_MXCSR
    _mm_setcsr(word);
#endif
}

// True when both flush modes are on for the calling thread (always false without MXCSR).
inline bool denormalsFlushed() noexcept
{
    constexpr uint32_t both = kMxcsrFlushToZero | kMxcsrDenormalsAreZero;
    return GROLT_HOST_HAS_MXCSR && (floatControlWord() & both) == both;
}

// Sets both flush modes for its lifetime and then puts back the whole word as it found it,
// rounding mode, exception masks and exception flags included. A caller that already runs with
// both (as many hosts' audio threads do) is left alone: setting and putting back the register
// is a sizeable part of the host's own cycle on short blocks, and only the sticky exception flags
// could then differ, by what the block raised.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept : mSaved(floatControlWord())
    {
        constexpr uint32_t both = kMxcsrFlushToZero | kMxcsrDenormalsAreZero;
        mChanged = (mSaved & both) != both;
        if (mChanged) setFloatControlWord(mSaved | both);
    }
    ~ScopedFlushDenormals()
    {
        if (mChanged) setFloatControlWord(mSaved);
    }
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
    uint32_t mSaved;
    bool mChanged = false;
};
} // namespace grolt::host
