// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Where grolt writes, for every file it writes. A regular file is written under a temporary name
// in its own folder, every write and the close checked, flushed to the disk and renamed at the
// end, so a failed run never leaves a truncated file or damages an older one, and says why in the
// system's words; a symlink is written through to the file it names. A FIFO, a character device, standard
// output
// ("-") or whatever standard output already is, is streamed to as it goes: those cannot be
// renamed over, and replacing them would break whoever reads them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace grolt::tool
{
// The same file seen through any path: one device and inode, or, for a file not made yet, the
// folder's device and inode and the name in it.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    std::string name; // empty for a file that exists
    bool operator==(const FileIdentity&) const = default;
};

// "-" names standard input for reading and standard output for writing.
inline bool isStandardStream(const std::filesystem::path& path)
{
    return path == "-";
}

// The identity of an existing input; none when there is no such file.
std::optional<FileIdentity> inputIdentity(const std::filesystem::path& path);

// The inputs of a command, each as the messages name it ("--audio 'in.wav'").
using NamedInputs = std::vector<std::pair<std::string, FileIdentity>>;

// Adds the file an option names, if one was given and exists, to the inputs outputs must not be.
void addInput(NamedInputs& inputs, const char* what, const std::optional<std::filesystem::path>& path);

// What writing to a path will do, found out before anything is made.
struct OutputPlan
{
    std::filesystem::path name;   // as the user wrote it, for messages
    std::filesystem::path target; // the file itself, symlinks followed
    bool stream = false;          // written in place as it goes
    bool standardOutput = false;  // the stream is this process's standard output
    bool exists = false;
    bool noClobber = false;
    mode_t mode = 0; // of the existing file, which the new one keeps
    FileIdentity identity;
};

// Throws BadInput for a folder, a missing folder, a symlink loop, or an existing file under
// --no-clobber.
OutputPlan planOutput(const std::filesystem::path& name, bool noClobber);

// Refuses (BadInput, naming both) an output that is an input or another output. Inputs are
// described as the message names them ("input 'in.wav'"), outputs by their option ("OUT",
// "--taps"). Standard output named twice is a clash; a character device such as /dev/null may
// take several outputs.
void checkNoClashes(const NamedInputs& inputs,
                    const std::vector<std::pair<std::string, OutputPlan>>& outputs);

// Why a write failed, in the system's words: ProcessingFailure, or BrokenPipe for a reader
// that went away.
[[noreturn]] void throwWriteError(const std::string& name, int error);

class OutputFile
{
public:
    // A regular file: creates the temporary file beside the target. A stream: opens it (a FIFO
    // waits here for its reader). Throws BadInput when it cannot.
    explicit OutputFile(OutputPlan plan);
    // Removes the temporary file unless it was committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const OutputPlan& plan() const { return mPlan; }
    std::string name() const { return mPlan.name.string(); }
    bool stream() const { return mPlan.stream; }
    // The open descriptor, which stays this file's: whoever writes through it reports its
    // failures by throwWriteError.
    int descriptor() const { return mDescriptor; }
    // Buffered writes, checked; throws ProcessingFailure with the reason.
    void append(const void* data, size_t size);
    void append(const std::string& text) { append(text.data(), text.size()); }
    // Writes all bytes and finishes; throws ProcessingFailure.
    void writeAllAndClose(const void* data, size_t size);
    // Writes what is buffered, flushes a regular file to the disk and closes it, each step
    // checked; throws ProcessingFailure. Nothing has its final name yet.
    void finish();
    // Finishes, then gives the file its final name (a stream is already in place); throws
    // ProcessingFailure.
    void commit();

private:
    void writeOut(const char* bytes, size_t size);

    OutputPlan mPlan;
    std::filesystem::path mTemporary;
    std::string mBuffer;
    int mDescriptor = -1;
    int mSlot = -1; // of the signal handler's list
    bool mFinished = false;
    bool mCommitted = false;
};

// Flushes standard output as it goes (a batch's summaries), keeping the reason of the first
// failure, which stdio forgets, for the check at the end (main does).
// Returns errno of the first failure so far, 0 for none.
int flushStandardOutput();

// Temporary files still to be removed should the process be stopped by a signal: every
// catchable signal whose default ends the process removes them, then ends it as that signal
// would. A broken pipe ends it quietly; the others say so on standard error. grolt installs
// this first thing, and each job of a batch again in its own process.
void installCleanupOnSignals();

// Installs a handler on every signal of terminatingSignals() that has its default action or a
// handler installed here before; ignored signals and others' handlers stay.
void installOnTerminatingSignals(void (*handler)(int));

// Ends the process as the signal would by default, from a handler that has done its cleanup.
[[noreturn]] void dieOfSignal(int signal);
// The signals installCleanupOnSignals handles.
const std::vector<int>& terminatingSignals();
} // namespace grolt::tool
