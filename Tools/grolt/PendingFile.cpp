/*
 * Writes an output through a uniquely named temporary file and swaps it in by renaming. The
 * constructor opens the temporary in the target's own folder, so the rename stays on one file
 * system. Data then goes through writeAllAndClose or through a descriptor handed out by
 * takeDescriptor, and commit comes last. Without a commit the destructor deletes the temporary.
 */
#include "PendingFile.h"

#include "Errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace grolt::tool
{
PendingFile::PendingFile(std::filesystem::path target) : mTarget(std::move(target))
{
    if (mTarget.filename().empty()) throw BadInput("'" + mTarget.string() + "' names a folder, not a file");
    std::error_code error;
    if (std::filesystem::is_directory(mTarget, error))
        throw BadInput("'" + mTarget.string() + "' is a folder, not a file");
    std::string pattern = mTarget.string() + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkstemp replaces the X's in place, so it needs a writable, terminated buffer.
    name.push_back('\0');
    mDescriptor = mkstemp(name.data());
    if (mDescriptor < 0) throw BadInput("cannot write '" + mTarget.string() + "': " + std::strerror(errno));
    mTemporary = name.data();
    // mkstemp makes the file private; the result gets the usual permissions.
    const mode_t mask = umask(0);
    // Reading the mask means setting it, so the old one goes straight back; 022 turns 0666 into
    // 0644.
    umask(mask);
    fchmod(mDescriptor, 0666 & ~mask);
}

PendingFile::~PendingFile()
{
    if (mDescriptor >= 0) close(mDescriptor);
    if (!mCommitted && !mTemporary.empty()) unlink(mTemporary.c_str());
}

int PendingFile::takeDescriptor()
{
    // With -1 left behind, neither commit nor the destructor closes it a second time.
    const int descriptor = mDescriptor;
    mDescriptor = -1;
    return descriptor;
}

void PendingFile::writeAllAndClose(const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t written = write(mDescriptor, bytes, size);
        // A signal arrived before any byte was written; the same bytes are tried again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0)
            throw ProcessingFailure("cannot write '" + mTarget.string() + "': " + std::strerror(errno));
        bytes += written;
        size -= size_t(written);
    }
    const int descriptor = takeDescriptor();
    if (close(descriptor) != 0)
        throw ProcessingFailure("cannot write '" + mTarget.string() + "': " + std::strerror(errno));
}

void PendingFile::commit()
{
    if (mDescriptor >= 0)
    {
        close(takeDescriptor());
    }
    if (std::rename(mTemporary.c_str(), mTarget.c_str()) != 0)
        throw ProcessingFailure("cannot write '" + mTarget.string() + "': " + std::strerror(errno));
    mCommitted = true;
}
} // namespace grolt::tool
