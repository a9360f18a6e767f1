// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// One instance of an effect: its effect-parameters object, the host's controller
// and automation for it, and the context whose fields the host allocates from the
// component's declared layout. ProcessGroup runs several instances of one
// component in a single call of the process procedure.
//
// Threads and what each owns:
//   control (a host's main or editor thread): the parameters and everything that reads or
//     writes them: applying set requests, generating coefficients, the chunk (build, restore,
//     compare), parameterValue/parameterList, and the editor's calls (ParameterUpdated reaches
//     the editor on this thread, because the requests are applied here). Threads that do this
//     work one after another hold controlLock() for it; the methods below that touch the
//     parameters take it themselves. It is a recursive mutex no audio thread ever takes.
//   audio: process() with Changes::Skip, which only takes the newest coefficients the control
//     side published (Controller's lock-free hand-over), runs the block and records the taps.
//   automation (any thread): automate() and the plug-in's set requests only queue
//     (Automation's queue is thread-safe); the control side applies them.
//   meters: written by the audio thread, read through atomics by one reader (the editor).
// A host with a single thread (grolt render, the LV2 run(), the tests) does it all in turn:
// process() with Changes::Take applies the requests and generates the coefficients itself.
#pragma once

#include "AAX_IEffectParameters.h"
#include "grolt/host/Automation.h"
#include "grolt/host/Controller.h"
#include "grolt/host/Description.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace grolt::host
{
struct ParameterUnit;

struct ParameterInfo
{
    std::string id;
    std::string name;
    double defaultValue = 0.0;
    int32_t steps = 0;
    AAX_EParameterType type = AAX_eParameterType_Continuous;
    bool automatable = false;
    // The parameter's display of its default value.
    std::string defaultText;
    // What the module's parameter table says it means in units, or null (valid while the module
    // stays loaded).
    const ParameterUnit* unit = nullptr;
};

// The component a host puts on a track of this many channels: the one whose native
// registration declares that stem format for input and output. Throws when there is none.
const ComponentDescription& chooseComponent(const EffectDescription& effect, int32_t channels);
AAX_EStemFormat stemFormatForChannels(int32_t channels);
// Throws HostError, with the rates the component runs at, unless it runs at this rate: the range its
// registration declares (AAX_eProperty_SampleRate_Min and _Max), and in any case a positive rate
// that a float holds.
void checkSampleRate(const ComponentDescription& component, double sampleRate);

class Instance
{
public:
    // Creates the effect-parameters object through the factory registered as procedure
    // kind 0, initialises it with this instance's controller and automation, allocates
    // the context from the component's declared fields and resets the private data.
    // keepAlive is held for the instance's life (a Module's handle keeps the code loaded).
    Instance(const EffectDescription& effect, const ComponentDescription& component, float sampleRate,
             int32_t maxBlockSize, std::shared_ptr<const void> keepAlive = {});
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // The effect-parameters interface, for the host's own calls and for an editor.
    AAX_IEffectParameters& parameters() { return *mParameters; }
    const AAX_IEffectParameters& parameters() const { return *mParameters; }
    Controller& controller() { return mController; }
    const Controller& controller() const { return mController; }
    Automation& automation() { return mAutomation; }
    const EffectDescription& effect() const { return mEffect; }
    const ComponentDescription& component() const { return mComponent; }
    float sampleRate() const { return mSampleRate; }
    int32_t maxBlockSize() const { return mMaxBlockSize; }

    // Audio buffers of maxBlockSize samples per channel, owned by the host.
    int32_t inputChannels() const { return int32_t(mInputs.size()); }
    int32_t outputChannels() const { return int32_t(mOutputs.size()); }
    float* input(int32_t channel) { return mInputs[size_t(channel)].get(); }
    const float* output(int32_t channel) const { return mOutputs[size_t(channel)].get(); }

    // A component that declares a sidechain input gets as many more input buffers, which the
    // process function reads only while the sidechain is connected. The connection and the
    // buffers belong to the thread that runs the blocks (the audio thread): a block reads them
    // when it starts. connectSideChain throws when there is no sidechain.
    bool hasSideChain() const { return mSideChainIndex != nullptr; }
    bool sideChainConnected() const { return mSideChainIndex && *mSideChainIndex != 0; }
    void connectSideChain(bool connected);
    float* sideChainInput(int32_t channel) { return mSideChains[size_t(channel)].get(); }

    // The context: one pointer per field up to the highest declared index; undeclared fields are null.
    void* const* context() const { return mContext; }
    size_t contextSize() const { return mContextSize; }
    void* field(AAX_CFieldIndex index) const;
    // The meter taps as the last block left them, in tap order.
    std::span<const float> taps() const { return {mTaps, mTapCount}; }

    // Resets every private-data field again, as when the instance was created.
    void resetFieldData();

    // Whether a block cycle takes up parameter changes (pending requests and coefficients)
    // or runs on the coefficients it has, as a cycle does whose thread may not touch the
    // parameters just then.
    enum class Changes
    {
        Take,
        Skip
    };
    // Where a block's meter taps go: into the controller's meter peaks, for a reader on
    // another thread (an editor's timer), or nowhere, for a host that reads taps() itself on
    // the audio thread right after the block (the LV2 run(), whose meters are output ports)
    // and so needs none of the peaks' atomics.
    enum class Meters
    {
        Record,
        CallerReads
    };
    // One block for this instance alone (a group of one); see ProcessGroup::process.
    AAX_Result process(int32_t frames, Changes changes = Changes::Take, Meters meters = Meters::Record);
    // The host's cycle around the process call, split so a group can share the call.
    // Before: pending requests, coefficients, packet delivery, taps to 0, buffer length.
    AAX_Result prepareBlock(int32_t frames, Changes changes = Changes::Take);
    // After: the taps go into the meter peaks.
    void finishBlock();
    AAX_CProcessProc processProc() const { return mProcessProc; }

    // Control side: the lock that makes one thread at a time the parameters' owner.
    std::unique_lock<std::recursive_mutex> controlLock() const { return std::unique_lock(mControlMutex); }
    // Control side: applies the queued requests, generates the coefficients and hands them to
    // the audio side, which takes them at its next block. Returns the coefficient generation's result.
    AAX_Result updateControls();
    // Answers the set requests queued so far (as the cycle does first).
    size_t applyPendingRequests();
    // Queues a value for a parameter as an automation lane would; the next cycle applies it.
    // Throws HostError for an identifier the effect does not know.
    void automate(std::string_view id, double normalizedValue);

    std::vector<ParameterInfo> parameterList() const;
    std::optional<ParameterInfo> parameterInfo(std::string_view id) const;
    double parameterValue(std::string_view id) const;

    // The saved state, as the host stores it: the chunk record, header and data.
    // Chunk 0 of the effect unless an identifier is given. Throws HostError on failure.
    std::vector<std::byte> getChunk(std::optional<AAX_CTypeID> chunkID = std::nullopt) const;
    // Hands a stored record back; the values arrive through set requests, which the next
    // cycle (or applyPendingRequests) answers. Throws HostError on a malformed record.
    void setChunk(std::span<const std::byte> record);
    bool compareChunk(std::span<const std::byte> record) const;
    AAX_CTypeID firstChunkID() const;

private:
    std::byte* carve(size_t size);
    std::byte* allocateField(AAX_CFieldIndex index, size_t size);

    // Destroyed last: the code behind the parameters object must outlive it.
    std::shared_ptr<const void> mKeepAlive;
    EffectDescription mEffect;
    ComponentDescription mComponent;
    float mSampleRate;
    int32_t mMaxBlockSize;
    AAX_CProcessProc mProcessProc = nullptr;

    Controller mController;
    Automation mAutomation;

    // The context's pointers and every field they point to, in one block (see carve).
    std::unique_ptr<std::byte[]> mArena;
    size_t mArenaSize = 0;
    size_t mArenaStart = 0;
    size_t mArenaUsed = 0;
    void** mContext = nullptr;
    size_t mContextSize = 0;
    std::vector<std::unique_ptr<float[]>> mInputs;
    std::vector<std::unique_ptr<float[]>> mOutputs;
    std::vector<std::unique_ptr<float[]>> mSideChains;
    int32_t* mSideChainIndex = nullptr;
    float** mInputPointers = nullptr;
    float** mOutputPointers = nullptr;
    float* mTaps = nullptr;
    size_t mTapCount = 0;
    // The taps' storage, in groups of kTapGroup floats (at least one group).
    static constexpr size_t kTapGroup = 4;
    size_t mTapGroups = 0;
    int32_t* mBufferLength = nullptr;

    struct Deleter
    {
        void operator()(AAX_IEffectParameters* parameters) const;
    };
    std::unique_ptr<AAX_IEffectParameters, Deleter> mParameters;
    void* mGroupContext[1] = {};
    mutable std::recursive_mutex mControlMutex;
};

// Instances of one component, run by one process call per block.
class ProcessGroup
{
public:
    // Every instance must run the same process procedure. The instances must outlive the group.
    explicit ProcessGroup(std::vector<Instance*> instances);

    // Prepares every instance in order, calls the process procedure once with the array of
    // their contexts, then updates every instance's meters. Returns the first failure of a
    // coefficient generation (the block still runs), or AAX_SUCCESS.
    // The procedure runs with flush-to-zero and denormals-are-zero on, as real hosts run
    // effects, and the caller's floating-point state is put back after it (FloatEnvironment.h):
    // results that would be denormal, such as a filter's tail long after the input stopped,
    // come out as zero; every other result is the same bit for bit.
    AAX_Result process(int32_t frames);
    const std::vector<Instance*>& instances() const { return mInstances; }

private:
    std::vector<Instance*> mInstances;
    std::vector<void*> mContexts;
};
} // namespace grolt::host
