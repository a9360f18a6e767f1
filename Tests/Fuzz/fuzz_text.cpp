// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Arbitrary text typed into a parameter's value field: either refused, or a
// finite normalized value in range that the parameter then takes.
#include "DemoGain_Parameters.h"
#include "FakeHost.h"

#include <cmath>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    using namespace grolt::test;
    static FakeController controller;
    static FakeAutomation automation;
    static DemoGain_Parameters* effect = []
    {
        auto* made = new DemoGain_Parameters();
        automation.mEffect = made;
        made->Initialize(&controller, &automation);
        return made;
    }();

    if (inSize == 0) return 0;
    // The first byte picks the parameter, the rest is the text.
    int32_t count = 0;
    effect->GetNumberOfParameters(&count);
    AAX_CString id;
    effect->GetParameterIDFromIndex(inData[0] % count, &id);
    const std::string text(reinterpret_cast<const char*>(inData + 1), inSize - 1);

    double value = -1.0;
    if (effect->GetParameterValueFromString(id.Get(), &value, AAX_CString(text.c_str())) == AAX_SUCCESS)
    {
        if (!std::isfinite(value) || value < 0.0 || value > 1.0) std::abort();
        effect->UpdateParameterNormalizedValue(id.Get(), value, AAX_eUpdateSource_Unspecified);
        AAX_CString shown;
        effect->GetParameterValueString(id.Get(), &shown, int32_t(inSize % 40));
    }
    return 0;
}
