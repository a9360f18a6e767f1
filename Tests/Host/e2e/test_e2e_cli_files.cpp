// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// grolt as engineers use it on their own files: where outputs go (files, symlinks, pipes, devices,
// standard output), the format each name asks for, levels reported as they are in the file, batches,
// and the summary; grolt is run as a user runs it, on short generated files.
#include "../TestSupport.h"
#include "AudioFiles.h"
#include "PluginTable.h"

#include "Plot.h"

#include "grolt/host/Chunk.h"
#include "grolt/host/ParameterTable.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <utility>

namespace
{
using grolt::test::Audio;
using grolt::test::jsonNumber;
using grolt::test::lines;
using grolt::test::readAudio;
using grolt::test::readText;
using grolt::test::RunResult;
using grolt::test::ScratchDir;
using grolt::test::writeAudio;
namespace fs = std::filesystem;

constexpr int kRate = 48000;

// Bursts of two tones, loud enough that the compressor works, scaled by `gain`.
Audio bursts(int channels, double seconds, double gain = 1.0)
{
    Audio audio;
    audio.channels = channels;
    audio.sampleRate = kRate;
    const long long frames = std::llround(seconds * kRate);
    for (long long n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
        {
            const double t = double(n) / kRate;
            const double level = std::fmod(t, 0.25) < 0.1 ? 0.8 : 0.1;
            audio.samples.push_back(float(gain * level * std::sin(2.0 * M_PI * (180.0 + 90.0 * c) * t)));
        }
    return audio;
}

// Audio from bytes, as a reader of a pipe gets them.
Audio decode(const std::string& bytes, const fs::path& scratch)
{
    grolt::test::writeText(scratch, bytes);
    Audio audio = readAudio(scratch);
    fs::remove(scratch);
    return audio;
}

class GroltFiles : public ::testing::Test
{
protected:
    RunResult grolt(std::vector<std::string> arguments, const fs::path& input = "/dev/null")
    {
        arguments.insert(arguments.begin(), {"--plugin", GROLT_BUNDLE_DIR});
        return grolt::test::run(GROLT_EXE, arguments, mDir.path(), input);
    }
    // Renders and returns the samples; fails the test on a non-zero exit.
    Audio render(std::vector<std::string> arguments, const std::string& out)
    {
        const RunResult result = grolt(std::move(arguments));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return readAudio(mDir / out);
    }
    ScratchDir mDir;
};

// ---- Where outputs go -------------------------------------------------------------------------

// Each kind of OUT, with what must be on disk afterwards: the audio the same as a plain file's,
// and the path still what it was (a link, a FIFO, a device).
TEST_F(GroltFiles, OutputsAreWrittenThroughWhatTheirPathIs)
{
    writeAudio(mDir / "in.wav", bursts(2, 0.3));
    const Audio reference = render({"render", "in.wav", "plain.wav"}, "plain.wav");
    ASSERT_EQ(reference.frames(), 14400);

    // A symlink to an older result: the result is replaced, the link stays a link.
    grolt::test::writeText(mDir / "old.wav", "an older result");
    fs::create_symlink("old.wav", mDir / "link.wav");
    // A symlink to a file not made yet.
    fs::create_symlink("made.wav", mDir / "dangling.wav");
    for (const char* link : {"link.wav", "dangling.wav"})
    {
        SCOPED_TRACE(link);
        EXPECT_EQ(render({"render", "in.wav", link}, link).samples, reference.samples);
        EXPECT_TRUE(fs::is_symlink(mDir / link));
    }
    EXPECT_EQ(readAudio(mDir / "old.wav").samples, reference.samples);
    EXPECT_EQ(readAudio(mDir / "made.wav").samples, reference.samples);

    // A FIFO with a reader: the stream is a WAV the reader can decode, the FIFO stays a FIFO.
    ASSERT_EQ(mkfifo((mDir / "pipe").c_str(), 0644), 0);
    std::string piped;
    std::thread reader(
        [&]
        {
            std::ifstream stream(mDir / "pipe", std::ios::binary);
            piped.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        });
    const RunResult toPipe = grolt({"render", "in.wav", "pipe"});
    reader.join();
    EXPECT_EQ(toPipe.exitCode, 0) << toPipe.err;
    EXPECT_TRUE(fs::is_fifo(mDir / "pipe"));
    const Audio fromPipe = decode(piped, mDir / "piped.wav");
    EXPECT_EQ(fromPipe.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(fromPipe.samples, reference.samples);

    // "-": standard output carries the WAV, and the summary moves to standard error.
    const RunResult toStdout = grolt({"render", "in.wav", "-"});
    EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err;
    EXPECT_EQ(decode(toStdout.out, mDir / "stdout.wav").samples, reference.samples);
    EXPECT_EQ(lines(toStdout.err).at(0), "wrote standard output");
    // /dev/stdout is the same thing, and is never replaced.
    const RunResult toDevStdout = grolt({"render", "in.wav", "/dev/stdout"});
    EXPECT_EQ(toDevStdout.exitCode, 0) << toDevStdout.err;
    EXPECT_EQ(decode(toDevStdout.out, mDir / "stdout.wav").samples, reference.samples);

    // "-" as IN reads standard input; the pipe's WAV goes back in as any file would.
    grolt::test::writeText(mDir / "stream.wav", toStdout.out);
    const RunResult fromStdin = grolt({"render", "-", "again.wav"}, mDir / "stream.wav");
    EXPECT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
    EXPECT_EQ(readAudio(mDir / "again.wav").frames(), reference.frames());
}

TEST_F(GroltFiles, CharacterDevicesAreWrittenToNotReplaced)
{
    writeAudio(mDir / "in.wav", bursts(1, 0.2));
    // Copies of /dev/null and /dev/full in the scratch folder (making them needs root).
    if (mknod((mDir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        mknod((mDir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "mknod: " << std::strerror(errno);
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message; // part of standard error; empty: none at all
    };
    const Case cases[] = {
        {{"render", "in.wav", "null"}, 0, ""},
        // Several outputs may go to the same device.
        {{"render", "in.wav", "null", "--taps", "null", "--save-chunk", "null"}, 0, ""},
        {{"render", "in.wav", "full"}, 2, "cannot write 'full': No space left on device"},
        {{"render", "in.wav", "out.wav", "--taps", "full"}, 2, "cannot write 'full'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments.back());
        const RunResult result = grolt(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        if (*c.message == '\0')
            EXPECT_EQ(result.err, "");
        else
            EXPECT_EQ(lines(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        for (const char* device : {"null", "full"})
        {
            struct stat status
            {
            };
            ASSERT_EQ(stat((mDir / device).c_str(), &status), 0);
            EXPECT_TRUE(S_ISCHR(status.st_mode)) << device;
        }
        EXPECT_FALSE(fs::exists(mDir / "out.wav"));
    }
}

// The names an output may have: as long as a name can be, and an older file kept with --no-clobber.
TEST_F(GroltFiles, LongNamesAndNoClobber)
{
    writeAudio(mDir / "in.wav", bursts(1, 0.1));
    const std::string longName = std::string(251, 'n') + ".wav";
    const RunResult result = grolt({"render", "in.wav", longName});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readAudio(mDir / longName).frames(), 4800);

    const RunResult fresh = grolt({"render", "in.wav", "new.wav", "--no-clobber"});
    EXPECT_EQ(fresh.exitCode, 0) << fresh.err;
    EXPECT_EQ(readAudio(mDir / "new.wav").frames(), 4800);
    // Nothing but the outputs is left behind.
    EXPECT_EQ(mDir.list(), (std::vector<std::string>{"in.wav", "new.wav", longName}));
}

// ---- Formats ----------------------------------------------------------------------------------

TEST_F(GroltFiles, TheExtensionPicksTheFormatAndTheInputTheEncoding)
{
    writeAudio(mDir / "pcm16.wav", bursts(2, 0.2), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    writeAudio(mDir / "pcm24.wav", bursts(2, 0.2), SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    writeAudio(mDir / "float.wav", bursts(2, 0.2));
    writeAudio(mDir / "in.flac", bursts(1, 0.2), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    struct Case
    {
        std::vector<std::string> arguments;
        const char* out;
        int format;
        const char* warning; // part of standard error; empty: none
    };
    const Case cases[] = {
        {{"pcm16.wav", "a.wav"}, "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, ""},
        {{"pcm24.wav", "a.flac"}, "a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, ""},
        {{"float.wav", "b.flac"},
         "b.flac",
         SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
         "FLAC holds no float, so pcm24"},
        {{"pcm16.wav", "a.AIFF"}, "a.AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, ""},
        {{"float.wav", "a.w64"}, "a.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, ""},
        {{"float.wav", "a.ogg"}, "a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, ""},
        {{"float.wav", "a.mp3"}, "a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, ""},
        {{"pcm16.wav", "c.wav", "--format", "float"}, "c.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, ""},
        {{"float.wav", "d.wav", "--format", "pcm24"}, "d.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, ""},
        // Without OUT, the output keeps the input's format.
        {{"in.flac"}, "in-grolt.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.out);
        std::vector<std::string> arguments = {"render"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RunResult result = grolt(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Audio out = readAudio(mDir / c.out);
        EXPECT_EQ(out.format, c.format);
        if ((c.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG)
        {
            EXPECT_EQ(out.frames(), 9600);
        }
        if (*c.warning == '\0')
            EXPECT_EQ(result.err, "");
        else
            EXPECT_NE(result.err.find(c.warning), std::string::npos) << result.err;
    }
}

// Integer samples are the float render rounded to the nearest step and clipped (here without the
// dither, which has its own test), and the summary says how many clipped and gives the peak of
// what is in the file.
TEST_F(GroltFiles, IntegerOutputsReportTheirClippingAndTheirOwnPeak)
{
    // About +9.5 dBFS at the top of the bursts, with the output volume raised as well.
    writeAudio(mDir / "hot.wav", bursts(2, 0.5, 3.0));
    const Audio floating = render({"render", "hot.wav", "float.wav", "--set", "Volume=0.9"}, "float.wav");
    long long expectedClips = 0;
    std::vector<float> expected;
    for (float x : floating.samples)
    {
        double step = std::nearbyint(double(x) * 32768.0);
        if (step > 32767.0 || step < -32768.0) ++expectedClips;
        step = std::clamp(step, -32768.0, 32767.0);
        expected.push_back(float(step / 32768.0));
    }
    ASSERT_GT(expectedClips, 1000);

    const RunResult result = grolt({"render", "hot.wav", "int.wav", "--set", "Volume=0.9", "--format",
                                    "pcm16", "--dither", "none", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Audio written = readAudio(mDir / "int.wav");
    EXPECT_EQ(written.samples, expected);
    EXPECT_EQ(jsonNumber(result.out, "clippedSamples"), double(expectedClips));
    double peak = 0.0;
    for (float x : written.samples)
        peak = std::max(peak, std::fabs(double(x)));
    EXPECT_NEAR(jsonNumber(result.out, "outputPeakDBFS"), 20.0 * std::log10(peak), 1e-9);
    EXPECT_EQ(lines(result.err).size(), 1u) << result.err;
    EXPECT_NE(result.err.find("grolt: warning: " + std::to_string(expectedClips) + " samples clipped"),
              std::string::npos)
        << result.err;
}

// Two identical runs give identical files, byte for byte (libsndfile's PEAK chunk holds a time).
TEST_F(GroltFiles, FloatOutputIsTheSameBytesEveryRun)
{
    writeAudio(mDir / "in.wav", bursts(2, 0.2));
    for (const char* out : {"one.wav", "two.wav"})
        ASSERT_EQ(grolt({"render", "in.wav", out}).exitCode, 0);
    EXPECT_TRUE(readText(mDir / "one.wav") == readText(mDir / "two.wav"));
}

TEST_F(GroltFiles, TextTagsGoAlongWhereBothFormatsHoldThem)
{
    SF_INFO info{};
    info.channels = 1;
    info.samplerate = kRate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open((mDir / "tagged.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    sf_set_string(file, SF_STR_TITLE, "Take Five");
    sf_set_string(file, SF_STR_ARTIST, "The Band");
    const Audio in = bursts(1, 0.1);
    sf_writef_float(file, in.samples.data(), in.frames());
    sf_close(file);
    for (const char* out : {"tagged-out.wav", "tagged-out.flac"})
    {
        SCOPED_TRACE(out);
        ASSERT_EQ(grolt({"render", "tagged.wav", out}).exitCode, 0);
        SF_INFO outInfo{};
        SNDFILE* result = sf_open((mDir / out).c_str(), SFM_READ, &outInfo);
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(sf_get_string(result, SF_STR_TITLE), "Take Five");
        EXPECT_STREQ(sf_get_string(result, SF_STR_ARTIST), "The Band");
        sf_close(result);
    }
}

// ---- Non-finite input ---------------------------------------------------------------------------

// One NaN in a file: counted and reported, the output finite, the same at every block size, and
// different from the clean file's only within a few milliseconds of it.
TEST_F(GroltFiles, ANonFiniteSampleIsCountedAndItsDamageStaysNearIt)
{
    Audio clean = bursts(2, 1.0);
    writeAudio(mDir / "clean.wav", clean);
    const long long at = 12345; // in a loud burst, mid-block for any block size
    Audio damaged = clean;
    damaged.samples[size_t(at * 2)] = NAN;
    damaged.samples[size_t(at * 2 + 1)] = INFINITY;
    writeAudio(mDir / "nan.wav", damaged);

    const Audio reference =
        render({"render", "clean.wav", "clean-out.wav", "--format", "pcm16"}, "clean-out.wav");
    std::vector<float> first;
    for (const char* block : {"512", "65536", "7"})
    {
        SCOPED_TRACE(block);
        const RunResult result =
            grolt({"render", "nan.wav", "out.wav", "--format", "pcm16", "--block", block});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find("  not a number    2 samples of the input (the first at 0.257 s)"),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(lines(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find("nan.wav holds 2 samples that are not numbers or infinite"),
                  std::string::npos);
        const Audio out = readAudio(mDir / "out.wav");
        ASSERT_EQ(out.frames(), clean.frames());
        if (first.empty()) first = out.samples;
        EXPECT_EQ(out.samples, first);
    }
    // Past 5 ms after the bad sample, within a few steps of 16 bits of the clean render.
    const long long settled = at + kRate * 5 / 1000;
    float largest = 0.0f, largestAfter = 0.0f;
    for (size_t i = 0; i < first.size(); ++i)
    {
        const float difference = std::fabs(first[i] - reference.samples[i]);
        largest = std::max(largest, difference);
        if (i / 2 >= size_t(settled)) largestAfter = std::max(largestAfter, difference);
        // The chain's gain for a sample comes from the detector on the next, so in the aligned
        // file the damage may start one sample before the bad one.
        if (i / 2 + 1 < size_t(at))
        {
            ASSERT_EQ(difference, 0.0f) << i;
        }
    }
    EXPECT_GT(largest, 0.0f);
    EXPECT_LE(largestAfter, 4.0f / 32768.0f);
}

// ---- Summary ------------------------------------------------------------------------------------

TEST_F(GroltFiles, SummaryFiguresComeFromTheAudioWhateverTheBlock)
{
    writeAudio(mDir / "in.wav", bursts(2, 1.0));
    std::string reduction;
    for (const char* block : {"32", "512", "4000", "65536"})
    {
        SCOPED_TRACE(block);
        const RunResult result = grolt({"render", "in.wav", "out.wav", "--block", block, "--json"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const size_t from = result.out.find("\"gainReduction\"");
        const size_t to = result.out.find("\"bypassedSeconds\"");
        ASSERT_NE(to, std::string::npos) << result.out;
        const std::string figures = result.out.substr(from, to - from);
        EXPECT_NE(figures.find("largestDB"), std::string::npos) << figures;
        if (reduction.empty()) reduction = figures;
        EXPECT_EQ(figures, reduction);
        EXPECT_GT(jsonNumber(result.out, "pluginSpeed"), jsonNumber(result.out, "wallClockSpeed"));
        EXPECT_GT(jsonNumber(result.out, "averageDB"), 0.5);
    }

    // Bypassed, the plug-in reduces nothing, and the summary says so.
    const RunResult bypassed = grolt({"render", "in.wav", "out.wav", "--set", "MasterBypassID=1"});
    ASSERT_EQ(bypassed.exitCode, 0) << bypassed.err;
    EXPECT_NE(bypassed.out.find("  gain reduction  none: bypassed\n"), std::string::npos) << bypassed.out;
    EXPECT_NE(bypassed.out.find("  speed           "), std::string::npos);
    // Bypassed for the second half: only the first half counts.
    const RunResult half =
        grolt({"render", "in.wav", "out.wav", "--automate", "MasterBypassID=1@0.5", "--json"});
    ASSERT_EQ(half.exitCode, 0) << half.err;
    EXPECT_EQ(jsonNumber(half.out, "bypassedSeconds"), 0.5);

    // A mono file is measured as if heard on two speakers, and the summary says so.
    writeAudio(mDir / "mono.wav", bursts(1, 0.5));
    const RunResult mono = grolt({"render", "mono.wav", "out.wav"});
    EXPECT_NE(mono.out.find(" (mono measured as dual mono)"), std::string::npos) << mono.out;
}

TEST_F(GroltFiles, ATruncatedInputIsRenderedWithAWarning)
{
    writeAudio(mDir / "in.wav", bursts(1, 0.5), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    fs::resize_file(mDir / "in.wav", 44 + 2 * 12000);
    const RunResult result = grolt({"render", "in.wav", "out.wav"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(
        result.err,
        "grolt: warning: in.wav ends before its header says (48000 bytes of samples in its header, 24000 in "
        "the file); what is there was rendered\n");
    EXPECT_EQ(readAudio(mDir / "out.wav").frames(), 12000);
}

// ---- Batches ----------------------------------------------------------------------------------

// A batch writes what single renders write, bit for bit, at any number of jobs, with one line per
// file in the order given; a file that fails is reported and the others are still written.
TEST_F(GroltFiles, BatchesGiveTheSingleRendersBitForBit)
{
    fs::create_directory(mDir / "in");
    const std::vector<std::string> names = {"a.wav", "b.wav", "c.flac", "d.wav"};
    writeAudio(mDir / "in/a.wav", bursts(1, 0.3));
    writeAudio(mDir / "in/b.wav", bursts(2, 0.5, 2.0));
    writeAudio(mDir / "in/c.flac", bursts(2, 0.2), SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    writeAudio(mDir / "in/d.wav", bursts(2, 0.4), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::map<std::string, std::string> single;
    for (const std::string& name : names)
    {
        ASSERT_EQ(grolt({"render", "in/" + name, "single-" + name, "--set", "Ratio=0.8"}).exitCode, 0);
        single[name] = readText(mDir / ("single-" + name));
    }
    for (const char* jobs : {"1", "3", "8"})
    {
        SCOPED_TRACE(jobs);
        const std::string folder = std::string("out") + jobs;
        fs::create_directory(mDir / folder);
        std::vector<std::string> arguments = {"render", "-o", folder, "-j", jobs, "--set", "Ratio=0.8"};
        for (const std::string& name : names)
            arguments.push_back("in/" + name);
        const RunResult result = grolt(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::vector<std::string> summary = lines(result.out);
        ASSERT_EQ(summary.size(), names.size()) << result.out;
        for (size_t i = 0; i < names.size(); ++i)
        {
            EXPECT_EQ(summary[i].rfind("in/" + names[i] + " -> " + folder + "/" + names[i] + ": ", 0), 0u)
                << summary[i];
            EXPECT_TRUE(readText(mDir / folder / names[i]) == single[names[i]]) << names[i];
        }
    }

    // A pattern of names: the extension picks the format as for one file.
    const RunResult named =
        grolt({"render", "-o", "{name}-{ext}.flac", "in/c.flac", "in/d.wav", "--set", "Ratio=0.8"});
    ASSERT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(readAudio(mDir / "c-flac.flac").samples, readAudio(mDir / "single-c.flac").samples);
    EXPECT_EQ(readAudio(mDir / "d-wav.flac").format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    EXPECT_EQ(readAudio(mDir / "d-wav.flac").samples, readAudio(mDir / "single-d.wav").samples);

    grolt::test::writeText(mDir / "in/noise.wav", "not a sound file");
    fs::create_directory(mDir / "mixed");
    const RunResult mixed = grolt(
        {"render", "-o", "mixed", "in/a.wav", "in/noise.wav", "in/b.wav", "--json", "--set", "Ratio=0.8"});
    EXPECT_EQ(mixed.exitCode, 1);
    EXPECT_EQ(mixed.err, "grolt: error: in/noise.wav: cannot read 'in/noise.wav': Format not recognised.\n"
                         "grolt: 1 of 3 failed\n");
    // A JSON array of the two summaries.
    EXPECT_EQ(mixed.out.front(), '[');
    EXPECT_NE(mixed.out.find("\"output\": \"mixed/a.wav\""), std::string::npos) << mixed.out;
    EXPECT_NE(mixed.out.find("},\n{\n  \"input\": \"in/b.wav\""), std::string::npos) << mixed.out;
    EXPECT_TRUE(readText(mDir / "mixed/a.wav") == single["a.wav"]);
    EXPECT_TRUE(readText(mDir / "mixed/b.wav") == single["b.wav"]);
    EXPECT_FALSE(fs::exists(mDir / "mixed/noise.wav"));
}

// ---- Parameters as people type them ------------------------------------------------------------

// Every form of a value that means the same setting gives the same chunk and the same audio, bit
// for bit: units, names and labels in any case, curve numbers and names, switches, and presets.
TEST_F(GroltFiles, ValuesInUnitsAreTheNormalizedValuesTheyName)
{
    writeAudio(mDir / "in.wav", bursts(2, 0.3));
    const auto normalized = [](const char* id, double value)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%s=%.17g", id,
                      grolt::testsupport::PluginUnit(GROLT_BUNDLE_DIR, id)->fromUnit(value));
        return std::string(text);
    };
    struct Case
    {
        std::string typed, normalized;
    };
    const Case cases[] = {
        {"gain=+6dB", "Gain=0.65"},
        {"Vol=-3 dB", "Volume=0.425"},
        {"Attack=0.01s", normalized("Atk", 10.0)},
        {"RLS=120 ms", normalized("Rls", 120.0)},
        {"Mix (dry)=30%", "Mix=0.3"},
        {"hot=25 %", "Hot=0.25"},
        {"Ratio=3", "Ratio=0.2857142857142857"},
        {"ratio=Curve 1", "Ratio=0"},
        {"Link=on", "LinkSw=1"},
        {"harmsw=On", "HSw=1"},
        {"Auto=off", "ASw=0"},
    };
    std::vector<std::string> typed = {"render", "in.wav", "typed.wav", "--save-chunk", "typed.chunk"};
    std::vector<std::string> plain = {"render", "in.wav", "plain.wav", "--save-chunk", "plain.chunk"};
    for (const Case& c : cases)
    {
        typed.insert(typed.end(), {"--set", c.typed});
        plain.insert(plain.end(), {"--set", c.normalized});
    }
    // Timed changes take the same forms.
    typed.insert(typed.end(), {"--automate", "vol=-6dB@0.1", "--edit", "hot=40%@0.2"});
    plain.insert(plain.end(), {"--automate", "Volume=0.35@0.1", "--edit", "Hot=0.4@0.2"});
    ASSERT_EQ(grolt(typed).exitCode, 0) << grolt(typed).err;
    ASSERT_EQ(grolt(plain).exitCode, 0);
    EXPECT_EQ(grolt({"chunk", "typed.chunk"}).out, grolt({"chunk", "plain.chunk"}).out);
    EXPECT_TRUE(readText(mDir / "typed.wav") == readText(mDir / "plain.wav"));

    // The curve by its label; a factory preset as its values.
    EXPECT_EQ(render({"render", "in.wav", "curve.wav", "--set", "ratio=medium"}, "curve.wav").samples,
              render({"render", "in.wav", "three.wav", "--set", "Ratio=#3"}, "three.wav").samples);
    // Plain numbers from 0 to 1 stay normalized, as scripts write them: Ratio=1 is the last curve.
    const RunResult one = grolt({"render", "in.wav", "one.wav", "--set", "Ratio=1"});
    EXPECT_EQ(
        one.err,
        "grolt: warning: Ratio=1 is the normalized 1, curve 8; the first curve is Ratio=curve1 or Ratio=0\n");
    EXPECT_EQ(readAudio(mDir / "one.wav").samples,
              render({"render", "in.wav", "eight.wav", "--set", "Ratio=8"}, "eight.wav").samples);
    std::vector<std::string> presetValues = {"render", "in.wav", "values.wav"};
    const grolt::host::PresetDefinition* smash =
        grolt::testsupport::PluginTable(GROLT_BUNDLE_DIR).findPreset("Drum Smash");
    ASSERT_NE(smash, nullptr);
    for (const auto& [id, value] : smash->values)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%s=%.17g", id.c_str(), value);
        presetValues.insert(presetValues.end(), {"--set", text});
    }
    EXPECT_EQ(render({"render", "in.wav", "preset.wav", "--preset", "Drum Smash"}, "preset.wav").samples,
              render(presetValues, "values.wav").samples);
    const RunResult list = grolt({"preset", "list"});
    EXPECT_EQ(lines(list.out).size(), 4u) << list.out;
    EXPECT_EQ(list.out.rfind("bus-glue ", 0), 0u) << list.out;
}

TEST_F(GroltFiles, InfoOpensWithTheParameterTable)
{
    const RunResult info = grolt({"info"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const std::vector<std::string> text = lines(info.out);
    ASSERT_GE(text.size(), 17u);
    EXPECT_EQ(text[2].rfind("  id              name       unit  range", 0), 0u) << text[2];
    const std::regex gain(R"(^  Gain +Gain +dB +-20\.0 dB to \+20\.0 dB +0\.0 dB +Input gain .*)");
    EXPECT_TRUE(std::regex_match(text[4], gain)) << text[4];
    const std::regex ratio(R"(^  Ratio +Ratio +- +curve 1 to 8 +5 Late, firm +Gain curve.*)");
    EXPECT_TRUE(std::regex_match(text[13], ratio)) << text[13];
    // The internals only when asked for.
    EXPECT_EQ(info.out.find("component 0"), std::string::npos);
    EXPECT_NE(grolt({"info", "--internals"}).out.find("component 0: mono in, mono out"), std::string::npos);
}

// Without audio, the editor's picture is that of an idle plug-in: the same as after silence, with
// no gain-reduction light on.
TEST_F(GroltFiles, TheEditorWithoutAudioShowsAnIdlePlugin)
{
    Audio silence = bursts(2, 0.1, 0.0);
    writeAudio(mDir / "silence.wav", silence);
    ASSERT_EQ(grolt({"editor", "idle.png"}).exitCode, 0);
    ASSERT_EQ(grolt({"editor", "silent.png", "--audio", "silence.wav"}).exitCode, 0);
    EXPECT_TRUE(readText(mDir / "idle.png") == readText(mDir / "silent.png"));
}

TEST_F(GroltFiles, HelpAndVersion)
{
    const RunResult all = grolt({"help"});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    EXPECT_NE(all.out.find("render"), std::string::npos) << all.out;
    const RunResult render = grolt({"help", "render"});
    EXPECT_EQ(render.exitCode, 0) << render.err;
    EXPECT_NE(render.out.find("--no-clobber"), std::string::npos) << render.out;
    EXPECT_EQ(render.out.find("--scale"), std::string::npos) << render.out; // the editor's, not render's
    const RunResult version = grolt({"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_TRUE(std::regex_match(version.out, std::regex("grolt [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
}

// ---- Plot memory ------------------------------------------------------------------------------

TEST(GroltPlot, PointsStayBoundedAndKeepTheLargestLevels)
{
    grolt::tool::PlotData plot;
    const size_t calls = 10 * grolt::tool::kMaxPlotPoints + 7;
    for (size_t i = 0; i < calls; ++i)
    {
        const float level = i == 123457 ? 0.9f : 0.1f;
        const float written = level / 2;
        grolt::tool::addPlotPoint(plot, double(i + 1), {level, 0.0f, 0.2f, 0.3f}, &written);
    }
    EXPECT_LE(plot.times.size(), grolt::tool::kMaxPlotPoints);
    EXPECT_GT(plot.times.size(), grolt::tool::kMaxPlotPoints / 2);
    EXPECT_EQ(plot.taps.size(), plot.times.size());
    EXPECT_EQ(plot.writtenLevel.size(), plot.times.size());
    EXPECT_EQ(plot.times.back(), double(calls));
    EXPECT_TRUE(std::is_sorted(plot.times.begin(), plot.times.end()));
    EXPECT_EQ(std::count_if(plot.taps.begin(), plot.taps.end(), [](const auto& t) { return t[0] == 0.9f; }),
              1);
    EXPECT_EQ(*std::max_element(plot.writtenLevel.begin(), plot.writtenLevel.end()), 0.45f);
}
} // namespace
