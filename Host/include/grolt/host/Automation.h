// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The host's automation as a parameter sees it. Set requests are queued and
// applied by the host later, as a real host answers them asynchronously: code on
// the plug-in's side that posts a value still reads the old one until then.
#pragma once

#include "AAX_IAutomationDelegate.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class AAX_IEffectParameters;

namespace grolt::host
{
struct SetRequest
{
    std::string id;
    double value = 0.0;
};

class Automation final : public AAX_IAutomationDelegate
{
public:
    using Listener = std::function<void(std::string_view id, double normalizedValue)>;

    AAX_Result RegisterParameter(AAX_CParamID inParameterID) override;
    AAX_Result UnregisterParameter(AAX_CParamID inParameterID) override;
    AAX_Result PostSetValueRequest(AAX_CParamID inParameterID, double inNormalizedValue) override;
    // A parameter reports its new value; the listener (an editor, later) hears it.
    AAX_Result PostCurrentValue(AAX_CParamID inParameterID, double inNormalizedValue) override;
    AAX_Result PostTouchRequest(AAX_CParamID inParameterID) override;
    AAX_Result PostReleaseRequest(AAX_CParamID inParameterID) override;

    // Answers the queued requests in the order they came, each with
    // UpdateParameterNormalizedValue(id, value, AAX_eUpdateSource_Automation).
    // Requests made while answering wait for the next call. Returns how many were applied.
    // The block cycle calls this on the audio thread, so it takes no mutex and never waits:
    // when another thread is queueing at that very moment, the requests wait for the next call.
    size_t applyPendingRequests(AAX_IEffectParameters& parameters);
    // A value set as an automation lane would: queued like a request from the plug-in.
    void queue(std::string_view id, double normalizedValue);

    // The listener is called on whichever thread applies a value, the audio thread included;
    // reaching it takes no mutex. Replacing it waits until no other thread is inside the old one.
    void setListener(Listener listener);

    std::vector<SetRequest> pendingRequests() const;
    bool isRegistered(std::string_view id) const;
    std::vector<std::string> registeredParameters() const;
    // Touches not yet released.
    int touchCount(std::string_view id) const;
    // Touches and releases seen so far, whatever their balance.
    int totalTouches(std::string_view id) const;
    int totalReleases(std::string_view id) const;

private:
    struct Gestures
    {
        int open = 0;
        int touches = 0;
        int releases = 0;
    };

    // Held while mPending changes hands: a queueing thread waits for it, the block cycle only
    // tries it. Queueing threads also hold mMutex, so at most one of them contends with the cycle.
    class QueueClaim;

    mutable std::mutex mMutex;
    // Lets the block cycle skip the queue when nothing waits, which is nearly always.
    std::atomic<bool> mHasPending{false};
    mutable std::atomic_flag mQueueBusy = ATOMIC_FLAG_INIT;
    std::vector<SetRequest> mPending;
    std::vector<SetRequest> mApplying;
    std::vector<std::string> mRegistered;
    std::map<std::string, Gestures, std::less<>> mGestures;
    // The listener in use, read without a lock: a reader announces itself in mListenerReaders
    // before it loads the pointer, and a replaced listener is freed once no reader is left.
    std::unique_ptr<Listener> mListener;
    std::atomic<const Listener*> mCurrentListener{nullptr};
    std::atomic<int> mListenerReaders{0};
    // Listeners replaced from inside a listener call, freed with the automation.
    std::vector<std::unique_ptr<Listener>> mRetiredListeners;
};
} // namespace grolt::host
