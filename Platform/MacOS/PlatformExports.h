// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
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

// A host's desktop clipboard behind the pasteboard. After the module stores data (the editor's
// Copy), `inContentsChanged(inCtx)` runs: the host reads the string with
// ACFPasteboardCopyString and takes it to its clipboard. Before the module reads (the editor's
// Paste), `inFetchContents(inCtx)` runs: the host puts its clipboard's text on the pasteboard
// with ACFPasteboardSetString (or empties it with ACFPasteboardClear when its clipboard holds
// no text) and returns 0, or returns nonzero when the clipboard could not be read in time; the
// module then reads an empty string, which no editor takes for a preset. Changes made through
// the entries above are never reported back to the host.
//
// Both run on the thread that uses the pasteboard: the editor's window thread. The host adds
// and removes its backend on that thread too, and keeps `inCtx` alive in between. The backend
// added last is the one in use; removing it brings back the one added before. Add returns -1
// when either function is null; Remove returns -1 when no backend has that context.
PLATFORM_EXPORT int32_t ACFPasteboardAddBackend(void (*inContentsChanged)(void* inCtx),
                                                int32_t (*inFetchContents)(void* inCtx), void* inCtx);
PLATFORM_EXPORT int32_t ACFPasteboardRemoveBackend(void* inCtx);

typedef int32_t (*ACFPasteboardSetStringProc)(const char* inBytes, uint32_t inLength);
typedef int32_t (*ACFPasteboardCopyStringProc)(char* outBytes, uint32_t inCapacity);
typedef int32_t (*ACFPasteboardClearProc)();
typedef int32_t (*ACFPasteboardAddBackendProc)(void (*inContentsChanged)(void* inCtx),
                                               int32_t (*inFetchContents)(void* inCtx), void* inCtx);
typedef int32_t (*ACFPasteboardRemoveBackendProc)(void* inCtx);
