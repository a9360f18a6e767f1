// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Assertion reports and traces, offered by the host and reached from plug-in
// code through AAX_CHostServices.
#pragma once

#include "AAX.h"

class AAX_IHostServices
{
public:
    virtual ~AAX_IHostServices() = default;
    virtual AAX_Result HandleAssertFailure(const char* inFile, int32_t inLine, const char* inNote,
                                           int32_t inFlags) const = 0;
    virtual AAX_Result Trace(int32_t inPriority, const char* inMessage) const = 0;
};

// Static entry for plug-in code. Without a host (before start-up or after
// shut-down) reports go nowhere.
class AAX_CHostServices
{
public:
    static void Set(const AAX_IHostServices* inHostServices);
    static AAX_Result HandleAssertFailure(const char* inFile, int32_t inLine, const char* inNote,
                                          int32_t inFlags = AAX_eAssertFlags_Log);
    static AAX_Result Trace(int32_t inPriority, const char* inFormat, ...)
        __attribute__((format(printf, 2, 3)));
};

// Reports a failed check to the host with this source position and the text of the check.
#define AAX_ASSERT(condition)                                                                                \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
            AAX_CHostServices::HandleAssertFailure(__FILE__, __LINE__, #condition, AAX_eAssertFlags_Log);    \
    } while (false)
