// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The text fields of a FLAC file's comment block as they are, every one of them: libsndfile
// reads only those it has a tag of its own for, and DESCRIPTION, the field many taggers write
// the notes to, is not one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace grolt::tool
{
using FlacField = std::pair<std::string, std::string>; // name as written, value

// The fields of the comment block in the bytes of a FLAC file's start (an ID3v2 tag before it
// is skipped). Stops at the first damage with what it found so far; never reads past the bytes.
std::vector<FlacField> parseFlacComments(std::span<const unsigned char> bytes);

// The same from a file, reading only the headers of the blocks before the comment block and
// the comment block itself. Nothing when the file is not FLAC or cannot be read.
std::vector<FlacField> readFlacComments(const std::filesystem::path& path);
} // namespace grolt::tool
