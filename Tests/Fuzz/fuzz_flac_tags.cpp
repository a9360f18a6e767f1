// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The start of a FLAC file as grolt reads its comment fields: whatever the bytes, the parser
// stays within them and every field it returns has a name.
#include "FlacTags.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    for (const auto& [name, value] : grolt::tool::parseFlacComments({inData, inSize}))
        if (name.empty() || name.size() + value.size() > inSize) std::abort();
    return 0;
}
