// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// grolt render: a sound file (or the built-in demo) through the plug-in, block by
// block, with the host applying the settings before the first block. With the editor
// open, the render also plays the editor's timer and the user's scripted gestures in
// audio time, and pastes a preset text through the editor before the first block.
#include "Alignment.h"
#include "AudioOutput.h"
#include "AudioTime.h"
#include "Codec.h"
#include "Commands.h"
#include "Demo.h"
#include "EditorSession.h"
#include "Errors.h"
#include "JsonWriter.h"
#include "Meters.h"
#include "OutputFile.h"
#include "Pipeline.h"
#include "Plot.h"
#include "PluginLoader.h"
#include "Resample.h"
#include "Settings.h"
#include "SoundInput.h"
#include "StandardInput.h"

#include "grolt/host/Chunk.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Latency.h"
#include "grolt/host/Module.h"
#include "grolt/host/ParameterTable.h"
#include "grolt/host/Result.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace grolt::tool
{
namespace
{
using namespace grolt::host;

constexpr long long kMaxBlock = 65536;
// Files shorter than this finish before a progress bar would be worth reading.
constexpr double kProgressThresholdSeconds = 4.0;
// No preset text is longer; a file that is, is not one (and /dev/zero never ends).
constexpr size_t kMaxPresetTextBytes = 64 * 1024;
// The stretch of audio each gain-reduction figure of the summary covers.
constexpr double kMeterGridSeconds = 0.01;

// Lets a unique_ptr own a C stream, so that it is closed when an exception leaves the function.
// The result of fclose is dropped here; where it matters, as for the taps file, the caller
// releases the pointer and closes the stream itself.
struct FileCloser
{
    void operator()(std::FILE* file) const
    {
        if (file) std::fclose(file);
    }
};

// Where the samples come from: a sound file, read as it goes, or the demo.
class Source
{
public:
    virtual ~Source() = default;
    virtual long long read(float* interleaved, long long frames) = 0;
    // The file's text tags, for the output; none for generated sound.
    virtual SNDFILE* tags() { return nullptr; }
    int channels = 0;
    int format = 0; // libsndfile's, 0 for generated sound
    // When the file is shorter than its header says: what the header promised and what is there.
    std::string truncation;
    int sampleRate = 0;
    long long frames = 0;
    // What the header said, even of a pipe, whose header may not know.
    long long promised = 0;
    bool standardInput = false;
    std::string name;
};

class FileSource final : public Source
{
public:
    explicit FileSource(const std::filesystem::path& path)
    {
        SF_INFO info{};
        if (isStandardStream(path))
        {
            name = "standard input";
            standardInput = true;
            if (isatty(STDIN_FILENO))
                throw BadInput("standard input is a terminal; send grolt a file or a program's output");
            const StandardInput input = prepareStandardInput();
            mFile.reset(sf_open_fd(input.descriptor, SFM_READ, &info, input.spooled ? SF_TRUE : SF_FALSE));
            if (!mFile)
            {
                const std::string failure = soundOpenFailure(path);
                if (input.spooled) ::close(input.descriptor);
                throw BadInput(failure);
            }
            // Read as it comes, a header's length is what the writer hoped, not what will come.
            mPipe = input.pipe;
        }
        else
        {
            name = path.string();
            std::error_code error;
            if (!std::filesystem::exists(path, error))
                throw BadInput("no such file: '" + path.string() + "'");
            if (std::filesystem::is_directory(path, error))
                throw BadInput("'" + path.string() + "' is a folder, not a sound file");
            mFile.reset(sf_open(path.c_str(), SFM_READ, &info));
            if (!mFile) throw BadInput(soundOpenFailure(path));
        }
        channels = info.channels;
        sampleRate = info.samplerate;
        frames = info.frames;
        promised = info.frames;
        format = info.format;
        if (mPipe) frames = 0;
        truncation = mPipe ? std::string() : findTruncation();
    }
    SNDFILE* tags() override { return mFile.get(); }
    long long read(float* interleaved, long long count) override
    {
        const sf_count_t got = sf_readf_float(mFile.get(), interleaved, count);
        if (got < count && sf_error(mFile.get()) != SF_ERR_NO_ERROR)
            throw BadInput("cannot read '" + name + "': " + sf_strerror(mFile.get()));
        return got;
    }

private:
    // libsndfile reads a file cut short up to its end and notes the sizes in its log, as
    // "data : 96000 (should be 20000)": the header's byte count, then what the file holds.
    std::string findTruncation()
    {
        char log[4096] = {};
        sf_command(mFile.get(), SFC_GET_LOG_INFO, log, sizeof log);
        // The names of the sample chunk in WAV and in AIFF files. A log with neither gives an
        // empty string, which means no truncation is reported.
        for (const char* chunk : {"data : ", "SSND : "})
        {
            const char* at = std::strstr(log, chunk);
            if (!at) continue;
            long long promised = 0, held = 0;
            // Both numbers must be found, so an intact file's line, which has no bracketed part,
            // does not match. The line quoted above gives promised 96000 and held 20000, hence
            // "96000 bytes of samples in its header, 20000 in the file". A file that holds more
            // than promised is not reported.
            if (std::sscanf(at + std::strlen(chunk), "%lld (should be %lld)", &promised, &held) == 2 &&
                held < promised)
                return std::to_string(promised) + " bytes of samples in its header, " + std::to_string(held) +
                       " in the file";
        }
        return {};
    }

    SndFile mFile;
    bool mPipe = false;
};

// The sidechain's file, read along with the input into the instance's sidechain buffers: a mono key
// feeds every channel, a stereo key on a mono input its two channels' mean; past its end the key is
// silence, and a sample that is not finite counts as silence too (the key only steers the gain).
class KeySource
{
public:
    KeySource(const std::filesystem::path& path, const Source& input) : mFile(checked(path))
    {
        if (mFile.channels != 1 && mFile.channels != 2)
            throw BadInput("--sidechain '" + mFile.name + "' has " + std::to_string(mFile.channels) +
                           " channels; a key is mono or stereo");
        if (mFile.sampleRate != input.sampleRate)
            throw BadInput("--sidechain '" + mFile.name + "' is at " + std::to_string(mFile.sampleRate) +
                           " Hz and the input at " + std::to_string(input.sampleRate) +
                           " Hz; the key must have the input's rate");
    }

    void read(Instance& instance, long long frames)
    {
        mBuffer.resize(size_t(frames) * size_t(mFile.channels));
        const long long got = mEnded ? 0 : mFile.read(mBuffer.data(), frames);
        if (got < frames) mEnded = true;
        const int keyChannels = mFile.channels;
        for (int c = 0; c < instance.inputChannels(); ++c)
        {
            float* const key = instance.sideChainInput(c);
            for (long long i = 0; i < frames; ++i)
            {
                float v = 0.0f;
                if (i < got)
                {
                    const float* const frame = mBuffer.data() + size_t(i) * size_t(keyChannels);
                    v = keyChannels == 1 || instance.inputChannels() == 2 ? frame[keyChannels == 1 ? 0 : c]
                                                                          : (frame[0] + frame[1]) * 0.5f;
                }
                key[i] = std::isfinite(v) ? v : 0.0f;
            }
        }
    }

private:
    static const std::filesystem::path& checked(const std::filesystem::path& path)
    {
        if (isStandardStream(path)) throw BadInput("--sidechain reads a file, not standard input");
        return path;
    }

    FileSource mFile;
    std::vector<float> mBuffer;
    bool mEnded = false;
};

// Serves the generated program from memory through the same interface as a file, so the render
// loop needs no special case. It leaves format at 0 and has no tags.
class DemoSource final : public Source
{
public:
    DemoSource() : mProgram(makeDemoProgram())
    {
        channels = mProgram.channels;
        sampleRate = mProgram.sampleRate;
        frames = mProgram.frames();
        name = "the built-in demo";
    }
    long long read(float* interleaved, long long count) override
    {
        // Cut to what is left: with 100 frames remaining and 512 asked for, 100 are copied. At the
        // end n is 0, which tells the reader that the source is exhausted.
        const long long n = std::min(count, frames - mPosition);
        std::copy_n(mProgram.interleaved.begin() + mPosition * channels, n * channels, interleaved);
        mPosition += n;
        return n;
    }

private:
    DemoProgram mProgram;
    // Counted in frames, so it is multiplied by the channel count to index the interleaved
    // samples.
    long long mPosition = 0;
};

// One line of levels: "peak -1.00 dBFS, true peak -0.52 dBTP, loudness -14.2 LUFS, range 5.1 LU".
std::string levelsText(double peak, const Levels& levels)
{
    return "peak " + peakText(peak) + ", true peak " + peakText(levels.truePeak, "dBTP") + ", " +
           loudnessText(levels) + ", " + rangeText(levels);
}

// Formats a linear peak: 1.0 gives "0.00" and 0.5 gives "-6.02". The negated comparison sends NaN
// to "-inf" as well, together with zero and negative values, so log10 gets positive input.
std::string decibels(double linear)
{
    if (!(linear > 0.0)) return "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 20.0 * std::log10(linear));
    return text;
}

// Draws a bar on standard error that overwrites itself on one line. The destructor wipes it, so
// when an exception ends the render its message does not land behind a half-drawn bar.
class Progress
{
public:
    Progress(bool enabled, long long totalFrames, int sampleRate)
        : mEnabled(enabled && totalFrames > 0), mTotal(totalFrames), mRate(sampleRate)
    {
    }
    ~Progress() { clear(); }
    void update(long long done)
    {
        if (!mEnabled) return;
        // The division needs a total above zero, which mEnabled guarantees. The cap covers a
        // source that delivers more frames than it announced.
        const int percent = int(std::min<long long>(100, done * 100 / mTotal));
        // Redraws only when the whole percentage has changed, so small blocks do not flood the
        // terminal. At 50 percent, 15 of the 30 places are filled.
        if (percent == mLastPercent) return;
        mLastPercent = percent;
        constexpr int kWidth = 30;
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\rrendering [%.*s%.*s] %3d%%  %.1f / %.1f s", filled,
                     "##############################", kWidth - filled, "..............................",
                     percent, double(done) / mRate, double(mTotal) / mRate);
        std::fflush(stderr);
        mShown = true;
    }
    // Returns to the start of the line and erases to its end. mShown makes a second call do
    // nothing, which matters because renderOne calls this before the summary and the destructor
    // calls it again.
    void clear()
    {
        if (mShown) std::fprintf(stderr, "\r\033[K");
        mShown = false;
    }

private:
    bool mEnabled;
    long long mTotal;
    int mRate;
    // Starts at a value no percentage can have, so that 0% is drawn too.
    int mLastPercent = -1;
    bool mShown = false;
};

// One channel's gain reduction over the render, from the taps of every stretch of the meter
// grid: the largest, and the average of each stretch's largest weighted by its length. The taps
// keep the largest value of a process call and no call crosses the grid, so both figures are the
// same whatever the block size. Stretches while the plug-in is bypassed do not count.
struct GainReductionMeter
{
    // Index into the span that Instance::taps() returns, not into the list of meters kept here.
    int tap = 0;
    std::string name;
    // Any finite first stretch replaces this. The value reaches the summary only if some frames
    // were not bypassed, so minus infinity is not printed.
    double largest = -HUGE_VAL;
    // Decibels times frames, summed over the stretches; the summary divides it by the number of
    // frames that were not bypassed.
    double weightedSum = 0.0;
    float stretchLargest = 0.0f; // of the stretch under way
};
} // namespace

// "a/song.flac" gives "a/song-grolt.flac", and "a/song" without an extension gives
// "a/song-grolt.wav". A standard stream comes back unchanged, so a render that reads from a pipe
// writes to one by default.
std::filesystem::path defaultOutputFor(const std::filesystem::path& input)
{
    if (isStandardStream(input)) return input;
    std::filesystem::path output = input;
    const std::string extension = input.extension().empty() ? ".wav" : input.extension().string();
    output.replace_filename(input.stem().string() + "-grolt" + extension);
    return output;
}

// The condition is written as a negated range so that NaN, which fails both comparisons, is
// refused too.
void checkEditorFps(double fps)
{
    if (!(fps >= kMinEditorFps && fps <= kMaxEditorFps))
        throw BadInput("--editor-fps must be between 0.1 and 1000 ticks a second");
}

std::vector<std::byte> readCheckedChunk(const std::filesystem::path& path)
{
    try
    {
        return readCheckedChunkFile(path);
    }
    catch (const HostError& error)
    {
        const std::string what = error.what();
        if (what.rfind("'" + path.string() + "'", 0) == 0) throw BadInput(what);
        throw BadInput("'" + path.string() + "': " + what);
    }
}

namespace
{
// Returns the text without one trailing line feed; further ones stay. The size limit is tested
// while reading and not from the file's size, because a device or pipe has no useful size.
std::string readPresetFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error)) throw BadInput("no such file: '" + path.string() + "'");
    if (std::filesystem::is_directory(path, error))
        throw BadInput("'" + path.string() + "' is a folder, not a preset text");
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw BadInput("cannot read '" + path.string() + "'");
    std::string text;
    char buffer[4096];
    // The limit is tested after each piece of 4096 bytes. An endless file stops at the 17th piece,
    // with 69632 bytes held, since 16 pieces are exactly 65536 and still allowed.
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
    {
        text.append(buffer, got);
        if (text.size() > kMaxPresetTextBytes)
            throw BadInput("'" + path.string() + "' is not a preset text: longer than " +
                           std::to_string(kMaxPresetTextBytes / 1024) + " kB");
    }
    // fread returns 0 at the end of the file and on an error alike, so the stream has to be asked
    // which it was.
    if (std::ferror(file.get())) throw BadInput("cannot read '" + path.string() + "'");
    // grolt preset copy ends the text with a line feed the clipboard never had.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// What the editor's value display said about the paste.
std::string pasteAnswer(EditorSession& editor)
{
    // Matches the exact display texts, so the caller must have delivered the editor's updates
    // first. Finding neither is a ProcessingFailure rather than BadInput, because it says nothing
    // about the user's text.
    for (const std::string& text : editor.texts())
        if (text == "Preset From Clipboard" || text == "Failed From Clipboard") return text;
    throw ProcessingFailure("the editor showed no answer to the paste");
}

// Four decimals, for the lines of the summary; the plot's labels use shortValue with two to stay
// narrow.
std::string valueText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// A parameter's value as a person reads it: in its unit, where the table knows one.
std::string unitText(const host::ParameterTable& table, const std::string& id, double normalized)
{
    const host::ParameterUnit* unit = table.find(id);
    return unit ? unit->formatNormalized(normalized) : valueText(normalized);
}

// The same with the normalized value beside it, for scripts that set it back.
std::string unitAndValueText(const host::ParameterTable& table, const std::string& id, double normalized)
{
    const host::ParameterUnit* unit = table.find(id);
    return unit ? unit->formatNormalized(normalized) + " (" + valueText(normalized) + ")"
                : valueText(normalized);
}

// The editor's volume changes: each compensation for an edit on a line, and each ramp of the
// automatic volume as one line from where it started to where it heads, not one a step.
void printVolumeRequests(std::FILE* out, const host::ParameterTable& table,
                         const std::vector<VolumeRequest>& requests, long long ticks, double fps)
{
    const std::string volumeId = table.command("auto-volume");
    std::fprintf(out, "  editor          %g ticks a second of audio time, %lld tick%s\n", fps, ticks,
                 ticks == 1 ? "" : "s");
    const std::vector<VolumeRamp> ramps = findVolumeRamps(requests);
    size_t nextRamp = 0;
    size_t automatic = 0;
    const VolumeRequest* last = nullptr;
    for (size_t i = 0; i < requests.size(); ++i)
    {
        const VolumeRequest& request = requests[i];
        if (request.source == VolumeRequest::Source::Compensation)
        {
            std::fprintf(out, "  volume          %.3f s  %s, compensation for %s (was %s)\n", request.seconds,
                         unitAndValueText(table, volumeId, request.value).c_str(), request.cause.c_str(),
                         unitText(table, volumeId, request.before).c_str());
            continue;
        }
        ++automatic;
        last = &request;
        if (nextRamp < ramps.size() && ramps[nextRamp].first == i)
        {
            const VolumeRamp& ramp = ramps[nextRamp];
            const VolumeRequest& end = requests[ramp.end - 1];
            std::fprintf(out,
                         "  auto ramp       %.3f s  measurement %zu: from %s, %zu step%s to %s at %.3f s, "
                         "heading for %s\n",
                         request.seconds, nextRamp + 1, unitText(table, volumeId, request.before).c_str(),
                         ramp.end - ramp.first, ramp.end - ramp.first == 1 ? "" : "s",
                         unitText(table, volumeId, end.value).c_str(), end.seconds,
                         unitAndValueText(table, volumeId, ramp.target).c_str());
            ++nextRamp;
        }
    }
    if (last)
        std::fprintf(out, "  auto volume     %zu measurement%s, %zu value%s, the last %s at %.3f s\n",
                     ramps.size(), ramps.size() == 1 ? "" : "s", automatic, automatic == 1 ? "" : "s",
                     unitAndValueText(table, volumeId, last->value).c_str(), last->seconds);
    else
        std::fprintf(out, "  auto volume     no changes (it answers the user's edits: --edit)\n");
}

std::vector<PlotMarker> plotMarkers(const host::ParameterTable& table,
                                    const std::vector<TimedChange>& changes,
                                    const std::vector<VolumeRequest>& requests)
{
    const std::string volumeId = table.command("auto-volume");
    std::vector<PlotMarker> markers;
    for (const TimedChange& change : changes)
        markers.push_back(
            {change.kind == TimedChange::Kind::Edit ? PlotMarker::Kind::Edit : PlotMarker::Kind::Automation,
             change.seconds,
             change.id + " " +
                 (change.notches != 0.0 ? change.valueText : unitText(table, change.id, change.value))});
    const std::vector<VolumeRamp> ramps = findVolumeRamps(requests);
    for (size_t i = 0; i < requests.size(); ++i)
    {
        const VolumeRequest& request = requests[i];
        if (request.source == VolumeRequest::Source::Compensation)
        {
            markers.push_back({PlotMarker::Kind::Compensation, request.seconds,
                               "Volume " + unitText(table, volumeId, request.value)});
            continue;
        }
        const auto ramp =
            std::find_if(ramps.begin(), ramps.end(), [i](const VolumeRamp& r) { return r.first == i; });
        if (ramp != ramps.end())
            markers.push_back({PlotMarker::Kind::Measurement, request.seconds,
                               "auto " + std::to_string(ramp - ramps.begin() + 1) + " \xE2\x86\x92 " +
                                   unitText(table, volumeId, ramp->target)});
        else
            markers.push_back({PlotMarker::Kind::AutomaticVolume, request.seconds, {}});
    }
    return markers;
}
// What one render did, for the summary.
struct Summary
{
    std::string input, output;
    OutputFormat format;
    double seconds = 0.0;
    int sampleRate = 0;
    int channels = 0;
    double inPeak = 0.0, outPeak = 0.0;
    Levels in, out; // of what the files hold
    // Where the output's levels were measured: the file, or the lossy encoder's input.
    std::string measured;
    long long clipped = 0;
    long long nonFinite = 0;
    double firstNonFinite = 0.0;
    long long outNonFinite = 0;
    struct Reduction
    {
        std::string name;
        double largest = 0.0, average = 0.0;
    };
    std::vector<Reduction> reduction; // empty: bypassed throughout, or no reduction meter
    double bypassedSeconds = 0.0;
    std::optional<std::string> paste;
    std::vector<std::pair<std::string, std::string>> settings; // name, value in its unit
    int latency = 0;
    bool aligned = false;
    double pluginSpeed = 0.0, wallSpeed = 0.0;
    std::vector<std::string> warnings;
};

// Like decibels, but gives no value instead of the text "-inf", since a JSON number cannot hold an
// infinity.
std::optional<double> peakDecibels(double linear)
{
    if (!(linear > 0.0)) return std::nullopt;
    return 20.0 * std::log10(linear);
}

void writeJson(std::FILE* out, const Summary& s)
{
    JsonWriter json;
    const auto number = [&](std::optional<double> value) -> JsonWriter&
    { return value ? json.value(*value) : json.value(std::numeric_limits<double>::quiet_NaN()); };
    json.beginObject();
    json.key("input").value(s.input);
    json.key("output").value(s.output);
    json.key("format").value(s.format.name);
    json.key("encoding").value(s.format.encoding);
    json.key("seconds").value(s.seconds);
    json.key("sampleRate").value(s.sampleRate);
    json.key("channels").value(s.channels);
    // A mono file is measured as heard on both speakers.
    json.key("dualMono").value(s.channels == 1);
    json.key("inputPeakDBFS");
    number(peakDecibels(s.inPeak));
    json.key("inputTruePeakDBTP");
    number(peakDecibels(s.in.truePeak));
    json.key("inputLoudnessLUFS");
    number(s.in.loudness);
    json.key("inputLoudnessRangeLU");
    number(s.in.range);
    json.key("outputPeakDBFS");
    number(peakDecibels(s.outPeak));
    json.key("outputTruePeakDBTP");
    number(peakDecibels(s.out.truePeak));
    json.key("outputLoudnessLUFS");
    number(s.out.loudness);
    json.key("outputLoudnessRangeLU");
    number(s.out.range);
    json.key("outputMeasured").value(s.measured);
    json.key("clippedSamples").value(int64_t(s.clipped));
    json.key("nonFiniteInputSamples").value(int64_t(s.nonFinite));
    json.key("firstNonFiniteSeconds");
    number(s.nonFinite > 0 ? std::optional<double>(s.firstNonFinite) : std::nullopt);
    json.key("gainReduction").beginArray();
    for (const Summary::Reduction& r : s.reduction)
        json.beginObject()
            .key("meter")
            .value(r.name)
            .key("largestDB")
            .value(r.largest)
            .key("averageDB")
            .value(r.average)
            .endObject();
    json.endArray();
    json.key("bypassedSeconds").value(s.bypassedSeconds);
    json.key("settings").beginObject();
    for (const auto& [name, value] : s.settings)
        json.key(name).value(value);
    json.endObject();
    json.key("latencyFrames").value(s.latency);
    json.key("latencyRemoved").value(s.aligned);
    json.key("pluginSpeed").value(s.pluginSpeed);
    json.key("wallClockSpeed").value(s.wallSpeed);
    json.key("warnings").beginArray();
    for (const std::string& warning : s.warnings)
        json.value(warning);
    json.endArray();
    json.endObject();
    std::fputs(json.text().c_str(), out);
    std::fflush(out);
}

// The batch's line for one file.
void writeLine(const Summary& s)
{
    char reduction[64] = "no gain reduction";
    if (!s.reduction.empty())
    {
        double largest = 0.0, average = 0.0;
        for (const Summary::Reduction& r : s.reduction)
        {
            largest = std::max(largest, r.largest);
            average = std::max(average, r.average);
        }
        std::snprintf(reduction, sizeof reduction, "reduction largest %.1f dB, average %.1f dB", largest,
                      average);
    }
    else if (s.bypassedSeconds > 0.0)
        std::snprintf(reduction, sizeof reduction, "bypassed");
    std::printf(
        "%s -> %s: %.3f s, peak %s dBFS, %s, %s, %.0fx real time%s\n", s.input.c_str(), s.output.c_str(),
        s.seconds, decibels(s.outPeak).c_str(), loudnessText(s.out).c_str(), reduction, s.wallSpeed,
        s.warnings.empty()
            ? ""
            : (", " + std::to_string(s.warnings.size()) + " warning" + (s.warnings.size() == 1 ? "" : "s"))
                  .c_str());
    std::fflush(stdout);
}

// Adds an "s" for every count but one: "0 samples", "1 sample", "2 samples".
std::string plural(long long count, const char* word)
{
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

constexpr const char* kBypassId = "MasterBypassID";

// Every parameter as the render starts, in its unit ("Gain", "+8.0 dB"); the bypass as the host's.
std::vector<std::pair<std::string, std::string>> settingsInUnits(const Instance& instance,
                                                                 const host::BypassFade& fade)
{
    std::vector<std::pair<std::string, std::string>> settings;
    for (const ParameterInfo& parameter : instance.parameterList())
    {
        const double value =
            parameter.id == kBypassId ? (fade.bypassed() ? 1.0 : 0.0) : instance.parameterValue(parameter.id);
        const host::ParameterUnit* unit = parameter.unit;
        settings.emplace_back(unit ? std::string(unit->name) : parameter.id,
                              unit ? unit->formatNormalized(value) : valueText(value));
    }
    return settings;
}

// The first line of a taps file: each column's name and unit, the taps as the plug-in reports
// them (a gain reduction in dB divided by 32, a level as a linear peak, 1 for 0 dBFS).
std::string tapsHeader(const EffectDescription& effect, const Controller& controller)
{
    std::string header = "# block";
    for (int tap = 0; tap < controller.meterCount(); ++tap)
    {
        const MeterDescription* meter = effect.meter(controller.meterID(tap));
        const bool gain =
            meter && findProperty(meter->properties, AAX_eProperty_Meter_Type) == AAX_eMeterType_CLGain;
        std::string name = meter ? meter->name : fourCCText(controller.meterID(tap));
        std::replace(name.begin(), name.end(), ' ', '_');
        header += " " + name + (gain ? "[dB/32]" : "[linear]");
    }
    return header + "\n";
}

// The host bypasses, not the chain: a bypass set before the render (by --set, a preset, a chunk
// or a paste) starts the render on the delayed dry signal, and the chain's own switch goes back
// off so that it keeps running. Returns whether the effect has a bypass.
bool takeOverBypass(Instance& instance, EditorSession* editor, host::BypassFade& fade)
{
    const bool hasBypass = instance.parameterInfo(kBypassId).has_value();
    const bool bypassed = hasBypass && instance.parameterValue(kBypassId) > 0.5;
    fade.jumpTo(bypassed);
    if (!bypassed) return hasBypass;
    instance.automate(kBypassId, 0.0);
    instance.applyPendingRequests();
    if (editor) editor->deliverUpdates();
    return hasBypass;
}

// After the input's end, silence through the chain brings out what it still holds. Outside the
// audio timeline: no editor tick or change falls in it, and no taps line or plot point is made of it.
void flushTail(Instance& instance, long long frames, std::vector<float>& inBuffer,
               const std::function<void(long long)>& done)
{
    const int channels = instance.inputChannels();
    for (long long start = 0; start < frames;)
    {
        const long long call = std::min<long long>(frames - start, instance.maxBlockSize());
        std::fill_n(inBuffer.begin(), call * channels, 0.0f);
        for (int c = 0; c < channels; ++c)
        {
            std::fill_n(instance.input(c), call, 0.0f);
            // A key past the input's end is silence too.
            if (instance.sideChainConnected()) std::fill_n(instance.sideChainInput(c), call, 0.0f);
        }
        instance.process(int32_t(call));
        done(call);
        start += call;
    }
}

// The output's rate: --rate, or the input's, or the nearest a lossy format takes.
int chooseOutputRate(const std::filesystem::path& out, bool stream, const RenderOptions& options,
                     const Source& source)
{
    // The container and codec, with a rate every format takes.
    const OutputFormat probe =
        chooseOutputFormat(out, stream, options.format, source.format, source.channels, 48000, 0);
    if (!options.rate) return rateTheFormatTakes(probe.container, probe.subtype, source.sampleRate);
    const int rate = *options.rate;
    // The rates a file of grolt's may have; the plug-in keeps the input's.
    constexpr int kMinFileRate = 8000, kMaxFileRate = 384000;
    if (rate < kMinFileRate || rate > kMaxFileRate)
        throw BadInput("--rate " + std::to_string(rate) + ": grolt writes 8000 to 384000 Hz");
    if (const int nearest = rateTheFormatTakes(probe.container, probe.subtype, rate); nearest != rate)
        throw BadInput("--rate " + std::to_string(rate) + ": " + probe.name + " takes no " +
                       std::to_string(rate) + " Hz; the nearest it takes is " + std::to_string(nearest) +
                       " Hz");
    return rate;
}

long long convertedFrames(long long frames, int fromRate, int toRate)
{
    return (long long)std::ceil(double(frames) * double(toRate) / double(fromRate));
}

// What the written output lost of the input's metadata, as one warning; empty when nothing.
std::string lostMetadata(const Metadata& wanted, const OutputPlan& plan, const OutputFormat& format)
{
    std::vector<std::string> lost;
    if (plan.stream)
        lost = allMetadata(wanted);
    else if (const std::optional<Metadata> written = readMetadataOf(plan.target.string()))
        lost = droppedMetadata(wanted, *written);
    if (lost.empty()) return {};
    std::string list;
    for (size_t i = 0; i < lost.size(); ++i)
        list += (i == 0 ? "" : i + 1 == lost.size() ? " and " : ", ") + lost[i];
    const std::string name = plan.standardOutput ? "standard output" : plan.name.string();
    if (plan.stream)
        return name + " is written as a stream, which carries no metadata: " + list + " of the input dropped";
    return name + ": " + format.name + " cannot hold " + list + " of the input; dropped";
}

std::string latencyText(const AlignedOutput& aligned, int sampleRate)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s (%.3f ms), %s", plural(aligned.latency(), "sample").c_str(),
                  1000.0 * aligned.latency() / sampleRate,
                  aligned.aligned() ? "taken off the front and the tail flushed through: OUT lines up with IN"
                                    : "left in OUT (--raw-latency)");
    return text;
}

// Text is for a single render, Line for each file of a batch, and Json for either when asked for.
enum class SummaryForm
{
    Text,
    Json,
    Line
};

// A render in stages, each on what the one before it made: the plan (the options checked and
// every output named, before any file is made), the input opened, the plug-in set up, the
// outputs opened under temporary names, the run, the outputs finished and named, and the
// summary measured and reported.

// What the options ask for, checked, and where each output goes; nothing is opened yet.
struct RenderPlan
{
    int block = 0;
    // Automation first: at the same time, the lane's value is there before the user's gesture.
    std::vector<TimedChange> changes;
    double fps = 0.0;
    // Asked for by --edit or --editor-fps; "Auto" on asks for it too, once the settings are in.
    bool editorDuringRender = false;
    PlotSize plotSize;
    std::filesystem::path outPath;
    // OUT first, then those of --taps, --save-chunk and --plot that were asked for.
    std::vector<std::pair<std::string, OutputPlan>> outputs;
    // With an output on standard output, the summary goes to standard error.
    std::FILE* report = stdout;
    std::optional<std::string> presetText;

    const OutputPlan& audio() const { return outputs.front().second; }
};

// What needs no file: the block size, the settings, the timed changes, the editor's rate and
// the plot's size.
RenderPlan checkOptions(const RenderOptions& options)
{
    if (options.blockSize < 1 || options.blockSize > kMaxBlock)
        throw BadInput("--block must be between 1 and 65536 samples, not " +
                       std::to_string(options.blockSize));
    RenderPlan plan;
    plan.block = int(options.blockSize);
    for (const std::string& setting : options.settings)
        splitSetting(setting);
    for (const std::string& text : options.automations)
        plan.changes.push_back(parseTimedChange(text, TimedChange::Kind::Automation));
    for (const std::string& text : options.edits)
        plan.changes.push_back(parseTimedChange(text, TimedChange::Kind::Edit));
    plan.fps = options.editorFps.value_or(kDefaultEditorFps);
    checkEditorFps(plan.fps);
    plan.editorDuringRender = options.editorFps || !options.edits.empty();
    plan.plotSize = parsePlotSize(options.plotSize);
    return plan;
}

// Where each output goes, and that none of them is an input or another output; then the preset
// text, the one input read whole.
void planOutputs(RenderPlan& plan, const RenderOptions& options)
{
    plan.outPath = options.output  ? *options.output
                   : options.input ? defaultOutputFor(*options.input)
                                   : std::filesystem::path("grolt-demo.wav");
    NamedInputs inputs;
    addInput(inputs, "the input", options.input);
    addInput(inputs, "--load-chunk", options.loadChunk);
    addInput(inputs, "--sidechain", options.sidechain);
    addInput(inputs, "--paste", options.paste);
    plan.outputs.emplace_back("OUT", planOutput(plan.outPath, options.noClobber));
    if (options.taps) plan.outputs.emplace_back("--taps", planOutput(*options.taps, options.noClobber));
    if (options.saveChunk)
        plan.outputs.emplace_back("--save-chunk", planOutput(*options.saveChunk, options.noClobber));
    if (options.plot) plan.outputs.emplace_back("--plot", planOutput(*options.plot, options.noClobber));
    checkNoClashes(inputs, plan.outputs);
    if (plan.audio().standardOutput && isatty(STDOUT_FILENO))
        throw BadInput(
            "standard output is a terminal, not a place for audio; send it to a file or a program");
    // Whichever output has standard output has it to itself: a chunk or a picture with the summary
    // after it is no longer one.
    const bool toStandardOutput =
        std::any_of(plan.outputs.begin(), plan.outputs.end(),
                    [](const auto& output) { return output.second.standardOutput; });
    plan.report = toStandardOutput ? stderr : stdout;
    for (size_t i = 1; i < plan.outputs.size(); ++i)
        if (plan.outputs[i].second.standardOutput && plan.audio().standardOutput)
            throw BadInput("OUT and " + plan.outputs[i].first + " cannot both go to standard output");

    if (options.paste) plan.presetText = readPresetFile(*options.paste);
}

// The input opened, the output's rate and format chosen for it, and the chunk to load read.
struct RenderInput
{
    std::unique_ptr<Source> source;
    std::optional<KeySource> key;
    // A pipe's length is known only at its end.
    bool knownLength = false;
    int outRate = 0;
    OutputFormat format;
    CodecSettings codec;
    bool dither = false;
    std::optional<std::vector<std::byte>> chunkRecord;
};

// The output's rate and format for the input, and the encoder's settings checked against them.
void chooseOutput(RenderInput& input, const RenderOptions& options, const RenderPlan& plan)
{
    const Source& source = *input.source;
    input.outRate = chooseOutputRate(plan.outPath, plan.audio().stream, options, source);
    const long long outFrames =
        input.knownLength ? convertedFrames(source.frames, source.sampleRate, input.outRate) : 0;
    input.format = chooseOutputFormat(plan.outPath, plan.audio().stream, options.format, source.format,
                                      source.channels, input.outRate, outFrames);
    OutputFormat& format = input.format;
    if (!options.rate && input.outRate != source.sampleRate)
        format.note = (format.note.empty() ? "" : format.note + "; ") + format.name + " takes no " +
                      std::to_string(source.sampleRate) + " Hz, so " + std::to_string(input.outRate) +
                      " Hz, converted (--rate chooses)";
    input.codec = CodecSettings{options.quality, options.bitrate};
    checkCodecSettings(format, input.codec, source.channels, input.outRate);
    input.dither = format.bits > 0 && format.bits <= 16 && options.dither != "none";
}

RenderInput openInput(const RenderOptions& options, const RenderPlan& plan)
{
    RenderInput input;
    if (options.input)
        input.source = std::make_unique<FileSource>(*options.input);
    else
        input.source = std::make_unique<DemoSource>();
    const Source& source = *input.source;
    if (source.channels != 1 && source.channels != 2)
        throw BadInput("'" + source.name + "' has " + std::to_string(source.channels) +
                       " channels; grolt renders mono and stereo files only");
    if (options.sidechain) input.key.emplace(*options.sidechain, source);
    input.knownLength = source.frames > 0 && source.frames != SF_COUNT_MAX;
    if (input.knownLength)
        for (const TimedChange& change : plan.changes)
            if (frameAt(change.seconds, source.sampleRate) > source.frames)
            {
                char length[32];
                std::snprintf(length, sizeof length, "%.3f", double(source.frames) / source.sampleRate);
                throw BadInput(std::string(optionName(change.kind)) + " " + change.text + ": " + source.name +
                               " ends at " + length + " s");
            }
    chooseOutput(input, options, plan);
    if (options.loadChunk) input.chunkRecord = readCheckedChunk(*options.loadChunk);
    return input;
}

// The plug-in as the render starts: an instance on the settings asked for, and the editor when
// the render plays it.
struct RenderPlugin
{
    explicit RenderPlugin(const CommonOptions& common) : module(loadPlugin(common)) {}

    Module module;
    const ComponentDescription* component = nullptr;
    std::unique_ptr<Instance> instance;
    std::unique_ptr<EditorSession> editor;
    std::optional<std::string> pasteResult;
    bool hasBypass = false;
    // Every parameter as the render starts, in its unit.
    std::vector<std::pair<std::string, std::string>> settings;
};

// The component for the input's channels, at its rate, with the key connected.
void createInstance(RenderPlugin& plugin, const RenderInput& input, int block)
{
    const EffectDescription& effect = plugin.module.effect();
    const Source& source = *input.source;
    try
    {
        plugin.component = &chooseComponent(effect, source.channels);
    }
    catch (const HostError& error)
    {
        throw ProcessingFailure(error.what());
    }
    // The rates the plug-in runs at are its description's.
    try
    {
        checkSampleRate(*plugin.component, source.sampleRate);
    }
    catch (const HostError& error)
    {
        throw BadInput("'" + source.name + "': " + error.what());
    }
    try
    {
        plugin.instance = std::make_unique<Instance>(effect, *plugin.component, float(source.sampleRate),
                                                     block, plugin.module.keepAlive());
    }
    catch (const HostError& error)
    {
        throw ProcessingFailure("cannot create an instance: " + std::string(error.what()));
    }
    if (input.key)
    {
        if (!plugin.instance->hasSideChain())
            throw ProcessingFailure("this build of the plug-in has no sidechain input");
        plugin.instance->connectSideChain(true);
    }
}

// The chunk, then the demo's own settings, the preset and --set; the timed changes resolved
// against the instance's parameters.
void applyStartSettings(RenderPlugin& plugin, const RenderOptions& options, const RenderInput& input,
                        RenderPlan& plan)
{
    Instance& instance = *plugin.instance;
    if (input.chunkRecord)
    {
        try
        {
            checkChunkOwner(chunkHeader(*input.chunkRecord), *plugin.component);
            instance.setChunk(*input.chunkRecord);
        }
        catch (const HostError& error)
        {
            throw BadInput("'" + options.loadChunk->string() + "': " + error.what());
        }
    }
    if (!options.input)
        for (const auto& [id, value] : demoSettings())
            instance.automate(id, value);
    applySettings(instance, options.preset, options.settings);
    resolveTimedChanges(plan.changes, instance.parameterList());
    // The editor opens on the settings, as on a session that was set up before.
    instance.applyPendingRequests();
}

// The preset text pasted through the editor, as a user's paste button would.
void pastePresetText(RenderPlugin& plugin, const std::string& text, const std::filesystem::path& from)
{
    ModulePasteboard pasteboard(plugin.module);
    pasteboard.setString(text);
    plugin.editor->press(host::parameterTable(plugin.module.effect()).command("paste-preset"));
    plugin.instance->applyPendingRequests();
    plugin.editor->deliverUpdates();
    plugin.pasteResult = pasteAnswer(*plugin.editor);
    // A render on the default settings is not what was asked for.
    if (*plugin.pasteResult != "Preset From Clipboard")
        throw BadInput("the editor did not take the preset text of '" + from.string() + "' (" +
                       *plugin.pasteResult + ")");
}

// The editor, open through the render when it plays the editor, for the paste alone when not.
void openEditor(RenderPlugin& plugin, const RenderOptions& options, const RenderPlan& plan)
{
    const Instance& instance = *plugin.instance;
    // The automatic volume is the editor's: with "Auto" on, or switched on later, the render runs
    // the editor's timer so that it measures and ramps as it would live.
    const std::string autoId = host::parameterTable(plugin.module.effect()).command("auto-volume-switch");
    const bool hasAuto = instance.parameterInfo(autoId).has_value();
    const auto autoOn = [&] { return hasAuto && instance.parameterValue(autoId) > 0.5; };
    const bool duringRender =
        plan.editorDuringRender || autoOn() ||
        std::any_of(plan.changes.begin(), plan.changes.end(),
                    [&](const TimedChange& change) { return change.id == autoId && change.value > 0.5; });
    if (!duringRender && !plan.presetText) return;

    plugin.editor = std::make_unique<EditorSession>(plugin.module, *plugin.instance);
    for (const TimedChange& change : plan.changes)
        if (change.kind == TimedChange::Kind::Edit && !plugin.editor->hasControl(change.id))
            throw BadInput("--edit " + change.text + ": the editor has no control '" + change.id + "'");
    if (plan.presetText) pastePresetText(plugin, *plan.presetText, *options.paste);
    // Opened for the paste alone, the window closes again before the audio starts.
    if (!duringRender && !autoOn()) plugin.editor.reset();
}

// The host takes the bypass over from the chain; what the render starts on is settled then.
void startBypass(RenderPlugin& plugin, AlignedOutput& aligned)
{
    plugin.hasBypass = takeOverBypass(*plugin.instance, plugin.editor.get(), aligned.fade());
    plugin.settings = settingsInUnits(*plugin.instance, aligned.fade());
}

// The outputs, each under a temporary name until the whole render has succeeded, and the audio's
// encoder with what goes before it.
struct RenderOutputs
{
    explicit RenderOutputs(const RenderPlan& plan) : audioFile(plan.audio())
    {
        for (size_t i = 1; i < plan.outputs.size(); ++i)
        {
            const std::string& what = plan.outputs[i].first;
            std::optional<OutputFile>& file = what == "--taps"         ? tapsFile
                                              : what == "--save-chunk" ? chunkFile
                                                                       : plotFile;
            file.emplace(plan.outputs[i].second);
        }
    }

    OutputFile audioFile;
    std::optional<OutputFile> tapsFile;
    std::optional<OutputFile> chunkFile;
    std::optional<OutputFile> plotFile;
    Metadata wantedMetadata;
    std::optional<AudioWriter> audio;
    std::unique_ptr<Resampler> resampler;
    // What the file holds, after rounding, dither and clipping.
    std::optional<LevelMeter> meter;
};

// The audio's encoder on its file, with the input's metadata, the rate converter before it and
// the output's meter after it.
void openAudioOutput(RenderOutputs& outputs, const RenderOptions& options, const RenderInput& input,
                     const AlignedOutput& aligned)
{
    const Source& source = *input.source;
    // Aligned, every position in the metadata still points at the same audio; with the latency
    // left in, the audio comes that much later.
    Metadata inputMetadata = readMetadata(input.source->tags());
    if (options.input && !isStandardStream(*options.input) &&
        (source.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC)
        addFlacFields(inputMetadata, readFlacComments(*options.input));
    const double rateRatio = double(input.outRate) / double(source.sampleRate);
    outputs.wantedMetadata =
        movedMetadata(std::move(inputMetadata), rateRatio,
                      aligned.aligned() ? 0 : std::lround(aligned.latency() * rateRatio));
    AudioWriter& audio = outputs.audio.emplace(outputs.audioFile, input.format, source.channels,
                                               input.outRate, outputs.wantedMetadata);
    applyCodecSettings(audio.file(), input.format, input.codec, source.channels, input.outRate);
    audio.setDither(input.dither);
    if (input.outRate != source.sampleRate)
        outputs.resampler = std::make_unique<Resampler>(source.sampleRate, input.outRate, source.channels);
    outputs.meter.emplace(source.channels, input.outRate);
}

// The encoder with the output's meter, behind the chain on a thread of its own (Pipeline.h): the
// writer and the meter belong to that thread from the first write until finish().
class EncoderStage
{
public:
    EncoderStage(AudioWriter& audio, LevelMeter& meter, int channels)
        : mAudio(audio), mMeter(meter), mChannels(channels)
    {
    }

    // The render thread's.
    void write(const float* interleaved, long long frames)
    {
        if (frames <= 0) return;
        mPending.insert(mPending.end(), interleaved, interleaved + frames * mChannels);
        mWritten += frames;
        if ((long long)(mPending.size()) >= kWriteChunkFrames * mChannels) flush();
    }
    // Waits for every write; rethrows the first failure.
    void finish()
    {
        flush();
        mWorker.finish();
    }
    long long written() const { return mWritten; }

private:
    static constexpr long long kWriteChunkFrames = 16384;

    void flush()
    {
        if (mPending.empty()) return;
        auto chunk = std::make_shared<const std::vector<float>>(std::move(mPending));
        mPending = {};
        mWorker.submit(
            [&out = mAudio, &outMeter = mMeter, chunk, channels = mChannels]
            {
                const long long frames = (long long)(chunk->size()) / channels;
                out.write(chunk->data(), frames);
                // What the file holds, after rounding, dither and clipping.
                outMeter.add(out.written(), frames);
            });
    }

    AudioWriter& mAudio;
    LevelMeter& mMeter;
    const int mChannels;
    std::vector<float> mPending;
    long long mWritten = 0;
    Worker mWorker;
};

// The channels' gain-reduction meters among the taps.
std::vector<GainReductionMeter> findReductionMeters(const EffectDescription& effect,
                                                    const Controller& controller, int channels)
{
    std::vector<GainReductionMeter> reduction;
    for (int tap = 0; tap < controller.meterCount(); ++tap)
    {
        const MeterDescription* meter = effect.meter(controller.meterID(tap));
        if (meter && findProperty(meter->properties, AAX_eProperty_Meter_Type) == AAX_eMeterType_CLGain &&
            int(reduction.size()) < channels)
            reduction.push_back({tap, meter->name});
    }
    return reduction;
}

PlotData startPlot(const RenderOptions& options, const RenderPlan& plan, const RenderInput& input,
                   const EffectDescription& effect)
{
    PlotData plot;
    if (!options.plot) return plot;
    const Source& source = *input.source;
    const std::string from = options.input ? options.input->filename().string() : source.name;
    plot.title = (effect.names.empty() ? std::string("grolt") : effect.names.front()) + ": " + from +
                 " \xE2\x86\x92 " + plan.outPath.filename().string();
    plot.channels = source.channels;
    plot.lengthSeconds = input.knownLength ? double(source.frames) / source.sampleRate : 0.0;
    return plot;
}

bool wantsProgress(const RenderOptions& options, const RenderInput& input)
{
    const Source& source = *input.source;
    return input.knownLength && !options.quiet &&
           (options.progress == 1 || (options.progress == -1 && isatty(STDERR_FILENO) &&
                                      double(source.frames) / source.sampleRate > kProgressThresholdSeconds));
}

// The audio through the chain in the editor's audio time. The source is read ahead on a thread
// of its own and the encoder runs behind the chain on another (Pipeline.h); the chain, the
// editor, the meters of the input and the taps stay on the render's thread.
class AudioRun
{
public:
    AudioRun(const RenderOptions& options, const RenderPlan& plan, RenderInput& input, RenderPlugin& plugin,
             AlignedOutput& aligned, RenderOutputs& outputs);
    AudioRun(const AudioRun&) = delete;
    AudioRun& operator=(const AudioRun&) = delete;

    // The input to its end, the chain's tail flushed after it, every output written.
    void run();

    // What the run saw, for the summary.
    LevelMeter inMeter;
    long long nonFinite = 0, firstNonFinite = -1, outNonFinite = 0, readPosition = 0;
    long long bypassedFrames = 0, activeFrames = 0;
    std::vector<GainReductionMeter> reduction;
    PlotData plot;
    std::chrono::steady_clock::duration processing{};
    long long written() const { return mEncoder.written(); }

private:
    long long read(long long maxFrames);
    void holdNonFinite(long long frames);
    void blockDone(long long startFrame, long long frames, bool blockEnd);
    long long writeOutput(long long frames);
    void countReduction(long long startFrame, long long frames, std::span<const float> taps);
    void endStretch();
    void endBlock(long long startFrame, long long frames, long long kept, std::span<const float> taps);

    const bool mPlotting;
    Source& mSource;
    KeySource* mKey;
    Instance& mInstance;
    AlignedOutput& mAligned;
    Resampler* mResampler;
    OutputFile* mTapsFile;
    const bool mKnownLength;
    const int mChannels;
    const int mSampleRate;
    std::vector<float> mInBuffer;
    std::vector<float> mOutBuffer;
    std::array<float, 2> mHeldSample{};
    const float mHoldFade;
    long long mBlockIndex = 0;
    std::array<float, 4> mBlockTaps{};
    long long mStretchActiveFrames = 0;
    LevelFollower mWrittenLevel;
    std::chrono::steady_clock::time_point mStartTime;
    Progress mProgress;
    const long long mGrid;
    AudioTimeline mTimeline;
    // Until the run is over; then the source is the render thread's again, for the summary.
    std::optional<ReadAhead> mAhead;
    EncoderStage mEncoder;
};

AudioRun::AudioRun(const RenderOptions& options, const RenderPlan& plan, RenderInput& input,
                   RenderPlugin& plugin, AlignedOutput& aligned, RenderOutputs& outputs)
    : inMeter(input.source->channels, input.source->sampleRate),
      reduction(
          findReductionMeters(plugin.module.effect(), plugin.instance->controller(), input.source->channels)),
      plot(startPlot(options, plan, input, plugin.module.effect())), mPlotting(bool(options.plot)),
      mSource(*input.source), mKey(input.key ? &*input.key : nullptr), mInstance(*plugin.instance),
      mAligned(aligned), mResampler(outputs.resampler.get()),
      mTapsFile(outputs.tapsFile ? &*outputs.tapsFile : nullptr), mKnownLength(input.knownLength),
      mChannels(mSource.channels), mSampleRate(mSource.sampleRate),
      mInBuffer(size_t(plan.block) * size_t(mChannels)), mOutBuffer(mInBuffer.size()),
      mHoldFade(float(std::exp(-1.0 / (0.0005 * mSampleRate)))),
      mProgress(wantsProgress(options, input), mSource.frames, mSampleRate),
      mGrid(std::max(1l, std::lround(kMeterGridSeconds * mSampleRate))),
      mTimeline(mInstance, mSampleRate, plan.block),
      mAhead(
          std::in_place,
          [&source = mSource](float* interleaved, long long frames)
          { return source.read(interleaved, frames); },
          mChannels, mKnownLength ? mSource.frames : LLONG_MAX),
      mEncoder(*outputs.audio, *outputs.meter, mChannels)
{
    if (mTapsFile) mTapsFile->append(tapsHeader(plugin.module.effect(), mInstance.controller()));
    if (plugin.editor) mTimeline.setEditor(plugin.editor.get(), plan.fps);
    mTimeline.setMeterGrid(mGrid);
    mTimeline.setChangeDelay(aligned.tailFrames());
    for (const TimedChange& change : plan.changes)
        mTimeline.schedule(change);
    if (plugin.hasBypass)
        mTimeline.routeAutomation(kBypassId,
                                  [&aligned](double value) { aligned.fade().setBypassed(value > 0.5); });
}

void AudioRun::run()
{
    mStartTime = std::chrono::steady_clock::now();
    const long long ran = mTimeline.run(
        mKnownLength ? mSource.frames : LLONG_MAX, [this](long long maxFrames) { return read(maxFrames); },
        [this](long long startFrame, long long frames, bool blockEnd)
        { blockDone(startFrame, frames, blockEnd); });
    mAhead.reset();
    flushTail(mInstance, mAligned.tailFrames(), mInBuffer,
              [&](long long frames) { blockDone(ran, frames, false); });
    if (mResampler)
    {
        const std::vector<float>& rest = mResampler->finish();
        mEncoder.write(rest.data(), (long long)(rest.size()) / mChannels);
    }
    mEncoder.finish();
    endStretch();
    mProgress.clear();
}

long long AudioRun::read(long long maxFrames)
{
    const long long frames = mAhead->read(mInBuffer.data(), maxFrames);
    holdNonFinite(frames);
    inMeter.add(mInBuffer.data(), frames);
    readPosition += frames;
    for (int c = 0; c < mChannels; ++c)
    {
        float* input = mInstance.input(c);
        for (long long i = 0; i < frames; ++i)
            input[i] = mInBuffer[size_t(i * mChannels + c)];
    }
    if (mKey) mKey->read(mInstance, frames);
    mStartTime = std::chrono::steady_clock::now();
    return frames;
}

// A NaN or infinity would stay in the chain's filters and envelopes and spoil all that follows.
// In its place the channel's last good sample is held and fades out within a millisecond or two:
// a single bad sample is then hardly a step at all for the chain, a long run of them silence,
// and the damage stays around them whatever the block size.
void AudioRun::holdNonFinite(long long frames)
{
    for (long long i = 0; i < frames * mChannels; ++i)
    {
        float& x = mInBuffer[size_t(i)];
        float& held = mHeldSample[size_t(i % mChannels)];
        if (std::isfinite(x))
        {
            held = x;
            continue;
        }
        if (nonFinite++ == 0) firstNonFinite = readPosition + i / mChannels;
        held *= mHoldFade;
        x = held;
    }
}

void AudioRun::blockDone(long long startFrame, long long frames, bool blockEnd)
{
    processing += std::chrono::steady_clock::now() - mStartTime;
    const long long kept = writeOutput(frames);
    // The taps as the call left them; the meters' own reads are the editor's.
    const std::span<const float> taps = mInstance.taps();
    countReduction(startFrame, frames, taps);
    if ((startFrame + frames) % mGrid == 0) endStretch();
    for (size_t t = 0; t < std::min<size_t>(4, taps.size()); ++t)
        mBlockTaps[t] = std::max(mBlockTaps[t], taps[t]);
    if (blockEnd) endBlock(startFrame, frames, kept, taps);
}

// The call's output, a sample that is not finite as silence, through the alignment and the
// rate converter to the encoder; returns the frames of it the file keeps.
long long AudioRun::writeOutput(long long frames)
{
    for (int c = 0; c < mChannels; ++c)
    {
        const float* output = mInstance.output(c);
        for (long long i = 0; i < frames; ++i)
        {
            float y = output[i];
            if (!std::isfinite(y))
            {
                ++outNonFinite;
                y = 0.0f;
            }
            mOutBuffer[size_t(i * mChannels + c)] = y;
        }
    }
    const long long kept = mAligned.take(mInBuffer.data(), mOutBuffer.data(), frames);
    if (mResampler)
    {
        const std::vector<float>& converted = mResampler->process(mOutBuffer.data(), kept);
        mEncoder.write(converted.data(), (long long)(converted.size()) / mChannels);
    }
    else
        mEncoder.write(mOutBuffer.data(), kept);
    return kept;
}

void AudioRun::countReduction(long long startFrame, long long frames, std::span<const float> taps)
{
    // What the file holds of this call: aligned, the frames from the latency on, the flushed
    // tail included.
    const long long shift = mAligned.tailFrames();
    const long long inputFrames =
        std::max(0ll, std::min(startFrame + frames, readPosition + shift) - std::max(startFrame, shift));
    const bool bypassed = mAligned.fade().bypassed();
    (bypassed ? bypassedFrames : activeFrames) += inputFrames;
    if (bypassed || inputFrames <= 0) return;
    mStretchActiveFrames += inputFrames;
    for (GainReductionMeter& meter : reduction)
    {
        const float tap = taps[size_t(meter.tap)];
        if (std::isfinite(tap)) meter.stretchLargest = std::max(meter.stretchLargest, tap);
    }
}

void AudioRun::endStretch()
{
    for (GainReductionMeter& meter : reduction)
    {
        if (mStretchActiveFrames > 0)
        {
            const double dB = double(meter.stretchLargest) * 32.0;
            meter.largest = std::max(meter.largest, dB);
            meter.weightedSum += dB * double(mStretchActiveFrames);
        }
        meter.stretchLargest = 0.0f;
    }
    mStretchActiveFrames = 0;
}

// A block of the timeline done: its line of the taps file, its point of the plot.
void AudioRun::endBlock(long long startFrame, long long frames, long long kept, std::span<const float> taps)
{
    if (mTapsFile)
    {
        char line[32];
        mTapsFile->append(line, size_t(std::snprintf(line, sizeof line, "%lld", mBlockIndex)));
        for (size_t t = 0; t < taps.size(); ++t)
            mTapsFile->append(line, size_t(std::snprintf(line, sizeof line, " %.9g",
                                                         double(t < 4 ? mBlockTaps[t] : taps[t]))));
        mTapsFile->append("\n", 1);
    }
    if (mPlotting)
    {
        const float level = mWrittenLevel.follow(mOutBuffer.data(), kept, mChannels);
        addPlotPoint(plot, double(startFrame + frames) / mSampleRate, mBlockTaps, &level);
    }
    mBlockTaps.fill(0.0f);
    ++mBlockIndex;
    mProgress.update(startFrame + frames);
}

// What the run read: a header that promised audio, or a stream, and nothing came is no 0 s
// render; a timed change past the input's end is not what was asked for.
void checkInputRead(const AudioRun& run, const RenderInput& input, const RenderPlan& plan)
{
    const Source& source = *input.source;
    if (run.readPosition == 0 && (source.promised > 0 || source.standardInput))
        throw BadInput(
            source.name + " gave no samples grolt could read" +
            (source.promised > 0 ? " (its header promises " + std::to_string(source.promised) + ")" : "") +
            "; nothing was written");
    for (const TimedChange& change : plan.changes)
        if (frameAt(change.seconds, source.sampleRate) > run.readPosition)
            throw BadInput(std::string(optionName(change.kind)) + " " + change.text + ": " + source.name +
                           " ended before it");
}

// Everything closed and checked before any output takes its final name.
void finishOutputs(RenderOutputs& outputs, AudioRun& run, const RenderPlugin& plugin, const RenderPlan& plan,
                   int sampleRate, const std::vector<VolumeRequest>& volumeRequests)
{
    outputs.audio->close();
    if (outputs.tapsFile) outputs.tapsFile->finish();
    if (outputs.chunkFile)
    {
        std::vector<std::byte> file;
        try
        {
            file = encodeChunkFile(plugin.instance->getChunk());
        }
        catch (const HostError& error)
        {
            throw ProcessingFailure(std::string("cannot save the chunk: ") + error.what());
        }
        outputs.chunkFile->writeAllAndClose(file.data(), file.size());
    }
    if (outputs.plotFile)
    {
        PlotData& plot = run.plot;
        if (plot.lengthSeconds <= 0.0) plot.lengthSeconds = double(run.written()) / sampleRate;
        plot.markers =
            plotMarkers(host::parameterTable(plugin.module.effect()), plan.changes, volumeRequests);
        const std::vector<unsigned char> png = drawPlot(plot, plan.plotSize);
        outputs.plotFile->writeAllAndClose(png.data(), png.size());
    }
    outputs.audioFile.finish();
    outputs.audioFile.commit();
    if (outputs.tapsFile) outputs.tapsFile->commit();
    if (outputs.chunkFile) outputs.chunkFile->commit();
    if (outputs.plotFile) outputs.plotFile->commit();
}

// What the render did, as the summary gives it.
Summary measure(const RenderOptions& options, const RenderPlan& plan, const RenderInput& input,
                const RenderPlugin& plugin, const AlignedOutput& aligned, RenderOutputs& outputs,
                AudioRun& run, std::chrono::steady_clock::time_point wallStart)
{
    const Source& source = *input.source;
    const OutputFormat& format = input.format;
    const long long done = run.written();
    Summary summary;
    summary.input = options.input ? source.name : "the built-in demo";
    summary.output = plan.audio().standardOutput ? "standard output" : plan.outPath.string();
    summary.format = format;
    summary.seconds = double(done) / input.outRate;
    summary.sampleRate = input.outRate;
    summary.channels = source.channels;
    summary.in = run.inMeter.levels();
    summary.inPeak = summary.in.peak;
    summary.out = outputs.meter->levels();
    summary.outPeak = summary.out.peak; // the meter reads what the writer wrote
    const bool lossy = format.container == SF_FORMAT_OGG || format.container == SF_FORMAT_MPEG;
    summary.measured = lossy ? "the " + format.name + " encoder's input" : "the file as written";
    summary.clipped = outputs.audio->clipped();
    summary.nonFinite = run.nonFinite;
    if (run.nonFinite > 0) summary.firstNonFinite = double(run.firstNonFinite) / source.sampleRate;
    summary.outNonFinite = run.outNonFinite;
    if (run.activeFrames > 0)
        for (const GainReductionMeter& meter : run.reduction)
            summary.reduction.push_back(
                {meter.name, meter.largest, meter.weightedSum / double(run.activeFrames)});
    summary.bypassedSeconds = double(run.bypassedFrames) / source.sampleRate;
    summary.paste = plugin.pasteResult;
    summary.latency = aligned.latency();
    summary.settings = plugin.settings;
    summary.aligned = aligned.aligned();
    const double processingSeconds = std::chrono::duration<double>(run.processing).count();
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (processingSeconds > 0.0) summary.pluginSpeed = summary.seconds / processingSeconds;
    if (wallSeconds > 0.0) summary.wallSpeed = summary.seconds / wallSeconds;
    return summary;
}

void addWarnings(Summary& summary, const RenderPlan& plan, const RenderInput& input,
                 const RenderOutputs& outputs, const AudioRun& run)
{
    const Source& source = *input.source;
    const OutputFormat& format = input.format;
    if (summary.clipped > 0)
        summary.warnings.push_back(
            format.bits ? plural(summary.clipped, "sample") + " clipped at full scale in " + summary.output +
                              " (the plug-in's output reached a level " + format.encoding + " cannot hold)"
                        : plural(summary.clipped, "sample") + " above full scale went into the " +
                              format.name + " encoder; players will clip them");
    if (run.nonFinite > 0)
        summary.warnings.push_back(
            source.name + " holds " + plural(run.nonFinite, "sample") +
            " that are not numbers or infinite; the plug-in got silence in their place");
    if (run.outNonFinite > 0)
        summary.warnings.push_back("the plug-in put out " + plural(run.outNonFinite, "non-finite sample") +
                                   "; written as silence");
    if (!source.truncation.empty())
        summary.warnings.push_back(source.name + " ends before its header says (" + source.truncation +
                                   "); what is there was rendered");
    if (!format.note.empty()) summary.warnings.push_back(summary.output + ": " + format.note);
    if (const std::string lost = lostMetadata(outputs.wantedMetadata, plan.audio(), format); !lost.empty())
        summary.warnings.push_back(lost);
}

// The text summary's first part: the file, its levels beside the input's, and how it was made.
void printLevels(std::FILE* o, const Summary& summary, const RenderInput& input, const AlignedOutput& aligned)
{
    const int inRate = input.source->sampleRate;
    const OutputFormat& format = summary.format;
    std::fprintf(o, "wrote %s\n", summary.output.c_str());
    std::fprintf(o, "  format          %s, %s\n", format.name.c_str(), format.encoding.c_str());
    std::fprintf(
        o, "  length          %.3f s at %d Hz%s, %s\n", summary.seconds, summary.sampleRate,
        summary.sampleRate == inRate ? "" : (" (converted from " + std::to_string(inRate) + " Hz)").c_str(),
        summary.channels == 1 ? "mono" : "stereo");
    const char* dualMono = summary.channels == 1 ? " (mono measured as dual mono)" : "";
    std::fprintf(o, "  input           %s%s\n", levelsText(summary.inPeak, summary.in).c_str(), dualMono);
    std::fprintf(o, "  output          %s%s, measured on %s\n",
                 levelsText(summary.outPeak, summary.out).c_str(), dualMono, summary.measured.c_str());
    std::fprintf(o, "  latency         %s\n", latencyText(aligned, inRate).c_str());
    if (format.bits > 0)
        std::fprintf(o, "  dither          %s\n",
                     input.dither        ? "TPDF, before rounding (digital silence stays silent)"
                     : format.bits <= 16 ? "none (--dither none)"
                                         : "none (more than 16 bits)");
    if (const std::string settings = codecSettingsText(input.codec); !settings.empty())
        std::fprintf(o, "  encoder         %s\n", settings.c_str());
    std::string settingsLine;
    for (const auto& [name, value] : summary.settings)
        settingsLine += (settingsLine.empty() ? "" : ", ") + name + " " + value;
    std::fprintf(o, "  settings        %s\n", settingsLine.c_str());
}

// The text summary's second part: what happened on the way, and the speed.
void printEvents(std::FILE* o, const Summary& summary, const RenderOptions& options, const RenderPlan& plan,
                 const RenderPlugin& plugin, const AudioRun& run,
                 const std::vector<VolumeRequest>& volumeRequests)
{
    const long long done = run.written();
    const host::ParameterTable& table = host::parameterTable(plugin.module.effect());
    if (summary.clipped > 0)
        std::fprintf(o, "  clipped         %s of %s\n", plural(summary.clipped, "sample").c_str(),
                     std::to_string(done * summary.channels).c_str());
    if (summary.nonFinite > 0)
        std::fprintf(o, "  not a number    %s of the input (the first at %.3f s), processed as silence\n",
                     plural(summary.nonFinite, "sample").c_str(), summary.firstNonFinite);
    if (!summary.reduction.empty() && done > 0)
    {
        std::fprintf(o, "  gain reduction ");
        for (size_t i = 0; i < summary.reduction.size(); ++i)
            std::fprintf(o, "%s %s largest %.1f dB, average %.1f dB", i ? ";" : "",
                         summary.reduction[i].name.c_str(), summary.reduction[i].largest,
                         summary.reduction[i].average);
        if (summary.bypassedSeconds > 0.0)
            std::fprintf(o, " (%.3f s bypassed not counted)", summary.bypassedSeconds);
        std::fprintf(o, "\n");
    }
    else if (!run.reduction.empty() && done > 0)
        std::fprintf(o, "  gain reduction  none: bypassed\n");
    if (summary.paste)
        std::fprintf(o, "  paste           %s (%s)\n", summary.paste->c_str(), options.paste->c_str());
    for (const TimedChange& change : plan.changes)
        std::fprintf(
            o, "  %-15s %.3f s  %s %s\n", change.kind == TimedChange::Kind::Edit ? "edit" : "automation",
            change.seconds, change.id.c_str(),
            (change.notches != 0.0 ? change.valueText : unitAndValueText(table, change.id, change.value))
                .c_str());
    if (plugin.editor) printVolumeRequests(o, table, volumeRequests, plugin.editor->ticks(), plan.fps);
    if (options.plot)
        std::fprintf(o, "  plot            %s (%d x %d)\n", options.plot->c_str(), plan.plotSize.width,
                     plan.plotSize.height);
    if (summary.pluginSpeed > 0.0 && done > 0)
        std::fprintf(o, "  speed           %.0fx real time in the plug-in, %.0fx by the wall clock\n",
                     summary.pluginSpeed, summary.wallSpeed);
}

int renderOne(const CommonOptions& common, const RenderOptions& options, SummaryForm form)
{
    const auto wallStart = std::chrono::steady_clock::now();
    // Everything that can be checked is checked before any file is made.
    RenderPlan plan = checkOptions(options);
    planOutputs(plan, options);
    RenderInput input = openInput(options, plan);

    RenderPlugin plugin(common);
    createInstance(plugin, input, plan.block);
    applyStartSettings(plugin, options, input, plan);
    openEditor(plugin, options, plan);
    AlignedOutput aligned(input.source->channels, input.source->sampleRate, kChainLatency,
                          !options.rawLatency);
    startBypass(plugin, aligned);

    RenderOutputs outputs(plan);
    openAudioOutput(outputs, options, input, aligned);
    AudioRun run(options, plan, input, plugin, aligned, outputs);
    run.run();
    checkInputRead(run, input, plan);
    const std::vector<VolumeRequest> volumeRequests =
        plugin.editor ? plugin.editor->volumeRequests() : std::vector<VolumeRequest>{};
    finishOutputs(outputs, run, plugin, plan, input.source->sampleRate, volumeRequests);

    Summary summary = measure(options, plan, input, plugin, aligned, outputs, run, wallStart);
    addWarnings(summary, plan, input, outputs, run);
    if (form == SummaryForm::Json)
        writeJson(plan.report, summary);
    else if (options.quiet)
        ;
    else if (form == SummaryForm::Line)
        writeLine(summary);
    else
    {
        printLevels(plan.report, summary, input, aligned);
        printEvents(plan.report, summary, options, plan, plugin, run, volumeRequests);
        std::fflush(plan.report);
    }
    for (const std::string& warning : summary.warnings)
        std::fprintf(stderr, "grolt: warning: %s\n", warning.c_str());
    reportPluginMessages(plugin.module, plugin.instance.get(), common.verbose);
    return kExitOK;
}

// Runs renderOne in a child process, its standard output and error kept in memory files for the
// parent to pass on in the order of the inputs. A child of its own gives each file its own
// module and instance, with nothing shared between jobs.
struct Job
{
    // Stays -1 until the job is forked.
    pid_t pid = -1;
    // Descriptors of the memory files; readBack closes each after reading it.
    int out = -1, err = -1;
    // -1 while the job is waiting or running. The printing loop takes any value from 0 up as
    // finished.
    int exitCode = -1;
};

// The jobs under way, for the signal handler: stopped, each removes its unfinished files.
constexpr size_t kMaxJobs = 1024;
// Zero marks a free slot. Atomics are used because the signal handler can interrupt the loop at
// any moment and reads the same slots.
std::array<std::atomic<pid_t>, kMaxJobs> gJobs{};

extern "C" void stopJobs(int signal)
{
    // Each job removes its own unfinished files; grolt ends once they have.
    for (std::atomic<pid_t>& job : gJobs)
        if (const pid_t pid = job.load(); pid > 0) kill(pid, signal);
    for (std::atomic<pid_t>& job : gJobs)
        if (const pid_t pid = job.load(); pid > 0)
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR)
            {
            }
    if (signal != SIGPIPE)
    {
        static const char message[] = "grolt: error: interrupted; no unfinished file was left\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    }
    dieOfSignal(signal);
}

// The job wrote through a copy of this descriptor, which shares its file position, so the position
// is at the end and must be rewound. The descriptor is closed here, so each can be read back once.
std::string readBack(int from)
{
    std::string text;
    lseek(from, 0, SEEK_SET);
    char buffer[8192];
    for (ssize_t got; (got = ::read(from, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    ::close(from);
    return text;
}

// -o names a folder, or a pattern of names with {name} (an input's name without its extension)
// and {ext} (its extension): "out/{name}-grolt.flac".
bool isOutputPattern(const std::filesystem::path& folderOrPattern)
{
    return folderOrPattern.string().find('{') != std::string::npos;
}

std::filesystem::path batchOutputFor(const std::filesystem::path& folderOrPattern,
                                     const std::filesystem::path& input)
{
    if (!isOutputPattern(folderOrPattern)) return folderOrPattern / input.filename();
    const std::string pattern = folderOrPattern.string();
    std::string name;
    for (size_t i = 0; i < pattern.size();)
    {
        if (pattern.compare(i, 6, "{name}") == 0)
        {
            name += input.stem().string();
            i += 6;
        }
        else if (pattern.compare(i, 5, "{ext}") == 0)
        {
            name += input.extension().empty() ? "wav" : input.extension().string().substr(1);
            i += 5;
        }
        else if (pattern[i] == '{')
            throw BadInput("-o '" + pattern + "': a pattern knows {name} and {ext} only");
        else
            name += pattern[i++];
    }
    return name;
}

// Each input's render, every output planned and checked against every input before any file
// is rendered.
std::vector<RenderOptions> planBatch(const RenderOptions& options)
{
    if (options.taps || options.saveChunk || options.plot || options.output)
        throw BadInput("--taps, --save-chunk and --plot name one file and cannot take a batch's outputs");
    std::error_code error;
    if (!isOutputPattern(*options.outputFolder) &&
        !std::filesystem::is_directory(*options.outputFolder, error))
        throw BadInput("-o '" + options.outputFolder->string() +
                       "' is not a folder, nor a pattern with {name}");
    std::vector<RenderOptions> jobs;
    NamedInputs inputs;
    std::vector<std::pair<std::string, OutputPlan>> outputs;
    for (const std::filesystem::path& input : options.batch)
    {
        if (isStandardStream(input)) throw BadInput("a batch reads files, not standard input");
        const std::optional<FileIdentity> identity = inputIdentity(input);
        if (!identity) throw BadInput("no such file: '" + input.string() + "'");
        inputs.emplace_back("the input '" + input.string() + "'", *identity);
        RenderOptions job = options;
        job.batch.clear();
        job.outputFolder.reset();
        job.input = input;
        job.output = batchOutputFor(*options.outputFolder, input);
        outputs.emplace_back("the output", planOutput(*job.output, options.noClobber));
        jobs.push_back(std::move(job));
    }
    addInput(inputs, "--load-chunk", options.loadChunk);
    addInput(inputs, "--sidechain", options.sidechain);
    addInput(inputs, "--paste", options.paste);
    checkNoClashes(inputs, outputs);
    for (const auto& [what, plan] : outputs)
        if (plan.standardOutput) throw BadInput("a batch writes files, not standard output");
    return jobs;
}

// The child's side of a job: the render with its own handler for signals, which removes the
// job's unfinished files.
[[noreturn]] void runJob(const Job& job, const sigset_t& before, const CommonOptions& common,
                         const RenderOptions& options, SummaryForm form)
{
    installCleanupOnSignals();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    dup2(job.out, STDOUT_FILENO);
    dup2(job.err, STDERR_FILENO);
    int code = kExitProcessingFailure;
    const std::string name = options.input->string();
    try
    {
        code = renderOne(common, options, form);
    }
    catch (const BadInput& e)
    {
        std::fprintf(stderr, "grolt: error: %s: %s\n", name.c_str(), e.what());
        code = kExitBadInput;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "grolt: error: %s: %s\n", name.c_str(), e.what());
        code = kExitProcessingFailure;
    }
    flushStandardOutput();
    std::fflush(stderr);
    _exit(code);
}

// A job started in a child process and listed for the signal handler.
void startJob(Job& job, const CommonOptions& common, const RenderOptions& options, SummaryForm form)
{
    job.out = memfd_create("grolt-out", MFD_CLOEXEC);
    job.err = memfd_create("grolt-err", MFD_CLOEXEC);
    if (job.out < 0 || job.err < 0)
        throw ProcessingFailure("cannot start a job: " + std::string(std::strerror(errno)));
    // Signals wait until the job is listed and has its own handler.
    sigset_t held, before;
    sigemptyset(&held);
    for (int signal : terminatingSignals())
        sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &before);
    job.pid = fork();
    if (job.pid < 0)
    {
        const int error = errno;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        throw ProcessingFailure("cannot start a job: " + std::string(std::strerror(error)));
    }
    if (job.pid == 0) runJob(job, before, common, options, form);
    for (std::atomic<pid_t>& slot : gJobs)
        if (slot.load() == 0)
        {
            slot.store(job.pid);
            break;
        }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// The job of a child that ended, its exit code kept; returns whether it was one of ours. Only a
// job under way can be it: the process id of one that ended before may since be a later job's.
bool finishJob(std::vector<Job>& running, pid_t pid, int status)
{
    for (std::atomic<pid_t>& slot : gJobs)
        if (slot.load() == pid) slot.store(0);
    for (Job& job : running)
        if (job.pid == pid && job.exitCode < 0)
        {
            job.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : kExitProcessingFailure;
            return true;
        }
    return false;
}

// What the batch printed of its finished jobs, in the order of the inputs.
struct BatchResults
{
    SummaryForm form;
    bool jsonStarted = false;
    int exitCode = kExitOK;
    size_t failed = 0;

    // A job's summary and messages as it left them; the JSON ones as members of one array.
    void passOn(Job& job)
    {
        std::string out = readBack(job.out);
        if (form == SummaryForm::Json && !out.empty())
        {
            while (!out.empty() && out.back() == '\n')
                out.pop_back();
            if (jsonStarted) std::fputs(",\n", stdout);
            jsonStarted = true;
        }
        std::fputs(out.c_str(), stdout);
        flushStandardOutput();
        std::fputs(readBack(job.err).c_str(), stderr);
        std::fflush(stderr);
        exitCode = std::max(exitCode, job.exitCode);
        failed += job.exitCode != kExitOK;
    }
};

int runBatch(const CommonOptions& common, const RenderOptions& options)
{
    const std::vector<RenderOptions> jobs = planBatch(options);
    const SummaryForm form = options.json ? SummaryForm::Json : SummaryForm::Line;
    installOnTerminatingSignals(stopJobs);
    // No more at once than the signal handler can stop, on a machine with more processors too.
    const size_t parallel = std::clamp<size_t>(
        options.jobs > 0 ? size_t(options.jobs) : size_t(std::thread::hardware_concurrency()), 1, kMaxJobs);
    std::vector<Job> running(jobs.size());
    size_t started = 0, printed = 0, active = 0;
    BatchResults results{form};
    if (form == SummaryForm::Json) std::fputs("[\n", stdout);
    flushStandardOutput();
    std::fflush(stderr);
    while (printed < jobs.size())
    {
        for (; active < parallel && started < jobs.size(); ++started, ++active)
            startJob(running[started], common, jobs[started], form);
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0)
        {
            if (errno == EINTR) continue;
            throw ProcessingFailure("lost a job: " + std::string(std::strerror(errno)));
        }
        if (finishJob(running, pid, status)) --active;
        // The results in the order of the inputs, each as soon as those before it are in.
        for (; printed < started && running[printed].exitCode >= 0; ++printed)
            results.passOn(running[printed]);
    }
    if (form == SummaryForm::Json) std::fputs(results.jsonStarted ? "\n]\n" : "]\n", stdout);
    flushStandardOutput();
    // The last word on a batch, so a failure among many lines is not missed.
    if (results.failed > 0) std::fprintf(stderr, "grolt: %zu of %zu failed\n", results.failed, jobs.size());
    return results.exitCode;
}
} // namespace

int runRender(const CommonOptions& common, const RenderOptions& options)
{
    if (options.outputFolder || !options.batch.empty())
    {
        if (!options.outputFolder)
            throw BadInput("several inputs need -o FOLDER (or -o PATTERN) for their outputs");
        RenderOptions batch = options;
        if (batch.batch.empty() && options.input) batch.batch.push_back(*options.input);
        return runBatch(common, batch);
    }
    return renderOne(common, options, options.json ? SummaryForm::Json : SummaryForm::Text);
}
} // namespace grolt::tool
