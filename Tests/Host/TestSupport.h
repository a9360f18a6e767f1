// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Helpers shared by the host's tests: a scratch folder, and running a program
// with its output captured.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <regex>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Gives the tests a temporary folder that lives as long as one object, small readers and writers
// for text and PNG sizes, and a way to launch a program and collect its results. run() sends the
// child's output to two hidden files in the working folder, reads them back with readText once the
// child has ended and then deletes them, so they do not show in a later listing. environ is the
// POSIX environment table, declared here because headers need not declare it; run() hands it on so
// that the child inherits the test's environment.
extern char** environ;

namespace grolt::test
{
// A fresh folder, removed with everything in it at the end of the test.
class ScratchDir
{
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "grolt-host-test-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer that
        // ends in a null.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
        mPath = name.data();
    }
    ~ScratchDir()
    {
        // With an error_code, remove_all does not throw on a file system error; an exception
        // leaving a destructor would end the whole test program.
        std::error_code error;
        std::filesystem::remove_all(mPath, error);
    }
    // A copy's destructor would remove the folder while the other object still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return mPath; }
    std::filesystem::path operator/(const std::string& name) const { return mPath / name; }

    // File names in the folder, sorted.
    std::vector<std::string> list() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mPath))
            names.push_back(entry.path().filename().string());
        // directory_iterator promises no order; sorting lets two listings be compared with ==.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path mPath;
};

inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Width and height from a PNG file's header ({0, 0} for anything else).
inline std::pair<uint32_t, uint32_t> pngSize(const std::filesystem::path& path)
{
    const std::string bytes = readText(path);
    // The height ends at byte 24: 8 bytes of signature, 4 of length, 4 of chunk type, then two
    // 4-byte numbers.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    const auto word = [&](size_t at)
    {
        // PNG numbers are big-endian. The cast to uint8_t stops a negative char from spreading its
        // sign bits: 00 00 02 E9 gives 745.
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    return {word(16), word(20)};
}

// The lines of a text, without their line feeds.
inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        out.push_back(line);
    return out;
}

// A number of grolt's JSON summary by its key (NaN when it is null or missing).
inline double jsonNumber(const std::string& json, const std::string& key)
{
    const std::regex pattern("\"" + key + "\": (-?[0-9.eE+-]+)");
    std::smatch match;
    if (!std::regex_search(json, match, pattern)) return NAN;
    return std::stod(match[1]);
}

inline void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream stream(path, std::ios::binary);
    stream << text;
}

struct RunResult
{
    // Stays -1 when the program could not be started.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program with the arguments in the folder, standard input from /dev/null or the file given.
inline RunResult run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& folder, const std::filesystem::path& input = "/dev/null")
{
    const std::filesystem::path outFile = folder / ".run-stdout";
    const std::filesystem::path errFile = folder / ".run-stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Actions run in the order added, so a relative input path is opened before the folder
    // changes.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    std::vector<std::string> all{program.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of all, which must not grow from here on.
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    RunResult result;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gets 128 plus its number, so signal 11 gives 139.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readText(outFile);
    result.err = readText(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return result;
}
} // namespace grolt::test
