// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// grolt editor: opens the plug-in's editor in our host's window on a fresh instance and
// writes a picture of it, optionally after running a sound file through the instance so
// the editor shows what the file did.
#include "AudioTime.h"
#include "Commands.h"
#include "EditorSession.h"
#include "Errors.h"
#include "OutputFile.h"
#include "PluginLoader.h"
#include "Settings.h"
#include "SoundInput.h"

#include "grolt/host/Chunk.h"
#include "grolt/host/EditorWindow.h"

#include <sndfile.h>
#include <unistd.h>

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace grolt::tool
{
namespace
{
// Checks the options and reads the state file before loading the plug-in, so a wrong command fails
// early. It then sets up an instance, opens the editor on it and drives both through an audio
// timeline, fed from the sound file or with a little silence, so the editor's timer runs before
// the picture is taken. The window is drawn to a surface, encoded to PNG in memory, written and
// committed. Objects are declared in order of dependence, because their destruction runs in
// reverse.
struct SndfileCloser
{
    // unique_ptr calls its deleter only for a non-null pointer, so a failed open never reaches
    // sf_close.
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// The form must take exactly one double. With 2.5, the default gives "2.500" and "%g" gives "2.5".
std::string secondsText(double seconds, const char* form = "%.3f")
{
    char text[64];
    std::snprintf(text, sizeof text, form, seconds);
    return text;
}

// The picture OUT names: a .png, so that nothing reads PNG bytes under another kind's name.
void checkPictureName(const std::filesystem::path& out)
{
    // Works on a lower-cased copy, so .PNG passes too. A file named just ".png" has no extension
    // by the library's rules and is refused.
    std::string extension = out.extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".png")
        throw BadInput("'" + out.string() +
                       "': grolt editor writes PNG pictures; give OUT the extension .png");
}

std::vector<unsigned char> encodePNG(cairo_surface_t* surface)
{
    std::vector<unsigned char> png;
    // Cairo hands over the PNG in pieces, so each call appends. The lambda captures nothing, as it
    // must convert to a C function pointer; the vector arrives through the closure argument.
    const auto append = [](void* closure, const unsigned char* data, unsigned int length) -> cairo_status_t
    {
        auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
        bytes->insert(bytes->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(surface, append, &png) != CAIRO_STATUS_SUCCESS)
        throw ProcessingFailure("cannot encode the editor's picture as PNG");
    return png;
}
} // namespace

int runEditor(const CommonOptions& common, const EditorOptions& options)
{
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(options.scale >= 1.0 && options.scale <= 4.0)) throw BadInput("--scale must be between 1 and 4");
    checkEditorFps(options.editorFps);
    checkPictureName(options.output);
    if (options.at && !options.audio)
        throw BadInput("--at is a time in the audio of --audio, which was not given");
    if (options.at && !(std::isfinite(*options.at) && *options.at >= 0.0))
        throw BadInput("--at must be a time in seconds within the audio, not " +
                       secondsText(*options.at, "%g"));

    // OUT may be none of the files read; the picture waits under a temporary name beside it.
    NamedInputs inputs;
    addInput(inputs, "--audio", options.audio);
    addInput(inputs, "--load-chunk", options.loadChunk);
    const std::vector<std::pair<std::string, OutputPlan>> outputs = {
        {"OUT", planOutput(options.output, false)}};
    checkNoClashes(inputs, outputs);
    // A reference into outputs, which must therefore live and stay unchanged until the last use of
    // plan below.
    const OutputPlan& plan = outputs.front().second;
    if (plan.standardOutput && isatty(STDOUT_FILENO))
        throw BadInput(
            "standard output is a terminal, not a place for a picture; send it to a file or a program");
    std::optional<std::vector<std::byte>> chunkRecord;
    if (options.loadChunk) chunkRecord = readCheckedChunk(*options.loadChunk);

    host::Module module = loadPlugin(common);
    const host::EffectDescription& effect = module.effect();

    std::unique_ptr<SNDFILE, SndfileCloser> audio;
    // libsndfile expects the format field to be zero when it opens an ordinary file for reading.
    SF_INFO info{};
    // Without a sound file the instance runs in stereo at 48 kHz; a file replaces both values.
    int channels = 2;
    float sampleRate = 48000.0f;
    if (options.audio)
    {
        audio.reset(sf_open(options.audio->c_str(), SFM_READ, &info));
        if (!audio) throw BadInput(soundOpenFailure(*options.audio));
        if (info.channels != 1 && info.channels != 2)
            throw BadInput("'" + options.audio->string() + "' has " + std::to_string(info.channels) +
                           " channels; only mono and stereo files are supported");
        channels = info.channels;
        sampleRate = float(info.samplerate);
        // Compared in frames, and the exact end is allowed: with 88200 frames at 44100 Hz, --at 2
        // passes and --at 2.01 is refused as past 2.000 s.
        if (options.at && *options.at * double(info.samplerate) > double(info.frames))
            throw BadInput("--at " + secondsText(*options.at, "%g") + ": '" + options.audio->string() +
                           "' ends at " + secondsText(double(info.frames) / info.samplerate) + " s");
    }
    OutputFile out(plan);

    // The instance, the timeline and the read buffer share this size, so the read callback must
    // not be asked for more frames than this.
    constexpr int kBlock = 512;
    host::Instance instance(effect, host::chooseComponent(effect, channels), sampleRate, kBlock,
                            module.keepAlive());
    // The saved state goes in first, so the preset and single settings given on the command line
    // override it. All of it happens before the editor opens, which starts from the current
    // values.
    if (chunkRecord) instance.setChunk(*chunkRecord);
    applySettings(instance, options.preset, options.settings);
    instance.applyPendingRequests();

    // Declared after the module and the instance, so it is destroyed before them, as it needs
    // both.
    EditorSession editor(module, instance);
    if (audio)
    {
        // The editor's timer runs in audio time, as it would live: the render's timeline.
        const long long stopFrame =
            options.at ? std::llround(*options.at * double(info.samplerate)) : (long long)(info.frames);
        AudioTimeline timeline(instance, info.samplerate, kBlock);
        timeline.setEditor(&editor, options.editorFps);
        std::vector<float> interleaved(size_t(kBlock) * size_t(channels));
        // Splits interleaved samples into one buffer per channel: in stereo, frame 3 of the right
        // side comes from index 7. The count returned can be below the request at the end of the
        // file.
        const auto read = [&](long long maxFrames) -> long long
        {
            const sf_count_t got = sf_readf_float(audio.get(), interleaved.data(), maxFrames);
            for (int c = 0; c < channels; ++c)
                for (sf_count_t i = 0; i < got; ++i)
                    instance.input(c)[i] = interleaved[size_t(i) * size_t(channels) + size_t(c)];
            return got;
        };
        // The rendered sound is dropped; only its effect on the editor counts.
        timeline.run(stopFrame, read, [](long long, long long, bool) {});
    }
    else
    {
        // A window the host just opened has had its timer run a few times with nothing playing,
        // so the meters show an idle plug-in rather than their state before the first reading.
        AudioTimeline timeline(instance, int(sampleRate), kBlock);
        timeline.setEditor(&editor, options.editorFps);
        // One frame more than two timer periods: at 30 ticks per second, 3200 + 1 frames.
        const long long twoTicks = std::llround(2.0 * double(sampleRate) / options.editorFps) + 1;
        const auto silence = [&](long long maxFrames) -> long long
        {
            for (int c = 0; c < channels; ++c)
                std::fill_n(instance.input(c), maxFrames, 0.0f);
            return maxFrames;
        };
        // The silence source never runs short, so the frame count alone ends this run.
        timeline.run(twoTicks, silence, [](long long, long long, bool) {});
    }

    const host::CairoSurface picture = editor.window().render(options.scale);
    // Cairo also reports zero width and height for a surface in an error state, so this catches
    // more than an empty view.
    if (cairo_image_surface_get_width(picture.get()) == 0 ||
        cairo_image_surface_get_height(picture.get()) == 0)
        throw ProcessingFailure("the editor window shows no view to draw");
    const std::vector<unsigned char> png = encodePNG(picture.get());
    out.writeAllAndClose(png.data(), png.size());
    // Reached only after drawing, encoding and writing have succeeded.
    out.commit();
    // When the picture itself goes to standard output, the message must go elsewhere or it would
    // end up in the PNG data.
    std::fprintf(plan.standardOutput ? stderr : stdout, "wrote %s (%.0f x %.0f)\n",
                 options.output.string().c_str(), editor.window().width() * options.scale,
                 editor.window().height() * options.scale);
    reportPluginMessages(module, &instance, common.verbose);
    return 0;
}
} // namespace grolt::tool
