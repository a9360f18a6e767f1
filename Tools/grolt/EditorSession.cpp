// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "EditorSession.h"

#include "Errors.h"

#include "grolt/host/ParameterTable.h"

#include "AAX_IEffectGUI.h"
#include "AAX_IEffectParameters.h"
#include "NSView.h"

#include <algorithm>
#include <cmath>

namespace grolt::tool
{
namespace
{
// Steps within one ramp agree to rounding; a new measurement changes the step by a tenth of
// it or more.
bool sameStep(double a, double b)
{
    // The relative part follows the size of the step and the absolute part covers steps near zero.
    // For a step of 0.02 the tolerance is 0.000000021, so a change to 0.018 counts as a new step.
    return std::fabs(a - b) <= 1e-9 + 1e-6 * std::fabs(b);
}

bool sameValue(double a, double b)
{
    return std::fabs(a - b) <= 1e-9;
}
} // namespace

// One pass over the requests, comparing each with the one before. Starting from 0.50, requests of
// 0.52, 0.54 and so on up to 0.70 on consecutive ticks form one ramp with step 0.02 and target
// 0.70.
std::vector<VolumeRamp> findVolumeRamps(const std::vector<VolumeRequest>& requests)
{
    std::vector<VolumeRamp> ramps;
    // Null at the start and after a compensation request. When it is set, a ramp has already been
    // opened, so ramps.back() is valid below.
    const VolumeRequest* previous = nullptr;
    double step = 0.0;
    bool landed = false;
    for (size_t i = 0; i < requests.size(); ++i)
    {
        const VolumeRequest& request = requests[i];
        if (request.source != VolumeRequest::Source::AutomaticVolume)
        {
            previous = nullptr;
            continue;
        }
        bool continues = false;
        // A skipped tick, or a second request in the same tick, fails this test and opens a new
        // ramp.
        if (previous && request.tick == previous->tick + 1)
        {
            const double moved = request.value - previous->value;
            // The last step is cut short where it would pass the target; ten steps can also
            // stop a rounding error short of it and leave a last, tiny one.
            const bool shortLast = moved * step >= 0.0 && std::fabs(moved) <= std::fabs(step) &&
                                   sameValue(request.value, ramps.back().target);
            // With step 0.02 and target 0.70, a move from 0.69 to 0.70 still belongs to the ramp
            // as its short last step. Once the target is reached, another full step starts a new
            // ramp even if it has the same size, since it must come from a new measurement.
            continues = (!landed && sameStep(moved, step)) || shortLast;
        }
        if (continues)
        {
            ramps.back().end = i + 1;
        }
        else
        {
            // The first step is taken from the value the host had applied, not from the previous
            // request, which may belong to another ramp. From 0.50 to 0.52 the step is 0.02 and
            // the target 0.50 + 10 × 0.02 = 0.70.
            step = request.value - request.before;
            ramps.push_back({i, i + 1, request.before + 10.0 * step});
        }
        // Kept for the next request, which needs to know whether this one finished the ramp.
        landed = sameValue(request.value, ramps.back().target);
        previous = &request;
    }
    return ramps;
}

// Looks the functions up by name and keeps plain pointers into the module, so the module must stay
// loaded for as long as this object is used.
ModulePasteboard::ModulePasteboard(const host::Module& module)
    : mSetString(reinterpret_cast<SetString>(module.symbol("ACFPasteboardSetString"))),
      mCopyString(reinterpret_cast<CopyString>(module.symbol("ACFPasteboardCopyString"))),
      mClear(reinterpret_cast<Clear>(module.symbol("ACFPasteboardClear")))
{
    if (!mSetString || !mCopyString || !mClear)
        throw ProcessingFailure("the plug-in module exports no pasteboard (ACFPasteboardSetString, "
                                "ACFPasteboardCopyString, ACFPasteboardClear)");
}

void ModulePasteboard::setString(std::string_view text)
{
    // The length is checked before it is narrowed to 32 bits, where a larger one would be silently
    // cut. A result other than zero counts as failure.
    if (text.size() > UINT32_MAX || mSetString(text.data(), uint32_t(text.size())) != 0)
        throw ProcessingFailure("the plug-in's pasteboard did not take " + std::to_string(text.size()) +
                                " bytes of text");
}

std::optional<std::string> ModulePasteboard::copyString() const
{
    // The call returns the whole length even if the buffer is too small. A text of 10000 bytes
    // therefore takes two calls: the first tells the size, the second fills a buffer of that size.
    // A negative length means there is no text.
    std::string text(4096, '\0');
    int32_t length = mCopyString(text.data(), uint32_t(text.size()));
    if (length < 0) return std::nullopt;
    if (size_t(length) > text.size())
    {
        text.resize(size_t(length));
        length = mCopyString(text.data(), uint32_t(text.size()));
        if (length < 0) return std::nullopt;
    }
    // The minimum guards against a second call that reports more than the buffer holds, as when
    // the text changed in between.
    text.resize(std::min(text.size(), size_t(length)));
    return text;
}

void ModulePasteboard::clear()
{
    mClear();
}

// The volume parameter's identifier is looked up once here and later used to pick its requests out
// of the queue. The editor object must exist before the window, which is built around it.
EditorSession::EditorSession(const host::Module& module, host::Instance& instance)
    : mInstance(instance), mVolumeID(host::parameterTable(instance.effect()).command("auto-volume"))
{
    const host::EffectDescription& effect = instance.effect();
    const auto create =
        reinterpret_cast<AAX_IEffectGUI* (*)()>(effect.procPtr(kAAX_ProcPtrID_Create_EffectGUI));
    if (!create) throw ProcessingFailure("the plug-in registers no editor");
    mGui.reset(create());
    if (!mGui) throw ProcessingFailure("the plug-in's editor factory returned nothing");

    // Values the host applies reach the editor once the call that applied them is over.
    mInstance.automation().setListener([this](std::string_view id, double) { mUpdated.emplace_back(id); });

    host::EditorWindow::Options options;
    // Unlike the pasteboard functions, a missing symbol is not treated as an error here.
    options.installTickSource = reinterpret_cast<ACFSetTickSourceProc>(module.symbol("ACFSetTickSource"));
    mWindow = std::make_unique<host::EditorWindow>(*mGui, instance.parameters(), options);
    if (mWindow->open() != AAX_SUCCESS) throw ProcessingFailure("the editor did not open");
}

EditorSession::~EditorSession()
{
    // The listener captures this object, so it goes first. The window follows because it was built
    // on the editor object, which must outlive it.
    mInstance.automation().setListener(nullptr);
    mWindow.reset();
    mGui.reset();
}

NSViewAccessibility& EditorSession::accessibility()
{
    NSViewAccessibility* const accessibility = mWindow->nativeView().Accessibility();
    if (!accessibility)
        throw ProcessingFailure(
            "the editor's view offers no accessibility, so its controls cannot be worked");
    return *accessibility;
}

bool EditorSession::hasControl(const std::string& id)
{
    // The value is only a place for the call to write to; the answer is whether the read
    // succeeded.
    float value = 0.0f;
    return accessibility().NSViewAccessibilityGetValue(id.c_str(), &value);
}

void EditorSession::edit(const TimedChange& change)
{
    // Taken before the gesture, so that the requests behind this position are the ones the gesture
    // caused.
    const size_t before = mInstance.automation().pendingRequests().size();
    // A non-zero notch count selects the wheel; otherwise the control is set to the value
    // directly.
    if (change.notches != 0.0)
    {
        // Holds two opposite corners, not a corner and a size: {10, 20, 50, 40} puts the pointer
        // at (30, 30).
        double rect[4] = {};
        if (!accessibility().NSViewAccessibilityGetFrame(change.id.c_str(), rect))
            throw BadInput("--edit " + change.text + ": the editor has no control '" + change.id + "'");
        // Over the control's middle, as a user's pointer.
        if (mWindow->wheel((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2, change.notches,
                           change.fine ? host::mouse::kControl : 0) != 1)
            throw BadInput("--edit " + change.text + ": the control '" + change.id + "' takes no wheel");
    }
    else if (!accessibility().NSViewAccessibilitySetValue(change.id.c_str(),
                                                          static_cast<float>(change.value)))
        throw BadInput("--edit " + change.text + ": the editor has no control '" + change.id + "'");
    recordVolumeRequests(before, VolumeRequest::Source::Compensation, change.seconds, change.text);
}

void EditorSession::press(const std::string& id)
{
    // Volume requests caused by a press are not recorded, unlike those of edit() and tick().
    if (!accessibility().NSViewAccessibilityPress(id.c_str()))
        throw BadInput("the editor has no control '" + id + "'");
}

std::vector<std::string> EditorSession::texts()
{
    NSViewAccessibility& face = accessibility();
    std::string buffer(1024, '\0');
    int32_t length = face.NSViewAccessibilityCopyTexts(buffer.data(), int32_t(buffer.size()));
    // A length equal to the buffer size also means the text did not fit, because one byte is
    // needed for the terminator. The second try allows for it.
    if (length >= int32_t(buffer.size()))
    {
        buffer.assign(size_t(length) + 1, '\0');
        length = face.NSViewAccessibilityCopyTexts(buffer.data(), int32_t(buffer.size()));
    }
    // A negative length becomes an empty text, and the upper limit leaves out the terminator.
    buffer.resize(size_t(std::clamp<int32_t>(length, 0, int32_t(buffer.size()) - 1)));
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(buffer.substr(start, end - start));
    // Keeps a last line without a line break. A text that ends in one gives no extra empty line,
    // while empty lines in the middle are kept.
    if (start < buffer.size()) lines.push_back(buffer.substr(start));
    return lines;
}

void EditorSession::tick(long long frame, int sampleRate)
{
    const size_t before = mInstance.automation().pendingRequests().size();
    // Computed from the absolute frame each time, so rounding errors do not add up: frame 1600 at
    // 48000 Hz is 33 ms, frame 3200 is 67 ms.
    const long long milliseconds = std::llround(double(frame) * 1000.0 / double(sampleRate));
    // The clock is 32 bits wide and wraps, as the editor expects.
    mWindow->setClock(static_cast<uint32_t>(static_cast<unsigned long long>(milliseconds)));
    // The clock has to be set first, since the editor may read it during the tick.
    mWindow->tick(0);
    recordVolumeRequests(before, VolumeRequest::Source::AutomaticVolume, double(frame) / double(sampleRate),
                         {});
    // Counted after the recording, so requests from the first tick carry the number 0.
    ++mTicks;
}

void EditorSession::deliverUpdates()
{
    // The host applied these already; the editor only needs each once.
    std::vector<std::string> updated;
    // Emptying the member first lets the listener add new names during the loop without disturbing
    // it; those wait for the next call.
    updated.swap(mUpdated);
    std::vector<std::string> told;
    for (const std::string& id : updated)
    {
        // Names already told are skipped, and the rest go out in the order of their first change.
        if (std::find(told.begin(), told.end(), id) != told.end()) continue;
        told.push_back(id);
        mWindow->parameterUpdated(id);
    }
}

void EditorSession::recordVolumeRequests(size_t before, VolumeRequest::Source source, double seconds,
                                         const std::string& cause)
{
    const std::vector<host::SetRequest> pending = mInstance.automation().pendingRequests();
    // Nothing was added since the count was taken, so there is nothing to record.
    if (pending.size() <= before) return;
    // Nothing is applied while the editor is in a call, so this is the value it saw.
    const double current = mInstance.parameterValue(mVolumeID);
    for (size_t i = before; i < pending.size(); ++i)
    {
        if (pending[i].id != mVolumeID) continue;
        VolumeRequest request;
        request.source = source;
        request.seconds = seconds;
        // An edit belongs to the tick before it: after three ticks, numbered 0 to 2, it gets 2,
        // and before any tick it gets -1.
        request.tick = source == VolumeRequest::Source::AutomaticVolume ? mTicks : mTicks - 1;
        request.value = pending[i].value;
        request.before = current;
        request.cause = cause;
        mVolumeRequests.push_back(std::move(request));
    }
}
} // namespace grolt::tool
