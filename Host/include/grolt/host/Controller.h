// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// What an instance's effect-parameters object reaches the host through: the
// sample rate, packet posting and the meter values.
//
// Threads. Packets are posted by the thread that generates coefficients (the control side:
// it owns the parameters, see Instance.h) and delivered into the context by the audio thread.
// The two meet in a lock-free hand-over of three buffers: publish() on the posting side puts
// the latest value of every posted field into one, deliverPackets() on the audio side takes the
// newest one there is; neither waits for the other, and a block sees the fields of one
// coefficient generation together, never half of one. When one thread does both (grolt
// render, the LV2 run()), it publishes and delivers in turn. The meters go the other way,
// through atomics: the audio thread records, any one other thread reads.
#pragma once

#include "AAX_IController.h"
#include "grolt/host/Description.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace grolt::host
{
class Controller final : public AAX_IController
{
public:
    Controller(const ComponentDescription& component, float sampleRate);

    AAX_Result GetSampleRate(float* outSampleRate) const override;
    // Posting side. Copies the packet into the field's slot, made when the instance was
    // created, so posting never allocates. The last post before a publish wins. Only a
    // declared data-in port of exactly the posted size accepts a packet.
    AAX_Result PostPacket(AAX_CFieldIndex inFieldIndex, const void* inData, uint32_t inSize) override;
    // The largest value the meter's tap held at the end of any block processed since
    // the previous read of this meter; the value of that read when no block ran since.
    AAX_Result GetCurrentMeterValue(AAX_CTypeID inMeterID, float* outValue) const override;
    AAX_Result GetInputStemFormat(AAX_EStemFormat* outFormat) const override;
    AAX_Result GetOutputStemFormat(AAX_EStemFormat* outFormat) const override;

    // Posting side: hands everything posted since the last publish over to the audio side.
    // Allocates nothing and never waits.
    void publish();
    // Audio side, before a block: writes the fields of the newest published set into the
    // context (each posted field's latest value). Allocates nothing and never waits.
    void deliverPackets(void* const* context);
    // Audio side, after a block: folds the block's taps into the meters' peaks.
    void recordBlockTaps(const float* taps);

    int32_t meterCount() const { return int32_t(mMeterIDs.size()); }
    AAX_CTypeID meterID(int32_t tap) const { return mMeterIDs[size_t(tap)]; }
    // Posting side: posted since the last publish.
    bool hasPendingPacket(AAX_CFieldIndex field) const;
    // Posts refused because the field is not a data-in port or the size differs from its declaration.
    uint64_t rejectedPosts() const { return mRejectedPosts; }
    AAX_CFieldIndex lastRejectedField() const { return mLastRejectedField; }
    uint64_t acceptedPosts() const { return mAcceptedPosts; }

private:
    struct Slot
    {
        uint32_t size = 0;    // 0: not a data-in port
        uint32_t offset = 0;  // into a set's bytes
        bool pending = false; // posted since the last publish
    };
    // The latest value of every field as one coefficient generation left them.
    struct PacketSet
    {
        std::unique_ptr<std::byte[]> bytes;
        std::unique_ptr<bool[]> posted; // by field index
    };

    float mSampleRate;
    AAX_EStemFormat mInputStem;
    AAX_EStemFormat mOutputStem;
    std::vector<Slot> mSlots; // by field index; fixed after construction
    size_t mSetBytes = 0;
    // Posting side only.
    PacketSet mLatest;
    size_t mPendingSlots = 0; // slots posted since the last publish
    uint64_t mRejectedPosts = 0;
    uint64_t mAcceptedPosts = 0;
    AAX_CFieldIndex mLastRejectedField = -1;
    // The hand-over: the posting side fills mSets[mBack], the audio side reads mSets[mFront],
    // and mMiddle holds the third's index, with kFresh when it holds a set not yet taken.
    static constexpr uint32_t kFresh = 4;
    PacketSet mSets[3];
    uint32_t mBack = 0;               // posting side only
    std::atomic<uint32_t> mMiddle{1}; // both
    uint32_t mFront = 2;              // audio side only

    std::vector<AAX_CTypeID> mMeterIDs;
    // Per meter: bit 32 set when a block ran since the last read, low 32 bits the peak's float bits.
    std::unique_ptr<std::atomic<uint64_t>[]> mPeaks;
    // Per meter: what the last read returned; touched by the reading thread only.
    std::unique_ptr<float[]> mLastRead;
};
} // namespace grolt::host
