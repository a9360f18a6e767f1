// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Watches what the calling thread does between start() and stop(): heap allocations and
// frees (malloc, calloc, realloc, free and so operator new and delete), and the mutexes it
// locks (pthread mutexes, which std::mutex and std::recursive_mutex use, read-write locks and
// spin locks). The test program exports its own malloc family and lock functions, so code in
// the modules it loads later goes through them too; under AddressSanitizer the allocator's
// hooks count instead.
#pragma once

#include <cstddef>
#include <string>

namespace grolt::reltest
{
struct RealtimeCounts
{
    long allocations = 0;
    long frees = 0;
    // Every lock taken (tries included), those that may wait for another thread (every lock call
    // but a try), and those of mutexes not declared allowed.
    long locks = 0;
    long waitingLocks = 0;
    long foreignLocks = 0;
    // The first mutex that was not allowed, for messages.
    const void* firstForeignLock = nullptr;

    std::string text() const;
};

// Declares a mutex (by address) that the watched code may lock: the packet dispatcher's.
void allowLock(const void* mutex);
void clearAllowedLocks();

// Mutexes the thread locked while watching, in order, at most kMaxRecordedLocks of them.
inline constexpr size_t kMaxRecordedLocks = 64;
size_t recordedLockCount();
const void* recordedLock(size_t index);

class RealtimeProbe
{
public:
    RealtimeProbe() = default;
    ~RealtimeProbe();
    RealtimeProbe(const RealtimeProbe&) = delete;
    RealtimeProbe& operator=(const RealtimeProbe&) = delete;

    void start();
    RealtimeCounts stop();
};

// Runs the callable under a probe and declares every mutex it locked allowed: a way to learn the
// address of a lock that the test cannot name, by running code that takes only that lock.
template <typename F> size_t learnAllowedLocks(F&& f)
{
    RealtimeProbe probe;
    probe.start();
    f();
    probe.stop();
    const size_t count = recordedLockCount();
    for (size_t i = 0; i < count; ++i)
        allowLock(recordedLock(i));
    return count;
}
} // namespace grolt::reltest
