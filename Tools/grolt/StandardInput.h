// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Standard input made readable for libsndfile whatever it is. A file redirected to it seeks
// and is read as it is; a pipe of a format libsndfile reads as it comes (WAV, AIFF, AU, W64,
// RF64, Ogg, Opus, MP3) too. FLAC and CAF need to seek back while they are read, which a pipe
// cannot: those (and anything whose first bytes do not say) are first copied into an unnamed
// temporary file, which goes away with grolt, and read from there.
#pragma once

#include <string>

namespace grolt::tool
{
struct StandardInput
{
    int descriptor = 0;   // for sf_open_fd
    bool spooled = false; // a temporary file grolt owns and closes
    bool pipe = false;    // read as it comes: the header's length is no promise
    std::string format;   // what the first bytes said, when spooled ("FLAC", "CAF")
};

// Throws BadInput when the temporary copy cannot be made.
StandardInput prepareStandardInput();
} // namespace grolt::tool
