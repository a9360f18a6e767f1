// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "OutputFile.h"

#include "Errors.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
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

// Leaves the name empty, so an existing file compares by device and inode alone and hard links to
// it count as the same file.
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
        struct stat status
        {
        };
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
// The path is a plain array so that the handler can pass it to unlink without touching a
// std::string.
struct Slot
{
    std::atomic<bool> used{false};
    char path[PATH_MAX] = {};
};
std::array<Slot, kSlots> gSlots;

// Returns the slot taken, or -1 when the path with its terminator does not fit or all slots are in
// use. With -1 the temporary is still removed by the destructor, but not by the signal handler.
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

extern "C" void removeTemporariesAndDie(int signal)
{
    for (Slot& slot : gSlots)
        if (slot.used.load()) unlink(slot.path);
    // A reader that went away needs no word: it asked for no more.
    if (signal != SIGPIPE)
    {
        static const char message[] = "grolt: error: interrupted; no unfinished file was left\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    }
    dieOfSignal(signal);
}
} // namespace

const std::vector<int>& terminatingSignals()
{
    // Those a user, a shell, a time or size limit or a closed pipe sends. The faults (SIGSEGV,
    // SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP) keep their defaults: a process that
    // faulted is in no state to trust, and its core and the sanitizers' reports matter more.
    static const std::vector<int> signals = []
    {
        std::vector<int> list = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,  SIGXFSZ,
                                 SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
        for (int realtime = SIGRTMIN; realtime <= SIGRTMAX; ++realtime)
            list.push_back(realtime);
        return list;
    }();
    return signals;
}

void dieOfSignal(int signal)
{
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal); // for a signal whose default does not end the process
}

void installOnTerminatingSignals(void (*handler)(int))
{
    // Handlers grolt installed, which a later one of grolt's replaces.
    static std::vector<void (*)(int)> ours;
    ours.push_back(handler);
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int signal : terminatingSignals())
        sigaddset(&action.sa_mask, signal);
    for (int signal : terminatingSignals())
    {
        // A signal ignored by whoever started grolt stays ignored (nohup's hang-up; a broken pipe
        // then shows as the write's error, and ends grolt as quietly), and one with a handler of
        // someone else's (a profiler's SIGPROF) keeps it.
        struct sigaction current
        {
        };
        if (sigaction(signal, nullptr, &current) != 0) continue;
        const bool mine = std::find(ours.begin(), ours.end(), current.sa_handler) != ours.end();
        if (current.sa_handler != SIG_DFL && !mine) continue;
        sigaction(signal, &action, nullptr);
    }
}

void installCleanupOnSignals()
{
    installOnTerminatingSignals(removeTemporariesAndDie);
}

int flushStandardOutput()
{
    static int firstError = 0;
    errno = 0;
    if (std::fflush(stdout) != 0 && firstError == 0) firstError = errno != 0 ? errno : EIO;
    return firstError;
}

void throwWriteError(const std::string& name, int error)
{
    if (error == EPIPE) throw BrokenPipe("cannot write '" + name + "': " + std::strerror(error));
    if (error == 0) error = EIO;
    throw ProcessingFailure("cannot write '" + name + "': " + std::strerror(error));
}

std::optional<FileIdentity> inputIdentity(const std::filesystem::path& path)
{
    struct stat status
    {
    };
    if (isStandardStream(path) ? fstat(STDIN_FILENO, &status) != 0 : stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return identityOf(status);
}

void addInput(NamedInputs& inputs, const char* what, const std::optional<std::filesystem::path>& path)
{
    if (!path) return;
    if (const std::optional<FileIdentity> identity = inputIdentity(*path))
        inputs.emplace_back(std::string(what) + " '" + path->string() + "'", *identity);
}

OutputPlan planOutput(const std::filesystem::path& name, bool noClobber)
{
    OutputPlan plan;
    plan.name = name;
    plan.noClobber = noClobber;
    struct stat standardOut
    {
    };
    const bool haveStandardOut = fstat(STDOUT_FILENO, &standardOut) == 0;
    if (isStandardStream(name))
    {
        if (!haveStandardOut) throw BadInput("cannot write to standard output: it is closed");
        plan.stream = plan.standardOutput = plan.exists = true;
        plan.identity = identityOf(standardOut);
        return plan;
    }
    if (name.filename().empty()) throw BadInput(quoted(name) + " names a folder, not a file");

    struct stat status
    {
    };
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
    if (errno == ELOOP)
        throw BadInput("cannot write " + quoted(name) + ": too many levels of symbolic links");
    // Not there yet, or a symlink to a file to be made.
    plan.target = followLinks(name);
    std::filesystem::path folder = plan.target.parent_path();
    if (folder.empty()) folder = ".";
    struct stat folderStatus
    {
    };
    if (stat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode))
        throw BadInput("cannot write " + quoted(name) + ": no folder " + quoted(folder));
    plan.identity = identityOf(folderStatus);
    plan.identity.name = plan.target.filename().string();
    return plan;
}

void checkNoClashes(const NamedInputs& inputs, const std::vector<std::pair<std::string, OutputPlan>>& outputs)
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
            struct stat status
            {
            };
            const bool device = !plan.standardOutput && plan.stream &&
                                stat(plan.target.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
            if (plan.identity == other.identity && !device)
                throw BadInput(what + " " + quoted(plan.name) + " and " + otherWhat + " " +
                               quoted(other.name) + " are the same file; nothing was written");
        }
    }
}

OutputFile::OutputFile(OutputPlan plan) : mPlan(std::move(plan))
{
    if (mPlan.standardOutput)
    {
        mDescriptor = dup(STDOUT_FILENO);
        if (mDescriptor < 0)
            throw BadInput("cannot write to standard output: " + std::string(std::strerror(errno)));
        return;
    }
    if (mPlan.stream)
    {
        do
            mDescriptor = open(mPlan.target.c_str(), O_WRONLY | O_CLOEXEC);
        while (mDescriptor < 0 && errno == EINTR);
        if (mDescriptor < 0)
            throw BadInput("cannot write " + quoted(mPlan.name) + ": " + std::strerror(errno));
        return;
    }
    // A short name of our own, whatever the length of the target's: the target's name may
    // already be as long as a name can be.
    std::string stem = mPlan.target.filename().string().substr(0, 64);
    std::string pattern = (mPlan.target.parent_path() / ("." + stem + ".grolt-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // Made and listed for the signal handler with the signals held, so none finds the file
    // made and not yet listed.
    sigset_t held, before;
    sigemptyset(&held);
    for (int signal : terminatingSignals())
        sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &before);
    mDescriptor = mkostemp(buffer.data(), O_CLOEXEC);
    const int error = errno;
    if (mDescriptor >= 0)
    {
        mTemporary = buffer.data();
        mSlot = registerTemporary(mTemporary);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (mDescriptor < 0) throw BadInput("cannot write " + quoted(mPlan.name) + ": " + std::strerror(error));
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

// The slot is released after the unlink, so the handler still knows the path while the file
// exists.
OutputFile::~OutputFile()
{
    if (mDescriptor >= 0) close(mDescriptor);
    if (!mCommitted && !mTemporary.empty()) unlink(mTemporary.c_str());
    unregisterTemporary(mSlot);
}

void OutputFile::writeOut(const char* bytes, size_t size)
{
    if (mDescriptor < 0) throwWriteError(name(), EBADF);
    while (size > 0)
    {
        const ssize_t written = write(mDescriptor, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        // A write that takes nothing and says nothing is a full device's.
        if (written <= 0) throwWriteError(name(), written < 0 ? errno : ENOSPC);
        bytes += written;
        size -= size_t(written);
    }
}

void OutputFile::append(const void* data, size_t size)
{
    constexpr size_t kBuffer = 64 * 1024;
    mBuffer.append(static_cast<const char*>(data), size);
    if (mBuffer.size() >= kBuffer)
    {
        writeOut(mBuffer.data(), mBuffer.size());
        mBuffer.clear();
    }
}

void OutputFile::writeAllAndClose(const void* data, size_t size)
{
    append(data, size);
    finish();
}

void OutputFile::finish()
{
    if (mFinished) return;
    if (!mBuffer.empty())
    {
        writeOut(mBuffer.data(), mBuffer.size());
        mBuffer.clear();
    }
    if (mDescriptor >= 0)
    {
        // On the disk before it takes the name of a file that was there: a crash or a power cut
        // after the rename finds the new file whole, not an empty one.
        if (!mPlan.stream && fsync(mDescriptor) != 0) throwWriteError(name(), errno);
        const int descriptor = mDescriptor;
        mDescriptor = -1;
        // The close of a file on a network or a quota'd disk is where a late failure shows.
        if (close(descriptor) != 0 && errno != EINTR) throwWriteError(name(), errno);
    }
    mFinished = true;
}

void OutputFile::commit()
{
    finish();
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
        throwWriteError(name(), errno);
    }
    mCommitted = true;
    unregisterTemporary(mSlot);
    mSlot = -1;
    // The new name on the disk too; the file is in place whatever this says.
    std::filesystem::path folder = mPlan.target.parent_path();
    if (folder.empty()) folder = ".";
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0)
    {
        fsync(descriptor);
        close(descriptor);
    }
}
} // namespace grolt::tool
