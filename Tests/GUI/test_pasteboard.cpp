// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The module's general pasteboard and the three entries a host reaches it by.
#include "NSPasteboard.h"
#include "PlatformExports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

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

// A host's clipboard behind the pasteboard, recording what the pasteboard asked of it.
struct RecordingBackend
{
    std::vector<std::string> taken; // the string the host read at each change
    int fetches = 0;
    // What the next fetch does: put this text on the pasteboard, clear it (none), or fail.
    std::optional<std::string> clipboard;
    bool fails = false;

    static void Changed(void* inCtx)
    {
        auto* self = static_cast<RecordingBackend*>(inCtx);
        const int32_t length = ACFPasteboardCopyString(nullptr, 0);
        std::string text(size_t(std::max(length, 0)), '\0');
        ACFPasteboardCopyString(text.data(), uint32_t(text.size()));
        self->taken.push_back(length < 0 ? "<none>" : text);
    }
    static int32_t Fetch(void* inCtx)
    {
        auto* self = static_cast<RecordingBackend*>(inCtx);
        ++self->fetches;
        if (self->fails) return 1;
        if (self->clipboard)
            ACFPasteboardSetString(self->clipboard->data(), uint32_t(self->clipboard->size()));
        else
            ACFPasteboardClear();
        return 0;
    }
    int32_t Add() { return ACFPasteboardAddBackend(&Changed, &Fetch, this); }
    // Never left behind for a later test, however this one ends.
    ~RecordingBackend()
    {
        while (ACFPasteboardRemoveBackend(this) == 0)
        {
        }
    }
};

std::string Held(NSPasteboard* inBoard)
{
    const NSData* const data = inBoard->dataForType(NSPasteboardTypeString);
    if (!data) return "<none>";
    return std::string(static_cast<const char*>(data->bytes()), data->length());
}

TEST_F(Pasteboard, ABackendHearsTheModulesWritesAndFeedsItsReads)
{
    NSPasteboard* const board = NSPasteboard::generalPasteboard();
    RecordingBackend backend;
    ASSERT_EQ(backend.Add(), 0);

    // The module's own write (the editor's Copy: clear, then set) is told once, after the set.
    board->clearContents();
    NSData copied("copied", 6);
    board->setData(&copied, NSPasteboardTypeString);
    EXPECT_EQ(backend.taken, std::vector<std::string>{"copied"});
    // The host's writes and reads go straight through, without a word to the backend.
    ASSERT_EQ(ACFPasteboardSetString("from host", 9), 0);
    ACFPasteboardClear();
    char buffer[4];
    ACFPasteboardCopyString(buffer, sizeof buffer);
    EXPECT_EQ(backend.taken.size(), 1u);
    EXPECT_EQ(backend.fetches, 0);

    // Every read by the module fetches first: the clipboard's text, then no text at all.
    backend.clipboard = "desktop";
    EXPECT_EQ(Held(board), "desktop");
    backend.clipboard.reset();
    EXPECT_EQ(Held(board), "<none>");
    // A clipboard that could not be read: an empty string, not the text held before.
    ASSERT_EQ(ACFPasteboardSetString("stale", 5), 0);
    backend.fails = true;
    EXPECT_EQ(Held(board), "");
    EXPECT_EQ(backend.fetches, 3);
    EXPECT_EQ(backend.taken.size(), 1u);

    ASSERT_EQ(ACFPasteboardRemoveBackend(&backend), 0);
    ASSERT_EQ(ACFPasteboardSetString("alone", 5), 0);
    EXPECT_EQ(Held(board), "alone");
    EXPECT_EQ(backend.fetches, 3);
}

TEST_F(Pasteboard, TheBackendAddedLastServesUntilItIsRemoved)
{
    RecordingBackend first;
    RecordingBackend second;
    first.clipboard = "first";
    second.clipboard = "second";
    ASSERT_EQ(first.Add(), 0);
    ASSERT_EQ(second.Add(), 0);
    NSPasteboard* const board = NSPasteboard::generalPasteboard();
    EXPECT_EQ(Held(board), "second");
    // Removed in the order they were added: the second still serves, then nothing.
    ASSERT_EQ(ACFPasteboardRemoveBackend(&first), 0);
    EXPECT_EQ(Held(board), "second");
    ASSERT_EQ(first.Add(), 0);
    ASSERT_EQ(ACFPasteboardRemoveBackend(&first), 0);
    EXPECT_EQ(Held(board), "second");
    ASSERT_EQ(ACFPasteboardRemoveBackend(&second), 0);
    EXPECT_EQ(Held(board), "second");
    EXPECT_EQ(first.fetches, 0);
    EXPECT_EQ(second.fetches, 3);

    EXPECT_EQ(ACFPasteboardRemoveBackend(&second), -1);
    EXPECT_EQ(ACFPasteboardAddBackend(nullptr, &RecordingBackend::Fetch, &first), -1);
    EXPECT_EQ(ACFPasteboardAddBackend(&RecordingBackend::Changed, nullptr, &first), -1);
    EXPECT_EQ(ACFPasteboardRemoveBackend(&first), -1);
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
