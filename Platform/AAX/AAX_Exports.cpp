// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "AAX_Exports.h"

#include "AAX_CLiveObject.h"
#include "AAX_IHostServices.h"

// Gives the host its C entry points for starting, querying and unloading the module. Startup
// stores the host services pointer and shutdown clears it, while registration passes the
// collection on to GetEffectDescriptions.
AAX_EXPORT AAX_Result ACFStartup(const AAX_IHostServices* inHostServices)
{
    AAX_CHostServices::Set(inHostServices);
    return AAX_SUCCESS;
}

AAX_EXPORT AAX_Result ACFRegisterPlugin(AAX_ICollection* inCollection)
{
    if (!inCollection) return AAX_ERROR_NULL_OBJECT;
    return GetEffectDescriptions(inCollection);
}

AAX_EXPORT AAX_Result ACFRegisterComponent(void*)
{
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_EXPORT AAX_Result ACFGetClassFactory(AAX_CTypeID, void** outFactory)
{
    // The output is cleared despite the error, so a caller that ignores the result finds null and
    // not a stale pointer.
    if (outFactory) *outFactory = nullptr;
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_EXPORT AAX_Result ACFCanUnloadNow()
{
    return AAX_CLiveObject::Count() == 0 ? AAX_SUCCESS : AAX_ERROR_ACF_ERROR;
}

AAX_EXPORT AAX_Result ACFShutdown()
{
    AAX_CHostServices::Set(nullptr);
    return AAX_SUCCESS;
}

AAX_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* outVersion)
{
    if (!outVersion) return AAX_ERROR_NULL_OBJECT;
    *outVersion = kAAX_SDKVersion;
    return AAX_SUCCESS;
}
