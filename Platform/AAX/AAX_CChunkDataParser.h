// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Builds and reads the data of a saved-state chunk: a marker, then one
// tagged, named, big-endian record per value, each on a 4-byte boundary.
// The byte layout is what old projects hold, so it must never change.
#pragma once

#include "AAX.h"

#include <cstdint>
#include <string>
#include <vector>

class AAX_CChunkDataParser
{
public:
    enum EDataType : int32_t
    {
        kDataType_None = 0,
        kDataType_Float = 1,
        kDataType_Int32 = 2,
        kDataType_Double = 3,
        kDataType_Int16 = 4,
        kDataType_String = 5
    };

    struct Entry
    {
        EDataType mType = kDataType_None;
        std::string mName;
        uint64_t mValue = 0;
        std::string mString;
    };

    void AddFloat(const char* inName, float inValue);
    void AddDouble(const char* inName, double inValue);
    void AddInt32(const char* inName, int32_t inValue);
    void AddInt16(const char* inName, int16_t inValue);
    void AddString(const char* inName, const std::string& inValue);

    // Lookups by name: each accepts only an entry of its own kind; float and
    // 16-bit entries are read but never returned.
    bool FindDouble(const char* inName, double* outValue);
    bool FindInt32(const char* inName, int32_t* outValue);
    bool FindString(const char* inName, std::string* outValue);

    // Size of the data the current entries make.
    int32_t GetChunkDataSize() const;
    // Writes version, description and data into a chunk whose data area holds
    // GetChunkDataSize() bytes, then the size. Returns -333 (after a trace)
    // when a record would not fit.
    int32_t GetChunkData(AAX_SPlugInChunk* outChunk) const;
    // The same into a data area of a given capacity, checked record by record.
    int32_t GetChunkData(AAX_SPlugInChunk* outChunk, int32_t inDataCapacity) const;
    // Replaces the entries with those read from the chunk. Never reads outside
    // the chunk's data, whatever its bytes say.
    void LoadChunk(const AAX_SPlugInChunk* inChunk);
    // The same from a bare data area of the given size (what LoadChunk uses).
    void LoadChunkData(const unsigned char* inData, int32_t inSize);

    void Clear();
    bool IsEmpty() const { return mEntries.empty(); }
    int32_t GetChunkVersion() const { return mChunkVersion; }
    const std::vector<Entry>& Entries() const { return mEntries; }

    static constexpr int32_t kChunkOverflowError = -333;

private:
    int32_t FindEntry(const char* inName, EDataType inType);

    std::vector<Entry> mEntries;
    int32_t mChunkVersion = -1;
    int32_t mLastFoundIndex = -1;
};
