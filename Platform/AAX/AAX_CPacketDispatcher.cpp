// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "AAX_CPacketDispatcher.h"

#include "AAX_CParameterManager.h"
#include "AAX_IController.h"
#include "AAX_IParameter.h"

void AAX_CPacketDispatcher::Initialize(AAX_IController* inController,
                                       AAX_CParameterManager* inParameterManager)
{
    AAX_StLock_Guard guard(mLock);
    mController = inController;
    mParameterManager = inParameterManager;
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID inParameterID, AAX_CFieldIndex inFieldIndex)
{
    std::string id = inParameterID ? inParameterID : "";
    return RegisterBuilder(inParameterID, inFieldIndex,
                           [this, id](AAX_CPacket& ioPacket)
                           { return BuildSingleValue(id.c_str(), ioPacket); });
}

AAX_Result AAX_CPacketDispatcher::RegisterBuilder(AAX_CParamID inParameterID, AAX_CFieldIndex inFieldIndex,
                                                  Builder inBuilder)
{
    if (!inParameterID || !inBuilder) return AAX_ERROR_NULL_OBJECT;
    AAX_StLock_Guard guard(mLock);
    auto& packet = mPackets[inFieldIndex];
    if (!packet) packet = std::make_unique<AAX_CPacket>(inFieldIndex);
    // A packet is dirty when registered, so the first dispatch posts every field.
    packet->SetDirty(true);
    mAnyDirty.store(true, std::memory_order_release);
    mRegistrations.emplace(inParameterID, Registration{packet.get(), std::move(inBuilder)});
    return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::SetDirty(AAX_CParamID inParameterID, bool inDirty)
{
    if (!inParameterID) return AAX_ERROR_NULL_OBJECT;
    const auto range = mRegistrations.equal_range(std::string_view(inParameterID));
    for (auto it = range.first; it != range.second; ++it)
        it->second.mPacket->SetDirty(inDirty);
    if (inDirty && range.first != range.second) mAnyDirty.store(true, std::memory_order_release);
    return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::Dispatch()
{
    // A mark that lands after this check is posted by the next dispatch, as one that lands just after
    // the walk would be.
    if (!mAnyDirty.load(std::memory_order_acquire)) return AAX_SUCCESS;
    if (!mLock.Try_Lock()) return AAX_SUCCESS;
    // Taking the flag sees every mark made before it; a mark made during the walk sets it again
    // and is posted by the next dispatch.
    if (!mAnyDirty.exchange(false, std::memory_order_acq_rel))
    {
        mLock.Unlock();
        return AAX_SUCCESS;
    }
    for (auto& [id, registration] : mRegistrations)
    {
        AAX_CPacket& packet = *registration.mPacket;
        if (!packet.TakeDirty()) continue;
        // A failed build is not posted and is not retried until the next change.
        if (registration.mBuilder(packet) == AAX_SUCCESS && mController && packet.GetSize() > 0)
            mController->PostPacket(packet.GetID(), packet.GetData(), packet.GetSize());
    }
    mLock.Unlock();
    return AAX_SUCCESS;
}

void AAX_CPacketDispatcher::Clear()
{
    AAX_StLock_Guard guard(mLock);
    mRegistrations.clear();
    mPackets.clear();
}

AAX_Result AAX_CPacketDispatcher::BuildSingleValue(AAX_CParamID inParameterID, AAX_CPacket& ioPacket) const
{
    const AAX_IParameter* parameter =
        mParameterManager ? mParameterManager->GetParameterByID(inParameterID) : nullptr;
    if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
    bool boolValue = false;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    if (parameter->GetValueAsBool(&boolValue))
        *ioPacket.GetPtr<int32_t>() = boolValue ? 1 : 0;
    else if (parameter->GetValueAsInt32(&intValue))
        *ioPacket.GetPtr<int32_t>() = intValue;
    else if (parameter->GetValueAsFloat(&floatValue))
        *ioPacket.GetPtr<float>() = floatValue;
    else
        return AAX_ERROR_INVALID_PARAMETER_ID;
    return AAX_SUCCESS;
}
