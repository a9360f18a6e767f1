// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// grolt preset copy: the preset text the editor's Copy button puts on the clipboard, for the
// settings given, printed so it can be kept in a file and pasted into a later render.
#include "Commands.h"
#include "EditorSession.h"
#include "Errors.h"
#include "PluginLoader.h"
#include "Settings.h"

#include "grolt/host/Chunk.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"
#include "grolt/host/ParameterTable.h"
#include "grolt/host/Result.h"

#include <cstdio>
#include <memory>

namespace grolt::tool
{
int runPresetList(const CommonOptions& common)
{
    // The presets are the plug-in's own.
    const host::Module module = loadPlugin(common);
    for (const host::PresetDefinition& preset : host::parameterTable(module.effect()).presets())
        std::printf("%-16s %-16s %s\n", preset.slug.c_str(), preset.label.c_str(), preset.comment.c_str());
    return kExitOK;
}

int runPresetCopy(const CommonOptions& common, const PresetCopyOptions& options)
{
    for (const std::string& setting : options.settings)
        splitSetting(setting);
    std::optional<std::vector<std::byte>> chunkRecord;
    if (options.loadChunk) chunkRecord = readCheckedChunk(*options.loadChunk);

    host::Module module = loadPlugin(common);
    const host::EffectDescription& effect = module.effect();
    std::unique_ptr<host::Instance> instance;
    try
    {
        // The text is the same for a mono or a stereo instance; stereo is the common case.
        instance = std::make_unique<host::Instance>(effect, host::chooseComponent(effect, 2), 48000.0f, 512,
                                                    module.keepAlive());
    }
    catch (const host::HostError& error)
    {
        throw ProcessingFailure("cannot create an instance: " + std::string(error.what()));
    }
    try
    {
        if (chunkRecord) instance->setChunk(*chunkRecord);
        applySettings(*instance, options.preset, options.settings);
    }
    catch (const host::HostError& error)
    {
        throw BadInput(std::string(error.what()) + " (grolt info lists the parameters)");
    }
    instance->applyPendingRequests();

    ModulePasteboard pasteboard(module);
    EditorSession editor(module, *instance);
    pasteboard.clear();
    editor.press(host::parameterTable(effect).command("copy-preset"));
    const std::optional<std::string> text = pasteboard.copyString();
    if (!text) throw ProcessingFailure("the editor's Copy button put no text on the clipboard");
    std::fwrite(text->data(), 1, text->size(), stdout);
    std::fputc('\n', stdout);
    reportPluginMessages(module, instance.get(), common.verbose);
    return kExitOK;
}
} // namespace grolt::tool
