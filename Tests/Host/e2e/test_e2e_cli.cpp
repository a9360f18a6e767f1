// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The grolt program, run as a user runs it, on short generated files.
#include "../TestSupport.h"
#include "AudioFiles.h"

#include "grolt/host/Chunk.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace
{
using grolt::test::Audio;
using grolt::test::lines;
using grolt::test::readAudio;
using grolt::test::RunResult;
using grolt::test::ScratchDir;
using grolt::test::writeAudio;

// Runs the built program on short generated sounds and checks its exit code, its printed text and
// the files it leaves. The GroltProgram fixture gives each test a scratch folder and a helper that
// starts the program in it with the plug-in named. Test signals come from generate and travel
// through sound files; renderInProcess feeds the same samples to the host library, as a reference
// for the program's render. The parameterised GroltErrors test prepares one set of awkward files,
// runs a single bad command line from the table on it and requires one error line and an unchanged
// folder.
Audio generate(int channels, int sampleRate, double seconds)
{
    Audio audio;
    audio.channels = channels;
    audio.sampleRate = sampleRate;
    // Rounded rather than cut off, so a product just below a whole number loses no frame: 0.2 s at
    // 48000 Hz is 9600 frames, the count a test below expects.
    const long long frames = std::llround(seconds * sampleRate);
    for (long long n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
        {
            // Taken from the frame number each time instead of being summed up, so no rounding
            // error builds up along the file.
            const double t = double(n) / sampleRate;
            // Loud for the first 40 ms of every 200 ms and quiet for the rest, so the level keeps
            // changing: t = 0.43 leaves 0.03 and gives 0.7, t = 0.25 leaves 0.05 and gives 0.15.
            const double burst = std::fmod(t, 0.2) < 0.04 ? 0.7 : 0.15;
            // Each channel has a pitch of its own, 150 Hz for the first and 220 Hz for the second,
            // so swapped or merged channels would show in a comparison.
            audio.samples.push_back(float(burst * std::sin(2.0 * M_PI * (150.0 + 70.0 * c) * t)));
        }
    return audio;
}

// GoogleTest makes a new fixture object for each test, so each starts in an empty folder that goes
// away with the object.
class GroltProgram : public ::testing::Test
{
protected:
    // Takes the arguments by value because it puts the plug-in option in front of them.
    RunResult grolt(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--plugin", GROLT_BUNDLE_DIR});
        // The program runs inside the scratch folder, so tests can name files without a path, as
        // in "in.wav", and find them again through mDir.
        return grolt::test::run(GROLT_EXE, arguments, mDir.path());
    }
    ScratchDir mDir;
};

// What the host library gives for the same file, block size and settings.
std::vector<float> renderInProcess(const Audio& in, int block,
                                   const std::vector<std::pair<std::string, double>>& settings)
{
    using namespace grolt::host;
    // Loads the same bundle that the program is given by grolt(), so a difference in the result
    // comes from the way it is driven.
    Module module(GROLT_BUNDLE_DIR);
    const EffectDescription& effect = module.effect();
    Instance instance(effect, chooseComponent(effect, in.channels), float(in.sampleRate), block,
                      module.keepAlive());
    // Applied before the first block, so the whole render runs with these values.
    for (const auto& [id, value] : settings)
        instance.automate(id, value);
    // As long as the input: nothing is added or removed for latency here, which is left to the
    // caller.
    std::vector<float> out(in.samples.size());
    for (long long start = 0; start < in.frames(); start += block)
    {
        // The last block may be short. With 44101 frames in blocks of 300, 147 blocks are full and
        // the last holds a single frame.
        const int32_t frames = int32_t(std::min<long long>(block, in.frames() - start));
        // The file samples are interleaved, the instance wants one buffer per channel. In stereo,
        // frame 302 of channel 1 is sample 302 * 2 + 1 = 605.
        for (int c = 0; c < in.channels; ++c)
            for (int32_t i = 0; i < frames; ++i)
                instance.input(c)[i] = in.samples[size_t((start + i) * in.channels + c)];
        instance.process(frames);
        for (int c = 0; c < in.channels; ++c)
            for (int32_t i = 0; i < frames; ++i)
                out[size_t((start + i) * in.channels + c)] = instance.output(c)[i];
    }
    return out;
}

// Follows one set of values through the whole program: set on the command line, heard in the
// audio, saved as a chunk, printed from it, and loaded again for a second render.
TEST_F(GroltProgram, RendersMonoAndStereoAndRestoresTheSavedChunk)
{
    // Both passes share the folder, so the stereo pass writes over the files of the mono pass and
    // depends on the program replacing them.
    for (int channels : {1, 2})
    {
        SCOPED_TRACE(channels);
        const Audio in = generate(channels, 44100, 1.0);
        writeAudio(mDir / "in.wav", in);
        // No output is named, so the program has to derive in-grolt.wav from the input's name.
        // Gain and Ratio are plain numbers, which count as normalized values from 0 to 1.
        const RunResult first = grolt({"render", "in.wav", "--set", "Gain=0.7", "--set", "Ratio=1", "--block",
                                       "300", "--save-chunk", "saved.chunk", "--taps", "taps.txt"});
        ASSERT_EQ(first.exitCode, 0) << first.err;
        EXPECT_EQ(lines(first.out).at(0), "wrote in-grolt.wav");
        for (const char* part :
             {"44100 Hz", channels == 1 ? "mono" : "stereo", "dBFS", "LUFS", "gain reduction", "real time"})
            EXPECT_NE(first.out.find(part), std::string::npos) << part << " in\n" << first.out;

        const Audio out = readAudio(mDir / "in-grolt.wav");
        EXPECT_EQ(out.channels, channels);
        EXPECT_EQ(out.sampleRate, 44100);
        // Float in WAV has the extensible header.
        EXPECT_EQ(out.format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
        // An ASSERT, since comparing the samples below says little once the lengths differ.
        ASSERT_EQ(out.frames(), in.frames());
        // The program and the host library agree sample for sample, once the chain's one frame
        // of latency is off the front and the tail flushed through with a frame of silence.
        Audio flushed = in;
        // Adds one sample per channel, which is one frame: 44100 samples become 44101 in mono,
        // 88200 become 88202 in stereo.
        flushed.samples.resize(in.samples.size() + size_t(channels), 0.0f);
        // Block size and settings must stay those of the command above, because the comparison
        // allows no tolerance.
        std::vector<float> reference = renderInProcess(flushed, 300, {{"Gain", 0.7}, {"Ratio", 1.0}});
        // Drops the first frame, the latency, so the reference has the length of the input again.
        reference.erase(reference.begin(), reference.begin() + channels);
        EXPECT_EQ(out.samples, reference);

        // A header naming the columns and their units, then one taps line per block: index, then four taps.
        std::vector<std::string> tapLines = lines(grolt::test::readText(mDir / "taps.txt"));
        ASSERT_FALSE(tapLines.empty());
        EXPECT_EQ(tapLines.front(), "# block GRL[dB/32] GRR[dB/32] InRMS[linear] OutRMS[linear]");
        tapLines.erase(tapLines.begin());
        // One line for each started block, hence the rounding up: (44100 + 299) / 300 is 147. The
        // flushed frame gets no line of its own.
        ASSERT_EQ(tapLines.size(), size_t((44100 + 299) / 300));
        for (size_t i = 0; i < tapLines.size(); ++i)
        {
            std::istringstream line(tapLines[i]);
            // Starts at a value no line may carry, so an index that was not read cannot pass for
            // block 0.
            long long index = -1;
            double taps[4] = {};
            line >> index >> taps[0] >> taps[1] >> taps[2] >> taps[3];
            // The stream fails when a line has fewer than five numbers or something in it is not a
            // number.
            ASSERT_FALSE(line.fail()) << tapLines[i];
            EXPECT_EQ(index, (long long)i);
            // A mono render has a single gain reduction, so the left and right columns must agree.
            if (channels == 1)
            {
                EXPECT_EQ(taps[0], taps[1]) << tapLines[i];
            }
        }

        // The chunk holds the settings as the effect stores them.
        const RunResult decoded = grolt({"chunk", "saved.chunk"});
        ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
        const std::vector<std::string> values = lines(decoded.out);
        // Checked before the lines are indexed. The Gain line shows 0.7 as a 32-bit float holds
        // it, and its decibels follow from the range of -20 to +20 dB: -20 + 0.7 * 40 = +8.0.
        ASSERT_EQ(values.size(), 13u);
        // The stored value, then what it means in the parameter's unit.
        EXPECT_EQ(values[0], "Gain 0.699999988079071 (+8.0 dB)");
        // A normalized 1 is the top of the parameter's eight curves, so it reads as curve 8.
        EXPECT_EQ(values[9], "Ratio 1 (8 Deep, fast attack)");
        // Hot was not set on the command line, so this is its default of 0.07, which shows that
        // the chunk holds untouched parameters too.
        EXPECT_EQ(values[8], "Hot 0.07000000029802322 (7.0 %)");

        // Restored from the chunk, the render is the same bit for bit.
        const RunResult second =
            grolt({"render", "in.wav", "again.wav", "--block", "300", "--load-chunk", "saved.chunk"});
        ASSERT_EQ(second.exitCode, 0) << second.err;
        EXPECT_EQ(readAudio(mDir / "again.wav").samples, out.samples);
    }
}

// An output on standard output has it to itself, whichever output it is: the summary then goes to
// standard error, so `--save-chunk - > saved.chunk` is a chunk grolt loads again.
TEST_F(GroltProgram, AnOutputOnStandardOutputHasItToItself)
{
    writeAudio(mDir / "in.wav", generate(2, 44100, 0.5));
    // One run writes all three outputs to files, which then serve as the expected bytes for the
    // piped runs.
    const RunResult files = grolt({"render", "in.wav", "out.wav", "--taps", "taps.txt", "--save-chunk",
                                   "saved.chunk", "--plot", "plot.png"});
    ASSERT_EQ(files.exitCode, 0) << files.err;
    const std::pair<const char*, const char*> outputs[] = {
        {"--taps", "taps.txt"}, {"--save-chunk", "saved.chunk"}, {"--plot", "plot.png"}};
    // Six runs: each of the three outputs to standard output, once with the text summary and once
    // with the JSON one.
    for (const auto& [option, file] : outputs)
        for (const char* form : {"--no-progress", "--json"})
        {
            SCOPED_TRACE(std::string(option) + " " + form);
            const RunResult piped = grolt({"render", "in.wav", "out.wav", option, "-", form});
            ASSERT_EQ(piped.exitCode, 0) << piped.err;
            // Compared byte for byte, so one summary line on standard output would fail it. For
            // the picture it also requires that two runs draw exactly the same PNG.
            EXPECT_EQ(piped.out, grolt::test::readText(mDir / file));
            ASSERT_FALSE(piped.err.empty());
            // The summary must still appear, on standard error: its first line is a lone brace for
            // JSON and the written file's name for text.
            EXPECT_EQ(lines(piped.err).front(), std::string(form) == "--json" ? "{" : "wrote out.wav");
        }
}

// GROLT_CHAIN_ISA picks the chain's variant while the module loads, for measuring a narrower one on a wider
// machine: every variant it names renders the same bits as the one the module picks itself, and a name it
// cannot run leaves the widest with a line on stderr, never a failed render.
TEST_F(GroltProgram, ChainVariantFromTheEnvironmentRendersTheSameBits)
{
    // 24000 frames in blocks of 70 leave a short last block of 60, and 70 is not a multiple of 4
    // or 8, so the variants also meet uneven lengths.
    const Audio in = generate(2, 48000, 0.5);
    writeAudio(mDir / "in.wav", in);
    const RunResult plain = grolt({"render", "in.wav", "plain.wav", "--block", "70", "--set", "Ratio=1"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // Rendered without the test setting the variable; each forced variant below must match these
    // samples exactly.
    const std::vector<float> expected = readAudio(mDir / "plain.wav").samples;

    struct Case
    {
        const char* value;
        // Whether this build and this processor can run the variant. It decides which message is
        // expected, not whether the render succeeds.
        bool runs;
    };
    __builtin_cpu_init();
    // The reference variant is expected to run everywhere, the other two need a build with the
    // fast chain, and avx2 also needs the processor's support. The last name is misspelt on
    // purpose and runs nowhere.
    const Case cases[] = {{"reference", true},
                          {"sse2", GROLT_FAST_CHAIN_BUILT != 0},
                          {"avx2", GROLT_FAST_CHAIN_BUILT != 0 && __builtin_cpu_supports("avx2")},
                          {"avx-2", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Set in the test's own process, because run() hands its environment on to the program it
        // starts.
        ASSERT_EQ(setenv("GROLT_CHAIN_ISA", c.value, 1), 0);
        const RunResult forced =
            grolt({"render", "in.wav", "forced.wav", "--block", "70", "--set", "Ratio=1"});
        // Cleared before any check, since a failing ASSERT leaves the test at once and the
        // variable would carry over into later tests of the same process.
        unsetenv("GROLT_CHAIN_ISA");
        ASSERT_EQ(forced.exitCode, 0) << forced.err;
        // A variant that runs is named in the message; for one that cannot, the program has to say
        // that it falls back.
        EXPECT_NE(forced.err.find(c.runs ? std::string("chain kernel ") + c.value : "using the widest"),
                  std::string::npos)
            << forced.err;
        EXPECT_EQ(readAudio(mDir / "forced.wav").samples, expected);
    }
}

// Renders one 16-bit input to each format by name, over the same output file, and reads the type
// back from the file.
TEST_F(GroltProgram, WritesTheAskedSampleFormat)
{
    writeAudio(mDir / "in.wav", generate(2, 48000, 0.2), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Float is expected with the extensible WAV header, the two integer formats with the plain
    // one.
    const std::pair<const char*, int> formats[] = {{"float", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT},
                                                   {"pcm16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                                   {"pcm24", SF_FORMAT_WAV | SF_FORMAT_PCM_24}};
    for (const auto& [name, subtype] : formats)
    {
        const RunResult result = grolt({"render", "in.wav", "out.wav", "--format", name});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Audio out = readAudio(mDir / "out.wav");
        EXPECT_EQ(out.format, subtype) << name;
        // 0.2 s at 48000 Hz. A file that cannot be read gives an empty Audio, with format and
        // frame count 0, and so fails both checks.
        EXPECT_EQ(out.frames(), 9600) << name;
    }
}

// The folder is empty and no input is named, so the program must supply the sound itself.
TEST_F(GroltProgram, RendersTheDemoWithoutArguments)
{
    const RunResult result = grolt({"render"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(lines(result.out).at(0), "wrote grolt-demo.wav");
    // Matched with its column spacing, so a change in the summary's layout fails here as well as a
    // change in the level.
    EXPECT_NE(result.out.find("input           peak -3.00 dBFS"), std::string::npos) << result.out;
    const Audio demo = readAudio(mDir / "grolt-demo.wav");
    EXPECT_EQ(demo.channels, 2);
    EXPECT_EQ(demo.sampleRate, 48000);
    // Ten seconds at 48000 Hz.
    EXPECT_EQ(demo.frames(), 480000);
    EXPECT_EQ(demo.format, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT);
}

// Checks the text form by fragments and whole parameter rows, and the JSON form by fragments and
// its outer braces.
TEST_F(GroltProgram, InfoReportsTheDescriptionAndTheParameters)
{
    const RunResult text = grolt({"info", "--internals"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    for (const char* part :
         {"manufacturer  Orvane", "component 0: mono in, mono out", "component 1: stereo in, stereo out",
          "29 private-data, 180 bytes", "'mtOR' \"OutRMS\"", "13 PlugInID_Native = 'GDRs'"})
        EXPECT_NE(text.out.find(part), std::string::npos) << part << " in\n" << text.out;
    // Parameter rows: identifier, name, default, steps, display of the default.
    std::vector<std::vector<std::string>> rows;
    // Every line is split at white space, so the padding between columns does not matter. Lines
    // that are not parameter rows are kept too and simply match nothing.
    for (const std::string& line : lines(text.out))
    {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string word; words >> word;)
            row.push_back(word);
        rows.push_back(row);
    }
    // A name of two words fills two places: "Master Bypass" makes its row six words long where the
    // others have five.
    const std::vector<std::vector<std::string>> expected = {
        {"MasterBypassID", "Master", "Bypass", "0", "2", "bypass"},
        {"Volume", "Vol", "0.5", "131", "0.50"},
        {"Hot", "Hot", "0.07", "131", "0.07"},
        {"Ratio", "Ratio", "0.5", "8", "0.50"}};
    // The whole row must match, so an extra or missing column fails even if the other words are
    // right.
    for (const auto& row : expected)
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row[0];

    const RunResult json = grolt({"info", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    for (const char* part :
         {"\"manufacturer\": \"Orvane\"", "\"id\": \"com.orvane.grolt-s.effect\"", "\"input\": \"stereo\"",
          "\"id\": \"mtGL\"", "\"name\": \"Vol\"", "\"defaultText\": \"bypass\""})
        EXPECT_NE(json.out.find(part), std::string::npos) << part;
    EXPECT_EQ(json.out.front(), '{');
    // The text must end with the closing brace and a single line feed; a second one would shift
    // the last two characters.
    EXPECT_EQ(json.out.substr(json.out.size() - 2), "}\n");
}

// Calls run() directly, because grolt() would name the plug-in. The program has to find the module
// on its own, even though it is started in the scratch folder.
TEST_F(GroltProgram, FindsTheModuleBesideItsOwnFolder)
{
    const RunResult result = grolt::test::run(GROLT_EXE, {"info"}, mDir.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

TEST_F(GroltProgram, EditorWritesAPictureAtItsSizeOrScaled)
{
    writeAudio(mDir / "in.wav", generate(2, 48000, 0.5));
    RunResult result = grolt({"editor", "plain.png", "--set", "Gain=0.8"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto [width, height] = grolt::test::pngSize(mDir / "plain.png");
    // Only a lower limit is set for the picture's size. It also rules out the {0, 0} that pngSize
    // gives for a file that is not a PNG, which would otherwise satisfy the doubling check below.
    EXPECT_GE(width, 745u);
    EXPECT_GE(height, 382u);
    result = grolt({"editor", "double.png", "--scale", "2", "--audio", "in.wav", "--at", "0.25"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Scale 2 doubles each side exactly, so the picture has four times the pixels. Sound and a
    // time in it must not change the size.
    EXPECT_EQ(grolt::test::pngSize(mDir / "double.png"), std::make_pair(2 * width, 2 * height));
    // A scale the program refuses: the exit code is 1 and no file may be left behind.
    result = grolt({"editor", "bad.png", "--scale", "9"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(mDir / "bad.png"));
}

// One bad command line and the answer it must get.
struct ErrorCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    // Given to grolt(), which adds the plug-in option, unless the first argument is --plugin
    // already.
    std::vector<std::string> arguments;
    // 1 throughout the table except for a plug-in that is not found, which gives 2.
    int exitCode;
    const char* message; // part of the one error line
};

// GoogleTest finds this by the argument's type and prints the case's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

// Joins the program fixture to the table's cases; each case gets a fixture, and so a folder, of
// its own.
class GroltErrors : public GroltProgram, public ::testing::WithParamInterface<ErrorCase>
{
};

// Prepares the same files for every case, lists the folder, runs the one command and then checks
// the error line and that nothing was added, removed or written over.
TEST_P(GroltErrors, OneLineNonZeroExitAndNothingWritten)
{
    // 4800 frames at 48000 Hz, which is where the expected "ends at 0.100 s" comes from.
    writeAudio(mDir / "in.wav", generate(1, 48000, 0.1));
    writeAudio(mDir / "three.wav", generate(3, 48000, 0.1));
    // A rate of 200 Hz lies just under the lower limit of 250 Hz that the error message names.
    writeAudio(mDir / "slow.wav", generate(1, 200, 1.0));
    grolt::test::writeText(mDir / "noise.wav", "this is not a sound file at all");
    // Many cases name this file as their output. Its text is compared at the end, so a program
    // that opens the output before it has checked everything else is caught.
    grolt::test::writeText(mDir / "keep.wav", "an older result that must survive");
    grolt::test::writeText(mDir / "bad.chunk", "GRLTCHK1 but far too short");
    {
        // A well-formed chunk file of another maker's plug-in.
        std::vector<std::byte> record(kAAX_ChunkHeaderSize + 4, std::byte{1});
        AAX_SPlugInChunk header{};
        // Must equal the data bytes after the header, here the 4 added to the record's size, so
        // the file is refused for its maker and not for its length.
        header.fSize = 4;
        header.fManID = AAX_FourCC("Else");
        header.fProdID = AAX_FourCC("Gdsp");
        header.fChunkID = AAX_FourCC("elck");
        // Covers only the front of the record; the four data bytes behind it keep the value 1.
        std::memcpy(record.data(), &header, kAAX_ChunkHeaderSize);
        const std::vector<std::byte> file = grolt::host::encodeChunkFile(record);
        grolt::test::writeText(mDir / "other.chunk",
                               std::string(reinterpret_cast<const char*>(file.data()), file.size()));
    }
    {
        // A chunk file whose header is right and whose data is all zeros.
        std::vector<std::byte> record(kAAX_ChunkHeaderSize + 220, std::byte{0});
        AAX_SPlugInChunk header{};
        // Matches the 220 zero bytes that follow. The cases using this file expect a refusal over
        // the missing marker at the start of the data, not over a length.
        header.fSize = 220;
        header.fChunkID = AAX_FourCC("elck");
        std::memcpy(record.data(), &header, kAAX_ChunkHeaderSize);
        const std::vector<std::byte> file = grolt::host::encodeChunkFile(record);
        grolt::test::writeText(mDir / "zeroed.chunk",
                               std::string(reinterpret_cast<const char*>(file.data()), file.size()));
    }
    // WAV headers whose sample rate no sound has: 0, and 2^31, past what libsndfile holds.
    for (const auto& [name, rate] : {std::pair{"rate0.wav", 0u}, std::pair{"rate2g.wav", 0x80000000u}})
    {
        // Starts from a good file, so the sample rate is the only thing wrong with the copy.
        std::string header = grolt::test::readText(mDir / "in.wav");
        // From the start of "fmt " there are 4 bytes of name, 4 of size, 2 of format tag and 2 of
        // channel count, which puts the sample rate at offset 12.
        const size_t format = header.find("fmt ");
        ASSERT_NE(format, std::string::npos);
        // WAV stores the lowest byte first: 0x80000000 is written as 00 00 00 80.
        for (int i = 0; i < 4; ++i)
            header[format + 12 + size_t(i)] = char((rate >> (8 * i)) & 0xFF);
        grolt::test::writeText(mDir / name, header);
    }
    // The input by other names.
    std::filesystem::create_symlink("in.wav", mDir / "link.wav");
    // A hard link has no target to follow, so comparing resolved paths does not reveal it; only
    // the identity of the file itself does.
    std::filesystem::create_hard_link(mDir / "in.wav", mDir / "hard.wav");
    // Inputs under a picture's name, which the editor's OUT might be given.
    std::filesystem::create_hard_link(mDir / "in.wav", mDir / "in.png");
    // Lets a case name one file as both the chunk to load and the picture to write, with the
    // extension .png that the editor demands of its output.
    std::filesystem::create_hard_link(mDir / "zeroed.chunk", mDir / "zeroed.png");
    // Serves as a folder to write into and as a detour in paths such as sub/../in.wav.
    std::filesystem::create_directory(mDir / "sub");
    // Taken once all files are in place. run() deletes its two capture files before it returns, so
    // they do not upset the comparison afterwards.
    const std::vector<std::string> before = mDir.list();

    const ErrorCase& c = GetParam();
    // A case that brings its own --plugin is run as it stands, since grolt() would put a second
    // one in front. The check for an empty list guards the access to the first element.
    const bool ownPlugin = !c.arguments.empty() && c.arguments[0] == "--plugin";
    const RunResult result =
        ownPlugin ? grolt::test::run(GROLT_EXE, c.arguments, mDir.path()) : grolt(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    const std::vector<std::string> errorLines = lines(result.err);
    // Exactly one line, so a usage text or a second message fails the case.
    ASSERT_EQ(errorLines.size(), 1u) << result.err;
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // test of the prefix.
    EXPECT_EQ(errorLines[0].rfind("grolt: error: ", 0), 0u) << errorLines[0];
    EXPECT_NE(errorLines[0].find(c.message), std::string::npos) << errorLines[0];
    EXPECT_EQ(mDir.list(), before);
    // The list above holds names only, so a file that was written over is noticed here.
    EXPECT_EQ(grolt::test::readText(mDir / "keep.wav"), "an older result that must survive");
}

// Each row runs against the files prepared above. The message is searched for as a part of the
// line, so a row quotes just the words that set its error apart. Limits are tried at their edges:
// 0 and 65537 lie one step outside the allowed 1 to 65536, and 2147483648 is 2^31, one more than a
// signed 32-bit number holds.
const ErrorCase kErrorCases[] = {
    {"MissingFile", {"render", "nothere.wav", "keep.wav"}, 1, "no such file"},
    {"UnreadableFile", {"render", "noise.wav", "keep.wav"}, 1, "cannot read 'noise.wav'"},
    {"FolderAsInput", {"render", ".", "keep.wav"}, 1, "is a folder"},
    {"UnknownIdentifier",
     {"render", "in.wav", "keep.wav", "--set", "Loudness=0.5"},
     1,
     "unknown parameter 'Loudness'"},
    {"NotANumber", {"render", "in.wav", "keep.wav", "--set", "Gain=loud"}, 1, "'loud' is not a number"},
    {"TrailingJunk", {"render", "in.wav", "keep.wav", "--set", "Gain=0.5x"}, 1, "is not a number"},
    {"NaN", {"render", "in.wav", "keep.wav", "--set", "Gain=nan"}, 1, "finite number"},
    {"Infinity", {"render", "in.wav", "keep.wav", "--set", "Gain=inf"}, 1, "finite number"},
    {"NoEquals", {"render", "in.wav", "keep.wav", "--set", "Gain"}, 1, "ID=VALUE"},
    {"ThreeChannels", {"render", "three.wav", "keep.wav"}, 1, "3 channels"},
    {"RateThePluginDoesNotRun",
     {"render", "slow.wav", "keep.wav"},
     1,
     "from 250 Hz to 1000000 Hz, not at 200 Hz"},
    {"BlockZero", {"render", "in.wav", "keep.wav", "--block", "0"}, 1, "between 1 and 65536"},
    {"BlockTooLarge", {"render", "in.wav", "keep.wav", "--block", "65537"}, 1, "between 1 and 65536"},
    {"BlockNotANumber", {"render", "in.wav", "keep.wav", "--block", "many"}, 1, "--block"},
    {"UnknownFormat", {"render", "in.wav", "keep.wav", "--format", "mp3"}, 1, "unknown output format 'mp3'"},
    {"ForeignChunkFile",
     {"render", "in.wav", "keep.wav", "--load-chunk", "other.chunk"},
     1,
     "belongs to another plug-in"},
    {"MissingChunkFile", {"render", "in.wav", "keep.wav", "--load-chunk", "none.chunk"}, 1, "none.chunk"},
    {"DamagedChunkFile", {"render", "in.wav", "keep.wav", "--load-chunk", "bad.chunk"}, 1, "bad.chunk"},
    {"OutputInMissingFolder", {"render", "in.wav", "no/such/folder/out.wav"}, 1, "cannot write"},
    {"TapsInMissingFolder", {"render", "in.wav", "keep.wav", "--taps", "no/taps.txt"}, 1, "cannot write"},
    {"ChunkOfAMissingFile", {"chunk", "none.chunk"}, 1, "no such file"},
    {"ChunkOfAForeignFile", {"chunk", "noise.wav"}, 1, "not a chunk file"},
    {"UnknownOption", {"render", "--loud"}, 1, "--loud"},
    // Outputs that are an input, or each other, through any path.
    {"OutIsIn", {"render", "in.wav", "in.wav"}, 1, "OUT 'in.wav' is the same file as the input 'in.wav'"},
    {"OutIsInByAnotherPath", {"render", "in.wav", "sub/../in.wav"}, 1, "is the same file as the input"},
    {"OutIsALinkToIn", {"render", "in.wav", "link.wav"}, 1, "is the same file as the input"},
    {"OutIsAHardLinkToIn", {"render", "hard.wav", "in.wav"}, 1, "is the same file as the input"},
    {"TapsOverTheInput",
     {"render", "in.wav", "keep.wav", "--taps", "./in.wav"},
     1,
     "--taps './in.wav' is the same"},
    {"ChunkOverTheChunkRead",
     {"render", "in.wav", "keep.wav", "--load-chunk", "zeroed.chunk", "--save-chunk", "zeroed.chunk"},
     1,
     "--save-chunk 'zeroed.chunk' is the same file as --load-chunk"},
    {"PlotOverTheAudio", {"render", "in.wav", "keep.wav", "--plot", "keep.wav"}, 1, "are the same file"},
    {"TapsAndChunkTogether",
     {"render", "in.wav", "keep.wav", "--taps", "x.txt", "--save-chunk", "sub/../x.txt"},
     1,
     "are the same file"},
    {"StandardOutputTwice", {"render", "in.wav", "-", "--taps", "-"}, 1, "are the same file"},
    {"NoClobber",
     {"render", "in.wav", "keep.wav", "--no-clobber"},
     1,
     "'keep.wav' exists; --no-clobber keeps it"},
    {"OutputIsAFolder", {"render", "in.wav", "sub"}, 1, "'sub' is a folder"},
    {"BatchIntoTheInputsFolder", {"render", "-o", ".", "in.wav"}, 1, "is the same file as the input"},
    {"BatchIntoNoFolder", {"render", "-o", "nowhere", "in.wav"}, 1, "-o 'nowhere' is not a folder"},
    {"BatchOfOneNameTwice", {"render", "-o", "sub", "in.wav", "./in.wav"}, 1, "are the same file"},
    {"BatchWithTaps", {"render", "-o", "sub", "in.wav", "--taps", "t.txt"}, 1, "cannot take a batch"},
    {"SeveralInputsWithoutFolder", {"render", "in.wav", "a.wav", "b.wav"}, 1, "need -o FOLDER"},
    {"PatternWithoutAName",
     {"render", "-o", "sub/out{ext}.wav", "in.wav", "hard.wav"},
     1,
     "are the same file"},
    {"PatternWithAnUnknownField",
     {"render", "-o", "sub/{stem}.wav", "in.wav"},
     1,
     "knows {name} and {ext} only"},
    // Formats a name or --format asks for that cannot be had.
    {"UnknownExtension", {"render", "in.wav", "out.xyz"}, 1, "not .xyz"},
    {"FloatIntoFlac",
     {"render", "in.wav", "out.flac", "--format", "float"},
     1,
     "FLAC holds pcm16 or pcm24, not float"},
    {"EncodingOfALossyFormat",
     {"render", "in.wav", "out.ogg", "--format", "pcm16"},
     1,
     "has an encoding of its own"},
    // Settings that would not be what was asked for.
    {"ZeroedChunkFile",
     {"render", "in.wav", "keep.wav", "--load-chunk", "zeroed.chunk"},
     1,
     "'zeroed.chunk': the chunk data does not start with the marker"},
    {"EndlessChunkFile",
     {"render", "in.wav", "keep.wav", "--load-chunk", "/dev/zero"},
     1,
     "longer than 64 kB"},
    {"EndlessPreset", {"render", "in.wav", "keep.wav", "--paste", "/dev/zero"}, 1, "longer than 64 kB"},
    {"HugeEventTime", {"render", "in.wav", "keep.wav", "--automate", "Ratio=1@1e17"}, 1, "ends at 0.100 s"},
    {"EventTimeBeyondAnyFile",
     {"render", "in.wav", "keep.wav", "--edit", "Gain=1@1e300"},
     1,
     "ends at 0.100 s"},
    {"ZeroedChunkForTheEditor",
     {"editor", "e.png", "--load-chunk", "zeroed.chunk"},
     1,
     "does not start with the marker"},
    {"ZeroedChunkForACopy",
     {"preset", "copy", "--load-chunk", "zeroed.chunk"},
     1,
     "does not start with the marker"},
    {"UnknownCommand",
     {"rendr", "in.wav"},
     1,
     "unknown command 'rendr' (did you mean render? grolt help lists the commands)"},
    {"UnknownWord",
     {"mastering", "in.wav"},
     1,
     "unknown command 'mastering' (grolt help lists the commands)"},
    {"HelpOfAnUnknownCommand", {"help", "mix"}, 1, "unknown command 'mix'"},
    // Parameters as people type them, and what is wrong with them.
    {"MisspeltName",
     {"render", "in.wav", "keep.wav", "--set", "Gian=0.5"},
     1,
     "unknown parameter 'Gian' (did you mean Gain?"},
    {"MisspeltLabel", {"render", "in.wav", "keep.wav", "--set", "atack=10ms"}, 1, "(did you mean Attack?"},
    {"OutOfRangeInUnits",
     {"render", "in.wav", "keep.wav", "--set", "Gain=+30dB"},
     1,
     "Gain runs from -20.0 dB to +20.0 dB"},
    {"OutOfRangeTime",
     {"render", "in.wav", "keep.wav", "--set", "Atk=0.1ms"},
     1,
     "Atk runs from 0.41 ms to 41.7 ms"},
    {"OutOfRangeNormalized",
     {"render", "in.wav", "keep.wav", "--set", "Gain=6"},
     1,
     "a plain number is a normalized value, from 0 to 1"},
    {"NoSuchCurve", {"render", "in.wav", "keep.wav", "--set", "Ratio=9"}, 1, "Ratio has the curves 1 to 8"},
    {"WrongUnit",
     {"render", "in.wav", "keep.wav", "--set", "Atk=10dB"},
     1,
     "'10dB' is not a number Atk takes"},
    {"NoSuchPreset",
     {"render", "in.wav", "keep.wav", "--preset", "loud"},
     1,
     "--preset loud: no such factory preset (bus-glue"},
    {"MissingPlugin",
     {"--plugin", "nowhere.aaxplugin", "render", "in.wav", "keep.wav"},
     2,
     "plug-in not found"},
    // An empty value, as an unset variable gives it, is never taken as "not given".
    {"EmptyOutputFolder",
     {"render", "-o", "", "in.wav", "keep.wav"},
     1,
     "-o/--output was given an empty value"},
    {"EmptyInput", {"render", "", "keep.wav"}, 1, "'IN [OUT]' was given an empty value"},
    {"EmptyLoadChunk",
     {"render", "in.wav", "keep.wav", "--load-chunk", ""},
     1,
     "--load-chunk was given an empty"},
    {"EmptySaveChunk",
     {"render", "in.wav", "keep.wav", "--save-chunk", ""},
     1,
     "--save-chunk was given an empty"},
    {"EmptyTaps", {"render", "in.wav", "keep.wav", "--taps", ""}, 1, "--taps was given an empty"},
    {"EmptyPaste", {"render", "in.wav", "keep.wav", "--paste", ""}, 1, "--paste was given an empty"},
    {"EmptyPlot", {"render", "in.wav", "keep.wav", "--plot", ""}, 1, "--plot was given an empty"},
    {"EmptyPreset", {"render", "in.wav", "keep.wav", "--preset", ""}, 1, "--preset was given an empty"},
    {"EmptyFormat", {"render", "in.wav", "keep.wav", "--format", ""}, 1, "--format was given an empty"},
    {"EmptySetting", {"render", "in.wav", "keep.wav", "--set", ""}, 1, "--set was given an empty"},
    {"EmptyEdit", {"render", "in.wav", "keep.wav", "--edit", ""}, 1, "--edit was given an empty"},
    {"EmptyEditorOut", {"editor", ""}, 1, "'OUT' was given an empty value"},
    {"EmptyEditorAudio", {"editor", "e.png", "--audio", ""}, 1, "--audio was given an empty"},
    {"EmptyCopyChunk", {"preset", "copy", "--load-chunk", ""}, 1, "--load-chunk was given an empty"},
    {"EmptyChunkFile", {"chunk", ""}, 1, "'FILE' was given an empty value"},
    {"EmptyPlugin", {"--plugin", "", "info"}, 1, "--plugin was given an empty"},
    // The editor's picture over what it reads, and what it is asked for that cannot be.
    {"EditorOverItsAudio",
     {"editor", "in.png", "--audio", "in.wav", "--at", "0.05"},
     1,
     "OUT 'in.png' is the same file as --audio 'in.wav'"},
    {"EditorOverItsChunk",
     {"editor", "zeroed.png", "--load-chunk", "zeroed.png"},
     1,
     "OUT 'zeroed.png' is the same file as --load-chunk"},
    {"EditorPictureNotPng", {"editor", "e4.jpg"}, 1, "writes PNG pictures; give OUT the extension .png"},
    {"EditorAtNegative",
     {"editor", "e.png", "--audio", "in.wav", "--at", "-1"},
     1,
     "within the audio, not -1"},
    {"EditorAtNaN", {"editor", "e.png", "--audio", "in.wav", "--at", "nan"}, 1, "within the audio, not nan"},
    {"EditorAtInfinity",
     {"editor", "e.png", "--audio", "in.wav", "--at", "inf"},
     1,
     "within the audio, not inf"},
    {"EditorAtHuge",
     {"editor", "e.png", "--audio", "in.wav", "--at", "1e300"},
     1,
     "'in.wav' ends at 0.100 s"},
    {"EditorAtPastTheEnd",
     {"editor", "e.png", "--audio", "in.wav", "--at", "0.2"},
     1,
     "--at 0.2: 'in.wav' ends at"},
    {"EditorAtWithoutAudio",
     {"editor", "e.png", "--at", "0.05"},
     1,
     "--at is a time in the audio of --audio"},
    // Sample rates no sound has, in words rather than libsndfile's "SF_INFO struct incomplete".
    {"RateZero", {"render", "rate0.wav", "keep.wav"}, 1, "'rate0.wav' has an impossible sample rate of 0 Hz"},
    {"RateTwoToThe31", {"render", "rate2g.wav", "keep.wav"}, 1, "impossible sample rate of 2147483648 Hz"},
    {"RateZeroForTheEditor",
     {"editor", "e.png", "--audio", "rate0.wav"},
     1,
     "impossible sample rate of 0 Hz"},
};

// The function names each test after its row, as in
// GroltProgram/GroltErrors.OneLineNonZeroExitAndNothingWritten/MissingFile, so a single case can
// be picked with a filter and keeps its name when rows are added.
INSTANTIATE_TEST_SUITE_P(GroltProgram, GroltErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
