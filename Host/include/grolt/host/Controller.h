// What an instance's effect-parameters object reaches the host through: the
// sample rate, packet posting and the meter values.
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
    // Copies the packet into the field's pending slot, made when the instance was
    // created, so posting never allocates. The last post before a block wins. Only a
    // declared data-in port of exactly the posted size accepts a packet.
    AAX_Result PostPacket(AAX_CFieldIndex inFieldIndex, const void* inData, uint32_t inSize) override;
    // The largest value the meter's tap held at the end of any block processed since
    // the previous read of this meter; the value of that read when no block ran since.
    AAX_Result GetCurrentMeterValue(AAX_CTypeID inMeterID, float* outValue) const override;
    AAX_Result GetInputStemFormat(AAX_EStemFormat* outFormat) const override;
    AAX_Result GetOutputStemFormat(AAX_EStemFormat* outFormat) const override;

    // Host cycle, before a block: writes every pending packet into its field.
    void deliverPackets(void* const* context);
    // Host cycle, after a block: folds the block's taps into the meters' peaks.
    void recordBlockTaps(const float* taps);

    int32_t meterCount() const { return int32_t(mMeterIDs.size()); }
    AAX_CTypeID meterID(int32_t tap) const { return mMeterIDs[size_t(tap)]; }
    bool hasPendingPacket(AAX_CFieldIndex field) const;
    // Posts refused because the field is not a data-in port or the size differs from its declaration.
    uint64_t rejectedPosts() const { return mRejectedPosts; }
    AAX_CFieldIndex lastRejectedField() const { return mLastRejectedField; }
    uint64_t acceptedPosts() const { return mAcceptedPosts; }

private:
    struct Slot
    {
        uint32_t size = 0; // 0: not a data-in port
        bool pending = false;
        std::unique_ptr<std::byte[]> data;
    };

    float mSampleRate;
    AAX_EStemFormat mInputStem;
    AAX_EStemFormat mOutputStem;
    std::vector<Slot> mSlots; // by field index
    size_t mPendingSlots = 0; // slots with a packet not yet delivered
    uint64_t mRejectedPosts = 0;
    uint64_t mAcceptedPosts = 0;
    AAX_CFieldIndex mLastRejectedField = -1;

    std::vector<AAX_CTypeID> mMeterIDs;
    // Per meter: bit 32 set when a block ran since the last read, low 32 bits the peak's float bits.
    std::unique_ptr<std::atomic<uint64_t>[]> mPeaks;
    // Per meter: what the last read returned; touched by the reading thread only.
    std::unique_ptr<float[]> mLastRead;
};
} // namespace grolt::host
