// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The plug-in's editor open on an instance in our host's window, as grolt drives it: its timer
// in audio time, scripted gestures on its controls through the view's accessibility, the
// module's pasteboard, and a record of every value of "Volume" the editor asked for.
#pragma once

#include "AudioTime.h"

#include "grolt/host/EditorWindow.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AAX_IEffectGUI;

namespace grolt::tool
{
// A value of "Volume" the editor posted, and what made it post it.
struct VolumeRequest
{
    enum class Source
    {
        // During a scripted edit: the view's volume compensation.
        Compensation,
        // During a timer tick: the automatic volume.
        AutomaticVolume
    };
    Source source = Source::AutomaticVolume;
    double seconds = 0.0;
    // The timer tick it came in (counted from 0), or the tick before a scripted edit.
    long long tick = 0;
    double value = 0.0;
    // "Volume" as the host had applied it when the request came.
    double before = 0.0;
    // Compensation: the edit that caused it, as given.
    std::string cause;
};

// A run of automatic-volume requests on consecutive ticks moving "Volume" by a steady step:
// one measurement of the automatic volume and the ramp it started.
struct VolumeRamp
{
    // Indices into the requests the ramp was found in: its first and one past its last.
    size_t first = 0;
    size_t end = 0;
    // Where the ramp heads: ten steps from the value it started from.
    double target = 0.0;
};

// Splits the automatic-volume requests into ramps. A ramp starts with the first request of a
// run of ticks and wherever the step changes, except for the last, shorter step that lands on
// the target. Compensation requests only break runs.
std::vector<VolumeRamp> findVolumeRamps(const std::vector<VolumeRequest>& requests);

// The module's pasteboard, the stand-in for the system clipboard that the editor's preset
// buttons use.
class ModulePasteboard
{
public:
    // Throws ProcessingFailure when the module exports no pasteboard.
    explicit ModulePasteboard(const host::Module& module);
    void setString(std::string_view text);
    // The text on the pasteboard, or none.
    std::optional<std::string> copyString() const;
    void clear();

private:
    using SetString = int32_t (*)(const char*, uint32_t);
    using CopyString = int32_t (*)(char*, uint32_t);
    using Clear = int32_t (*)();
    SetString mSetString = nullptr;
    CopyString mCopyString = nullptr;
    Clear mClear = nullptr;
};

class EditorSession
{
public:
    // Creates the effect's editor and opens it on the instance in a window whose clock the
    // editor reads; the editor starts with every parameter's current value. Both the module and
    // the instance must outlive the session. Throws ProcessingFailure.
    EditorSession(const host::Module& module, host::Instance& instance);
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    host::EditorWindow& window() { return *mWindow; }

    // Whether the editor's face has a control with this identifier.
    bool hasControl(const std::string& id);
    // A user's drag of the control to this value, or a turn of the wheel over it. Throws BadInput
    // when there is no such control, or it takes no wheel.
    void edit(const TimedChange& change);
    // A click on the control. Throws BadInput when there is no such control.
    void press(const std::string& id);
    // The texts of the face's labels, one per line.
    std::vector<std::string> texts();

    // The host's timer at this audio time; the editor's clock reads the time in milliseconds.
    void tick(long long frame, int sampleRate);
    long long ticks() const { return mTicks; }
    // Tells the editor of every parameter whose value the host applied since the last call.
    void deliverUpdates();

    const std::vector<VolumeRequest>& volumeRequests() const { return mVolumeRequests; }

private:
    NSViewAccessibility& accessibility();
    // Records the "Volume" requests that arrived since the queue held `before` requests.
    void recordVolumeRequests(size_t before, VolumeRequest::Source source, double seconds,
                              const std::string& cause);

    host::Instance& mInstance;
    // The parameter the editor's automatic volume moves, as the plug-in names it.
    std::string mVolumeID;
    std::unique_ptr<AAX_IEffectGUI> mGui;
    std::unique_ptr<host::EditorWindow> mWindow;
    std::vector<std::string> mUpdated;
    std::vector<VolumeRequest> mVolumeRequests;
    long long mTicks = 0;
};
} // namespace grolt::tool
