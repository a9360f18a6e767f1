// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "AudioTime.h"

#include "EditorSession.h"
#include "Errors.h"
#include "Settings.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <tuple>

namespace grolt::tool
{
namespace
{
// from_chars takes no leading '+', people write one.
bool parseNumber(std::string_view text, double& value)
{
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// "wheel+2", "wheel-1", "ctrl-wheel+1": true when the text is a wheel turn, with its notches
// (a whole number, not 0) and whether Ctrl makes it fine.
bool parseWheel(std::string_view text, double& notches, bool& fine)
{
    constexpr std::string_view kFine = "ctrl-";
    constexpr std::string_view kWheel = "wheel";
    fine = text.substr(0, kFine.size()) == kFine;
    if (fine) text.remove_prefix(kFine.size());
    if (text.substr(0, kWheel.size()) != kWheel) return false;
    text.remove_prefix(kWheel.size());
    return (text.empty() ? false : text.front() == '+' || text.front() == '-') &&
           parseNumber(text, notches) && notches != 0.0 && std::fabs(notches) <= 1000.0 &&
           notches == std::round(notches);
}
} // namespace

const char* optionName(TimedChange::Kind kind)
{
    return kind == TimedChange::Kind::Edit ? "--edit" : "--automate";
}

TimedChange parseTimedChange(const std::string& text, TimedChange::Kind kind)
{
    const std::string option = optionName(kind);
    TimedChange change;
    change.kind = kind;
    change.text = text;
    const size_t equals = text.find('=');
    const size_t at = text.rfind('@');
    if (equals == std::string::npos || equals == 0 || at == std::string::npos || at < equals)
        throw BadInput(option + " wants ID=VALUE@SECONDS, got '" + text + "'");
    change.id = text.substr(0, equals);
    change.valueText = text.substr(equals + 1, at - equals - 1);
    const std::string timeText = text.substr(at + 1);
    if (!parseNumber(timeText, change.seconds) || !std::isfinite(change.seconds))
        throw BadInput(option + " " + text + ": '" + timeText + "' is not a time in seconds");
    if (change.seconds < 0.0) throw BadInput(option + " " + text + ": the time must not be negative");
    const bool wheel = change.valueText.find("wheel") != std::string::npos;
    if (wheel && kind == TimedChange::Kind::Automation)
        throw BadInput(option + " " + text + ": the wheel is a user's gesture; --edit turns it");
    if (wheel && !parseWheel(change.valueText, change.notches, change.fine))
        throw BadInput(option + " " + text + ": '" + change.valueText +
                       "' is no wheel turn (wheel+N or wheel-N notches, ctrl-wheel+N for the fine step)");
    return change;
}

void resolveTimedChanges(std::vector<TimedChange>& changes,
                         const std::vector<host::ParameterInfo>& parameters)
{
    for (TimedChange& change : changes)
    {
        const std::string setting = change.id + "=" + change.valueText;
        const char* option = optionName(change.kind);
        if (change.notches != 0.0)
        {
            // A wheel turn names a control; a name that is no parameter's is the editor's to refuse.
            try
            {
                change.id = std::get<0>(resolveSetting(change.id + "=0", parameters, option));
            }
            catch (const BadInput&)
            {
            }
            continue;
        }
        if (change.kind == TimedChange::Kind::Edit)
        {
            // Only the name: is it a parameter's at all?
            try
            {
                resolveSetting(change.id + "=0", parameters, option);
            }
            catch (const BadInput&)
            {
                continue;
            }
        }
        try
        {
            std::tie(change.id, change.value) = resolveSetting(setting, parameters, option);
        }
        catch (const BadInput& error)
        {
            // Say which change, with its time.
            std::string message = error.what();
            const std::string written = std::string(option) + " " + setting;
            if (message.rfind(written, 0) == 0)
                message.replace(0, written.size(), std::string(option) + " " + change.text);
            throw BadInput(message);
        }
    }
}

long long frameAt(double seconds, int sampleRate)
{
    const double frame = std::ceil(seconds * double(sampleRate) - 1e-9);
    // Converting a double past the range of long long is undefined; no file is that long.
    if (!(frame < 0x1p62)) return LLONG_MAX;
    return static_cast<long long>(frame);
}

AudioTimeline::AudioTimeline(host::Instance& instance, int sampleRate, int blockSize)
    : mInstance(instance), mSampleRate(sampleRate), mBlockSize(std::max(1, blockSize))
{
}

void AudioTimeline::setEditor(EditorSession* editor, double ticksPerSecond)
{
    mEditor = editor;
    mTicksPerSecond = ticksPerSecond;
}

void AudioTimeline::schedule(const TimedChange& change)
{
    const long long at = frameAt(change.seconds, mSampleRate);
    const long long frame = at == LLONG_MAX ? at : at + mChangeDelay;
    // Stable: the order of the command line decides between changes at the same frame.
    const auto after = std::upper_bound(mChanges.begin(), mChanges.end(), frame,
                                        [](long long f, const Due& due) { return f < due.frame; });
    mChanges.insert(after, Due{frame, change});
}

long long AudioTimeline::tickFrame(long long tick) const
{
    return std::llround(double(tick) * double(mSampleRate) / mTicksPerSecond);
}

void AudioTimeline::applyDueChanges(long long frame)
{
    for (; mNextChange < mChanges.size() && mChanges[mNextChange].frame <= frame; ++mNextChange)
    {
        const TimedChange& change = mChanges[mNextChange].change;
        if (change.kind == TimedChange::Kind::Automation && mRouted && change.id == mRoutedId)
            mRouted(change.value);
        else if (change.kind == TimedChange::Kind::Automation)
            mInstance.automate(change.id, change.value);
        else if (mEditor)
            mEditor->edit(change);
    }
}

long long AudioTimeline::run(long long stopFrame, const Reader& read, const BlockDone& done)
{
    long long position = 0;
    while (position < stopFrame)
    {
        applyDueChanges(position);
        if (mEditor && tickFrame(mTicks) <= position)
        {
            mEditor->tick(position, mSampleRate);
            ++mTicks;
            // Rates above the sample rate would put several ticks on one frame; one is enough.
            while (tickFrame(mTicks) <= position)
                ++mTicks;
        }

        long long length = std::min<long long>(mBlockSize, stopFrame - position);
        if (mNextChange < mChanges.size()) length = std::min(length, mChanges[mNextChange].frame - position);
        if (mEditor) length = std::min(length, tickFrame(mTicks) - position);
        // The block, in calls that stop at the meter grid.
        const long long blockEnd = position + length;
        bool ended = false;
        while (position < blockEnd)
        {
            long long call = blockEnd - position;
            if (mMeterGrid > 0) call = std::min(call, mMeterGrid - position % mMeterGrid);
            const long long got = read(call);
            if (got <= 0)
            {
                ended = true;
                break;
            }
            // The host applies what the editor and the automation asked for at the start of the call.
            mInstance.process(int32_t(got));
            if (mEditor) mEditor->deliverUpdates();
            done(position, got, position + got == blockEnd || got < call);
            position += got;
            if (got < call)
            {
                ended = true;
                break;
            }
        }
        if (ended) break;
    }
    // What was asked for at the very end still takes effect, as the host goes on after the file.
    applyDueChanges(position + mChangeDelay);
    mInstance.applyPendingRequests();
    if (mEditor) mEditor->deliverUpdates();
    return position;
}
} // namespace grolt::tool
