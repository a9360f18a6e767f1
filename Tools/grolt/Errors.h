// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The ways a grolt command fails, by exit code.
#pragma once

#include <stdexcept>

namespace grolt::tool
{
// Exit code 1: a usage error or input grolt cannot take (the message says which).
struct BadInput : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Exit code 2: the plug-in could not be loaded or run, or an output could not be written.
struct ProcessingFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A reader of a pipe that went away: grolt ends quietly, as a broken pipe ends other tools.
struct BrokenPipe : ProcessingFailure
{
    using ProcessingFailure::ProcessingFailure;
};

inline constexpr int kExitOK = 0;
inline constexpr int kExitBadInput = 1;
inline constexpr int kExitProcessingFailure = 2;
// What a shell reports for a process ended by SIGPIPE (128 + 13).
inline constexpr int kExitBrokenPipe = 141;
} // namespace grolt::tool
