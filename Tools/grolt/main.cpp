// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// grolt: runs the plug-in module through our own host from the command line.
#include "Commands.h"
#include "Errors.h"
#include "OutputFile.h"
#include "Settings.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <unistd.h>

namespace
{
// CLI11 messages can span lines; the error stays on one.
std::string oneLine(std::string text)
{
    // Line breaks become spaces first, so the loop below also trims those that ended the text:
    // "bad value\n\n" comes out as "bad value".
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Hands its code back so that a caller can report and leave in one statement. It writes to
// standard error, which keeps the message out of sound or JSON going to standard output.
int fail(int code, const std::string& message)
{
    std::fprintf(stderr, "grolt: error: %s\n", oneLine(message).c_str());
    return code;
}

// An empty value is what a script's unset variable gives ("$OUTDIR", "$CHUNK"): taken as "not
// given", it would send outputs where nobody asked or render the defaults. Every option with a
// value refuses it.
void refuseEmptyValues(const CLI::App& command)
{
    // Needs a parsed command, since it looks at the results the parser collected. Flags take no
    // value (type size 0) and options that were not given have no results, so both are skipped.
    for (const CLI::Option* option : command.get_options())
    {
        if (option->get_type_size_max() == 0 || option->count() == 0) continue;
        for (const std::string& value : option->results())
            if (value.empty())
            {
                // With both arguments true, CLI11 joins the names of an option with commas; the
                // loop turns them into slashes, so the message starts with "-o/--output". A
                // positional is named in quotes instead.
                std::string name = option->get_name(true, true);
                for (char& c : name)
                    if (c == ',') c = '/';
                throw grolt::tool::BadInput(
                    (option->nonpositional() ? name : "'" + option->get_name(true) + "'") +
                    " was given an empty value (an unset variable?); it needs one");
            }
    }
    // Without a filter, get_subcommands gives only the commands that were parsed. The recursion is
    // what reaches nested ones: for "grolt preset copy" it goes from grolt to preset to copy.
    for (const CLI::App* sub : command.get_subcommands())
        refuseEmptyValues(*sub);
}

// What went to standard output is only written once it is out of the buffer; a full disk or
// /dev/full says so here. A reader that went away has ended grolt already, by SIGPIPE.
int finishStandardOutput(int code)
{
    // The order matters: flush, ask ferror, then close, because a closed stream can no longer be
    // asked. Nothing may be written to standard output after this function.
    int error = grolt::tool::flushStandardOutput();
    const bool clean = !std::ferror(stdout);
    errno = 0;
    // The close can fail on its own, so it is checked too, but an error from the flush came first
    // and is kept. errno is cleared beforehand so that a stale value is not taken for the reason;
    // if the close sets none, EIO stands in.
    if (std::fclose(stdout) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (clean && error == 0) return code;
    if (error == EPIPE) return grolt::tool::kExitBrokenPipe;
    // The stream's error flag can be set with no errno left to explain it; without this the
    // message would give the text for error 0.
    if (error == 0) error = EIO;
    const int failed = fail(grolt::tool::kExitProcessingFailure,
                            std::string("cannot write standard output: ") + std::strerror(error));
    // A failure that came earlier keeps its own code: a command that ended with kExitBadInput
    // still returns that, though the write error is printed as well. Only kExitOK is replaced.
    return code == grolt::tool::kExitOK ? failed : code;
}

const char kExitCodes[] =
    "Exit codes: 0 done; 1 a usage error or an input grolt cannot take; 2 the plug-in could not be "
    "loaded or run, or an output could not be written (nothing is left half written); 141 a reader "
    "of standard output went away (grolt ends quietly, as by SIGPIPE); 128+N stopped by signal N, its "
    "unfinished files removed.";
} // namespace

// The options are bound to local variables, the first word is checked against the commands, the
// line is parsed, and empty values are refused before a command runs. Paths that print to standard
// output, and every command that runs, end in finishStandardOutput; the direct returns of fail()
// come before anything was printed there.
int main(int argc, char** argv)
{
    using namespace grolt::tool;

    // First thing: whatever stops grolt from now on removes its unfinished files.
    installCleanupOnSignals();
    // Text for a file or a program stays in the buffer until the end, where the one write that
    // fails says why; stdio forgets the reason of a failed write by the time anyone asks.
    static char outputBuffer[1 << 20];
    // setvbuf has to come before the first output on the stream. The buffer is static because
    // stdio goes on using it until the stream is closed, which on the early fail() paths happens
    // after main has returned. A terminal keeps its usual buffering, so text shows up as it is
    // printed.
    if (!isatty(STDOUT_FILENO)) std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);

    CLI::App app{"Runs the Grolt-S plug-in module through our own host.", "grolt"};
    // Zero commands are allowed so that a bare "grolt" gets past the parser and is answered with
    // the help below; a second top-level command is refused.
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", std::string("grolt ") + GROLT_VERSION);
    CommonOptions common;
    std::string pluginPath;
    app.add_option("--plugin", pluginPath,
                   "Module file or bundle folder (default: the one installed with grolt, "
                   "../lib/grolt-s/Grolt-S.aaxplugin from grolt's folder)");
    app.add_flag("-v,--verbose", common.verbose, "Print the plug-in's assertion reports and traces");

    RenderOptions render;
    std::vector<std::string> files;
    std::string outputFolder, loadChunk, saveChunk, taps, format, sidechain;
    CLI::App* renderCommand = app.add_subcommand(
        "render",
        "Run IN through the plug-in into OUT; without IN, render the built-in demo to grolt-demo.wav");
    // One list takes all the names, because their meaning depends on -o, which may come after
    // them. The render branch below sorts them into IN and OUT or into a batch.
    renderCommand->add_option(
        "IN [OUT]", files,
        "Sound file to process (mono or stereo, - for standard input) and where to write it (default: beside "
        "IN with -grolt added to the name; - for standard output; its extension picks the format); with -o, "
        "every name is an input");
    renderCommand->add_option("-o,--output", outputFolder,
                              "Render every IN into this folder under its own name, or to the names of a "
                              "pattern with {name} and {ext}: -o 'out/{name}-grolt.flac'");
    renderCommand
        ->add_option("-j,--jobs", render.jobs, "Files rendered at once with -o (default: one per processor)")
        ->check(CLI::Range(1, 1024));
    renderCommand->add_flag("--no-clobber", render.noClobber, "Never replace a file that exists");
    renderCommand->add_flag("--json", render.json, "Print the summary as JSON");
    renderCommand->add_flag(
        "-q,--quiet", render.quiet,
        "Print no summary and no progress, only warnings and errors (and --json when asked)");
    // An option bound to a vector would otherwise take the words after it too: in "--set Gain=+6dB
    // in.wav", allow_extra_args(false) leaves in.wav to be the input. take_all keeps every
    // repeated --set, in the order given.
    renderCommand
        ->add_option("--set", render.settings,
                     "NAME=VALUE: a parameter by identifier or name, in its unit (Gain=+6dB, Atk=10ms, "
                     "Mix=30%, HSw=on, Ratio=3) or normalized 0 to 1")
        ->allow_extra_args(false)
        ->take_all();
    renderCommand->add_option("--block", render.blockSize, "Samples per process call (1 to 65536)")
        ->default_val(512);
    std::string renderPreset, editorPreset, copyPreset;
    renderCommand->add_option("--preset", renderPreset, "Start from a factory preset (grolt preset list)");
    renderCommand->add_option("--load-chunk", loadChunk, "Restore the settings from a chunk file first");
    renderCommand->add_option("--sidechain", sidechain,
                              "KEY: the compressor listens to this file instead of the input (same rate; a "
                              "shorter key ends in silence)");
    renderCommand->add_option("--save-chunk", saveChunk, "Write the settings at the end as a chunk file");
    renderCommand->add_option("--taps", taps, "Write the four meter taps after every block to a text file");
    renderCommand->add_option("--format", format,
                              "Encoding of OUT: pcm16, pcm24, pcm32, float or double (default: the input's)");
    renderCommand
        ->add_option(
            "--edit", render.edits,
            "ID=VALUE@SECONDS: drag the editor's control to VALUE at that time of the file, as a user "
            "would (opens the editor); VALUE wheel+N, wheel-N or ctrl-wheel+N turns the mouse wheel "
            "over it instead")
        ->allow_extra_args(false)
        ->take_all();
    renderCommand
        ->add_option("--automate", render.automations,
                     "ID=VALUE@SECONDS: the host's automation sets the parameter at that time of the file")
        ->allow_extra_args(false)
        ->take_all();
    double renderFps = kDefaultEditorFps;
    // The option itself is kept because renderFps holds a default either way; only its count tells
    // whether the user asked for the editor.
    CLI::Option* renderFpsOption = renderCommand->add_option(
        "--editor-fps", renderFps,
        "Open the editor during the render, with this many timer ticks a second of audio time (default 30)");
    std::string paste, plot;
    renderCommand->add_option("--paste", paste,
                              "Paste the preset text in this file through the editor's Paste button first");
    renderCommand->add_option("--plot", plot,
                              "Draw the levels, the gain reduction and the editor's changes into a PNG file");
    renderCommand->add_option("--plot-size", render.plotSize, "WIDTHxHEIGHT of the plot in pixels")
        ->default_val("1200x600");
    renderCommand->add_flag(
        "--raw-latency", render.rawLatency,
        "Leave the plug-in's latency in OUT (default: taken off, so OUT lines up with IN)");
    // These starting values never reach the render: each is copied only when its option was
    // counted on the command line.
    int rate = 0, bitrate = 0;
    double quality = -1.0;
    renderCommand->add_option(
        "--rate", rate,
        "Sample rate of OUT in Hz, converted at very high quality (default: IN's, or the "
        "nearest one Opus or MP3 takes)");
    renderCommand->add_option("--quality", quality,
                              "MP3, Ogg and Opus: encoder quality, 0 to 10 (10 is the best)");
    renderCommand->add_option("--bitrate", bitrate, "MP3 and Opus: a constant bitrate in kbps");
    renderCommand
        ->add_option("--dither", render.dither,
                     "tpdf or none: dither before rounding to 16 bits or fewer (default tpdf)")
        ->check(CLI::IsMember({"tpdf", "none"}));
    bool noProgress = false, forceProgress = false;
    renderCommand->add_flag("--no-progress", noProgress, "Never show the progress bar");
    renderCommand->add_flag("--progress", forceProgress, "Show the progress bar even when not on a terminal");

    // Belongs to the info command; render has its own flag in render.json.
    bool json = false, internals = false;
    CLI::App* infoCommand =
        app.add_subcommand("info", "The plug-in's parameters: names, units, ranges, defaults");
    infoCommand->add_flag("--json", json, "Print it as JSON");
    infoCommand->add_flag("--internals", internals,
                          "Also everything the host learnt from the plug-in's description");

    std::string chunkFile;
    CLI::App* chunkCommand =
        app.add_subcommand("chunk", "Decode a stored chunk into identifier and value lines");
    chunkCommand->add_option("FILE", chunkFile, "Chunk file written by grolt render --save-chunk")
        ->required();

    EditorOptions editor;
    std::string editorOut, editorChunk, editorAudio;
    double editorAt = 0.0;
    CLI::App* editorCommand =
        app.add_subcommand("editor", "Open the plug-in's editor on a fresh instance and write a PNG of it");
    editorCommand->add_option("OUT", editorOut, "PNG file to write")->required();
    editorCommand
        ->add_option("--set", editor.settings,
                     "NAME=VALUE: a parameter by identifier or name, in its unit (Gain=+6dB, Atk=10ms, "
                     "Mix=30%, HSw=on, Ratio=3) or normalized 0 to 1")
        ->allow_extra_args(false)
        ->take_all();
    editorCommand->add_option("--preset", editorPreset, "Start from a factory preset (grolt preset list)");
    editorCommand->add_option("--load-chunk", editorChunk, "Restore the settings from a chunk file first");
    editorCommand->add_option("--audio", editorAudio, "Run this sound file through the instance first");
    // Kept for its count: 0 seconds is a time one can ask for, so the value alone cannot tell
    // "--at 0" from no --at.
    CLI::Option* editorAtOption =
        editorCommand->add_option("--at", editorAt, "Stop the audio at this many seconds (within it)");
    editorCommand->add_option("--scale", editor.scale, "Pixels per point: 1, or 2 for high-density screens")
        ->default_val(1.0);
    editorCommand->add_option("--editor-fps", editor.editorFps, "Timer ticks a second of audio time")
        ->default_val(kDefaultEditorFps);

    std::string helpTopic;
    CLI::App* helpCommand = app.add_subcommand("help", "Explain grolt or one of its commands");
    helpCommand->add_option("COMMAND", helpTopic, "The command to explain");

    CLI::App* presetCommand = app.add_subcommand("preset", "The editor's preset text");
    // Exactly one of copy and list must follow, so the dispatch below need not handle a bare
    // "grolt preset".
    presetCommand->require_subcommand(1);
    PresetCopyOptions presetCopy;
    std::string presetChunk;
    CLI::App* presetCopyCommand = presetCommand->add_subcommand(
        "copy", "Print the preset text the editor's Copy button puts on the clipboard");
    presetCopyCommand
        ->add_option("--set", presetCopy.settings,
                     "NAME=VALUE: a parameter by identifier or name, in its unit (Gain=+6dB, Atk=10ms, "
                     "Mix=30%, HSw=on, Ratio=3) or normalized 0 to 1")
        ->allow_extra_args(false)
        ->take_all();
    presetCopyCommand->add_option("--preset", copyPreset, "Start from a factory preset (grolt preset list)");
    presetCopyCommand->add_option("--load-chunk", presetChunk,
                                  "Restore the settings from a chunk file first");
    CLI::App* presetListCommand =
        presetCommand->add_subcommand("list", "The factory presets, the same the LV2 build ships");

    // A word where the command belongs that is no command: say so, rather than that one is missing.
    for (int i = 1; i < argc; ++i)
    {
        const std::string word = argv[i];
        // The value of --plugin is a word of its own and would be taken for the command: in "grolt
        // --plugin my.aaxplugin render" the loop steps over both and judges "render". Any other
        // top-level option that takes a value would need the same. The form
        // "--plugin=my.aaxplugin" is one word and is skipped as an option below.
        if (word == "--plugin")
        {
            ++i;
            continue;
        }
        if (word.rfind('-', 0) == 0) continue;
        bool known = false;
        // The empty filter asks for all declared commands; without an argument the list would hold
        // only parsed ones, and nothing has been parsed yet.
        for (const CLI::App* command : app.get_subcommands({}))
            known = known || command->get_name() == word;
        if (!known)
        {
            std::vector<std::string> names;
            for (const CLI::App* command : app.get_subcommands({}))
                names.push_back(command->get_name());
            // Empty when no command is close, and then the hint is left out of the message.
            const std::string nearest = nearestWord(word, names);
            return fail(kExitBadInput, "unknown command '" + word + "' (" +
                                           (nearest.empty() ? "" : "did you mean " + nearest + "? ") +
                                           "grolt help lists the commands)");
        }
        // Only the first word that is no option is judged; those after it are the command's own,
        // such as file names.
        break;
    }
    try
    {
        // CLI11 reports help and version requests by throwing as well. Their types derive from
        // ParseError, so their handlers have to stand before the one for it, or "--help" would end
        // as a usage error.
        app.parse(argc, argv);
    }
    catch (const CLI::CallForHelp& e)
    {
        // exit() prints the help through std::cout, which by default is synchronized with stdout,
        // so the exit codes printed next follow it in order.
        const int code = app.exit(e);
        // grolt's own help ends with the exit codes; a command's is about the command.
        if (app.get_subcommands().empty()) std::printf("\n%s\n", kExitCodes);
        return finishStandardOutput(code);
    }
    catch (const CLI::CallForAllHelp& e)
    {
        return finishStandardOutput(app.exit(e));
    }
    catch (const CLI::CallForVersion& e)
    {
        return finishStandardOutput(app.exit(e));
    }
    catch (const CLI::ParseError& e)
    {
        // CLI11 has a code of its own for each kind of parse error; they are all replaced by
        // kExitBadInput, to keep to the codes the help lists.
        return fail(kExitBadInput, std::string(e.what()) + " (grolt --help explains the options)");
    }
    try
    {
        // Has to come after the parse, which fills the results, and before the values are used:
        // from here on an empty string means that the option was not given.
        refuseEmptyValues(app);
    }
    catch (const BadInput& e)
    {
        return fail(kExitBadInput, e.what());
    }

    common.plugin = pluginPath;
    // grolt alone: what it does and how to ask it.
    if (app.get_subcommands().empty())
    {
        std::fputs(app.get_formatter()->make_help(&app, "grolt", CLI::AppFormatMode::Normal).c_str(), stdout);
        std::printf("\n%s\n", kExitCodes);
        return finishStandardOutput(kExitOK);
    }
    // A parsed command converts to true. Help is answered here, outside the dispatch below, so it
    // never runs a command.
    if (*helpCommand)
    {
        if (helpTopic.empty())
        {
            // Not app.help(): after a parse it explains the command parsed, here "help" itself.
            std::fputs(app.get_formatter()->make_help(&app, "grolt", CLI::AppFormatMode::Normal).c_str(),
                       stdout);
            std::printf("\n%s\n", kExitCodes);
            return finishStandardOutput(kExitOK);
        }
        // Only top-level names are compared: "grolt help preset" explains that command, while
        // "grolt help copy" is an unknown command.
        for (CLI::App* command : app.get_subcommands({}))
            if (command->get_name() == helpTopic)
            {
                std::fputs(command->help().c_str(), stdout);
                return finishStandardOutput(kExitOK);
            }
        return fail(kExitBadInput, "unknown command '" + helpTopic + "' (grolt help lists the commands)");
    }
    // The lambda turns each outcome, returned or thrown, into one code, so that the check of
    // standard output at the end is made whichever way the command went.
    const int code = [&]
    {
        try
        {
            if (*renderCommand)
            {
                // With -o every name is an input: "-o out a.wav b.wav" is a batch of two. Without
                // it the same two names are IN and OUT, so b.wav would be written, and a third
                // name is refused because it has no role.
                if (!outputFolder.empty())
                {
                    render.outputFolder = outputFolder;
                    render.batch.assign(files.begin(), files.end());
                    if (files.empty())
                        throw BadInput("-o names the folder for the outputs of inputs; none were given");
                }
                else if (files.size() > 2)
                    throw BadInput("several inputs need -o FOLDER (or -o PATTERN) for their outputs");
                else
                {
                    // With no names both stay unset, which is how the built-in demo is asked for.
                    if (!files.empty()) render.input = files[0];
                    if (files.size() == 2) render.output = files[1];
                }
                // Copied only when given, so that an option left out stays unset in render instead
                // of becoming an empty name.
                if (!format.empty()) render.format = format;
                if (!renderPreset.empty()) render.preset = renderPreset;
                if (!loadChunk.empty()) render.loadChunk = loadChunk;
                if (!sidechain.empty()) render.sidechain = sidechain;
                if (!saveChunk.empty()) render.saveChunk = saveChunk;
                if (!taps.empty()) render.taps = taps;
                // 0 is never and 1 is always; -1 says that neither flag was given. With both
                // flags, --no-progress wins.
                render.progress = noProgress ? 0 : (forceProgress ? 1 : -1);
                if (renderFpsOption->count() > 0) render.editorFps = renderFps;
                if (!paste.empty()) render.paste = paste;
                if (!plot.empty()) render.plot = plot;
                // The count is asked, not the value, so "--rate 0" is passed on as a rate of 0 and
                // not mistaken for a missing option.
                if (renderCommand->count("--rate") > 0) render.rate = rate;
                if (renderCommand->count("--quality") > 0) render.quality = quality;
                if (renderCommand->count("--bitrate") > 0) render.bitrate = bitrate;
                return runRender(common, render);
            }
            if (*editorCommand)
            {
                editor.output = editorOut;
                if (!editorPreset.empty()) editor.preset = editorPreset;
                if (!editorChunk.empty()) editor.loadChunk = editorChunk;
                if (!editorAudio.empty()) editor.audio = editorAudio;
                if (editorAtOption->count() > 0) editor.at = editorAt;
                return runEditor(common, editor);
            }
            if (*presetCopyCommand)
            {
                if (!presetChunk.empty()) presetCopy.loadChunk = presetChunk;
                if (!copyPreset.empty()) presetCopy.preset = copyPreset;
                return runPresetCopy(common, presetCopy);
            }
            if (*presetListCommand) return runPresetList(common);
            if (*infoCommand) return runInfo(common, json, internals);
            if (*chunkCommand) return runChunk(common, chunkFile);
        }
        catch (const BrokenPipe&)
        {
            // No message here: the reader of the output has gone, and grolt is to end as quietly
            // as by SIGPIPE.
            return kExitBrokenPipe;
        }
        catch (const BadInput& e)
        {
            return fail(kExitBadInput, e.what());
        }
        catch (const ProcessingFailure& e)
        {
            return fail(kExitProcessingFailure, e.what());
        }
        catch (const std::exception& e)
        {
            // Stands last because it would also take any of the types above that derive from
            // std::exception, and their separate codes would be lost.
            return fail(kExitProcessingFailure, e.what());
        }
        // Each command declared above has returned by now; a new one without a branch here would
        // end with an error code and not as a success.
        return kExitBadInput;
    }();
    // The command's result is final only now: output still in the buffer can fail to be written,
    // and that turns kExitOK into a failure.
    return finishStandardOutput(code);
}
