#include "grolt/host/Automation.h"

#include "AAX_IEffectParameters.h"

#include <algorithm>

namespace grolt::host
{
AAX_Result Automation::RegisterParameter(AAX_CParamID inParameterID)
{
    if (!inParameterID) return AAX_ERROR_NULL_OBJECT;
    std::lock_guard lock(mMutex);
    if (std::find(mRegistered.begin(), mRegistered.end(), inParameterID) == mRegistered.end())
        mRegistered.emplace_back(inParameterID);
    return AAX_SUCCESS;
}

AAX_Result Automation::UnregisterParameter(AAX_CParamID inParameterID)
{
    if (!inParameterID) return AAX_ERROR_NULL_OBJECT;
    std::lock_guard lock(mMutex);
    const auto it = std::find(mRegistered.begin(), mRegistered.end(), inParameterID);
    if (it == mRegistered.end()) return AAX_ERROR_INVALID_PARAMETER_ID;
    mRegistered.erase(it);
    return AAX_SUCCESS;
}

AAX_Result Automation::PostSetValueRequest(AAX_CParamID inParameterID, double inNormalizedValue)
{
    if (!inParameterID) return AAX_ERROR_NULL_OBJECT;
    queue(inParameterID, inNormalizedValue);
    return AAX_SUCCESS;
}

void Automation::queue(std::string_view id, double normalizedValue)
{
    std::lock_guard lock(mMutex);
    mPending.push_back({std::string(id), normalizedValue});
    mHasPending.store(true, std::memory_order_release);
}

AAX_Result Automation::PostCurrentValue(AAX_CParamID inParameterID, double inNormalizedValue)
{
    if (!inParameterID) return AAX_ERROR_NULL_OBJECT;
    Listener listener;
    {
        std::lock_guard lock(mMutex);
        listener = mListener;
    }
    if (listener) listener(inParameterID, inNormalizedValue);
    return AAX_SUCCESS;
}

AAX_Result Automation::PostTouchRequest(AAX_CParamID inParameterID)
{
    if (!inParameterID) return AAX_ERROR_NULL_OBJECT;
    std::lock_guard lock(mMutex);
    Gestures& gestures = mGestures[inParameterID];
    ++gestures.open;
    ++gestures.touches;
    return AAX_SUCCESS;
}

AAX_Result Automation::PostReleaseRequest(AAX_CParamID inParameterID)
{
    if (!inParameterID) return AAX_ERROR_NULL_OBJECT;
    std::lock_guard lock(mMutex);
    Gestures& gestures = mGestures[inParameterID];
    ++gestures.releases;
    if (gestures.open == 0) return AAX_ERROR_INVALID_ARGUMENT;
    --gestures.open;
    return AAX_SUCCESS;
}

size_t Automation::applyPendingRequests(AAX_IEffectParameters& parameters)
{
    if (!mHasPending.load(std::memory_order_acquire)) return 0;
    {
        std::lock_guard lock(mMutex);
        // Swapping keeps both queues' storage, so a steady stream of requests allocates nothing here.
        mApplying.swap(mPending);
        mHasPending.store(false, std::memory_order_relaxed);
    }
    for (const SetRequest& request : mApplying)
        parameters.UpdateParameterNormalizedValue(request.id.c_str(), request.value,
                                                  AAX_eUpdateSource_Automation);
    const size_t applied = mApplying.size();
    mApplying.clear();
    return applied;
}

void Automation::setListener(Listener listener)
{
    std::lock_guard lock(mMutex);
    mListener = std::move(listener);
}

std::vector<SetRequest> Automation::pendingRequests() const
{
    std::lock_guard lock(mMutex);
    return mPending;
}

bool Automation::isRegistered(std::string_view id) const
{
    std::lock_guard lock(mMutex);
    return std::find(mRegistered.begin(), mRegistered.end(), id) != mRegistered.end();
}

std::vector<std::string> Automation::registeredParameters() const
{
    std::lock_guard lock(mMutex);
    return mRegistered;
}

int Automation::touchCount(std::string_view id) const
{
    std::lock_guard lock(mMutex);
    const auto it = mGestures.find(id);
    return it == mGestures.end() ? 0 : it->second.open;
}

int Automation::totalTouches(std::string_view id) const
{
    std::lock_guard lock(mMutex);
    const auto it = mGestures.find(id);
    return it == mGestures.end() ? 0 : it->second.touches;
}

int Automation::totalReleases(std::string_view id) const
{
    std::lock_guard lock(mMutex);
    const auto it = mGestures.find(id);
    return it == mGestures.end() ? 0 : it->second.releases;
}
} // namespace grolt::host
