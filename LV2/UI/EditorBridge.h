// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The plug-in's editor between the LV2 host's ports and a window, without the window system:
// a parameters-only instance of the effect that mirrors the plug-in's ports (it never
// processes audio; the plug-in's own instance may live in another process), the module's
// editor object open on it in our host's editor window, and the rules of the traffic both ways:
//
//  - a value the host sends for a control port is applied to the instance and told to the
//    editor (ParameterUpdated), and never written back;
//  - a value the editor asks for is applied, told back to the editor as the host would, and
//    written to its port once, inside a gesture (touch) when the host takes gestures: the
//    editor's own Touch and Release where it makes them, a gesture of its own around a lone
//    write (the automatic volume);
//  - the host's echo of a value the editor wrote changes nothing, and while the editor holds a
//    gesture on a control the host's values for it wait for the user's hand to let go;
//  - meter notifications go into the instance's meter values, which the editor reads on its
//    timer.
//
// Every call belongs to the UI thread (the host's thread for the UI).
#pragma once

#include "PortLayout.h"

#include "grolt/host/EditorWindow.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AAX_IEffectGUI;

namespace grolt::lv2::ui
{
// Where the bridge sends what the editor does: the host's port write and touch functions.
class PortSink
{
public:
    virtual void writePort(uint32_t index, float value) = 0;
    // Only called when the host takes gestures (hasTouch).
    virtual void touchPort(uint32_t index, bool grabbed) = 0;
    virtual bool hasTouch() const = 0;

protected:
    ~PortSink() = default;
};

class EditorBridge
{
public:
    // Throws HostError (or std::runtime_error) when the effect has no editor or it does not open.
    EditorBridge(std::shared_ptr<host::Module> module, int32_t channels, PortSink& sink);
    // Ends the gestures still open (a window closed during a drag).
    ~EditorBridge();
    EditorBridge(const EditorBridge&) = delete;
    EditorBridge& operator=(const EditorBridge&) = delete;

    const Layout& layout() const { return mLayout; }
    host::Instance& instance() { return *mInstance; }
    host::EditorWindow& window() { return *mWindow; }

    // A value the host sends for a port (ui:portNotification, port_event).
    void portEvent(uint32_t index, float value);

    // Mouse events in view points, with toolkit button bits; each hands what the editor asked
    // for to the host before it returns.
    int32_t mouseDown(double x, double y, int32_t buttons);
    int32_t mouseMoved(double x, double y, int32_t buttons);
    int32_t mouseUp(double x, double y, int32_t buttons);
    // The wheel by notches (positive: up), with toolkit modifier bits.
    int32_t mouseWheel(double x, double y, double notches, int32_t modifiers);
    // The host's idle call: the editor's timer (meters, automatic volume, highlights), then
    // the requests it made.
    void tick();

    // Hands the editor's pending requests to the host: applied, told back, written.
    void flush();

    // The identifier of the parameter control under a point in view points, empty for none.
    std::string controlAt(double x, double y);
    // The tooltip of a parameter's control: its name and its current value in units.
    std::string tooltipText(const std::string& parameterID);

private:
    struct Control
    {
        const Port* port = nullptr;
        // The port's value as the host last had it from either side; NaN bits when unknown.
        uint32_t knownBits = 0x7FC0DEADu;
        // The value the editor last wrote, for telling the host's echo.
        uint32_t writtenBits = 0x7FC0DEADu;
        bool wrote = false;
        // The editor holds a gesture on it.
        bool grabbed = false;
        int seenTouches = 0;
        int seenReleases = 0;
    };

    Control* controlFor(const std::string& parameterID);
    Control* controlAt(uint32_t index);

    std::shared_ptr<host::Module> mModule;
    std::unique_ptr<host::Instance> mInstance;
    Layout mLayout;
    PortSink& mSink;
    std::vector<Control> mControls;
    std::vector<float> mTaps;
    std::unique_ptr<AAX_IEffectGUI> mGui;
    std::unique_ptr<host::EditorWindow> mWindow;
    // Values the instance took since the last flush, in order; filled by the automation listener.
    std::vector<std::pair<std::string, double>> mApplied;
    bool mApplyingHostValue = false;
};
} // namespace grolt::lv2::ui
