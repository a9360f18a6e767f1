// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The state interface: the plug-in saves the same chunk file grolt --save-chunk writes,
// restores it through the plug-in's own restore path, and shrugs off anything else.
#include "AllocationCounter.h"
#include "Lv2TestHost.h"

#include "grolt/host/Chunk.h"
#include "grolt/host/Module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include <sys/mman.h>
#include <unistd.h>

namespace grolt::lv2test
{
namespace
{
constexpr size_t kFrames = 12000;
const std::string kChunkKey = kUriPrefix + "chunk";

struct Setting
{
    const char* symbol;
    float value;
};
const std::vector<Setting> kSessionSettings = {
    {"Gain", 0.7f}, {"Atk", 0.3f},   {"Rls", 0.8f},    {"Ratio", 1.0f},  {"Hot", 0.25f},
    {"HSw", 1.0f},  {"Mix", 0.125f}, {"Volume", 0.4f}, {"LinkSw", 1.0f}, {"Band", 1.0f}};
const std::vector<Setting> kOtherSettings = {{"Gain", 0.3f}, {"Ratio", 0.0f}, {"HP", 1.0f}, {"Mix", 0.5f}};

void apply(Runner& runner, const std::vector<Setting>& settings)
{
    for (const Setting& setting : settings)
        runner.setNormalized(setting.symbol, setting.value);
}

// What a host keeps of a save: key, bytes, type and flags.
struct Saved
{
    LV2_URID key = 0;
    std::vector<uint8_t> bytes;
    uint32_t type = 0;
    uint32_t flags = 0;
    int stores = 0;
};

LV2_State_Status storeInto(LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                           uint32_t type, uint32_t flags)
{
    auto& saved = *static_cast<Saved*>(handle);
    saved.key = key;
    saved.bytes.assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
    saved.type = type;
    saved.flags = flags;
    ++saved.stores;
    return LV2_STATE_SUCCESS;
}

const void* retrieveFrom(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    auto& saved = *static_cast<Saved*>(handle);
    if (key != saved.key) return nullptr;
    *size = saved.bytes.size();
    *type = saved.type;
    *flags = saved.flags;
    // A zero-length value still comes with a pointer, as hosts hand it over.
    static const uint8_t kNothing = 0;
    return saved.bytes.empty() ? &kNothing : saved.bytes.data();
}

Saved save(Runner& runner)
{
    Saved saved;
    const LV2_State_Interface* state = runner.state();
    EXPECT_NE(state, nullptr);
    EXPECT_EQ(state->save(runner.handle(), storeInto, &saved, 0, runner.features()), LV2_STATE_SUCCESS);
    return saved;
}

LV2_State_Status restore(Runner& runner, Saved& saved)
{
    return runner.state()->restore(runner.handle(), retrieveFrom, &saved, 0, runner.features());
}

class Lv2State : public ::testing::TestWithParam<int>
{
protected:
    int channels = GetParam();
    Channels input = testSignal(channels, kFrames, 3);

    Channels renderWith(const std::vector<Setting>& settings)
    {
        Runner runner(channels);
        apply(runner, settings);
        return runner.run(input, {500});
    }
};

TEST_P(Lv2State, SavesTheChunkFileOfTheSettings)
{
    Runner runner(channels);
    apply(runner, kSessionSettings);
    runner.run(testSignal(channels, 1000));
    const Saved saved = save(runner);

    ASSERT_EQ(saved.stores, 1);
    EXPECT_EQ(saved.key, runner.urids().map(kChunkKey.c_str()));
    EXPECT_EQ(saved.type, runner.urids().map(LV2_ATOM__Chunk));
    EXPECT_EQ(saved.flags, uint32_t(LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE));
    // The chunk file: the 64-byte header, then the 220 bytes of the thirteen "d_" records.
    ASSERT_EQ(saved.bytes.size(), 64u + 220u);
    EXPECT_EQ(std::memcmp(saved.bytes.data(), "GRLTCHK1", 8), 0);

    const auto* begin = reinterpret_cast<const std::byte*>(saved.bytes.data());
    const std::vector<std::byte> record = host::decodeChunkFile(std::span(begin, saved.bytes.size()));
    const host::ChunkHeader header = host::chunkHeader(record);
    EXPECT_EQ(header.chunkID, AAX_FourCC("elck"));
    EXPECT_EQ(header.manufacturerID, AAX_FourCC("Orvn"));
    EXPECT_EQ(header.productID, AAX_FourCC("Gdsp"));
    EXPECT_EQ(header.plugInID, AAX_FourCC(channels == 1 ? "GDRm" : "GDRs"));
    EXPECT_EQ(header.name, "Complete Controls State");

    const std::vector<host::ChunkValue> values = host::decodeChunkValues(host::chunkData(record));
    const char* const kOrder[] = {"Gain",   "HP",  "Band",  "Atk", "Rls", "ASw",   "UK",
                                  "Volume", "Hot", "Ratio", "Mix", "HSw", "LinkSw"};
    ASSERT_EQ(values.size(), std::size(kOrder));
    for (size_t i = 0; i < values.size(); ++i)
    {
        SCOPED_TRACE(kOrder[i]);
        EXPECT_EQ(values[i].name, kOrder[i]);
        EXPECT_EQ(values[i].kind, host::ChunkValue::Kind::Double);
        // The port shows the saved value; the mono plug-in has no link switch, which keeps its default.
        if (runner.hasPort(kOrder[i]))
        {
            EXPECT_EQ(Runner::portValue(kOrder[i], values[i].number), runner.get(kOrder[i]));
        }
        else
        {
            EXPECT_EQ(values[i].number, 0.0);
        }
    }
}

TEST_P(Lv2State, SessionSavedThroughLilvReloadsExactly)
{
    Runner original(channels);
    apply(original, kSessionSettings);
    original.run(testSignal(channels, 3000));

    UridMap& urids = original.urids();
    struct PortValues
    {
        Runner* runner;
        LV2_URID floatType;
    } source{&original, urids.map(LV2_ATOM__Float)};
    LilvState* state = lilv_state_new_from_instance(
        original.plugin(), original.instance(), urids.mapInterface(), nullptr, nullptr, nullptr, nullptr,
        [](const char* symbol, void* user, uint32_t* size, uint32_t* type) -> const void*
        {
            auto* values = static_cast<PortValues*>(user);
            const uint32_t index = values->runner->index(symbol);
            *size = sizeof(float);
            *type = values->floatType;
            return &values->runner->values()[index];
        },
        &source, 0, nullptr);
    ASSERT_NE(state, nullptr);
    char* text = lilv_state_to_string(World::shared().get(), urids.mapInterface(), urids.unmapInterface(),
                                      state, "urn:grolt:test-session", nullptr);
    lilv_state_free(state);
    ASSERT_NE(text, nullptr);
    const std::string session = text;
    lilv_free(text);
    EXPECT_NE(session.find(kChunkKey), std::string::npos) << session;

    Runner reloaded(channels);
    LilvState* loaded =
        lilv_state_new_from_string(World::shared().get(), reloaded.urids().mapInterface(), session.c_str());
    ASSERT_NE(loaded, nullptr);
    struct Target
    {
        Runner* runner;
        LV2_URID floatType;
    } target{&reloaded, reloaded.urids().map(LV2_ATOM__Float)};
    lilv_state_restore(
        loaded, reloaded.instance(),
        [](const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
        {
            auto* t = static_cast<Target*>(user);
            if (type == t->floatType && size == sizeof(float))
                t->runner->set(symbol, *static_cast<const float*>(value));
        },
        &target, 0, reloaded.features());
    lilv_state_free(loaded);

    for (const Setting& setting : kSessionSettings)
        if (reloaded.hasPort(setting.symbol))
        {
            EXPECT_EQ(reloaded.get(setting.symbol), Runner::portValue(setting.symbol, setting.value))
                << setting.symbol;
        }
    const Channels expected = renderWith(kSessionSettings);
    const Channels out = reloaded.run(input, {500});
    EXPECT_TRUE(identical(expected, out)) << firstDifference(expected, out);
}

TEST_P(Lv2State, RestoredChunkStandsUntilTheHostMovesAControl)
{
    Runner source(channels);
    apply(source, kSessionSettings);
    source.run(testSignal(channels, 1000));
    Saved saved = save(source);

    // A host that restores the chunk but leaves the controls at their defaults.
    Runner restored(channels);
    ASSERT_EQ(restore(restored, saved), LV2_STATE_SUCCESS);
    Runner direct(channels);
    apply(direct, kSessionSettings);

    // From frame 6000 the host moves the gain on both: that change applies as usual.
    const auto moveGain = [](Runner& runner)
    {
        return [&runner](size_t frame)
        {
            if (frame == 6000) runner.setNormalized("Gain", 0.9);
        };
    };
    const Channels a = restored.run(input, {500}, false, moveGain(restored));
    const Channels b = direct.run(input, {500}, false, moveGain(direct));
    EXPECT_TRUE(identical(a, b)) << firstDifference(a, b);
}

// A DAW session whose chunk is older than its control values: Ardour keeps the values a user
// sets in a copy of its own and hands them to the ports at the plug-in's next cycle, so a save
// while the plug-in is switched off stores the new values but the chunk of the old ones. On
// loading it runs the new instance once, resets it, restores the chunk while the ports still
// hold their defaults, and writes the session's values at the next cycle: those must win,
// or the plug-in plays other settings than the session shows.
TEST_P(Lv2State, ControlValuesTheHostLoadsAfterTheChunkWin)
{
    Runner source(channels);
    apply(source, kSessionSettings);
    source.run(testSignal(channels, 1000));
    Saved saved = save(source);

    // Every control the chunk changed has another value in the session, none its default.
    const std::vector<Setting> sessionValues = {
        {"Gain", 0.35f}, {"Atk", 0.6f},   {"Rls", 0.2f},    {"Ratio", 0.0f},  {"Hot", 0.15f},
        {"HSw", 1.0f},   {"Mix", 0.375f}, {"Volume", 0.6f}, {"LinkSw", 1.0f}, {"Band", 1.0f}};
    Runner loaded(channels);
    loaded.run(Channels(size_t(channels), std::vector<float>(1024, 0.0f)), {1024});
    lilv_instance_deactivate(loaded.instance());
    lilv_instance_activate(loaded.instance());
    ASSERT_EQ(restore(loaded, saved), LV2_STATE_SUCCESS);
    apply(loaded, sessionValues);

    const Channels expected = renderWith(sessionValues);
    const Channels out = loaded.run(input, {1024});
    EXPECT_TRUE(identical(expected, out)) << firstDifference(expected, out);
}

// Ardour's replicated mono plug-in: the second instance runs with the session's control values
// and is handed the saved chunk only afterwards, a chunk older than those values when they were
// set while the plug-in was switched off. The host does not write the ports again, so where a
// port still shows what the host had set, the host's value wins over the older chunk; a port
// the host writes after the restore is taken as usual. (A port at its default cannot be told
// from one the host never set, as in a state that holds only the chunk: there the chunk stands.)
TEST_P(Lv2State, AnOlderChunkRestoredAfterTheHostsValuesRanLosesToThem)
{
    Runner old(channels);
    apply(old, {{"Gain", 0.3f}, {"Ratio", 0.0f}, {"Mix", 0.5f}, {"Rls", 0.1f}});
    old.run(testSignal(channels, 1000));
    Saved stale = save(old);

    Runner replica(channels);
    apply(replica, kSessionSettings);
    replica.run(testSignal(channels, 1000));
    ASSERT_EQ(restore(replica, stale), LV2_STATE_SUCCESS);
    const Channels out = replica.run(input, {500});
    Runner unrestored(channels);
    apply(unrestored, kSessionSettings);
    unrestored.run(testSignal(channels, 1000));
    const Channels expected = unrestored.run(input, {500});
    EXPECT_TRUE(identical(expected, out)) << firstDifference(expected, out);
}

// The chunk is the source of truth: whatever value a parameter holds, a host that restores the
// chunk and writes every port with what the plug-in shows for it (as a session reload does)
// gets the very same chunk back. Every position of every parameter and a dense spread of other
// values, through one instance, so each step also starts from the one before.
TEST_P(Lv2State, ChunkToPortsToChunkKeepsEveryValueExactly)
{
    host::Module module(std::string(GROLT_LV2_BUNDLE_DIR) + "/" + GROLT_LV2_MODULE_BUNDLE);
    const host::EffectDescription& effect = module.effect();
    host::Instance instance(effect, host::chooseComponent(effect, channels), 48000.0f, 64,
                            module.keepAlive());
    Runner runner(channels);
    const Channels block = testSignal(channels, 64, 5);
    std::mt19937 random(14);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    size_t checked = 0;
    for (const host::ParameterUnit& unit : host::parameterTable(effect).units())
    {
        if (unit.id == "MasterBypassID") continue;
        std::vector<double> values;
        for (int32_t k = 0; k < unit.steps; ++k)
            values.push_back(double(float(double(k) / double(unit.steps - 1))));
        for (int i = 0; i < 150; ++i)
            values.push_back(double(uniform(random)));
        for (const double value : values)
        {
            SCOPED_TRACE(std::string(unit.id) + " = " + std::to_string(value));
            instance.automate(unit.id, value);
            instance.applyPendingRequests();
            const std::vector<std::byte> file = host::encodeChunkFile(instance.getChunk());
            Saved saved;
            saved.key = runner.urids().map(kChunkKey.c_str());
            saved.type = runner.urids().map(LV2_ATOM__Chunk);
            saved.bytes.assign(reinterpret_cast<const uint8_t*>(file.data()),
                               reinterpret_cast<const uint8_t*>(file.data()) + file.size());
            ASSERT_EQ(restore(runner, saved), LV2_STATE_SUCCESS);
            for (const host::ParameterInfo& parameter : instance.parameterList())
                runner.setNormalized(parameter.id, instance.parameterValue(parameter.id));
            runner.run(block, {64});
            const Saved again = save(runner);
            // The mono plug-in has no port for the link switch: the chunk keeps it.
            ASSERT_EQ(again.bytes, saved.bytes);
            ++checked;
        }
        instance.automate(unit.id, unit.normalizedDefault);
    }
    EXPECT_GT(checked, 1000u);
}

// Damage done to a good chunk file before it is handed back.
struct GarbageCase
{
    const char* name;
    std::function<void(Saved&, UridMap&)> spoil;
};

void putLE32(Saved& saved, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        saved.bytes[offset + size_t(i)] = uint8_t(value >> (8 * i));
}

uint32_t fourCCBytes(const char (&code)[5])
{
    return uint32_t(AAX_FourCC(code));
}

const std::vector<GarbageCase> kGarbage = {
    {"empty", [](Saved& s, UridMap&) { s.bytes.clear(); }},
    {"three bytes",
     [](Saved& s, UridMap&) {
         s.bytes = {1, 2, 3};
     }},
    {"random bytes",
     [](Saved& s, UridMap&)
     {
         uint32_t x = 99;
         for (uint8_t& byte : s.bytes)
             byte = uint8_t((x = x * 1103515245u + 12345u) >> 16);
     }},
    {"cut short by one byte", [](Saved& s, UridMap&) { s.bytes.pop_back(); }},
    {"header only", [](Saved& s, UridMap&) { s.bytes.resize(64); }},
    {"wrong magic", [](Saved& s, UridMap&) { s.bytes[7] = '2'; }},
    {"data size far too large", [](Saved& s, UridMap&) { putLE32(s, 8, 0x7FFFFFFFu); }},
    {"negative data size", [](Saved& s, UridMap&) { putLE32(s, 8, 0xFFFFFFF0u); }},
    {"another chunk ID", [](Saved& s, UridMap&) { putLE32(s, 28, fourCCBytes("xxxx")); }},
    {"another maker's chunk", [](Saved& s, UridMap&) { putLE32(s, 16, fourCCBytes("Othr")); }},
    {"data without its marker", [](Saved& s, UridMap&) { s.bytes[64] = 0; }},
    {"first record cut before its value",
     [](Saved& s, UridMap&)
     {
         s.bytes.resize(64 + 12);
         putLE32(s, 8, 12);
     }},
    {"stored as text", [](Saved& s, UridMap& urids) { s.type = urids.map(LV2_ATOM__String); }},
    // The data: the marker, then "Gain", "HP" and "Band" in 16 bytes each.
    {"zeros after the third record",
     [](Saved& s, UridMap&) { std::fill(s.bytes.begin() + 64 + 52, s.bytes.end(), 0); }},
    {"cut in the middle of a name, its size fixed up",
     [](Saved& s, UridMap&)
     {
         s.bytes.resize(64 + 52 + 4);
         putLE32(s, 8, 52 + 4);
     }},
    {"an unknown type tag", [](Saved& s, UridMap&) { s.bytes[64 + 20] = 'q'; }},
    {"a tag without its underscore", [](Saved& s, UridMap&) { s.bytes[64 + 21] = 'x'; }},
    {"the real records, then zeros past the longest chunk",
     [](Saved& s, UridMap&)
     {
         s.bytes.resize(host::kMaxChunkFileSize + 1, 0);
         putLE32(s, 8, uint32_t(s.bytes.size() - 64));
     }},
    {"a record with its value cut short by the end",
     [](Saved& s, UridMap&)
     {
         s.bytes.resize(s.bytes.size() - 4);
         putLE32(s, 8, uint32_t(s.bytes.size() - 64));
     }},
};

TEST_P(Lv2State, GarbageRestoresNothingAndCrashesNothing)
{
    Runner source(channels);
    apply(source, kOtherSettings);
    source.run(testSignal(channels, 64));
    const Saved good = save(source);
    const Channels untouched = renderWith(kSessionSettings);

    // The good chunk does change the sound, so an unchanged sound below means the garbage was
    // refused. (Handed back before the first block: later, the controls the host had set on
    // the ports would win over it.)
    {
        Runner control(channels);
        apply(control, kSessionSettings);
        Saved copy = good;
        ASSERT_EQ(restore(control, copy), LV2_STATE_SUCCESS);
        const Channels changed = control.run(input, {500});
        EXPECT_FALSE(identical(untouched, changed));
    }

    // Handed back before the first block (as a host loading a session does) and while running.
    for (const GarbageCase& garbage : kGarbage)
        for (const size_t restoreAt : {size_t(0), size_t(6000)})
        {
            SCOPED_TRACE(std::string(garbage.name) + ", restored at frame " + std::to_string(restoreAt));
            Runner runner(channels);
            apply(runner, kSessionSettings);
            Saved spoilt = good;
            garbage.spoil(spoilt, runner.urids());
            spoilt.key = runner.urids().map(kChunkKey.c_str());
            std::vector<uint8_t> settingsBefore;
            const Channels out = runner.run(input, {500}, false,
                                            [&](size_t frame)
                                            {
                                                if (frame != restoreAt) return;
                                                settingsBefore = save(runner).bytes;
                                                EXPECT_NE(restore(runner, spoilt), LV2_STATE_SUCCESS);
                                                EXPECT_EQ(save(runner).bytes, settingsBefore);
                                            });
            EXPECT_TRUE(identical(untouched, out)) << firstDifference(untouched, out);
        }
}

// Every single-byte change of a saved chunk: what restore refuses changes no parameter, and every
// byte that holds the file together (magic, sizes, the plug-in's IDs, the marker, each record's
// tag) is refused. A byte of a name, its padding or a value may still make a chunk that reads whole.
TEST_P(Lv2State, EverySingleByteDamageIsRefusedOrReadWhole)
{
    Runner runner(channels);
    apply(runner, kOtherSettings);
    runner.run(testSignal(channels, 64));
    const Saved good = save(runner);
    std::vector<bool> holdsTogether(good.bytes.size(), false);
    for (size_t i = 0; i < 32; ++i)
        holdsTogether[i] = i < 12 || (i >= 16 && i < 24) || i >= 28;
    for (size_t i = 64; i < 68; ++i)
        holdsTogether[i] = true;
    for (size_t p = 68; p < good.bytes.size();)
    {
        holdsTogether[p] = holdsTogether[p + 1] = true;
        const size_t end = p + std::strlen(reinterpret_cast<const char*>(good.bytes.data() + p));
        p = ((end + 1 + 3) & ~size_t(3)) + 8; // every record of the effect's holds a double
    }

    size_t refused = 0;
    for (size_t i = 0; i < good.bytes.size(); ++i)
    {
        SCOPED_TRACE("byte " + std::to_string(i));
        Saved again = good;
        ASSERT_EQ(restore(runner, again), LV2_STATE_SUCCESS);
        Saved spoilt = good;
        spoilt.bytes[i] ^= 0x5A;
        if (restore(runner, spoilt) == LV2_STATE_SUCCESS)
        {
            EXPECT_FALSE(holdsTogether[i]);
            continue;
        }
        ++refused;
        EXPECT_EQ(save(runner).bytes, good.bytes);
    }
    EXPECT_GE(refused, size_t(std::count(holdsTogether.begin(), holdsTogether.end(), true)));
}

// A state far longer than any chunk, whose header claims all of it: refused at once, reading
// nothing past the longest chunk (the rest of the gigabyte is not even readable memory) and
// allocating no more than a chunk's worth.
TEST_P(Lv2State, AGigabyteStateIsRefusedWithoutBeingRead)
{
    Runner runner(channels);
    apply(runner, kOtherSettings);
    runner.run(testSignal(channels, 64));
    const Saved good = save(runner);

    constexpr size_t kSize = size_t(1) << 30;
    void* area = mmap(nullptr, kSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    const size_t readable = host::kMaxChunkFileSize + size_t(sysconf(_SC_PAGESIZE));
    ASSERT_EQ(mprotect(area, readable, PROT_READ | PROT_WRITE), 0);
    auto* bytes = static_cast<uint8_t*>(area);
    std::memcpy(bytes, good.bytes.data(), good.bytes.size());
    const uint32_t claimed = uint32_t(std::min<size_t>(kSize - 64, 0x7FFFFFFF));
    for (int i = 0; i < 4; ++i)
        bytes[8 + i] = uint8_t(claimed >> (8 * i));

    struct Huge
    {
        LV2_URID key, type;
        const void* data;
        size_t size;
    } huge{runner.urids().map(kChunkKey.c_str()), runner.urids().map(LV2_ATOM__Chunk), area, kSize};
    const auto retrieveHuge = [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                                 uint32_t* flags) -> const void*
    {
        const auto& h = *static_cast<const Huge*>(handle);
        if (key != h.key) return nullptr;
        *size = h.size;
        *type = h.type;
        *flags = LV2_STATE_IS_POD;
        return h.data;
    };
    startCountingAllocations();
    const LV2_State_Status status =
        runner.state()->restore(runner.handle(), retrieveHuge, &huge, 0, runner.features());
    stopCountingAllocations();
    EXPECT_NE(status, LV2_STATE_SUCCESS);
    if (allocationCounterWorks())
    {
        EXPECT_LE(countedAllocationBytes(), host::kMaxChunkFileSize);
    }
    munmap(area, kSize);
    EXPECT_EQ(save(runner).bytes, good.bytes);
}

TEST_P(Lv2State, NoStoredChunkKeepsTheSettings)
{
    Runner runner(channels);
    apply(runner, kSessionSettings);
    Saved nothing; // key 0: the host has nothing under the plug-in's key
    const Channels out = runner.run(input, {500}, false,
                                    [&](size_t frame)
                                    {
                                        if (frame == 6000)
                                        {
                                            EXPECT_EQ(restore(runner, nothing), LV2_STATE_SUCCESS);
                                        }
                                    });
    const Channels expected = renderWith(kSessionSettings);
    EXPECT_TRUE(identical(expected, out)) << firstDifference(expected, out);
}

TEST_P(Lv2State, WithoutUridMapAudioRunsAndStateIsDisabled)
{
    Runner bare(channels, Runner::Features::None);
    apply(bare, kSessionSettings);
    const Channels out = bare.run(input, {500});
    const Channels expected = renderWith(kSessionSettings);
    EXPECT_TRUE(identical(expected, out)) << firstDifference(expected, out);

    const LV2_State_Interface* state = bare.state();
    ASSERT_NE(state, nullptr);
    Saved saved;
    EXPECT_EQ(state->save(bare.handle(), storeInto, &saved, 0, nullptr), LV2_STATE_ERR_NO_FEATURE);
    EXPECT_EQ(saved.stores, 0);
    EXPECT_EQ(state->restore(bare.handle(), retrieveFrom, &saved, 0, nullptr), LV2_STATE_ERR_NO_FEATURE);
    // A host's own state code copes with the refusal.
    LilvState* snapshot =
        lilv_state_new_from_instance(bare.plugin(), bare.instance(), bare.urids().mapInterface(), nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    lilv_state_free(snapshot);
}

TEST_P(Lv2State, NullStoreAndRetrieveFunctionsAreRefused)
{
    Runner runner(channels);
    const LV2_State_Interface* state = runner.state();
    EXPECT_NE(state->save(runner.handle(), nullptr, nullptr, 0, nullptr), LV2_STATE_SUCCESS);
    EXPECT_NE(state->restore(runner.handle(), nullptr, nullptr, 0, nullptr), LV2_STATE_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(MonoAndStereo, Lv2State, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Mono" : "Stereo"; });
} // namespace
} // namespace grolt::lv2test
