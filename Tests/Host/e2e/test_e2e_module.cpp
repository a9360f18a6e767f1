// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The built plug-in module loaded through dlopen by our host: the description as
// the host recorded it, audio through both components, several instances in one
// call, the meter rule and the chunk road.
#include "grolt/host/Chunk.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"
#include "grolt/host/Result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
using namespace grolt::host;

// The order is the tap order. Entry m is compared with the meter field's ID list and the effect's
// meter descriptions at the same position, and later tests pair kMeterIDs[m] with taps()[m], so
// reordering the entries breaks all of these checks.
constexpr AAX_CTypeID kMeterIDs[4] = {AAX_FourCC("mtGL"), AAX_FourCC("mtGR"), AAX_FourCC("mtIR"),
                                      AAX_FourCC("mtOR")};

// One module is loaded for the whole suite, while the tests that process audio build their own
// instances, so no parameter or signal state passes from one of them to the next.
class PluginModule : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sModule = std::make_unique<Module>(GROLT_BUNDLE_DIR); }
    static void TearDownTestSuite() { sModule.reset(); }

    static const EffectDescription& effect() { return sModule->effect(); }
    // chooseComponent picks the component from the channel count. With the default maxBlock of
    // 256, a test must not process more than 256 frames in a call; the sizes used below are 256,
    // 200 and 100.
    static std::unique_ptr<Instance> make(int channels, float sampleRate = 48000.0f, int32_t maxBlock = 256)
    {
        return std::make_unique<Instance>(effect(), chooseComponent(effect(), channels), sampleRate, maxBlock,
                                          sModule->keepAlive());
    }
    // Music-like test material: a swelling tone with bursts, different on each channel when asked.
    static float sample(long long n, int channel)
    {
        // Time is counted at a fixed 48 kHz, matching the default of make(). An instance made at
        // another rate would hear the tones at a shifted pitch.
        const float t = float(n) / 48000.0f;
        // The level repeats every 0.25 s: the first 0.05 s is loud and the rest is six times
        // quieter. In samples that is about 2400 at 0.6, then 9600 at 0.1.
        const float burst = std::fmod(t, 0.25f) < 0.05f ? 0.6f : 0.1f;
        // Channel 0 gets 220 Hz and channel 1 gets 330 Hz. The result depends only on the position
        // and the channel, so two instances filled from the same start receive bit-identical
        // input, which the exact comparisons below rely on.
        return burst * std::sin(6.2831853f * (220.0f + 110.0f * float(channel)) * t);
    }
    // The start is an absolute sample position, and callers move it on by the frames already
    // processed so that the signal stays continuous across blocks. With sameOnBothChannels set,
    // each input channel gets the channel 0 tone.
    static void fill(Instance& instance, long long start, int32_t frames, bool sameOnBothChannels = false)
    {
        for (int c = 0; c < instance.inputChannels(); ++c)
            for (int32_t i = 0; i < frames; ++i)
                instance.input(c)[i] = sample(start + i, sameOnBothChannels ? 0 : c);
    }

    // Set only between suite setup and teardown, so effect() and make() may be called from test
    // bodies but not from static initialisers.
    static std::unique_ptr<Module> sModule;
};
std::unique_ptr<Module> PluginModule::sModule;

TEST_F(PluginModule, CollectionAndEffect)
{
    const CollectionDescription& collection = sModule->description();
    EXPECT_EQ(collection.manufacturerName, "Orvane");
    EXPECT_EQ(collection.packageNames,
              (std::vector<std::string>{"Grolt-S AAX Plug-In", "Grolt-S Plug-In", "Grolt-S", "GroS"}));
    EXPECT_EQ(collection.packageVersion, 1u);
    // Asserted rather than expected, because the checks that follow go through the single effect
    // and would be meaningless without it.
    ASSERT_EQ(collection.effects.size(), 1u);
    EXPECT_EQ(effect().names, (std::vector<std::string>{"Grolt-S", "GroS", "Gr"}));
    EXPECT_EQ(effect().categories, std::vector<uint32_t>{2});
    ASSERT_EQ(effect().resources.size(), 1u);
    EXPECT_EQ(effect().resources[0].type, AAX_eResourceType_PageTable);
    EXPECT_EQ(effect().resources[0].info, "Grolt-S.xml");
    EXPECT_NE(effect().procPtr(kAAX_ProcPtrID_Create_EffectParameters), nullptr);
    EXPECT_TRUE(sModule->hostServices().reports().empty());
}

TEST_F(PluginModule, TwoComponentsMonoFirstWithTheSameLayout)
{
    ASSERT_EQ(effect().components.size(), 2u);
    const AAX_EStemFormat formats[2] = {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo};
    for (size_t c = 0; c < 2; ++c)
    {
        SCOPED_TRACE(c);
        const ComponentDescription& component = effect().components[c];
        EXPECT_EQ(component.inputStemFormat(), formats[c]);
        EXPECT_EQ(component.outputStemFormat(), formats[c]);
        ASSERT_EQ(component.fields.size(), 31u);
        const std::pair<FieldKind, AAX_CFieldIndex> head[] = {{FieldKind::AudioIn, 25},
                                                              {FieldKind::AudioOut, 26},
                                                              {FieldKind::BufferLength, 27},
                                                              {FieldKind::SampleRate, 28},
                                                              {FieldKind::Meters, 24}};
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(component.fields[i].kind, head[i].first) << "declaration " << i;
            EXPECT_EQ(component.fields[i].index, head[i].second) << "declaration " << i;
        }
        EXPECT_EQ(component.fields[4].meterIDs,
                  std::vector<AAX_CTypeID>(std::begin(kMeterIDs), std::end(kMeterIDs)));
        // 24 data-in ports of 4 bytes, buffered, in ascending field order.
        for (size_t i = 0; i < 24; ++i)
        {
            const FieldDeclaration& port = component.fields[5 + i];
            EXPECT_EQ(port.kind, FieldKind::DataIn) << "declaration " << 5 + i;
            EXPECT_EQ(port.index, AAX_CFieldIndex(i));
            EXPECT_EQ(port.size, 4u);
            EXPECT_EQ(port.portType, AAX_eDataInPortType_Buffered);
        }
        const FieldDeclaration& state = component.fields[29];
        EXPECT_EQ(state.kind, FieldKind::PrivateData);
        EXPECT_EQ(state.index, 29);
        EXPECT_EQ(state.size, 45u * 4u); // 45 floats of private state
        EXPECT_EQ(state.options, 0u);
        // The sidechain comes last, after everything a host that connects none uses.
        EXPECT_EQ(component.fields[30].kind, FieldKind::SideChainIn);
        EXPECT_EQ(component.fields[30].index, 30);
    }
}

// The host reads the rates a component runs at from its description and creates no instance at
// another one, saying which rates it takes; at the rates it takes the chain runs with finite output.
TEST_F(PluginModule, InstancesOnlyAtTheRatesTheDescriptionNames)
{
    struct Rate
    {
        float hz;
        bool runs;
    };
    const Rate rates[] = {{250.0f, true},      {44100.0f, true}, {1000000.0f, true}, {249.0f, false},
                          {1000001.0f, false}, {5e9f, false},    {3.4e38f, false},   {INFINITY, false},
                          {NAN, false},        {0.0f, false},    {-44100.0f, false}};
    for (int channels : {1, 2})
        for (const Rate& rate : rates)
        {
            SCOPED_TRACE(std::to_string(channels) + " channels at " + std::to_string(rate.hz) + " Hz");
            if (!rate.runs)
            {
                try
                {
                    make(channels, rate.hz);
                    ADD_FAILURE() << "an instance was made";
                }
                catch (const HostError& error)
                {
                    EXPECT_NE(std::string(error.what()).find("from 250 Hz to 1000000 Hz"), std::string::npos)
                        << error.what();
                }
                continue;
            }
            const std::unique_ptr<Instance> instance = make(channels, rate.hz);
            for (int block = 0; block < 8; ++block)
            {
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < 256; ++i)
                        instance->input(c)[i] = sample(block * 256 + i, c);
                ASSERT_EQ(instance->process(256), AAX_SUCCESS);
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < 256; ++i)
                        ASSERT_TRUE(std::isfinite(instance->output(c)[i]));
            }
        }
}

TEST_F(PluginModule, PropertiesAtEachRegistration)
{
    struct Expected
    {
        AAX_EStemFormat format;
        AAX_CTypeID native;
        AAX_CTypeID audioSuite;
        AAX_CTypeID dsp;
        AAX_CPropertyValue instanceCycles;
        AAX_CPropertyValue sharedCycles;
        const char* dll;
    };
    const Expected expected[2] = {
        {AAX_eStemFormat_Mono, AAX_FourCC("GDRm"), AAX_FourCC("GDAm"), AAX_FourCC("GDTm"), 2184, 359,
         "GroltDSP_MM_TI.dll"},
        {AAX_eStemFormat_Stereo, AAX_FourCC("GDRs"), AAX_FourCC("GDAs"), AAX_FourCC("GDTs"), 3622, 524,
         "GroltDSP_SS_TI.dll"},
    };
    for (size_t c = 0; c < 2; ++c)
    {
        SCOPED_TRACE(c);
        const Expected& e = expected[c];
        const ComponentDescription& component = effect().components[c];
        ASSERT_EQ(component.registrations.size(), 2u);
        ASSERT_TRUE(component.registrations[0].native);
        ASSERT_FALSE(component.registrations[1].native);
        const PropertyList native = {{11, AAX_FourCC("Orvn")},
                                     {12, AAX_FourCC("Gdsp")},
                                     {60, 1},
                                     {56, 1},
                                     {300, 250},
                                     {301, 1000000},
                                     {51, e.format},
                                     {52, e.format},
                                     {13, e.native},
                                     {14, e.audioSuite},
                                     {58, 1}};
        EXPECT_EQ(component.registrations[0].properties(), native);
        EXPECT_EQ(component.registrations[0].nativeProc.instanceInitProc, nullptr);
        EXPECT_EQ(component.registrations[0].nativeProc.backgroundProc, nullptr);
        PropertyList dsp = native;
        dsp.push_back({63, e.instanceCycles});
        dsp.push_back({62, e.sharedCycles});
        dsp.push_back({15, e.dsp});
        dsp.push_back({54, 2});
        EXPECT_EQ(component.registrations[1].properties(), dsp);
        EXPECT_EQ(component.registrations[1].dsp.dllName, e.dll);
        EXPECT_EQ(component.registrations[1].dsp.processProcSymbol, "AlgEntry");
        EXPECT_EQ(component.registrations[1].dsp.instanceInitProcSymbol, "");
    }
    EXPECT_NE(effect().components[0].native()->processProc, effect().components[1].native()->processProc);
}

TEST_F(PluginModule, MetersInTapOrderWithNamesAndProperties)
{
    // These names and the types below run parallel to kMeterIDs, so index m must mean the same
    // meter in all three arrays.
    const char* names[4] = {"GRL", "GRR", "InRMS", "OutRMS"};
    const AAX_CPropertyValue types[4] = {AAX_eMeterType_CLGain, AAX_eMeterType_CLGain, AAX_eMeterType_Input,
                                         AAX_eMeterType_Output};
    ASSERT_EQ(effect().meters.size(), 4u);
    for (size_t m = 0; m < 4; ++m)
    {
        const MeterDescription& meter = effect().meters[m];
        EXPECT_EQ(meter.id, kMeterIDs[m]) << m;
        EXPECT_EQ(meter.name, names[m]) << m;
        EXPECT_EQ(meter.properties, (PropertyList{{200, types[m]}, {201, 1}, {202, 1}})) << m;
        // The description of each tap names the field's meter at the same position.
        EXPECT_EQ(effect().components[0].field(24)->meterIDs[m], meter.id);
    }
}

TEST_F(PluginModule, MonoAndStereoComponentsAgreeOnEqualChannels)
{
    auto mono = make(1);
    auto stereo = make(2);
    for (Instance* instance : {mono.get(), stereo.get()})
    {
        instance->automate("Gain", 0.8);
        instance->automate("Hot", 0.5);
        instance->automate("HP", 1.0);
    }
    long long position = 0;
    for (int block = 0; block < 100; ++block)
    {
        // Block sizes run 256, 100, 100, 256 and so on, which is why the position is accumulated
        // instead of computed from the block number: the first blocks start at 0, 256, 356 and
        // 456.
        const int32_t frames = block % 3 == 0 ? 256 : 100;
        fill(*mono, position, frames, true);
        fill(*stereo, position, frames, true);
        mono->process(frames);
        stereo->process(frames);
        for (int32_t i = 0; i < frames; ++i)
        {
            // Equality alone would let two matching infinities pass, so finiteness is checked
            // first.
            ASSERT_TRUE(std::isfinite(mono->output(0)[i]));
            ASSERT_EQ(mono->output(0)[i], stereo->output(0)[i]) << "block " << block << " sample " << i;
            ASSERT_EQ(stereo->output(0)[i], stereo->output(1)[i]) << "block " << block << " sample " << i;
        }
        // All four taps must match, so the mono component has to report the same value in the
        // second gain reduction tap as the stereo one does for its right channel.
        for (size_t t = 0; t < 4; ++t)
            ASSERT_EQ(mono->taps()[t], stereo->taps()[t]) << "block " << block << " tap " << t;
        position += frames;
    }
    // Both compressed: the first tap holds the reduction in 32 dB units.
    EXPECT_GT(mono->taps()[0], 0.0f);
}

TEST_F(PluginModule, BypassPassesTheInputThroughUnchanged)
{
    for (int channels : {1, 2})
    {
        auto instance = make(channels);
        instance->automate(cDefaultMasterBypassID, 1.0);
        // A strong setting makes the check meaningful: if bypass were ignored, the processing
        // would be expected to alter the samples.
        instance->automate("Gain", 1.0);
        for (int block = 0; block < 20; ++block)
        {
            fill(*instance, block * 256, 256);
            instance->process(256);
            // The match is exact from the first sample of the first block, so bypass may add
            // neither delay nor a fade. The input is read after the call, so processing must also
            // leave the input buffers as they were.
            for (int c = 0; c < channels; ++c)
                for (int32_t i = 0; i < 256; ++i)
                    ASSERT_EQ(instance->output(c)[i], instance->input(c)[i]) << channels << " channels";
        }
    }
}

TEST_F(PluginModule, AGroupCallGivesWhatSeparateCallsGive)
{
    // Each grouped instance has a solo twin with the same settings. Four separate instances are
    // needed because processing carries state from block to block.
    auto a = make(2), b = make(2), soloA = make(2), soloB = make(2);
    for (Instance* instance : {a.get(), soloA.get()})
        instance->automate("Gain", 0.9);
    for (Instance* instance : {b.get(), soloB.get()})
    {
        instance->automate("Ratio", 1.0);
        instance->automate("LinkSw", 1.0);
    }
    // The group is given raw pointers; the unique_ptrs above keep ownership and, being declared
    // earlier, outlive it.
    ProcessGroup group({a.get(), b.get()});
    for (int block = 0; block < 40; ++block)
    {
        for (Instance* instance : {a.get(), b.get(), soloA.get(), soloB.get()})
            fill(*instance, block * 200, 200);
        group.process(200);
        soloA->process(200);
        soloB->process(200);
        for (int c = 0; c < 2; ++c)
            for (int32_t i = 0; i < 200; ++i)
            {
                ASSERT_EQ(a->output(c)[i], soloA->output(c)[i]);
                ASSERT_EQ(b->output(c)[i], soloB->output(c)[i]);
            }
    }
    // Different settings, different sound: the group did not mix the contexts up.
    EXPECT_NE(a->output(0)[100], b->output(0)[100]);
}

TEST_F(PluginModule, MeterReadsFollowThePeakRule)
{
    auto instance = make(2);
    instance->automate("Gain", 0.9);
    std::vector<float> perBlock;
    // No meter is read during these twelve blocks, so the first reading afterwards has to cover
    // them all. Blocks 0 to 3 span samples 0 to 1023, inside the loud burst.
    for (int block = 0; block < 12; ++block)
    {
        // The buffers are refilled for each block, so the scaling below is applied once per block
        // and does not build up.
        fill(*instance, block * 256, 256);
        // Loud, then almost silent: the reduction rises and then falls back.
        if (block >= 4)
            for (int c = 0; c < 2; ++c)
                for (int32_t i = 0; i < 256; ++i)
                    instance->input(c)[i] *= 0.001f;
        instance->process(256);
        perBlock.push_back(instance->taps()[0]);
    }
    const float peak = *std::max_element(perBlock.begin(), perBlock.end());
    // If the last block held the peak, a meter that simply returned the latest value would pass
    // too.
    ASSERT_GT(peak, perBlock.back());
    float value = 0.0f;
    ASSERT_EQ(instance->controller().GetCurrentMeterValue(kMeterIDs[0], &value), AAX_SUCCESS);
    EXPECT_EQ(value, peak);
    // Starting from a different value shows that the second call really writes its result. No
    // block runs between the two reads, so the reading must repeat.
    float again = -1.0f;
    instance->controller().GetCurrentMeterValue(kMeterIDs[0], &again);
    EXPECT_EQ(again, value);
    fill(*instance, 12 * 256, 256);
    instance->process(256);
    instance->controller().GetCurrentMeterValue(kMeterIDs[0], &value);
    // After a read, the next block starts a new peak: the reading is now this block's tap alone,
    // and the higher value from the earlier blocks is gone.
    EXPECT_EQ(value, instance->taps()[0]);
    // The level taps were read for the first time: the peak of all thirteen blocks.
    instance->controller().GetCurrentMeterValue(kMeterIDs[2], &value);
    // Only a lower bound is checked, because this tap was not recorded per block. The peak
    // includes the latest block, so it cannot be below that block's value.
    EXPECT_GE(value, instance->taps()[2]);
}

TEST_F(PluginModule, ChunkAtDefaultsHasTheKnownBytes)
{
    auto instance = make(1);
    const std::vector<std::byte> record = instance->getChunk();
    const ChunkHeader header = chunkHeader(record);
    EXPECT_EQ(header.chunkID, AAX_FourCC("elck"));
    EXPECT_EQ(header.dataSize, 220);
    EXPECT_EQ(header.manufacturerID, AAX_FourCC("Orvn"));
    EXPECT_EQ(header.productID, AAX_FourCC("Gdsp"));
    EXPECT_EQ(header.plugInID, AAX_FourCC("GDRm"));
    const unsigned char start[20] = {0x01, 0x01, 0x01, 0x01, 0x64, 0x5F, 0x47, 0x61, 0x69, 0x6E,
                                     0x00, 0x00, 0x3F, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Only the first 20 data bytes are compared literally; the remaining values are checked
    // through the decoder.
    EXPECT_EQ(std::memcmp(chunkData(record).data(), start, sizeof start), 0);
    const std::vector<ChunkValue> values = decodeChunkValues(chunkData(record));
    // This is the order in which the values are stored in the chunk, and the index 8 used below
    // refers to "Hot" in this list.
    const char* ids[13] = {"Gain",   "HP",  "Band",  "Atk", "Rls", "ASw",   "UK",
                           "Volume", "Hot", "Ratio", "Mix", "HSw", "LinkSw"};
    ASSERT_EQ(values.size(), 13u);
    for (size_t i = 0; i < 13; ++i)
        EXPECT_EQ(values[i].name, ids[i]);
    // The stored double was widened from a float, so it is about 0.0700000003, and a comparison
    // with the double literal 0.07 would fail.
    EXPECT_EQ(values[8].number, double(0.07f));
}

TEST_F(PluginModule, SavedChunkRestoresTheSameSound)
{
    auto original = make(2);
    const std::pair<const char*, double> settings[] = {{"Gain", 0.7}, {"Hot", 0.4},   {"Ratio", 0.7},
                                                       {"Atk", 0.3},  {"Rls", 0.4},   {"LinkSw", 1.0},
                                                       {"Mix", 0.2},  {"Volume", 0.6}};
    for (const auto& [id, value] : settings)
        original->automate(id, value);
    // No block is processed between the automation and getChunk(), so the pending requests are
    // applied explicitly to get the new settings into the saved chunk.
    original->applyPendingRequests();
    // Passing through the file encoding and back tests that format together with the chunk itself.
    const std::vector<std::byte> saved = decodeChunkFile(encodeChunkFile(original->getChunk()));

    auto restored = make(2);
    // A fresh instance at its defaults must differ from the saved chunk; otherwise the match after
    // restoring would prove nothing.
    EXPECT_FALSE(restored->compareChunk(saved));
    restored->setChunk(saved);
    restored->applyPendingRequests();
    EXPECT_TRUE(restored->compareChunk(saved));
    // Both sides are narrowed to float, since a setting such as 0.7 that has passed through a
    // float no longer equals the double 0.7.
    for (const auto& [id, value] : settings)
        EXPECT_EQ(float(restored->parameterValue(id)), float(value)) << id;

    // Neither instance has processed audio yet, so both start from the same state and equal
    // settings must give identical samples from the first block on.
    for (int block = 0; block < 30; ++block)
    {
        fill(*original, block * 256, 256);
        fill(*restored, block * 256, 256);
        original->process(256);
        restored->process(256);
        for (int c = 0; c < 2; ++c)
            for (int32_t i = 0; i < 256; ++i)
                ASSERT_EQ(original->output(c)[i], restored->output(c)[i]) << "block " << block;
    }

    // Moving one setting from 0.2 to 0.9 must break the match, which shows that the comparison
    // follows the current parameters and not the chunk that was last loaded.
    restored->automate("Mix", 0.9);
    restored->applyPendingRequests();
    EXPECT_FALSE(restored->compareChunk(saved));
}
} // namespace
