// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Programs an X test starts: a private X server (Xvfb), which the test may also take away while
// its clients are connected, and other programs with their output read through a pipe.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace grolt::lv2test
{
// Long enough for a loaded machine; every wait ends as soon as its condition holds.
inline constexpr std::chrono::seconds kPatience{30};

// A program started by the test, with its input and output as pipes.
class Child
{
public:
    Child(const std::vector<std::string>& args, const std::string& input = {}, bool readOutput = true)
    {
        int in[2] = {-1, -1};
        int out[2] = {-1, -1};
        if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("no pipes");
        mPid = fork();
        if (mPid == 0)
        {
            // Gone with the test, even when the test dies.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(in[0], 0);
            if (readOutput) dup2(out[1], 1);
            for (int fd : {in[0], in[1], out[0], out[1]})
                close(fd);
            std::vector<char*> argv;
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        // Small enough to fit the pipe at once, so writing never waits on the child.
        if (!input.empty() && write(in[1], input.data(), input.size()) != ssize_t(input.size()))
            throw std::runtime_error("cannot write to " + args[0]);
        close(in[1]);
        mOut = out[0];
        fcntl(mOut, F_SETFL, O_NONBLOCK);
    }
    ~Child()
    {
        if (mPid > 0 && !mExited)
        {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        if (mOut >= 0) close(mOut);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Collects output; true once the child has exited.
    bool poll()
    {
        char buffer[4096];
        for (ssize_t got; (got = read(mOut, buffer, sizeof buffer)) > 0;)
            mOutput.append(buffer, size_t(got));
        if (!mExited && waitpid(mPid, &mStatus, WNOHANG) == mPid)
        {
            mExited = true;
            for (ssize_t got; (got = read(mOut, buffer, sizeof buffer)) > 0;)
                mOutput.append(buffer, size_t(got));
        }
        return mExited;
    }
    // Collects output until the condition holds or the child has exited, for at most the
    // patience; whether the condition held.
    template <typename Condition> bool waitUntil(const Condition& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!condition())
        {
            if (poll() || std::chrono::steady_clock::now() > deadline) return condition();
            // Wakes for output; a child that exits closes its end, which wakes it too.
            pollfd fd{mOut, POLLIN, 0};
            ::poll(&fd, 1, 50);
        }
        return true;
    }
    bool exited() const { return mExited; }
    int exitCode() const { return WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : -1; }
    const std::string& output() const { return mOutput; }

private:
    pid_t mPid = -1;
    int mOut = -1;
    bool mExited = false;
    int mStatus = 0;
    std::string mOutput;
};

// Xvfb on a display number it picks itself, for local clients only. It keeps no lock file and
// listens on no socket file (clients reach it by the abstract socket), so a server the test kills
// leaves nothing behind; a display number in use by another server is still skipped.
class PrivateXServer
{
public:
    explicit PrivateXServer(const std::string& screen = "320x240x24")
    {
        int ready[2];
        if (pipe(ready) != 0) throw std::runtime_error("no pipe");
        mPid = fork();
        if (mPid == 0)
        {
            // Gone with the test, even when the test dies; a terminated server removes its lock.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolock", "-nolisten", "tcp", "-nolisten",
                   "unix", "-screen", "0", screen.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
        {
            pollfd fd{ready[0], POLLIN, 0};
            if (::poll(&fd, 1, 100) <= 0) continue;
            char c;
            if (read(ready[0], &c, 1) != 1) break;
            number += c;
        }
        close(ready[0]);
        if (number.find('\n') == std::string::npos)
            throw std::runtime_error("Xvfb did not start (install the Debian package xvfb)");
        number.resize(number.find('\n'));
        mName = ':';
        mName += number;
    }
    ~PrivateXServer() { stop(SIGTERM); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    const std::string& name() const { return mName; }

    // Takes the server away with this signal (SIGTERM: it closes its clients' connections;
    // SIGKILL: they break), and waits until it is gone.
    void stop(int signal)
    {
        if (mPid <= 0) return;
        kill(mPid, signal);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }

private:
    pid_t mPid = -1;
    std::string mName;
};
} // namespace grolt::lv2test
