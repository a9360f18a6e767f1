// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Entry points of a plug-in module, resolved by the host with dlsym. They are
// the only symbols the module exports; everything else is hidden.
#pragma once

#include "AAX.h"

class AAX_ICollection;
class AAX_IHostServices;

#define AAX_EXPORT extern "C" __attribute__((visibility("default")))

// Version of this interface; the host refuses a module built against another.
inline constexpr uint64_t kAAX_SDKVersion = 0x0002'0001'0000'0000ull;

// Host's main thread, once after loading: hands over the host services.
AAX_EXPORT AAX_Result ACFStartup(const AAX_IHostServices* inHostServices);
// Host's main thread: the module describes its effects into the collection.
AAX_EXPORT AAX_Result ACFRegisterPlugin(AAX_ICollection* inCollection);
// Component-level registration and class factories are not used by this module's hosts.
AAX_EXPORT AAX_Result ACFRegisterComponent(void* inComponentRegistry);
AAX_EXPORT AAX_Result ACFGetClassFactory(AAX_CTypeID inClassID, void** outFactory);
// 0 when no object made by the module is alive.
AAX_EXPORT AAX_Result ACFCanUnloadNow();
AAX_EXPORT AAX_Result ACFShutdown();
AAX_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* outVersion);

// The plug-in's description entry, called by ACFRegisterPlugin.
AAX_Result GetEffectDescriptions(AAX_ICollection* inCollection);
