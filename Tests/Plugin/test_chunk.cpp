// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The saved-state chunk: its bytes are what old projects hold.
#include "DemoGain_Parameters.h"
#include "FakeHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

using namespace grolt::test;

namespace
{
using Bytes = std::vector<unsigned char>;

// A chunk record: the 56-byte header, then the data.
Bytes MakeChunk(const Bytes& inData, AAX_CTypeID inChunkID = cControlsChunkID)
{
    // One byte more than header and data together, so that fData still points inside the buffer
    // when inData is empty. fSize does not count that byte.
    Bytes chunk(kAAX_ChunkHeaderSize + inData.size() + 1, 0);
    auto* record = reinterpret_cast<AAX_SPlugInChunk*>(chunk.data());
    // The size covers the data alone, without the header: 220 for a default state, not 220 plus
    // kAAX_ChunkHeaderSize.
    record->fSize = int32_t(inData.size());
    record->fVersion = -1;
    record->fChunkID = inChunkID;
    // An empty vector may return a null data(), and memcpy must not be given one even for zero
    // bytes.
    if (!inData.empty()) std::memcpy(record->fData, inData.data(), inData.size());
    return chunk;
}

// A view, not a copy: the pointer is good only as long as the vector lives and keeps its size.
const AAX_SPlugInChunk* AsChunk(const Bytes& inChunk)
{
    return reinterpret_cast<const AAX_SPlugInChunk*>(inChunk.data());
}

// One record as the writer lays it out: tag, name, zero, padding, big-endian value.
void AppendDouble(Bytes& ioData, const char* inTag, const char* inName, double inValue)
{
    // The tag gets no zero of its own, so "d_" and "Gain" run together as one name, d_Gain.
    for (const char* c = inTag; *c; ++c)
        ioData.push_back(static_cast<unsigned char>(*c));
    for (const char* c = inName; *c; ++c)
        ioData.push_back(static_cast<unsigned char>(*c));
    ioData.push_back(0);
    // The padding is counted from the start of ioData, which fits because the marker and each
    // earlier record end on a multiple of four. d_Gain takes 6 + 1 bytes, padded to 8, and 16 with
    // its value; d_Volume takes 8 + 1, padded to 12, and 20 with its value.
    while (ioData.size() % 4)
        ioData.push_back(0);
    uint64_t bits = 0;
    // Copying the bits into an integer and shifting the high byte out first gives the same bytes
    // on little-endian and big-endian machines.
    std::memcpy(&bits, &inValue, sizeof bits);
    for (int i = 7; i >= 0; --i)
        ioData.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

// Four one bytes open the data, so the first record starts at offset 4. A chunk with another
// marker restores nothing, as ShortOtherAndBrokenChunks shows.
Bytes Marker()
{
    return {1, 1, 1, 1};
}

// Holds one initialised effect with its fake host. Set and Get work on the parameters at once,
// while Restore goes through the automation, as a restore in a host does.
class ChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { mEffect = Make(mController, mAutomation); }

    // Static and given its host objects, so that a test can build a second effect that shares
    // nothing with the fixture's.
    static std::unique_ptr<DemoGain_Parameters> Make(FakeController& ioController,
                                                     FakeAutomation& ioAutomation)
    {
        std::unique_ptr<DemoGain_Parameters> effect(
            static_cast<DemoGain_Parameters*>(DemoGain_Parameters::Create()));
        // A plain pointer: the returned unique_ptr owns the effect, so the automation must not
        // apply anything after that has gone.
        ioAutomation.mEffect = effect.get();
        effect->Initialize(&ioController, &ioAutomation);
        return effect;
    }

    // Asks for the size first because GetChunk refuses until a GetChunkSize has succeeded, then
    // hands over a buffer of exactly that size.
    Bytes Save(AAX_IEffectParameters& inEffect)
    {
        uint32_t size = 0;
        EXPECT_EQ(inEffect.GetChunkSize(cControlsChunkID, &size), AAX_SUCCESS);
        // The 0xEE filling makes bytes the writer skips visible: a name field that was not cleared
        // would fail DefaultChunkBytes.
        Bytes chunk(kAAX_ChunkHeaderSize + size, 0xEE);
        reinterpret_cast<AAX_SPlugInChunk*>(chunk.data())->fChunkID = cControlsChunkID;
        EXPECT_EQ(inEffect.GetChunk(cControlsChunkID, reinterpret_cast<AAX_SPlugInChunk*>(chunk.data())),
                  AAX_SUCCESS);
        return chunk;
    }

    void Restore(const Bytes& inChunk)
    {
        // SetChunk only asks the automation for the new values; they arrive with Apply. If the
        // assertion fails, it ends this helper only, and nothing is applied.
        ASSERT_EQ(mEffect->SetChunk(cControlsChunkID, AsChunk(inChunk)), AAX_SUCCESS);
        mAutomation.Apply();
    }

    bool Compare(const Bytes& inChunk)
    {
        AAX_CBoolean equal = 2;
        EXPECT_EQ(mEffect->CompareActiveChunk(AsChunk(inChunk), &equal), AAX_SUCCESS);
        return equal;
    }

    // Takes the host's way in, so the value holds on return and no Apply is needed.
    void Set(const char* inID, double inValue)
    {
        mEffect->UpdateParameterNormalizedValue(inID, inValue, AAX_eUpdateSource_Automation);
    }
    double Get(const char* inID)
    {
        // -1 lies outside the normalised range, so a lookup that fails cannot pass for a real
        // value.
        double value = -1;
        mEffect->GetParameterNormalizedValue(inID, &value);
        return value;
    }

    // The effect is declared last and so destroyed first, while the controller and automation it
    // was initialised with still exist.
    FakeController mController;
    FakeAutomation mAutomation;
    std::unique_ptr<DemoGain_Parameters> mEffect;
};

TEST_F(ChunkTest, DefaultChunkBytes)
{
    const Bytes chunk = Save(*mEffect);
    const AAX_SPlugInChunk* record = AsChunk(chunk);
    // 4 bytes of marker, eleven records of 16 and two of 20 (Volume and LinkSw): 4 + 176 + 40 =
    // 220. It is an assertion because the reads below rely on that length.
    ASSERT_EQ(record->fSize, 220);
    EXPECT_EQ(record->fVersion, -1);
    EXPECT_EQ(record->fChunkID, cControlsChunkID);
    // One byte more than the field, so the copy ends in a zero even if all 32 bytes were used.
    char name[33] = {};
    std::memcpy(name, record->fName, 32);
    EXPECT_STREQ(name, "Complete Controls State");
    for (size_t i = std::strlen(name); i < 32; ++i)
        EXPECT_EQ(record->fName[i], 0);

    const unsigned char* data = reinterpret_cast<const unsigned char*>(record->fData);
    // The marker and the first record are spelled out as bytes, so the layout is also pinned
    // without the help of AppendDouble.
    const Bytes head(data, data + 20);
    EXPECT_EQ(head, (Bytes{0x01, 0x01, 0x01, 0x01, 0x64, 0x5F, 0x47, 0x61, 0x69, 0x6E,
                           0x00, 0x00, 0x3F, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));

    // Records in parameter order, the bypass left out: eleven of 16 bytes, two of 20.
    Bytes expected = Marker();
    // The order matters, since the whole data is compared byte for byte. A parameter added, moved
    // or renamed shows up here.
    const char* ids[] = {"Gain",   "HP",  "Band",  "Atk", "Rls", "ASw",   "UK",
                         "Volume", "Hot", "Ratio", "Mix", "HSw", "LinkSw"};
    for (const char* id : ids)
        AppendDouble(expected, "d_", id, Get(id));
    EXPECT_EQ(Bytes(data, data + 220), expected);

    // "Hot" holds the double of the float 0.07; "Volume" is a 20-byte record.
    const Bytes hot = {0x3F, 0xB1, 0xEB, 0x85, 0x20, 0x00, 0x00, 0x00};
    // The three zero bytes at the end come from widening a float; the double nearest to 0.07 would
    // have none there.
    EXPECT_NE(std::search(data, data + 220, hot.begin(), hot.end()), data + 220);
    const unsigned char* volume = std::search(data, data + 220, "d_Volume", "d_Volume" + 8);
    // The name's zero and three bytes of padding: 8 + 1 is rounded up to 12, where the value
    // begins. The next record's tag follows at 20.
    EXPECT_EQ(Bytes(volume + 8, volume + 12), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(Bytes(volume + 12, volume + 20), (Bytes{0x3F, 0xE0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(volume[20], 'd');
}

TEST_F(ChunkTest, ResultCodes)
{
    int32_t count = 0;
    EXPECT_EQ(mEffect->GetNumberOfChunks(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 1);
    // Starts off zero, so that the zero written with the error for index 1 can be told from an
    // untouched variable. The same goes for size below.
    AAX_CTypeID id = 1;
    EXPECT_EQ(mEffect->GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
    EXPECT_EQ(id, AAX_FourCC("elck"));
    EXPECT_EQ(mEffect->GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    EXPECT_EQ(id, 0u);
    uint32_t size = 7;
    EXPECT_EQ(mEffect->GetChunkSize(AAX_FourCC("abcd"), &size), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(size, 0u);

    // Before any GetChunkSize the host cannot have sized its buffer.
    Bytes buffer(kAAX_ChunkHeaderSize + 220, 0x5A);
    auto* record = reinterpret_cast<AAX_SPlugInChunk*>(buffer.data());
    // The refused GetChunkSize above does not count as sizing; only a successful one opens the way
    // for GetChunk.
    EXPECT_EQ(mEffect->GetChunk(cControlsChunkID, record), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    EXPECT_EQ(buffer, Bytes(kAAX_ChunkHeaderSize + 220, 0x5A)) << "nothing written";
    // The ID is judged before the size: an unknown one gets its own error even though no size has
    // been asked for yet.
    EXPECT_EQ(mEffect->GetChunk(AAX_FourCC("abcd"), record), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(mEffect->SetChunk(AAX_FourCC("abcd"), record), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(mEffect->GetChunkSize(cControlsChunkID, &size), AAX_SUCCESS);
    EXPECT_EQ(mEffect->GetChunk(cControlsChunkID, record), AAX_SUCCESS);
}

TEST_F(ChunkTest, RoundTripThroughTheHost)
{
    Set("Gain", 0.8);
    // One step of Ratio's eight, which has no exact float, so the round trip also covers a rounded
    // value.
    Set("Ratio", 1.0 / 7.0);
    Set("LinkSw", 1.0);
    Set("Hot", 0.33);
    // Switched on only to prove that it is left out: the fresh effect must still have it off after
    // the restore.
    Set("MasterBypassID", 1.0);
    const Bytes saved = Save(*mEffect);

    FakeController controller;
    FakeAutomation automation;
    auto fresh = Make(controller, automation);
    // Starts as true, so the false expected below has to come from the comparison.
    AAX_CBoolean equal = 1;
    fresh->CompareActiveChunk(AsChunk(saved), &equal);
    EXPECT_FALSE(equal);
    ASSERT_EQ(fresh->SetChunk(cControlsChunkID, AsChunk(saved)), AAX_SUCCESS);
    // Restoring asks the host, parameter by parameter, with touch, set and release.
    EXPECT_EQ(automation.mCalls.size(), 13u * 3u);
    // Gain comes first because the bypass, parameter 0, has no record in the chunk.
    EXPECT_EQ(automation.mCalls[0], "touch Gain");
    automation.Apply();
    fresh->CompareActiveChunk(AsChunk(saved), &equal);
    EXPECT_TRUE(equal);
    double value = 0;
    fresh->GetParameterNormalizedValue("Gain", &value);
    // Parameters hold floats, so 0.8 comes back as the float nearest to it, widened to double.
    EXPECT_EQ(value, double(0.8f));
    fresh->GetParameterNormalizedValue("MasterBypassID", &value);
    EXPECT_EQ(value, 0.0) << "the bypass is never saved";
    EXPECT_EQ(Save(*fresh), saved);
}

TEST_F(ChunkTest, LookupAndRestoreRules)
{
    // A chunk without "Mix", with a bypass record, an unknown name and a float "Gain" record.
    Bytes data = Marker();
    AppendDouble(data, "d_", "MasterBypassID", 1.0);
    // LinkSw stands before Gain here, against the parameter order: records are found by name, not
    // by place.
    AppendDouble(data, "d_", "LinkSw", 1.0);
    AppendDouble(data, "d_", "Unknown", 0.9);
    // A float record has a value of four bytes, here 0.5, and takes 12 in all. The reader must
    // step over it by that length to reach the Gain record behind it.
    data.insert(data.end(), {'f', '_', 'H', 'o', 't', 0, 0, 0, 0x3F, 0x00, 0x00, 0x00});
    AppendDouble(data, "d_", "Gain", 0.25);
    // Neither value is the default (0 for Mix, 0.07 for Hot), so keeping a value differs visibly
    // from resetting it.
    Set("Mix", 0.6);
    Set("Hot", 0.2);
    Restore(MakeChunk(data));
    EXPECT_EQ(Get("Gain"), 0.25);
    EXPECT_EQ(Get("LinkSw"), 1.0);
    EXPECT_EQ(Get("Mix"), double(0.6f)) << "a missing record keeps the value";
    EXPECT_EQ(Get("Hot"), double(0.2f)) << "float records never restore";
    EXPECT_EQ(Get("MasterBypassID"), 0.0);
    EXPECT_FALSE(Compare(MakeChunk(data))) << "missing records are differences";

    // The bypass plays no part in the comparison.
    const Bytes saved = Save(*mEffect);
    Set("MasterBypassID", 1.0);
    EXPECT_TRUE(Compare(saved));
    Set("Gain", 0.26);
    EXPECT_FALSE(Compare(saved));

    // A NaN stored value never compares equal, and never reaches a parameter.
    Bytes nanData = Marker();
    AppendDouble(nanData, "d_", "Gain", std::nan(""));
    Restore(MakeChunk(nanData));
    EXPECT_EQ(Get("Gain"), double(0.26f));
}

TEST_F(ChunkTest, ShortOtherAndBrokenChunks)
{
    // Moved off its default, so a broken chunk that resets or overwrites Gain is noticed.
    Set("Gain", 0.7);
    EXPECT_TRUE(Compare(MakeChunk(Marker(), AAX_FourCC("abcd")))) << "another chunk ID compares as equal";
    // A chunk with the right ID but no records differs, because no parameter finds its value in
    // it.
    EXPECT_FALSE(Compare(MakeChunk(Marker())));
    EXPECT_FALSE(Compare(MakeChunk({1, 1, 1})));
    EXPECT_FALSE(Compare(MakeChunk({})));

    // In turn: no data, a marker cut short, a wrong marker, a value cut after one byte, a name
    // without its zero, an r_ record with two bytes behind it, and zeros where a record should
    // start.
    const Bytes cases[] = {{},
                           {1, 1, 1},
                           {1, 1, 1, 2, 'd', '_', 'G', 0},
                           {1, 1, 1, 1, 'd', '_', 'G', 'a', 'i', 'n', 0, 0, 0x3F},
                           {1, 1, 1, 1, 'd', '_', 'G', 'a', 'i', 'n'},
                           {1, 1, 1, 1, 'r', '_', 'x', 0, 'a', 'b'},
                           {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}};
    for (const Bytes& data : cases)
    {
        // Restore also asserts AAX_SUCCESS, so the rule is that broken data is passed over quietly
        // and the values stay.
        Restore(MakeChunk(data));
        EXPECT_EQ(Get("Gain"), double(0.7f));
    }
}

TEST(ChunkParser, AllRecordKindsAndOverflow)
{
    AAX_CChunkDataParser writer;
    writer.AddDouble("d", 2.5);
    writer.AddInt32("i", -2);
    writer.AddFloat("f", 1.5f);
    writer.AddInt16("s", -3);
    writer.AddString("t", "hello");
    const int32_t size = writer.GetChunkDataSize();
    // The marker, then five names of 4 bytes each with their values. The 16-bit integer still
    // takes 4, and "hello" with its zero is padded from 6 to 8: 52 in all.
    EXPECT_EQ(size, 4 + (4 + 8) + (4 + 4) + (4 + 4) + (4 + 4) + (4 + 8));
    Bytes chunk(kAAX_ChunkHeaderSize + size);
    auto* record = reinterpret_cast<AAX_SPlugInChunk*>(chunk.data());
    ASSERT_EQ(writer.GetChunkData(record), AAX_SUCCESS);
    EXPECT_EQ(record->fSize, size);

    // A second parser, so that what it finds can come only from the bytes.
    AAX_CChunkDataParser reader;
    reader.LoadChunk(record);
    double d = 0;
    int32_t i = 0;
    std::string t;
    EXPECT_TRUE(reader.FindDouble("d", &d));
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(reader.FindInt32("i", &i));
    EXPECT_EQ(i, -2);
    EXPECT_TRUE(reader.FindString("t", &t));
    EXPECT_EQ(t, "hello");
    EXPECT_FALSE(reader.FindDouble("f", &d)) << "float entries are read but never returned";
    EXPECT_FALSE(reader.FindInt32("s", &i));
    EXPECT_FALSE(reader.FindDouble("i", &d)) << "a lookup takes only its own kind";
    // After a text the reader lands in its padding and reads one empty entry there.
    ASSERT_EQ(reader.Entries().size(), 6u);
    EXPECT_EQ(reader.Entries()[5].mType, AAX_CChunkDataParser::kDataType_None);
    EXPECT_EQ(reader.Entries()[3].mType, AAX_CChunkDataParser::kDataType_Int16);
    // -3 is kept as its 16 bits, without sign extension, which would give 0xFFFFFFFD.
    EXPECT_EQ(reader.Entries()[3].mValue, 0xFFFDu);

    // A record that does not fit is never written past the buffer: -333 and a trace.
    RecordingHostServices host;
    AAX_CHostServices::Set(&host);
    record->fSize = 12345;
    // One byte too few, 51 for 52, is enough to refuse the whole chunk.
    EXPECT_EQ(writer.GetChunkData(record, size - 1), -333);
    EXPECT_EQ(record->fSize, 12345) << "the size field is left alone";
    ASSERT_EQ(host.mTraces.size(), 1u);
    EXPECT_EQ(host.mTraces[0].first, 0x08000000);
    EXPECT_EQ(host.mTraces[0].second,
              "AAX_CChunkDataParser::GetChunkData ERROR: aborting: chunk data will overflow buffer");
    // The pointer is shared by the whole process and host is a local, so it must be cleared before
    // the test returns.
    AAX_CHostServices::Set(nullptr);
}
} // namespace
