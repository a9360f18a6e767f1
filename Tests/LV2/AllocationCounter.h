// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Heap allocations of the calling thread, counted between start and stop.
#pragma once

namespace grolt::lv2test
{
// False where a sanitizer owns operator new and nothing is counted.
bool allocationCounterWorks();
void startCountingAllocations();
long stopCountingAllocations();
void noteAllocation();
} // namespace grolt::lv2test
