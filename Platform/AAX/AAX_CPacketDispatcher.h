// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Maps parameters to the coefficient packets of context fields. A parameter
// change marks its packets dirty; a dispatch builds each dirty packet once and
// posts it to its field through the controller.
#pragma once

#include "AAX.h"
#include "AAX_CMutex.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

class AAX_IController;
class AAX_CParameterManager;

class AAX_CPacket
{
public:
    explicit AAX_CPacket(AAX_CFieldIndex inFieldIndex) : mID(inFieldIndex) {}

    // Sets the packet's size to that of T and gives its storage to write into.
    template <typename T> T* GetPtr()
    {
        static_assert(sizeof(T) <= kMaxSize && std::is_trivially_copyable_v<T>);
        mSize = sizeof(T);
        return reinterpret_cast<T*>(mData);
    }

    AAX_CFieldIndex GetID() const { return mID; }
    const void* GetData() const { return mData; }
    uint32_t GetSize() const { return mSize; }
    bool IsDirty() const { return mDirty.load(std::memory_order_acquire); }
    void SetDirty(bool inDirty) { mDirty.store(inDirty, std::memory_order_release); }
    // Clears the mark and says whether it was set: a mark made after this is kept for next time.
    bool TakeDirty() { return mDirty.exchange(false, std::memory_order_acq_rel); }

    static constexpr uint32_t kMaxSize = 16;

private:
    AAX_CFieldIndex mID;
    // Marked by whichever thread changes a parameter, taken by the dispatch.
    std::atomic<bool> mDirty{true};
    uint32_t mSize = 0;
    alignas(8) unsigned char mData[kMaxSize] = {};
};

class AAX_CPacketDispatcher
{
public:
    typedef std::function<AAX_Result(AAX_CPacket&)> Builder;

    void Initialize(AAX_IController* inController, AAX_CParameterManager* inParameterManager);

    // Registers a parameter's own value as the packet of a field: a bool as a
    // 32-bit integer 0 or 1, an int32 as itself, a float as a 32-bit float.
    AAX_Result RegisterPacket(AAX_CParamID inParameterID, AAX_CFieldIndex inFieldIndex);

    // Registers a member function of the effect as the packet's builder.
    template <typename TOwner>
    AAX_Result RegisterPacket(AAX_CParamID inParameterID, AAX_CFieldIndex inFieldIndex, TOwner* inOwner,
                              AAX_Result (TOwner::*inHandler)(AAX_CPacket&))
    {
        return RegisterBuilder(inParameterID, inFieldIndex,
                               [inOwner, inHandler](AAX_CPacket& ioPacket)
                               { return (inOwner->*inHandler)(ioPacket); });
    }
    template <typename TOwner>
    AAX_Result RegisterPacket(AAX_CParamID inParameterID, AAX_CFieldIndex inFieldIndex, const TOwner* inOwner,
                              AAX_Result (TOwner::*inHandler)(AAX_CPacket&) const)
    {
        return RegisterBuilder(inParameterID, inFieldIndex,
                               [inOwner, inHandler](AAX_CPacket& ioPacket)
                               { return (inOwner->*inHandler)(ioPacket); });
    }

    AAX_Result RegisterBuilder(AAX_CParamID inParameterID, AAX_CFieldIndex inFieldIndex, Builder inBuilder);

    // Marks every packet registered for the identifier dirty. Takes no lock: the registrations
    // are made in EffectInit and removed in Uninitialize, when no parameter changes, and the
    // marks are atomic, so a real-time thread may mark without waiting.
    AAX_Result SetDirty(AAX_CParamID inParameterID, bool inDirty = true);
    // Walks the registrations in ascending byte order of the identifier and
    // builds and posts each dirty packet, which is then clean. A packet shared
    // by several identifiers is built once, by the first of them. With nothing
    // marked since the last walk it returns at once, without the lock. It never
    // waits: when another thread holds the lock (registering, or dispatching
    // itself), it leaves the marks as they are for the next call.
    AAX_Result Dispatch();

    void Clear();

private:
    struct Registration
    {
        AAX_CPacket* mPacket;
        Builder mBuilder;
    };

    AAX_Result BuildSingleValue(AAX_CParamID inParameterID, AAX_CPacket& ioPacket) const;

    AAX_IController* mController = nullptr;
    AAX_CParameterManager* mParameterManager = nullptr;
    std::map<AAX_CFieldIndex, std::unique_ptr<AAX_CPacket>> mPackets;
    // std::string compares as unsigned bytes, which gives the dispatch order.
    std::multimap<std::string, Registration, std::less<>> mRegistrations;
    // Guards the tables against a dispatch while they are built or cleared, and two dispatches
    // against each other.
    AAX_CMutex mLock;
    // Set whenever a packet is marked; the audio thread reads it before trying
    // the lock, so a block in which nothing changed tries none.
    std::atomic<bool> mAnyDirty{false};
};
