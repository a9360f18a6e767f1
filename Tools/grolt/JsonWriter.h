// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// A small writer of indented JSON, for grolt info --json.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace grolt::tool
{
class JsonWriter
{
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // Inside an object, names the next value.
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(double number);
    JsonWriter& value(int64_t number);
    JsonWriter& value(int number) { return value(int64_t(number)); }
    JsonWriter& value(uint32_t number) { return value(int64_t(number)); }
    JsonWriter& value(bool flag);

    const std::string& text() const { return mText; }
    static std::string quoted(std::string_view text);

private:
    void beforeValue();
    void open(char bracket);
    void close(char bracket);

    std::string mText;
    // Per open container: whether it has an element yet.
    std::vector<bool> mHasElement;
    bool mAfterKey = false;
};
} // namespace grolt::tool
