// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Counts the objects a module has handed to its host and not yet had back, so
// the host can ask whether the module may be unloaded.
#pragma once

#include <cstdint>

class AAX_CLiveObject
{
public:
    AAX_CLiveObject();
    AAX_CLiveObject(const AAX_CLiveObject&);
    AAX_CLiveObject& operator=(const AAX_CLiveObject&) = default;
    ~AAX_CLiveObject();

    static int32_t Count();
};
