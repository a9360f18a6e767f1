// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// grolt editor: opens the plug-in's editor in our host's window on a fresh instance and
// writes a picture of it, optionally after running a sound file through the instance so
// the editor shows what the file did.
#include "AudioTime.h"
#include "Commands.h"
#include "EditorSession.h"
#include "Errors.h"
#include "PluginLoader.h"
#include "Settings.h"

#include "grolt/host/Chunk.h"
#include "grolt/host/EditorWindow.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace grolt::tool
{
namespace
{
struct SndfileCloser
{
    void operator()(SNDFILE* file) const { sf_close(file); }
};
} // namespace

int runEditor(const CommonOptions& common, const EditorOptions& options)
{
    if (!(options.scale >= 1.0 && options.scale <= 4.0)) throw BadInput("--scale must be between 1 and 4");
    checkEditorFps(options.editorFps);

    host::Module module = loadPlugin(common);
    const host::EffectDescription& effect = module.effect();

    std::unique_ptr<SNDFILE, SndfileCloser> audio;
    SF_INFO info{};
    int channels = 2;
    float sampleRate = 48000.0f;
    if (options.audio)
    {
        audio.reset(sf_open(options.audio->c_str(), SFM_READ, &info));
        if (!audio) throw BadInput("cannot read '" + options.audio->string() + "': " + sf_strerror(nullptr));
        if (info.channels != 1 && info.channels != 2)
            throw BadInput("'" + options.audio->string() + "' has " + std::to_string(info.channels) +
                           " channels; only mono and stereo files are supported");
        channels = info.channels;
        sampleRate = float(info.samplerate);
    }

    constexpr int kBlock = 512;
    host::Instance instance(effect, host::chooseComponent(effect, channels), sampleRate, kBlock,
                            module.keepAlive());
    if (options.loadChunk) instance.setChunk(readCheckedChunk(*options.loadChunk));
    applySettings(instance, options.preset, options.settings);
    instance.applyPendingRequests();

    EditorSession editor(module, instance);
    if (audio)
    {
        // The editor's timer runs in audio time, as it would live: the render's timeline.
        const long long stopFrame =
            options.at ? std::llround(*options.at * double(info.samplerate)) : (long long)(info.frames);
        AudioTimeline timeline(instance, info.samplerate, kBlock);
        timeline.setEditor(&editor, options.editorFps);
        std::vector<float> interleaved(size_t(kBlock) * size_t(channels));
        const auto read = [&](long long maxFrames) -> long long
        {
            const sf_count_t got = sf_readf_float(audio.get(), interleaved.data(), maxFrames);
            for (int c = 0; c < channels; ++c)
                for (sf_count_t i = 0; i < got; ++i)
                    instance.input(c)[i] = interleaved[size_t(i) * size_t(channels) + size_t(c)];
            return got;
        };
        timeline.run(stopFrame, read, [](long long, long long, bool) {});
    }
    else
    {
        // A window the host just opened has had its timer run a few times with nothing playing,
        // so the meters show an idle plug-in rather than their state before the first reading.
        AudioTimeline timeline(instance, int(sampleRate), kBlock);
        timeline.setEditor(&editor, options.editorFps);
        const long long twoTicks = std::llround(2.0 * double(sampleRate) / options.editorFps) + 1;
        const auto silence = [&](long long maxFrames) -> long long
        {
            for (int c = 0; c < channels; ++c)
                std::fill_n(instance.input(c), maxFrames, 0.0f);
            return maxFrames;
        };
        timeline.run(twoTicks, silence, [](long long, long long, bool) {});
    }

    editor.window().writePNG(options.output, options.scale);
    std::printf("wrote %s (%.0f x %.0f)\n", options.output.string().c_str(),
                editor.window().width() * options.scale, editor.window().height() * options.scale);
    reportPluginMessages(module, &instance, common.verbose);
    return 0;
}
} // namespace grolt::tool
