// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace grolt::tool
{
// Builds indented JSON text in memory, one call at a time. Values, keys and opening brackets pass
// through beforeValue, which writes the comma, line break and indent, except right after a key,
// where the value stays on the key's line. mHasElement has one flag per open container, so its
// size is also the nesting depth. Begin and end calls must balance, and inside an object each
// value needs a key call first.
std::string JsonWriter::quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
            {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                out += escape;
            }
            else
                out += c;
        }
    }
    return out + "\"";
}

void JsonWriter::beforeValue()
{
    if (mAfterKey)
    {
        mAfterKey = false;
        return;
    }
    if (!mHasElement.empty())
    {
        if (mHasElement.back()) mText += ',';
        mHasElement.back() = true;
        mText += '\n';
        mText.append(mHasElement.size() * 2, ' ');
    }
}

void JsonWriter::open(char bracket)
{
    beforeValue();
    mText += bracket;
    mHasElement.push_back(false);
}

void JsonWriter::close(char bracket)
{
    // Needs an open container. An empty one closes on its own line, as [], and closing the
    // outermost ends the text with a newline.
    const bool hadElements = mHasElement.back();
    mHasElement.pop_back();
    if (hadElements)
    {
        mText += '\n';
        mText.append(mHasElement.size() * 2, ' ');
    }
    mText += bracket;
    if (mHasElement.empty()) mText += '\n';
}

JsonWriter& JsonWriter::beginObject()
{
    open('{');
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    close('}');
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    open('[');
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    close(']');
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    beforeValue();
    mText += quoted(name);
    mText += ": ";
    mAfterKey = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text)
{
    beforeValue();
    mText += quoted(text);
    return *this;
}

JsonWriter& JsonWriter::value(double number)
{
    beforeValue();
    // JSON has no number for infinity or NaN.
    if (!std::isfinite(number))
    {
        mText += "null";
        return *this;
    }
    char buffer[64];
    // Gives the shortest text that reads back as the same double, with a point in any locale.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    mText.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::value(int64_t number)
{
    beforeValue();
    mText += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag)
{
    beforeValue();
    mText += flag ? "true" : "false";
    return *this;
}
} // namespace grolt::tool
