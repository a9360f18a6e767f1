// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "FlacTags.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace grolt::tool
{
namespace
{
// Finds the comment block of a FLAC stream and splits it into name and value pairs, from bytes in
// memory or from a file. Both entry points skip an ID3v2 tag by its length, check the fLaC marker,
// then walk the metadata blocks by their four-byte headers until the comment block turns up. One
// parser reads that block's body for both, so they differ only in how they reach it.
constexpr int kCommentBlock = 4;
// No comment block a tagger writes comes near this; a larger length is damage.
constexpr uint32_t kMaxCommentBytes = 16u << 20;

uint32_t littleEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// An ID3v2 tag's length with its header, from its first ten bytes; 0 when there is none.
size_t id3Length(const unsigned char* p)
{
    if (std::memcmp(p, "ID3", 3) != 0) return 0;
    // ID3v2 sizes carry seven bits per byte: the bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so a tag
    // without a footer takes 267 bytes in all.
    const uint32_t size = uint32_t(p[6] & 0x7F) << 21 | uint32_t(p[7] & 0x7F) << 14 |
                          uint32_t(p[8] & 0x7F) << 7 | uint32_t(p[9] & 0x7F);
    const bool footer = (p[5] & 0x10) != 0;
    return 10 + size_t(size) + (footer ? 10 : 0);
}

// The fields of one comment block's body: vendor string, count, then "NAME=value" entries.
std::vector<FlacField> parseCommentBlock(std::span<const unsigned char> body)
{
    std::vector<FlacField> fields;
    size_t at = 0;
    const auto take32 = [&](uint32_t& value)
    {
        // Each advance of at is checked against what is left first, so at stays within the body
        // and this unsigned subtraction cannot wrap.
        if (body.size() - at < 4) return false;
        value = littleEndian32(body.data() + at);
        at += 4;
        return true;
    };
    uint32_t vendor = 0, count = 0;
    if (!take32(vendor) || vendor > body.size() - at) return fields;
    at += vendor;
    if (!take32(count)) return fields;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t length = 0;
        // The count is the file's own claim, so nothing is reserved by it; when it exceeds the
        // entries present the loop ends here and keeps the fields read so far.
        if (!take32(length) || length > body.size() - at) break;
        const std::string entry(reinterpret_cast<const char*>(body.data() + at), length);
        at += length;
        // The first '=' splits the entry, so A=b=c gives the name A and the value b=c; an entry
        // without a name is passed over.
        const size_t equals = entry.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        fields.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return fields;
}

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
} // namespace

std::vector<FlacField> parseFlacComments(std::span<const unsigned char> bytes)
{
    size_t at = bytes.size() >= 10 ? id3Length(bytes.data()) : 0;
    if (at > bytes.size() || bytes.size() - at < 4 || std::memcmp(bytes.data() + at, "fLaC", 4) != 0)
        return {};
    at += 4;
    while (bytes.size() - at >= 4)
    {
        const unsigned char* header = bytes.data() + at;
        const bool last = (header[0] & 0x80) != 0;
        const int type = header[0] & 0x7F;
        const size_t length = size_t(header[1]) << 16 | size_t(header[2]) << 8 | size_t(header[3]);
        at += 4;
        if (length > bytes.size() - at) return {};
        if (type == kCommentBlock) return parseCommentBlock(bytes.subspan(at, length));
        at += length;
        if (last) break;
    }
    return {};
}

std::vector<FlacField> readFlacComments(const std::filesystem::path& path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return {};
    unsigned char start[10] = {};
    if (std::fread(start, 1, sizeof start, file.get()) != sizeof start) return {};
    // The ten bytes were only a look ahead: without a tag skip is 0 and the seek goes back to the
    // start for the marker.
    const size_t skip = id3Length(start);
    if (std::fseek(file.get(), long(skip), SEEK_SET) != 0) return {};
    unsigned char magic[4] = {};
    if (std::fread(magic, 1, 4, file.get()) != 4 || std::memcmp(magic, "fLaC", 4) != 0) return {};
    for (;;)
    {
        unsigned char header[4] = {};
        if (std::fread(header, 1, 4, file.get()) != 4) return {};
        const bool last = (header[0] & 0x80) != 0;
        const int type = header[0] & 0x7F;
        const uint32_t length = uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 | uint32_t(header[3]);
        if (type == kCommentBlock)
        {
            if (length > kMaxCommentBytes) return {};
            std::vector<unsigned char> body(length);
            if (std::fread(body.data(), 1, length, file.get()) != length) return {};
            return parseCommentBlock(body);
        }
        // A seek past the end of a file can succeed, so a block length that runs too far shows up
        // as a failed header read in the next round.
        if (last || std::fseek(file.get(), long(length), SEEK_CUR) != 0) return {};
    }
}
} // namespace grolt::tool
