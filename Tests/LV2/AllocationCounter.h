// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Heap allocations of the calling thread and their bytes, counted between start and stop.
#pragma once

namespace grolt::lv2test
{
// False where a sanitizer owns operator new and nothing is counted.
bool allocationCounterWorks();
void startCountingAllocations();
long stopCountingAllocations();
// Bytes asked for by the allocations of the last count.
unsigned long countedAllocationBytes();
void noteAllocation(unsigned long bytes);
} // namespace grolt::lv2test
