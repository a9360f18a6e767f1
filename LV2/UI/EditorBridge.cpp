// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "EditorBridge.h"

#include "Tooltip.h"

#include "AAX_IEffectGUI.h"
#include "AAX_IEffectParameters.h"
#include "grolt/host/ParameterTable.h"
#include "grolt/host/Result.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace grolt::lv2::ui
{
namespace
{
// Set requests the editor makes while its requests are being answered are answered in the
// next round; a few rounds settle anything the view does.
constexpr int kMaxFlushRounds = 8;
// The parameters-only instance never processes, so its rate and block length only size it.
constexpr float kSampleRate = 48000.0f;
constexpr int32_t kBlock = 64;
} // namespace

EditorBridge::EditorBridge(std::shared_ptr<host::Module> module, int32_t channels, PortSink& sink)
    : mModule(std::move(module)), mSink(sink)
{
    if (!mModule) throw std::runtime_error("no plug-in module");
    const host::EffectDescription& effect = mModule->effect();
    mInstance = std::make_unique<host::Instance>(effect, host::chooseComponent(effect, channels), kSampleRate,
                                                 kBlock, mModule->keepAlive());
    mLayout = makeLayout(*mInstance);
    for (const Port& port : mLayout.ports)
    {
        if (port.kind == PortKind::Enabled || port.kind == PortKind::Parameter) mControls.push_back({&port});
    }
    mTaps.assign(size_t(mInstance->controller().meterCount()), 0.0f);

    const auto create =
        reinterpret_cast<AAX_IEffectGUI* (*)()>(effect.procPtr(kAAX_ProcPtrID_Create_EffectGUI));
    if (!create) throw std::runtime_error("the plug-in registers no editor");
    mGui.reset(create());
    if (!mGui) throw std::runtime_error("the plug-in's editor factory returned nothing");

    mInstance->automation().setListener(
        [this](std::string_view id, double value)
        {
            if (!mApplyingHostValue) mApplied.emplace_back(std::string(id), value);
        });
    // The editor keeps its own clock (the system's), so the host's idle rate is all it needs.
    mWindow = std::make_unique<host::EditorWindow>(*mGui, mInstance->parameters());
    if (mWindow->open() != AAX_SUCCESS) throw std::runtime_error("the plug-in's editor did not open");
    if (!(mWindow->width() > 0.0 && mWindow->height() > 0.0))
        throw std::runtime_error("the plug-in's editor has no size");
}

EditorBridge::~EditorBridge()
{
    // A window closed in the middle of a drag: the host's gesture must not stay open.
    for (Control& control : mControls)
        if (control.grabbed && mSink.hasTouch()) mSink.touchPort(control.port->index, false);
    mInstance->automation().setListener(nullptr);
    mWindow.reset();
    mGui.reset();
    mInstance.reset();
}

EditorBridge::Control* EditorBridge::controlFor(const std::string& parameterID)
{
    for (Control& control : mControls)
        if (control.port->parameterID == parameterID) return &control;
    return nullptr;
}

EditorBridge::Control* EditorBridge::controlAt(uint32_t index)
{
    for (Control& control : mControls)
        if (control.port->index == index) return &control;
    return nullptr;
}

void EditorBridge::portEvent(uint32_t index, float value)
{
    if (index >= mLayout.ports.size()) return;
    const Port& port = mLayout.ports[index];
    if (port.kind == PortKind::Meter)
    {
        // Taps by the meter's identifier: the mono plug-in has no port for the second gain
        // reduction, which its chain fills with the first one's value, so it follows the first.
        const host::Controller& controller = mInstance->controller();
        const host::ParameterTable& table = host::parameterTable(mInstance->effect());
        for (int32_t tap = 0; tap < controller.meterCount(); ++tap)
        {
            const host::MeterLabel* meter = table.meter(controller.meterID(tap));
            if (controller.meterID(tap) == port.meterID ||
                (mLayout.channels == 1 && port.scale == MeterScale::GainReduction && meter &&
                 meter->stereoOnly))
                mTaps[size_t(tap)] = meterPortToTap(port, value);
        }
        // Each notification counts as a block: the editor reads the peak since its last read.
        mInstance->controller().recordBlockTaps(mTaps.data());
        return;
    }
    Control* control = controlAt(index);
    if (!control || std::isnan(value)) return;
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    // The host repeating what the editor wrote, or telling it while the user still holds the control.
    if ((control->wrote && bits == control->writtenBits) || control->grabbed)
    {
        if (!control->grabbed) control->knownBits = bits;
        return;
    }
    control->knownBits = bits;
    control->wrote = false;
    const std::string& id = control->port->parameterID;
    // The plug-in's own rule: a port showing what the parameter already shows moves nothing. A
    // port value stands for a range of normalized values (a curve, a switch, a rounded time), so
    // the mirror keeps the exact value it has, and Copy gives the plug-in's own text.
    double current = 0.0;
    if (mInstance->parameters().GetParameterNormalizedValue(id.c_str(), &current) == AAX_SUCCESS &&
        portShows(*control->port, value, current))
        return;
    mApplyingHostValue = true;
    const AAX_Result result = mInstance->parameters().UpdateParameterNormalizedValue(
        id.c_str(), portToNormalized(*control->port, value), AAX_eUpdateSource_Automation);
    mApplyingHostValue = false;
    if (result == AAX_SUCCESS) mWindow->parameterUpdated(id);
}

int32_t EditorBridge::mouseDown(double x, double y, int32_t buttons)
{
    const int32_t result = mWindow->press(x, y, buttons);
    flush();
    return result;
}

int32_t EditorBridge::mouseMoved(double x, double y, int32_t buttons)
{
    const int32_t result = mWindow->drag(x, y, buttons);
    flush();
    return result;
}

int32_t EditorBridge::mouseUp(double x, double y, int32_t buttons)
{
    const int32_t result = mWindow->release(x, y, buttons);
    flush();
    return result;
}

int32_t EditorBridge::mouseWheel(double x, double y, double notches, int32_t modifiers)
{
    const int32_t result = mWindow->wheel(x, y, notches, modifiers);
    flush();
    return result;
}

void EditorBridge::tick()
{
    mWindow->tick();
    flush();
}

std::string EditorBridge::controlAt(double x, double y)
{
    NSViewAccessibility* const face = mWindow->nativeView().Accessibility();
    if (!face) return {};
    for (const host::ParameterUnit& unit : host::parameterTable(mInstance->effect()).units())
    {
        std::string id(unit.id);
        double rect[4] = {};
        if (face->NSViewAccessibilityGetFrame(id.c_str(), rect) && x >= rect[0] && x < rect[2] &&
            y >= rect[1] && y < rect[3])
            return id;
    }
    return {};
}

std::string EditorBridge::tooltipText(const std::string& parameterID)
{
    const host::ParameterUnit* const unit = host::parameterTable(mInstance->effect()).find(parameterID);
    if (!unit) return {};
    return ui::tooltipText(*unit, mInstance->parameterValue(parameterID), mLayout.channels == 1);
}

void EditorBridge::flush()
{
    host::Automation& automation = mInstance->automation();
    const bool touch = mSink.hasTouch();
    for (int round = 0; round < kMaxFlushRounds; ++round)
    {
        mApplied.clear();
        const size_t applied = mInstance->applyPendingRequests();

        // Gestures the editor began since the last round open before the values they carry.
        for (Control& control : mControls)
        {
            const std::string& id = control.port->parameterID;
            const int touches = automation.totalTouches(id);
            if (touches != control.seenTouches && !control.grabbed)
            {
                control.grabbed = true;
                if (touch) mSink.touchPort(control.port->index, true);
            }
            control.seenTouches = touches;
        }

        std::vector<std::string> told;
        for (const auto& [id, value] : mApplied)
        {
            Control* control = controlFor(id);
            if (std::find(told.begin(), told.end(), id) == told.end())
            {
                told.push_back(id);
                // The host reports the applied value back, as every host of the editor does.
                mWindow->parameterUpdated(id);
            }
            if (!control) continue;
            const float portValue = normalizedToPort(*control->port, value);
            const uint32_t bits = std::bit_cast<uint32_t>(portValue);
            if (bits == control->knownBits) continue;
            // A lone value, outside any gesture of the editor's, is a gesture of its own.
            const bool lone = !control->grabbed && touch;
            if (lone) mSink.touchPort(control->port->index, true);
            mSink.writePort(control->port->index, portValue);
            if (lone) mSink.touchPort(control->port->index, false);
            control->knownBits = bits;
            control->writtenBits = bits;
            control->wrote = true;
        }

        for (Control& control : mControls)
        {
            const std::string& id = control.port->parameterID;
            const int releases = automation.totalReleases(id);
            if (releases != control.seenReleases && control.grabbed && automation.touchCount(id) == 0)
            {
                control.grabbed = false;
                if (touch) mSink.touchPort(control.port->index, false);
            }
            control.seenReleases = releases;
        }
        if (applied == 0) break;
    }
}
} // namespace grolt::lv2::ui
