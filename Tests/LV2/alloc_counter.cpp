// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Counts the heap allocations the calling thread makes while counting is on, by replacing
// the global operator new. The test program exports it, so code in the plug-in and the
// module, loaded later, allocates through it too. Sanitizer builds keep their own.
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace grolt::lv2test
{
namespace
{
thread_local bool tCounting = false;
thread_local long tCount = 0;
thread_local unsigned long tBytes = 0;
} // namespace

bool allocationCounterWorks()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

void startCountingAllocations()
{
    tCount = 0;
    tBytes = 0;
    tCounting = true;
}

long stopCountingAllocations()
{
    tCounting = false;
    return tCount;
}

unsigned long countedAllocationBytes()
{
    return tBytes;
}

void noteAllocation(unsigned long bytes)
{
    if (!tCounting) return;
    ++tCount;
    tBytes += bytes;
}
} // namespace grolt::lv2test

#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size)
{
    grolt::lv2test::noteAllocation(size);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    grolt::lv2test::noteAllocation(size);
    return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
#endif
