// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "StandardInput.h"

#include "Errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace grolt::tool
{
namespace
{
// The first bytes of a pipe without taking them: tee copies what the pipe holds into a pipe
// of our own and leaves standard input as it was. Empty when standard input is no pipe (or
// nothing came at all).
std::string peekPipe(bool& isPipe)
{
    int ends[2];
    isPipe = false;
    if (pipe2(ends, O_CLOEXEC) != 0) return {};
    const ssize_t copied = tee(STDIN_FILENO, ends[1], 16, 0);
    std::string bytes;
    if (copied > 0)
    {
        isPipe = true;
        bytes.resize(size_t(copied));
        const ssize_t got = ::read(ends[0], bytes.data(), bytes.size());
        bytes.resize(got > 0 ? size_t(got) : 0);
    }
    else if (copied == 0)
        isPipe = true;
    ::close(ends[0]);
    ::close(ends[1]);
    return bytes;
}

// All of standard input in an unnamed temporary file, read back from its start.
int spool()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    int file = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (file < 0)
    {
        // A file system without unnamed files: a named one, gone as soon as it is open.
        std::string name = (folder / "grolt-input-XXXXXX").string();
        file = mkostemp(name.data(), O_CLOEXEC);
        if (file >= 0) ::unlink(name.c_str());
    }
    if (file < 0)
        throw BadInput("cannot keep standard input in a temporary file: " +
                       std::string(std::strerror(errno)));
    std::vector<char> buffer(1 << 16);
    for (;;)
    {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0)
        {
            const int error = errno;
            ::close(file);
            throw BadInput("cannot read standard input: " + std::string(std::strerror(error)));
        }
        if (got == 0) break;
        for (ssize_t done = 0; done < got;)
        {
            const ssize_t put = ::write(file, buffer.data() + done, size_t(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0)
            {
                const int error = errno;
                ::close(file);
                throw BadInput("cannot keep standard input in a temporary file: " +
                               std::string(std::strerror(error)));
            }
            done += put;
        }
    }
    ::lseek(file, 0, SEEK_SET);
    return file;
}
} // namespace

StandardInput prepareStandardInput()
{
    StandardInput input;
    if (::lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0) return input;
    bool isPipe = false;
    const std::string start = peekPipe(isPipe);
    input.pipe = true;
    // Nothing came: libsndfile says the stream is empty.
    if (isPipe && start.empty()) return input;
    if (isPipe && start.size() >= 4)
    {
        if (start.compare(0, 4, "fLaC") == 0)
            input.format = "FLAC";
        else if (start.compare(0, 4, "caff") == 0)
            input.format = "CAF";
        else
            return input;
    }
    // A format that seeks, or a stream whose start says nothing yet (a socket, a device).
    input.descriptor = spool();
    input.spooled = true;
    input.pipe = false;
    return input;
}
} // namespace grolt::tool
