#include "NSPasteboard.h"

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
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Contents[inType] = *inData;
    ++m_nChangeCount;
    return true;
}

NSData* NSPasteboard::dataForType(NSPasteboardType inType)
{
    if (!inType) return nullptr;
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
