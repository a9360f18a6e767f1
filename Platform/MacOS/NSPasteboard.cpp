// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "NSPasteboard.h"

#include <iterator>

// Keeps the clipboard as a map from type text to bytes, with a change count and a stack of
// backends, all guarded by one mutex. Storing data updates the map and then calls the newest
// backend; reading through dataForType calls that backend first, so it can refill the map through
// replaceContents, and only then looks the type up. Both callbacks run after the lock is released,
// because std::mutex is not recursive and a callback may come back into these methods.
NSData* NSData::initWithBytes(const void* inBytes, size_t inLength)
{
    const auto* const bytes = static_cast<const unsigned char*>(inBytes);
    if (bytes)
        m_Bytes.assign(bytes, bytes + inLength);
    else
        m_Bytes.clear();
    return this;
}

NSPasteboard* NSPasteboard::generalPasteboard()
{
    static NSPasteboard board;
    return &board;
}

int32_t NSPasteboard::clearContents()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Contents.clear();
    return ++m_nChangeCount;
}

bool NSPasteboard::setData(const NSData* inData, NSPasteboardType inType)
{
    if (!inData || !inType) return false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Contents[inType] = *inData;
        ++m_nChangeCount;
    }
    NSPasteboardBackend backend;
    if (currentBackend(&backend)) backend.mContentsChanged(backend.mContext);
    return true;
}

NSData* NSPasteboard::dataForType(NSPasteboardType inType)
{
    if (!inType) return nullptr;
    NSPasteboardBackend backend;
    if (currentBackend(&backend) && backend.mFetchContents(backend.mContext) != 0)
    {
        // The zero-length string replaces every type, so asking for the string type then finds an
        // entry of length 0, while another type gives null.
        const NSData empty;
        replaceContents(&empty, NSPasteboardTypeString);
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto found = m_Contents.find(inType);
    return found == m_Contents.end() ? nullptr : &found->second;
}

bool NSPasteboard::copyDataForType(NSPasteboardType inType, NSData* outData) const
{
    if (!inType || !outData) return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto found = m_Contents.find(inType);
    if (found == m_Contents.end()) return false;
    *outData = found->second;
    return true;
}

int32_t NSPasteboard::changeCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nChangeCount;
}

void NSPasteboard::replaceContents(const NSData* inData, NSPasteboardType inType)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Contents.clear();
    if (inData && inType) m_Contents[inType] = *inData;
    ++m_nChangeCount;
}

bool NSPasteboard::addBackend(const NSPasteboardBackend& inBackend)
{
    if (!inBackend.mContentsChanged || !inBackend.mFetchContents) return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Backends.push_back(inBackend);
    return true;
}

bool NSPasteboard::removeBackend(void* inContext)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Searching from the back removes the newest entry when one context was added twice; the older
    // one stays in place.
    for (auto backend = m_Backends.rbegin(); backend != m_Backends.rend(); ++backend)
    {
        if (backend->mContext != inContext) continue;
        // base() points one element past the one a reverse iterator denotes, hence the step first:
        // for the last of three backends, base() alone would be index 3, the end, and std::next
        // makes it index 2.
        m_Backends.erase(std::next(backend).base());
        return true;
    }
    return false;
}

bool NSPasteboard::currentBackend(NSPasteboardBackend* outBackend) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Backends.empty()) return false;
    *outBackend = m_Backends.back();
    return true;
}
