// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Scope of an autorelease pool: objects the system autoreleases while it is open are released
// when it closes. Our toolkit objects are released at once by their last forget(), so there is
// nothing to drain; the scope only keeps count of the pools open on this thread, which lets
// code check that a release happens inside one.
#pragma once

#include <cstdint>

class PlatformAutoreleasePool
{
public:
    PlatformAutoreleasePool() { ++Depth(); }
    ~PlatformAutoreleasePool() { --Depth(); }
    PlatformAutoreleasePool(const PlatformAutoreleasePool&) = delete;
    PlatformAutoreleasePool& operator=(const PlatformAutoreleasePool&) = delete;

    static int32_t OpenPools() { return Depth(); }

private:
    static int32_t& Depth()
    {
        thread_local int32_t depth = 0;
        return depth;
    }
};
