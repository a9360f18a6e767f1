// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "AAX_CChunkDataParser.h"

#include "AAX_IHostServices.h"

#include <algorithm>
#include <cstring>

namespace
{
// Turns a list of typed, named values into the bytes of a saved-state chunk and back. The Add
// methods append entries that hold numbers as raw bits; GetChunkData lays them out behind the
// marker, and LoadChunkData rebuilds the list from such bytes for the Find methods. HeaderSize and
// ValueSize fix the layout for measuring and writing, while the reader does its own stepping, so
// both sides must stay in agreement. Loading replaces the entries added so far.
const unsigned char kMarker[4] = {1, 1, 1, 1};
const char kDescription[] = "Complete Controls State";

constexpr int32_t RoundUp4(int32_t inValue)
{
    // Adding 3 and clearing the low two bits goes up to the next multiple of 4: 5 becomes 8, and 8
    // stays 8.
    return (inValue + 3) & ~3;
}

// These letters are stored in the chunk, and LoadChunkData switches on the same ones; changing one
// would make records in saved chunks unreadable.
char TagLetter(AAX_CChunkDataParser::EDataType inType)
{
    switch (inType)
    {
    case AAX_CChunkDataParser::kDataType_Float:
        return 'f';
    case AAX_CChunkDataParser::kDataType_Int32:
        return 'l';
    case AAX_CChunkDataParser::kDataType_Double:
        return 'd';
    case AAX_CChunkDataParser::kDataType_Int16:
        return 's';
    case AAX_CChunkDataParser::kDataType_String:
        return 'r';
    default:
        return 0;
    }
}

// Bytes of a record's tag, name, terminator and padding: "x_" + name + 0, to a multiple of 4.
int32_t HeaderSize(const AAX_CChunkDataParser::Entry& inEntry)
{
    // The 3 covers the two prefix bytes and the terminator: "Gain" needs 4 + 3 = 7 bytes, padded
    // to 8.
    return RoundUp4(int32_t(inEntry.mName.size()) + 3);
}

// A 16-bit value takes 4 bytes although only 2 carry it, and a string counts its terminator before
// padding: "abc" takes 4, "abcd" takes 8.
int32_t ValueSize(const AAX_CChunkDataParser::Entry& inEntry)
{
    switch (inEntry.mType)
    {
    case AAX_CChunkDataParser::kDataType_Double:
        return 8;
    case AAX_CChunkDataParser::kDataType_String:
        return RoundUp4(int32_t(inEntry.mString.size()) + 1);
    default:
        return 4;
    }
}

void PutBigEndian(unsigned char* outBytes, uint64_t inValue, int inSize)
{
    // Shifting makes the result independent of the machine's byte order: 0x0102 in 2 bytes gives
    // 01, then 02. Only the low inSize bytes of the value are stored.
    for (int i = 0; i < inSize; ++i)
        outBytes[i] = static_cast<unsigned char>(inValue >> (8 * (inSize - 1 - i)));
}

uint64_t GetBigEndian(const unsigned char* inBytes, int inSize)
{
    uint64_t value = 0;
    for (int i = 0; i < inSize; ++i)
        value = (value << 8) | inBytes[i];
    return value;
}

template <typename TTo, typename TFrom> TTo BitCast(TFrom inValue)
{
    static_assert(sizeof(TTo) == sizeof(TFrom));
    TTo out;
    std::memcpy(&out, &inValue, sizeof out);
    return out;
}
} // namespace

void AAX_CChunkDataParser::AddFloat(const char* inName, float inValue)
{
    mEntries.push_back({kDataType_Float, inName, BitCast<uint32_t>(inValue), {}});
}

void AAX_CChunkDataParser::AddDouble(const char* inName, double inValue)
{
    mEntries.push_back({kDataType_Double, inName, BitCast<uint64_t>(inValue), {}});
}

void AAX_CChunkDataParser::AddInt32(const char* inName, int32_t inValue)
{
    // Going through uint32_t keeps the upper half of mValue zero: -1 is held as 0xFFFFFFFF, not
    // sign-extended to 64 bits.
    mEntries.push_back({kDataType_Int32, inName, uint32_t(inValue), {}});
}

void AAX_CChunkDataParser::AddInt16(const char* inName, int16_t inValue)
{
    mEntries.push_back({kDataType_Int16, inName, uint16_t(inValue), {}});
}

void AAX_CChunkDataParser::AddString(const char* inName, const std::string& inValue)
{
    mEntries.push_back({kDataType_String, inName, 0, inValue});
}

bool AAX_CChunkDataParser::FindDouble(const char* inName, double* outValue)
{
    const int32_t index = FindEntry(inName, kDataType_Double);
    if (index < 0) return false;
    *outValue = BitCast<double>(mEntries[size_t(index)].mValue);
    return true;
}

bool AAX_CChunkDataParser::FindInt32(const char* inName, int32_t* outValue)
{
    const int32_t index = FindEntry(inName, kDataType_Int32);
    if (index < 0) return false;
    *outValue = int32_t(uint32_t(mEntries[size_t(index)].mValue));
    return true;
}

bool AAX_CChunkDataParser::FindString(const char* inName, std::string* outValue)
{
    const int32_t index = FindEntry(inName, kDataType_String);
    if (index < 0) return false;
    *outValue = mEntries[size_t(index)].mString;
    return true;
}

// The search starts after the last hit and wraps round, so reading values in
// the order they were written takes one step each. Only entries of the asked
// kind count: a float record named like a double parameter is passed over.
int32_t AAX_CChunkDataParser::FindEntry(const char* inName, EDataType inType)
{
    const int32_t count = int32_t(mEntries.size());
    if (!inName || count == 0) return -1;
    // Before any hit mLastFoundIndex is -1, so step 1 looks at index 0. The last step looks at the
    // previous hit itself, so asking for the same name twice still finds it; with duplicate names
    // the second lookup gives the next one.
    for (int32_t step = 1; step <= count; ++step)
    {
        const int32_t index = (mLastFoundIndex + step) % count;
        const Entry& entry = mEntries[size_t(index)];
        if (entry.mType == inType && entry.mName == inName)
        {
            mLastFoundIndex = index;
            return index;
        }
    }
    return -1;
}

int32_t AAX_CChunkDataParser::GetChunkDataSize() const
{
    // The 4 is the marker. A single double named "Gain" makes 4 + 8 + 8 = 20 bytes.
    int32_t size = 4;
    for (const Entry& entry : mEntries)
        size += HeaderSize(entry) + ValueSize(entry);
    return size;
}

int32_t AAX_CChunkDataParser::GetChunkData(AAX_SPlugInChunk* outChunk) const
{
    return GetChunkData(outChunk, GetChunkDataSize());
}

int32_t AAX_CChunkDataParser::GetChunkData(AAX_SPlugInChunk* outChunk, int32_t inDataCapacity) const
{
    if (!outChunk || inDataCapacity < 4) return AAX_ERROR_NULL_OBJECT;
    const int32_t size = inDataCapacity;
    outChunk->fVersion = -1;
    std::memset(outChunk->fName, 0, sizeof outChunk->fName);
    std::memcpy(outChunk->fName, kDescription, std::min(sizeof kDescription - 1, sizeof outChunk->fName - 1));

    unsigned char* data = reinterpret_cast<unsigned char*>(outChunk->fData);
    std::memset(data, 0, size_t(size));
    std::memcpy(data, kMarker, 4);
    int32_t p = 4;
    for (const Entry& entry : mEntries)
    {
        const int32_t header = HeaderSize(entry);
        const int32_t value = ValueSize(entry);
        // Checked before any byte of the record is written, so an overflow leaves only whole
        // records behind. fSize is then not set, though version and name already are.
        if (p + header + value > size)
        {
            AAX_CHostServices::Trace(AAX_eTracePriorityHost_High,
                                     "AAX_CChunkDataParser::GetChunkData ERROR: %s",
                                     "aborting: chunk data will overflow buffer");
            return kChunkOverflowError;
        }
        data[p] = static_cast<unsigned char>(TagLetter(entry.mType));
        data[p + 1] = '_';
        // The buffer was zeroed above, so the name's terminator and padding are already there.
        // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
        std::memcpy(data + p + 2, entry.mName.data(), entry.mName.size());
        p += header;
        switch (entry.mType)
        {
        case kDataType_Double:
            PutBigEndian(data + p, entry.mValue, 8);
            break;
        case kDataType_Int16:
            PutBigEndian(data + p, entry.mValue, 2);
            break;
        case kDataType_String:
            // NOLINTNEXTLINE(bugprone-not-null-terminated-result): terminated by the zeroing above
            std::memcpy(data + p, entry.mString.data(), entry.mString.size());
            break;
        default:
            PutBigEndian(data + p, entry.mValue, 4);
            break;
        }
        p += value;
    }
    // The bytes used are stored, not the capacity, so the zeroed tail of a larger data area does
    // not count as chunk data.
    outChunk->fSize = p;
    return AAX_SUCCESS;
}

void AAX_CChunkDataParser::LoadChunk(const AAX_SPlugInChunk* inChunk)
{
    if (!inChunk)
    {
        Clear();
        return;
    }
    const int32_t version = inChunk->fVersion;
    LoadChunkData(reinterpret_cast<const unsigned char*>(inChunk->fData), inChunk->fSize);
    // Set last because LoadChunkData starts with Clear, which resets the version to -1.
    mChunkVersion = version;
}

void AAX_CChunkDataParser::LoadChunkData(const unsigned char* inData, int32_t inSize)
{
    Clear();
    // The size test comes first so that memcmp has its 4 bytes to read. A marker with nothing
    // behind it also ends here, with no entries.
    if (!inData || inSize <= 4 || std::memcmp(inData, kMarker, 4) != 0) return;

    // 64-bit positions: no record length near the top of the range can wrap.
    int64_t p = 4;
    while (p < inSize)
    {
        // Tag and name: a zero-terminated text of at most 255 bytes. A text
        // that the end of the data cuts off is taken as it stands.
        const int64_t limit = std::min<int64_t>(inSize - p, 255);
        int64_t length = 0;
        while (length < limit && inData[p + length] != 0)
            ++length;
        Entry entry;
        const char tag = length > 0 ? char(inData[p]) : 0; // NOLINT(bugprone-narrowing-conversions): a letter
        if (length > 2) entry.mName.assign(reinterpret_cast<const char*>(inData + p + 2), size_t(length - 2));
        // Steps past the terminator to the next multiple of 4: "d_Gain" at 4 has length 6, so (4 +
        // 6 + 1 + 3) & ~3 = 12, where the writer put the value. Even an empty text moves p
        // forward, so the loop always ends.
        p = (p + length + 1 + 3) & ~int64_t(3);

        // A value that would run past the end of the data is not read.
        const auto fits = [&](int64_t inBytes) { return p <= inSize - inBytes; };
        // A value that does not fit leaves the entry as kDataType_None; it is still listed, but
        // the Find methods ask for a concrete kind and pass over it.
        switch (tag)
        {
        case 'd':
            if (fits(8)) entry.mType = kDataType_Double, entry.mValue = GetBigEndian(inData + p, 8);
            p += 8;
            break;
        case 'f':
            if (fits(4)) entry.mType = kDataType_Float, entry.mValue = GetBigEndian(inData + p, 4);
            p += 4;
            break;
        case 'l':
            if (fits(4)) entry.mType = kDataType_Int32, entry.mValue = GetBigEndian(inData + p, 4);
            p += 4;
            break;
        case 's':
            if (fits(2)) entry.mType = kDataType_Int16, entry.mValue = GetBigEndian(inData + p, 2);
            p += 4;
            break;
        case 'r':
            if (p < inSize)
            {
                int64_t textLength = 0;
                while (p + textLength < inSize && inData[p + textLength] != 0)
                    ++textLength;
                if (p + textLength < inSize)
                {
                    entry.mType = kDataType_String;
                    entry.mString.assign(reinterpret_cast<const char*>(inData + p), size_t(textLength));
                }
                // Not rounded up here. Leftover padding is read as an empty record, whose round-up
                // lands on the next boundary: text "a" at 12 leaves p at 14, and (14 + 0 + 1 + 3)
                // & ~3 = 16.
                p += textLength + 1;
            }
            break;
        default:
            // An unknown tag has no known value size, so reading resumes right after its name.
            break;
        }
        mEntries.push_back(std::move(entry));
    }
}

void AAX_CChunkDataParser::Clear()
{
    mEntries.clear();
    mChunkVersion = -1;
    mLastFoundIndex = -1;
}
