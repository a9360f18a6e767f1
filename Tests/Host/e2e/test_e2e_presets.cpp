// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The factory presets over the built-in demo: each one, with "Auto" off, ends within 1 LU of the
// dry programme's integrated loudness by its own Volume, so comparing presets in a host compares
// their sound, not their level.
#include "Demo.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"
#include "grolt/host/ParameterTable.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
using namespace grolt;

double integratedLoudness(const std::vector<float>& interleaved, int channels, int sampleRate)
{
    ebur128_state* state =
        ebur128_init(unsigned(channels), static_cast<unsigned long>(sampleRate), EBUR128_MODE_I);
    ebur128_add_frames_float(state, interleaved.data(), interleaved.size() / size_t(channels));
    double lufs = 0.0;
    ebur128_loudness_global(state, &lufs);
    ebur128_destroy(&state);
    return lufs;
}

TEST(FactoryPresets, EachEndsWithinOneLUOfTheDryDemo)
{
    host::Module module(GROLT_BUNDLE_DIR);
    const tool::DemoProgram demo = tool::makeDemoProgram();
    const double dry = integratedLoudness(demo.interleaved, demo.channels, demo.sampleRate);
    ASSERT_LT(dry, 0.0);
    const host::ParameterTable& table = host::parameterTable(module.effect());
    ASSERT_GE(table.presets().size(), 4u);
    for (const host::PresetDefinition& preset : table.presets())
    {
        SCOPED_TRACE(preset.label);
        constexpr int32_t kBlock = 512;
        host::Instance instance(module.effect(), host::chooseComponent(module.effect(), demo.channels),
                                float(demo.sampleRate), kBlock, module.keepAlive());
        for (const auto& [id, value] : preset.values)
            instance.automate(id, value);
        EXPECT_LE(instance.parameterValue("ASw"), 0.5) << "a preset with Auto on levels itself";
        std::vector<float> out(demo.interleaved.size());
        const long long frames = demo.frames();
        for (long long done = 0; done < frames; done += kBlock)
        {
            const auto n = int32_t(std::min<long long>(kBlock, frames - done));
            for (int c = 0; c < demo.channels; ++c)
                for (int32_t i = 0; i < n; ++i)
                    instance.input(c)[i] = demo.interleaved[size_t((done + i) * demo.channels + c)];
            instance.process(n);
            for (int c = 0; c < demo.channels; ++c)
                for (int32_t i = 0; i < n; ++i)
                    out[size_t((done + i) * demo.channels + c)] = instance.output(c)[i];
        }
        const double wet = integratedLoudness(out, demo.channels, demo.sampleRate);
        const double volume = table.find("Volume")->toUnit(instance.parameterValue("Volume"));
        RecordProperty(preset.slug, std::to_string(wet - dry) + " LU");
        EXPECT_NEAR(wet, dry, 1.0) << "dry " << dry << " LUFS, preset " << wet << " LUFS with Volume at "
                                   << volume << " dB";
    }
}
} // namespace
