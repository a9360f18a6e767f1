// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Reading a module's published parameter table: what the host refuses, and what it adds to a good
// table (the range clamp, the position that shows a value, the texts).
#include "AAX_ParameterTable.h"
#include "grolt/host/ParameterTable.h"
#include "grolt/host/Result.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
using grolt::host::HostError;
using grolt::host::ParameterTable;
using grolt::host::UnitKind;

// 0 to 10 "dB" over the knob, in single precision as a module computes it.
double TenToUnit(double v)
{
    // The product is rounded to a float before it is widened again. At position 0.3 that rounding
    // gives exactly 3.0, although 0.3f itself lies slightly above 0.3.
    return double(float(v) * 10.0f);
}
double TenFromUnit(double value)
{
    // Divides in double, so the two directions do not round alike.
    return value / 10.0;
}
const char* const kLabels[] = {"One", "Two", "Three"};

struct Fixture
{
    // Defaults are knob positions, not values: Level's 0.5 over the range 0 to 10 reads back as
    // 5.0.
    AAX_SParameterTableEntry entries[2] = {
        {"Level", "Level", "dB", "How loud", AAX_eParameterTableKind_Continuous, 0, 11, 1, 0.5, 0.0, 10.0,
         nullptr, 0, &TenToUnit, &TenFromUnit},
        {"Shape", "Shape", "", "Which shape", AAX_eParameterTableKind_Choice,
         AAX_eParameterTableFlag_StereoOnly, 3, 2, 0.0, 1.0, 3.0, kLabels, 3, &TenToUnit, &TenFromUnit},
    };
    AAX_SParameterTablePresetValue presetValues[1] = {{"Level", 0.25}};
    AAX_SParameterTablePreset presets[1] = {{"quiet", "Quiet", "Down low", presetValues, 1}};
    AAX_SParameterTableMeter meters[1] = {{0x6D74474C, "Reduction L", "Reduction", 0}};
    AAX_SParameterTableCommand commands[1] = {{"copy-preset", "PR1K"}};
    // The table points into the arrays of the same Fixture, so use a Fixture where it was made:
    // the table in a copy would still point at the original's arrays. The counts are written by
    // hand and must change along with the array sizes.
    AAX_SParameterTable table = {kAAX_ParameterTableVersion, entries, 2, presets, 1, meters, 1, commands, 1};
};

TEST(ParameterTable, RefusesWhatItCannotRead)
{
    struct Case
    {
        const char* name;
        std::function<void(Fixture&)> spoil;
        const char* says;
    };
    // Each case breaks one thing in an otherwise good table. The taper case clears one direction
    // only, so having the other is not enough. The last case keeps the label pointer and sets just
    // the count to zero; its message must name the entry.
    const Case cases[] = {
        {"another version", [](Fixture& f) { f.table.mVersion = 99; }, "version 99"},
        {"no identifier", [](Fixture& f) { f.entries[0].mID = nullptr; }, "without identifier"},
        {"no taper", [](Fixture& f) { f.entries[1].mFromUnit = nullptr; }, "taper"},
        {"a choice without labels", [](Fixture& f) { f.entries[1].mNumChoices = 0; }, "Shape"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so damage done by one cannot reach the next.
        Fixture fixture;
        c.spoil(fixture);
        try
        {
            ParameterTable table(fixture.table);
            // Reached only if the constructor accepted the spoiled table. It records a failure
            // without throwing, so the remaining cases still run.
            ADD_FAILURE() << "read";
        }
        catch (const HostError& error)
        {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

TEST(ParameterTable, ReadsEntriesPresetsMetersAndCommands)
{
    Fixture fixture;
    const ParameterTable table(fixture.table);
    ASSERT_EQ(table.units().size(), 2u);
    const auto& level = *table.find("Level");
    EXPECT_EQ(level.unit, "dB");
    EXPECT_EQ(level.field, 1);
    EXPECT_EQ(level.defaultValue(), 5.0);
    // Outside the range means its nearest end; a value between positions lands on one that shows it.
    EXPECT_EQ(level.fromUnit(-3.0), 0.0);
    // Unclamped, TenFromUnit would give 1.2 here, and -0.3 for the line above.
    EXPECT_EQ(level.fromUnit(12.0), 1.0);
    // 3.0 / 10.0 gives 0.3, and TenToUnit turns that position back into exactly 3.0. The
    // comparison is made in single precision, the precision the module computes in.
    EXPECT_EQ(float(level.fromUnit(3.0)), 0.3f);
    // NaN has no nearest end and must come through the clamp as NaN. It never equals itself, hence
    // isnan instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(level.fromUnit(std::nan(""))));
    EXPECT_EQ(level.format(3.0), "+3.0 dB");

    const auto& shape = *table.find("Shape");
    EXPECT_EQ(shape.kind, UnitKind::Enumeration);
    EXPECT_TRUE(shape.stereoOnly);
    EXPECT_EQ(shape.labels, (std::vector<std::string>{"One", "Two", "Three"}));
    // Choice values count from the low end of the range, here 1.0, so the second label is 2.0 and
    // not 1.0. The lower-case text shows that case is ignored.
    EXPECT_EQ(shape.parse("two"), 2.0);

    EXPECT_EQ(table.find("Other"), nullptr);
    // Presets are found whatever the case, too. The ASSERT guards the dereference below.
    ASSERT_NE(table.findPreset("QUIET"), nullptr);
    EXPECT_EQ(table.findPreset("quiet")->values.front(), (std::pair<std::string, double>{"Level", 0.25}));
    ASSERT_NE(table.meter(0x6D74474C), nullptr);
    EXPECT_EQ(table.meter(0x6D74474C)->monoLabel, "Reduction");
    EXPECT_EQ(table.command("copy-preset"), "PR1K");
    EXPECT_EQ(table.command("nothing"), "");
    EXPECT_TRUE(ParameterTable::empty().units().empty());
}
} // namespace
