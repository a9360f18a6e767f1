// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// grolt render as a mastering engineer checks it, by reading the written files back: the output
// lines up with its input, bypass and dry included, and a bypass switch fades without a click.
#include "../TestSupport.h"
#include "AudioFiles.h"

#include <ebur128.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <map>
#include <regex>

namespace
{
using grolt::test::Audio;
using grolt::test::jsonNumber;
using grolt::test::readAudio;
using grolt::test::RunResult;
using grolt::test::ScratchDir;
using grolt::test::writeAudio;
namespace fs = std::filesystem;

constexpr int kRate = 48000;

Audio impulse(int channels, long long at, long long frames)
{
    Audio audio;
    audio.channels = channels;
    audio.sampleRate = kRate;
    audio.samples.assign(size_t(frames * channels), 0.0f);
    for (int c = 0; c < channels; ++c)
        audio.samples[size_t(at * channels + c)] = 0.5f;
    return audio;
}

Audio sine(int channels, double seconds, double frequency, double amplitude)
{
    Audio audio;
    audio.channels = channels;
    audio.sampleRate = kRate;
    const long long frames = std::llround(seconds * kRate);
    for (long long n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            audio.samples.push_back(float(amplitude * std::sin(2.0 * M_PI * frequency * double(n) / kRate)));
    return audio;
}

// The frame of the largest absolute sample of the first channel.
long long loudestFrame(const Audio& audio)
{
    long long best = 0;
    for (long long n = 0; n < audio.frames(); ++n)
        if (std::fabs(audio.samples[size_t(n * audio.channels)]) >
            std::fabs(audio.samples[size_t(best * audio.channels)]))
            best = n;
    return best;
}

// Integrated loudness of a file as read back, mono as dual mono.
double measuredLoudness(const Audio& audio)
{
    ebur128_state* state = ebur128_init(unsigned(audio.channels), unsigned(audio.sampleRate), EBUR128_MODE_I);
    if (audio.channels == 1) ebur128_set_channel(state, 0, EBUR128_DUAL_MONO);
    ebur128_add_frames_float(state, audio.samples.data(), size_t(audio.frames()));
    double lufs = NAN;
    ebur128_loudness_global(state, &lufs);
    ebur128_destroy(&state);
    return lufs;
}

class GroltMastering : public ::testing::Test
{
protected:
    RunResult grolt(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--plugin", GROLT_BUNDLE_DIR});
        return grolt::test::run(GROLT_EXE, arguments, mDir.path());
    }
    Audio render(std::vector<std::string> arguments, const std::string& out = "out.wav")
    {
        arguments.insert(arguments.begin(), {"render", "in.wav", out});
        const RunResult result = grolt(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        mLastOut = result.out;
        return readAudio(mDir / out);
    }
    ScratchDir mDir;
    std::string mLastOut;
};

TEST_F(GroltMastering, TheOutputLinesUpWithItsInputAndHasItsLength)
{
    struct Case
    {
        std::vector<std::string> arguments;
        long long impulseAt; // where the impulse comes out
        bool sameAsInput;    // the input itself, sample for sample
    };
    const Case cases[] = {
        {{}, 1000, false},
        {{"--set", "Mix=100%"}, 1000, true},
        {{"--set", "Bypass=on"}, 1000, true},
        {{"--block", "1"}, 1000, false},
        {{"--raw-latency"}, 1001, false},
        {{"--raw-latency", "--set", "Bypass=on"}, 1001, false},
    };
    for (int channels : {1, 2})
    {
        const Audio in = impulse(channels, 1000, 4800);
        writeAudio(mDir / "in.wav", in);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(::testing::PrintToString(c.arguments) + " channels " + std::to_string(channels));
            const Audio out = render(c.arguments);
            ASSERT_EQ(out.frames(), in.frames());
            EXPECT_EQ(loudestFrame(out), c.impulseAt);
            if (c.sameAsInput)
            {
                EXPECT_EQ(out.samples, in.samples);
            }
            EXPECT_NE(mLastOut.find("  latency         1 sample (0.021 ms), "), std::string::npos)
                << mLastOut;
        }
    }
    // Aligned, the file is the raw render without its first frame, and the tail flushed through.
    const Audio in = sine(2, 0.2, 440.0, 0.9);
    writeAudio(mDir / "in.wav", in);
    const Audio aligned = render({"--set", "Gain=+12dB"});
    const Audio raw = render({"--set", "Gain=+12dB", "--raw-latency"}, "raw.wav");
    ASSERT_EQ(aligned.frames(), raw.frames());
    EXPECT_TRUE(std::equal(raw.samples.begin() + 2, raw.samples.end(), aligned.samples.begin()));

    const RunResult info = grolt({"info"});
    EXPECT_NE(info.out.find("latency: 1 sample,"), std::string::npos) << info.out;
}

// A bypass switched during the render fades to the dry signal: the processed part before it is
// the chain's own output bit for bit, the part after the fade the input itself, and no sample
// in between steps further than the music does.
TEST_F(GroltMastering, ABypassSwitchCrossFadesAndTheChainNeverSeesIt)
{
    const Audio in = sine(2, 0.5, 220.0, 0.5);
    writeAudio(mDir / "in.wav", in);
    const Audio processed = render({"--set", "Gain=+18dB"}, "processed.wav");
    const Audio switched = render({"--set", "Gain=+18dB", "--automate", "Bypass=on@0.25"});
    ASSERT_EQ(switched.frames(), in.frames());
    const size_t at = size_t(0.25 * kRate) * 2;
    const size_t faded = size_t((0.25 + 0.006) * kRate) * 2;
    EXPECT_TRUE(std::equal(processed.samples.begin(), processed.samples.begin() + long(at),
                           switched.samples.begin()));
    EXPECT_TRUE(std::equal(in.samples.begin() + long(faded), in.samples.end(),
                           switched.samples.begin() + long(faded)));
    float musicStep = 0.0f, switchStep = 0.0f;
    for (size_t i = 2; i < in.samples.size(); ++i)
    {
        musicStep = std::max({musicStep, std::fabs(in.samples[i] - in.samples[i - 2]),
                              std::fabs(processed.samples[i] - processed.samples[i - 2])});
        switchStep = std::max(switchStep, std::fabs(switched.samples[i] - switched.samples[i - 2]));
    }
    EXPECT_LE(switchStep, musicStep * 1.05f);
    EXPECT_NE(mLastOut.find("0.250 s bypassed not counted"), std::string::npos) << mLastOut;
}

// The output's meters are the file's: loudness measured on what it holds after rounding and
// clipping, whatever the encoding, and the true peak above the sample peak where the samples
// miss the crests.
TEST_F(GroltMastering, TheMetersMeasureTheFileAsWritten)
{
    struct Case
    {
        int channels;
        std::vector<std::string> arguments;
        const char* out;
    };
    const Case cases[] = {
        {2, {"--set", "Volume=+12dB", "--format", "pcm16"}, "out.wav"},
        {1, {"--set", "Volume=+12dB"}, "out.flac"},
        {2, {"--set", "Volume=+12dB"}, "out.aiff"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.out);
        writeAudio(mDir / "in.wav", sine(c.channels, 1.0, 1000.0, 0.7));
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--json");
        const Audio out = render(arguments, c.out);
        ASSERT_GT(out.frames(), 0);
        EXPECT_NEAR(jsonNumber(mLastOut, "outputLoudnessLUFS"), measuredLoudness(out), 0.1) << mLastOut;
        EXPECT_NE(mLastOut.find("\"outputMeasured\": \"the file as written\""), std::string::npos);
    }

    // A tone at a quarter of the rate, its samples 45 degrees off the crests: 3 dB between them.
    Audio quarter;
    quarter.channels = 1;
    quarter.sampleRate = kRate;
    for (int n = 0; n < kRate; ++n)
        quarter.samples.push_back(float(0.5 * std::sin(M_PI / 2.0 * n + M_PI / 4.0)));
    writeAudio(mDir / "in.wav", quarter);
    render({"--set", "Bypass=on", "--json"});
    EXPECT_NEAR(jsonNumber(mLastOut, "outputTruePeakDBTP") - jsonNumber(mLastOut, "outputPeakDBFS"), 3.01,
                0.3);
    EXPECT_NEAR(jsonNumber(mLastOut, "inputTruePeakDBTP") - jsonNumber(mLastOut, "inputPeakDBFS"), 3.01, 0.3);

    // Too short to gate a loudness, or to have a range, and the summary says so.
    writeAudio(mDir / "in.wav", sine(2, 0.2, 1000.0, 0.5));
    render({});
    EXPECT_NE(mLastOut.find("loudness not measured (under 0.4 s), no range (under 3 s)"), std::string::npos)
        << mLastOut;
    writeAudio(mDir / "in.wav", sine(2, 1.0, 1000.0, 0.5));
    render({"--json"});
    EXPECT_TRUE(std::isnan(jsonNumber(mLastOut, "outputLoudnessRangeLU"))) << mLastOut;
    EXPECT_FALSE(std::isnan(jsonNumber(mLastOut, "outputLoudnessLUFS"))) << mLastOut;
}

// "Auto" is the editor's: switched on, the render runs the editor's timer, as --editor-fps does,
// and the summary shows the settings it started from in their units.
TEST_F(GroltMastering, AutoOnRunsTheEditorAndTheSummaryShowsTheSettingsInUnits)
{
    writeAudio(mDir / "in.wav", sine(2, 1.0, 440.0, 0.5));
    for (const char* automatic : {"Auto=on", "ASw=1"})
    {
        SCOPED_TRACE(automatic);
        render({"--set", automatic, "--set", "Gain=+6dB", "--set", "Atk=0.02s"});
        EXPECT_NE(mLastOut.find("  editor          30 ticks a second of audio time, 30 ticks\n"),
                  std::string::npos)
            << mLastOut;
        EXPECT_NE(
            mLastOut.find("  settings        Bypass Off, Gain +6.0 dB, HP Off, Band Off, Attack 20.0 ms, "),
            std::string::npos)
            << mLastOut;
        EXPECT_NE(mLastOut.find(", Auto On, "), std::string::npos) << mLastOut;
    }
    render({"--set", "Bypass=on"});
    EXPECT_EQ(mLastOut.find("  editor "), std::string::npos) << mLastOut;
    EXPECT_NE(mLastOut.find("  settings        Bypass On, "), std::string::npos) << mLastOut;
}

// A field recording's metadata goes along: the bext chunk with its time reference (still right,
// as the output is aligned), cue points, the instrument's loops, the cart chunk and every text
// tag; the file names grolt as its software; a container that cannot hold something says what.
TEST_F(GroltMastering, MetadataGoesAlongAndWhatAContainerDropsIsNamed)
{
    constexpr uint32_t kTimeReference = 48000u * 3600u + 123u; // an hour and 123 samples past midnight
    {
        const Audio audio = sine(2, 0.5, 440.0, 0.25);
        SF_INFO info{};
        info.channels = 2;
        info.samplerate = kRate;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        SNDFILE* file = sf_open((mDir / "in.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        sf_set_string(file, SF_STR_TITLE, "Dawn chorus");
        sf_set_string(file, SF_STR_ARTIST, "Field unit 3");
        sf_set_string(file, SF_STR_COMMENT, "north meadow, wind from the west");
        sf_set_string(file, SF_STR_SOFTWARE, "Some recorder 2.1");
        SF_BROADCAST_INFO bext{};
        std::strcpy(bext.description, "Meadow, take 4");
        std::strcpy(bext.originator, "Recorder");
        bext.time_reference_low = kTimeReference;
        ASSERT_EQ(sf_command(file, SFC_SET_BROADCAST_INFO, &bext, sizeof bext), SF_TRUE);
        SF_CUES cues{};
        cues.cue_count = 2;
        for (uint32_t i = 0; i < 2; ++i)
        {
            cues.cue_points[i].indx = int32_t(i + 1);
            cues.cue_points[i].position = 1000 + 5000 * i;
            cues.cue_points[i].fcc_chunk = 0x61746164; // "data"
            cues.cue_points[i].sample_offset = 1000 + 5000 * i;
        }
        ASSERT_EQ(sf_command(file, SFC_SET_CUE, &cues, sizeof cues), SF_TRUE);
        SF_INSTRUMENT instrument{};
        instrument.basenote = 57;
        instrument.loop_count = 1;
        instrument.loops[0] = {SF_LOOP_FORWARD, 2000, 9000, 0};
        ASSERT_EQ(sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
        SF_CART_INFO cart{};
        std::memcpy(cart.version, "0101", 4);
        std::strcpy(cart.title, "Dawn chorus spot");
        ASSERT_EQ(sf_command(file, SFC_SET_CART_INFO, &cart, sizeof cart), SF_TRUE);
        sf_writef_float(file, audio.samples.data(), audio.frames());
        sf_close(file);
    }
    struct Read
    {
        std::map<int, std::string> strings;
        SF_BROADCAST_INFO bext{};
        bool hasBext = false;
        SF_CUES cues{};
        SF_INSTRUMENT instrument{};
        bool hasInstrument = false;
        SF_CART_INFO cart{};
        bool hasCart = false;
    };
    const auto readBack = [&](const char* name)
    {
        Read read;
        SF_INFO info{};
        SNDFILE* file = sf_open((mDir / name).c_str(), SFM_READ, &info);
        EXPECT_NE(file, nullptr) << name;
        if (!file) return read;
        for (int id = SF_STR_FIRST; id <= SF_STR_LAST; ++id)
            if (const char* text = sf_get_string(file, id)) read.strings[id] = text;
        read.hasBext = sf_command(file, SFC_GET_BROADCAST_INFO, &read.bext, sizeof read.bext) == SF_TRUE;
        sf_command(file, SFC_GET_CUE, &read.cues, sizeof read.cues);
        read.hasInstrument =
            sf_command(file, SFC_GET_INSTRUMENT, &read.instrument, sizeof read.instrument) == SF_TRUE;
        read.hasCart = sf_command(file, SFC_GET_CART_INFO, &read.cart, sizeof read.cart) == SF_TRUE;
        sf_close(file);
        return read;
    };

    for (bool raw : {false, true})
    {
        SCOPED_TRACE(raw ? "latency left in" : "aligned");
        const uint32_t shift = raw ? 1 : 0;
        const RunResult result = raw ? grolt({"render", "in.wav", "out.wav", "--raw-latency"})
                                     : grolt({"render", "in.wav", "out.wav"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const Read out = readBack("out.wav");
        EXPECT_EQ(out.strings.at(SF_STR_TITLE), "Dawn chorus");
        EXPECT_EQ(out.strings.at(SF_STR_ARTIST), "Field unit 3");
        EXPECT_EQ(out.strings.at(SF_STR_COMMENT), "north meadow, wind from the west");
        EXPECT_EQ(out.strings.at(SF_STR_SOFTWARE).rfind("grolt ", 0), 0u) << out.strings.at(SF_STR_SOFTWARE);
        ASSERT_TRUE(out.hasBext);
        EXPECT_STREQ(out.bext.description, "Meadow, take 4");
        EXPECT_STREQ(out.bext.originator, "Recorder");
        EXPECT_EQ(out.bext.time_reference_low, kTimeReference + shift);
        ASSERT_EQ(out.cues.cue_count, 2u);
        EXPECT_EQ(out.cues.cue_points[1].position, 6000u + shift);
        ASSERT_TRUE(out.hasInstrument);
        EXPECT_EQ(out.instrument.basenote, 57);
        EXPECT_EQ(out.instrument.loops[0].start, 2000u + shift);
        ASSERT_TRUE(out.hasCart);
        EXPECT_STREQ(out.cart.title, "Dawn chorus spot");
    }

    // Containers that hold less: each warning names what this one lost, and only that.
    struct Lossy
    {
        const char* out;
        std::vector<const char*> named, notNamed;
    };
    const Lossy lossy[] = {
        {"out.flac",
         {"out.flac: FLAC cannot hold ", "the bext chunk", "2 cue points", "the instrument's notes and loops",
          "the cart chunk"},
         {"title", "comment"}},
        {"out.w64",
         {"out.w64: W64 cannot hold the title tag, the artist tag, the comment tag, the bext chunk"},
         {}},
    };
    for (const Lossy& l : lossy)
    {
        SCOPED_TRACE(l.out);
        const RunResult result = grolt({"render", "in.wav", l.out});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(grolt::test::lines(result.err).size(), 1u) << result.err;
        for (const char* part : l.named)
            EXPECT_NE(result.err.find(part), std::string::npos) << part << " in " << result.err;
        for (const char* part : l.notNamed)
            EXPECT_EQ(result.err.find(part), std::string::npos) << part << " in " << result.err;
    }
    const Read flac = readBack("out.flac");
    EXPECT_EQ(flac.strings.at(SF_STR_COMMENT), "north meadow, wind from the west");
}

// A FLAC file whose comment block holds these fields, as a tagger writes them.
void writeTaggedFlac(const fs::path& path, const std::vector<std::string>& fields)
{
    const Audio audio = sine(1, 0.3, 440.0, 0.25);
    {
        SF_INFO info{};
        info.channels = 1;
        info.samplerate = kRate;
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        sf_set_string(file, SF_STR_TITLE, "placeholder");
        sf_writef_float(file, audio.samples.data(), audio.frames());
        sf_close(file);
    }
    std::string bytes = grolt::test::readText(path);
    std::string block;
    const auto put32 = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            block += char((v >> (8 * i)) & 0xFF);
    };
    put32(6);
    block += "tagger";
    put32(uint32_t(fields.size()));
    for (const std::string& field : fields)
    {
        put32(uint32_t(field.size()));
        block += field;
    }
    // Replace the comment block libsndfile wrote with this one.
    for (size_t at = 4; at + 4 <= bytes.size();)
    {
        const unsigned char* header = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        const size_t length = size_t(header[1]) << 16 | size_t(header[2]) << 8 | size_t(header[3]);
        if ((header[0] & 0x7F) == 4)
        {
            std::string replaced = bytes.substr(0, at);
            replaced += char(header[0]);
            replaced += char((block.size() >> 16) & 0xFF);
            replaced += char((block.size() >> 8) & 0xFF);
            replaced += char(block.size() & 0xFF);
            replaced += block + bytes.substr(at + 4 + length);
            grolt::test::writeText(path, replaced);
            return;
        }
        ASSERT_EQ(header[0] & 0x80, 0) << "no comment block";
        at += 4 + length;
    }
    FAIL() << "no comment block";
}

// FLAC's DESCRIPTION, which libsndfile does not read, goes into the comment; a field no sound
// file's tag holds is named as dropped.
TEST_F(GroltMastering, AFlacDescriptionGoesIntoTheComment)
{
    writeTaggedFlac(mDir / "in.flac",
                    {"TITLE=Harbour", "DESCRIPTION=Gulls at low tide", "ISRC=XX0000000001"});
    for (const char* out : {"out.wav", "out.flac"})
    {
        SCOPED_TRACE(out);
        const RunResult result = grolt({"render", "in.flac", out});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.err.find("the field ISRC (no tag of a sound file holds it)"), std::string::npos)
            << result.err;
        EXPECT_EQ(result.err.find("comment"), std::string::npos) << result.err;
        SF_INFO info{};
        SNDFILE* file = sf_open((mDir / out).c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        EXPECT_STREQ(sf_get_string(file, SF_STR_TITLE), "Harbour");
        EXPECT_STREQ(sf_get_string(file, SF_STR_COMMENT), "Gulls at low tide");
        sf_close(file);
    }
    // Both: the comment first, the description on a line of its own.
    writeTaggedFlac(mDir / "in.flac", {"COMMENT=Take 2", "description=Gulls"});
    ASSERT_EQ(grolt({"render", "in.flac", "both.flac"}).exitCode, 0);
    SF_INFO info{};
    SNDFILE* file = sf_open((mDir / "both.flac").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(sf_get_string(file, SF_STR_COMMENT), "Take 2\nGulls");
    sf_close(file);
}

// The frequency of a tone from its upward zero crossings, first channel.
double toneFrequency(const Audio& audio)
{
    long long first = -1, last = -1, crossings = 0;
    for (long long n = 1; n < audio.frames(); ++n)
        if (audio.samples[size_t((n - 1) * audio.channels)] < 0.0f &&
            audio.samples[size_t(n * audio.channels)] >= 0.0f)
        {
            if (first < 0) first = n;
            last = n;
            ++crossings;
        }
    return crossings > 1 ? double(crossings - 1) * audio.sampleRate / double(last - first) : 0.0;
}

// --rate converts the file, not the plug-in's rate: the tone keeps its pitch, the file its
// length and its alignment; a lossy format that needs a rate gets the nearest one with a note.
TEST_F(GroltMastering, TheRateConvertsTheFileKeepingPitchLengthAndAlignment)
{
    Audio in = sine(2, 0.5, 1000.0, 0.5);
    in.sampleRate = 44100;
    // The same tone at 44.1 kHz: 0.5 s of it.
    in.samples.clear();
    for (int n = 0; n < 22050; ++n)
        for (int c = 0; c < 2; ++c)
            in.samples.push_back(float(0.5 * std::sin(2.0 * M_PI * 1000.0 * n / 44100.0)));
    writeAudio(mDir / "in.wav", in);
    Audio out = render({"--set", "Bypass=on", "--rate", "48000"});
    EXPECT_EQ(out.sampleRate, 48000);
    EXPECT_NEAR(double(out.frames()), 24000.0, 1.0);
    EXPECT_NEAR(toneFrequency(out), 1000.0, 1.0);
    EXPECT_NE(mLastOut.find("at 48000 Hz (converted from 44100 Hz)"), std::string::npos) << mLastOut;
    // An impulse lands where its time is at the new rate.
    Audio click = impulse(1, 441, 4410);
    click.sampleRate = 44100;
    writeAudio(mDir / "in.wav", click);
    out = render({"--set", "Bypass=on", "--rate", "96000"});
    EXPECT_NEAR(double(loudestFrame(out)), 960.0, 1.0);

    // Opus takes 48 kHz, not 44.1: converted by itself, with a note.
    writeAudio(mDir / "in.wav", in);
    const RunResult opus = grolt({"render", "in.wav", "out.opus"});
    ASSERT_EQ(opus.exitCode, 0) << opus.err;
    EXPECT_NE(opus.err.find("Ogg Opus takes no 44100 Hz, so 48000 Hz, converted (--rate chooses)"),
              std::string::npos)
        << opus.err;
    EXPECT_EQ(readAudio(mDir / "out.opus").sampleRate, 48000);
}

// Rounding to 16 bits dithers by default: a tone below one step stays a tone under a steady
// noise of half a step, where plain rounding makes it a square of -1, 0 and +1 steps; digital
// silence stays silent, and --dither none rounds plainly.
TEST_F(GroltMastering, SixteenBitOutputsAreDitheredByDefault)
{
    const double amplitude = std::pow(10.0, -93.0 / 20.0); // under one step of 16 bits
    Audio in = sine(1, 1.0, 997.0, amplitude);
    in.samples.resize(in.samples.size() + size_t(kRate / 10), 0.0f); // then a tenth of a second of silence
    writeAudio(mDir / "in.wav", in);
    struct Measured
    {
        double errorSteps;    // RMS of the written file minus the input, in steps
        double toneAmplitude; // the tone's amplitude found in the file
        size_t values;        // distinct sample values
        bool silenceKept;
    };
    const auto measure = [&](const Audio& out)
    {
        Measured m{};
        double error = 0.0, correlation = 0.0;
        std::vector<float> values;
        const long long toneFrames = kRate;
        for (long long n = 0; n < toneFrames; ++n)
        {
            const double x = out.samples[size_t(n)];
            error += (x - in.samples[size_t(n)]) * (x - in.samples[size_t(n)]);
            correlation += x * std::sin(2.0 * M_PI * 997.0 * double(n) / kRate);
            if (std::find(values.begin(), values.end(), float(x)) == values.end()) values.push_back(float(x));
        }
        m.errorSteps = std::sqrt(error / double(toneFrames)) * 32768.0;
        m.toneAmplitude = 2.0 * correlation / double(toneFrames);
        m.values = values.size();
        // From the first block that holds nothing else on.
        m.silenceKept = std::all_of(out.samples.begin() + toneFrames + 1024, out.samples.end(),
                                    [](float x) { return x == 0.0f; });
        return m;
    };
    const Measured dithered = measure(render({"--set", "Bypass=on", "--format", "pcm16"}));
    EXPECT_NE(mLastOut.find("  dither          TPDF"), std::string::npos) << mLastOut;
    EXPECT_NEAR(dithered.errorSteps, 0.5, 0.05);
    EXPECT_NEAR(dithered.toneAmplitude, amplitude, 0.1 * amplitude);
    EXPECT_GT(dithered.values, 3u);
    EXPECT_TRUE(dithered.silenceKept);

    const Measured plain = measure(render({"--set", "Bypass=on", "--format", "pcm16", "--dither", "none"}));
    EXPECT_NE(mLastOut.find("  dither          none (--dither none)"), std::string::npos) << mLastOut;
    EXPECT_EQ(plain.values, 3u);
    EXPECT_TRUE(plain.silenceKept);
    // 24 bits are not dithered: the step is far below any noise floor.
    render({"--set", "Bypass=on", "--format", "pcm24"});
    EXPECT_NE(mLastOut.find("  dither          none (more than 16 bits)"), std::string::npos) << mLastOut;
}

// --bitrate gives the file that bitrate; --quality and --bitrate go only where they mean something.
TEST_F(GroltMastering, LossyEncodersTakeAQualityOrABitrate)
{
    // Noise, which an encoder cannot make small without spending less on it.
    Audio noise = sine(2, 4.0, 440.0, 0.1);
    uint32_t state = 1;
    for (float& x : noise.samples)
    {
        state = state * 1664525u + 1013904223u;
        x += 0.2f * (float(state >> 8) / 16777216.0f - 0.5f);
    }
    writeAudio(mDir / "in.wav", noise);
    for (const auto& [out, kbps] :
         {std::pair<const char*, int>{"out.mp3", 128}, {"out.opus", 64}, {"low.mp3", 64}})
    {
        SCOPED_TRACE(out);
        render({"--bitrate", std::to_string(kbps)}, out);
        EXPECT_NE(mLastOut.find("  encoder         " + std::to_string(kbps) + " kbps, constant bitrate"),
                  std::string::npos);
        const double fileKbps = double(fs::file_size(mDir / out)) * 8.0 / 4.0 / 1000.0;
        EXPECT_NEAR(fileKbps, kbps, 0.1 * kbps);
    }
    // A lower quality gives a smaller file.
    render({"--quality", "9"}, "good.ogg");
    render({"--quality", "1"}, "poor.ogg");
    EXPECT_LT(fs::file_size(mDir / "poor.ogg"), fs::file_size(mDir / "good.ogg") / 2);

    struct Refused
    {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Refused refused[] = {
        {{"out.flac", "--bitrate", "128"},
         "--bitrate is for MP3, Ogg and Opus outputs; FLAC keeps every sample"},
        {{"out.ogg", "--bitrate", "128"},
         "Ogg Vorbis has no constant bitrate; give --quality 0 to 10 instead"},
        {{"out.mp3", "--quality", "11"}, "--quality must be from 0 to 10"},
        {{"out.mp3", "--bitrate", "400"}, "MP3 of 2 channels at 48000 Hz takes 32 to 320 kbps"},
        {{"out.mp3", "--bitrate", "128", "--quality", "5"}, "--quality and --bitrate each choose"},
        {{"out.opus", "--rate", "44100"}, "Ogg Opus takes no 44100 Hz; the nearest it takes is 48000 Hz"},
        {{"out.wav", "--rate", "4000"}, "--rate 4000: grolt writes 8000 to 384000 Hz"},
        {{"out.wav", "--dither", "shaped"}, "--dither"},
    };
    for (const Refused& r : refused)
    {
        SCOPED_TRACE(r.message);
        std::vector<std::string> arguments = {"render", "in.wav"};
        arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
        fs::remove(mDir / r.arguments[0]);
        const RunResult result = grolt(arguments);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find(r.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(mDir / r.arguments[0]));
    }
}

// What command-line users expect: grolt alone explains itself, help explains help, -q keeps
// quiet but for warnings, and a batch ends on how many of its files failed.
TEST_F(GroltMastering, CommandLineConventions)
{
    const RunResult alone = grolt({});
    EXPECT_EQ(alone.exitCode, 0) << alone.err;
    EXPECT_NE(alone.out.find("Usage: grolt"), std::string::npos) << alone.out;
    EXPECT_NE(alone.out.find("Exit codes: 0 done; 1 "), std::string::npos) << alone.out;
    const RunResult help = grolt({"help", "help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_NE(help.out.find("COMMAND"), std::string::npos) << help.out;

    writeAudio(mDir / "in.wav", sine(2, 0.5, 440.0, 0.5));
    const RunResult quiet = grolt({"render", "-q", "in.wav", "quiet.wav"});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(readAudio(mDir / "quiet.wav").frames(), 24000);
    // Warnings still come through.
    writeAudio(mDir / "hot.wav", sine(2, 0.5, 440.0, 0.9));
    const RunResult clipped = grolt({"render", "--quiet", "hot.wav", "hot.flac", "--set", "Volume=+12dB"});
    EXPECT_EQ(clipped.out, "");
    EXPECT_NE(clipped.err.find("clipped"), std::string::npos) << clipped.err;

    grolt::test::writeText(mDir / "text.wav", "not a sound file\n");
    fs::create_directory(mDir / "batch");
    for (bool beQuiet : {false, true})
    {
        SCOPED_TRACE(beQuiet ? "quiet" : "with the lines");
        std::vector<std::string> arguments = {"render", "-o", "batch", "in.wav", "text.wav", "hot.wav"};
        if (beQuiet) arguments.push_back("-q");
        fs::remove_all(mDir / "batch");
        fs::create_directory(mDir / "batch");
        const RunResult batch = grolt(arguments);
        EXPECT_EQ(batch.exitCode, 1);
        const std::vector<std::string> errors = grolt::test::lines(batch.err);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), "grolt: 1 of 3 failed");
        EXPECT_EQ(grolt::test::lines(batch.out).size(), beQuiet ? 0u : 2u) << batch.out;
        EXPECT_TRUE(fs::exists(mDir / "batch" / "hot.wav"));
    }
}

// Standard input as a pipe, fed from a thread through a FIFO: what a shell's `cat x | grolt` gives.
RunResult renderFromPipe(const fs::path& dir, const std::string& bytes,
                         const std::vector<std::string>& arguments)
{
    const fs::path fifo = dir / "stdin.fifo";
    fs::remove(fifo);
    EXPECT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::thread writer(
        [&]
        {
            std::ofstream stream(fifo, std::ios::binary);
            stream << bytes;
        });
    std::vector<std::string> all = {"--plugin", GROLT_BUNDLE_DIR};
    all.insert(all.end(), arguments.begin(), arguments.end());
    RunResult result = grolt::test::run(GROLT_EXE, all, dir, fifo);
    writer.join();
    return result;
}

// Every format libsndfile reads comes through a pipe on standard input, the ones that must seek
// too (kept aside in a temporary file); nothing readable is an error, never a 0 s render. A FIFO
// OUT gets the format its name asks for where that format streams, and a refusal where not.
TEST_F(GroltMastering, StreamsInAndOut)
{
    const Audio in = sine(2, 0.3, 440.0, 0.5);
    const std::pair<const char*, int> formats[] = {
        {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16}, {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16}, {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16}, {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    };
    for (const auto& [extension, format] : formats)
    {
        SCOPED_TRACE(extension);
        const std::string name = std::string("in.") + extension;
        writeAudio(mDir / name, in, format);
        ASSERT_EQ(grolt({"render", name, "fromfile.wav"}).exitCode, 0);
        const RunResult piped =
            renderFromPipe(mDir.path(), grolt::test::readText(mDir / name), {"render", "-", "piped.wav"});
        ASSERT_EQ(piped.exitCode, 0) << piped.err;
        EXPECT_EQ(readAudio(mDir / "piped.wav").samples, readAudio(mDir / "fromfile.wav").samples);
    }
    // Less than the render needs is an error too, found only once the stream has ended: a header
    // whose samples never come, an edit after the stream's end.
    const std::string wav = grolt::test::readText(mDir / "in.wav");
    const std::string headerOnly = wav.substr(0, wav.find("data") + 8);
    const struct
    {
        std::string bytes;
        std::vector<std::string> extra;
        std::string says; // empty: any one line
    } refusals[] = {
        {"", {}, ""},
        {"not a sound file at all", {}, ""},
        {headerOnly,
         {},
         "grolt: error: standard input gave no samples grolt could read (its header promises " +
             std::to_string(in.frames()) + "); nothing was written"},
        {wav, {"--edit", "Gain=0.7@5"}, "grolt: error: --edit Gain=0.7@5: standard input ended before it"},
    };
    for (const auto& [bytes, extra, says] : refusals)
    {
        SCOPED_TRACE(says);
        fs::remove(mDir / "empty.wav");
        std::vector<std::string> arguments = {"render", "-", "empty.wav"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const RunResult nothing = renderFromPipe(mDir.path(), bytes, arguments);
        EXPECT_EQ(nothing.exitCode, 1);
        const std::vector<std::string> lines = grolt::test::lines(nothing.err);
        ASSERT_EQ(lines.size(), 1u) << nothing.err;
        if (!says.empty())
        {
            EXPECT_EQ(lines.front(), says);
        }
        EXPECT_FALSE(fs::exists(mDir / "empty.wav"));
    }

    writeAudio(mDir / "in.wav", in);
    ASSERT_EQ(mkfifo((mDir / "ff.opus").c_str(), 0644), 0);
    std::string streamed;
    std::thread reader(
        [&]
        {
            std::ifstream stream(mDir / "ff.opus", std::ios::binary);
            streamed.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        });
    const RunResult opus = grolt({"render", "in.wav", "ff.opus"});
    reader.join();
    EXPECT_EQ(opus.exitCode, 0) << opus.err;
    grolt::test::writeText(mDir / "streamed.opus", streamed);
    const Audio decoded = readAudio(mDir / "streamed.opus");
    EXPECT_EQ(decoded.format, SF_FORMAT_OGG | SF_FORMAT_OPUS);
    EXPECT_NEAR(double(decoded.frames()), double(in.frames()), 2.0);

    ASSERT_EQ(mkfifo((mDir / "ff.flac").c_str(), 0644), 0);
    const RunResult flac = grolt({"render", "in.wav", "ff.flac"});
    EXPECT_EQ(flac.exitCode, 1);
    EXPECT_NE(flac.err.find(
                  "'ff.flac' is a FIFO or a device, written as it goes, and FLAC goes back to its header"),
              std::string::npos)
        << flac.err;
}
} // namespace
