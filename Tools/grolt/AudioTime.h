// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Running a sound through an instance in audio time: block by block, with the changes a user
// scripted at times of the file and, while an editor is open, the host's timer ticks at a fixed
// rate of audio time. grolt render and grolt editor both go through this, so an offline run
// meets the editor exactly as a live session would, only faster.
#pragma once

#include "grolt/host/Instance.h"

#include <functional>
#include <string>
#include <vector>

namespace grolt::tool
{
class EditorSession;

// A change at a time of the file, from --edit (a user gesture on the editor's control) or
// --automate (a value of the host's automation lane).
struct TimedChange
{
    enum class Kind
    {
        Edit,
        Automation
    };
    Kind kind = Kind::Automation;
    std::string id;     // as written until resolveTimedChanges, then the parameter's identifier
    double value = 0.0; // normalized, from resolveTimedChanges
    std::string valueText;
    double seconds = 0.0;
    // As the user wrote it, for messages.
    std::string text;
    // An edit by the mouse wheel instead of a drag ("wheel+2", "wheel-1", "ctrl-wheel+1" for
    // the fine step): the notches turned, positive up; 0 for a drag to a value.
    double notches = 0.0;
    bool fine = false;
};

const char* optionName(TimedChange::Kind kind);

// "NAME=VALUE@SECONDS" with a finite time of at least 0; throws BadInput naming the option and
// what is wrong. The name and the value are read as --set reads them, by resolveTimedChanges.
TimedChange parseTimedChange(const std::string& text, TimedChange::Kind kind);
// Each change's parameter identifier and normalized value, as --set takes them (Settings.h). An
// edit of a name that is no parameter is left for the editor to refuse as no control of its own.
void resolveTimedChanges(std::vector<TimedChange>& changes,
                         const std::vector<host::ParameterInfo>& parameters);

// The first frame at or after this time; times past any file's end give LLONG_MAX.
long long frameAt(double seconds, int sampleRate);

class AudioTimeline
{
public:
    // Fills the instance's inputs with up to maxFrames frames and returns how many it gave;
    // 0 ends the run.
    using Reader = std::function<long long(long long maxFrames)>;
    // After each process call, with the call's first frame and length; blockEnd is false when the
    // call was cut at the meter grid and the rest of the block follows in the next call.
    using BlockDone = std::function<void(long long startFrame, long long frames, bool blockEnd)>;

    // blockSize is the longest process call; calls are cut shorter where something is due.
    AudioTimeline(host::Instance& instance, int sampleRate, int blockSize);

    // While set, the editor gets a timer tick every 1000/ticksPerSecond ms of audio time, the
    // first at frame 0, and hears of every value the host applies.
    void setEditor(EditorSession* editor, double ticksPerSecond);
    // While set, no process call crosses a multiple of this many frames, whatever the block size,
    // so what the taps report for each stretch of the grid is the same for every block size.
    // The audio is the same bit for bit: the chain does not depend on where blocks begin.
    void setMeterGrid(long long frames) { mMeterGrid = frames; }
    // While set, changes take effect this many frames after their time: the latency a render
    // takes off the front, so that a change at a time of the file acts on the file's sample at
    // that time. Set it before scheduling.
    void setChangeDelay(long long frames) { mChangeDelay = frames; }
    // Changes due at the same frame happen in the order they were scheduled, before that
    // frame's tick.
    void schedule(const TimedChange& change);
    // Automation of this parameter goes to `to` instead of the instance: a host-side switch,
    // such as grolt render's bypass cross-fade, that the chain must not see.
    void routeAutomation(std::string id, std::function<void(double value)> to)
    {
        mRoutedId = std::move(id);
        mRouted = std::move(to);
    }

    // Runs from frame 0 until stopFrame or until the reader has no more. Returns the frames
    // processed. Changes due at the last frame still happen; its tick does not.
    long long run(long long stopFrame, const Reader& read, const BlockDone& done);

    long long ticks() const { return mTicks; }

private:
    struct Due
    {
        long long frame;
        TimedChange change;
    };
    long long tickFrame(long long tick) const;
    void applyDueChanges(long long frame);

    host::Instance& mInstance;
    int mSampleRate;
    int mBlockSize;
    EditorSession* mEditor = nullptr;
    double mTicksPerSecond = 30.0;
    std::vector<Due> mChanges;
    size_t mNextChange = 0;
    long long mTicks = 0;
    long long mMeterGrid = 0;
    long long mChangeDelay = 0;
    std::string mRoutedId;
    std::function<void(double)> mRouted;
};
} // namespace grolt::tool
