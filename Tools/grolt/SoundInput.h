// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Why a sound file would not open, in words a user can act on. libsndfile refuses a header whose
// sample rate is 0 or beyond what an int holds with "Internal error : SF_INFO struct incomplete.",
// which says neither what is wrong nor that the file, not grolt, is at fault.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>

namespace grolt::tool
{
// The message for a file ("-": standard input) sf_open just refused, libsndfile's reason kept where it is
// clear. Call it right after the failed sf_open, before any other libsndfile call.
std::string soundOpenFailure(const std::filesystem::path& path);

// The sample rate a RIFF, RF64 or BW64 wave file's format chunk states; none for other bytes.
// Only the first chunks are looked at, as a reader of the header would.
std::optional<uint32_t> statedWaveRate(std::istream& file);
} // namespace grolt::tool
