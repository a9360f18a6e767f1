// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "RealtimeProbe.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer through a macro, while Clang answers through __has_feature, so
// both are asked.
#define GROLT_PROBE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GROLT_PROBE_ASAN 1
#endif
#endif
#ifndef GROLT_PROBE_ASAN
#define GROLT_PROBE_ASAN 0
#endif

#if GROLT_PROBE_ASAN
// The sanitizer runtime's allocator hooks (declared here: not every compiler ships the header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*inMalloc)(const volatile void*, size_t),
                                                         void (*inFree)(const volatile void*));
#endif

// Unmangled names with default visibility let the dynamic linker bind other modules' calls to
// these definitions, even in a build that hides symbols by default.
#define GROLT_PROBE_EXPORT extern "C" __attribute__((visibility("default")))
// With the initial-exec model a thread-local is read at a fixed offset from the thread pointer.
// The dynamic models may call a helper that allocates on first access, which would re-enter malloc
// from inside the counting.
#define GROLT_PROBE_TLS __attribute__((tls_model("initial-exec"))) thread_local

namespace grolt::reltest
{
namespace
{
// Plain values only: these are read inside malloc and the lock functions, where nothing may
// allocate or take a lock.
GROLT_PROBE_TLS bool tWatching = false;
GROLT_PROBE_TLS long tAllocations = 0;
GROLT_PROBE_TLS long tFrees = 0;
GROLT_PROBE_TLS long tLocks = 0;
GROLT_PROBE_TLS long tWaitingLocks = 0;
GROLT_PROBE_TLS long tForeignLocks = 0;
GROLT_PROBE_TLS const void* tFirstForeign = nullptr;
// Fixed in size because growing it would allocate inside a lock call. The entries outlive stop()
// and last until the thread's next start(), which learnAllowedLocks relies on.
GROLT_PROBE_TLS const void* tRecorded[kMaxRecordedLocks];
GROLT_PROBE_TLS size_t tRecordedCount = 0;

constexpr size_t kMaxAllowed = 16;
std::atomic<const void*> gAllowed[kMaxAllowed];
std::atomic<size_t> gAllowedCount{0};

bool isAllowed(const void* mutex)
{
    // Pairs with the release store in allowLock: each slot below the count read here is already
    // filled, so relaxed loads do for the slots.
    const size_t count = gAllowedCount.load(std::memory_order_acquire);
    for (size_t i = 0; i < count && i < kMaxAllowed; ++i)
        if (gAllowed[i].load(std::memory_order_relaxed) == mutex) return true;
    return false;
}

// waits: a lock call that blocks while another thread holds the lock (not a try).
void noteLock(const void* mutex, bool waits = true)
{
    if (!tWatching) return;
    ++tLocks;
    if (waits) ++tWaitingLocks;
    // Past the limit only the address is dropped: 70 locks give tLocks 70 but 64 recorded. A mutex
    // locked twice is recorded twice.
    if (tRecordedCount < kMaxRecordedLocks) tRecorded[tRecordedCount++] = mutex;
    if (!isAllowed(mutex))
    {
        if (tForeignLocks == 0) tFirstForeign = mutex;
        ++tForeignLocks;
    }
}

inline void noteAllocation()
{
    if (tWatching) ++tAllocations;
}

inline void noteFree(const void* p)
{
    // Freeing null releases nothing, so it is not counted.
    if (tWatching && p) ++tFrees;
}

// The next definition of a function after ours (the C library's), looked up on first use.
template <typename Fn> Fn nextFunction(std::atomic<Fn>& cache, const char* name)
{
    Fn fn = cache.load(std::memory_order_acquire);
    if (!fn)
    {
        // RTLD_NEXT skips this definition; calling the function by its plain name would recurse
        // into the wrapper. Threads racing here look up the same name and store the same address,
        // so no lock is needed.
        fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
        if (!fn) std::abort();
        cache.store(fn, std::memory_order_release);
    }
    return fn;
}

#if GROLT_PROBE_ASAN
void onMalloc(const volatile void*, size_t)
{
    noteAllocation();
}
void onFree(const volatile void* p)
{
    noteFree(const_cast<const void*>(p));
}
// Exists for its initializer, which registers the hooks during static initialization. They then
// stay installed, and tWatching decides whether a call counts.
const int kHooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
#endif
} // namespace

std::string RealtimeCounts::text() const
{
    std::string out = std::to_string(allocations) + " allocations, " + std::to_string(frees) + " frees, " +
                      std::to_string(locks) + " locks (" + std::to_string(waitingLocks) + " that wait, " +
                      std::to_string(foreignLocks) + " not allowed";
    if (firstForeignLock)
    {
        // Room for a 64-bit address: "0x", 16 digits and the terminator take 19 bytes.
        char address[32];
        std::snprintf(address, sizeof address, "%p", firstForeignLock);
        out += ", first at " + std::string(address);
    }
    return out + ")";
}

// A repeated address uses no slot, so the limit is 16 distinct mutexes and the 17th aborts. Call
// it from one thread at a time, since the slot is chosen and filled in separate steps.
void allowLock(const void* mutex)
{
    if (isAllowed(mutex)) return;
    const size_t slot = gAllowedCount.load();
    if (slot >= kMaxAllowed) std::abort();
    gAllowed[slot].store(mutex);
    // Published after the slot is written, so a concurrent isAllowed never reads an unfilled one.
    gAllowedCount.store(slot + 1, std::memory_order_release);
}

void clearAllowedLocks()
{
    // Old addresses stay in the slots but lie beyond the count; the next allowLock overwrites from
    // slot 0.
    gAllowedCount.store(0);
}

size_t recordedLockCount()
{
    return tRecordedCount;
}

const void* recordedLock(size_t index)
{
    return index < tRecordedCount ? tRecorded[index] : nullptr;
}

RealtimeProbe::~RealtimeProbe()
{
    // Ends the watch when the scope is left without stop(), for example by an exception.
    tWatching = false;
}

// The state belongs to the thread, not to the probe object: a second start() on the same thread
// discards the counts so far, and stop() must run on the thread that started.
void RealtimeProbe::start()
{
#if GROLT_PROBE_ASAN
    (void)kHooksInstalled;
#endif
    tAllocations = 0;
    tFrees = 0;
    tLocks = 0;
    tWaitingLocks = 0;
    tForeignLocks = 0;
    tFirstForeign = nullptr;
    tRecordedCount = 0;
    tWatching = true;
}

RealtimeCounts RealtimeProbe::stop()
{
    // Goes off first, so that what the caller does with the result, such as building text(), is
    // not counted.
    tWatching = false;
    RealtimeCounts counts;
    counts.allocations = tAllocations;
    counts.frees = tFrees;
    counts.locks = tLocks;
    counts.waitingLocks = tWaitingLocks;
    counts.foreignLocks = tForeignLocks;
    counts.firstForeignLock = tFirstForeign;
    return counts;
}
} // namespace grolt::reltest

// ---------------------------------------------------------------------------------------------
// The program's own allocator entries: the C library's, counted. The sanitizers bring their
// own allocator, which reports through the hooks above instead.

using grolt::reltest::noteAllocation;
using grolt::reltest::noteFree;
using grolt::reltest::noteLock;

#if !GROLT_PROBE_ASAN
// Called directly instead of through nextFunction, because dlsym may itself allocate and would
// come back into malloc.
extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void __libc_free(void*);
}

GROLT_PROBE_EXPORT void* malloc(size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}

GROLT_PROBE_EXPORT void* calloc(size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}

GROLT_PROBE_EXPORT void* realloc(void* p, size_t size)
{
    // Counted as an allocation plus a free, even if the block is resized in place; with a null
    // pointer it is an allocation only.
    noteAllocation();
    if (p) noteFree(p);
    return __libc_realloc(p, size);
}

GROLT_PROBE_EXPORT void free(void* p)
{
    noteFree(p);
    __libc_free(p);
}
#endif

// ---------------------------------------------------------------------------------------------
// Locks: noted, then taken by the next definition (the C library's).

namespace
{
// Constant-initialized, so a lock taken during static initialization already finds null here and
// triggers the lookup.
std::atomic<int (*)(pthread_mutex_t*)> gMutexLock{nullptr};
std::atomic<int (*)(pthread_mutex_t*)> gMutexTryLock{nullptr};
std::atomic<int (*)(pthread_rwlock_t*)> gReadLock{nullptr};
std::atomic<int (*)(pthread_rwlock_t*)> gWriteLock{nullptr};
std::atomic<int (*)(pthread_spinlock_t*)> gSpinLock{nullptr};
} // namespace

GROLT_PROBE_EXPORT int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    noteLock(mutex);
    return grolt::reltest::nextFunction(gMutexLock, "pthread_mutex_lock")(mutex);
}

GROLT_PROBE_EXPORT int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    // A try counts even when it fails because the mutex is held, and it can still be a foreign
    // lock; only the waiting count leaves it out.
    noteLock(mutex, false);
    return grolt::reltest::nextFunction(gMutexTryLock, "pthread_mutex_trylock")(mutex);
}

GROLT_PROBE_EXPORT int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
{
    noteLock(lock);
    return grolt::reltest::nextFunction(gReadLock, "pthread_rwlock_rdlock")(lock);
}

GROLT_PROBE_EXPORT int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
{
    noteLock(lock);
    return grolt::reltest::nextFunction(gWriteLock, "pthread_rwlock_wrlock")(lock);
}

GROLT_PROBE_EXPORT int pthread_spin_lock(pthread_spinlock_t* lock)
{
    // glibc's spin lock type is volatile, so the casts strip that to fit noteLock, which uses only
    // the address.
    noteLock(const_cast<const void*>(static_cast<volatile void*>(lock)));
    return grolt::reltest::nextFunction(gSpinLock, "pthread_spin_lock")(lock);
}
