// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "OutputFile.h"

#include "Errors.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grolt::tool
{
namespace
{
std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

FileIdentity identityOf(const struct stat& status)
{
    return {status.st_dev, status.st_ino, {}};
}

bool isStreamType(mode_t mode)
{
    return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISSOCK(mode);
}

// Follows a chain of symlinks to the name it ends at, which need not exist yet.
std::filesystem::path followLinks(std::filesystem::path path)
{
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat status{};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink(path, error);
        if (error) return path;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    throw BadInput("cannot write " + quoted(path) + ": too many levels of symbolic links");
}

// Temporary files of this process, for the signal handler: fixed slots, no allocation there.
constexpr size_t kSlots = 16;
struct Slot
{
    std::atomic<bool> used{false};
    char path[PATH_MAX] = {};
};
std::array<Slot, kSlots> gSlots;

int registerTemporary(const std::filesystem::path& path)
{
    if (path.native().size() >= PATH_MAX) return -1;
    for (size_t i = 0; i < kSlots; ++i)
    {
        bool expected = false;
        if (gSlots[i].used.load()) continue;
        std::memcpy(gSlots[i].path, path.c_str(), path.native().size() + 1);
        if (gSlots[i].used.compare_exchange_strong(expected, true)) return int(i);
    }
    return -1;
}

void unregisterTemporary(int slot)
{
    if (slot >= 0) gSlots[size_t(slot)].used.store(false);
}

extern "C" void removeTemporariesAndExit(int)
{
    for (Slot& slot : gSlots)
        if (slot.used.load()) unlink(slot.path);
    static const char message[] = "grolt: error: interrupted; no unfinished file was left\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(kExitProcessingFailure);
}

} // namespace

void installCleanupOnSignals()
{
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    struct sigaction action{};
    action.sa_handler = removeTemporariesAndExit;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

std::optional<FileIdentity> inputIdentity(const std::filesystem::path& path)
{
    struct stat status{};
    if (isStandardStream(path) ? fstat(STDIN_FILENO, &status) != 0 : stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return identityOf(status);
}

OutputPlan planOutput(const std::filesystem::path& name, bool noClobber)
{
    OutputPlan plan;
    plan.name = name;
    plan.noClobber = noClobber;
    struct stat standardOut{};
    const bool haveStandardOut = fstat(STDOUT_FILENO, &standardOut) == 0;
    if (isStandardStream(name))
    {
        if (!haveStandardOut) throw BadInput("cannot write to standard output: it is closed");
        plan.stream = plan.standardOutput = plan.exists = true;
        plan.identity = identityOf(standardOut);
        return plan;
    }
    if (name.filename().empty()) throw BadInput(quoted(name) + " names a folder, not a file");

    struct stat status{};
    if (stat(name.c_str(), &status) == 0)
    {
        plan.exists = true;
        plan.identity = identityOf(status);
        if (S_ISDIR(status.st_mode)) throw BadInput(quoted(name) + " is a folder, not a file");
        // /dev/stdout and its kind, or a path to the file standard output already writes.
        if (haveStandardOut && plan.identity == identityOf(standardOut))
        {
            plan.stream = plan.standardOutput = true;
            return plan;
        }
        if (isStreamType(status.st_mode))
        {
            plan.stream = true;
            plan.target = name;
            return plan;
        }
        if (noClobber) throw BadInput(quoted(name) + " exists; --no-clobber keeps it");
        plan.target = std::filesystem::canonical(name);
        plan.mode = status.st_mode & 07777;
        return plan;
    }
    if (errno == ELOOP) throw BadInput("cannot write " + quoted(name) + ": too many levels of symbolic links");
    // Not there yet, or a symlink to a file to be made.
    plan.target = followLinks(name);
    std::filesystem::path folder = plan.target.parent_path();
    if (folder.empty()) folder = ".";
    struct stat folderStatus{};
    if (stat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode))
        throw BadInput("cannot write " + quoted(name) + ": no folder " + quoted(folder));
    plan.identity = identityOf(folderStatus);
    plan.identity.name = plan.target.filename().string();
    return plan;
}

void checkNoClashes(const std::vector<std::pair<std::string, FileIdentity>>& inputs,
                    const std::vector<std::pair<std::string, OutputPlan>>& outputs)
{
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        const auto& [what, plan] = outputs[i];
        for (const auto& [inputWhat, identity] : inputs)
            if (plan.identity == identity)
                throw BadInput(what + " " + quoted(plan.name) + " is the same file as " + inputWhat +
                               "; nothing was written");
        for (size_t j = 0; j < i; ++j)
        {
            const auto& [otherWhat, other] = outputs[j];
            struct stat status{};
            const bool device = !plan.standardOutput && plan.stream && stat(plan.target.c_str(), &status) == 0 &&
                                S_ISCHR(status.st_mode);
            if (plan.identity == other.identity && !device)
                throw BadInput(what + " " + quoted(plan.name) + " and " + otherWhat + " " + quoted(other.name) +
                               " are the same file; nothing was written");
        }
    }
}

OutputFile::OutputFile(OutputPlan plan) : mPlan(std::move(plan))
{
    if (mPlan.standardOutput)
    {
        mDescriptor = dup(STDOUT_FILENO);
        if (mDescriptor < 0) throw BadInput("cannot write to standard output: " + std::string(std::strerror(errno)));
        return;
    }
    if (mPlan.stream)
    {
        do
            mDescriptor = open(mPlan.target.c_str(), O_WRONLY | O_CLOEXEC);
        while (mDescriptor < 0 && errno == EINTR);
        if (mDescriptor < 0) throw BadInput("cannot write " + quoted(mPlan.name) + ": " + std::strerror(errno));
        return;
    }
    installCleanupOnSignals();
    // A short name of our own, whatever the length of the target's: the target's name may
    // already be as long as a name can be.
    std::string stem = mPlan.target.filename().string().substr(0, 64);
    std::string pattern = (mPlan.target.parent_path() / ("." + stem + ".grolt-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    mDescriptor = mkostemp(buffer.data(), O_CLOEXEC);
    if (mDescriptor < 0) throw BadInput("cannot write " + quoted(mPlan.name) + ": " + std::strerror(errno));
    mTemporary = buffer.data();
    mSlot = registerTemporary(mTemporary);
    // mkstemp makes the file private; a replaced file keeps its permissions, a new one gets the usual.
    mode_t mode = mPlan.mode;
    if (!mPlan.exists)
    {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(mDescriptor, mode);
}

OutputFile::~OutputFile()
{
    if (mDescriptor >= 0) close(mDescriptor);
    if (!mCommitted && !mTemporary.empty()) unlink(mTemporary.c_str());
    unregisterTemporary(mSlot);
}

int OutputFile::takeDescriptor()
{
    const int descriptor = mDescriptor;
    mDescriptor = -1;
    return descriptor;
}

void OutputFile::writeAllAndClose(const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t written = write(mDescriptor, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw ProcessingFailure("cannot write " + quoted(mPlan.name) + ": " + std::strerror(errno));
        bytes += written;
        size -= size_t(written);
    }
    const int descriptor = takeDescriptor();
    if (close(descriptor) != 0)
        throw ProcessingFailure("cannot write " + quoted(mPlan.name) + ": " + std::strerror(errno));
}

void OutputFile::commit()
{
    if (mDescriptor >= 0)
        if (close(takeDescriptor()) != 0)
            throw ProcessingFailure("cannot write " + quoted(mPlan.name) + ": " + std::strerror(errno));
    if (mPlan.stream)
    {
        mCommitted = true;
        return;
    }
    // Under --no-clobber a file that appeared meanwhile is kept all the same.
    const unsigned flags = mPlan.noClobber ? RENAME_NOREPLACE : 0;
    if (renameat2(AT_FDCWD, mTemporary.c_str(), AT_FDCWD, mPlan.target.c_str(), flags) != 0)
    {
        if (errno == EEXIST) throw BadInput(quoted(mPlan.name) + " exists; --no-clobber keeps it");
        throw ProcessingFailure("cannot write " + quoted(mPlan.name) + ": " + std::strerror(errno));
    }
    mCommitted = true;
}
} // namespace grolt::tool
