// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "Pipeline.h"

#include "OutputFile.h"

#include <algorithm>

#include <pthread.h>
#include <signal.h>

namespace grolt::tool
{
namespace
{
// A stage's thread takes none of the signals sent to stop grolt: they reach the render's own
// thread, never one that is starting, ending or holding a stage's lock when the cleanup runs. A
// broken pipe and the file size limit stay: the kernel sends those to the thread whose write met
// them, and they end grolt as they always have.
struct StoppingSignalsBlocked
{
    sigset_t before;
    StoppingSignalsBlocked()
    {
        sigset_t stopping;
        sigemptyset(&stopping);
        for (int signal : terminatingSignals())
            if (signal != SIGPIPE && signal != SIGXFSZ) sigaddset(&stopping, signal);
        pthread_sigmask(SIG_BLOCK, &stopping, &before);
    }
    ~StoppingSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
    StoppingSignalsBlocked(const StoppingSignalsBlocked&) = delete;
    StoppingSignalsBlocked& operator=(const StoppingSignalsBlocked&) = delete;
};

template <typename Body> std::thread startStage(Body body)
{
    const StoppingSignalsBlocked blocked; // the new thread starts with the caller's mask
    return std::thread(std::move(body));
}
} // namespace

Worker::Worker(size_t depth) : mDepth(std::max<size_t>(1, depth)), mThread(startStage([this] { run(); })) {}

Worker::~Worker()
{
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
    }
    mChanged.notify_all();
    mThread.join();
}

void Worker::submit(std::function<void()> job)
{
    std::unique_lock lock(mMutex);
    mChanged.wait(lock, [this] { return mJobs.size() < mDepth || mFailure; });
    if (mFailure) std::rethrow_exception(mFailure);
    mJobs.push_back(std::move(job));
    lock.unlock();
    mChanged.notify_all();
}

void Worker::finish()
{
    std::unique_lock lock(mMutex);
    mChanged.wait(lock, [this] { return (mJobs.empty() && !mBusy) || mFailure; });
    if (mFailure) std::rethrow_exception(mFailure);
}

void Worker::run()
{
    std::unique_lock lock(mMutex);
    for (;;)
    {
        mChanged.wait(lock, [this] { return !mJobs.empty() || mStopping; });
        if (mJobs.empty()) return;
        std::function<void()> job = std::move(mJobs.front());
        mJobs.pop_front();
        mBusy = true;
        lock.unlock();
        mChanged.notify_all();
        std::exception_ptr failure;
        try
        {
            job();
        }
        catch (...)
        {
            failure = std::current_exception();
        }
        lock.lock();
        mBusy = false;
        if (failure && !mFailure)
        {
            mFailure = failure;
            mJobs.clear(); // what follows a failure is not worth doing
        }
        mChanged.notify_all();
    }
}

ReadAhead::ReadAhead(Reader source, int channels, long long limit, long long chunkFrames, size_t depth)
    : mSource(std::move(source)), mChannels(channels), mLimit(limit), mChunkFrames(chunkFrames),
      mDepth(std::max<size_t>(1, depth)), mThread(startStage([this] { run(); }))
{
}

ReadAhead::~ReadAhead()
{
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
    }
    mChanged.notify_all();
    mThread.join();
}

void ReadAhead::run()
{
    long long total = 0;
    for (;;)
    {
        {
            std::unique_lock lock(mMutex);
            mChanged.wait(lock, [this] { return mChunks.size() < mDepth || mStopping; });
            if (mStopping) return;
        }
        Chunk chunk;
        const long long want = std::min(mChunkFrames, mLimit - total);
        chunk.samples.resize(size_t(want) * size_t(mChannels));
        try
        {
            if (want > 0) chunk.frames = mSource(chunk.samples.data(), want);
        }
        catch (...)
        {
            chunk.failure = std::current_exception();
        }
        total += chunk.frames;
        const bool last = chunk.failure || chunk.frames < want || total >= mLimit;
        chunk.last = last;
        {
            std::lock_guard lock(mMutex);
            mChunks.push_back(std::move(chunk));
            mEnded = last;
        }
        mChanged.notify_all();
        if (last) return;
    }
}

long long ReadAhead::read(float* interleaved, long long frames)
{
    long long given = 0;
    while (given < frames && !mDone)
    {
        if (mOffset == mCurrent.frames)
        {
            // The frames before a failure first; the failure with the next read.
            if (mCurrent.failure && given > 0) break;
            if (mCurrent.failure) std::rethrow_exception(mCurrent.failure);
            if (mCurrent.last)
            {
                mDone = true;
                break;
            }
            std::unique_lock lock(mMutex);
            mChanged.wait(lock, [this] { return !mChunks.empty(); });
            mCurrent = std::move(mChunks.front());
            mChunks.pop_front();
            lock.unlock();
            mChanged.notify_all();
            mOffset = 0;
            continue;
        }
        const long long take = std::min(frames - given, mCurrent.frames - mOffset);
        std::copy_n(mCurrent.samples.begin() + mOffset * mChannels, take * mChannels,
                    interleaved + given * mChannels);
        given += take;
        mOffset += take;
    }
    return given;
}
} // namespace grolt::tool
