// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The chunk file grolt stores and the decoding of chunk data, against byte layouts
// written out by hand.
#include "TestSupport.h"

#include "grolt/host/Chunk.h"
#include "grolt/host/Result.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace grolt::host;

// Takes int so that hex, decimal and character literals can sit in one list, since std::byte
// converts from none of them implicitly. Each value is expected to fit in 0 to 255; higher bits
// would be lost in the conversion.
std::vector<std::byte> bytes(std::initializer_list<int> values)
{
    std::vector<std::byte> out;
    for (int value : values)
        out.push_back(std::byte(value));
    return out;
}

// The two vectors must be different objects, because insert may not read from the container it is
// growing.
void append(std::vector<std::byte>& to, const std::vector<std::byte>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// A record as the host holds it: header in the machine's order, then the data.
std::vector<std::byte> makeRecord(const std::vector<std::byte>& data)
{
    std::vector<std::byte> record(kAAX_ChunkHeaderSize + data.size());
    // Zeroing the struct matters beyond tidiness: the name is 23 characters long, and the layout
    // test expects zeros in the rest of its 32 bytes.
    AAX_SPlugInChunk header{};
    // The size counts the data alone, without the header: 20 for kGainData, which is 4 bytes of
    // marker, 8 of tagged and padded name and 8 of value.
    header.fSize = int32_t(data.size());
    header.fVersion = -1;
    header.fManID = AAX_FourCC("Orvn");
    header.fProdID = AAX_FourCC("Gdsp");
    header.fPlugID = AAX_FourCC("GDRs");
    header.fChunkID = AAX_FourCC("elck");
    std::strcpy(reinterpret_cast<char*>(header.fName), "Complete Controls State");
    std::memcpy(record.data(), &header, kAAX_ChunkHeaderSize);
    std::memcpy(record.data() + kAAX_ChunkHeaderSize, data.data(), data.size());
    return record;
}

// The marker, then "Gain" = 0.5 as a double record.
const std::vector<std::byte> kGainData = bytes({0x01, 0x01, 0x01, 0x01, 0x64, 0x5F, 0x47, 0x61, 0x69, 0x6E,
                                                0x00, 0x00, 0x3F, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});

TEST(ChunkFile, LayoutIsMagicThenTheHeaderLittleEndianThenTheData)
{
    // The 64 bytes before the data are 8 of magic, 4 of size, 4 of version, four identifiers of 4
    // bytes each and 32 of name.
    const std::vector<std::byte> file = encodeChunkFile(makeRecord(kGainData));
    ASSERT_EQ(file.size(), 64u + kGainData.size());
    std::vector<std::byte> expected =
        bytes({'G',  'R',  'L',  'T',  'C', 'H', 'K', '1', 20, 0, 0, 0, // data size
               0xFF, 0xFF, 0xFF, 0xFF,                                  // version -1
               'n',  'v',  'r',  'O',                                   // 'Orvn' as a little-endian number
               'p',  's',  'd',  'G',                                   // 'Gdsp'
               's',  'R',  'D',  'G',                                   // 'GDRs'
               'k',  'c',  'l',  'e'});                                 // 'elck'
    const char* name = "Complete Controls State";
    // The name has no length of its own in the file. It fills a fixed 32-byte field, here 23
    // characters followed by 9 zeros.
    for (size_t i = 0; i < 32; ++i)
        expected.push_back(std::byte(i < std::strlen(name) ? name[i] : 0));
    append(expected, kGainData);
    EXPECT_EQ(file, expected);
}

TEST(ChunkFile, DecodingGivesBackTheRecord)
{
    // The comparison covers the whole record, header included, so decoding must restore the
    // machine's order and the padding of the name as well as the data.
    const std::vector<std::byte> record = makeRecord(kGainData);
    EXPECT_EQ(decodeChunkFile(encodeChunkFile(record)), record);
    const ChunkHeader header = chunkHeader(record);
    EXPECT_EQ(header.dataSize, 20);
    EXPECT_EQ(header.chunkID, AAX_FourCC("elck"));
    EXPECT_EQ(header.name, "Complete Controls State");
}

TEST(ChunkFile, DamagedFilesAreRefusedWithoutReadingPastTheirEnd)
{
    const std::vector<std::byte> good = encodeChunkFile(makeRecord(kGainData));
    // Copies the good file and overwrites only the size at offsets 8 to 11, lowest byte first.
    // Going through uint32_t keeps the shifts well defined for negative sizes: -4 is 0xFFFFFFFC
    // and is stored as FC FF FF FF.
    auto withSize = [&](int32_t size)
    {
        std::vector<std::byte> file = good;
        for (int i = 0; i < 4; ++i)
            file[8 + size_t(i)] = std::byte((uint32_t(size) >> (8 * i)) & 0xFF);
        return file;
    };
    std::vector<std::byte> badMagic = good;
    badMagic[0] = std::byte('X');
    struct Case
    {
        const char* what;
        std::vector<std::byte> file;
    };
    // The cuts lie right at the limits: 63 bytes is one less than the full header, and the data is
    // tried one byte short and one byte long, so the stored size has to match what follows the
    // header exactly.
    const Case cases[] = {
        {"empty", {}},
        {"magic only", std::vector<std::byte>(good.begin(), good.begin() + 8)},
        {"header cut short", std::vector<std::byte>(good.begin(), good.begin() + 63)},
        {"wrong magic", badMagic},
        {"data cut short", std::vector<std::byte>(good.begin(), good.end() - 1)},
        {"bytes after the data",
         [&]
         {
             auto f = good;
             f.push_back(std::byte{0});
             return f;
         }()},
        {"size larger than the file", withSize(1 << 30)},
        {"negative size", withSize(-4)},
    };
    for (const Case& c : cases)
        EXPECT_THROW(decodeChunkFile(c.file), HostError) << c.what;
}

TEST(ChunkFile, ReadingAFileNamesItInTheError)
{
    grolt::test::ScratchDir dir;
    grolt::test::writeText(dir / "bad.chunk", "not a chunk");
    // EXPECT_THROW would check the type but drop the exception, and the message is what counts
    // here. FAIL records a failure and returns from the test, so it does not end up in the catch
    // block.
    try
    {
        readChunkFile(dir / "bad.chunk");
        FAIL() << "a damaged file was read";
    }
    catch (const HostError& error)
    {
        EXPECT_NE(std::string(error.what()).find("bad.chunk"), std::string::npos);
    }
    EXPECT_THROW(readChunkFile(dir / "missing.chunk"), HostError);
}

TEST(ChunkValues, DecodesEveryRecordKind)
{
    // After the marker each record is a tag letter, an underscore and a name ended by a zero,
    // padded to a multiple of 4 bytes, then the value with its highest byte first. This is the
    // opposite byte order to the file's header.
    std::vector<std::byte> data = kGainData;
    // "Hot" as the double of the float 0.07.
    append(data, bytes({'d', '_', 'H', 'o', 't', 0, 0, 0, 0x3F, 0xB1, 0xEB, 0x85, 0x20, 0, 0, 0}));
    append(data, bytes({'l', '_', 'N', 0, 0xFF, 0xFF, 0xFF, 0xFE}));           // -2
    append(data, bytes({'f', '_', 'F', 0, 0x3F, 0xC0, 0x00, 0x00}));           // 1.5f
    // The 16-bit value stands in the first two bytes and the other two are padding. Reading all
    // four as one number would give -2147483648 instead of -32768.
    append(data, bytes({'s', '_', 'S', 0, 0x80, 0x00, 0, 0}));                 // -32768
    append(data, bytes({'r', '_', 'T', 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0})); // "abcde"
    // The tag and name fill exactly 8 bytes, so the closing zero needs another 4. Being last, this
    // record also shows that the padding of the ones before it was skipped correctly.
    append(data,
           bytes({'d', '_', 'V', 'o', 'l', 'u', 'm', 'e', 0, 0, 0, 0, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0})); // 1.0
    const std::vector<ChunkValue> values = decodeChunkValues(data);
    ASSERT_EQ(values.size(), 7u);
    EXPECT_EQ(values[0].name, "Gain");
    EXPECT_EQ(values[0].number, 0.5);
    EXPECT_EQ(values[1].number, double(0.07f));
    // Widening the float 0.07 to a double does not give the double 0.07, and the text has to keep
    // the digits that tell them apart.
    EXPECT_EQ(chunkValueText(values[1]), "0.07000000029802322");
    EXPECT_EQ(values[2].kind, ChunkValue::Kind::Int32);
    EXPECT_EQ(values[2].integer, -2);
    EXPECT_EQ(values[3].kind, ChunkValue::Kind::Float);
    EXPECT_EQ(chunkValueText(values[3]), "1.5");
    EXPECT_EQ(values[4].integer, -32768);
    EXPECT_EQ(values[5].text, "abcde");
    EXPECT_EQ(values[6].name, "Volume");
    EXPECT_EQ(chunkValueText(values[6]), "1");
}

TEST(ChunkValues, DamagedDataIsRefused)
{
    struct Case
    {
        const char* what;
        std::vector<std::byte> data;
    };
    // Each case breaks one rule. The unknown tag, for instance, has a well-formed name and four
    // bytes after it, so only the letter x can be the reason for the refusal.
    const Case cases[] = {
        {"no marker", bytes({1, 1, 1, 0})},
        {"too short for the marker", bytes({1, 1})},
        {"name without its end", bytes({1, 1, 1, 1, 'd', '_', 'G'})},
        {"value cut short", bytes({1, 1, 1, 1, 'd', '_', 'G', 0, 0x3F, 0xE0})},
        {"unknown tag", bytes({1, 1, 1, 1, 'x', '_', 'G', 0, 0, 0, 0, 0})},
        {"no tag", bytes({1, 1, 1, 1, 'G', 0, 0, 0})},
        {"text without its end", bytes({1, 1, 1, 1, 'r', '_', 'T', 0, 'a', 'b'})},
    };
    for (const Case& c : cases)
        EXPECT_THROW(decodeChunkValues(c.data), HostError) << c.what;
    // The marker with no records behind it is valid data and gives an empty list, not an error.
    EXPECT_TRUE(decodeChunkValues(bytes({1, 1, 1, 1})).empty());
}
} // namespace
