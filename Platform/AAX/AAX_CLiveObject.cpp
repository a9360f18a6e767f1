// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "AAX_CLiveObject.h"

#include <atomic>

namespace
{
// Atomic, so objects may be created and destroyed on different threads.
std::atomic<int32_t> sLiveObjects{0};
}

AAX_CLiveObject::AAX_CLiveObject()
{
    ++sLiveObjects;
}

AAX_CLiveObject::AAX_CLiveObject(const AAX_CLiveObject&)
{
    // A copy is destroyed separately, so it must be counted separately.
    ++sLiveObjects;
}

AAX_CLiveObject::~AAX_CLiveObject()
{
    --sLiveObjects;
}

int32_t AAX_CLiveObject::Count()
{
    return sLiveObjects.load();
}
