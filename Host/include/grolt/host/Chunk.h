// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Stored chunks: the record's header, the values in its data, and the chunk file
// that grolt's --save-chunk writes and --load-chunk reads.
//
// Chunk file layout (all numbers little-endian, whatever the machine):
//
//   offset  size  content
//        0     8  magic "GRLTCHK1"
//        8     4  data size N (signed 32-bit)
//       12     4  version (signed 32-bit)
//       16     4  manufacturer ID    (four-character code as a 32-bit number)
//       20     4  product ID
//       24     4  plug-in type ID
//       28     4  chunk ID
//       32    32  description text, zero-filled
//       64     N  chunk data, byte for byte as the effect wrote it
//
// Bytes 8 to 63 are the chunk record's 56-byte header; the file ends right after
// the data, so its length is exactly 64 + N. See Host/CHUNK_FILE.md.
#pragma once

#include "AAX.h"
#include "grolt/host/Description.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace grolt::host
{
inline constexpr char kChunkFileMagic[8] = {'G', 'R', 'L', 'T', 'C', 'H', 'K', '1'};
inline constexpr size_t kChunkFileHeaderSize = sizeof kChunkFileMagic + kAAX_ChunkHeaderSize;
// No chunk file is longer: the effect's data is a few hundred bytes. readChunkFile refuses a
// longer file without reading the rest.
inline constexpr size_t kMaxChunkFileSize = 64 * 1024;

struct ChunkHeader
{
    int32_t dataSize = 0;
    int32_t version = 0;
    AAX_CTypeID manufacturerID = 0;
    AAX_CTypeID productID = 0;
    AAX_CTypeID plugInID = 0;
    AAX_CTypeID chunkID = 0;
    std::string name;
};

// The header of a record (header in the machine's byte order, then the data). Throws
// HostError when the record is shorter than its header or than the data size it claims.
ChunkHeader chunkHeader(std::span<const std::byte> record);
std::span<const std::byte> chunkData(std::span<const std::byte> record);

// File image of a record, and the record of a file image; the reader checks every size
// against the file's length and throws HostError instead of reading past it.
std::vector<std::byte> encodeChunkFile(std::span<const std::byte> record);
std::vector<std::byte> decodeChunkFile(std::span<const std::byte> file);
std::vector<std::byte> readChunkFile(const std::filesystem::path& path);

// One value of the chunk data: the marker 01 01 01 01, then records of a two-letter tag,
// the name, a zero byte, padding to 4, and a big-endian value.
struct ChunkValue
{
    enum class Kind
    {
        Double, // "d_"
        Int32,  // "l_"
        Float,  // "f_"
        Int16,  // "s_"
        Text    // "r_"
    };
    Kind kind = Kind::Double;
    std::string name;
    double number = 0.0; // Double and Float
    int32_t integer = 0; // Int32 and Int16
    std::string text;    // Text
};

// Decodes the data; throws HostError on a missing marker, an unknown tag or a record cut by the end.
std::vector<ChunkValue> decodeChunkValues(std::span<const std::byte> data);

// The checks every host runs on a stored chunk file before it hands the record to an instance
// (grolt's --load-chunk, the LV2 state): no longer than kMaxChunkFileSize, refused before a byte
// past the header is looked at; the header whole and its data size the file's; and the data the
// marker, then records each whole and of a known type, up to its last byte. Returns the record;
// throws HostError with the reason. Nothing is applied, so a refused file changes nothing.
std::vector<std::byte> decodeCheckedChunkFile(std::span<const std::byte> file);
// readChunkFile with those checks: what grolt's --load-chunk hands to an instance.
std::vector<std::byte> readCheckedChunkFile(const std::filesystem::path& path);
// Throws HostError unless the record's manufacturer and product IDs (where not 0) are the component's.
void checkChunkOwner(const ChunkHeader& header, const ComponentDescription& component);
// The value as a line's second column: numbers in their shortest exact form, text as it is.
std::string chunkValueText(const ChunkValue& value);
} // namespace grolt::host
