// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Instances of the fake effect, in-process: the context the host builds from the
// declared layout, the block cycle, requests, packets, meters and chunks.
#include "FakePlugin.h"

#include "grolt/host/Chunk.h"
#include "grolt/host/Description.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using namespace grolt::host;

// Records what the fake effect declares about itself, builds instances from that record and checks
// what they do with blocks, requests, packets, meters and chunks. The description chooses a
// component, the component shapes the context, and the context's fields are then read straight
// from memory to see what the effect saw. Parameter changes wait as requests and packets wait as
// posts until a block, or an explicit call, takes them up, so most tests look at the values both
// before and after that step. The meter tests need no effect: they give a bare controller a
// hand-made component and feed it taps directly.
EffectDescription describeFake(const fake::SDescribeOptions& options = {})
{
    DescriptionRecorder recorder;
    EXPECT_EQ(fake::Describe(&recorder, options), AAX_SUCCESS);
    return recorder.description().effects.at(0);
}

// Holds one freshly recorded description per test. The instances are locals of the test bodies, so
// they are gone before mEffect is destroyed.
class InstanceTest : public ::testing::Test
{
protected:
    // Throws HostError through chooseComponent when the effect has no component for that channel
    // count.
    std::unique_ptr<Instance> make(int channels, float sampleRate = 44100.0f, int32_t maxBlock = 64)
    {
        return std::make_unique<Instance>(mEffect, chooseComponent(mEffect, channels), sampleRate, maxBlock);
    }
    // Looks at the effect's private data in place, without a copy, so each call shows what the
    // effect's last reset or block left there.
    static const fake::SState& state(const Instance& instance)
    {
        return *static_cast<const fake::SState*>(instance.field(fake::eField_State));
    }
    // Writes the same value to the first `frames` samples of each input channel; samples after
    // them keep what they held. `frames` must fit the block length the instance was made for.
    static void fill(Instance& instance, int32_t frames, float value)
    {
        for (int32_t c = 0; c < instance.inputChannels(); ++c)
            for (int32_t i = 0; i < frames; ++i)
                instance.input(c)[i] = value;
    }
    // Copies the bytes the field points to, as the context holds untyped pointers. The field must
    // be a declared one of at least four bytes: an undeclared field is null and cannot be read.
    static float fieldFloat(const Instance& instance, AAX_CFieldIndex field)
    {
        float value = 0.0f;
        std::memcpy(&value, instance.field(field), sizeof value);
        return value;
    }

    EffectDescription mEffect = describeFake();
};

TEST_F(InstanceTest, ChoosesTheComponentByStemFormat)
{
    EXPECT_EQ(chooseComponent(mEffect, 1).inputStemFormat(), AAX_eStemFormat_Mono);
    EXPECT_EQ(chooseComponent(mEffect, 2).inputStemFormat(), AAX_eStemFormat_Stereo);
    EXPECT_THROW(chooseComponent(mEffect, 3), HostError);
    EXPECT_THROW(chooseComponent(mEffect, 0), HostError);
}

TEST_F(InstanceTest, AllocatesExactlyTheDeclaredFields)
{
    for (int channels : {1, 2})
    {
        SCOPED_TRACE(channels);
        auto instance = make(channels, 44100.0f, 64);
        // The context has one slot per index from 0 up to the highest declared one, gaps included,
        // so 8 gives nine slots. The gap stays null, which is why the loop below leaves out 7.
        ASSERT_EQ(instance->contextSize(), 9u); // highest declared index is 8
        EXPECT_EQ(instance->field(fake::eField_Unused), nullptr);
        for (AAX_CFieldIndex field : {0, 1, 2, 3, 4, 5, 6, 8})
            EXPECT_NE(instance->field(field), nullptr) << "field " << field;
        EXPECT_EQ(instance->inputChannels(), channels);
        EXPECT_EQ(instance->outputChannels(), channels);
        // The audio field points to an array of channel pointers, and these must be the very
        // buffers that input() hands out; otherwise a test would fill memory that the effect never
        // reads.
        auto** inputs = static_cast<float**>(instance->field(fake::eField_AudioIn));
        for (int c = 0; c < channels; ++c)
            EXPECT_EQ(inputs[c], instance->input(c));
        EXPECT_EQ(fieldFloat(*instance, fake::eField_SampleRate), 44100.0f);
        // The meters field points to a pointer to the taps.
        auto** meters = static_cast<float**>(instance->field(fake::eField_Meters));
        EXPECT_EQ(meters[0], instance->taps().data());
        EXPECT_EQ(instance->taps().size(), 2u);
        // The private data went through the effect's reset, which read the controller's rate.
        EXPECT_EQ(state(*instance).mResetMarker, fake::kResetMarker);
        EXPECT_EQ(state(*instance).mSampleRateAtReset, 44100.0f);

        // The fields of declared sizes (they share one block of memory) each have bytes of their
        // own, apart from the context's pointers, aligned as a type of that size may need.
        std::vector<std::pair<uintptr_t, uintptr_t>> taken = {
            {uintptr_t(instance->context()), uintptr_t(instance->context() + instance->contextSize())}};
        for (const FieldDeclaration& declaration : instance->component().fields)
        {
            // Leaves out the audio, meter and other fields, whose memory is not described by a
            // declared size.
            if (declaration.kind != FieldKind::DataIn && declaration.kind != FieldKind::PrivateData) continue;
            const auto at = uintptr_t(instance->field(declaration.index));
            // The size ANDed with its two's complement negation leaves its lowest set bit, the
            // largest power of two that divides it: 12 gives 4, and 64 gives 64, which is then
            // capped at 16. The size must not be 0, since the result is used as a divisor.
            const size_t alignment = std::min<size_t>(16, declaration.size & (~declaration.size + 1));
            EXPECT_EQ(at % alignment, 0u) << "field " << declaration.index;
            taken.emplace_back(at, at + declaration.size);
        }
        // Once the ranges are sorted by start, comparing neighbours is enough to show that no two
        // overlap. The ends are exclusive, so ranges that touch are allowed.
        std::sort(taken.begin(), taken.end());
        for (size_t i = 1; i < taken.size(); ++i)
            EXPECT_LE(taken[i - 1].second, taken[i].first);
    }
}

TEST_F(InstanceTest, ResetSeesTheDeclaredPrivateDataSize)
{
    fake::SDescribeOptions options;
    // Four bytes less than the effect's real state. Describing still succeeds, and the mismatch
    // comes out when the instance is constructed.
    options.mStateSize = int32_t(sizeof(fake::SState)) - 4;
    const EffectDescription wrong = describeFake(options);
    EXPECT_THROW(Instance(wrong, wrong.components[0], 48000.0f, 64), HostError);
}

TEST_F(InstanceTest, BlockCycleDeliversCoefficientsAndReportsTheContext)
{
    auto instance = make(1);
    // The counter is shared by all instances in the process and earlier tests may have raised it,
    // so the difference is what counts.
    const int32_t callsBefore = fake::ProcessCalls();
    fill(*instance, 40, 0.5f);
    ASSERT_EQ(instance->process(40), AAX_SUCCESS);
    EXPECT_EQ(fake::ProcessCalls(), callsBefore + 1);
    // The first cycle posts every registered packet with its default before the block.
    EXPECT_EQ(state(*instance).mLastGain, 0.5f);
    // Input 0.5 times the default gain 0.5 gives 0.25; frame 39 is the last of the 40, so the
    // whole block was processed.
    EXPECT_EQ(instance->output(0)[39], 0.25f);
    EXPECT_EQ(state(*instance).mLastLength, 40);
    EXPECT_EQ(state(*instance).mSampleRateField, 44100.0f);
    EXPECT_EQ(state(*instance).mInstancesInCall, 1);
    EXPECT_EQ(instance->taps()[0], 0.5f);
    EXPECT_EQ(instance->taps()[1], 0.5f);

    // The taps are 0 again when the next block starts.
    fill(*instance, 10, 0.125f);
    instance->process(10);
    EXPECT_EQ(state(*instance).mTapsAtEntry[0], 0.0f);
    EXPECT_EQ(state(*instance).mTapsAtEntry[1], 0.0f);
    // Tap 0 follows the input level, 0.125, and not the output, which would be 0.0625 at gain 0.5.
    EXPECT_EQ(instance->taps()[0], 0.125f);
    EXPECT_EQ(state(*instance).mBlocks, 2);

    // A block must hold from 1 to maxBlock frames, here 64, so 0 and 65 fall just outside at
    // either end.
    EXPECT_THROW(instance->process(0), HostError);
    EXPECT_THROW(instance->process(65), HostError);
}

TEST_F(InstanceTest, SetRequestsWaitForTheHost)
{
    auto instance = make(1);
    std::vector<std::pair<std::string, double>> heard;
    instance->automation().setListener([&](std::string_view id, double value)
                                       { heard.emplace_back(id, value); });

    // The plug-in's side asks; the value does not change until the host answers.
    ASSERT_EQ(instance->parameters().SetParameterNormalizedValue("Gain", 0.25), AAX_SUCCESS);
    EXPECT_EQ(instance->parameterValue("Gain"), 0.5);
    EXPECT_EQ(instance->automation().totalTouches("Gain"), 1);
    EXPECT_EQ(instance->automation().totalReleases("Gain"), 1);
    EXPECT_EQ(instance->automation().touchCount("Gain"), 0);
    ASSERT_EQ(instance->automation().pendingRequests().size(), 1u);

    fill(*instance, 8, 1.0f);
    // Processing answers the waiting requests before the effect runs, so the new gain already
    // applies to the first sample: 1.0 times 0.25.
    instance->process(8);
    EXPECT_EQ(instance->parameterValue("Gain"), 0.25);
    EXPECT_EQ(instance->output(0)[0], 0.25f);
    EXPECT_TRUE(instance->automation().pendingRequests().empty());
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, "Gain");
    EXPECT_EQ(heard[0].second, 0.25);
}

TEST_F(InstanceTest, RequestsAreAnsweredInTheOrderTheyCame)
{
    auto instance = make(1);
    instance->automate("Gain", 0.1);
    instance->automate("Gain", 0.9);
    instance->automate(cDefaultMasterBypassID, 1.0);
    instance->automate(cDefaultMasterBypassID, 0.0);
    // Requests for the same parameter are not merged: all four are answered, and the later value
    // of each pair stands.
    EXPECT_EQ(instance->applyPendingRequests(), 4u);
    // 0.9 has no exact binary form and may have passed through float on its way, so it is compared
    // at float precision.
    EXPECT_FLOAT_EQ(float(instance->parameterValue("Gain")), 0.9f);
    EXPECT_EQ(instance->parameterValue(cDefaultMasterBypassID), 0.0);
    EXPECT_THROW(instance->automate("Nope", 0.5), HostError);

    EXPECT_EQ(instance->automation().PostTouchRequest("Gain"), AAX_SUCCESS);
    EXPECT_EQ(instance->automation().PostTouchRequest("Gain"), AAX_SUCCESS);
    // Touches nest: two touches and one release leave one still open.
    EXPECT_EQ(instance->automation().touchCount("Gain"), 2);
    EXPECT_EQ(instance->automation().PostReleaseRequest("Gain"), AAX_SUCCESS);
    EXPECT_EQ(instance->automation().touchCount("Gain"), 1);
    EXPECT_TRUE(instance->automation().isRegistered("Gain"));
    EXPECT_TRUE(instance->automation().isRegistered(cDefaultMasterBypassID));
}

TEST_F(InstanceTest, ThePacketPostedLastBeforeABlockIsTheOneDelivered)
{
    auto instance = make(1);
    // Gets the first cycle's default packets out of the way, so that the two posted by hand are
    // the last before the next block.
    instance->process(4); // the defaults
    Controller& controller = instance->controller();
    const float first = 0.75f, second = 0.125f;
    EXPECT_EQ(controller.PostPacket(fake::eField_Gain, &first, sizeof first), AAX_SUCCESS);
    EXPECT_EQ(controller.PostPacket(fake::eField_Gain, &second, sizeof second), AAX_SUCCESS);
    EXPECT_TRUE(controller.hasPendingPacket(fake::eField_Gain));
    // Posted but not delivered: the field keeps its value until the next block.
    EXPECT_EQ(fieldFloat(*instance, fake::eField_Gain), 0.5f);
    fill(*instance, 4, 1.0f);
    instance->process(4);
    // The second packet replaced the first: 0.125 arrives and 0.75 is never seen by a block.
    EXPECT_EQ(state(*instance).mLastGain, 0.125f);
    EXPECT_FALSE(controller.hasPendingPacket(fake::eField_Gain));
}

TEST_F(InstanceTest, PacketsForFieldsThatAreNoPortOrOfTheWrongSizeAreRefused)
{
    auto instance = make(1);
    Controller& controller = instance->controller();
    const double wide = 1.0;
    const float narrow = 1.0f;
    struct Case
    {
        AAX_CFieldIndex field;
        const void* data;
        uint32_t size;
        AAX_Result expected;
    };
    // The first five fail on the field: a gap, the private data, the sample rate, and an index
    // past either end. The last two name a real port but give the wrong size or no data. The sizes
    // match the objects passed, so nothing would be read past their ends.
    const Case cases[] = {
        {fake::eField_Unused, &narrow, 4, AAX_ERROR_INVALID_FIELD_INDEX},
        {fake::eField_State, &narrow, 4, AAX_ERROR_INVALID_FIELD_INDEX},
        {fake::eField_SampleRate, &narrow, 4, AAX_ERROR_INVALID_FIELD_INDEX},
        {99, &narrow, 4, AAX_ERROR_INVALID_FIELD_INDEX},
        {-1, &narrow, 4, AAX_ERROR_INVALID_FIELD_INDEX},
        {fake::eField_Gain, &wide, 8, AAX_ERROR_INVALID_ARGUMENT},
        {fake::eField_Gain, nullptr, 4, AAX_ERROR_NULL_OBJECT},
    };
    const uint64_t acceptedBefore = controller.acceptedPosts();
    for (const Case& c : cases)
        EXPECT_EQ(controller.PostPacket(c.field, c.data, c.size), c.expected) << "field " << c.field;
    EXPECT_EQ(controller.rejectedPosts(), std::size(cases));
    // Depends on the order of the table, whose last row names the gain field; a row added after it
    // for another field changes this value.
    EXPECT_EQ(controller.lastRejectedField(), fake::eField_Gain);
    EXPECT_EQ(controller.acceptedPosts(), acceptedBefore);
}

TEST_F(InstanceTest, SeveralInstancesRunInOneProcessCall)
{
    auto a = make(2), b = make(2), c = make(2);
    a->automate("Gain", 0.25);
    b->automate("Gain", 0.5);
    c->automate("Gain", 1.0);
    // The order of this list is the order in which the effect finds the instances within the call,
    // which the index check below relies on.
    ProcessGroup group({a.get(), b.get(), c.get()});
    for (Instance* instance : group.instances())
        fill(*instance, 16, 0.5f);
    const int32_t callsBefore = fake::ProcessCalls();
    ASSERT_EQ(group.process(16), AAX_SUCCESS);
    EXPECT_EQ(fake::ProcessCalls(), callsBefore + 1);
    // The input 0.5 times the gains 0.25, 0.5 and 1.0. Each instance has its own gain, so a mix-up
    // between contexts would show.
    const float expected[] = {0.125f, 0.25f, 0.5f};
    for (size_t i = 0; i < 3; ++i)
    {
        const Instance& instance = *group.instances()[i];
        EXPECT_EQ(state(instance).mInstancesInCall, 3);
        EXPECT_EQ(state(instance).mIndexInCall, int32_t(i));
        EXPECT_EQ(instance.output(1)[15], expected[i]) << "instance " << i;
        float gain = 0.0f;
        // The result is not checked here, but a failed read would leave 0, which matches none of
        // the expected gains.
        instance.controller().GetCurrentMeterValue(fake::kMeterGain, &gain);
        // With an input of 0.5 the output is half the gain, so doubling it gives back the gain
        // that the second tap reports.
        EXPECT_EQ(gain, 2.0f * expected[i]);
    }
    auto mono = make(1);
    // All members of a group must run the same component; mono and stereo cannot share one call.
    EXPECT_THROW(ProcessGroup({a.get(), mono.get()}), HostError);
}

TEST_F(InstanceTest, ResettingRestoresThePrivateData)
{
    auto instance = make(1, 96000.0f);
    instance->process(8);
    instance->process(8);
    EXPECT_EQ(state(*instance).mBlocks, 2);
    instance->resetFieldData();
    EXPECT_EQ(state(*instance).mBlocks, 0);
    // The block count is back at 0 but the rate is not, so the data went through the effect's
    // reset again and was not merely zeroed.
    EXPECT_EQ(state(*instance).mSampleRateAtReset, 96000.0f);
}

TEST_F(InstanceTest, ParameterListComesFromTheParameterInterface)
{
    auto instance = make(1);
    const std::vector<ParameterInfo> list = instance->parameterList();
    // Stops the test on a different size, as the checks below index the list, with the bypass
    // first and the gain second.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, cDefaultMasterBypassID);
    EXPECT_EQ(list[0].name, "Bypass");
    EXPECT_EQ(list[0].steps, 2);
    EXPECT_EQ(list[0].type, AAX_eParameterType_Discrete);
    EXPECT_EQ(list[0].defaultText, "off");
    EXPECT_EQ(list[1].id, "Gain");
    EXPECT_EQ(list[1].defaultValue, 0.5);
    EXPECT_EQ(list[1].steps, 101);
    EXPECT_EQ(list[1].defaultText, "0.50");
    EXPECT_TRUE(list[1].automatable);
}

// ---------------------------------------------------------------------------
// Meters: the peak of a tap over the blocks since the previous read of that meter

struct MeterStep
{
    // Steps run in order against one controller, so what a read must give depends on the blocks
    // and reads placed before it.
    enum Kind
    {
        Block,
        Read
    } kind;
    float peak;  // tap 0 of a block
    float other; // tap 1 of a block
    // For a read: what the meter of tap 0 must give.
};

struct MeterCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    std::vector<MeterStep> steps;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in MeterCase's namespace;
// without it a failure would print the parameter as raw bytes.
void PrintTo(const MeterCase& c, std::ostream* os)
{
    *os << c.name;
}

class MeterPeakRule : public ::testing::TestWithParam<MeterCase>
{
};

TEST_P(MeterPeakRule, ReadsGiveThePeakSinceTheLastRead)
{
    ComponentDescription component;
    FieldDeclaration meters;
    meters.kind = FieldKind::Meters;
    meters.index = 0;
    // The order of the IDs ties meters to taps: the first ID reads tap 0, the second tap 1.
    meters.meterIDs = {fake::kMeterPeak, fake::kMeterGain};
    component.fields.push_back(meters);
    Controller controller(component, 48000.0f);
    for (const MeterStep& step : GetParam().steps)
    {
        if (step.kind == MeterStep::Block)
        {
            const float taps[2] = {step.peak, step.other};
            controller.recordBlockTaps(taps);
            continue;
        }
        // A value that no case expects, so a read that reports success without writing anything
        // fails the comparison.
        float value = -99.0f;
        ASSERT_EQ(controller.GetCurrentMeterValue(fake::kMeterPeak, &value), AAX_SUCCESS);
        EXPECT_EQ(value, step.peak);
    }
}

constexpr MeterStep block(float tap0, float tap1 = 0.0f)
{
    return {MeterStep::Block, tap0, tap1};
}
// The last member has no meaning for a read and is just filled with 0.
constexpr MeterStep read(float expected)
{
    return {MeterStep::Read, expected, 0.0f};
}

// The negative cases pin down how the peak starts: blocks of -0.3 and -0.1 must read -0.1, so
// neither the absolute value, 0.3, nor a start from 0 would pass. After a read of 0.6, a block of
// -0.5 must read -0.5, so the last value read does not take part once a new block has come.
INSTANTIATE_TEST_SUITE_P(
    Controller, MeterPeakRule,
    ::testing::Values(
        MeterCase{"NothingYetReadsZero", {read(0.0f), read(0.0f)}},
        MeterCase{"LargestOfTheBlocks", {block(0.1f), block(0.5f), block(0.3f), read(0.5f)}},
        MeterCase{"NoBlockSinceGivesTheLastValue", {block(0.4f), read(0.4f), read(0.4f), read(0.4f)}},
        MeterCase{"EachReadStartsAfresh", {block(0.9f), read(0.9f), block(0.2f), read(0.2f)}},
        MeterCase{"NegativeTapsArePeaksToo", {block(-0.3f), block(-0.1f), read(-0.1f)}},
        MeterCase{"AFreshBlockBelowTheLastRead", {block(0.6f), read(0.6f), block(-0.5f), read(-0.5f)}},
        MeterCase{"OtherMetersDoNotCount", {block(0.1f, 0.9f), block(0.2f, 0.8f), read(0.2f)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Controller, MetersAreReadIndependentlyAndUnknownMetersAreRefused)
{
    ComponentDescription component;
    FieldDeclaration meters;
    meters.kind = FieldKind::Meters;
    meters.meterIDs = {fake::kMeterPeak, fake::kMeterGain};
    component.fields.push_back(meters);
    Controller controller(component, 48000.0f);
    const float taps[2] = {0.3f, 0.7f};
    controller.recordBlockTaps(taps);
    float value = 0.0f;
    controller.GetCurrentMeterValue(fake::kMeterPeak, &value);
    EXPECT_EQ(value, 0.3f);
    // Lower than the first block on both taps. The gain meter has not been read yet, so its peak
    // covers both blocks: the larger of 0.7 and 0.2.
    const float later[2] = {0.1f, 0.2f};
    controller.recordBlockTaps(later);
    // Reading the first meter did not restart the second.
    controller.GetCurrentMeterValue(fake::kMeterGain, &value);
    EXPECT_EQ(value, 0.7f);
    EXPECT_EQ(controller.GetCurrentMeterValue(AAX_FourCC("none"), &value), AAX_ERROR_INVALID_METER_INDEX);
    EXPECT_EQ(controller.GetCurrentMeterValue(fake::kMeterGain, nullptr), AAX_ERROR_NULL_OBJECT);
}

// ---------------------------------------------------------------------------
// Chunks

TEST_F(InstanceTest, ChunkRecordCarriesTheHostsIDsAndRestoresIntoAnotherInstance)
{
    auto source = make(2);
    source->automate("Gain", 0.3);
    source->automate(cDefaultMasterBypassID, 1.0);
    // Without this the values would still be waiting as requests, and the chunk would hold the
    // defaults.
    source->applyPendingRequests();
    const std::vector<std::byte> record = source->getChunk();

    const ChunkHeader header = chunkHeader(record);
    EXPECT_EQ(header.chunkID, AAX_FourCC("elck"));
    EXPECT_EQ(header.manufacturerID, fake::kManufacturer);
    EXPECT_EQ(header.productID, fake::kProduct);
    EXPECT_EQ(header.plugInID, fake::kStereoID);
    EXPECT_EQ(header.version, -1);
    EXPECT_EQ(header.name, "Complete Controls State");
    // The marker and one double record ("d_Gain", padded, 8 bytes): the bypass is not stored.
    EXPECT_EQ(header.dataSize, 4 + 8 + 8);
    EXPECT_EQ(record.size(), kAAX_ChunkHeaderSize + size_t(header.dataSize));
    const std::vector<ChunkValue> values = decodeChunkValues(chunkData(record));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, "Gain");
    // The stored double is the float nearest 0.3, widened again, and so differs from the double
    // 0.3.
    EXPECT_EQ(values[0].number, double(0.3f));

    auto target = make(2);
    EXPECT_FALSE(target->compareChunk(record));
    target->setChunk(record);
    // Restoring goes through set requests: nothing changes before the host answers them.
    EXPECT_EQ(target->parameterValue("Gain"), 0.5);
    target->applyPendingRequests();
    EXPECT_EQ(float(target->parameterValue("Gain")), 0.3f);
    // The source had its bypass on, but the chunk does not carry it, so the target keeps its
    // default. The comparisons below still succeed although the two bypasses differ.
    EXPECT_EQ(target->parameterValue(cDefaultMasterBypassID), 0.0);
    EXPECT_TRUE(target->compareChunk(record));
    EXPECT_TRUE(source->compareChunk(target->getChunk()));
}

TEST_F(InstanceTest, MalformedChunkRecordsAreRefusedBeforeTheEffectSeesThem)
{
    auto instance = make(1);
    std::vector<std::byte> record = instance->getChunk();
    struct Case
    {
        const char* what;
        std::vector<std::byte> bytes;
    };
    std::vector<std::byte> claimsMore = record;
    // The whole record's length, header included, is larger than the data that follows the header.
    // It is written over the first four bytes, where the header keeps its data size.
    const int32_t tooLarge = int32_t(record.size());
    std::memcpy(claimsMore.data(), &tooLarge, 4);
    std::vector<std::byte> negative = record;
    const int32_t minusOne = -1;
    std::memcpy(negative.data(), &minusOne, 4);
    const Case cases[] = {
        {"empty", {}},
        {"shorter than the header", std::vector<std::byte>(record.begin(), record.begin() + 40)},
        {"claims more data than it holds", claimsMore},
        {"negative size", negative},
    };
    for (const Case& c : cases)
    {
        EXPECT_THROW(instance->setChunk(c.bytes), HostError) << c.what;
        EXPECT_THROW(instance->compareChunk(c.bytes), HostError) << c.what;
    }
    // Neither call left a set request behind, so a refused record cannot change a parameter at the
    // next block.
    EXPECT_TRUE(instance->automation().pendingRequests().empty());
}
} // namespace
