// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "grolt/host/Controller.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace grolt::host
{
namespace
{
// Sits just above the 32 bits of a float, so one atomic word holds a peak and the mark that it is
// unread. A measured peak of 0.0 thus differs from the plain 0 that means nothing new.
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
    // Indexed directly by field index. Slots of fields that are not DataIn keep size 0, by which
    // PostPacket refuses them.
    mSlots.resize(size_t(component.maxFieldIndex()) + 1);
    for (const FieldDeclaration& field : component.fields)
    {
        if (field.kind == FieldKind::DataIn)
        {
            Slot& slot = mSlots[size_t(field.index)];
            slot.size = field.size;
            slot.offset = uint32_t(mSetBytes);
            // Each packet's space is rounded up to a multiple of 8, so every offset is one too: a
            // 12-byte packet takes 16.
            mSetBytes += (size_t(field.size) + 7) / 8 * 8;
        }
        else if (field.kind == FieldKind::Meters)
            mMeterIDs = field.meterIDs;
    }
    // Every set has the same layout, which lets publish copy all packets at once. The arrays start
    // zeroed, so no field counts as posted yet.
    const auto makeSet = [this]
    {
        PacketSet set;
        set.bytes = std::make_unique<std::byte[]>(std::max<size_t>(mSetBytes, 1));
        set.posted = std::make_unique<bool[]>(std::max<size_t>(mSlots.size(), 1));
        return set;
    };
    mLatest = makeSet();
    for (PacketSet& set : mSets)
        set = makeSet();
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

// Stores a packet in the latest set only; the audio side sees nothing until publish. The size must
// equal the declared one exactly. A refused post leaves the stored packet alone and is counted
// with its field.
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
    std::memcpy(mLatest.bytes.get() + slot.offset, inData, inSize);
    mLatest.posted[size_t(inFieldIndex)] = true;
    // Counts waiting fields, not posts: posting one field three times before publish leaves the
    // count at 1, and the last packet wins.
    if (!slot.pending) ++mPendingSlots;
    slot.pending = true;
    ++mAcceptedPosts;
    return AAX_SUCCESS;
}

bool Controller::hasPendingPacket(AAX_CFieldIndex field) const
{
    return field >= 0 && size_t(field) < mSlots.size() && mSlots[size_t(field)].pending;
}

void Controller::publish()
{
    // Most cycles post nothing.
    if (mPendingSlots == 0) return;
    // Publisher and audio side each own one set, and the third index waits in mMiddle. Exchanging
    // indices moves ownership, so neither side waits or writes a set the other is using.
    PacketSet& back = mSets[mBack];
    // The whole set is copied, not just the new packets, since the back set may be several cycles
    // old. It also means a set replaced before the audio side took it loses no field's latest
    // value.
    std::memcpy(back.bytes.get(), mLatest.bytes.get(), mSetBytes);
    std::copy_n(mLatest.posted.get(), mSlots.size(), back.posted.get());
    for (Slot& slot : mSlots)
        slot.pending = false;
    mPendingSlots = 0;
    // Release: the audio side that takes this index sees the set's bytes.
    mBack = mMiddle.exchange(mBack | kFresh, std::memory_order_acq_rel) & ~kFresh;
}

void Controller::deliverPackets(void* const* context)
{
    // Without this check a second call would swap the set just taken for the older one it handed
    // back.
    if (!(mMiddle.load(std::memory_order_acquire) & kFresh)) return;
    mFront = mMiddle.exchange(mFront, std::memory_order_acq_rel) & ~kFresh;
    const PacketSet& front = mSets[mFront];
    // Copies each field posted so far, changed or not; a field never posted leaves its context
    // memory untouched.
    for (size_t field = 0; field < mSlots.size(); ++field)
        if (front.posted[field])
            std::memcpy(context[field], front.bytes.get() + mSlots[field].offset, mSlots[field].size);
}

// Keeps the highest value since the last read: taps of 0.2, 0.7 and 0.5 leave 0.7. Expects one tap
// per meter, in the order of mMeterIDs.
void Controller::recordBlockTaps(const float* taps)
{
    for (size_t meter = 0; meter < mMeterIDs.size(); ++meter)
    {
        const float value = taps[meter];
        uint64_t current = mPeaks[meter].load(std::memory_order_relaxed);
        // A reader may empty the word between the load and the exchange. The exchange then fails
        // and reloads current, so the peak is worked out again and an already read one is not put
        // back.
        for (;;)
        {
            const bool fresh = (current & kFreshBit) != 0;
            // Written as a negated comparison so that a NaN tap does not displace an unread peak.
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
        // Reading takes the peak and clears it in one step, so the next block starts a new one. If
        // no block ran since, the previous reading is repeated instead of dropping to zero.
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
