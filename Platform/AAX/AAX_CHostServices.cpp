// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "AAX_IHostServices.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace
{
// Null until Set is called; atomic because any thread may trace while it is replaced.
std::atomic<const AAX_IHostServices*> sHostServices{nullptr};
}

void AAX_CHostServices::Set(const AAX_IHostServices* inHostServices)
{
    // Only the pointer is kept, so the host object must outlive every later call made through it.
    sHostServices.store(inHostServices);
}

AAX_Result AAX_CHostServices::HandleAssertFailure(const char* inFile, int32_t inLine, const char* inNote,
                                                  int32_t inFlags)
{
    // Loaded once, so the pointer tested is the pointer called even if Set runs in between.
    const AAX_IHostServices* host = sHostServices.load();
    return host ? host->HandleAssertFailure(inFile, inLine, inNote, inFlags) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CHostServices::Trace(int32_t inPriority, const char* inFormat, ...)
{
    const AAX_IHostServices* host = sHostServices.load();
    if (!host) return AAX_ERROR_NULL_OBJECT;
    char message[1024];
    va_list args;
    va_start(args, inFormat);
    // Cuts a longer message to 1023 characters and always terminates it.
    std::vsnprintf(message, sizeof message, inFormat, args);
    va_end(args);
    return host->Trace(inPriority, message);
}
