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

// The module's general pasteboard (the clipboard its editor copies presets to and pastes them
// from), as text: the bytes of the string type, with no terminating zero.
//
// Replaces the whole contents with the string of `inLength` bytes; 0 on success, -1 for null
// bytes with a nonzero length (the contents are then left as they were).
PLATFORM_EXPORT int32_t ACFPasteboardSetString(const char* inBytes, uint32_t inLength);
// Copies min(capacity, length) bytes of the string into `outBytes` and adds no zero; returns the
// string's whole length, or -1 when the pasteboard holds no string. `outBytes` may be null
// when the capacity is 0, to ask for the length.
PLATFORM_EXPORT int32_t ACFPasteboardCopyString(char* outBytes, uint32_t inCapacity);
// Empties the pasteboard; always 0.
PLATFORM_EXPORT int32_t ACFPasteboardClear();

typedef int32_t (*ACFPasteboardSetStringProc)(const char* inBytes, uint32_t inLength);
typedef int32_t (*ACFPasteboardCopyStringProc)(char* outBytes, uint32_t inCapacity);
typedef int32_t (*ACFPasteboardClearProc)();
