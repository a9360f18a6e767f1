// grolt render: a sound file (or the built-in demo) through the plug-in, block by
// block, with the host applying the settings before the first block. With the editor
// open, the render also plays the editor's timer and the user's scripted gestures in
// audio time, and pastes a preset text through the editor before the first block.
#include "AudioTime.h"
#include "Commands.h"
#include "Demo.h"
#include "EditorSession.h"
#include "Errors.h"
#include "PendingFile.h"
#include "Plot.h"
#include "PluginLoader.h"

#include "grolt/host/Chunk.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"
#include "grolt/host/Result.h"

#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <climits>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace grolt::tool
{
namespace
{
using namespace grolt::host;

constexpr long long kMaxBlock = 65536;
constexpr int kMinSampleRate = 8000;
constexpr int kMaxSampleRate = 384000;
// Files shorter than this finish before a progress bar would be worth reading.
constexpr double kProgressThresholdSeconds = 4.0;

std::atomic<bool> gInterrupted{false};

extern "C" void onInterrupt(int)
{
    gInterrupted.store(true);
}

struct SndFileCloser
{
    void operator()(SNDFILE* file) const
    {
        if (file) sf_close(file);
    }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

struct FileCloser
{
    void operator()(std::FILE* file) const
    {
        if (file) std::fclose(file);
    }
};

struct LoudnessDeleter
{
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using Loudness = std::unique_ptr<ebur128_state, LoudnessDeleter>;

// Where the samples come from: a sound file, read as it goes, or the demo.
class Source
{
public:
    virtual ~Source() = default;
    virtual long long read(float* interleaved, long long frames) = 0;
    int channels = 0;
    int sampleRate = 0;
    long long frames = 0;
    std::string name;
};

class FileSource final : public Source
{
public:
    explicit FileSource(const std::filesystem::path& path)
    {
        std::error_code error;
        if (!std::filesystem::exists(path, error)) throw BadInput("no such file: '" + path.string() + "'");
        if (std::filesystem::is_directory(path, error))
            throw BadInput("'" + path.string() + "' is a folder, not a sound file");
        SF_INFO info{};
        mFile.reset(sf_open(path.c_str(), SFM_READ, &info));
        if (!mFile) throw BadInput("cannot read '" + path.string() + "': " + sf_strerror(nullptr));
        channels = info.channels;
        sampleRate = info.samplerate;
        frames = info.frames;
        name = path.string();
    }
    long long read(float* interleaved, long long count) override
    {
        const sf_count_t got = sf_readf_float(mFile.get(), interleaved, count);
        if (got < count && sf_error(mFile.get()) != SF_ERR_NO_ERROR)
            throw BadInput("cannot read '" + name + "': " + sf_strerror(mFile.get()));
        return got;
    }

private:
    SndFile mFile;
};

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
        const long long n = std::min(count, frames - mPosition);
        std::copy_n(mProgram.interleaved.begin() + mPosition * channels, n * channels, interleaved);
        mPosition += n;
        return n;
    }

private:
    DemoProgram mProgram;
    long long mPosition = 0;
};

// The sample format of OUT, as libsndfile's subtype.
int sampleSubtype(const std::string& format)
{
    if (format == "float") return SF_FORMAT_FLOAT;
    if (format == "pcm16") return SF_FORMAT_PCM_16;
    if (format == "pcm24") return SF_FORMAT_PCM_24;
    throw BadInput("unknown output format '" + format + "' (choose float, pcm16 or pcm24)");
}

// Plain WAV, unless the output would pass the 4 GB that WAV can address: then RF64.
int containerFor(long long frames, int channels, int subtype)
{
    const long long bytesPerSample = subtype == SF_FORMAT_PCM_16 ? 2 : subtype == SF_FORMAT_PCM_24 ? 3 : 4;
    constexpr long long kWavLimit = 0xFFFFFFFFll - (1ll << 20);
    const bool unknownLength = frames <= 0 || frames == SF_COUNT_MAX;
    if (unknownLength || frames > kWavLimit / (bytesPerSample * channels)) return SF_FORMAT_RF64;
    return SF_FORMAT_WAV;
}

std::string decibels(double linear)
{
    if (!(linear > 0.0)) return "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 20.0 * std::log10(linear));
    return text;
}

std::string loudnessText(ebur128_state* state)
{
    double lufs = 0.0;
    if (ebur128_loudness_global(state, &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs)) return "-inf LUFS";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f LUFS", lufs);
    return text;
}

Loudness makeLoudness(int channels, int sampleRate)
{
    // The histogram keeps the meter's memory flat however long the file is.
    Loudness state(ebur128_init(unsigned(channels), static_cast<unsigned long>(sampleRate),
                                EBUR128_MODE_I | EBUR128_MODE_HISTOGRAM));
    if (!state) throw ProcessingFailure("cannot set up the loudness meter");
    // A mono file is heard on both speakers.
    if (channels == 1) ebur128_set_channel(state.get(), 0, EBUR128_DUAL_MONO);
    return state;
}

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
        const int percent = int(std::min<long long>(100, done * 100 / mTotal));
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
    void clear()
    {
        if (mShown) std::fprintf(stderr, "\r\033[K");
        mShown = false;
    }

private:
    bool mEnabled;
    long long mTotal;
    int mRate;
    int mLastPercent = -1;
    bool mShown = false;
};

struct GainReductionMeter
{
    int tap = 0;
    std::string name;
    double largest = -HUGE_VAL;
    double weightedSum = 0.0;
};

void checkChunkOwner(const ChunkHeader& header, const ComponentDescription& component,
                     const std::string& file)
{
    const NativeRegistration* native = component.native();
    const AAX_CPropertyValue manufacturer =
        findProperty(native->properties, AAX_eProperty_ManufacturerID).value_or(0);
    const AAX_CPropertyValue product = findProperty(native->properties, AAX_eProperty_ProductID).value_or(0);
    if ((header.manufacturerID != 0 && header.manufacturerID != manufacturer) ||
        (header.productID != 0 && header.productID != product))
        throw BadInput("chunk file '" + file + "' belongs to another plug-in (manufacturer '" +
                       fourCCText(header.manufacturerID) + "', product '" + fourCCText(header.productID) +
                       "')");
}
} // namespace

std::pair<std::string, double> parseSetting(const std::string& setting)
{
    const size_t equals = setting.find('=');
    if (equals == std::string::npos || equals == 0)
        throw BadInput("--set wants ID=VALUE, got '" + setting + "'");
    std::string id = setting.substr(0, equals);
    const std::string text = setting.substr(equals + 1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw BadInput("--set " + id + ": '" + text + "' is not a number");
    if (!std::isfinite(value))
        throw BadInput("--set " + id + ": the value must be a finite number, not '" + text + "'");
    return {std::move(id), value};
}

std::filesystem::path defaultOutputFor(const std::filesystem::path& input)
{
    std::filesystem::path output = input;
    output.replace_filename(input.stem().string() + "-grolt.wav");
    return output;
}

void checkEditorFps(double fps)
{
    if (!(fps >= kMinEditorFps && fps <= kMaxEditorFps))
        throw BadInput("--editor-fps must be between 0.1 and 1000 ticks a second");
}

namespace
{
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
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        text.append(buffer, got);
    if (std::ferror(file.get())) throw BadInput("cannot read '" + path.string() + "'");
    // grolt preset copy ends the text with a line feed the clipboard never had.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// What the editor's value display said about the paste.
std::string pasteAnswer(EditorSession& editor)
{
    for (const std::string& text : editor.texts())
        if (text == "Preset From Clipboard" || text == "Failed From Clipboard") return text;
    throw ProcessingFailure("the editor showed no answer to the paste");
}

std::string valueText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

std::string shortValue(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

void printVolumeRequests(const std::vector<VolumeRequest>& requests, long long ticks, double fps)
{
    std::printf("  editor          %g ticks a second of audio time, %lld tick%s\n", fps, ticks,
                ticks == 1 ? "" : "s");
    const std::vector<VolumeRamp> ramps = findVolumeRamps(requests);
    size_t nextRamp = 0;
    size_t automatic = 0;
    const VolumeRequest* last = nullptr;
    for (size_t i = 0; i < requests.size(); ++i)
    {
        const VolumeRequest& request = requests[i];
        std::string what;
        if (request.source == VolumeRequest::Source::Compensation)
        {
            what = "compensation for " + request.cause + " (was " + valueText(request.before) + ")";
        }
        else
        {
            ++automatic;
            last = &request;
            what = "automatic volume";
            if (nextRamp < ramps.size() && ramps[nextRamp].first == i)
            {
                what += ", measurement " + std::to_string(nextRamp + 1) + ", ramp to " +
                        valueText(ramps[nextRamp].target);
                ++nextRamp;
            }
        }
        std::printf("  volume          %.3f s  %s  %s\n", request.seconds, valueText(request.value).c_str(),
                    what.c_str());
    }
    if (last)
        std::printf("  auto volume     %zu measurement%s, %zu value%s, the last %s at %.3f s\n", ramps.size(),
                    ramps.size() == 1 ? "" : "s", automatic, automatic == 1 ? "" : "s",
                    valueText(last->value).c_str(), last->seconds);
    else
        std::printf("  auto volume     no changes\n");
}

std::vector<PlotMarker> plotMarkers(const std::vector<TimedChange>& changes,
                                    const std::vector<VolumeRequest>& requests)
{
    std::vector<PlotMarker> markers;
    for (const TimedChange& change : changes)
        markers.push_back(
            {change.kind == TimedChange::Kind::Edit ? PlotMarker::Kind::Edit : PlotMarker::Kind::Automation,
             change.seconds, change.id + " " + shortValue(change.value)});
    const std::vector<VolumeRamp> ramps = findVolumeRamps(requests);
    for (size_t i = 0; i < requests.size(); ++i)
    {
        const VolumeRequest& request = requests[i];
        if (request.source == VolumeRequest::Source::Compensation)
        {
            markers.push_back(
                {PlotMarker::Kind::Compensation, request.seconds, "Volume " + shortValue(request.value)});
            continue;
        }
        const auto ramp =
            std::find_if(ramps.begin(), ramps.end(), [i](const VolumeRamp& r) { return r.first == i; });
        if (ramp != ramps.end())
            markers.push_back({PlotMarker::Kind::Measurement, request.seconds,
                               "auto " + std::to_string(ramp - ramps.begin() + 1) + " \xE2\x86\x92 " +
                                   shortValue(ramp->target)});
        else
            markers.push_back({PlotMarker::Kind::AutomaticVolume, request.seconds, {}});
    }
    return markers;
}
} // namespace

int runRender(const CommonOptions& common, const RenderOptions& options)
{
    // Everything that can be checked is checked before any file is made.
    if (options.blockSize < 1 || options.blockSize > kMaxBlock)
        throw BadInput("--block must be between 1 and 65536 samples, not " +
                       std::to_string(options.blockSize));
    const int block = int(options.blockSize);
    const int subtype = sampleSubtype(options.format);

    std::vector<std::pair<std::string, double>> settings;
    if (!options.input) settings = demoSettings();
    for (const std::string& setting : options.settings)
        settings.push_back(parseSetting(setting));
    // Automation first: at the same time, the lane's value is there before the user's gesture.
    std::vector<TimedChange> changes;
    for (const std::string& text : options.automations)
        changes.push_back(parseTimedChange(text, TimedChange::Kind::Automation));
    for (const std::string& text : options.edits)
        changes.push_back(parseTimedChange(text, TimedChange::Kind::Edit));
    const double fps = options.editorFps.value_or(kDefaultEditorFps);
    checkEditorFps(fps);
    const bool editorDuringRender = options.editorFps || !options.edits.empty();
    const PlotSize plotSize = parsePlotSize(options.plotSize);
    std::optional<std::string> presetText;
    if (options.paste) presetText = readPresetFile(*options.paste);

    std::unique_ptr<Source> source;
    if (options.input)
        source = std::make_unique<FileSource>(*options.input);
    else
        source = std::make_unique<DemoSource>();
    if (source->channels != 1 && source->channels != 2)
        throw BadInput("'" + source->name + "' has " + std::to_string(source->channels) +
                       " channels; grolt renders mono and stereo files only");
    if (source->sampleRate < kMinSampleRate || source->sampleRate > kMaxSampleRate)
        throw BadInput("'" + source->name + "' has an unsupported sample rate of " +
                       std::to_string(source->sampleRate) + " Hz (8000 to 384000 Hz work)");
    for (const TimedChange& change : changes)
        if (frameAt(change.seconds, source->sampleRate) > source->frames)
        {
            char length[32];
            std::snprintf(length, sizeof length, "%.3f", double(source->frames) / source->sampleRate);
            throw BadInput(std::string(optionName(change.kind)) + " " + change.text + ": " + source->name +
                           " ends at " + length + " s");
        }
    const std::filesystem::path outPath = options.output  ? *options.output
                                          : options.input ? defaultOutputFor(*options.input)
                                                          : std::filesystem::path("grolt-demo.wav");

    std::optional<std::vector<std::byte>> chunkRecord;
    if (options.loadChunk)
    {
        try
        {
            chunkRecord = readChunkFile(*options.loadChunk);
        }
        catch (const HostError& error)
        {
            throw BadInput(error.what());
        }
    }

    Module module = loadPlugin(common);
    const EffectDescription& effect = module.effect();
    const ComponentDescription* component = nullptr;
    try
    {
        component = &chooseComponent(effect, source->channels);
    }
    catch (const HostError& error)
    {
        throw ProcessingFailure(error.what());
    }
    std::unique_ptr<Instance> instance;
    try
    {
        instance = std::make_unique<Instance>(effect, *component, float(source->sampleRate), block,
                                              module.keepAlive());
    }
    catch (const HostError& error)
    {
        throw ProcessingFailure("cannot create an instance: " + std::string(error.what()));
    }

    if (chunkRecord)
    {
        try
        {
            checkChunkOwner(chunkHeader(*chunkRecord), *component, options.loadChunk->string());
            instance->setChunk(*chunkRecord);
        }
        catch (const HostError& error)
        {
            throw BadInput("'" + options.loadChunk->string() + "': " + error.what());
        }
    }
    for (const auto& [id, value] : settings)
    {
        try
        {
            instance->automate(id, value);
        }
        catch (const HostError& error)
        {
            throw BadInput(std::string(error.what()) + " (grolt info lists the parameters)");
        }
    }
    for (const TimedChange& change : changes)
        if (change.kind == TimedChange::Kind::Automation && !instance->parameterInfo(change.id))
            throw BadInput("--automate " + change.text + ": unknown parameter '" + change.id +
                           "' (grolt info lists the parameters)");
    // The editor opens on the settings, as on a session that was set up before.
    instance->applyPendingRequests();

    std::unique_ptr<EditorSession> editor;
    std::optional<std::string> pasteResult;
    if (editorDuringRender || presetText)
    {
        editor = std::make_unique<EditorSession>(module, *instance);
        for (const TimedChange& change : changes)
            if (change.kind == TimedChange::Kind::Edit && !editor->hasControl(change.id))
                throw BadInput("--edit " + change.text + ": the editor has no control '" + change.id + "'");
        if (presetText)
        {
            ModulePasteboard pasteboard(module);
            pasteboard.setString(*presetText);
            editor->press("PR2K");
            instance->applyPendingRequests();
            editor->deliverUpdates();
            pasteResult = pasteAnswer(*editor);
        }
        // Opened for the paste alone, the window closes again before the audio starts.
        if (!editorDuringRender) editor.reset();
    }

    // Outputs, each under a temporary name until the whole run has succeeded.
    PendingFile audioOut(outPath);
    std::optional<PendingFile> tapsOut;
    std::optional<PendingFile> chunkOut;
    std::optional<PendingFile> plotOut;
    if (options.taps) tapsOut.emplace(*options.taps);
    if (options.saveChunk) chunkOut.emplace(*options.saveChunk);
    if (options.plot) plotOut.emplace(*options.plot);

    SF_INFO outInfo{};
    outInfo.channels = source->channels;
    outInfo.samplerate = source->sampleRate;
    const int container = containerFor(source->frames, source->channels, subtype);
    outInfo.format = container | subtype;
    SndFile out(sf_open_fd(audioOut.takeDescriptor(), SFM_WRITE, &outInfo, SF_TRUE));
    if (!out) throw ProcessingFailure("cannot write '" + outPath.string() + "': " + sf_strerror(nullptr));
    if (container == SF_FORMAT_RF64) sf_command(out.get(), SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    sf_command(out.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

    std::unique_ptr<std::FILE, FileCloser> tapsFile;
    if (tapsOut)
    {
        tapsFile.reset(fdopen(tapsOut->takeDescriptor(), "w"));
        if (!tapsFile) throw ProcessingFailure("cannot write '" + options.taps->string() + "'");
    }

    Loudness inLoudness = makeLoudness(source->channels, source->sampleRate);
    Loudness outLoudness = makeLoudness(source->channels, source->sampleRate);

    Controller& controller = instance->controller();
    const int meterCount = controller.meterCount();
    std::vector<GainReductionMeter> reduction;
    for (int tap = 0; tap < meterCount; ++tap)
    {
        const MeterDescription* meter = effect.meter(controller.meterID(tap));
        if (meter && findProperty(meter->properties, AAX_eProperty_Meter_Type) == AAX_eMeterType_CLGain &&
            int(reduction.size()) < source->channels)
            reduction.push_back({tap, meter->name});
    }

    PlotData plot;
    LevelFollower writtenLevel;
    if (options.plot)
    {
        const std::string from = options.input ? options.input->filename().string() : source->name;
        plot.title = (effect.names.empty() ? std::string("grolt") : effect.names.front()) + ": " + from +
                     " \xE2\x86\x92 " + outPath.filename().string();
        plot.channels = source->channels;
        plot.lengthSeconds = double(source->frames) / source->sampleRate;
    }

    const int channels = source->channels;
    std::vector<float> inBuffer(size_t(block) * size_t(channels));
    std::vector<float> outBuffer(inBuffer.size());
    double inPeak = 0.0, outPeak = 0.0;
    long long blockIndex = 0;
    std::chrono::steady_clock::duration processing{};

    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    const bool showProgress =
        options.progress == 1 || (options.progress == -1 && isatty(STDERR_FILENO) &&
                                  double(source->frames) / source->sampleRate > kProgressThresholdSeconds);
    Progress progress(showProgress, source->frames, source->sampleRate);

    AudioTimeline timeline(*instance, source->sampleRate, block);
    if (editor) timeline.setEditor(editor.get(), fps);
    for (const TimedChange& change : changes)
        timeline.schedule(change);

    auto startTime = std::chrono::steady_clock::now();
    const auto read = [&](long long maxFrames) -> long long
    {
        if (gInterrupted.load()) throw ProcessingFailure("interrupted; nothing was written");
        const long long frames = source->read(inBuffer.data(), maxFrames);
        for (int c = 0; c < channels; ++c)
        {
            float* input = instance->input(c);
            for (long long i = 0; i < frames; ++i)
                input[i] = inBuffer[size_t(i * channels + c)];
        }
        startTime = std::chrono::steady_clock::now();
        return frames;
    };
    const auto blockDone = [&](long long startFrame, long long frames)
    {
        processing += std::chrono::steady_clock::now() - startTime;
        for (long long i = 0; i < frames * channels; ++i)
            inPeak = std::max(inPeak, double(std::fabs(inBuffer[size_t(i)])));
        for (int c = 0; c < channels; ++c)
        {
            const float* output = instance->output(c);
            for (long long i = 0; i < frames; ++i)
                outBuffer[size_t(i * channels + c)] = output[i];
        }
        for (long long i = 0; i < frames * channels; ++i)
            outPeak = std::max(outPeak, double(std::fabs(outBuffer[size_t(i)])));
        ebur128_add_frames_float(inLoudness.get(), inBuffer.data(), size_t(frames));
        ebur128_add_frames_float(outLoudness.get(), outBuffer.data(), size_t(frames));

        if (sf_writef_float(out.get(), outBuffer.data(), frames) != frames)
            throw ProcessingFailure("cannot write '" + outPath.string() + "': " + sf_strerror(out.get()));

        // The taps as the block left them; the meters' own reads are the editor's.
        const std::span<const float> taps = instance->taps();
        for (GainReductionMeter& meter : reduction)
        {
            const double dB = double(taps[size_t(meter.tap)]) * 32.0;
            meter.largest = std::max(meter.largest, dB);
            meter.weightedSum += dB * double(frames);
        }
        if (tapsFile)
        {
            std::fprintf(tapsFile.get(), "%lld", blockIndex);
            for (float value : taps)
                std::fprintf(tapsFile.get(), " %.9g", double(value));
            std::fputc('\n', tapsFile.get());
        }
        if (options.plot)
        {
            std::array<float, 4> four{};
            std::copy_n(taps.begin(), std::min<size_t>(4, taps.size()), four.begin());
            plot.times.push_back(double(startFrame + frames) / source->sampleRate);
            plot.taps.push_back(four);
            plot.writtenLevel.push_back(writtenLevel.follow(outBuffer.data(), frames, channels));
        }
        ++blockIndex;
        progress.update(startFrame + frames);
    };
    const long long done = timeline.run(source->frames > 0 ? source->frames : LLONG_MAX, read, blockDone);
    progress.clear();

    // Close and check everything before any output takes its final name.
    const int closeError = sf_close(out.release());
    if (closeError != 0)
        throw ProcessingFailure("cannot write '" + outPath.string() + "': " + sf_error_number(closeError));
    if (tapsFile)
    {
        const bool failed = std::ferror(tapsFile.get()) != 0;
        if (std::fclose(tapsFile.release()) != 0 || failed)
            throw ProcessingFailure("cannot write '" + options.taps->string() + "'");
    }
    if (chunkOut)
    {
        std::vector<std::byte> file;
        try
        {
            file = encodeChunkFile(instance->getChunk());
        }
        catch (const HostError& error)
        {
            throw ProcessingFailure(std::string("cannot save the chunk: ") + error.what());
        }
        chunkOut->writeAllAndClose(file.data(), file.size());
    }
    const std::vector<VolumeRequest> volumeRequests =
        editor ? editor->volumeRequests() : std::vector<VolumeRequest>{};
    if (plotOut)
    {
        if (plot.lengthSeconds <= 0.0) plot.lengthSeconds = double(done) / source->sampleRate;
        plot.markers = plotMarkers(changes, volumeRequests);
        const std::vector<unsigned char> png = drawPlot(plot, plotSize);
        plotOut->writeAllAndClose(png.data(), png.size());
    }
    audioOut.commit();
    if (tapsOut) tapsOut->commit();
    if (chunkOut) chunkOut->commit();
    if (plotOut) plotOut->commit();

    const double seconds = double(done) / source->sampleRate;
    const double processingSeconds = std::chrono::duration<double>(processing).count();
    std::printf("wrote %s\n", outPath.string().c_str());
    std::printf("  length          %.3f s at %d Hz, %s\n", seconds, source->sampleRate,
                channels == 1 ? "mono" : "stereo");
    std::printf("  input           peak %s dBFS, loudness %s\n", decibels(inPeak).c_str(),
                loudnessText(inLoudness.get()).c_str());
    std::printf("  output          peak %s dBFS, loudness %s\n", decibels(outPeak).c_str(),
                loudnessText(outLoudness.get()).c_str());
    if (!reduction.empty() && done > 0)
    {
        std::printf("  gain reduction ");
        for (size_t i = 0; i < reduction.size(); ++i)
            std::printf("%s %s largest %.1f dB, average %.1f dB", i ? ";" : "", reduction[i].name.c_str(),
                        reduction[i].largest, reduction[i].weightedSum / double(done));
        std::printf("\n");
    }
    if (pasteResult) std::printf("  paste           %s (%s)\n", pasteResult->c_str(), options.paste->c_str());
    for (const TimedChange& change : changes)
        std::printf("  %-15s %.3f s  %s %s\n", change.kind == TimedChange::Kind::Edit ? "edit" : "automation",
                    change.seconds, change.id.c_str(), valueText(change.value).c_str());
    if (editor) printVolumeRequests(volumeRequests, editor->ticks(), fps);
    if (options.plot)
        std::printf("  plot            %s (%d x %d)\n", options.plot->c_str(), plotSize.width,
                    plotSize.height);
    if (processingSeconds > 0.0 && done > 0)
        std::printf("  speed           %.0fx real time\n", seconds / processingSeconds);
    if (pasteResult && *pasteResult != "Preset From Clipboard")
        std::fprintf(stderr, "grolt: warning: the editor did not take the preset text of '%s' (%s)\n",
                     options.paste->c_str(), pasteResult->c_str());
    reportPluginMessages(module, instance.get(), common.verbose);
    return kExitOK;
}
} // namespace grolt::tool
