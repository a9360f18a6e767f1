// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "PlatformExports.h"

#include "NSPasteboard.h"
#include "PlatformClock.h"

#include <cstring>
#include <limits>

// Exposes the clock and the pasteboard as C functions, wrapping raw pointers and lengths in the
// pasteboard's types and turning its bool results into 0 or -1. Setting, clearing and copying text
// use replaceContents and copyDataForType, which call no backend, so a backend's callback can use
// these entries without setting off another callback.
PLATFORM_EXPORT void ACFSetTickSource(uint32_t (*inFn)(void* inCtx), void* inCtx)
{
    PlatformSetTickSource(inFn, inCtx);
}

PLATFORM_EXPORT int32_t ACFPasteboardSetString(const char* inBytes, uint32_t inLength)
{
    // Null with length 0 passes and stores an empty string, which still counts as an entry: a
    // later copy returns 0, not -1.
    if (!inBytes && inLength > 0) return -1;
    NSData data;
    data.initWithBytes(inBytes, inLength);
    // The host's own text: its backend, if it has one, is not told about it again.
    NSPasteboard::generalPasteboard()->replaceContents(&data, NSPasteboardTypeString);
    return 0;
}

PLATFORM_EXPORT int32_t ACFPasteboardCopyString(char* outBytes, uint32_t inCapacity)
{
    // A copy, so the editor changing the contents meanwhile cannot pull the bytes away.
    NSData data;
    if (!NSPasteboard::generalPasteboard()->copyDataForType(NSPasteboardTypeString, &data)) return -1;
    const size_t length = data.length();
    // With 10 bytes held and a capacity of 4, 4 bytes are written and 10 is returned, which tells
    // the caller the text was cut.
    const size_t copied = length < inCapacity ? length : inCapacity;
    if (outBytes && copied > 0) std::memcpy(outBytes, data.bytes(), copied);
    // Longer lengths are reported as 2147483647, since a bare cast could come out negative and
    // read as an error.
    constexpr size_t kMaxLength = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(length < kMaxLength ? length : kMaxLength);
}

PLATFORM_EXPORT int32_t ACFPasteboardClear()
{
    NSPasteboard::generalPasteboard()->replaceContents(nullptr, nullptr);
    return 0;
}

PLATFORM_EXPORT int32_t ACFPasteboardAddBackend(void (*inContentsChanged)(void* inCtx),
                                                int32_t (*inFetchContents)(void* inCtx), void* inCtx)
{
    NSPasteboardBackend backend;
    backend.mContext = inCtx;
    backend.mContentsChanged = inContentsChanged;
    backend.mFetchContents = inFetchContents;
    return NSPasteboard::generalPasteboard()->addBackend(backend) ? 0 : -1;
}

PLATFORM_EXPORT int32_t ACFPasteboardRemoveBackend(void* inCtx)
{
    return NSPasteboard::generalPasteboard()->removeBackend(inCtx) ? 0 : -1;
}
