// Entry points of the plug-in module for the system services it stands in for. The host
// resolves them with dlsym like the module's other entry points.
#pragma once

#include <cstdint>

#define PLATFORM_EXPORT extern "C" __attribute__((visibility("default")))

// Installs the host's clock as the module's editor clock: `inFn(inCtx)` gives milliseconds,
// 32-bit and wrapping. A null function returns the module to the wall clock. The host must
// uninstall its clock before `inCtx` goes away.
PLATFORM_EXPORT void ACFSetTickSource(uint32_t (*inFn)(void* inCtx), void* inCtx);

typedef void (*ACFSetTickSourceProc)(uint32_t (*inFn)(void* inCtx), void* inCtx);
