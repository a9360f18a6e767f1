// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The host's assertion and trace services: every report a plug-in makes is kept, in order.
#pragma once

#include "AAX_IHostServices.h"

#include <mutex>
#include <string>
#include <vector>

namespace grolt::host
{
struct HostReport
{
    enum class Kind
    {
        Assert,
        Trace
    };
    Kind kind = Kind::Assert;
    // Assertions
    std::string file;
    int32_t line = 0;
    std::string note;
    int32_t flags = 0;
    // Traces
    int32_t priority = 0;
    std::string message;
};

// "assert Source/X.cpp:12: err == AAX_SUCCESS (flags 1)" or "trace 0x08000000: text".
std::string reportText(const HostReport& report);

class HostServices final : public AAX_IHostServices
{
public:
    AAX_Result HandleAssertFailure(const char* inFile, int32_t inLine, const char* inNote,
                                   int32_t inFlags) const override;
    AAX_Result Trace(int32_t inPriority, const char* inMessage) const override;

    // Copies, since a plug-in may report from any thread.
    std::vector<HostReport> reports() const;
    std::vector<HostReport> asserts() const;
    std::vector<HostReport> traces() const;
    void clear();

private:
    mutable std::mutex mMutex;
    mutable std::vector<HostReport> mReports;
};
} // namespace grolt::host
