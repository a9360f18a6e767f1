// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// What the Turtle says, read the way hosts read it, plus the raw statements lilv smooths
// over: a string index or two ports with one index make a port vanish without a word.
#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace grolt::lv2test
{
namespace
{
// One control input as the Turtle must declare it. The rows of the table below stand in port
// order, so a row's position is also the index the layout test expects.
struct ExpectedControl
{
    const char* symbol;
    // Between 0 and 1, and turned into a port value by Runner::portValue before it is compared.
    // The "enabled" row's 0.0 is not converted: the defaults test expects 1 there.
    double normalizedDefault; // the parameter set's
    // The last part of the unit's URI, appended to kUnits. Null means that the port must have no
    // unit at all, which is tested as well.
    const char* unit;         // the LV2 unit, or null
    bool toggled;
};

// Saved sessions refer to these symbols and, in some hosts, to these indices: this table
// is the contract (the mono plug-in has no link switch and one gain-reduction meter). The
// defaults are the parameter set's, the bypass as "enabled" = 1.
const ExpectedControl kControls[] = {
    {"enabled", 0.0, nullptr, true}, {"Gain", 0.5, "db", false},     {"HP", 0.0, nullptr, true},
    {"Band", 0.0, nullptr, true},    {"Atk", 0.5, "ms", false},      {"Rls", 0.5, "ms", false},
    {"ASw", 0.0, nullptr, true},     {"UK", 0.0, nullptr, true},     {"Volume", 0.5, "db", false},
    {"Hot", 0.07, "pc", false},      {"Ratio", 0.5, nullptr, false}, {"Mix", 0.0, "pc", false},
    {"HSw", 0.0, nullptr, true},     {"LinkSw", 0.0, nullptr, true},
};
// In port order, straight after the controls. GRR is left out for the mono plug-in, which moves
// latency and the audio ports down by one more place there.
const char* const kOutputs[] = {"GRL", "GRR", "InRMS", "OutRMS", "latency"};
const char* const kUnits = "http://lv2plug.in/ns/extensions/units#";

class Lv2Metadata : public ::testing::TestWithParam<int>
{
protected:
    World& world = World::shared();
    // Members are initialized in the order they are declared, so this needs world above it and
    // calls GetParam() itself, because channels has no value yet.
    const LilvPlugin* plugin = world.plugin(pluginUri(GetParam()));
    int channels = GetParam();

    // In port order, inputs before outputs. The group test also reads meaning from the spelling:
    // the "in" prefix gives the direction, and a final 'l' the left side.
    std::vector<std::string> audioSymbols() const
    {
        if (channels == 1) return {"in", "out"};
        return {"in_l", "in_r", "out_l", "out_r"};
    }
    // Null when the plug-in has no port with this symbol, which the tests use to show that a port
    // is absent. The port belongs to the plug-in and must not be freed; only the node made for the
    // lookup is.
    const LilvPort* port(const std::string& symbol)
    {
        LilvNode* node = lilv_new_string(world.get(), symbol.c_str());
        const LilvPort* found = lilv_plugin_get_port_by_symbol(plugin, node);
        lilv_node_free(node);
        return found;
    }
    bool hasProperty(const LilvPort* p, const char* property)
    {
        return lilv_port_has_property(plugin, p, world.uri(property));
    }
};

// Builds the expected symbols in index order (controls, outputs, audio) and compares them place by
// place. Stereo has 14 + 5 + 4 = 23 ports; mono drops LinkSw, GRR and two audio ports, which
// leaves 13 + 4 + 2 = 19. Inserting a port anywhere but at the end shifts the ones after it and
// fails here.
TEST_P(Lv2Metadata, PassesLilvVerificationWithTheSavedSessionLayout)
{
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(lilv_plugin_verify(plugin));
    std::vector<std::string> expected;
    for (const ExpectedControl& control : kControls)
        if (channels == 2 || std::string(control.symbol) != "LinkSw") expected.push_back(control.symbol);
    for (const char* output : kOutputs)
        if (channels == 2 || std::string(output) != "GRR") expected.push_back(output);
    for (const std::string& audio : audioSymbols())
        expected.push_back(audio);

    // Stops the test on a different count, since the loop walks only the expected list and would
    // not notice extra ports behind it.
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), expected.size());
    for (uint32_t i = 0; i < expected.size(); ++i)
    {
        const LilvPort* p = lilv_plugin_get_port_by_index(plugin, i);
        ASSERT_NE(p, nullptr) << "port " << i;
        EXPECT_EQ(lilv_node_as_string(lilv_port_get_symbol(plugin, p)), expected[i]) << "port " << i;
    }
}

TEST_P(Lv2Metadata, EveryPortStatementHasItsOwnIntegerIndexAndSymbol)
{
    // lilv reads a plug-in's data file when first asked about it.
    const uint32_t portCount = lilv_plugin_get_num_ports(plugin);
    LilvNode* subject = lilv_new_uri(world.get(), pluginUri(channels).c_str());
    // Asks for the port statements themselves rather than the port list lilv builds from them. It
    // has to come after the port count above, which makes lilv load the data being searched.
    LilvNodes* portNodes = lilv_world_find_nodes(world.get(), subject, world.uri(LV2_CORE__port), nullptr);
    std::set<int> indices;
    std::set<std::string> symbols;
    unsigned statements = 0;
    LILV_FOREACH(nodes, it, portNodes)
    {
        const LilvNode* portNode = lilv_nodes_get(portNodes, it);
        ++statements;
        LilvNodes* indexNodes =
            lilv_world_find_nodes(world.get(), portNode, world.uri(LV2_CORE__index), nullptr);
        ASSERT_EQ(lilv_nodes_size(indexNodes), 1u);
        const LilvNode* index = lilv_nodes_get_first(indexNodes);
        // In Turtle a bare 3 is an integer, while "3" in quotes is a string.
        EXPECT_TRUE(lilv_node_is_int(index))
            << "index " << lilv_node_as_string(index) << " is not an integer";
        indices.insert(lilv_node_as_int(index));
        lilv_nodes_free(indexNodes);
        LilvNode* symbol = lilv_world_get(world.get(), portNode, world.uri(LV2_CORE__symbol), nullptr);
        ASSERT_NE(symbol, nullptr);
        symbols.insert(lilv_node_as_string(symbol));
        lilv_node_free(symbol);
    }
    lilv_nodes_free(portNodes);
    lilv_node_free(subject);
    // The sets drop repeated values, so a shared index or symbol leaves fewer entries than
    // statements.
    EXPECT_EQ(indices.size(), statements) << "two port statements share an index";
    EXPECT_EQ(symbols.size(), statements) << "two port statements share a symbol";
    EXPECT_EQ(statements, portCount);
    // Reading the first or last element of an empty set is undefined, so the test must stop here
    // if no port was found.
    ASSERT_FALSE(indices.empty());
    EXPECT_EQ(*indices.begin(), 0);
    // Distinct integers, as many as there are statements, from 0 up to one less than that number,
    // can leave no gap: 19 ports must use exactly 0 to 18.
    EXPECT_EQ(*indices.rbegin(), int(statements) - 1);
}

TEST_P(Lv2Metadata, ControlInputsAreInUnitsWithTheParameterDefaults)
{
    for (const ExpectedControl& control : kControls)
    {
        SCOPED_TRACE(control.symbol);
        const LilvPort* p = port(control.symbol);
        if (channels == 1 && std::string(control.symbol) == "LinkSw")
        {
            EXPECT_EQ(p, nullptr) << "the mono plug-in shows a link switch";
            continue;
        }
        ASSERT_NE(p, nullptr);
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(plugin, p, &def, &min, &max);
        ASSERT_TRUE(def && min && max);
        // This port is on when it reads 1, the reverse of a bypass parameter, so its range and
        // default are written out here instead of going through the parameter mapping.
        const bool enabled = std::string(control.symbol) == "enabled";
        // Through the plug-in's own mapping: the ends of the range and the default.
        const float low = enabled ? 0.0f : Runner::portValue(control.symbol, 0.0);
        const float high = enabled ? 1.0f : Runner::portValue(control.symbol, 1.0);
        const float fallback = enabled ? 1.0f : Runner::portValue(control.symbol, control.normalizedDefault);
        // The smaller end is the minimum whichever way the mapping runs. The comparisons are
        // exact, so a limit rounded by hand in the Turtle fails.
        EXPECT_EQ(lilv_node_as_float(min), std::min(low, high));
        EXPECT_EQ(lilv_node_as_float(max), std::max(low, high));
        EXPECT_EQ(lilv_node_as_float(def), fallback);
        EXPECT_LT(lilv_node_as_float(min), lilv_node_as_float(max));
        EXPECT_EQ(hasProperty(p, LV2_CORE__toggled), control.toggled);
        LilvNode* unit = lilv_port_get(plugin, p, world.uri(std::string(kUnits) + "unit"));
        if (control.unit)
        {
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(lilv_node_as_uri(unit), std::string(kUnits) + control.unit);
        }
        else
        {
            EXPECT_EQ(unit, nullptr);
        }
        // Null for ports without a unit, which lilv_node_free accepts.
        lilv_node_free(unit);
        LilvNode* name = lilv_port_get_name(plugin, p);
        // A name must not be empty, and Mix needs one that says more than its symbol.
        EXPECT_NE(std::string(lilv_node_as_string(name)), control.symbol == std::string("Mix") ? "Mix" : "");
        lilv_node_free(name);
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
    }
}

TEST_P(Lv2Metadata, EnabledIsTheOnlyDesignatedBypassAndStartsOn)
{
    const LilvPort* enabled = lilv_plugin_get_port_by_designation(plugin, world.uri(LV2_CORE__InputPort),
                                                                  world.uri(LV2_CORE__enabled));
    ASSERT_NE(enabled, nullptr);
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, enabled)), "enabled");
    EXPECT_TRUE(lilv_port_is_a(plugin, enabled, world.uri(LV2_CORE__ControlPort)));
    EXPECT_TRUE(hasProperty(enabled, LV2_CORE__toggled));
    // The lookup above returns a single port and would hide a second one with the same
    // designation, so every port is counted, outputs included. Audio ports have designations too,
    // but other ones.
    unsigned designated = 0;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i)
    {
        LilvNode* designation =
            lilv_port_get(plugin, lilv_plugin_get_port_by_index(plugin, i), world.uri(LV2_CORE__designation));
        if (designation && lilv_node_equals(designation, world.uri(LV2_CORE__enabled))) ++designated;
        lilv_node_free(designation);
    }
    EXPECT_EQ(designated, 1u);
}

TEST_P(Lv2Metadata, RatioIsAnIntegerEnumerationOfItsEightCurvesThatListsTheDefault)
{
    const LilvPort* ratio = port("Ratio");
    ASSERT_NE(ratio, nullptr);
    EXPECT_TRUE(hasProperty(ratio, LV2_CORE__enumeration));
    EXPECT_TRUE(hasProperty(ratio, LV2_CORE__integer));
    LilvScalePoints* points = lilv_port_get_scale_points(plugin, ratio);
    ASSERT_NE(points, nullptr);
    // Ordered by value, so the loop below meets the points in ascending order whatever their order
    // in the Turtle. Two points with one value would merge and fail the count of eight.
    std::map<float, std::string> labels;
    LILV_FOREACH(scale_points, it, points)
    {
        const LilvScalePoint* point = lilv_scale_points_get(points, it);
        // Copied into a string because the label node goes away with the scale points.
        labels[lilv_node_as_float(lilv_scale_point_get_value(point))] =
            lilv_node_as_string(lilv_scale_point_get_label(point));
    }
    lilv_scale_points_free(points);
    // Curves 1 to 8, each label saying what the curve does, not only its number.
    ASSERT_EQ(labels.size(), 8u);
    float expected = 1.0f;
    for (const auto& [value, label] : labels)
    {
        // Compares first and steps afterwards, so the values must be exactly 1, 2 and so on up to
        // 8.
        EXPECT_EQ(value, expected++);
        EXPECT_GT(label.size(), 4u) << label;
    }
    EXPECT_EQ(labels.count(Runner::portValue("Ratio", 0.5)), 1u)
        << "the default is not one of the listed points";
}

TEST_P(Lv2Metadata, ReportsLatencyAndMetersInDecibelsOnOutputs)
{
    // After the controls and the meters: the mono plug-in has one control and one meter fewer.
    EXPECT_EQ(lilv_plugin_get_latency_port_index(plugin), channels == 1 ? 16u : 18u);
    const LilvPort* latency = port("latency");
    ASSERT_NE(latency, nullptr);
    EXPECT_TRUE(hasProperty(latency, LV2_CORE__reportsLatency));
    EXPECT_TRUE(hasProperty(latency, LV2_CORE__integer));
    // Checks both directions: mono must not have the port and stereo must.
    EXPECT_EQ(port("GRR") == nullptr, channels == 1);
    for (const char* meter : {"GRL", "GRR", "InRMS", "OutRMS"})
    {
        const LilvPort* p = port(meter);
        // Skips GRR in mono; the layout test fixes which meters exist.
        if (!p && channels == 1) continue;
        ASSERT_NE(p, nullptr) << meter;
        EXPECT_TRUE(lilv_port_is_a(plugin, p, world.uri(LV2_CORE__OutputPort))) << meter;
        EXPECT_TRUE(lilv_port_is_a(plugin, p, world.uri(LV2_CORE__ControlPort))) << meter;
        // A unit of their own: decibels rendered short enough for a host's meter field.
        LilvNode* unit = lilv_port_get(plugin, p, world.uri(std::string(kUnits) + "unit"));
        ASSERT_NE(unit, nullptr) << meter;
        // The render text is a property of the unit, not of the port, so the unit node is the
        // subject of this query.
        LilvNode* render =
            lilv_world_get(world.get(), unit, world.uri(std::string(kUnits) + "render"), nullptr);
        ASSERT_NE(render, nullptr) << meter;
        // The widest value the meter shows is its most negative one.
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(plugin, p, &def, &min, &max);
        char text[64];
        // The render text is a printf format taking one double. At -120, "%.0f dB" would give
        // "-120 dB", 7 characters and within the limit, but "%.1f dB" would give "-120.0 dB", 9
        // characters and too wide.
        std::snprintf(text, sizeof text, lilv_node_as_string(render), double(lilv_node_as_float(min)));
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
        EXPECT_LE(std::strlen(text), 8u) << text;
        lilv_node_free(render);
        lilv_node_free(unit);
    }
}

TEST_P(Lv2Metadata, DeclaresOnlyOptionalFeaturesAndTheStateInterface)
{
    // Hosts may refuse a plug-in whose required features they lack, so this list has to stay empty
    // and anything the plug-in can use is declared optional.
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    EXPECT_EQ(lilv_nodes_size(required), 0u) << "hosts without features must still get audio";
    lilv_nodes_free(required);
    // Answered from the Turtle, not by calling the binary's extension_data.
    EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, world.uri(LV2_STATE__interface)));
    LilvNodes* optional = lilv_plugin_get_optional_features(plugin);
    EXPECT_TRUE(lilv_nodes_contains(optional, world.uri(LV2_URID__map)));
    EXPECT_TRUE(lilv_nodes_contains(optional, world.uri(LV2_CORE__hardRTCapable)));
    lilv_nodes_free(optional);
}

TEST_P(Lv2Metadata, NamesItselfItsMaintainerAndItsLicence)
{
    LilvNode* name = lilv_plugin_get_name(plugin);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(lilv_node_as_string(name)), channels == 1 ? "Grolt-S Mono" : "Grolt-S Stereo");
    lilv_node_free(name);
    LilvNode* maintainer = lilv_plugin_get_author_name(plugin);
    ASSERT_NE(maintainer, nullptr);
    EXPECT_EQ(std::string(lilv_node_as_string(maintainer)), "The Grolt-S developers");
    lilv_node_free(maintainer);
    // No placeholder address or page: a host shows them to users as the way to reach us.
    for (LilvNode* contact : {lilv_plugin_get_author_email(plugin), lilv_plugin_get_author_homepage(plugin)})
    {
        // The message is evaluated only on failure, when contact is not null, so a null node is
        // never turned into text.
        EXPECT_EQ(contact, nullptr) << lilv_node_as_string(contact);
        lilv_node_free(contact);
    }
    LilvNodes* licence = lilv_plugin_get_value(plugin, world.uri("http://usefulinc.com/ns/doap#license"));
    ASSERT_EQ(lilv_nodes_size(licence), 1u);
    EXPECT_STREQ(lilv_node_as_uri(lilv_nodes_get_first(licence)), "https://spdx.org/licenses/ISC");
    lilv_nodes_free(licence);
}

TEST_P(Lv2Metadata, AudioPortsFormTheMainGroups)
{
    const std::string group = kUriPrefix + (channels == 1 ? "mono" : "stereo");
    const char* const kPortGroups = "http://lv2plug.in/ns/ext/port-groups#";
    for (const std::string& symbol : audioSymbols())
    {
        SCOPED_TRACE(symbol);
        const LilvPort* p = port(symbol);
        ASSERT_NE(p, nullptr);
        LilvNode* portGroup = lilv_port_get(plugin, p, world.uri(std::string(kPortGroups) + "group"));
        ASSERT_NE(portGroup, nullptr);
        // True only if the symbol starts with "in": "in_l" does, "out_l" does not.
        const bool input = symbol.rfind("in", 0) == 0;
        EXPECT_EQ(lilv_node_as_uri(portGroup), group + (input ? "_in" : "_out"));
        lilv_node_free(portGroup);
        LilvNode* role = lilv_port_get(plugin, p, world.uri(LV2_CORE__designation));
        ASSERT_NE(role, nullptr);
        // Mono is decided first, because its symbols "in" and "out" have no side letter at the
        // end.
        const std::string expectedRole = channels == 1 ? "center" : (symbol.back() == 'l' ? "left" : "right");
        EXPECT_EQ(lilv_node_as_uri(role), std::string(kPortGroups) + expectedRole);
        lilv_node_free(role);
    }
    for (const char* which : {"mainInput", "mainOutput"})
    {
        LilvNodes* main = lilv_plugin_get_value(plugin, world.uri(std::string(kPortGroups) + which));
        ASSERT_EQ(lilv_nodes_size(main), 1u) << which;
        lilv_nodes_free(main);
    }
}

TEST_P(Lv2Metadata, ListsTheFourPresets)
{
    LilvNodes* presets =
        lilv_plugin_get_related(plugin, world.uri("http://lv2plug.in/ns/ext/presets#Preset"));
    std::set<std::string> labels;
    LILV_FOREACH(nodes, it, presets)
    {
        const LilvNode* preset = lilv_nodes_get(presets, it);
        // A preset's label may be in a file of its own that the plug-in's data only points to, so
        // the resource is loaded before the label is asked for.
        lilv_world_load_resource(world.get(), preset);
        LilvNode* label = lilv_world_get(world.get(), preset, world.uri(LILV_NS_RDFS "label"), nullptr);
        ASSERT_NE(label, nullptr);
        labels.insert(lilv_node_as_string(label));
        lilv_node_free(label);
    }
    lilv_nodes_free(presets);
    // The parentheses keep the macro from splitting its arguments at the commas inside the braces.
    // Comparing whole sets makes an extra label fail as well as a missing one.
    EXPECT_EQ(labels, (std::set<std::string>{"Bus glue", "Drum smash", "Parallel vocal", "Limiter"}));
}

// The parameter is the channel count, so each test above runs once for mono and once for stereo.
INSTANTIATE_TEST_SUITE_P(MonoAndStereo, Lv2Metadata, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Mono" : "Stereo"; });
} // namespace
} // namespace grolt::lv2test
