// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The one lock of the plug-in side: it guards the packet dispatcher's table.
#pragma once

#include <mutex>

class AAX_CMutex
{
public:
    bool Lock()
    {
        mMutex.lock();
        return true;
    }
    bool Unlock()
    {
        mMutex.unlock();
        return true;
    }
    bool Try_Lock() { return mMutex.try_lock(); }

private:
    std::recursive_mutex mMutex;
};

class AAX_StLock_Guard
{
public:
    explicit AAX_StLock_Guard(AAX_CMutex& inMutex) : mMutex(inMutex) { mMutex.Lock(); }
    ~AAX_StLock_Guard() { mMutex.Unlock(); }
    AAX_StLock_Guard(const AAX_StLock_Guard&) = delete;
    AAX_StLock_Guard& operator=(const AAX_StLock_Guard&) = delete;

private:
    AAX_CMutex& mMutex;
};
