// grolt editor: opens the plug-in's editor in our host's window on a fresh instance and
// writes a picture of it, optionally after running a sound file through the instance so
// the editor shows what the file did.
#include "Commands.h"
#include "Errors.h"
#include "PluginLoader.h"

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

// Runs the file through the instance block by block; returns the frames processed.
long long runAudio(host::Instance& instance, SNDFILE* file, int channels, long long stopFrame, int blockSize)
{
    std::vector<float> interleaved(size_t(blockSize) * size_t(channels));
    long long done = 0;
    while (done < stopFrame)
    {
        const sf_count_t want = std::min<long long>(blockSize, stopFrame - done);
        const sf_count_t got = sf_readf_float(file, interleaved.data(), want);
        if (got <= 0)
            break;
        for (int c = 0; c < channels; ++c)
            for (sf_count_t i = 0; i < got; ++i)
                instance.input(c)[i] = interleaved[size_t(i) * size_t(channels) + size_t(c)];
        instance.process(int32_t(got));
        done += got;
    }
    return done;
}
} // namespace

int runEditor(const CommonOptions& common, const EditorOptions& options)
{
    if (!(options.scale >= 1.0 && options.scale <= 4.0))
        throw BadInput("--scale must be between 1 and 4");

    host::Module module = loadPlugin(common);
    const host::EffectDescription& effect = module.effect();

    std::unique_ptr<SNDFILE, SndfileCloser> audio;
    SF_INFO info{};
    int channels = 2;
    float sampleRate = 48000.0f;
    if (options.audio)
    {
        audio.reset(sf_open(options.audio->c_str(), SFM_READ, &info));
        if (!audio)
            throw BadInput("cannot read '" + options.audio->string() + "': " + sf_strerror(nullptr));
        if (info.channels != 1 && info.channels != 2)
            throw BadInput("'" + options.audio->string() + "' has " + std::to_string(info.channels) +
                           " channels; only mono and stereo files are supported");
        channels = info.channels;
        sampleRate = float(info.samplerate);
    }

    constexpr int kBlock = 512;
    host::Instance instance(effect, host::chooseComponent(effect, channels), sampleRate, kBlock, module.keepAlive());
    if (options.loadChunk)
        instance.setChunk(host::readChunkFile(*options.loadChunk));
    for (const std::string& setting : options.settings)
    {
        const auto [id, value] = parseSetting(setting);
        instance.automate(id, value);
    }
    instance.applyPendingRequests();

    auto create = reinterpret_cast<AAX_IEffectGUI* (*)()>(effect.procPtr(kAAX_ProcPtrID_Create_EffectGUI));
    if (!create)
        throw ProcessingFailure("the plug-in registers no editor");
    std::unique_ptr<AAX_IEffectGUI> gui(create());
    if (!gui)
        throw ProcessingFailure("the plug-in's editor factory returned nothing");

    host::EditorWindow::Options windowOptions;
    windowOptions.installTickSource = reinterpret_cast<ACFSetTickSourceProc>(module.symbol("ACFSetTickSource"));
    host::EditorWindow window(*gui, instance.parameters(), windowOptions);
    if (window.open() != AAX_SUCCESS)
        throw ProcessingFailure("the editor did not open");

    if (audio)
    {
        // The editor's timer runs in audio time, about 30 times a second, as it would live.
        const long long stopFrame =
            options.at ? std::llround(*options.at * double(info.samplerate)) : (long long)(info.frames);
        const long long tickFrames = std::max<long long>(1, info.samplerate / 30);
        long long done = 0;
        while (done < stopFrame)
        {
            const long long step = runAudio(instance, audio.get(), channels, std::min(tickFrames, stopFrame - done), kBlock);
            if (step <= 0)
                break;
            done += step;
            window.tick(uint32_t(std::llround(double(step) * 1000.0 / double(info.samplerate))));
        }
    }
    for (const host::ParameterInfo& parameter : instance.parameterList())
        window.parameterUpdated(parameter.id);

    window.writePNG(options.output, options.scale);
    std::printf("wrote %s (%.0f x %.0f)\n", options.output.string().c_str(), window.width() * options.scale,
                window.height() * options.scale);
    reportPluginMessages(module, &instance, common.verbose);
    return 0;
}
} // namespace grolt::tool
