// The system clipboard as the editor sees it: one general pasteboard per process holding data by
// type. The window system's own clipboard is not reachable here, so the pasteboard lives inside
// the plug-in module; a host reaches the same contents through the module's exported
// ACFPasteboard* entries (PlatformExports.h), as a user would by copying and pasting in other
// programs.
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

class NSPasteboard
{
public:
    NSPasteboard() = default;
    NSPasteboard(const NSPasteboard&) = delete;
    NSPasteboard& operator=(const NSPasteboard&) = delete;

    // The one pasteboard every copy and paste of this process goes through.
    static NSPasteboard* generalPasteboard();

    // Drops every type; returns the new change count.
    int32_t clearContents();
    // Stores a copy of the data for the type, replacing what the type held. False for a null
    // data object or type.
    bool setData(const NSData* inData, NSPasteboardType inType);
    // The data held for the type, or null. It stays valid until the contents next change.
    NSData* dataForType(NSPasteboardType inType);
    // Copies the data held for the type into `outData`; false (and `outData` untouched) when the
    // type holds nothing. The form to use when another thread may change the contents.
    bool copyDataForType(NSPasteboardType inType, NSData* outData) const;
    // Counts every change of the contents.
    int32_t changeCount() const;

private:
    mutable std::mutex m_Mutex;
    std::map<std::string, NSData> m_Contents;
    int32_t m_nChangeCount = 0;
};
