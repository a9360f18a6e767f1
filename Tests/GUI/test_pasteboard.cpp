// The module's general pasteboard and the three entries a host reaches it by.
#include "NSPasteboard.h"
#include "PlatformExports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace grolt::test
{
class Pasteboard : public ::testing::Test
{
protected:
    void SetUp() override { ACFPasteboardClear(); }
    void TearDown() override { ACFPasteboardClear(); }
};

TEST_F(Pasteboard, AStringGoesInAndComesOutByteForByte)
{
    const std::string text("Grolt-S 030001\nGain\t0.5\0after the zero", 36);
    ASSERT_EQ(ACFPasteboardSetString(text.data(), uint32_t(text.size())), 0);
    EXPECT_EQ(ACFPasteboardCopyString(nullptr, 0), int32_t(text.size()));
    std::string copy(text.size() + 4, '#');
    EXPECT_EQ(ACFPasteboardCopyString(copy.data(), uint32_t(copy.size())), int32_t(text.size()));
    // The bytes, and no zero after them.
    EXPECT_EQ(copy, text + "####");

    const NSData* const data = NSPasteboard::generalPasteboard()->dataForType(NSPasteboardTypeString);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->length(), text.size());
    EXPECT_EQ(std::memcmp(data->bytes(), text.data(), text.size()), 0);
}

TEST_F(Pasteboard, CopyIsCutToTheCapacityAndTellsTheWholeLength)
{
    ASSERT_EQ(ACFPasteboardSetString("abcdef", 6), 0);
    char buffer[8] = "#######";
    EXPECT_EQ(ACFPasteboardCopyString(buffer, 3), 6);
    EXPECT_STREQ(buffer, "abc####");
}

TEST_F(Pasteboard, NoStringIsMinusOneAndAnEmptyStringIsZero)
{
    char buffer[4] = "###";
    EXPECT_EQ(ACFPasteboardCopyString(buffer, 4), -1);
    EXPECT_STREQ(buffer, "###");

    EXPECT_EQ(ACFPasteboardSetString(nullptr, 0), 0);
    EXPECT_EQ(ACFPasteboardCopyString(buffer, 4), 0);
    EXPECT_EQ(ACFPasteboardSetString("", 0), 0);
    EXPECT_EQ(ACFPasteboardCopyString(buffer, 4), 0);

    EXPECT_EQ(ACFPasteboardClear(), 0);
    EXPECT_EQ(ACFPasteboardCopyString(buffer, 4), -1);
    EXPECT_EQ(NSPasteboard::generalPasteboard()->dataForType(NSPasteboardTypeString), nullptr);
}

TEST_F(Pasteboard, NullBytesWithALengthAreRefused)
{
    ASSERT_EQ(ACFPasteboardSetString("kept", 4), 0);
    EXPECT_EQ(ACFPasteboardSetString(nullptr, 3), -1);
    char buffer[5] = {};
    EXPECT_EQ(ACFPasteboardCopyString(buffer, 4), 4);
    EXPECT_STREQ(buffer, "kept");
}

TEST_F(Pasteboard, SettingAStringReplacesEveryType)
{
    NSPasteboard* const board = NSPasteboard::generalPasteboard();
    const NSPasteboardType other = "com.example.other";
    NSData data("xyz", 3);
    ASSERT_TRUE(board->setData(&data, other));
    ASSERT_NE(board->dataForType(other), nullptr);
    EXPECT_EQ(board->dataForType(NSPasteboardTypeString), nullptr);

    ASSERT_EQ(ACFPasteboardSetString("text", 4), 0);
    EXPECT_EQ(board->dataForType(other), nullptr);
    EXPECT_NE(board->dataForType(NSPasteboardTypeString), nullptr);
}

TEST_F(Pasteboard, TypesAreComparedByTheirText)
{
    NSPasteboard* const board = NSPasteboard::generalPasteboard();
    const std::string sameText(NSPasteboardTypeString);
    NSData data;
    data.initWithBytes("abc", 3);
    ASSERT_TRUE(board->setData(&data, sameText.c_str()));
    char buffer[3] = {};
    EXPECT_EQ(ACFPasteboardCopyString(buffer, 3), 3);
    EXPECT_FALSE(board->setData(nullptr, NSPasteboardTypeString));
    EXPECT_FALSE(board->setData(&data, nullptr));
    EXPECT_EQ(board->dataForType(nullptr), nullptr);
}

TEST(PasteboardData, InitCopiesTheBytes)
{
    char bytes[3] = {'a', 'b', 'c'};
    NSData data;
    EXPECT_EQ(data.initWithBytes(bytes, 3), &data);
    bytes[0] = 'z';
    ASSERT_EQ(data.length(), 3u);
    EXPECT_EQ(static_cast<const char*>(data.bytes())[0], 'a');
    data.initWithBytes(nullptr, 10);
    EXPECT_EQ(data.length(), 0u);
    EXPECT_EQ(data.bytes(), nullptr);
}
} // namespace grolt::test
