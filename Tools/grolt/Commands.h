// The grolt subcommands. Each returns the process exit code or throws BadInput or
// ProcessingFailure (Errors.h).
#pragma once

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
    std::optional<std::filesystem::path> input;  // none: the built-in demo
    std::optional<std::filesystem::path> output; // none: beside the input, or grolt-demo.wav
    std::vector<std::string> settings;           // "ID=VALUE"
    long long blockSize = 512;
    std::optional<std::filesystem::path> loadChunk;
    std::optional<std::filesystem::path> saveChunk;
    std::optional<std::filesystem::path> taps;
    std::string format = "float";
    // -1: when standard error is a terminal; 0 never; 1 always.
    int progress = -1;
};

struct EditorOptions
{
    std::filesystem::path output;
    std::vector<std::string> settings; // "ID=VALUE"
    std::optional<std::filesystem::path> loadChunk;
    std::optional<std::filesystem::path> audio;
    std::optional<double> at; // seconds into the audio; none: the whole file
    double scale = 1.0;
};

int runRender(const CommonOptions& common, const RenderOptions& options);
int runEditor(const CommonOptions& common, const EditorOptions& options);
int runInfo(const CommonOptions& common, bool json);
int runChunk(const CommonOptions& common, const std::filesystem::path& file);

// "ID=VALUE" with a finite number; throws BadInput with the reason.
std::pair<std::string, double> parseSetting(const std::string& setting);
// Where OUT goes when it is not given: "<dir>/<stem>-grolt.wav" beside IN.
std::filesystem::path defaultOutputFor(const std::filesystem::path& input);
} // namespace grolt::tool
