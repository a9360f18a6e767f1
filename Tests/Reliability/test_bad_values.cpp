// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Values no sane host sends, sent anyway: poisoned and extreme input samples, every parameter at
// its ends and far outside them, private-data resets of short and odd sizes, and buffers shared
// between input and output. Nothing may crash or read out of bounds, and nothing non-finite may
// survive the block it came in.
#include "DemoGain_Alg.h"
#include "ReliabilityHost.h"

#include <cfloat>
#include <limits>

namespace grolt::reltest
{
namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Poison
{
    const char* name;
    float value;
    bool finite;
};

const Poison kPoisons[] = {
    {"NaN", kNaN, false},         {"+inf", kInf, false},           {"-inf", -kInf, false},
    {"+1e30", 1e30f, true},       {"-1e30", -1e30f, true},         {"+FLT_MAX", FLT_MAX, true},
    {"-FLT_MAX", -FLT_MAX, true}, {"denormal", FLT_MIN / 4, true}, {"-denormal", -FLT_MIN / 1024, true},
};

const Settings kHot = {{"Gain", 1.0}, {"Hot", 1.0}, {"HSw", 1.0}, {"Volume", 1.0}, {"LinkSw", 1.0}};
const Settings kDry = {{"Mix", 1.0}};

struct PoisonLayout
{
    const char* name;
    // Which samples of the poisoned block carry the value.
    bool (*poisoned)(size_t sample, size_t channel);
};

const PoisonLayout kLayouts[] = {
    {"one sample", [](size_t n, size_t c) { return n == 17 && c == 0; }},
    {"every sample", [](size_t, size_t) { return true; }},
    {"every other sample of the right channel", [](size_t n, size_t c) { return c == 1 && n % 2 == 0; }},
    // The audio path runs one sample behind, so the last sample is processed in the next block.
    {"the last sample", [](size_t n, size_t) { return n == 255; }},
};

class PoisonedInput : public ::testing::TestWithParam<Poison>
{
};

TEST_P(PoisonedInput, TheNextBlockIsFiniteAndSoAreTheMeters)
{
    const Poison& poison = GetParam();
    constexpr int32_t kBlock = 256;
    for (int channels : {1, 2})
        for (const Settings* settings : {static_cast<const Settings*>(nullptr), &kHot, &kDry})
            for (const PoisonLayout& layout : kLayouts)
            {
                SCOPED_TRACE(std::to_string(channels) + " channels, " + layout.name +
                             (settings == &kHot   ? ", hot"
                              : settings == &kDry ? ", dry"
                                                  : ", defaults"));
                auto instance = makeInstance(channels, 48000.0f, kBlock);
                if (settings) automate(*instance, *settings);
                const Channels music = musicSignal(channels, 4 * kBlock, 48000.0f);
                Channels input = music;
                for (size_t c = 0; c < input.size(); ++c)
                    for (size_t n = 0; n < size_t(kBlock); ++n)
                        if (layout.poisoned(n, c)) input[c][size_t(kBlock) + n] = poison.value;
                const Channels out = render(*instance, input, kBlock);

                // Blocks 3 and 4 come after the poisoned block 2 and are plain music.
                EXPECT_EQ(firstNonFinite(out, 2 * size_t(kBlock)), -1);
                for (float tap : instance->taps())
                    EXPECT_TRUE(std::isfinite(tap));
                float meter = 0.0f;
                for (int32_t tap = 0; tap < instance->controller().meterCount(); ++tap)
                {
                    // The first read may still hold the poisoned block's peak; the next one may not.
                    instance->controller().GetCurrentMeterValue(instance->controller().meterID(tap), &meter);
                    for (int i = 0; i < instance->inputChannels(); ++i)
                        std::copy_n(music[size_t(i)].data(), kBlock, instance->input(i));
                    instance->process(kBlock);
                    instance->controller().GetCurrentMeterValue(instance->controller().meterID(tap), &meter);
                    EXPECT_TRUE(std::isfinite(meter)) << "meter " << tap;
                }
                // A finite value that fits the output keeps the poisoned block finite too, but only
                // where the chain can carry it: the dry path scales by "Volume" alone.
                if (poison.finite && settings == &kDry)
                {
                    EXPECT_EQ(firstNonFinite(out), -1);
                }
            }
}

// A finite sample, however large, gives finite output through the processed path. Near FLT_MAX the gain
// and the drive overflow the driven sample to infinity before the clipper, whose factor is then 0; the
// clipped sample must come out at its limit, not as inf * 0.
TEST_P(PoisonedInput, FiniteValuesGiveFiniteOutputInTheirOwnBlock)
{
    const Poison& poison = GetParam();
    if (!poison.finite) GTEST_SKIP() << "not finite";
    for (int channels : {1, 2})
        for (const Settings* settings : {static_cast<const Settings*>(nullptr), &kHot})
        {
            auto instance = makeInstance(channels, 48000.0f, 64);
            if (settings) automate(*instance, *settings);
            Channels input = musicSignal(channels, 256, 48000.0f);
            for (auto& channel : input)
                std::fill(channel.begin() + 64, channel.begin() + 128, poison.value);
            const Channels out = render(*instance, input, 64);
            EXPECT_EQ(firstNonFinite(out), -1) << channels << " channels" << (settings ? ", hot" : "");
        }
}

INSTANTIATE_TEST_SUITE_P(Values, PoisonedInput, ::testing::ValuesIn(kPoisons),
                         [](const ::testing::TestParamInfo<Poison>& info)
                         {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p))
                                             ? *p
                                             : (*p == '-' ? 'M' : 'P');
                             return name;
                         });

TEST(FullScaleSquare, EveryBlockIsFiniteAndBoundedInEverySetting)
{
    for (const Settings* settings : {static_cast<const Settings*>(nullptr), &kHot, &kDry})
        for (int channels : {1, 2})
        {
            auto instance = makeInstance(channels, 48000.0f, 512);
            if (settings) automate(*instance, *settings);
            Channels square(static_cast<size_t>(channels), std::vector<float>(48000));
            for (auto& channel : square)
                for (size_t n = 0; n < channel.size(); ++n)
                    channel[n] = (n / 24) % 2 ? -1.0f : 1.0f; // 1 kHz
            const Channels out = render(*instance, square, 512);
            EXPECT_EQ(firstNonFinite(out), -1);
            // "Volume" at its top is +20 dB.
            EXPECT_LE(peak(out), settings == &kHot ? 40.0f : 4.0f);
        }
}

// ---------------------------------------------------------------------------------------------
// Parameters at their ends and outside them

struct Extreme
{
    const char* name;
    double value;
};

const Extreme kExtremes[] = {
    {"0", 0.0},   {"1", 1.0},         {"-0.5", -0.5},      {"1.5", 1.5},          {"-1e9", -1e9},
    {"1e9", 1e9}, {"+inf", HUGE_VAL}, {"-inf", -HUGE_VAL}, {"NaN", std::nan("")}, {"denormal", 4.9e-324},
    {"-0", -0.0}};

TEST(ParameterExtremes, EveryParameterAtEveryExtremeGivesFiniteOutputAndAValueInRange)
{
    auto probe = makeInstance(2);
    const std::vector<host::ParameterInfo> parameters = probe->parameterList();
    ASSERT_EQ(parameters.size(), 14u);
    const Channels input = musicSignal(2, 2048, 48000.0f);
    for (const host::ParameterInfo& parameter : parameters)
        for (const Extreme& extreme : kExtremes)
        {
            SCOPED_TRACE(parameter.id + " = " + extreme.name);
            auto instance = makeInstance(2, 48000.0f, 512);
            const double before = instance->parameterValue(parameter.id);
            instance->automate(parameter.id, extreme.value);
            const Channels out = render(*instance, input, 512);
            EXPECT_EQ(firstNonFinite(out), -1);
            const double value = instance->parameterValue(parameter.id);
            EXPECT_GE(value, 0.0);
            EXPECT_LE(value, 1.0);
            // A value that is no number is refused and the parameter keeps what it had.
            if (std::isnan(extreme.value))
            {
                EXPECT_EQ(value, before);
            }
            else if (extreme.value >= 1.0)
            {
                EXPECT_EQ(value, 1.0);
            }
            else if (extreme.value <= 0.0)
            {
                EXPECT_EQ(value, 0.0);
            }
        }
}

TEST(ParameterExtremes, AllParametersAtZeroOrAllAtOneInBothLayouts)
{
    for (double value : {0.0, 1.0})
        for (int channels : {1, 2})
        {
            SCOPED_TRACE(std::to_string(channels) + " channels, all at " + std::to_string(value));
            auto instance = makeInstance(channels, 44100.0f, 512);
            for (const host::ParameterInfo& parameter : instance->parameterList())
                instance->automate(parameter.id, value);
            // Full-scale music, then silence, then music again.
            const Channels input =
                concat(concat(musicSignal(channels, 8192, 44100.0f), silence(channels, 8192)),
                       musicSignal(channels, 4096, 44100.0f, 3));
            const Channels out = render(*instance, input, 512);
            EXPECT_EQ(firstNonFinite(out), -1);
            // With the bypass on (value 1), the output is the input itself.
            if (value == 1.0)
            {
                EXPECT_TRUE(identical(out, input)) << firstDifference(out, input);
            }
        }
}

TEST(ParameterExtremes, ExtremesArrivingBetweenEveryBlockKeepTheOutputFinite)
{
    auto instance = makeInstance(2, 48000.0f, 64);
    const std::vector<host::ParameterInfo> parameters = instance->parameterList();
    const Channels input = musicSignal(2, 64, 48000.0f);
    uint32_t pick = 12345;
    for (int block = 0; block < 600; ++block)
    {
        pick = pick * 1103515245u + 12345u;
        const host::ParameterInfo& parameter = parameters[(pick >> 16) % parameters.size()];
        const Extreme& extreme = kExtremes[(pick >> 8) % std::size(kExtremes)];
        instance->automate(parameter.id, extreme.value);
        const Channels out = render(*instance, input, 64);
        ASSERT_EQ(firstNonFinite(out), -1)
            << "block " << block << ": " << parameter.id << " = " << extreme.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Resets of the private state with sizes that are not one record

TEST(ResetFieldData, ShortAndOddSizesResetWholeRecordsOnlyAndWriteNothingElse)
{
    constexpr uint32_t kRecord = sizeof(SDemoGain_Alg_State);
    auto instance = makeInstance(2, 48000.0f, 64);
    AAX_IEffectParameters& parameters = instance->parameters();

    // What one record looks like after a reset at this rate.
    std::vector<std::byte> reference(kRecord);
    ASSERT_EQ(parameters.ResetFieldData(eAlgFieldID_State, reference.data(), kRecord), AAX_SUCCESS);

    const uint32_t sizes[] = {0,           1,
                              3,           4,
                              7,           kRecord - 1,
                              kRecord,     kRecord + 1,
                              kRecord + 3, 2 * kRecord - 2,
                              2 * kRecord, 3 * kRecord + 5};
    for (uint32_t size : sizes)
    {
        SCOPED_TRACE("size " + std::to_string(size));
        // Exactly as long as the size, so a write past it is caught by the sanitizer build.
        std::vector<std::byte> buffer(size, std::byte{0xA5});
        ASSERT_EQ(parameters.ResetFieldData(eAlgFieldID_State, size ? buffer.data() : nullptr, size),
                  AAX_SUCCESS);
        const uint32_t whole = size / kRecord * kRecord;
        for (uint32_t at = 0; at < whole; at += kRecord)
            EXPECT_EQ(std::memcmp(buffer.data() + at, reference.data(), kRecord), 0) << "record at " << at;
        for (uint32_t at = whole; at < size; ++at)
            EXPECT_EQ(buffer[at], std::byte{0xA5}) << "byte " << at << " of the tail";
    }

    EXPECT_EQ(parameters.ResetFieldData(eAlgFieldID_State, nullptr, kRecord), AAX_ERROR_NULL_OBJECT);
    // Null is fine when there is no whole record to write.
    EXPECT_EQ(parameters.ResetFieldData(eAlgFieldID_State, nullptr, kRecord - 1), AAX_SUCCESS);
    std::vector<std::byte> other(kRecord, std::byte{0x5A});
    for (AAX_CFieldIndex field :
         {AAX_CFieldIndex(-1), AAX_CFieldIndex(0), AAX_CFieldIndex(28), AAX_CFieldIndex(30)})
    {
        EXPECT_EQ(parameters.ResetFieldData(field, other.data(), kRecord), AAX_ERROR_INVALID_FIELD_INDEX);
        EXPECT_EQ(other, std::vector<std::byte>(kRecord, std::byte{0x5A}));
    }
}

TEST(ResetFieldData, AResetInTheMiddleOfPoisonedAudioRecovers)
{
    auto instance = makeInstance(2, 48000.0f, 128);
    Channels input = musicSignal(2, 128, 48000.0f);
    input[0][5] = kNaN;
    render(*instance, input, 128);
    instance->resetFieldData();
    const Channels out = render(*instance, musicSignal(2, 512, 48000.0f), 128);
    EXPECT_EQ(firstNonFinite(out), -1);
}

// ---------------------------------------------------------------------------------------------
// One buffer for input and output

TEST(InPlace, SameOutputAsSeparateBuffersAtEveryBlockLength)
{
    for (int channels : {1, 2})
        for (const Settings* settings : {static_cast<const Settings*>(nullptr), &kHot})
            for (int32_t block : {1, 7, 64, 512, 4096})
            {
                SCOPED_TRACE(std::to_string(channels) + " channels, block " + std::to_string(block));
                const Channels input = musicSignal(channels, 12000, 48000.0f, 11);
                auto separate = makeInstance(channels, 48000.0f, 4096);
                auto shared = makeInstance(channels, 48000.0f, 4096);
                if (settings)
                {
                    automate(*separate, *settings);
                    automate(*shared, *settings);
                }
                const Channels expected = render(*separate, input, block, false);
                const Channels got = render(*shared, input, block, true);
                EXPECT_TRUE(identical(got, expected)) << firstDifference(got, expected);
            }
}
} // namespace
} // namespace grolt::reltest
