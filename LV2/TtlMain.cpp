// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// grolt-lv2-ttl: writes the Turtle files of the LV2 bundle from the module itself. It
// loads the module through our host, creates an instance of each component and describes
// the ports the plug-in binary will serve (PortLayout), so the metadata can never drift
// from the parameter set. The presets are parameter values applied to an instance the
// same way; each also carries the chunk that instance saves.
#include "InlineDisplayExtension.h"
#include "PortLayout.h"

#include "grolt/host/Chunk.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <iostream>
#include <sstream>

namespace
{
using namespace grolt;
using namespace grolt::lv2;

constexpr float kSampleRate = 48000.0f;
// Who keeps the bundle: the project, under its own name.
constexpr const char* kMaintainer = "The Grolt-S developers";
constexpr int32_t kBlock = 64;

// The shortest text that reads back as the same float, always as a Turtle number with a point.
std::string number(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::string s(text, result.ptr);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string base64(const std::vector<std::byte>& bytes)
{
    static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= uint32_t(bytes[i + 2]);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    return out;
}

const char* const kPrefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                              "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                              "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                              "@prefix idpy: <" GROLT_INLINEDISPLAY_URI "#> .\n"
                              "@prefix log:  <http://lv2plug.in/ns/ext/log#> .\n"
                              "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix pg:   <http://lv2plug.in/ns/ext/port-groups#> .\n"
                              "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                              "@prefix rdf:  <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                              "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                              "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n"
                              "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                              "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
                              "@prefix xsd:  <http://www.w3.org/2001/XMLSchema#> .\n\n";

std::string uri(const std::string& text)
{
    return "<" + text + ">";
}

struct Variant
{
    int32_t channels = 0;
    bool sideChain = false;
    std::string uri;
    std::string name;
    Layout layout;
};

// The port groups of a variant: its input, its output and a sidechain plug-in's sidechain.
enum class Group
{
    In,
    Out,
    SideChain
};

std::string groupSymbol(const Variant& variant, Group group)
{
    return std::string(variant.channels == 1 ? "mono" : "stereo") + (variant.sideChain ? "_sidechain" : "") +
           (group == Group::In    ? "_in"
            : group == Group::Out ? "_out"
                                  : "_sc");
}

std::string groupUri(const Variant& variant, Group group)
{
    return std::string(kUriPrefix) + groupSymbol(variant, group);
}

Group groupOf(const Port& port)
{
    return port.kind == PortKind::AudioIn    ? Group::In
           : port.kind == PortKind::AudioOut ? Group::Out
                                             : Group::SideChain;
}

// The LV2 unit for a unit symbol of the parameter table, or null.
const char* standardUnit(const std::string& symbol)
{
    if (symbol == "dB") return "units:db";
    if (symbol == "ms") return "units:ms";
    if (symbol == "%") return "units:pc";
    return nullptr;
}

void writePort(std::ostream& out, const Port& port, const Variant& variant)
{
    const int32_t channels = variant.channels;
    out << "    [\n";
    switch (port.kind)
    {
    case PortKind::Enabled:
    case PortKind::Parameter:
        out << "        a lv2:InputPort , lv2:ControlPort ;\n";
        break;
    case PortKind::Meter:
    case PortKind::Latency:
        out << "        a lv2:OutputPort , lv2:ControlPort ;\n";
        break;
    case PortKind::AudioIn:
    case PortKind::SideChainIn:
        out << "        a lv2:InputPort , lv2:AudioPort ;\n";
        break;
    case PortKind::AudioOut:
        out << "        a lv2:OutputPort , lv2:AudioPort ;\n";
        break;
    }
    out << "        lv2:index " << port.index << " ;\n";
    out << "        lv2:symbol " << quoted(port.symbol) << " ;\n";
    out << "        lv2:name " << quoted(port.name);

    if (port.isAudio())
    {
        const char* role = channels == 1 ? "pg:center" : (port.channel == 0 ? "pg:left" : "pg:right");
        // A host that leaves the sidechain unconnected may give it no buffer at all; the detector
        // then listens to the input, as in the plain plug-in.
        if (port.kind == PortKind::SideChainIn)
            out << " ;\n        lv2:portProperty lv2:isSideChain , lv2:connectionOptional";
        out << " ;\n        pg:group " << uri(groupUri(variant, groupOf(port))) << " ;\n";
        out << "        lv2:designation " << role << "\n    ]";
        return;
    }

    out << " ;\n        lv2:minimum " << number(port.minimum) << " ;\n";
    out << "        lv2:maximum " << number(port.maximum);
    switch (port.kind)
    {
    case PortKind::Enabled:
        out << " ;\n        lv2:default " << number(port.defaultValue) << " ;\n";
        out << "        lv2:designation lv2:enabled ;\n";
        out << "        lv2:portProperty lv2:toggled ;\n";
        out << "        rdfs:comment \"1 processes, 0 bypasses with the latency kept; switching cross-fades, "
               "so it does not click.\"";
        break;
    case PortKind::Parameter:
    {
        out << " ;\n        lv2:default " << number(port.defaultValue);
        if (const char* unit = standardUnit(port.unitSymbol)) out << " ;\n        units:unit " << unit;
        std::vector<const char*> properties;
        if (port.toggled) properties.push_back("lv2:toggled");
        if (port.enumeration) properties.push_back("lv2:enumeration");
        if (port.integer) properties.push_back("lv2:integer");
        // The times would suit a logarithmic slider (ParameterUnit::logarithmic, for our own
        // editors), but jalv.gtk3 writes a logarithmic port's range end and then its value a few
        // units off when it builds its window, which can come after a restored state and then
        // replaces the state's values: these ports stay linear.
        for (size_t i = 0; i < properties.size(); ++i)
            out << (i ? " , " : " ;\n        lv2:portProperty ") << properties[i];
        for (const ScalePoint& point : port.scalePoints)
            out << " ;\n        lv2:scalePoint [ rdfs:label " << quoted(point.label) << " ; rdf:value "
                << number(point.value) << " ]";
        out << " ;\n        rdfs:comment " << quoted(port.comment);
        break;
    }
    case PortKind::Meter:
    {
        // A host's meter field is narrow: one decimal for the reduction, none for the levels.
        const bool reduction = port.scale == MeterScale::GainReduction;
        out << " ;\n        units:unit [\n            a units:Unit ;\n            rdfs:label \"decibels\" ;\n"
            << "            units:symbol \"dB\" ;\n            units:render "
            << quoted(reduction ? "%.1f dB" : "%.0f dB") << "\n        ] ;\n";
        out << "        rdfs:comment "
            << quoted(reduction ? "Gain reduction of the block's peak, in dB."
                                : "Mean absolute level, in dBFS.");
        break;
    }
    case PortKind::Latency:
        out << " ;\n        lv2:designation lv2:latency ;\n";
        out << "        lv2:portProperty lv2:reportsLatency , lv2:integer ;\n";
        out << "        units:unit units:frame";
        break;
    case PortKind::AudioIn:
    case PortKind::AudioOut:
    case PortKind::SideChainIn:
        break;
    }
    out << "\n    ]";
}

void writePlugin(std::ostream& out, const Variant& variant)
{
    const int32_t channels = variant.channels;
    std::vector<Group> groups = {Group::In, Group::Out};
    if (variant.sideChain) groups.push_back(Group::SideChain);
    for (const Group group : groups)
    {
        const bool output = group == Group::Out;
        out << uri(groupUri(variant, group)) << "\n";
        out << "    a " << (channels == 1 ? "pg:MonoGroup" : "pg:StereoGroup") << " , "
            << (output ? "pg:OutputGroup" : "pg:InputGroup") << " ;\n";
        if (group == Group::SideChain)
            out << "    pg:sideChainOf " << uri(groupUri(variant, Group::In)) << " ;\n";
        out << "    lv2:symbol " << quoted(groupSymbol(variant, group)) << " ;\n";
        out << "    lv2:name "
            << quoted(std::string(channels == 1 ? "Mono" : "Stereo") + (group == Group::In    ? " In"
                                                                        : group == Group::Out ? " Out"
                                                                                              : " Sidechain"))
            << " .\n\n";
    }

    out << uri(variant.uri) << "\n";
    out << "    a lv2:Plugin , lv2:CompressorPlugin ;\n";
    out << "    doap:name " << quoted(variant.name) << " ;\n";
    out << "    lv2:project " << uri(std::string(kUriPrefix) + "project") << " ;\n";
    out << "    doap:license <" GROLT_LICENSE_URI "> ;\n";
    // The project's version: its minor is even for a release, as LV2 hosts read it.
    out << "    lv2:minorVersion " << GROLT_VERSION_MINOR << " ;\n";
    out << "    lv2:microVersion " << GROLT_VERSION_MICRO << " ;\n";
    out << "    rdfs:comment "
        << quoted("Saturating compressor, " + std::string(channels == 1 ? "mono" : "stereo") +
                  (variant.sideChain ? ", whose detector listens to the sidechain while one is connected."
                                     : "."))
        << " ;\n";
    // run() allocates nothing, calls nothing that blocks and never waits for a lock.
    out << "    lv2:optionalFeature lv2:hardRTCapable , urid:map , log:log , idpy:queue_draw ;\n";
    out << "    lv2:extensionData state:interface , idpy:interface ;\n";
    out << "    ui:ui " << uri(uiUri()) << " ;\n";
    out << "    pg:mainInput " << uri(groupUri(variant, Group::In)) << " ;\n";
    out << "    pg:mainOutput " << uri(groupUri(variant, Group::Out)) << " ;\n";
    out << "    lv2:port\n";
    for (size_t i = 0; i < variant.layout.ports.size(); ++i)
    {
        writePort(out, variant.layout.ports[i], variant);
        out << (i + 1 < variant.layout.ports.size() ? " ,\n" : " .\n\n");
    }
}

// What the UI asks of a host and offers it. Hosts read these from the UI's own description.
struct UiFeature
{
    const char* property;
    const char* value;
};
const UiFeature kUiFeatures[] = {
    // The editor lives in the host's window and draws on the host's idle calls.
    {"lv2:requiredFeature", "ui:parent"},
    {"lv2:requiredFeature", "ui:idleInterface"},
    {"lv2:extensionData", "ui:idleInterface"},
    // Its size is the editor's, told once; the user cannot resize it and it never resizes itself.
    {"lv2:optionalFeature", "ui:resize"},
    {"lv2:optionalFeature", "ui:fixedSize"},
    {"lv2:optionalFeature", "ui:noUserResize"},
    // Gestures on the controls, for hosts that record automation by touch.
    {"lv2:optionalFeature", "ui:touch"},
    // The host's scale for high-resolution screens.
    {"lv2:optionalFeature", "urid:map"},
    {"lv2:optionalFeature", "opts:options"},
    {"opts:supportedOption", "ui:scaleFactor"},
};

// One UI for both plug-ins; the meters of each reach it as port notifications.
void writeUi(std::ostream& out, const std::vector<Variant>& variants)
{
    out << uri(uiUri()) << "\n    a ui:X11UI ;\n";
    out << "    rdfs:comment \"The plug-in's own editor: knobs, switches, gain-reduction meters, automatic "
           "volume "
           "and preset copy and paste. Fixed size.\" ;\n";
    for (const UiFeature& feature : kUiFeatures)
        out << "    " << feature.property << " " << feature.value << " ;\n";
    bool first = true;
    out << "    ui:portNotification";
    for (const Variant& variant : variants)
        for (const Port& port : variant.layout.ports)
        {
            if (port.kind != PortKind::Meter) continue;
            out << (first ? "\n" : " ,\n") << "        [ ui:plugin " << uri(variant.uri) << " ; lv2:symbol "
                << quoted(port.symbol) << " ; ui:protocol ui:floatProtocol ]";
            first = false;
        }
    out << " .\n\n";
}

struct PresetValues
{
    const host::PresetDefinition* definition = nullptr;
    std::vector<std::pair<std::string, float>> ports;      // symbol, value
    std::vector<std::pair<std::string, float>> parameters; // identifier, value
    std::vector<std::byte> chunkFile;
};

PresetValues applyPreset(const host::Module& module, const host::PresetDefinition& preset)
{
    const host::EffectDescription& effect = module.effect();
    // Presets apply to both variants: the stereo one's ports name every control (a host loading
    // one into the mono plug-in passes over the link switch it lacks).
    host::Instance instance(effect, host::chooseComponent(effect, 2), kSampleRate, kBlock,
                            module.keepAlive());
    for (const auto& [id, value] : preset.values)
        instance.automate(id, value);
    instance.applyPendingRequests();
    PresetValues values;
    values.definition = &preset;
    for (const Port& port : makeLayout(instance).ports)
    {
        if (port.kind != PortKind::Parameter) continue;
        const double value = instance.parameterValue(port.parameterID);
        values.ports.emplace_back(port.symbol, normalizedToPort(port, value));
    }
    for (const host::ParameterInfo& parameter : instance.parameterList())
        if (parameter.id != masterBypassID(instance))
            values.parameters.emplace_back(parameter.id, float(instance.parameterValue(parameter.id)));
    values.chunkFile = host::encodeChunkFile(instance.getChunk());
    return values;
}

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

int run(const std::filesystem::path& modulePath, const std::optional<std::filesystem::path>& outDir,
        bool listPresets)
{
    host::Module module(modulePath);
    const host::EffectDescription& effect = module.effect();

    // The plain plug-ins first, then those with a sidechain.
    std::vector<Variant> variants;
    for (const bool sideChain : {false, true})
        for (const int32_t channels : {1, 2})
        {
            host::Instance instance(effect, host::chooseComponent(effect, channels), kSampleRate, kBlock,
                                    module.keepAlive());
            variants.push_back({channels, sideChain, pluginUri(channels, sideChain),
                                pluginName(effect, channels, sideChain), makeLayout(instance, sideChain)});
        }
    std::vector<PresetValues> presets;
    for (const host::PresetDefinition& preset : host::parameterTable(effect).presets())
        presets.push_back(applyPreset(module, preset));

    if (listPresets)
    {
        // One line a preset: slug, label, then grolt's --set arguments, separated by tabs.
        for (const PresetValues& preset : presets)
        {
            std::cout << preset.definition->slug << '\t' << preset.definition->label << '\t';
            for (size_t i = 0; i < preset.parameters.size(); ++i)
                std::cout << (i ? " " : "") << preset.parameters[i].first << '='
                          << number(preset.parameters[i].second);
            std::cout << '\n';
        }
    }
    if (!outDir) return 0;

    std::filesystem::create_directories(*outDir);
    const std::string project = std::string(kUriPrefix) + "project";

    std::ostringstream manifest;
    manifest << kPrefixes;
    for (const Variant& variant : variants)
        manifest << uri(variant.uri) << "\n    a lv2:Plugin ;\n    lv2:binary <" << kBinaryName
                 << "> ;\n    rdfs:seeAlso <" << kPluginTurtle << "> .\n\n";
    for (const PresetValues& preset : presets)
    {
        manifest << uri(presetUri(*preset.definition)) << "\n    a pset:Preset ;\n    lv2:appliesTo ";
        for (size_t i = 0; i < variants.size(); ++i)
            manifest << (i ? " , " : "") << uri(variants[i].uri);
        manifest << " ;\n    rdfs:seeAlso <" << kPresetTurtle << "> .\n\n";
    }
    manifest << uri(uiUri()) << "\n    a ui:X11UI ;\n    ui:binary <" << kUiBinaryName
             << "> ;\n    rdfs:seeAlso <" << kPluginTurtle << "> .\n\n";
    writeFile(*outDir / "manifest.ttl", manifest.str());

    std::ostringstream plugins;
    plugins << "# Written by grolt-lv2-ttl from the plug-in module's description and parameters.\n\n"
            << kPrefixes;
    plugins << uri(project) << "\n    a doap:Project ;\n    doap:name \"Grolt-S\" ;\n";
    // The project keeps itself: no mail address or home page that nobody reads.
    plugins << "    doap:license <" GROLT_LICENSE_URI "> ;\n";
    plugins << "    doap:maintainer [\n        a foaf:Organization ;\n        foaf:name "
            << quoted(kMaintainer) << "\n    ] .\n\n";
    plugins << uri(chunkKeyUri()) << "\n    a rdf:Property ;\n    rdfs:label \"Grolt-S settings\" ;\n"
            << "    rdfs:comment \"The plug-in's saved settings: its 'elck' chunk as a chunk file.\" .\n\n";
    // The mixer-strip display extension ships no schema: its two terms, typed as LV2 expects.
    plugins << "idpy:queue_draw\n    a lv2:Feature .\n\nidpy:interface\n    a lv2:ExtensionData .\n\n";
    for (const Variant& variant : variants)
        writePlugin(plugins, variant);
    writeUi(plugins, variants);
    writeFile(*outDir / kPluginTurtle, plugins.str());

    std::ostringstream presetText;
    presetText
        << "# Written by grolt-lv2-ttl: parameter values applied to an instance, and the chunk it saves.\n\n"
        << kPrefixes;
    for (const PresetValues& preset : presets)
    {
        presetText << uri(presetUri(*preset.definition)) << "\n    a pset:Preset ;\n    lv2:appliesTo ";
        for (size_t i = 0; i < variants.size(); ++i)
            presetText << (i ? " , " : "") << uri(variants[i].uri);
        presetText << " ;\n    rdfs:label " << quoted(preset.definition->label) << " ;\n";
        presetText << "    rdfs:comment " << quoted(preset.definition->comment) << " ;\n    lv2:port\n";
        for (size_t i = 0; i < preset.ports.size(); ++i)
            presetText << "        [ lv2:symbol " << quoted(preset.ports[i].first) << " ; pset:value "
                       << number(preset.ports[i].second) << " ]"
                       << (i + 1 < preset.ports.size() ? " ,\n" : " ;\n");
        presetText << "    state:state [\n        " << uri(chunkKeyUri()) << " "
                   << quoted(base64(preset.chunkFile)) << "^^xsd:base64Binary\n    ] .\n\n";
    }
    writeFile(*outDir / kPresetTurtle, presetText.str());
    return 0;
}
// For the host checks: a case of normalized settings ("Gain=0.75 enabled=0 ...", "enabled" as
// its port value) as a host of this variant sees it. print is one of
//   ports:    the case's settings as port values, "SYMBOL=VALUE ..." (settings for ports the
//             variant lacks are dropped);
//   controls: every control input in index order, one "SYMBOL VALUE KIND" line each, the
//             case's values over the defaults (KIND is 1 for a toggle, 2 for an integer, else 0);
//   grolt:    grolt --set arguments for what the plug-in holds after a host set those ports (a
//             port value equal to what the plug-in shows for its default moves nothing).
// Values are printed so that they read back as the same single-precision numbers.
int convert(const std::filesystem::path& modulePath, int32_t channels, const std::string& settings,
            const std::string& print)
{
    host::Module module(modulePath);
    const host::EffectDescription& effect = module.effect();
    host::Instance instance(effect, host::chooseComponent(effect, channels), kSampleRate, kBlock,
                            module.keepAlive());
    const Layout layout = makeLayout(instance);
    std::map<std::string, float> given; // symbol, port value
    std::string ports;
    std::string grolt;
    std::istringstream words(settings);
    for (std::string setting; words >> setting;)
    {
        const size_t equals = setting.find('=');
        if (equals == std::string::npos) throw std::runtime_error("not SYMBOL=VALUE: " + setting);
        const std::string symbol = setting.substr(0, equals);
        const double value = std::stod(setting.substr(equals + 1));
        const Port* port = layout.find(symbol);
        if (!port || (port->kind != PortKind::Parameter && port->kind != PortKind::Enabled)) continue;
        const float portValue =
            port->kind == PortKind::Enabled ? float(value) : normalizedToPort(*port, value);
        given[symbol] = portValue;
        ports += (ports.empty() ? "" : " ") + symbol + "=" + number(portValue);
        const double before = instance.parameterValue(port->parameterID);
        if (portValue == normalizedToPort(*port, before)) continue;
        grolt += (grolt.empty() ? "" : " ") + std::string("--set ") + port->parameterID + "=" +
                 number(float(portToNormalized(*port, portValue)));
    }
    if (print == "ports")
        std::cout << ports << '\n';
    else if (print == "grolt")
        std::cout << grolt << '\n';
    else
        for (const Port& port : layout.ports)
        {
            if (port.kind != PortKind::Parameter && port.kind != PortKind::Enabled) continue;
            const auto it = given.find(port.symbol);
            std::cout << port.symbol << ' ' << number(it != given.end() ? it->second : port.defaultValue)
                      << ' '
                      << (port.toggled   ? 1
                          : port.integer ? 2
                                         : 0)
                      << '\n';
        }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Writes the Turtle files of the LV2 bundle from the plug-in module"};
    std::filesystem::path modulePath;
    std::optional<std::filesystem::path> outDir;
    bool listPresets = false;
    app.add_option("--module", modulePath, "The plug-in module or its bundle folder")->required();
    app.add_option("--out", outDir, "Folder to write manifest.ttl, grolt-s.ttl and presets.ttl into");
    app.add_flag("--list-presets", listPresets,
                 "Print each preset as slug, label and grolt --set arguments, separated by tabs");
    int32_t channels = 2;
    std::optional<std::string> settings;
    std::string print = "ports";
    app.add_option("--convert", settings,
                   "A case of normalized SYMBOL=VALUE settings to print as a host of the variant sees it");
    app.add_option("--channels", channels, "The variant --convert is for: 1 or 2")
        ->check(CLI::IsMember({1, 2}));
    app.add_option("--print", print, "What --convert prints: ports, controls or grolt")
        ->check(CLI::IsMember({"ports", "controls", "grolt"}));
    CLI11_PARSE(app, argc, argv);
    try
    {
        if (settings) return convert(modulePath, channels, *settings, print);
        return run(modulePath, outDir, listPresets);
    }
    catch (const std::exception& error)
    {
        std::cerr << "grolt-lv2-ttl: " << error.what() << '\n';
        return 1;
    }
}
