// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "SoundInput.h"

#include <sndfile.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>

namespace grolt::tool
{
namespace
{
// Built byte by byte, lowest first, so neither the host's byte order nor the buffer's alignment
// matters: 44 AC 00 00 gives 0xAC44, which is 44100.
uint32_t little32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

std::optional<uint32_t> statedWaveRate(std::istream& file)
{
    std::array<unsigned char, 12> head{};
    if (!file.read(reinterpret_cast<char*>(head.data()), head.size())) return std::nullopt;
    const bool riff = std::memcmp(head.data(), "RIFF", 4) == 0 || std::memcmp(head.data(), "RF64", 4) == 0 ||
                      std::memcmp(head.data(), "BW64", 4) == 0;
    if (!riff || std::memcmp(head.data() + 8, "WAVE", 4) != 0) return std::nullopt;
    // The limit bounds the walk through a file that never reaches a format chunk; a failed read
    // ends it sooner.
    for (int chunks = 0; chunks < 64; ++chunks)
    {
        std::array<unsigned char, 8> chunk{};
        if (!file.read(reinterpret_cast<char*>(chunk.data()), chunk.size())) return std::nullopt;
        const uint32_t size = little32(chunk.data() + 4);
        if (std::memcmp(chunk.data(), "fmt ", 4) == 0)
        {
            std::array<unsigned char, 8> format{};
            if (size < format.size() || !file.read(reinterpret_cast<char*>(format.data()), format.size()))
                return std::nullopt;
            // The rate comes after two 16-bit fields, the format tag and the channel count, so it
            // is bytes 4 to 7 of the chunk.
            return little32(format.data() + 4);
        }
        // RIFF pads a chunk of odd length with one byte, so a size of 5 moves 6 bytes on. Adding
        // in streamoff keeps a size near the 32-bit limit from wrapping.
        file.seekg(std::streamoff(size) + (size & 1), std::ios::cur);
    }
    return std::nullopt;
}

std::string soundOpenFailure(const std::filesystem::path& path)
{
    const std::string reason = sf_strerror(nullptr);
    // Standard input ("-") has gone by; only libsndfile's account of it is left.
    const bool standardInput = path == "-";
    std::string name = "standard input";
    if (!standardInput)
    {
        name = "'";
        name += path.string();
        name += "'";
    }
    std::ifstream file;
    if (!standardInput) file.open(path, std::ios::binary);
    // A path that would not open fails the first read as well, so no rate is found and
    // libsndfile's own reason is reported below. A stated 48000 goes the same way: only 0 and
    // values beyond INT32_MAX are blamed on the rate.
    if (const std::optional<uint32_t> rate = standardInput ? std::nullopt : statedWaveRate(file);
        rate && (*rate == 0 || *rate > INT32_MAX))
        return name + " has an impossible sample rate of " + std::to_string(*rate) +
               " Hz in its header; it is damaged or was written wrongly";
    // What libsndfile says of a header it found incomplete, whatever the container.
    if (reason.find("SF_INFO") != std::string::npos)
        return "cannot read " + name + ": its header gives no usable sample rate or channel count";
    return "cannot read " + name + ": " + reason;
}
} // namespace grolt::tool
