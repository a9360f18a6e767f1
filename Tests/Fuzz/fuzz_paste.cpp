// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Arbitrary text on the clipboard, pasted into the editor with its Paste button: the editor
// must refuse or take it without reading past it, and whatever it takes must leave every
// parameter in range and the next block of audio finite. The clipboard is the plug-in's own
// pasteboard, filled through the module's exported entry as another program's copy would.
#include "AAX_IEffectGUI.h"
#include "DemoGain_Describe.h"
#include "PlatformExports.h"
#include "cbitmap.h"
#include "grolt/host/Description.h"
#include "grolt/host/EditorWindow.h"
#include "grolt/host/Instance.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
using namespace grolt::host;

// The middle of the Paste button (100 x 28 at 323, 361) in view coordinates.
constexpr double kPasteX = 373.0;
constexpr double kPasteY = 375.0;

struct Session
{
    DescriptionRecorder recorder;
    std::unique_ptr<Instance> instance;
    std::unique_ptr<AAX_IEffectGUI> gui;
    std::unique_ptr<EditorWindow> window;

    Session()
    {
        VSTGUI::setResourceFolderForTesting(GROLT_FUZZ_RESOURCES_DIR);
        if (GetEffectDescriptions(&recorder) != AAX_SUCCESS || recorder.description().effects.empty())
            std::abort();
        const EffectDescription& effect = recorder.description().effects.front();
        instance = std::make_unique<Instance>(effect, chooseComponent(effect, 2), 48000.0f, 64);
        auto create =
            reinterpret_cast<AAX_IEffectGUI* (*)()>(effect.procPtr(kAAX_ProcPtrID_Create_EffectGUI));
        if (!create) std::abort();
        gui.reset(create());
        window = std::make_unique<EditorWindow>(*gui, instance->parameters());
        if (window->open() != AAX_SUCCESS) std::abort();
    }
};

Session& session()
{
    static Session made;
    return made;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    Session& s = session();
    ACFPasteboardSetString(reinterpret_cast<const char*>(inData), uint32_t(inSize));
    s.window->click(kPasteX, kPasteY);
    s.window->clearOfferedEvents();
    s.instance->applyPendingRequests();
    s.window->tick(40);

    for (const ParameterInfo& parameter : s.instance->parameterList())
    {
        const double value = s.instance->parameterValue(parameter.id);
        if (!(value >= 0.0 && value <= 1.0)) std::abort();
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            s.instance->input(c)[i] = 0.8f * std::sin(0.07f * float(i) * float(c + 1));
    s.instance->process(64);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            if (!std::isfinite(s.instance->output(c)[i])) std::abort();
    return 0;
}
