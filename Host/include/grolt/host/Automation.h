// The host's automation as a parameter sees it. Set requests are queued and
// applied by the host later, as a real host answers them asynchronously: code on
// the plug-in's side that posts a value still reads the old one until then.
#pragma once

#include "AAX_IAutomationDelegate.h"

#include <atomic>
#include <functional>
#include <map>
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
    size_t applyPendingRequests(AAX_IEffectParameters& parameters);
    // A value set as an automation lane would: queued like a request from the plug-in.
    void queue(std::string_view id, double normalizedValue);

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

    mutable std::mutex mMutex;
    // Lets the block cycle skip the lock when nothing waits, which is nearly always.
    std::atomic<bool> mHasPending{false};
    std::vector<SetRequest> mPending;
    std::vector<SetRequest> mApplying;
    std::vector<std::string> mRegistered;
    std::map<std::string, Gestures, std::less<>> mGestures;
    Listener mListener;
};
} // namespace grolt::host
