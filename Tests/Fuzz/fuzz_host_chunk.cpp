// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Arbitrary bytes where the host expects a stored chunk: as a chunk file (what grolt's
// --load-chunk reads), as a chunk record handed to an instance, and as the data of a record.
// The host's readers must refuse what does not fit without reading past it, and whatever an
// instance accepts must leave every parameter in range, the next block finite, and the state
// saving and restoring to the same bytes.
#include "DemoGain_Describe.h"
#include "grolt/host/Chunk.h"
#include "grolt/host/Description.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Result.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace
{
using namespace grolt::host;

const EffectDescription& effect()
{
    static DescriptionRecorder recorder;
    static const bool described = GetEffectDescriptions(&recorder) == AAX_SUCCESS;
    if (!described || recorder.description().effects.empty()) std::abort();
    return recorder.description().effects.front();
}

Instance& instance()
{
    static Instance made(effect(), chooseComponent(effect(), 2), 48000.0f, 64);
    return made;
}

void readAsFile(std::span<const std::byte> bytes)
{
    // The loader every host runs before it hands a chunk to an instance (grolt's --load-chunk,
    // the LV2 state's restore), and the instance on what it accepts.
    try
    {
        const std::vector<std::byte> record = decodeCheckedChunkFile(bytes);
        checkChunkOwner(chunkHeader(record), chooseComponent(effect(), 2));
        instance().setChunk(record);
    }
    catch (const HostError&)
    {
    }
    try
    {
        const std::vector<std::byte> record = decodeChunkFile(bytes);
        chunkHeader(record);
        for (const ChunkValue& value : decodeChunkValues(chunkData(record)))
            chunkValueText(value);
        instance().setChunk(record);
    }
    catch (const HostError&)
    {
    }
}

void readAsRecord(std::span<const std::byte> bytes)
{
    try
    {
        instance().compareChunk(bytes);
        instance().setChunk(bytes);
    }
    catch (const HostError&)
    {
    }
}

void readAsData(std::span<const std::byte> bytes)
{
    std::vector<std::byte> record(kAAX_ChunkHeaderSize + bytes.size());
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
    chunk->fSize = int32_t(bytes.size());
    chunk->fChunkID = instance().firstChunkID();
    if (!bytes.empty()) std::memcpy(record.data() + kAAX_ChunkHeaderSize, bytes.data(), bytes.size());
    try
    {
        decodeChunkValues(bytes);
    }
    catch (const HostError&)
    {
    }
    readAsRecord(record);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    if (inSize == 0) return 0;
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(inData + 1), inSize - 1);
    switch (inData[0] % 3)
    {
    case 0:
        readAsFile(bytes);
        break;
    case 1:
        readAsRecord(bytes);
        break;
    default:
        readAsData(bytes);
        break;
    }

    Instance& target = instance();
    target.applyPendingRequests();
    for (const ParameterInfo& parameter : target.parameterList())
    {
        const double value = target.parameterValue(parameter.id);
        if (!(value >= 0.0 && value <= 1.0)) std::abort();
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            target.input(c)[i] = 0.5f * std::sin(0.05f * float(i + c));
    target.process(64);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            if (!std::isfinite(target.output(c)[i])) std::abort();

    // Whatever was accepted saves and restores to the same bytes.
    const std::vector<std::byte> saved = target.getChunk();
    target.setChunk(saved);
    target.applyPendingRequests();
    if (!target.compareChunk(saved) || target.getChunk() != saved) std::abort();
    return 0;
}
