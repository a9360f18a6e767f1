// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Arbitrary bytes as the header of a sound file libsndfile refused: grolt reads the sample rate a
// wave header states to say what is wrong with it, and must neither read past the bytes nor hang
// on chunk sizes that point anywhere; a rate comes only from a wave header.
#include "SoundInput.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    std::istringstream bytes(std::string(reinterpret_cast<const char*>(inData), inSize));
    const std::optional<uint32_t> rate = grolt::tool::statedWaveRate(bytes);
    // Twelve bytes of RIFF header, a chunk header and the format fields up to the rate.
    if (rate && (inSize < 28 || std::memcmp(inData + 8, "WAVE", 4) != 0)) std::abort();
    return 0;
}
