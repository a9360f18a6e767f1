#include "grolt/host/Controller.h"

#include <bit>
#include <cstring>

namespace grolt::host
{
namespace
{
constexpr uint64_t kFreshBit = uint64_t(1) << 32;

uint64_t pack(float value)
{
    return kFreshBit | std::bit_cast<uint32_t>(value);
}

float unpack(uint64_t packed)
{
    return std::bit_cast<float>(uint32_t(packed & 0xFFFFFFFFu));
}
} // namespace

Controller::Controller(const ComponentDescription& component, float sampleRate)
    : mSampleRate(sampleRate), mInputStem(component.inputStemFormat()),
      mOutputStem(component.outputStemFormat())
{
    mSlots.resize(size_t(component.maxFieldIndex() + 1));
    for (const FieldDeclaration& field : component.fields)
    {
        if (field.kind == FieldKind::DataIn)
        {
            Slot& slot = mSlots[size_t(field.index)];
            slot.size = field.size;
            slot.data = std::make_unique<std::byte[]>(field.size);
        }
        else if (field.kind == FieldKind::Meters)
            mMeterIDs = field.meterIDs;
    }
    mPeaks = std::make_unique<std::atomic<uint64_t>[]>(mMeterIDs.size());
    mLastRead = std::make_unique<float[]>(mMeterIDs.size());
    for (size_t meter = 0; meter < mMeterIDs.size(); ++meter)
    {
        mPeaks[meter].store(0);
        mLastRead[meter] = 0.0f;
    }
}

AAX_Result Controller::GetSampleRate(float* outSampleRate) const
{
    if (!outSampleRate) return AAX_ERROR_NULL_OBJECT;
    *outSampleRate = mSampleRate;
    return AAX_SUCCESS;
}

AAX_Result Controller::PostPacket(AAX_CFieldIndex inFieldIndex, const void* inData, uint32_t inSize)
{
    if (inFieldIndex < 0 || size_t(inFieldIndex) >= mSlots.size() || mSlots[size_t(inFieldIndex)].size == 0)
    {
        ++mRejectedPosts;
        mLastRejectedField = inFieldIndex;
        return AAX_ERROR_INVALID_FIELD_INDEX;
    }
    Slot& slot = mSlots[size_t(inFieldIndex)];
    if (!inData || inSize != slot.size)
    {
        ++mRejectedPosts;
        mLastRejectedField = inFieldIndex;
        return inData ? AAX_ERROR_INVALID_ARGUMENT : AAX_ERROR_NULL_OBJECT;
    }
    std::memcpy(slot.data.get(), inData, inSize);
    if (!slot.pending) ++mPendingSlots;
    slot.pending = true;
    ++mAcceptedPosts;
    return AAX_SUCCESS;
}

bool Controller::hasPendingPacket(AAX_CFieldIndex field) const
{
    return field >= 0 && size_t(field) < mSlots.size() && mSlots[size_t(field)].pending;
}

void Controller::deliverPackets(void* const* context)
{
    // Most blocks bring no packet at all.
    for (size_t field = 0; mPendingSlots > 0 && field < mSlots.size(); ++field)
    {
        Slot& slot = mSlots[field];
        if (!slot.pending) continue;
        std::memcpy(context[field], slot.data.get(), slot.size);
        slot.pending = false;
        --mPendingSlots;
    }
}

void Controller::recordBlockTaps(const float* taps)
{
    for (size_t meter = 0; meter < mMeterIDs.size(); ++meter)
    {
        const float value = taps[meter];
        uint64_t current = mPeaks[meter].load(std::memory_order_relaxed);
        for (;;)
        {
            const bool fresh = (current & kFreshBit) != 0;
            const float peak = fresh && !(value > unpack(current)) ? unpack(current) : value;
            if (mPeaks[meter].compare_exchange_weak(current, pack(peak), std::memory_order_release,
                                                    std::memory_order_relaxed))
                break;
        }
    }
}

AAX_Result Controller::GetCurrentMeterValue(AAX_CTypeID inMeterID, float* outValue) const
{
    if (!outValue) return AAX_ERROR_NULL_OBJECT;
    for (size_t meter = 0; meter < mMeterIDs.size(); ++meter)
    {
        if (mMeterIDs[meter] != inMeterID) continue;
        const uint64_t taken = mPeaks[meter].exchange(0, std::memory_order_acquire);
        if (taken & kFreshBit) mLastRead[meter] = unpack(taken);
        *outValue = mLastRead[meter];
        return AAX_SUCCESS;
    }
    return AAX_ERROR_INVALID_METER_INDEX;
}

AAX_Result Controller::GetInputStemFormat(AAX_EStemFormat* outFormat) const
{
    if (!outFormat) return AAX_ERROR_NULL_OBJECT;
    *outFormat = mInputStem;
    return AAX_SUCCESS;
}

AAX_Result Controller::GetOutputStemFormat(AAX_EStemFormat* outFormat) const
{
    if (!outFormat) return AAX_ERROR_NULL_OBJECT;
    *outFormat = mOutputStem;
    return AAX_SUCCESS;
}
} // namespace grolt::host
