// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// grolt info: what the host learnt from the description and the parameters.
// grolt chunk: the values of a stored chunk.
#include "Commands.h"
#include "Errors.h"
#include "JsonWriter.h"
#include "PluginLoader.h"

#include "grolt/host/Chunk.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Latency.h"
#include "grolt/host/Module.h"
#include "grolt/host/ParameterTable.h"
#include "grolt/host/Result.h"

#include <cstdio>
#include <optional>
#include <string>

namespace grolt::tool
{
namespace
{
using namespace grolt::host;

// Prints what the host knows of a plug-in, as text or as JSON, and the values held in a stored
// chunk. runInfo loads the module, takes the parameter list from a short-lived instance and hands
// both to the printers; runChunk reads and decodes a chunk file and adds units when the plug-in
// can be loaded. The small functions before them turn numbers of the description into words.
// Reports go to stdout, and host errors leave as the exceptions that stand for grolt's exit codes.
const char* categoryName(uint32_t category)
{
    switch (category)
    {
    case AAX_ePlugInCategory_None:
        return "none";
    case AAX_ePlugInCategory_EQ:
        return "EQ";
    case AAX_ePlugInCategory_Dynamics:
        return "dynamics";
    }
    // The switch compares whole values, so a number that combines several categories gets empty
    // text too; printText puts the number before the name, which keeps such a line readable.
    return "";
}

// An unlisted kind gives empty text, not an error. Both printers show the number as well, so
// nothing is lost when the name is empty.
const char* procKindName(AAX_CProcPtrID kind)
{
    switch (kind)
    {
    case kAAX_ProcPtrID_Create_EffectParameters:
        return "effect parameters";
    case kAAX_ProcPtrID_Create_EffectGUI:
        return "editor";
    }
    return "";
}

const char* resourceTypeName(AAX_EResourceType type)
{
    return type == AAX_eResourceType_PageTable ? "page table" : "";
}

// The fallback is "?" and not empty text, because fieldText puts the result last in a
// comma-separated phrase, where nothing at all would look cut off.
const char* portTypeName(AAX_EDataInPortType type)
{
    switch (type)
    {
    case AAX_eDataInPortType_Unbuffered:
        return "unbuffered";
    case AAX_eDataInPortType_Buffered:
        return "buffered";
    case AAX_eDataInPortType_Incremental:
        return "incremental";
    }
    return "?";
}

// A property's value as a reader wants it: stem formats by name, codes as their characters.
std::string propertyValueText(const Property& property)
{
    // Stem formats are tested first, by property id, so that their numbers never reach the tests
    // below, which go by the value alone.
    if (property.id == AAX_eProperty_InputStemFormat || property.id == AAX_eProperty_OutputStemFormat)
        return stemFormatText(AAX_EStemFormat(property.value));
    // A value up to 0xFFFFFF has an empty top byte and cannot be four characters, so 48000
    // (0xBB80) is printed as a number without asking further. A larger one is shown as a code only
    // if its characters can be printed.
    if (property.value > 0xFFFFFF && isPrintableFourCC(property.value))
    {
        std::string code(1, '\'');
        code += fourCCText(property.value);
        code += '\'';
        return code;
    }
    return std::to_string(property.value);
}

// Starts with the index and kind, then adds what that kind alone carries. A data-in field of 4
// bytes at index 3 with a buffered port reads "3", the kind's name, then ", 4 bytes, buffered".
std::string fieldText(const FieldDeclaration& field)
{
    std::string text = std::to_string(field.index) + " " + fieldKindName(field.kind);
    switch (field.kind)
    {
    case FieldKind::DataIn:
        text += ", " + std::to_string(field.size) + " bytes, " + portTypeName(field.portType);
        break;
    case FieldKind::PrivateData:
        text += ", " + std::to_string(field.size) + " bytes, options " + std::to_string(field.options);
        break;
    // Each id brings its own leading space, so the list needs no separator handling, and a field
    // without meters ends at the colon.
    case FieldKind::Meters:
        text += ":";
        for (AAX_CTypeID id : field.meterIDs)
            text += " '" + fourCCText(id) + "'";
        break;
    // The other kinds have no size, port or options to show; the index and the kind's name are
    // their whole text.
    default:
        break;
    }
    return text;
}

// The caller chooses the indent, since the same lines serve under a process registration and under
// a meter.
void printProperties(const PropertyList& properties, const char* indent)
{
    for (const Property& property : properties)
        std::printf("%s%d %s = %s\n", indent, property.id, propertyName(property.id),
                    propertyValueText(property).c_str());
}

// Writes one complete array and leaves the writer balanced. Inside an object the caller must have
// called key() just before, as printJson does, or the array would have no name.
void writeProperties(JsonWriter& json, const PropertyList& properties)
{
    json.beginArray();
    for (const Property& property : properties)
    {
        json.beginObject();
        json.key("id").value(property.id);
        json.key("name").value(propertyName(property.id));
        // The plain number is for scripts; "text" beside it is the same reading that the text
        // listing gives.
        json.key("value").value(property.value);
        json.key("text").value(propertyValueText(property));
        json.endObject();
    }
    json.endArray();
}

// Toggles and enumerations return from the switch; only a continuous unit reaches the last line,
// which formats both of its ends in the unit. Enumerations count from 1, so five labels give
// "curve 1 to 5".
std::string rangeText(const ParameterUnit& unit)
{
    switch (unit.kind)
    {
    case UnitKind::Toggle:
        return "off or on";
    case UnitKind::Enumeration:
        return "curve 1 to " + std::to_string(unit.labels.size());
    case UnitKind::Continuous:
        break;
    }
    return unit.format(unit.minimum()) + " to " + unit.format(unit.maximum());
}

// The table a user wants first: how to name each parameter, its unit, range and default.
void printParameterTable(const EffectDescription& effect, const std::vector<ParameterInfo>& parameters)
{
    // front() on an empty list is undefined, hence the test for an effect without names.
    std::printf("%s: %zu parameters, set with --set NAME=VALUE in the unit or as a normalized 0 to 1\n\n",
                effect.names.empty() ? "plug-in" : effect.names.front().c_str(), parameters.size());
    std::printf("  %-15s %-10s %-5s %-22s %-14s %s\n", "id", "name", "unit", "range", "default",
                "what it does");
    // Remembers the last enumeration met, so that its labels can be listed once below the table,
    // where they do not widen a column.
    const ParameterUnit* curves = nullptr;
    for (const ParameterInfo& parameter : parameters)
    {
        const ParameterUnit* unit = parameter.unit;
        // Without a unit only the plug-in's own name and the normalized value can be shown.
        // std::to_string gives six decimals, so a default of 0.5 appears as 0.500000.
        if (!unit)
        {
            std::printf("  %-15s %-10s %-5s %-22s %-14s\n", parameter.id.c_str(), parameter.name.c_str(), "-",
                        "0 to 1", std::to_string(parameter.defaultValue).c_str());
            continue;
        }
        if (unit->kind == UnitKind::Enumeration) curves = unit;
        // The std::string temporaries give %s the terminated text it needs and live until this
        // printf call has returned. The default is the plug-in's normalized value, turned into the
        // unit here.
        std::printf(
            "  %-15s %-10s %-5s %-22s %-14s %s\n", parameter.id.c_str(), std::string(unit->name).c_str(),
            unit->unit.empty() ? "-" : std::string(unit->unit).c_str(), rangeText(*unit).c_str(),
            unit->formatNormalized(parameter.defaultValue).c_str(), std::string(unit->description).c_str());
    }
    if (curves)
    {
        std::printf("\n  %s curves:", std::string(curves->id).c_str());
        // The separator goes before each label but the first, which gives "a; b; c" with nothing
        // trailing.
        for (size_t i = 0; i < curves->labels.size(); ++i)
            std::printf("%s %s", i ? ";" : "", std::string(curves->labels[i]).c_str());
        std::printf("\n");
    }
    // The same constant that printJson writes as latencyFrames, so both forms of the report agree.
    std::printf("\n  latency: %d sample%s, which grolt render takes off (--raw-latency leaves it in)\n",
                host::kChainLatency, host::kChainLatency == 1 ? "" : "s");
    std::printf(
        "\nNames and identifiers go in any case; grolt info --internals shows what the host learnt from the "
        "plug-in's description.\n");
}

// Follows the nesting of the description: collection, effects, then each effect's components with
// their fields and registrations, and its meters. The parameters come last and once, because they
// belong to the effect runInfo made an instance of, while the loop goes through all effects of the
// collection.
void printText(const Module& module, const std::vector<ParameterInfo>& parameters)
{
    const CollectionDescription& collection = module.description();
    std::printf("module        %s\n", module.path().string().c_str());
    std::printf("manufacturer  %s\n", collection.manufacturerName.c_str());
    std::printf("packages     ");
    // The space belongs to the entry and the comma to the one after it, so one name prints without
    // a comma and no names leave just the heading.
    for (size_t i = 0; i < collection.packageNames.size(); ++i)
        std::printf("%s \"%s\"", i ? "," : "", collection.packageNames[i].c_str());
    std::printf("\n");
    // The version is optional; the line is left out when there is none, so that a missing version
    // is not mistaken for 0.
    if (collection.packageVersion) std::printf("version       %u\n", *collection.packageVersion);

    for (const EffectDescription& effect : collection.effects)
    {
        std::printf("effect        %s\n", effect.effectID.c_str());
        std::printf("  names      ");
        for (size_t i = 0; i < effect.names.size(); ++i)
            std::printf("%s \"%s\"", i ? "," : "", effect.names[i].c_str());
        std::printf("\n");
        for (uint32_t category : effect.categories)
            std::printf("  category    %u (%s)\n", category, categoryName(category));
        for (const ProcPtrRegistration& proc : effect.procPtrs)
            std::printf("  procedure   kind %d (%s)\n", proc.kind, procKindName(proc.kind));
        for (const ResourceInfo& resource : effect.resources)
            std::printf("  resource    type %d (%s): %s\n", int(resource.type),
                        resourceTypeName(resource.type), resource.info.c_str());
        // Components are numbered from 0 in the order described; number 0 of the module's effect
        // is the one runInfo creates its instance from.
        for (size_t c = 0; c < effect.components.size(); ++c)
        {
            const ComponentDescription& component = effect.components[c];
            std::printf("  component %zu: %s in, %s out\n", c,
                        stemFormatText(component.inputStemFormat()).c_str(),
                        stemFormatText(component.outputStemFormat()).c_str());
            std::printf("    fields (in the order declared)\n");
            for (const FieldDeclaration& field : component.fields)
                std::printf("      %s\n", fieldText(field).c_str());
            for (const ProcessRegistration& registration : component.registrations)
            {
                // The DLL and symbol names are read only for a registration that is not native.
                // Both sorts have properties, so these are printed after either heading.
                if (registration.native)
                    std::printf("    native process procedure, with properties\n");
                else
                    std::printf("    DSP process procedure %s : %s, with properties\n",
                                registration.dsp.dllName.c_str(), registration.dsp.processProcSymbol.c_str());
                printProperties(registration.properties(), "      ");
            }
        }
        std::printf("  meters\n");
        for (size_t m = 0; m < effect.meters.size(); ++m)
        {
            const MeterDescription& meter = effect.meters[m];
            std::printf("    '%s' \"%s\"\n", fourCCText(meter.id).c_str(), meter.name.c_str());
            printProperties(meter.properties, "      ");
        }
    }

    std::printf("parameters\n");
    std::printf("  %-16s %-16s %-8s %-6s %s\n", "id", "name", "default", "steps", "display");
    // %.4g keeps four significant digits, so a default of 0.123456 shows as 0.1235; printJson
    // writes the value in full.
    for (const ParameterInfo& parameter : parameters)
        std::printf("  %-16s %-16s %-8.4g %-6d %s\n", parameter.id.c_str(), parameter.name.c_str(),
                    parameter.defaultValue, parameter.steps, parameter.defaultText.c_str());
}

// Collects the whole report in the writer and prints it in one go at the end, so an exception on
// the way leaves no half-written JSON on stdout. Every begin call here needs its end call at the
// same level, because the writer does not check.
void printJson(const Module& module, const std::vector<ParameterInfo>& parameters)
{
    const CollectionDescription& collection = module.description();
    JsonWriter json;
    json.beginObject();
    json.key("module").value(module.path().string());
    json.key("latencyFrames").value(host::kChainLatency);
    json.key("manufacturer").value(collection.manufacturerName);
    // key() returns the writer, so the array can be opened in the same expression; beginArray then
    // stays on the key's line.
    json.key("packages").beginArray();
    for (const std::string& name : collection.packageNames)
        json.value(name);
    json.endArray();
    // An absent version leaves the key out and writes no null, so a reader has to test for the
    // key.
    if (collection.packageVersion) json.key("version").value(*collection.packageVersion);
    json.key("effects").beginArray();
    for (const EffectDescription& effect : collection.effects)
    {
        json.beginObject();
        json.key("id").value(effect.effectID);
        json.key("names").beginArray();
        for (const std::string& name : effect.names)
            json.value(name);
        json.endArray();
        json.key("categories").beginArray();
        for (uint32_t category : effect.categories)
            json.value(category);
        json.endArray();
        json.key("procedures").beginArray();
        for (const ProcPtrRegistration& proc : effect.procPtrs)
            json.beginObject()
                .key("kind")
                .value(proc.kind)
                .key("name")
                .value(procKindName(proc.kind))
                .endObject();
        json.endArray();
        json.key("resources").beginArray();
        for (const ResourceInfo& resource : effect.resources)
            json.beginObject()
                .key("type")
                .value(int(resource.type))
                .key("info")
                .value(resource.info)
                .endObject();
        json.endArray();
        json.key("components").beginArray();
        for (const ComponentDescription& component : effect.components)
        {
            json.beginObject();
            json.key("input").value(stemFormatText(component.inputStemFormat()));
            json.key("output").value(stemFormatText(component.outputStemFormat()));
            // The numbers of the stem formats stand next to their names above, so that scripts
            // need not match display text.
            json.key("inputStemFormat").value(uint32_t(component.inputStemFormat()));
            json.key("outputStemFormat").value(uint32_t(component.outputStemFormat()));
            json.key("fields").beginArray();
            for (const FieldDeclaration& field : component.fields)
            {
                json.beginObject();
                json.key("index").value(field.index);
                json.key("kind").value(fieldKindName(field.kind));
                // Keys are written only for the kinds they apply to, in step with fieldText:
                // data-in has size and portType, private data has size and options, and meters
                // have a list of ids.
                if (field.kind == FieldKind::DataIn || field.kind == FieldKind::PrivateData)
                    json.key("size").value(field.size);
                if (field.kind == FieldKind::DataIn) json.key("portType").value(int(field.portType));
                if (field.kind == FieldKind::PrivateData) json.key("options").value(field.options);
                if (field.kind == FieldKind::Meters)
                {
                    json.key("meters").beginArray();
                    for (AAX_CTypeID id : field.meterIDs)
                        json.value(fourCCText(id));
                    json.endArray();
                }
                json.endObject();
            }
            json.endArray();
            json.key("registrations").beginArray();
            for (const ProcessRegistration& registration : component.registrations)
            {
                json.beginObject();
                json.key("kind").value(registration.native ? "native" : "dsp");
                // "dll" and "entry" exist for DSP registrations alone; "kind" tells a reader
                // whether to expect them.
                if (!registration.native)
                {
                    json.key("dll").value(registration.dsp.dllName);
                    json.key("entry").value(registration.dsp.processProcSymbol);
                }
                // The key is left open on purpose: writeProperties supplies its value, so no other
                // writer call may come between these two lines.
                json.key("properties");
                writeProperties(json, registration.properties());
                json.endObject();
            }
            json.endArray();
            json.endObject();
        }
        json.endArray();
        json.key("meters").beginArray();
        for (const MeterDescription& meter : effect.meters)
        {
            json.beginObject();
            json.key("id").value(fourCCText(meter.id));
            json.key("name").value(meter.name);
            json.key("properties");
            writeProperties(json, meter.properties);
            json.endObject();
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
    json.key("parameters").beginArray();
    for (const ParameterInfo& parameter : parameters)
    {
        json.beginObject();
        json.key("id").value(parameter.id);
        json.key("name").value(parameter.name);
        json.key("default").value(parameter.defaultValue);
        json.key("steps").value(parameter.steps);
        // Everything that is not discrete is reported as continuous, whatever the type's number
        // is.
        json.key("type").value(parameter.type == AAX_eParameterType_Discrete ? "discrete" : "continuous");
        json.key("automatable").value(parameter.automatable);
        json.key("defaultText").value(parameter.defaultText);
        // A parameter without a unit lacks all the keys below, from label to description; its
        // normalized default and the plug-in's own text for it are written above in any case.
        if (const ParameterUnit* unit = parameter.unit)
        {
            json.key("label").value(unit->name);
            json.key("unit").value(unit->unit);
            json.key("minimum").value(unit->minimum());
            json.key("maximum").value(unit->maximum());
            // This number is the unit's own default, while the text on the next line is formatted
            // from the default the plug-in reported; the two come from different sources.
            json.key("defaultInUnit").value(unit->defaultValue());
            json.key("defaultInUnitText").value(unit->formatNormalized(parameter.defaultValue));
            json.key("description").value(unit->description);
        }
        json.endObject();
    }
    json.endArray();
    json.endObject();
    // fputs adds no newline of its own, and none is needed, as the writer ends the text with one
    // when the outermost object closes.
    std::fputs(json.text().c_str(), stdout);
}
} // namespace

// Prints to stdout and returns kExitOK; failures leave as exceptions. With json set, internals
// changes nothing, because the JSON holds the description anyway; in text form the internals
// follow the parameter table.
int runInfo(const CommonOptions& common, bool json, bool internals)
{
    Module module = loadPlugin(common);
    const EffectDescription& effect = module.effect();
    // Has to come before components.front() below, which is undefined on an empty list.
    if (effect.components.empty()) throw ProcessingFailure("the effect describes no component");
    // Declared outside the try block because the list must outlive the instance, which is
    // destroyed when that block ends, before anything is printed.
    std::vector<ParameterInfo> parameters;
    {
        // Parameters exist only in an initialised instance; any component will do.
        try
        {
            Instance instance(effect, effect.components.front(), 48000.0f, 512, module.keepAlive());
            parameters = instance.parameterList();
        }
        catch (const HostError& error)
        {
            // Turns the host's error into the one that stands for exit code 2. Only HostError is
            // translated; other exceptions pass through unchanged.
            throw ProcessingFailure("cannot create an instance: " + std::string(error.what()));
        }
    }
    if (json)
        printJson(module, parameters);
    else
    {
        printParameterTable(effect, parameters);
        if (internals)
        {
            std::printf("\n");
            printText(module, parameters);
        }
    }
    reportPluginMessages(module, nullptr, common.verbose);
    return kExitOK;
}

// Prints one line per stored value. The plug-in is optional here: it only adds the meaning in
// units, so a chunk can be read where the plug-in cannot be loaded.
int runChunk(const CommonOptions& common, const std::filesystem::path& file)
{
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined counts as
    // missing and gives the same message.
    if (!std::filesystem::exists(file, error)) throw BadInput("no such file: '" + file.string() + "'");
    try
    {
        const std::vector<std::byte> record = readChunkFile(file);
        // Goes to stderr so that stdout holds nothing but value lines for scripts, with or without
        // the verbose option.
        if (common.verbose)
        {
            const ChunkHeader header = chunkHeader(record);
            std::fprintf(stderr, "chunk '%s' \"%s\", version %d, %d data bytes, plug-in '%s' '%s' '%s'\n",
                         fourCCText(header.chunkID).c_str(), header.name.c_str(), header.version,
                         header.dataSize, fourCCText(header.manufacturerID).c_str(),
                         fourCCText(header.productID).c_str(), fourCCText(header.plugInID).c_str());
        }
        // The units are the plug-in's; without it the stored values are shown alone.
        std::optional<Module> module;
        // A plug-in that fails to load leaves the optional empty and does not end the command, so
        // the exception is dropped here and the empty table is used below.
        try
        {
            module.emplace(loadPlugin(common));
        }
        catch (const std::exception&)
        {
        }
        // The table comes from the module's effect; module is declared outside the inner try so
        // that it is still there while the loop looks up units.
        const ParameterTable& table = module ? parameterTable(module->effect()) : ParameterTable::empty();
        // The whole chunk is decoded before the loop prints its first line, so a decoding error
        // does not leave a partial list of values.
        for (const ChunkValue& value : decodeChunkValues(chunkData(record)))
        {
            // The stored value first, as scripts read it; its meaning in units beside it.
            const ParameterUnit* unit = table.find(value.name);
            // Text values have no number to convert, so they are printed as stored even if a unit
            // goes by their name.
            const bool numeric = value.kind != ChunkValue::Kind::Text;
            // Double and float values are held in number, the other numeric kinds in integer. For
            // text the result means nothing, and the numeric test below keeps it from being used.
            const double normalized =
                value.kind == ChunkValue::Kind::Double || value.kind == ChunkValue::Kind::Float
                    ? value.number
                    : double(value.integer);
            // Name and stored value come first in both forms; the unit's reading is only appended
            // in brackets, so a script can take the same leading columns either way.
            if (unit && numeric)
                std::printf("%s %s (%s)\n", value.name.c_str(), chunkValueText(value).c_str(),
                            unit->formatNormalized(normalized).c_str());
            else
                std::printf("%s %s\n", value.name.c_str(), chunkValueText(value).c_str());
        }
    }
    catch (const HostError& failure)
    {
        // A host error at this point concerns the chunk file, since load errors were caught above,
        // so it counts as bad input with exit code 1 and not as a processing failure.
        throw BadInput(failure.what());
    }
    return kExitOK;
}
} // namespace grolt::tool
