// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The grolt subcommands. Each returns the process exit code or throws BadInput or
// ProcessingFailure (Errors.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace grolt::tool
{
struct CommonOptions
{
    std::filesystem::path plugin; // module file or bundle folder
    bool verbose = false;
};

struct RenderOptions
{
    std::optional<std::filesystem::path> input;  // none: the built-in demo; "-": standard input
    std::optional<std::filesystem::path> output; // none: beside the input, or grolt-demo.wav
    // A batch: these inputs, each written into outputFolder under its own name, or to the
    // names of a pattern with {name} and {ext}.
    std::vector<std::filesystem::path> batch;
    std::optional<std::filesystem::path> outputFolder;
    int jobs = 0; // files rendered at once in a batch; 0: one per processor
    bool noClobber = false;
    bool json = false;                 // the summary as JSON on standard output
    bool quiet = false;                // no summary, no progress: warnings and errors only
    std::vector<std::string> settings; // "NAME=VALUE" (Settings.h)
    std::optional<std::string> preset; // a factory preset, applied before the settings
    long long blockSize = 512;
    std::optional<std::filesystem::path> loadChunk;
    // A key for the detector: a sound file at the input's rate (shorter ones end in silence).
    std::optional<std::filesystem::path> sidechain;
    std::optional<std::filesystem::path> saveChunk;
    std::optional<std::filesystem::path> taps;
    // The encoding of OUT (pcm16, pcm24, pcm32, float, double); none: the input's.
    std::optional<std::string> format;
    // -1: when standard error is a terminal; 0 never; 1 always.
    int progress = -1;
    // "ID=VALUE@SECONDS": user gestures on the editor's controls, and automation lane values.
    std::vector<std::string> edits;
    std::vector<std::string> automations;
    // Timer ticks a second of audio time for the editor; given or any edit opens the editor.
    std::optional<double> editorFps;
    // Preset text to paste through the editor's Paste button before the first block.
    std::optional<std::filesystem::path> paste;
    std::optional<std::filesystem::path> plot;
    std::string plotSize = "1200x600";
    // The chain's latency left in the file, as the plug-in puts it out, instead of taken off.
    bool rawLatency = false;
    // The output's sample rate; none: the input's, or the nearest a lossy format takes.
    std::optional<int> rate;
    // The lossy encoders' quality (0 to 10) or constant bitrate (kbps).
    std::optional<double> quality;
    std::optional<int> bitrate;
    // "tpdf" or "none"; outputs of 16 bits or fewer are dithered unless it says "none".
    std::string dither = "tpdf";
};

// The editor's timer rate when none is asked for, and the rates grolt takes.
inline constexpr double kDefaultEditorFps = 30.0;
inline constexpr double kMinEditorFps = 0.1;
inline constexpr double kMaxEditorFps = 1000.0;

struct EditorOptions
{
    std::filesystem::path output;
    std::vector<std::string> settings; // "NAME=VALUE" (Settings.h)
    std::optional<std::string> preset;
    std::optional<std::filesystem::path> loadChunk;
    std::optional<std::filesystem::path> audio;
    std::optional<double> at; // seconds into the audio; none: the whole file
    double scale = 1.0;
    double editorFps = kDefaultEditorFps;
};

struct PresetCopyOptions
{
    std::vector<std::string> settings; // "NAME=VALUE" (Settings.h)
    std::optional<std::string> preset;
    std::optional<std::filesystem::path> loadChunk;
};

int runRender(const CommonOptions& common, const RenderOptions& options);
int runEditor(const CommonOptions& common, const EditorOptions& options);
// The parameter table a user needs; with internals, everything the host learnt from the description.
int runInfo(const CommonOptions& common, bool json, bool internals);
// The factory presets, one a line.
int runPresetList(const CommonOptions& common);
int runChunk(const CommonOptions& common, const std::filesystem::path& file);
// Prints the preset text the editor's Copy button puts on the clipboard.
int runPresetCopy(const CommonOptions& common, const PresetCopyOptions& options);

// Where OUT goes when it is not given: "<dir>/<stem>-grolt.<ext>" beside IN, in IN's format
// (".wav" for a name without one); standard output for standard input.
std::filesystem::path defaultOutputFor(const std::filesystem::path& input);
// A chunk file for --load-chunk, refused (BadInput) when its data is not what the effect writes,
// as grolt chunk refuses it: a zeroed or damaged chunk would otherwise load silently as the
// defaults.
std::vector<std::byte> readCheckedChunk(const std::filesystem::path& path);
// --editor-fps within its limits; throws BadInput.
void checkEditorFps(double fps);
} // namespace grolt::tool
