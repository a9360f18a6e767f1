// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The editor clock: milliseconds as a 32-bit count that wraps around.
//
// A host that renders faster or slower than real time installs its own source (for example the
// audio time of an offline render); without one the clock follows the steady wall clock.
#pragma once

#include <cstdint>

uint32_t PlatformGetTicks();

// Installs `inFn(inCtx)` as the clock; a null function returns to the wall clock.
void PlatformSetTickSource(uint32_t (*inFn)(void* inCtx), void* inCtx);
