// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The parameter table the module publishes, read through the host, held to the module's parameter
// set and to what its coefficient handlers post: a unit, a taper or a field that parts from the
// arithmetic fails here.
// Then the conversions themselves: positions read back exactly, ports stay put, bad input
// clamps, and the display and typed text.
#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"
#include "grolt/host/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <string_view>

namespace
{
using namespace grolt::host;

// Context fields the handlers post (the plug-in's context layout).
constexpr AAX_CFieldIndex kAttackCoef = 16;
constexpr AAX_CFieldIndex kReleaseCoef = 17;
constexpr AAX_CFieldIndex kCurveC0 = 20;

class Units : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sModule = std::make_unique<Module>(GROLT_BUNDLE_DIR); }
    static void TearDownTestSuite() { sModule.reset(); }

    static std::unique_ptr<Instance> make(float sampleRate = 48000.0f)
    {
        const EffectDescription& effect = sModule->effect();
        return std::make_unique<Instance>(effect, chooseComponent(effect, 2), sampleRate, 16,
                                          sModule->keepAlive());
    }
    // Sets one parameter as a host would and returns what the module posted to the field.
    static float posted(Instance& instance, const char* id, double value, AAX_CFieldIndex field)
    {
        instance.automate(id, value);
        instance.prepareBlock(1);
        float result = 0.0f;
        std::memcpy(&result, instance.field(field), sizeof result);
        return result;
    }
    // Positions and a dense spread of values between them.
    static std::vector<double> sweep(int32_t steps)
    {
        std::vector<double> values;
        for (int32_t k = 0; k < steps; ++k)
            values.push_back(double(float(double(k) / double(steps - 1))));
        std::mt19937 random(14);
        std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
        for (int i = 0; i < 3000; ++i)
            values.push_back(double(uniform(random)));
        for (float tiny : {1e-30f, 1e-12f, 1e-6f, 0.99999994f})
            values.push_back(double(tiny));
        return values;
    }

    static std::span<const ParameterUnit> parameterUnits()
    {
        return parameterTable(sModule->effect()).units();
    }
    static const ParameterUnit* findParameterUnit(std::string_view id)
    {
        return parameterTable(sModule->effect()).find(id);
    }

    static std::unique_ptr<Module> sModule;
};
std::unique_ptr<Module> Units::sModule;

TEST_F(Units, TableMatchesTheModulesParameterSet)
{
    const auto instance = make();
    const std::vector<ParameterInfo> parameters = instance->parameterList();
    const auto units = parameterUnits();
    ASSERT_EQ(parameters.size(), units.size());
    for (size_t i = 0; i < units.size(); ++i)
    {
        SCOPED_TRACE(units[i].id);
        EXPECT_EQ(parameters[i].id, units[i].id);
        EXPECT_EQ(parameters[i].steps, units[i].steps);
        EXPECT_EQ(float(parameters[i].defaultValue), float(units[i].normalizedDefault));
        EXPECT_EQ(findParameterUnit(units[i].id), &units[i]);
        if (units[i].kind == UnitKind::Enumeration)
        {
            EXPECT_EQ(units[i].labels.size(), size_t(units[i].steps));
        }
        EXPECT_LT(units[i].minimum(), units[i].maximum());
        EXPECT_GE(units[i].defaultValue(), units[i].minimum());
        EXPECT_LE(units[i].defaultValue(), units[i].maximum());
    }
    EXPECT_EQ(findParameterUnit("PreviewID"), nullptr);
}

TEST_F(Units, LinearValuesAreWhatTheModulePosts)
{
    const auto instance = make();
    struct Case
    {
        const char* id;
        float scale; // posted value x scale is the value in units
    };
    // Each read from the field the table says carries it.
    for (const Case& c : {Case{"Gain", 1.0f}, Case{"Volume", 1.0f}, Case{"Hot", 100.0f}, Case{"Mix", 100.0f}})
    {
        const ParameterUnit& unit = *findParameterUnit(c.id);
        for (double v : sweep(unit.steps))
        {
            SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(v));
            ASSERT_EQ(float(unit.toUnit(v)), posted(*instance, c.id, v, unit.field) * c.scale);
        }
    }
    EXPECT_EQ(findParameterUnit("Gain")->toUnit(0.5), 0.0);
    EXPECT_EQ(findParameterUnit("Gain")->toUnit(0.0), -20.0);
    EXPECT_EQ(findParameterUnit("Volume")->toUnit(1.0), 20.0);
}

TEST_F(Units, TimesAreTheTimeConstantsOfThePostedCoefficientsAtEveryRate)
{
    // Coefficient c per sample at rate sr is a time constant of -1 / (ln c x sr) seconds.
    const auto ms = [](float coefficient, float rate)
    { return -1000.0 / (std::log(double(coefficient)) * rate); };
    const ParameterUnit& attack = *findParameterUnit("Atk");
    const ParameterUnit& release = *findParameterUnit("Rls");
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        const auto instance = make(rate);
        for (int k = 0; k <= 40; ++k)
        {
            const double v = double(float(k / 40.0));
            SCOPED_TRACE("rate " + std::to_string(rate) + " value " + std::to_string(v));
            // A single-precision coefficient near 1 holds the time to about 0.2 %.
            const double attackMs = ms(posted(*instance, "Atk", v, kAttackCoef), rate);
            EXPECT_NEAR(attack.toUnit(v), attackMs, attackMs * 2e-3);
            const double releaseMs = ms(posted(*instance, "Rls", v, kReleaseCoef), rate);
            EXPECT_NEAR(release.toUnit(v), releaseMs, releaseMs * 5e-3);
        }
    }
    EXPECT_NEAR(attack.minimum(), 0.406, 0.001);
    EXPECT_NEAR(attack.maximum(), 41.65, 0.01);
    EXPECT_NEAR(release.minimum(), 23.14, 0.01);
    EXPECT_NEAR(release.maximum(), 759.0, 0.1);
}

TEST_F(Units, CurveNumberIsTheCurveTheModulePicks)
{
    const auto instance = make();
    const ParameterUnit& ratio = *findParameterUnit("Ratio");
    // Each curve's first coefficient, as the module posts it at its position.
    std::vector<float> c0;
    for (int k = 0; k < 8; ++k)
        c0.push_back(posted(*instance, "Ratio", double(float(k / 7.0)), kCurveC0));
    for (int i = 0; i <= 1000; ++i)
    {
        const double q = i / 1000.0;
        const double curve = ratio.toUnit(q);
        ASSERT_EQ(curve, std::round(curve));
        ASSERT_GE(curve, 1.0);
        ASSERT_LE(curve, 8.0);
        ASSERT_EQ(posted(*instance, "Ratio", q, kCurveC0), c0[size_t(curve) - 1]) << "Ratio " << q;
    }
    EXPECT_EQ(ratio.defaultValue(), 5.0);
}

TEST_F(Units, TogglesAreOnWhereTheModuleCountsThemOn)
{
    const auto instance = make();
    constexpr AAX_CFieldIndex kHP = 5;
    const ParameterUnit& hp = *findParameterUnit("HP");
    for (double v : {0.0, 0.3, 0.5, 0.50001, 0.7, 1.0})
        EXPECT_EQ(hp.toUnit(v) == 1.0, posted(*instance, "HP", v, kHP) > 0.5f) << v;
}

TEST_F(Units, EveryPositionReadsBackExactlyAndEveryValueShowsStably)
{
    for (const ParameterUnit& unit : parameterUnits())
    {
        SCOPED_TRACE(unit.id);
        const std::vector<double> values = sweep(unit.steps);
        for (size_t i = 0; i < values.size(); ++i)
        {
            const double v = values[i];
            const float shown = float(unit.toUnit(v));
            const double back = unit.fromUnit(double(shown));
            // Positions are the values hosts, presets and defaults use: they come back as they were.
            if (i < size_t(unit.steps))
            {
                ASSERT_EQ(float(back), float(v)) << "position " << i;
            }
            // Any other value comes back as one that shows the same, so a host that writes back
            // what it was shown moves nothing. In the release time's dip the value comes back on
            // the steeper rise below it, whose single-precision positions show every other time
            // or so: within a few millionths of a ms there.
            const bool inReleaseDip = unit.folds && v > 0.78 && v < 0.97;
            if (inReleaseDip)
            {
                ASSERT_NEAR(unit.toUnit(back), shown, shown * 1e-6) << "value " << v;
            }
            else
            {
                ASSERT_EQ(float(unit.toUnit(back)), shown) << "value " << v;
            }
        }
    }
}

TEST_F(Units, OutOfRangeClampsAndNaNStaysNaN)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const ParameterUnit& unit : parameterUnits())
    {
        SCOPED_TRACE(unit.id);
        EXPECT_EQ(unit.fromUnit(unit.maximum() + 1000.0), unit.fromUnit(unit.maximum()));
        EXPECT_EQ(unit.fromUnit(inf), unit.fromUnit(unit.maximum()));
        EXPECT_EQ(unit.fromUnit(-inf), unit.fromUnit(unit.minimum()));
        EXPECT_EQ(unit.fromUnit(unit.minimum() - 1000.0), 0.0);
        EXPECT_EQ(unit.fromUnit(unit.maximum()), 1.0);
        EXPECT_TRUE(std::isnan(unit.fromUnit(std::nan(""))));
        EXPECT_EQ(unit.toUnit(-0.5), unit.toUnit(0.0));
        EXPECT_EQ(unit.toUnit(1.5), unit.toUnit(1.0));
    }
}

TEST_F(Units, ReleaseTimesInItsDipReadBackAsALowerPosition)
{
    // The release time falls back between about 0.79 and 0.92 on the knob: its times are
    // reached lower down, and the top of the range still belongs to the top of the knob.
    const ParameterUnit& release = *findParameterUnit("Rls");
    const double dipped = release.toUnit(0.9);
    EXPECT_LT(dipped, release.toUnit(0.79));
    const double back = release.fromUnit(dipped + 0.01);
    EXPECT_LT(back, 0.79);
    EXPECT_NEAR(release.toUnit(back), dipped + 0.01, 1e-3);
    EXPECT_GT(release.fromUnit(700.0), 0.95);
}

TEST_F(Units, DisplayAndTypedText)
{
    const ParameterUnit& gain = *findParameterUnit("Gain");
    const ParameterUnit& attack = *findParameterUnit("Atk");
    const ParameterUnit& release = *findParameterUnit("Rls");
    const ParameterUnit& mix = *findParameterUnit("Mix");
    const ParameterUnit& link = *findParameterUnit("LinkSw");
    const ParameterUnit& ratio = *findParameterUnit("Ratio");
    struct Shown
    {
        const ParameterUnit& unit;
        double normalized;
        const char* text;
    };
    for (const Shown& s :
         {Shown{gain, 0.5, "0.0 dB"}, Shown{gain, 0.49999, "0.0 dB"}, Shown{gain, 0.6, "+4.0 dB"},
          Shown{gain, 0.0, "-20.0 dB"}, Shown{attack, 0.5, "2.43 ms"}, Shown{attack, 1.0, "41.7 ms"},
          Shown{release, 0.5, "210 ms"}, Shown{mix, 0.25, "25.0 %"}, Shown{link, 1.0, "On"},
          Shown{link, 0.0, "Off"}, Shown{ratio, 1.0, "8 Deep, fast attack"}})
        EXPECT_EQ(s.unit.formatNormalized(s.normalized), s.text) << s.unit.id << " " << s.normalized;

    struct Typed
    {
        const ParameterUnit& unit;
        const char* text;
        std::optional<double> value;
    };
    for (const Typed& t :
         {Typed{gain, "-3 dB", -3.0}, Typed{gain, "+2.5dB", 2.5}, Typed{gain, " 4 ", 4.0},
          Typed{gain, "3 ms", std::nullopt}, Typed{gain, "loud", std::nullopt},
          Typed{gain, "nan", std::nullopt}, Typed{gain, "", std::nullopt}, Typed{attack, "10ms", 10.0},
          Typed{attack, "0.25 s", 250.0}, Typed{release, "1.5S", 1500.0}, Typed{gain, "2 s", std::nullopt},
          Typed{mix, "50 %", 50.0}, Typed{link, "on", 1.0}, Typed{link, "OFF", 0.0},
          Typed{ratio, "8 deep, fast attack", 8.0}, Typed{ratio, "Early, even", 2.0}, Typed{ratio, "3", 3.0}})
        EXPECT_EQ(t.unit.parse(t.text), t.value) << t.unit.id << " '" << t.text << "'";
}
} // namespace
