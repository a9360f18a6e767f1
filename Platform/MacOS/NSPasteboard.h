// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The system clipboard as the editor sees it: one general pasteboard per process holding data by
// type. The window system's own clipboard is not reachable from here, so the pasteboard lives
// inside the plug-in module; a host reaches the same contents through the module's exported
// ACFPasteboard* entries (PlatformExports.h), as a user would by copying and pasting in other
// programs. A host that has a desktop clipboard can stand behind the pasteboard as its backend:
// it hears of every change the module makes and fills the pasteboard before the module reads.
//
// All use is on the editor's thread, as with the window system's pasteboard; the contents are
// guarded all the same, because the exported entries may be called from whatever thread the
// host likes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Types are compared by their text, not by pointer.
typedef const char* NSPasteboardType;
inline constexpr NSPasteboardType NSPasteboardTypeString = "public.utf8-plain-text";

// A run of bytes. Made empty and filled by initWithBytes, which copies.
class NSData
{
public:
    NSData() = default;
    NSData(const void* inBytes, size_t inLength) { initWithBytes(inBytes, inLength); }

    // Takes a copy of the bytes (none when `inBytes` is null); returns this object.
    NSData* initWithBytes(const void* inBytes, size_t inLength);
    size_t length() const { return m_Bytes.size(); }
    // Null when empty.
    const void* bytes() const { return m_Bytes.empty() ? nullptr : m_Bytes.data(); }

private:
    std::vector<unsigned char> m_Bytes;
};

// A clipboard outside the module that the pasteboard mirrors, as a host provides it. Both calls
// run on the thread that used the pasteboard (the editor's), with no lock of the pasteboard
// held, so they may call the exported ACFPasteboard* entries.
struct NSPasteboardBackend
{
    void* mContext = nullptr;
    // The module stored data (the editor's Copy): the host takes the string to its clipboard.
    void (*mContentsChanged)(void* inContext) = nullptr;
    // The module is about to read: the host replaces the contents with its clipboard's text (or
    // clears them when its clipboard holds no text) and returns 0, or returns nonzero when its
    // clipboard could not be read, for example when the program holding it did not answer.
    int32_t (*mFetchContents)(void* inContext) = nullptr;
};

class NSPasteboard
{
public:
    NSPasteboard() = default;
    NSPasteboard(const NSPasteboard&) = delete;
    NSPasteboard& operator=(const NSPasteboard&) = delete;

    // The one pasteboard every copy and paste of this process goes through.
    static NSPasteboard* generalPasteboard();

    // Drops every type; returns the new change count. The backend is not told: a clear alone
    // offers nothing to take, and the editor's Copy sets its data right after.
    int32_t clearContents();
    // Stores a copy of the data for the type, replacing what the type held, then tells the
    // backend. False for a null data object or type.
    bool setData(const NSData* inData, NSPasteboardType inType);
    // The data held for the type, or null. With a backend the contents are fetched first; a
    // clipboard that could not be read leaves an empty string, which no reader mistakes for
    // its data, rather than whatever was held before. It stays valid until the contents next
    // change.
    NSData* dataForType(NSPasteboardType inType);
    // Copies the data held for the type into `outData`; false (and `outData` untouched) when the
    // type holds nothing. The form to use when another thread may change the contents.
    bool copyDataForType(NSPasteboardType inType, NSData* outData) const;
    // Counts every change of the contents.
    int32_t changeCount() const;

    // The host's side: replaces every type with this data for the type (null data: empty
    // contents) without telling the backend, which is where the data came from.
    void replaceContents(const NSData* inData, NSPasteboardType inType);

    // The most recently added backend is the one in use; removing it brings back the one
    // before (two editor windows of one host may each add their own). False for a backend
    // without both functions, or a context that was never added.
    bool addBackend(const NSPasteboardBackend& inBackend);
    bool removeBackend(void* inContext);

private:
    bool currentBackend(NSPasteboardBackend* outBackend) const;

    mutable std::mutex m_Mutex;
    std::map<std::string, NSData> m_Contents;
    int32_t m_nChangeCount = 0;
    std::vector<NSPasteboardBackend> m_Backends;
};
