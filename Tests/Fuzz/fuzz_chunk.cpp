// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Arbitrary bytes as the data of a saved chunk: restoring and comparing must
// never read outside them, and must leave every parameter a finite value in range.
#include "DemoGain_Parameters.h"
#include "FakeHost.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    using namespace grolt::test;
    FakeController controller;
    FakeAutomation automation;
    DemoGain_Parameters effect;
    automation.mEffect = &effect;
    effect.Initialize(&controller, &automation);

    // The record is exactly as long as the data says, so any read past it is caught.
    std::vector<unsigned char> chunk(kAAX_ChunkHeaderSize + inSize);
    auto* record = reinterpret_cast<AAX_SPlugInChunk*>(chunk.data());
    record->fSize = static_cast<int32_t>(inSize);
    record->fVersion = -1;
    record->fChunkID = cControlsChunkID;
    if (inSize) std::memcpy(record->fData, inData, inSize);

    AAX_CBoolean equal = 0;
    effect.CompareActiveChunk(record, &equal);
    effect.SetChunk(cControlsChunkID, record);
    automation.Apply();
    effect.GenerateCoefficients();

    int32_t count = 0;
    effect.GetNumberOfParameters(&count);
    for (int32_t index = 0; index < count; ++index)
    {
        AAX_CString id;
        effect.GetParameterIDFromIndex(index, &id);
        double value = -1.0;
        effect.GetParameterNormalizedValue(id.Get(), &value);
        if (!(value >= 0.0 && value <= 1.0)) std::abort();
    }
    return 0;
}
