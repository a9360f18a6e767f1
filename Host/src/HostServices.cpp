// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "grolt/host/HostServices.h"

#include <cstdio>

namespace grolt::host
{
// Gives one line per report, such as "assert a.cpp:12: note (flags 1)" or "trace 0x00000002:
// text". The priority is cast to unsigned for the hexadecimal format, so -1 is shown as
// 0xFFFFFFFF.
std::string reportText(const HostReport& report)
{
    if (report.kind == HostReport::Kind::Assert)
        return "assert " + report.file + ":" + std::to_string(report.line) + ": " + report.note + " (flags " +
               std::to_string(report.flags) + ")";
    char priority[16];
    std::snprintf(priority, sizeof priority, "0x%08X", uint32_t(report.priority));
    return std::string("trace ") + priority + ": " + report.message;
}

// Null strings become empty ones, since std::string cannot be assigned from null. The report is
// built before the lock is taken, so threads reporting at the same time wait only for the append.
AAX_Result HostServices::HandleAssertFailure(const char* inFile, int32_t inLine, const char* inNote,
                                             int32_t inFlags) const
{
    HostReport report;
    report.kind = HostReport::Kind::Assert;
    report.file = inFile ? inFile : "";
    report.line = inLine;
    report.note = inNote ? inNote : "";
    report.flags = inFlags;
    std::lock_guard lock(mMutex);
    mReports.push_back(std::move(report));
    return AAX_SUCCESS;
}

AAX_Result HostServices::Trace(int32_t inPriority, const char* inMessage) const
{
    HostReport report;
    report.kind = HostReport::Kind::Trace;
    report.priority = inPriority;
    report.message = inMessage ? inMessage : "";
    std::lock_guard lock(mMutex);
    mReports.push_back(std::move(report));
    return AAX_SUCCESS;
}

// Returns a copy made under the lock, so the caller can go through it while other threads keep
// reporting.
std::vector<HostReport> HostServices::reports() const
{
    std::lock_guard lock(mMutex);
    return mReports;
}

// Works on the copy from reports(), so moving entries out leaves the stored ones intact. It takes
// no lock itself, because reports() already does.
std::vector<HostReport> HostServices::asserts() const
{
    std::vector<HostReport> selected;
    for (HostReport& report : reports())
        if (report.kind == HostReport::Kind::Assert) selected.push_back(std::move(report));
    return selected;
}

std::vector<HostReport> HostServices::traces() const
{
    std::vector<HostReport> selected;
    for (HostReport& report : reports())
        if (report.kind == HostReport::Kind::Trace) selected.push_back(std::move(report));
    return selected;
}

// Copies handed out earlier by reports() are unaffected.
void HostServices::clear()
{
    std::lock_guard lock(mMutex);
    mReports.clear();
}
} // namespace grolt::host
