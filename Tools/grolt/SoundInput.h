// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Why a sound file would not open, in words a user can act on. libsndfile refuses a header whose
// sample rate is 0 or beyond what an int holds with "Internal error : SF_INFO struct incomplete.",
// which says neither what is wrong nor that the file, not grolt, is at fault.
#pragma once

#include <filesystem>
#include <string>

namespace grolt::tool
{
// The message for a file ("-": standard input) sf_open just refused, libsndfile's reason kept where it is clear. Call
// it right after the failed sf_open, before any other libsndfile call.
std::string soundOpenFailure(const std::filesystem::path& path);
} // namespace grolt::tool
