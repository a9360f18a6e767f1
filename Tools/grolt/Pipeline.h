// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The render as a pipeline: decoding ahead of the chain, the encoder and the meters behind it,
// each stage on a thread of its own, so a render takes about as long as its slowest stage
// rather than the sum of them all. The chain itself stays on the render's thread, in order, with
// the editor and the automation; every stage keeps the order of its blocks, so the file is the
// same bytes as if one thread did everything. Every queue is bounded: a stage that falls behind
// holds up the one before it, and memory stays flat whatever the file's length.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace grolt::tool
{
// A stage behind the chain: jobs run on the worker's thread in the order submitted. What a job
// touches belongs to the worker's thread from its submit until finish() returns.
class Worker
{
public:
    // At most `depth` jobs wait; submit blocks until there is room.
    explicit Worker(size_t depth = 4);
    // Waits for the jobs under way; a failure no one asked for is dropped (the render failed).
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Rethrows a failure of an earlier job, so the render stops at the first.
    void submit(std::function<void()> job);
    // Waits until every job has run; rethrows the first failure. After it, the caller owns
    // again what the jobs touched.
    void finish();

private:
    void run();

    // Guarded by mMutex, shared by the caller's thread and the worker's.
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<std::function<void()>> mJobs;
    bool mBusy = false;
    bool mStopping = false;
    std::exception_ptr mFailure;
    size_t mDepth;
    std::thread mThread;
};

// The source read ahead on a thread of its own, in chunks, at most a few ahead of the chain.
// read() is the render thread's; the source (what `source` reads) belongs to the reading thread
// until destruction.
class ReadAhead
{
public:
    // Fills interleaved frames, returns how many; fewer only at the end. May throw.
    using Reader = std::function<long long(float* interleaved, long long frames)>;
    // Never more than `limit` frames are read: a file whose header says its length is read no
    // further, as a reader in step with the chain would (a FIFO that stays open ends there).
    ReadAhead(Reader source, int channels, long long limit, long long chunkFrames = 16384, size_t depth = 4);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Up to `frames` interleaved frames, fewer only at the end; rethrows a failure of the source
    // where it happened in the stream.
    long long read(float* interleaved, long long frames);

private:
    struct Chunk
    {
        std::vector<float> samples;
        long long frames = 0;
        bool last = false;
        std::exception_ptr failure; // the source failed after these frames
    };
    void run();

    Reader mSource;
    int mChannels;
    long long mLimit;
    long long mChunkFrames;
    size_t mDepth;
    // Guarded by mMutex.
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<Chunk> mChunks;
    bool mEnded = false;
    bool mStopping = false;
    // The render thread's: the chunk being read from.
    Chunk mCurrent;
    long long mOffset = 0;
    bool mDone = false;
    std::thread mThread;
};
} // namespace grolt::tool
