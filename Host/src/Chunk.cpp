// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "grolt/host/Chunk.h"

#include "grolt/host/Result.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>

namespace grolt::host
{
namespace
{
// Builds the value with shifts, so a chunk file reads the same whatever the machine's byte order:
// bytes 01 02 00 00 give 0x0201, which is 513. The caller must have checked that four bytes are
// there.
uint32_t loadLE32(const std::byte* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The inverse of loadLE32: the lowest byte goes first, so 513 is stored as 01 02 00 00.
void storeLE32(std::byte* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::byte((value >> (8 * i)) & 0xFFu);
}

// Most significant byte first, the order of the numbers inside the chunk data: 3F 80 00 00 gives
// 0x3F800000, which the caller reinterprets as the float 1.0. At most 8 bytes fit; more would
// shift the first ones out.
uint64_t loadBE(const std::byte* p, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | uint64_t(p[i]);
    return value;
}

// Header words of a record in the machine's byte order.
uint32_t recordWord(std::span<const std::byte> record, size_t offset)
{
    uint32_t value = 0;
    // Copied rather than read through a cast pointer, because a span of bytes need not be aligned
    // for a 32-bit word. The caller guarantees that offset + 4 lies inside the record.
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

void setRecordWord(std::byte* record, size_t offset, uint32_t value)
{
    std::memcpy(record + offset, &value, sizeof value);
}

// The header's 32-bit fields, which change byte order between record and file. Encoding and
// decoding both walk this list, so a field missing here would be written as zero and read back as
// zero. The file header keeps the struct's offsets, counted from the end of the magic.
constexpr size_t kWordOffsets[] = {offsetof(AAX_SPlugInChunk, fSize),   offsetof(AAX_SPlugInChunk, fVersion),
                                   offsetof(AAX_SPlugInChunk, fManID),  offsetof(AAX_SPlugInChunk, fProdID),
                                   offsetof(AAX_SPlugInChunk, fPlugID), offsetof(AAX_SPlugInChunk, fChunkID)};
constexpr size_t kNameOffset = offsetof(AAX_SPlugInChunk, fName);
constexpr size_t kNameSize = sizeof(AAX_SPlugInChunk::fName);

// Names and texts in the chunk data are padded to a multiple of four: 5 becomes 8, while 8 stays
// 8.
size_t roundUp4(size_t n)
{
    return (n + 3) & ~size_t(3);
}
} // namespace

// Reads the header in the machine's byte order and throws when the record is too short for the
// header or for the data size it claims. Bytes beyond the claimed data are tolerated.
ChunkHeader chunkHeader(std::span<const std::byte> record)
{
    if (record.size() < kAAX_ChunkHeaderSize)
        throw HostError("chunk record of " + std::to_string(record.size()) +
                        " bytes is shorter than its header");
    ChunkHeader header;
    header.dataSize = int32_t(recordWord(record, offsetof(AAX_SPlugInChunk, fSize)));
    header.version = int32_t(recordWord(record, offsetof(AAX_SPlugInChunk, fVersion)));
    header.manufacturerID = recordWord(record, offsetof(AAX_SPlugInChunk, fManID));
    header.productID = recordWord(record, offsetof(AAX_SPlugInChunk, fProdID));
    header.plugInID = recordWord(record, offsetof(AAX_SPlugInChunk, fPlugID));
    header.chunkID = recordWord(record, offsetof(AAX_SPlugInChunk, fChunkID));
    const char* name = reinterpret_cast<const char*>(record.data() + kNameOffset);
    // A name that fills the whole field has no terminating zero, so the search for the end stops
    // at the field's size.
    header.name.assign(name, strnlen(name, kNameSize));
    // The subtraction cannot wrap, since the record was found above to be at least as long as the
    // header.
    if (header.dataSize < 0 || size_t(header.dataSize) > record.size() - kAAX_ChunkHeaderSize)
        throw HostError("chunk record claims " + std::to_string(header.dataSize) + " data bytes but holds " +
                        std::to_string(record.size() - kAAX_ChunkHeaderSize));
    return header;
}

// A view into the record, not a copy: the record must outlive it. It ends at the header's data
// size, so surplus bytes at the end of the record are left out.
std::span<const std::byte> chunkData(std::span<const std::byte> record)
{
    const ChunkHeader header = chunkHeader(record);
    return record.subspan(kAAX_ChunkHeaderSize, size_t(header.dataSize));
}

std::vector<std::byte> encodeChunkFile(std::span<const std::byte> record)
{
    // Going through chunkData checks the record first; the header reads below rely on that, and it
    // throws before anything is allocated for a bad record.
    const std::span<const std::byte> data = chunkData(record);
    // The vector starts out zeroed, so header bytes covered by neither the word list nor the name
    // are zero in the file, not leftover memory.
    std::vector<std::byte> file(kChunkFileHeaderSize + data.size());
    std::memcpy(file.data(), kChunkFileMagic, sizeof kChunkFileMagic);
    std::byte* header = file.data() + sizeof kChunkFileMagic;
    for (size_t offset : kWordOffsets)
        storeLE32(header + offset, recordWord(record, offset));
    std::memcpy(header + kNameOffset, record.data() + kNameOffset, kNameSize);
    std::memcpy(file.data() + kChunkFileHeaderSize, data.data(), data.size());
    return file;
}

// Rebuilds a record in the machine's byte order from a file image. Only the container is checked
// here: length, magic and data size. The values inside are checked by decodeCheckedChunkFile.
std::vector<std::byte> decodeChunkFile(std::span<const std::byte> file)
{
    if (file.size() < kChunkFileHeaderSize)
        throw HostError("not a chunk file: " + std::to_string(file.size()) + " bytes, shorter than its " +
                        std::to_string(kChunkFileHeaderSize) + "-byte header");
    if (std::memcmp(file.data(), kChunkFileMagic, sizeof kChunkFileMagic) != 0)
        throw HostError("not a chunk file: it does not start with \"GRLTCHK1\"");
    const std::byte* header = file.data() + sizeof kChunkFileMagic;
    const int32_t dataSize = int32_t(loadLE32(header + offsetof(AAX_SPlugInChunk, fSize)));
    const size_t available = file.size() - kChunkFileHeaderSize;
    // Exact equality, stricter than chunkHeader: a truncated file and one with bytes appended are
    // both refused. encodeChunkFile meets this because it writes only the claimed data.
    if (dataSize < 0 || size_t(dataSize) != available)
        throw HostError("damaged chunk file: it claims " + std::to_string(dataSize) +
                        " data bytes and holds " + std::to_string(available));
    std::vector<std::byte> record(kAAX_ChunkHeaderSize + available);
    for (size_t offset : kWordOffsets)
        setRecordWord(record.data(), offset, loadLE32(header + offset));
    std::memcpy(record.data() + kNameOffset, header + kNameOffset, kNameSize);
    std::memcpy(record.data() + kAAX_ChunkHeaderSize, file.data() + kChunkFileHeaderSize, available);
    return record;
}

namespace
{
// The file's bytes, no more than a chunk file can be long: a device or a pipe may never end.
std::vector<char> readChunkFileBytes(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) throw HostError("cannot read chunk file '" + path.string() + "'");
    // One byte more than the limit is requested, so an overlong input shows itself by filling that
    // byte, without being read to its end.
    std::vector<char> bytes(kMaxChunkFileSize + 1);
    stream.read(bytes.data(), std::streamsize(bytes.size()));
    // Only bad() counts as a failure. Nearly every valid file is shorter than the buffer, and such
    // a read sets the end-of-file and fail bits; gcount then tells how many bytes arrived.
    if (stream.bad()) throw HostError("cannot read chunk file '" + path.string() + "'");
    bytes.resize(size_t(stream.gcount()));
    if (bytes.size() > kMaxChunkFileSize)
        throw HostError("'" + path.string() + "' is not a chunk file: longer than " +
                        std::to_string(kMaxChunkFileSize / 1024) + " kB");
    return bytes;
}

// Runs either decoder on the file's bytes and puts the path in front of its error messages, since
// the decoders see only bytes. The reading stays outside the try block because its own errors name
// the path already.
template <class TDecode>
std::vector<std::byte> readChunkFileWith(const std::filesystem::path& path, TDecode decode)
{
    const std::vector<char> bytes = readChunkFileBytes(path);
    const auto* begin = reinterpret_cast<const std::byte*>(bytes.data());
    try
    {
        return decode(std::span<const std::byte>(begin, bytes.size()));
    }
    catch (const HostError& error)
    {
        throw HostError("'" + path.string() + "': " + error.what());
    }
}
} // namespace

// Accepts any file whose container is intact, even if its values cannot be decoded;
// readCheckedChunkFile refuses those too.
std::vector<std::byte> readChunkFile(const std::filesystem::path& path)
{
    return readChunkFileWith(path, [](std::span<const std::byte> file) { return decodeChunkFile(file); });
}

std::vector<std::byte> readCheckedChunkFile(const std::filesystem::path& path)
{
    return readChunkFileWith(path,
                             [](std::span<const std::byte> file) { return decodeCheckedChunkFile(file); });
}

// Walks the records after the four-byte marker. Each is a tag letter, an underscore, the name, a
// zero, padding to a multiple of four, then the value. With "d_Gain" at offset 4, the name's zero
// is at 10, the value starts at 12 and the next record at 20. Values keep their order, and
// repeated names are all returned. Data holding just the marker gives an empty list.
std::vector<ChunkValue> decodeChunkValues(std::span<const std::byte> data)
{
    static constexpr std::byte kMarker[4] = {std::byte{1}, std::byte{1}, std::byte{1}, std::byte{1}};
    if (data.size() < 4 || std::memcmp(data.data(), kMarker, 4) != 0)
        throw HostError("the chunk data does not start with the marker 01 01 01 01");
    std::vector<ChunkValue> values;
    size_t p = 4;
    while (p < data.size())
    {
        const size_t start = p;
        const char* text = reinterpret_cast<const char*>(data.data() + p);
        const size_t length = strnlen(text, data.size() - p);
        // strnlen returns the full remaining length when it finds no zero, which puts the end of
        // the name at the end of the data.
        if (p + length >= data.size())
            throw HostError("the record at offset " + std::to_string(start) + " has no end to its name");
        if (length < 2 || text[1] != '_')
            throw HostError("the record at offset " + std::to_string(start) + " has no type tag");
        ChunkValue value;
        value.name.assign(text + 2, length - 2);
        const char tag = text[0];
        // Offsets are rounded from the start of the data, marker included. The result may lie past
        // the end when the padding is cut off.
        p = roundUp4(p + length + 1);
        auto need = [&](size_t bytes)
        {
            // p is compared first because data.size() - p would wrap to a huge number once the
            // rounding has carried p past the end.
            if (p > data.size() || data.size() - p < bytes)
                throw HostError("the value of '" + value.name + "' runs past the end of the chunk data");
        };
        switch (tag)
        {
        case 'd':
            need(8);
            value.kind = ChunkValue::Kind::Double;
            value.number = std::bit_cast<double>(loadBE(data.data() + p, 8));
            p += 8;
            break;
        case 'f':
            need(4);
            value.kind = ChunkValue::Kind::Float;
            value.number = double(std::bit_cast<float>(uint32_t(loadBE(data.data() + p, 4))));
            p += 4;
            break;
        case 'l':
            need(4);
            value.kind = ChunkValue::Kind::Int32;
            value.integer = int32_t(uint32_t(loadBE(data.data() + p, 4)));
            p += 4;
            break;
        case 's':
            // A 16-bit value still occupies four bytes: the number is in the first two and the
            // other two are skipped, which keeps the next record aligned.
            need(4);
            value.kind = ChunkValue::Kind::Int16;
            value.integer = int16_t(uint16_t(loadBE(data.data() + p, 2)));
            p += 4;
            break;
        case 'r':
        {
            // Makes sure that p is inside the data before the pointer and the remaining length are
            // formed. An empty text still needs its zero byte.
            need(1);
            const char* string = reinterpret_cast<const char*>(data.data() + p);
            const size_t textLength = strnlen(string, data.size() - p);
            if (p + textLength >= data.size())
                throw HostError("the text of '" + value.name + "' runs past the end of the chunk data");
            value.kind = ChunkValue::Kind::Text;
            value.text.assign(string, textLength);
            // For a last text without its padding this may step past the end; the loop then simply
            // stops, so such data is accepted.
            p = roundUp4(p + textLength + 1);
            break;
        }
        default:
            throw HostError("the record at offset " + std::to_string(start) + " has the unknown tag '" +
                            std::string(1, tag) + "_'");
        }
        values.push_back(std::move(value));
    }
    return values;
}

std::vector<std::byte> decodeCheckedChunkFile(std::span<const std::byte> file)
{
    // Repeats the limit of readChunkFileBytes for callers that pass in bytes they already hold.
    if (file.size() > kMaxChunkFileSize)
        throw HostError("not a chunk file: " + std::to_string(file.size()) + " bytes, longer than " +
                        std::to_string(kMaxChunkFileSize / 1024) + " kB");
    std::vector<std::byte> record = decodeChunkFile(file);
    // Called only for the exceptions it throws; the decoded values are dropped and the record is
    // returned unchanged.
    decodeChunkValues(chunkData(record));
    return record;
}

// An identifier of 0 in the header matches any plug-in. A component without a native registration
// or without the property counts as 0, so a chunk that does name an owner is refused there.
void checkChunkOwner(const ChunkHeader& header, const ComponentDescription& component)
{
    const NativeRegistration* native = component.native();
    const AAX_CPropertyValue manufacturer =
        native ? findProperty(native->properties, AAX_eProperty_ManufacturerID).value_or(0) : 0;
    const AAX_CPropertyValue product =
        native ? findProperty(native->properties, AAX_eProperty_ProductID).value_or(0) : 0;
    if ((header.manufacturerID != 0 && header.manufacturerID != AAX_CTypeID(manufacturer)) ||
        (header.productID != 0 && header.productID != AAX_CTypeID(product)))
        throw HostError("the chunk belongs to another plug-in (manufacturer '" +
                        fourCCText(header.manufacturerID) + "', product '" + fourCCText(header.productID) +
                        "')");
}

std::string chunkValueText(const ChunkValue& value)
{
    char buffer[64];
    switch (value.kind)
    {
    case ChunkValue::Kind::Double:
    case ChunkValue::Kind::Float:
    {
        // The shortest text that reads back as the same double, independent of the locale. Floats
        // were widened when decoded, so a stored 0.1f prints as 0.10000000149011612. 64 characters
        // are ample for this form.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.number);
        return std::string(buffer, result.ptr);
    }
    case ChunkValue::Kind::Int32:
    case ChunkValue::Kind::Int16:
        return std::to_string(value.integer);
    case ChunkValue::Kind::Text:
        return value.text;
    }
    return {};
}
} // namespace grolt::host
