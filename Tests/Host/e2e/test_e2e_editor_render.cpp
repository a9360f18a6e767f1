// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The editor during a render: its timer in audio time, scripted gestures and automation at times
// of the file, preset text through the Copy and Paste buttons, and the plot; grolt is run as a
// user runs it, on generated files.
#include "../TestSupport.h"
#include "AudioFiles.h"

#include "EditorSession.h"
#include "Plot.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

namespace
{
using grolt::test::Audio;
using grolt::test::lines;
using grolt::test::readAudio;
using grolt::test::RunResult;
using grolt::test::ScratchDir;
using grolt::test::writeAudio;
using grolt::tool::VolumeRamp;
using grolt::tool::VolumeRequest;

constexpr int kRate = 48000;

// Bursts of a 200 Hz tone at -6 dBFS, 150 ms on and 50 ms off: steady enough that the compressor
// settles, with pauses the level followers must ride through.
Audio bursts(double seconds, int channels = 1)
{
    Audio audio;
    audio.channels = channels;
    audio.sampleRate = kRate;
    const long long frames = std::llround(seconds * kRate);
    for (long long n = 0; n < frames; ++n)
    {
        const double t = double(n) / kRate;
        const double on = std::fmod(t, 0.2) < 0.15 ? 0.5 : 0.0;
        for (int c = 0; c < channels; ++c)
            audio.samples.push_back(float(on * std::sin(2.0 * M_PI * 200.0 * t)));
    }
    return audio;
}

// RMS level in dB of the first channel between two times.
double levelDB(const Audio& audio, double from, double to)
{
    const long long first = std::llround(from * audio.sampleRate);
    const long long last = std::min(audio.frames(), (long long)std::llround(to * audio.sampleRate));
    double sum = 0.0;
    for (long long n = first; n < last; ++n)
    {
        const double x = audio.samples[size_t(n * audio.channels)];
        sum += x * x;
    }
    return 10.0 * std::log10(sum / double(std::max(1ll, last - first)));
}

// An "auto ramp" line of the render's summary: one ramp of the automatic volume.
struct RampLine
{
    double seconds = 0.0;
    int measurement = 0;
    double fromDB = 0.0;
    int steps = 0;
    double toDB = 0.0;
    double endSeconds = 0.0;
    double targetDB = 0.0;
    double target = 0.0; // normalized
};

std::vector<RampLine> rampLines(const std::string& summary)
{
    static const std::regex pattern(
        R"(^  auto ramp +([0-9.]+) s  measurement ([0-9]+): from ([-+0-9.]+) dB, ([0-9]+) steps? to ([-+0-9.]+) dB at ([0-9.]+) s, heading for ([-+0-9.]+) dB \(([0-9.]+)\)$)");
    std::vector<RampLine> found;
    for (const std::string& line : lines(summary))
    {
        std::smatch match;
        if (std::regex_match(line, match, pattern))
            found.push_back({std::stod(match[1]), std::stoi(match[2]), std::stod(match[3]),
                             std::stoi(match[4]), std::stod(match[5]), std::stod(match[6]),
                             std::stod(match[7]), std::stod(match[8])});
    }
    return found;
}

// "ID value" lines of grolt chunk, by identifier.
std::map<std::string, std::string> chunkValues(const std::string& text)
{
    std::map<std::string, std::string> values;
    for (const std::string& line : lines(text))
    {
        const size_t space = line.find(' ');
        if (space != std::string::npos) values[line.substr(0, space)] = line.substr(space + 1);
    }
    return values;
}

class GroltEditorRender : public ::testing::Test
{
protected:
    RunResult grolt(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--plugin", GROLT_BUNDLE_DIR});
        return grolt::test::run(GROLT_EXE, arguments, mDir.path());
    }
    std::map<std::string, std::string> savedValues(const std::string& chunkFile)
    {
        const RunResult decoded = grolt({"chunk", chunkFile});
        EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
        return chunkValues(decoded.out);
    }
    ScratchDir mDir;
};

TEST_F(GroltEditorRender, AutomaticVolumeMeasuresFiveTimesAndRampsAfterAnEdit)
{
    writeAudio(mDir / "in.wav", bursts(5.0));
    const RunResult result = grolt({"render", "in.wav", "out.wav", "--set", "ASw=1", "--edit",
                                    "Gain=0.75@1.0", "--save-chunk", "end.chunk"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("  edit            1.000 s  Gain +10.0 dB (0.7500)\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("  editor          30 ticks a second of audio time, 150 ticks"),
              std::string::npos)
        << result.out;
    // Raising Gain by 0.25 with "Auto" on lowers Volume from its default 0.5 by as much, at once.
    EXPECT_NE(
        result.out.find("  volume          1.000 s  -10.0 dB (0.2500), compensation for Gain=0.75@1.0 (was "
                        "0.0 dB)\n"),
        std::string::npos)
        << result.out;

    // Then the automatic volume: five measurements, each starting a ramp on the 30 Hz timer, one
    // summary line a ramp, every value of the automatic volume in one of them.
    const std::vector<RampLine> ramps = rampLines(result.out);
    ASSERT_EQ(ramps.size(), 5u) << result.out;
    std::smatch values;
    ASSERT_TRUE(
        std::regex_search(result.out, values, std::regex("auto volume     5 measurements, ([0-9]+) values")))
        << result.out;
    int steps = 0;
    for (size_t m = 0; m < ramps.size(); ++m)
    {
        SCOPED_TRACE(m);
        const RampLine& ramp = ramps[m];
        EXPECT_EQ(ramp.measurement, int(m + 1));
        const double ticks = ramp.seconds * 30.0;
        EXPECT_NEAR(ticks, std::round(ticks), 0.02);
        steps += ramp.steps;
        // Up here, as the edit made the output quieter than the input; each from where the last stopped.
        EXPECT_GT(ramp.toDB, ramp.fromDB);
        if (m == 0)
        {
            EXPECT_EQ(ramp.fromDB, -10.0);
        }
        else
        {
            EXPECT_EQ(ramp.fromDB, ramps[m - 1].toDB);
            // Later measurements need a 300 ms window each: nine ticks at 30 Hz.
            EXPECT_NEAR(ramp.seconds - ramps[m - 1].seconds, 9.0 / 30.0, 0.0011);
        }
    }
    // Every value belongs to a ramp: the first answers the first measurement.
    EXPECT_EQ(steps, std::stoi(values[1]));
    // The last ramp runs to its end and lands on the target it named.
    EXPECT_EQ(ramps.back().toDB, ramps.back().targetDB);
    EXPECT_NEAR(std::stod(savedValues("end.chunk").at("Volume")), ramps.back().target, 1e-4);

    // The output follows the input level again, where the compensation alone left it far below.
    const Audio in = readAudio(mDir / "in.wav");
    const Audio out = readAudio(mDir / "out.wav");
    ASSERT_EQ(out.frames(), in.frames());
    const double afterCompensation = levelDB(out, 1.0, ramps[0].seconds) - levelDB(in, 1.0, ramps[0].seconds);
    const double afterSeries = levelDB(out, 3.0, 5.0) - levelDB(in, 3.0, 5.0);
    EXPECT_LT(std::fabs(afterSeries), 2.5) << "after the series";
    EXPECT_GT(std::fabs(afterCompensation), 3.0 * std::fabs(afterSeries))
        << afterCompensation << " dB right after the compensation, " << afterSeries << " dB after the series";
}

// A turn of the wheel is a user's edit as a drag is: with "Auto" on, two notches up on Gain lower
// Volume by as much at once and start a measurement; a Ctrl-notch is the fine step.
TEST_F(GroltEditorRender, WheelTurnsAreUserEdits)
{
    writeAudio(mDir / "in.wav", bursts(1.0));
    const RunResult result =
        grolt({"render", "in.wav", "out.wav", "--set", "ASw=1", "--edit", "Gain=wheel+2@0.2", "--edit",
               "Gain=ctrl-wheel-1@0.5", "--save-chunk", "end.chunk"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("  edit            0.200 s  Gain wheel+2\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("  edit            0.500 s  Gain ctrl-wheel-1\n"), std::string::npos)
        << result.out;
    EXPECT_NE(
        result.out.find("  volume          0.200 s  -8.0 dB (0.3000), compensation for Gain=wheel+2@0.2 (was "
                        "0.0 dB)\n"),
        std::string::npos)
        << result.out;
    const std::vector<RampLine> ramps = rampLines(result.out);
    ASSERT_FALSE(ramps.empty()) << result.out;
    EXPECT_EQ(ramps[0].measurement, 1);
    EXPECT_GT(ramps[0].seconds, 0.2);
    EXPECT_NEAR(std::stod(savedValues("end.chunk").at("Gain")), 0.69, 1e-6);
}

TEST_F(GroltEditorRender, TheEditorOpenWithoutGesturesChangesNoSample)
{
    writeAudio(mDir / "in.wav", bursts(1.0, 2));
    ASSERT_EQ(grolt({"render", "in.wav", "plain.wav", "--set", "ASw=1"}).exitCode, 0);
    // A tick rate that puts ticks between the samples of a block, and a block longer than a tick.
    const RunResult open =
        grolt({"render", "in.wav", "open.wav", "--set", "ASw=1", "--editor-fps", "47.5", "--block", "4096"});
    ASSERT_EQ(open.exitCode, 0) << open.err;
    EXPECT_NE(open.out.find("  editor          47.5 ticks a second of audio time, 48 ticks"),
              std::string::npos)
        << open.out;
    EXPECT_NE(open.out.find("  auto volume     no changes (it answers the user's edits: --edit)\n"),
              std::string::npos)
        << open.out;
    EXPECT_EQ(readAudio(mDir / "open.wav").samples, readAudio(mDir / "plain.wav").samples);
}

TEST_F(GroltEditorRender, AutomationChangesTheOutputFromItsTimeOn)
{
    writeAudio(mDir / "in.wav", bursts(1.0));
    ASSERT_EQ(grolt({"render", "in.wav", "plain.wav", "--block", "4096"}).exitCode, 0);
    const std::vector<float> plain = readAudio(mDir / "plain.wav").samples;
    const long long at = kRate / 2; // 0.5 s, inside a block of 4096
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"--editor-fps", "30"}})
    {
        SCOPED_TRACE(extra.empty() ? "without the editor" : "with the editor open");
        std::vector<std::string> arguments = {"render", "in.wav",     "auto.wav",    "--block",
                                              "4096",   "--automate", "Gain=0.8@0.5"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const RunResult result = grolt(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find("  automation      0.500 s  Gain +12.0 dB (0.8000)"), std::string::npos)
            << result.out;
        const std::vector<float> automated = readAudio(mDir / "auto.wav").samples;
        ASSERT_EQ(automated.size(), plain.size());
        const auto firstDifference =
            std::mismatch(automated.begin(), automated.end(), plain.begin()).first - automated.begin();
        EXPECT_GE(firstDifference, at);
        // The gain acts from the sample the change is due on, not from the next block.
        EXPECT_LT(firstDifference, at + 48);
    }
}

TEST_F(GroltEditorRender, PresetTextCopiedAndPastedRestoresEveryValue)
{
    const RunResult defaults = grolt({"preset", "copy"});
    ASSERT_EQ(defaults.exitCode, 0) << defaults.err;
    const std::vector<std::string> text = lines(defaults.out);
    ASSERT_EQ(text.size(), 5u) << defaults.out;
    EXPECT_EQ(defaults.out.back(), '\n');
    EXPECT_EQ(text[0], "Grolt-S 030001");
    EXPECT_EQ(text[3], "Ratio 0.5000000000 Mix 0.0000000000 Auto 0.0000000000 HarmSw 0.0000000000");
    EXPECT_EQ(text[4], "LinkSw 0.0000000000");
    EXPECT_EQ(text[1].rfind("Gain 0.5000000000 Volume 0.5000000000 ", 0), 0u) << text[1];
    EXPECT_EQ(text[2].rfind("Attack 0.5000000000 Release 0.5000000000 UK 0.0000000000 Hottitude ", 0), 0u)
        << text[2];

    // Every one of the thirteen away from its default.
    const std::vector<std::string> settings = {
        "--set",    "Gain=0.7", "--set",   "Volume=0.6", "--set", "HP=1",  "--set",   "Band=1",  "--set",
        "Atk=0.25", "--set",    "Rls=0.8", "--set",      "UK=1",  "--set", "Hot=0.3", "--set",   "Ratio=0.75",
        "--set",    "Mix=0.4",  "--set",   "ASw=1",      "--set", "HSw=1", "--set",   "LinkSw=1"};
    std::vector<std::string> copy = {"preset", "copy"};
    copy.insert(copy.end(), settings.begin(), settings.end());
    const RunResult copied = grolt(copy);
    ASSERT_EQ(copied.exitCode, 0) << copied.err;
    ASSERT_EQ(lines(copied.out).size(), 5u);
    EXPECT_EQ(lines(copied.out)[0], "Grolt-S 030001");
    grolt::test::writeText(mDir / "preset.txt", copied.out);
    std::string oldText = copied.out;
    oldText.replace(oldText.find("030001"), 6, "020000");
    grolt::test::writeText(mDir / "old.txt", oldText);
    // Every value infinite: read as numbers, they would set every parameter, Auto too, to its
    // maximum.
    const std::string infiniteText = std::regex_replace(copied.out, std::regex(" [01]\\.[0-9]{10}"), " inf");
    ASSERT_EQ(infiniteText.find('.'), std::string::npos) << infiniteText;
    grolt::test::writeText(mDir / "infinite.txt", infiniteText);

    writeAudio(mDir / "in.wav", bursts(0.5));
    std::vector<std::string> reference = {"render", "in.wav", "reference.wav", "--save-chunk",
                                          "reference.chunk"};
    reference.insert(reference.end(), settings.begin(), settings.end());
    ASSERT_EQ(grolt(reference).exitCode, 0);
    ASSERT_EQ(grolt({"render", "in.wav", "default.wav", "--save-chunk", "default.chunk"}).exitCode, 0);

    const RunResult pasted =
        grolt({"render", "in.wav", "pasted.wav", "--paste", "preset.txt", "--save-chunk", "pasted.chunk"});
    ASSERT_EQ(pasted.exitCode, 0) << pasted.err;
    EXPECT_NE(pasted.out.find("  paste           Preset From Clipboard (preset.txt)"), std::string::npos)
        << pasted.out;
    EXPECT_EQ(pasted.err, "");
    EXPECT_EQ(savedValues("pasted.chunk"), savedValues("reference.chunk"));
    EXPECT_NE(savedValues("pasted.chunk"), savedValues("default.chunk"));
    EXPECT_EQ(readAudio(mDir / "pasted.wav").samples, readAudio(mDir / "reference.wav").samples);

    // A text the editor refuses is an error, and nothing is rendered on the default settings.
    for (const std::string name : {"old", "infinite"})
    {
        const RunResult refused = grolt(
            {"render", "in.wav", name + ".wav", "--paste", name + ".txt", "--save-chunk", name + ".chunk"});
        EXPECT_EQ(refused.exitCode, 1) << refused.err;
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, "grolt: error: the editor did not take the preset text of '" + name +
                                   ".txt' (Failed From Clipboard)\n");
        EXPECT_FALSE(std::filesystem::exists(mDir / (name + ".wav")));
        EXPECT_FALSE(std::filesystem::exists(mDir / (name + ".chunk")));
    }
}

TEST_F(GroltEditorRender, PlotIsAPictureOfTheAskedSize)
{
    writeAudio(mDir / "in.wav", bursts(2.0, 2));
    const std::pair<std::vector<std::string>, std::pair<uint32_t, uint32_t>> cases[] = {
        {{"--plot", "plain.png"}, {1200, 600}},
        {{"--plot", "marked.png", "--plot-size", "900x450", "--set", "ASw=1", "--edit", "Gain=0.7@0.5",
          "--automate", "Mix=0.3@1.5"},
         {900, 450}},
        {{"--plot", "large.png", "--plot-size", "2400x1200"}, {2400, 1200}},
    };
    for (const auto& [extra, size] : cases)
    {
        std::vector<std::string> arguments = {"render", "in.wav", "out.wav"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const RunResult result = grolt(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(grolt::test::pngSize(mDir / extra[1]), size) << extra[1];
    }
}

TEST_F(GroltEditorRender, EditorCommandTicksAtTheAskedRate)
{
    writeAudio(mDir / "in.wav", bursts(0.5, 2));
    const RunResult result =
        grolt({"editor", "meters.png", "--audio", "in.wav", "--at", "0.3", "--editor-fps", "60"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(grolt::test::pngSize(mDir / "meters.png").first, 0u);
}

struct ErrorCase
{
    const char* name;
    std::vector<std::string> arguments;
    const char* message; // part of the one error line
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class GroltEditorRenderErrors : public GroltEditorRender, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(GroltEditorRenderErrors, OneLineExitOneAndNothingWritten)
{
    writeAudio(mDir / "in.wav", bursts(0.5));
    const std::vector<std::string> before = mDir.list();
    std::vector<std::string> arguments = GetParam().arguments;
    if (arguments.front() != "editor")
    {
        arguments.insert(arguments.begin(),
                         {"render", "in.wav", "out.wav", "--taps", "taps.txt", "--plot", "p.png"});
    }
    const RunResult result = grolt(arguments);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const std::vector<std::string> errorLines = lines(result.err);
    ASSERT_EQ(errorLines.size(), 1u) << result.err;
    EXPECT_EQ(errorLines[0].rfind("grolt: error: ", 0), 0u) << errorLines[0];
    EXPECT_NE(errorLines[0].find(GetParam().message), std::string::npos) << errorLines[0];
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(mDir.list(), before);
}

const ErrorCase kErrorCases[] = {
    {"EditWithoutTime", {"--edit", "Gain=0.75"}, "--edit wants ID=VALUE@SECONDS"},
    {"AutomateWithoutTime", {"--automate", "Gain=0.75"}, "--automate wants ID=VALUE@SECONDS"},
    {"EditWithoutIdentifier", {"--edit", "=0.75@1"}, "ID=VALUE@SECONDS"},
    {"EditWithoutValue", {"--edit", "Gain@0.2"}, "ID=VALUE@SECONDS"},
    {"EditAtNegativeTime", {"--edit", "Gain=0.75@-0.1"}, "must not be negative"},
    {"AutomateAtNegativeTime", {"--automate", "Mix=0.5@-1"}, "must not be negative"},
    {"EditOfUnknownControl", {"--edit", "Loudness=0.5@0.1"}, "no control 'Loudness'"},
    {"EditOfParameterWithoutControl", {"--edit", "MasterBypassID=1@0.1"}, "no control 'MasterBypassID'"},
    {"AutomateUnknownParameter", {"--automate", "Loudness=0.5@0.1"}, "unknown parameter 'Loudness'"},
    {"AutomateOutOfRange",
     {"--automate", "Gain=+25dB@0.1"},
     "--automate Gain=+25dB@0.1: Gain runs from -20.0 dB"},
    {"EditValueNaN", {"--edit", "Gain=nan@0.1"}, "finite number"},
    {"AutomateValueNaN", {"--automate", "Gain=nan@0.1"}, "finite number"},
    {"AutomateValueInfinite", {"--automate", "Gain=inf@0.1"}, "finite number"},
    {"EditTimeNaN", {"--edit", "Gain=0.5@nan"}, "not a time in seconds"},
    {"EditTimeNotANumber", {"--edit", "Gain=0.5@soon"}, "'soon' is not a time in seconds"},
    {"EditValueNotANumber", {"--edit", "Gain=loud@0.1"}, "'loud' is not a number"},
    {"EditPastTheEnd", {"--edit", "Gain=0.5@0.6"}, "ends at 0.500 s"},
    {"AutomatePastTheEnd", {"--automate", "Gain=0.5@2"}, "ends at 0.500 s"},
    {"EditorFpsZero", {"--editor-fps", "0"}, "--editor-fps must be between"},
    {"EditorFpsTooHigh", {"--editor-fps", "5000"}, "--editor-fps must be between"},
    {"EditorFpsNaN", {"--editor-fps", "nan"}, "--editor-fps"},
    {"PlotSizeMalformed", {"--plot-size", "wide"}, "WIDTHxHEIGHT"},
    {"PlotSizeTooSmall", {"--plot-size", "100x50"}, "the width must be 400 to 8000"},
    {"PasteOfMissingFile", {"--paste", "none.txt"}, "no such file: 'none.txt'"},
    {"EditorCommandFps", {"editor", "e.png", "--editor-fps", "0"}, "--editor-fps must be between"},
    {"AutomateByWheel", {"--automate", "Gain=wheel+1@0.1"}, "the wheel is a user's gesture"},
    {"EditByHalfANotch", {"--edit", "Gain=wheel+0.5@0.1"}, "'wheel+0.5' is no wheel turn"},
    {"EditByWheelWithoutSign", {"--edit", "Gain=wheel2@0.1"}, "is no wheel turn"},
    {"EditByWheelOnAPresetButton", {"--edit", "PR1K=wheel+1@0.1"}, "the control 'PR1K' takes no wheel"},
};

INSTANTIATE_TEST_SUITE_P(GroltEditorRender, GroltEditorRenderErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The host's reading of the automatic volume's requests, from series whose answers are known.
struct RampCase
{
    const char* name;
    std::vector<VolumeRequest> requests;
    std::vector<VolumeRamp> ramps;
};

void PrintTo(const RampCase& c, std::ostream* os)
{
    *os << c.name;
}

VolumeRequest automatic(long long tick, double before, double value)
{
    VolumeRequest request;
    request.tick = tick;
    request.before = before;
    request.value = value;
    return request;
}

// A ramp as the editor runs it: ten steps of a tenth of the way from `from` to `to`, the last one
// cut at the target, for `count` ticks from `tick` on.
std::vector<VolumeRequest> ramp(long long tick, double from, double to, int count)
{
    std::vector<VolumeRequest> requests;
    const double step = (to - from) * 0.1;
    double value = from;
    for (int i = 0; i < count; ++i)
    {
        value = step > 0.0 ? std::min(to, value + step) : std::max(to, value + step);
        // The host applied the last value before the tick; a float parameter rounds it.
        const double before = i == 0 ? from : double(float(requests.back().value));
        requests.push_back(automatic(tick + i, before, value));
    }
    return requests;
}

std::vector<VolumeRequest> join(const std::vector<std::vector<VolumeRequest>>& parts)
{
    std::vector<VolumeRequest> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

VolumeRequest compensation(long long tick, double before, double value)
{
    VolumeRequest request = automatic(tick, before, value);
    request.source = VolumeRequest::Source::Compensation;
    return request;
}

const RampCase kRampCases[] = {
    {"OneRampToItsEnd", ramp(4, 0.3, 0.5, 10), {{0, 10, 0.5}}},
    {"DownwardsRamp", ramp(0, 0.7, 0.4, 10), {{0, 10, 0.4}}},
    // A second measurement nine ticks into the first ramp, with the same target: the step shrinks.
    {"SameTargetMeasuredAgain",
     join({ramp(0, 0.5, 0.6, 9), ramp(9, double(float(0.59)), 0.6, 10)}),
     {{0, 9, 0.6}, {9, 19, 0.6}}},
    // Targets measured 0.6, 0.4, 0.5, 0.5, 0.5: the ramps head for their means.
    {"FiveMeasurements",
     join({ramp(0, 0.5, 0.6, 9), ramp(9, double(float(0.59)), 0.5, 9),
           ramp(18, double(float(0.5081)), 0.5, 9), ramp(27, double(float(0.5007)), 0.5, 9),
           ramp(36, double(float(0.50006)), 0.5, 10)}),
     {{0, 9, 0.6}, {9, 18, 0.5}, {18, 27, 0.5}, {27, 36, 0.5}, {36, 46, 0.5}}},
    // A tick without a request between two runs with the same step: two ramps.
    {"PauseSplits", join({ramp(0, 0.5, 0.6, 3), ramp(4, 0.53, 0.63, 3)}), {{0, 3, 0.6}, {3, 6, 0.63}}},
    // An edit between two ticks starts a new series even where the values would run on.
    {"CompensationSplits",
     join({ramp(0, 0.5, 0.6, 3), {compensation(2, 0.53, 0.43), automatic(3, 0.43, 0.54)}}),
     {{0, 3, 0.6}, {4, 5, 1.53}}},
    // A measurement that finds Volume already right sets it once, without a ramp after it.
    {"NothingToDo", {automatic(7, 0.5, 0.5)}, {{0, 1, 0.5}}},
    // Ten steps that stop a rounding error short of the target take an eleventh.
    {"EleventhStepOntoTheTarget", ramp(0, double(0.3013f), 0.501, 11), {{0, 11, 0.501}}},
    {"LandedThenNewRampNextTick",
     join({ramp(0, 0.3, 0.5, 10), ramp(10, 0.5, 0.7, 2)}),
     {{0, 10, 0.5}, {10, 12, 0.7}}},
    {"NoAutomaticRequests", {compensation(0, 0.5, 0.25)}, {}},
};

class VolumeRamps : public ::testing::TestWithParam<RampCase>
{
};

TEST_P(VolumeRamps, FoundWhereTheyStart)
{
    const std::vector<VolumeRamp> found = grolt::tool::findVolumeRamps(GetParam().requests);
    const std::vector<VolumeRamp>& expected = GetParam().ramps;
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i].first, expected[i].first);
        EXPECT_EQ(found[i].end, expected[i].end);
        EXPECT_NEAR(found[i].target, expected[i].target, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(GroltEditorRender, VolumeRamps, ::testing::ValuesIn(kRampCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LevelFollower, RisesLikeTheMeterTapsAndKeepsTheLargestOfEachBlock)
{
    grolt::tool::LevelFollower follower;
    // One time constant, 1 / (1 - 0.99983) samples, of a steady 0.5 brings it 1 - 1/e of the way.
    const std::vector<float> steady(5882, 0.5f);
    const float risen = follower.follow(steady.data(), 5882, 1);
    EXPECT_NEAR(risen, 0.5 * (1.0 - std::exp(-1.0)), 1e-3);
    // In silence it falls; the block's largest level is that of its first sample.
    const std::vector<float> silence(1000, 0.0f);
    EXPECT_NEAR(follower.follow(silence.data(), 1000, 1), risen * 0.99983, 1e-6);
    EXPECT_LT(follower.follow(silence.data(), 1000, 1), risen * 0.9);

    // With a stride of two it follows the left channel of a stereo block only.
    grolt::tool::LevelFollower mono, left;
    const std::vector<float> ones(100, 1.0f);
    std::vector<float> pairs;
    for (int i = 0; i < 100; ++i)
        pairs.insert(pairs.end(), {1.0f, -8.0f});
    EXPECT_EQ(left.follow(pairs.data(), 100, 2), mono.follow(ones.data(), 100, 1));
}
} // namespace
