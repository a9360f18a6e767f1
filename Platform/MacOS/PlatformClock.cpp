// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "PlatformClock.h"

#include <chrono>
#include <mutex>

namespace
{
// Answers clock reads from an installed callback or, without one, from the steady clock. The
// callback and its context are set and copied together under one mutex, so a reader never pairs
// one source's function with another's context.
struct TickSource
{
    std::mutex mutex;
    uint32_t (*fn)(void*) = nullptr;
    void* ctx = nullptr;
};

TickSource& tickSource()
{
    static TickSource source;
    return source;
}
} // namespace

uint32_t PlatformGetTicks()
{
    TickSource& source = tickSource();
    uint32_t (*fn)(void*) = nullptr;
    void* ctx = nullptr;
    {
        std::lock_guard<std::mutex> lock(source.mutex);
        fn = source.fn;
        ctx = source.ctx;
    }
    // Runs without the lock, so the callback can itself install another source without
    // deadlocking.
    if (fn) return fn(ctx);
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits: after 4294967295 ms, about 49.7 days, the count returns to
    // 0.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void PlatformSetTickSource(uint32_t (*inFn)(void* inCtx), void* inCtx)
{
    TickSource& source = tickSource();
    std::lock_guard<std::mutex> lock(source.mutex);
    source.fn = inFn;
    source.ctx = inFn ? inCtx : nullptr;
}
