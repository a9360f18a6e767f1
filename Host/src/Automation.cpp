// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "grolt/host/Automation.h"

#include "AAX_IEffectParameters.h"

#include <algorithm>
#include <thread>

namespace grolt::host
{
namespace
{
// Listener calls the current thread is inside, so a listener that replaces the listener does not
// wait for itself. Initial-exec: inside a module loaded later (the LV2 build) the default model
// would allocate the variable's storage on its first use, which may be on the audio thread.
__attribute__((tls_model("initial-exec"))) thread_local int tListenerDepth = 0;
} // namespace

class Automation::QueueClaim
{
public:
    // Waits for the block cycle to hand the queue back; it holds it for one swap only.
    explicit QueueClaim(std::atomic_flag& busy) : mBusy(busy)
    {
        while (mBusy.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~QueueClaim() { mBusy.clear(std::memory_order_release); }
    QueueClaim(const QueueClaim&) = delete;
    QueueClaim& operator=(const QueueClaim&) = delete;

private:
    std::atomic_flag& mBusy;
};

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
    SetRequest request{std::string(id), normalizedValue};
    std::lock_guard lock(mMutex);
    const QueueClaim claim(mQueueBusy);
    mPending.push_back(std::move(request));
    mHasPending.store(true, std::memory_order_release);
}

AAX_Result Automation::PostCurrentValue(AAX_CParamID inParameterID, double inNormalizedValue)
{
    if (!inParameterID) return AAX_ERROR_NULL_OBJECT;
    // Sequentially consistent on both sides: setListener either sees this reader or this reader
    // sees the new listener.
    struct Reader
    {
        std::atomic<int>& readers;
        explicit Reader(std::atomic<int>& count) : readers(count)
        {
            readers.fetch_add(1);
            ++tListenerDepth;
        }
        ~Reader()
        {
            --tListenerDepth;
            readers.fetch_sub(1, std::memory_order_release);
        }
    } reader(mListenerReaders);
    const Listener* listener = mCurrentListener.load();
    if (listener && *listener) (*listener)(inParameterID, inNormalizedValue);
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
    // A thread queueing right now holds the queue for one push; its requests and the earlier ones
    // are answered by the next call, still in order.
    if (mQueueBusy.test_and_set(std::memory_order_acquire)) return 0;
    // Swapping keeps both queues' storage, so a steady stream of requests allocates nothing here.
    mApplying.swap(mPending);
    mHasPending.store(false, std::memory_order_relaxed);
    mQueueBusy.clear(std::memory_order_release);
    for (const SetRequest& request : mApplying)
        parameters.UpdateParameterNormalizedValue(request.id.c_str(), request.value,
                                                  AAX_eUpdateSource_Automation);
    const size_t applied = mApplying.size();
    mApplying.clear();
    return applied;
}

void Automation::setListener(Listener listener)
{
    auto next = listener ? std::make_unique<Listener>(std::move(listener)) : nullptr;
    std::lock_guard lock(mMutex);
    mCurrentListener.store(next.get());
    std::swap(mListener, next);
    // next now holds the old listener: free it once no thread can still be calling it.
    if (tListenerDepth > 0)
    {
        if (next) mRetiredListeners.push_back(std::move(next));
        return;
    }
    while (mListenerReaders.load(std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

std::vector<SetRequest> Automation::pendingRequests() const
{
    std::lock_guard lock(mMutex);
    const QueueClaim claim(mQueueBusy);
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
