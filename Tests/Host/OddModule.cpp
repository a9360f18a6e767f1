// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Modules a host must refuse, one per ODD_KIND:
//   1: built for another interface version
//   2: exports only the version entry
//   3: its registration reports a failure and returns an error
#include "AAX.h"
#include "AAX_IHostServices.h"

#include <cstdint>

#define ODD_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
constexpr uint64_t kInterfaceVersion = 0x0002'0001'0000'0000ull;
#if ODD_KIND != 2
const AAX_IHostServices* gServices = nullptr;
#endif
} // namespace

ODD_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* outVersion)
{
    *outVersion = ODD_KIND == 1 ? kInterfaceVersion + 1 : kInterfaceVersion;
    return AAX_SUCCESS;
}

#if ODD_KIND != 2
ODD_EXPORT AAX_Result ACFStartup(const AAX_IHostServices* inHostServices)
{
    gServices = inHostServices;
    return AAX_SUCCESS;
}

ODD_EXPORT AAX_Result ACFRegisterPlugin(void*)
{
    if (gServices)
        gServices->HandleAssertFailure("OddModule.cpp", 42, "result == AAX_SUCCESS", AAX_eAssertFlags_Log);
    return AAX_ERROR_NULL_OBJECT;
}

ODD_EXPORT AAX_Result ACFRegisterComponent(void*)
{
    return AAX_ERROR_UNIMPLEMENTED;
}

ODD_EXPORT AAX_Result ACFGetClassFactory(AAX_CTypeID, void**)
{
    return AAX_ERROR_UNIMPLEMENTED;
}

ODD_EXPORT AAX_Result ACFCanUnloadNow()
{
    return AAX_SUCCESS;
}

ODD_EXPORT AAX_Result ACFShutdown()
{
    gServices = nullptr;
    return AAX_SUCCESS;
}
#endif
