// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// grolt when things go wrong around it: a full disk under every kind of file it writes, standard
// output that cannot take the text or whose reader goes away, and signals while files are half
// written. What is checked is what a user finds afterwards: the bytes on the disk, the exit status
// and the one line that says why.
#include "../TestSupport.h"
#include "AudioFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using grolt::test::Audio;
using grolt::test::lines;
using grolt::test::readText;
using grolt::test::ScratchDir;
using grolt::test::writeAudio;
using grolt::test::writeText;
namespace fs = std::filesystem;

const std::string kOld = "an older result that must survive";

Audio tones(double seconds)
{
    Audio audio;
    audio.channels = 2;
    audio.sampleRate = 48000;
    const long long frames = std::llround(seconds * audio.sampleRate);
    for (long long n = 0; n < frames; ++n)
        for (int c = 0; c < 2; ++c)
            audio.samples.push_back(
                float(0.5 * std::sin(2.0 * M_PI * (220.0 + 110.0 * c) * double(n) / 48000.0)));
    return audio;
}

// grolt started in `folder` with standard output on `out` and standard error in memory.
struct Child
{
    pid_t pid = -1;
    int err = -1;

    struct Setup
    {
        int out = -1;            // -1: /dev/null
        bool ignorePipe = false; // as a parent that ignores SIGPIPE leaves it
        rlim_t fileLimit = RLIM_INFINITY;
        bool ignoreHangUp = false; // as nohup starts it
    };

    Child(const fs::path& folder, std::vector<std::string> arguments, Setup setup)
    {
        arguments.insert(arguments.begin(), {GROLT_EXE, "--plugin", GROLT_BUNDLE_DIR});
        err = memfd_create("grolt-test-err", MFD_CLOEXEC);
        pid = fork();
        if (pid != 0) return;
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, STDIN_FILENO);
        dup2(setup.out >= 0 ? setup.out : devnull, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const rlimit fileLimit{setup.fileLimit, setup.fileLimit};
        setrlimit(RLIMIT_FSIZE, &fileLimit);
        std::signal(SIGPIPE, setup.ignorePipe ? SIG_IGN : SIG_DFL);
        std::signal(SIGHUP, setup.ignoreHangUp ? SIG_IGN : SIG_DFL);
        if (chdir(folder.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(GROLT_EXE, argv.data());
        _exit(127);
    }
    // The wait status.
    int wait()
    {
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }
    std::string errors() const
    {
        std::string text;
        lseek(err, 0, SEEK_SET);
        char buffer[4096];
        for (ssize_t got; (got = read(err, buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(got));
        return text;
    }
    ~Child()
    {
        if (err >= 0) close(err);
    }
};

// Temporary names grolt writes under, anywhere in the folder.
std::vector<std::string> temporaries(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find(".grolt-") != std::string::npos)
            found.push_back(entry.path().filename().string());
    return found;
}

// ---- A full disk ------------------------------------------------------------------------------

// A small file system of its own (tmpfs, so root only) inside the scratch folder, filled up to
// the free space a case asks for.
class GroltFullDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
        fs::create_directory(mDisk);
        if (mount("tmpfs", mDisk.c_str(), "tmpfs", 0, "size=512k") != 0)
            GTEST_SKIP() << "mount: " << std::strerror(errno);
        mMounted = true;
    }
    void TearDown() override
    {
        if (mMounted) umount2(mDisk.c_str(), MNT_DETACH);
    }
    // Fills the disk, then frees `bytes` of it.
    void leaveFree(off_t bytes)
    {
        const int filler = open((mDisk / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(filler, 0);
        const std::vector<char> block(4096, 'f');
        off_t size = 0;
        for (ssize_t written; (written = write(filler, block.data(), block.size())) > 0;)
            size += written;
        ASSERT_EQ(ftruncate(filler, std::max<off_t>(0, size - bytes)), 0);
        close(filler);
    }
    ScratchDir mDir;
    fs::path mDisk = mDir / "disk";
    bool mMounted = false;
};

TEST_F(GroltFullDisk, EveryKindOfOutputKeepsTheOldFileAndSaysWhy)
{
    writeAudio(mDir / "in.wav", tones(4.0));
    struct Case
    {
        std::vector<std::string> arguments;
        const char* kept; // the older file on the disk that must survive
        off_t free;       // bytes left free before grolt runs
    };
    const Case cases[] = {
        {{"render", "in.wav", "disk/keep.wav"}, "keep.wav", 8192},
        {{"render", "in.wav", "disk/keep.flac"}, "keep.flac", 8192},
        {{"render", "in.wav", "disk/keep.aiff"}, "keep.aiff", 8192},
        // The lossy encoders, whose failures libsndfile reports late or not at all.
        {{"render", "in.wav", "disk/keep.mp3"}, "keep.mp3", 8192},
        {{"render", "in.wav", "disk/keep.ogg"}, "keep.ogg", 8192},
        {{"render", "in.wav", "disk/keep.opus"}, "keep.opus", 8192},
        // The side files of a render, whose audio goes to a disk with room: it stays unwritten too.
        {{"render", "in.wav", "out.wav", "--taps", "disk/keep.txt"}, "keep.txt", 8192},
        {{"render", "in.wav", "out.wav", "--plot", "disk/keep.png"}, "keep.png", 8192},
        {{"render", "in.wav", "out.wav", "--save-chunk", "disk/keep.chunk"}, "keep.chunk", 0},
        {{"editor", "disk/keep.png"}, "keep.png", 8192},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments.back());
        fs::remove(mDisk / "filler");
        writeText(mDisk / c.kept, kOld);
        leaveFree(c.free);
        Child grolt(mDir.path(), c.arguments, {});
        const int status = grolt.wait();
        const std::string errors = grolt.errors();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << " " << errors;
        ASSERT_EQ(lines(errors).size(), 1u) << errors;
        EXPECT_NE(errors.find("No space left on device"), std::string::npos) << errors;
        EXPECT_EQ(readText(mDisk / c.kept), kOld);
        EXPECT_EQ(temporaries(mDir.path()), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(mDir / "out.wav"));
        fs::remove(mDisk / c.kept);
    }
}

// A folder that cannot be written to: the picture is refused with the system's reason.
TEST_F(GroltFullDisk, AReadOnlyFolderIsRefusedWithItsReason)
{
    ASSERT_EQ(mount(nullptr, mDisk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"editor", "disk/e.png"},
          std::vector<std::string>{"render", "-o", "disk", "in.wav"}})
    {
        SCOPED_TRACE(arguments.back());
        writeAudio(mDir / "in.wav", tones(0.1));
        Child grolt(mDir.path(), arguments, {});
        const int status = grolt.wait();
        const std::string errors = grolt.errors();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
        EXPECT_NE(errors.find("cannot write 'disk/"), std::string::npos) << errors;
        EXPECT_NE(errors.find("Read-only file system"), std::string::npos) << errors;
    }
}

// ---- Standard output --------------------------------------------------------------------------

class GroltStandardOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeAudio(mDir / "in.wav", tones(1.0));
        fs::create_directory(mDir / "sub");
        Child save(mDir.path(), {"render", "in.wav", "saved.wav", "--save-chunk", "c.chunk"}, {});
        ASSERT_EQ(save.wait(), 0) << save.errors();
    }
    ScratchDir mDir;
};

// Text or audio that never reached the device is an error with the device's reason.
TEST_F(GroltStandardOutput, AFullDeviceIsAnErrorWithItsReason)
{
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"preset", "copy"},
             {"preset", "list"},
             {"chunk", "c.chunk"},
             {"info"},
             {"info", "--json"},
             {"help"},
             {"--help"},
             {"render", "in.wav", "-"},
             // A batch's summaries, written as each job ends.
             {"render", "-o", "sub", "in.wav"},
         })
    {
        SCOPED_TRACE(arguments.back());
        Child grolt(mDir.path(), arguments, {full});
        const int status = grolt.wait();
        const std::string errors = grolt.errors();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << " " << errors;
        ASSERT_EQ(lines(errors).size(), 1u) << errors;
        EXPECT_NE(errors.find("No space left on device"), std::string::npos) << errors;
    }
    close(full);
}

// A reader that stops early (`| head -c 1000`) ends grolt quietly: by SIGPIPE, or, where SIGPIPE
// was ignored by whoever started grolt, with the status a shell gives for it.
TEST_F(GroltStandardOutput, AReaderThatGoesAwayEndsGroltQuietly)
{
    struct Case
    {
        std::vector<std::string> arguments;
        size_t read; // bytes read before the reader goes away
    };
    const Case cases[] = {
        {{"render", "in.wav", "-"}, 1000},
        {{"render", "in.wav", "-"}, 0},
        {{"info", "--json"}, 0},
        {{"preset", "copy"}, 0},
    };
    for (const Case& c : cases)
        for (const bool ignorePipe : {false, true})
        {
            SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back() + " after " + std::to_string(c.read) +
                         (ignorePipe ? ", SIGPIPE ignored" : ""));
            int pipeEnds[2];
            ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
            Child grolt(mDir.path(), c.arguments, {pipeEnds[1], ignorePipe});
            close(pipeEnds[1]);
            std::vector<char> buffer(c.read);
            for (size_t got = 0; got < c.read;)
            {
                const ssize_t n = read(pipeEnds[0], buffer.data() + got, c.read - got);
                ASSERT_GT(n, 0);
                got += size_t(n);
            }
            close(pipeEnds[0]);
            const int status = grolt.wait();
            if (ignorePipe)
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 141) << status;
            else
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
            EXPECT_EQ(grolt.errors(), "");
        }
    EXPECT_EQ(temporaries(mDir.path()), std::vector<std::string>{});
}

// ---- Signals ----------------------------------------------------------------------------------

// Stopped while it waits for the rest of its input, grolt removes its unfinished files and ends
// as the signal ends a process, so a shell's loop stops on ^C as it would for any tool.
TEST(GroltSignals, EachStoppingSignalRemovesTheUnfinishedFiles)
{
    ScratchDir dir;
    // Small enough that half of it fits in the FIFO's buffer.
    writeAudio(dir / "in.wav", tones(0.1));
    const std::string wav = readText(dir / "in.wav");
    fs::create_directory(dir / "sub");
    struct Case
    {
        int signal;
        bool batch;
    };
    std::vector<Case> cases;
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ, SIGPIPE,
                       SIGVTALRM, SIGXCPU, SIGRTMIN})
        cases.push_back({signal, false});
    // A batch passes the signal to its jobs and ends once they have cleaned up.
    cases.push_back({SIGTERM, true});
    cases.push_back({SIGUSR1, true});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.batch ? " in a batch" : ""));
        fs::remove(dir / "slow.wav");
        ASSERT_EQ(mkfifo((dir / "slow.wav").c_str(), 0644), 0);
        const int writer = open((dir / "slow.wav").c_str(), O_RDWR); // open without a reader yet
        ASSERT_GE(writer, 0);
        // Half the file now; the rest never comes.
        ASSERT_EQ(write(writer, wav.data(), wav.size() / 2), ssize_t(wav.size() / 2));
        const std::vector<std::string> arguments =
            c.batch ? std::vector<std::string>{"render", "-o", "sub", "slow.wav"}
                    : std::vector<std::string>{"render", "slow.wav", "out.wav", "--taps", "taps.txt"};
        Child grolt(dir.path(), arguments, {});
        // Wait (generously) until the temporary files are there.
        const size_t expected = c.batch ? 1 : 2;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (temporaries(dir.path()).size() < expected && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(temporaries(dir.path()).size(), expected);
        kill(grolt.pid, c.signal);
        const int status = grolt.wait();
        close(writer);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        EXPECT_EQ(grolt.errors(),
                  c.signal == SIGPIPE ? "" : "grolt: error: interrupted; no unfinished file was left\n");
        EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.wav", "slow.wav", "sub"}));
    }
}

// Started by nohup, grolt keeps the hang-up ignored: it goes on and finishes its file.
TEST(GroltSignals, AnIgnoredHangUpStaysIgnored)
{
    ScratchDir dir;
    writeAudio(dir / "in.wav", tones(0.1));
    const std::string wav = readText(dir / "in.wav");
    ASSERT_EQ(mkfifo((dir / "slow.wav").c_str(), 0644), 0);
    const int writer = open((dir / "slow.wav").c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, wav.data(), wav.size() / 2), ssize_t(wav.size() / 2));
    Child grolt(dir.path(), {"render", "slow.wav", "out.wav"}, {-1, false, RLIM_INFINITY, true});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (temporaries(dir.path()).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(grolt.pid, SIGHUP);
    // The rest of the input, then its end.
    ASSERT_EQ(write(writer, wav.data() + wav.size() / 2, wav.size() - wav.size() / 2),
              ssize_t(wav.size() - wav.size() / 2));
    close(writer);
    const int status = grolt.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << grolt.errors();
    EXPECT_EQ(grolt::test::readAudio(dir / "out.wav").frames(), 4800);
    EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

// The file size limit (`ulimit -f`) reached mid-render: the old file stays, nothing else is left.
TEST(GroltSignals, TheFileSizeLimitLeavesTheOldFile)
{
    ScratchDir dir;
    writeAudio(dir / "in.wav", tones(2.0));
    writeText(dir / "out.wav", kOld);
    Child grolt(dir.path(), {"render", "in.wav", "out.wav"}, {-1, false, 64 * 1024});
    const int status = grolt.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_EQ(readText(dir / "out.wav"), kOld);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.wav", "out.wav"}));
}
} // namespace
