// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The parameter set, its displays and tapers, and how changes become packets.
#include "AAX_CLinearTaperDelegate.h"
#include "AAX_CNumberDisplayDelegate.h"
#include "AAX_CParameter.h"
#include "DemoGain_Alg.h"
#include "DemoGain_Parameters.h"
#include "FakeHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>

using namespace grolt::test;

namespace
{
// One effect with a fake host, at 48 kHz unless a test calls Init again. Set changes a value at
// once, Generate turns the changes into posts, and the tests read the posted fields.
class ParametersTest : public ::testing::Test
{
protected:
    void SetUp() override { Init(48000.0f); }

    // Can be called again within a test for a fresh effect at another rate. Only the posts are
    // cleared; what the automation has recorded stays.
    void Init(float inSampleRate)
    {
        mEffect.reset(static_cast<DemoGain_Parameters*>(DemoGain_Parameters::Create()));
        mController.mSampleRate = inSampleRate;
        mController.mPosts.clear();
        // Must follow every new effect: the reset above has deleted the one the automation pointed
        // to.
        mAutomation.mEffect = mEffect.get();
        ASSERT_EQ(mEffect->Initialize(&mController, &mAutomation), AAX_SUCCESS);
    }

    // The assertion ends this helper only: after a refused value the test itself runs on.
    void Set(const char* inID, double inValue)
    {
        ASSERT_EQ(mEffect->UpdateParameterNormalizedValue(inID, inValue, AAX_eUpdateSource_Automation),
                  AAX_SUCCESS);
    }
    double Get(const char* inID) const
    {
        // Outside 0 to 1, so it cannot be taken for a parameter's value.
        double value = -1.0;
        EXPECT_EQ(mEffect->GetParameterNormalizedValue(inID, &value), AAX_SUCCESS);
        return value;
    }
    // Clears the posts first, so the map holds the fields of this one run, and an empty map means
    // that nothing was posted. Tests that count or order posts read mPosts itself.
    std::map<AAX_CFieldIndex, Post> Generate()
    {
        mController.mPosts.clear();
        mEffect->GenerateCoefficients();
        return mController.Latest();
    }
    std::string ValueString(const char* inID, int32_t inMaxLength = 32) const
    {
        AAX_CString text;
        EXPECT_EQ(mEffect->GetParameterValueString(inID, &text, inMaxLength), AAX_SUCCESS);
        return text.Get();
    }

    FakeController mController;
    FakeAutomation mAutomation;
    // Destroyed before the controller and automation above it, which it was given at Initialize.
    std::unique_ptr<DemoGain_Parameters> mEffect;
};

TEST_F(ParametersTest, SetMatchesTheTableInOrder)
{
    struct Row
    {
        const char* id;
        const char* name;
        double defaultValue;
        int32_t steps;
        AAX_EParameterType type;
    };
    // The place in the table is the parameter's index. Defaults are compared exactly, so Hot's is
    // written as the widened float the parameter really holds.
    const Row rows[] = {
        {"MasterBypassID", "Master Bypass", 0.0, 2, AAX_eParameterType_Discrete},
        {"Gain", "Gain", 0.5, 131, AAX_eParameterType_Continuous},
        {"HP", "HP", 0.0, 2, AAX_eParameterType_Continuous},
        {"Band", "Band", 0.0, 2, AAX_eParameterType_Continuous},
        {"Atk", "Atk", 0.5, 131, AAX_eParameterType_Continuous},
        {"Rls", "Rls", 0.5, 131, AAX_eParameterType_Continuous},
        {"ASw", "Auto", 0.0, 2, AAX_eParameterType_Continuous},
        {"UK", "UK", 0.0, 2, AAX_eParameterType_Continuous},
        {"Volume", "Vol", 0.5, 131, AAX_eParameterType_Continuous},
        {"Hot", "Hot", double(0.07f), 131, AAX_eParameterType_Continuous},
        {"Ratio", "Ratio", 0.5, 8, AAX_eParameterType_Continuous},
        {"Mix", "Mix", 0.0, 131, AAX_eParameterType_Continuous},
        {"HSw", "HarmSw", 0.0, 2, AAX_eParameterType_Continuous},
        {"LinkSw", "LinkSw", 0.0, 2, AAX_eParameterType_Continuous},
    };
    int32_t count = 0;
    ASSERT_EQ(mEffect->GetNumberOfParameters(&count), AAX_SUCCESS);
    // An assertion because count bounds the loop that indexes rows.
    ASSERT_EQ(count, 14);
    for (int32_t index = 0; index < count; ++index)
    {
        SCOPED_TRACE(rows[index].id);
        AAX_CString id, name;
        ASSERT_EQ(mEffect->GetParameterIDFromIndex(index, &id), AAX_SUCCESS);
        EXPECT_STREQ(id.Get(), rows[index].id);
        EXPECT_EQ(mEffect->GetParameterName(rows[index].id, &name), AAX_SUCCESS);
        EXPECT_STREQ(name.Get(), rows[index].name);
        double defaultValue = -1.0;
        EXPECT_EQ(mEffect->GetParameterDefaultNormalizedValue(rows[index].id, &defaultValue), AAX_SUCCESS);
        EXPECT_EQ(defaultValue, rows[index].defaultValue);
        // A new effect starts at its defaults, without any set from the host.
        EXPECT_EQ(Get(rows[index].id), rows[index].defaultValue);
        int32_t steps = 0;
        EXPECT_EQ(mEffect->GetParameterNumberOfSteps(rows[index].id, &steps), AAX_SUCCESS);
        EXPECT_EQ(steps, rows[index].steps);
        AAX_EParameterType type{};
        EXPECT_EQ(mEffect->GetParameterType(rows[index].id, &type), AAX_SUCCESS);
        EXPECT_EQ(type, rows[index].type);
        AAX_CBoolean automatable = 0;
        EXPECT_EQ(mEffect->GetParameterIsAutomatable(rows[index].id, &automatable), AAX_SUCCESS);
        EXPECT_TRUE(automatable);
        // The parameters are registered for automation in index order as well.
        EXPECT_EQ(mAutomation.mRegistered[size_t(index)], rows[index].id);
    }

    AAX_CString bypass;
    EXPECT_EQ(mEffect->GetMasterBypassParameter(&bypass), AAX_SUCCESS);
    EXPECT_STREQ(bypass.Get(), "MasterBypassID");

    AAX_CString shortName;
    // The limit is in characters and cuts the name short. In the next call 31 leaves room, and the
    // answer is "Vol", the name, not the ID "Volume".
    EXPECT_EQ(mEffect->GetParameterNameOfLength("MasterBypassID", &shortName, 2), AAX_SUCCESS);
    EXPECT_STREQ(shortName.Get(), "Ma");
    EXPECT_EQ(mEffect->GetParameterNameOfLength("Volume", &shortName, 31), AAX_SUCCESS);
    EXPECT_STREQ(shortName.Get(), "Vol");

    // No preview parameter exists, so the host's preview notification changes nothing.
    const int32_t previewOn = 1;
    EXPECT_EQ(mEffect->NotificationReceived(AAX_FourCC("prvw"), &previewOn, sizeof previewOn), AAX_SUCCESS);
    int32_t index = 0;
    // The lookup fails here, which is why the notification above can succeed without any effect.
    EXPECT_EQ(mEffect->GetParameterIndex("PreviewID", &index), AAX_ERROR_INVALID_PARAMETER_ID);
}

TEST_F(ParametersTest, DisplayTextsAndTypedValues)
{
    EXPECT_EQ(ValueString("Gain"), "0.50");
    EXPECT_EQ(ValueString("Hot"), "0.07");
    Set("Mix", 1.0);
    EXPECT_EQ(ValueString("Mix"), "1.00");
    // HP has two steps but is declared continuous, so it displays a number; the bypass displays
    // words.
    EXPECT_EQ(ValueString("HP"), "0.00");
    EXPECT_EQ(ValueString("MasterBypassID"), "bypass");
    Set("MasterBypassID", 1.0);
    EXPECT_EQ(ValueString("MasterBypassID"), "on");

    // Cut to the host's limit; a cut that ends in a bare point loses the point.
    EXPECT_EQ(ValueString("Gain", 3), "0.5");
    // "0.50" cut to two characters is "0.", and the bare point is dropped.
    EXPECT_EQ(ValueString("Gain", 2), "0");
    EXPECT_EQ(ValueString("Gain", 1), "0");
    EXPECT_EQ(ValueString("MasterBypassID", 1), "o");

    // value is looked at only when accepted is true; for a refused text the result code alone is
    // checked.
    struct Typed
    {
        const char* id;
        const char* text;
        bool accepted;
        double value;
    };
    // Spaces around a number are dropped, and finite numbers outside the range are clamped: "2"
    // gives 1 and "-1e-1" gives 0. The whole text must be a finite decimal number, so "0.5x",
    // "inf", the overflowing "1e999" and the hexadecimal "0x1p-1" are refused rather than clamped.
    const Typed cases[] = {
        {"Gain", "0.25", true, 0.25},
        {"Gain", " 0.3 ", true, double(0.3f)},
        {"Gain", "2", true, 1.0},
        {"Gain", "-1e-1", true, 0.0},
        {"Gain", "abc", false, 0},
        {"Gain", "", false, 0},
        {"Gain", "0.5x", false, 0},
        {"Gain", "nan", false, 0},
        {"Gain", "inf", false, 0},
        {"Gain", "-infinity", false, 0},
        {"Gain", "1e999", false, 0},
        {"Gain", "0x1p-1", false, 0},
        {"MasterBypassID", "on", true, 1.0},
        {"MasterBypassID", "bypass", true, 0.0},
        {"MasterBypassID", "yes", false, 0},
    };
    for (const Typed& typed : cases)
    {
        SCOPED_TRACE(std::string(typed.id) + " <- '" + typed.text + "'");
        // Lies outside the range, so an accepted text has to write its value to pass.
        double value = -7.0;
        const AAX_Result result =
            mEffect->GetParameterValueFromString(typed.id, &value, AAX_CString(typed.text));
        if (typed.accepted)
        {
            EXPECT_EQ(result, AAX_SUCCESS);
            EXPECT_EQ(value, typed.value);
        }
        else
            EXPECT_EQ(result, AAX_ERROR_INVALID_STRING_CONVERSION);
    }
}

TEST_F(ParametersTest, HostValuesAreClampedAndNaNIsRefused)
{
    Set("Gain", 1.2);
    EXPECT_EQ(Get("Gain"), 1.0);
    // Unlike a typed "inf", an infinite value from the host is clamped: it still has a side of the
    // range to go to. NaN has none, so it is refused.
    Set("Gain", -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Get("Gain"), 0.0);
    Set("Gain", std::numeric_limits<double>::infinity());
    EXPECT_EQ(Get("Gain"), 1.0);
    EXPECT_NE(mEffect->UpdateParameterNormalizedValue("Gain", std::nan(""), AAX_eUpdateSource_Automation),
              AAX_SUCCESS);
    // The refused NaN leaves the value set just before it.
    EXPECT_EQ(Get("Gain"), 1.0);
    EXPECT_NE(mEffect->SetParameterNormalizedValue("Gain", std::nan("")), AAX_SUCCESS);
    // The plug-in's own set refuses NaN before it asks the host; otherwise a request would be
    // waiting here.
    EXPECT_TRUE(mAutomation.mPending.empty());
    EXPECT_EQ(mEffect->UpdateParameterNormalizedValue("Nope", 0.5, AAX_eUpdateSource_Automation),
              AAX_ERROR_INVALID_PARAMETER_ID);

    // The bypass is on for any value above 0.
    Set("MasterBypassID", 0.001);
    // The value snaps to one of the two states, so 0.001 reads back as 1, not as it was given.
    EXPECT_EQ(Get("MasterBypassID"), 1.0);
}

TEST(ParameterSteps, StepOfAValue)
{
    AAX_CParameter<float> ratio("Ratio", AAX_CString("Ratio"), 0.5f,
                                AAX_CLinearTaperDelegate<float, 0>(0.0f, 1.0f),
                                AAX_CNumberDisplayDelegate<float, 2, 0>());
    // Eight steps make seven intervals, so step n lies at n / 7 and the last step, 7, at exactly
    // 1.
    ratio.SetNumberOfSteps(8);
    // 0.5 * 7 = 3.5, and the half rounds up to step 4.
    EXPECT_EQ(ratio.GetStepValue(), 4u);
    EXPECT_EQ(ratio.GetNormalizedValueFromStep(1), 1.0 / 7.0);
    // The border between steps 0 and 1 is halfway to 1/7, at 1/14. The offset of 1e-9 tests both
    // sides of it without depending on how the exact border rounds.
    EXPECT_EQ(ratio.GetStepValueFromNormalizedValue(1.0 / 14.0 - 1e-9), 0u);
    EXPECT_EQ(ratio.GetStepValueFromNormalizedValue(1.0 / 14.0 + 1e-9), 1u);
    // Values outside the range take the nearest end step instead of a step number that does not
    // exist.
    EXPECT_EQ(ratio.GetStepValueFromNormalizedValue(-3.0), 0u);
    EXPECT_EQ(ratio.GetStepValueFromNormalizedValue(3.0), 7u);
}

TEST_F(ParametersTest, PluginSideSetsGoThroughTheHost)
{
    // Drops what was recorded during Initialize, so the list below holds this one set alone.
    mAutomation.mCalls.clear();
    ASSERT_EQ(mEffect->SetParameterNormalizedValue("Gain", 0.8), AAX_SUCCESS);
    EXPECT_EQ(Get("Gain"), 0.5) << "the value changes only when the host applies it";
    // Touch and release enclose the set, and all three are sent before the call returns; the value
    // itself waits for Apply.
    EXPECT_EQ(mAutomation.mCalls, (std::vector<std::string>{"touch Gain", "set Gain", "release Gain"}));
    mAutomation.Apply();
    EXPECT_EQ(Get("Gain"), double(0.8f));

    // An unknown ID is refused in touching as in setting.
    EXPECT_EQ(mEffect->TouchParameter("PR1K"), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(mEffect->SetParameterNormalizedValue("PR2K", 1.0), AAX_ERROR_INVALID_PARAMETER_ID);

    // Without an automation delegate the value is taken at once.
    AAX_CParameter<float> lone("Lone", AAX_CString("Lone"), 0.0f,
                               AAX_CLinearTaperDelegate<float, 0>(0.0f, 1.0f),
                               AAX_CNumberDisplayDelegate<float, 2, 0>());
    // This parameter was never handed to an effect, so no host stands between the set and the
    // value.
    lone.SetNormalizedValue(0.25);
    EXPECT_EQ(lone.GetNormalizedValue(), 0.25);
}

TEST_F(ParametersTest, FirstGenerationPostsEveryFieldWithTheDefaults)
{
    auto fields = Generate();
    // A new effect has every packet marked as changed. The algorithm therefore gets a complete set
    // of fields from the first run, including those derived from several parameters.
    for (AAX_CFieldIndex field = 0; field <= eAlgFieldID_CurveC3; ++field)
        EXPECT_TRUE(fields.count(field)) << "field " << field;
    // The bypass is posted as a 32-bit integer, the one field here read with AsInt.
    EXPECT_EQ(fields[eAlgFieldID_Bypass].AsInt(), 0);
    EXPECT_EQ(fields[eAlgFieldID_Bypass].mBytes.size(), 4u);
    EXPECT_EQ(fields[eAlgFieldID_GainDB].AsFloat(), 0.0f);
    EXPECT_EQ(fields[eAlgFieldID_GainLin].AsFloat(), 1.0f);
    EXPECT_EQ(fields[eAlgFieldID_VolumeDB].AsFloat(), 0.0f);
    EXPECT_EQ(fields[eAlgFieldID_VolumeLin].AsFloat(), 1.0f);
    EXPECT_EQ(fields[eAlgFieldID_Hot].AsFloat(), 0.07f);
    EXPECT_EQ(fields[eAlgFieldID_Mix].AsFloat(), 0.0f);
    EXPECT_EQ(fields[eAlgFieldID_Ratio].AsFloat(), 0.5f);
    // Computed values are compared within a few units in the last place, the ones above exactly.
    EXPECT_FLOAT_EQ(fields[eAlgFieldID_AttackCoef].AsFloat(), 0.9914552f);
    EXPECT_FLOAT_EQ(fields[eAlgFieldID_ReleaseCoef].AsFloat(), 0.99990094f);
    EXPECT_FLOAT_EQ(fields[eAlgFieldID_SlowCoef].AsFloat(), 0.9999f);
    EXPECT_EQ(fields[eAlgFieldID_Threshold].AsFloat(), -30.0f);
    EXPECT_FLOAT_EQ(fields[eAlgFieldID_CurveC0].AsFloat(), -0.113959685f);
    EXPECT_FLOAT_EQ(fields[eAlgFieldID_CurveC1].AsFloat(), 1.5632017f);
    EXPECT_FLOAT_EQ(fields[eAlgFieldID_CurveC2].AsFloat(), -1.4031519f);
    EXPECT_FLOAT_EQ(fields[eAlgFieldID_CurveC3].AsFloat(), 0.46892986f);

    // Nothing changed, nothing is posted.
    EXPECT_TRUE(Generate().empty());
}

// The chain's tests and benchmarks fill their contexts through the table instead of the handlers: both
// roads must give the same bits in every field, over settings that take each curve and switch.
TEST_F(ParametersTest, TableFieldsAreTheFieldsTheHandlersPost)
{
    // A fixed seed gives the same settings on each run with the same library, so a failure can be
    // repeated.
    std::mt19937 random(27);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    for (const float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        // A fresh effect for each rate, since the time constants depend on it. 40 rounds at three
        // rates make 120 settings.
        Init(rate);
        for (int round = 0; round < 40; ++round)
        {
            float values[kDemoGain_NumParameters] = {};
            for (int32_t i = 0; i < kDemoGain_NumParameters; ++i)
            {
                const SDemoGain_ParameterInfo& info = kDemoGain_Parameters[i];
                // Switches and curves on their positions, as hosts leave them; the rest anywhere.
                const float v = uniform(random);
                // Parameters with 2 or 8 steps are rounded to a step: with 8, 0.4 becomes
                // round(2.8) / 7 = 3/7. With 2 the result is 0 or 1, which keeps the bypass equal
                // on both roads.
                values[i] = info.mNumSteps <= 8
                                ? std::round(v * float(info.mNumSteps - 1)) / float(info.mNumSteps - 1)
                                : v;
                // Both roads get the same float; widening it to double for the host changes
                // nothing.
                Set(info.mID, double(values[i]));
            }
            const auto posted = Generate();
            float fields[kDemoGain_NumDataFields] = {};
            DemoGain_FieldsFromParameters(values, rate, fields);
            for (AAX_CFieldIndex field = 0; field < kDemoGain_NumDataFields; ++field)
            {
                SCOPED_TRACE("field " + std::to_string(field) + " at " + std::to_string(rate));
                // Each round sets every parameter, and a set renews the packet even when the value
                // stays the same. So every field is expected each time, not only those that
                // changed.
                ASSERT_TRUE(posted.count(field));
                // The table holds the bypass as a float, the packet as an integer.
                if (field == eAlgFieldID_Bypass)
                    EXPECT_EQ(float(posted.at(field).AsInt()), fields[field]);
                else
                    EXPECT_EQ(posted.at(field).AsFloat(), fields[field]);
            }
        }
    }
}

TEST_F(ParametersTest, DispatchRunsInByteOrderOfTheIdentifiers)
{
    // Empties the first generation, in which every packet is due anyway.
    mEffect->GenerateCoefficients();
    for (int32_t index = 0; index < 14; ++index)
    {
        AAX_CString id;
        mEffect->GetParameterIDFromIndex(index, &id);
        // Setting each parameter to its own value renews every packet without changing a result.
        // It is done in parameter order, so the order found below can come only from the
        // dispatcher.
        Set(id.Get(), Get(id.Get()));
    }
    mController.mPosts.clear();
    mEffect->GenerateCoefficients();
    // "ASw" < "Atk" < "Band" < "Gain" < "HP" < "HSw" < "Hot" < "LinkSw" < "MasterBypassID" < "Mix" < ... <
    // "Volume"; the handlers post their derived fields before the dispatcher posts their own packet.
    const std::vector<AAX_CFieldIndex> expected = {9,  17, 18, 19, 20, 21, 22, 23, 7, 8,  12, 10,
                                                   16, 6,  2,  1,  5,  14, 11, 15, 0, 13, 4,  3};
    // All 24 fields appear, each exactly once. Byte order puts capitals before small letters,
    // hence "HSw" before "Hot". The numbers are field indexes, so renumbering the fields changes
    // this list.
    EXPECT_EQ(mController.Fields(), expected);
}

TEST_F(ParametersTest, SharedPacketIsBuiltOncePerGeneration)
{
    mEffect->GenerateCoefficients();
    // The attack coefficient sits in a packet shared by these parameters. Three changes before one
    // generation must lead to one build, not three.
    Set("Atk", 0.1);
    Set("Rls", 0.9);
    Set("UK", 1.0);
    Generate();
    int32_t posts16 = 0;
    // Counts in the raw list, since the map Generate returns has one entry per field and would
    // hide a repeat.
    for (const Post& post : mController.mPosts)
        posts16 += post.mField == eAlgFieldID_AttackCoef;
    EXPECT_EQ(posts16, 1);
}

TEST_F(ParametersTest, SameValueRenewsThePacketButCountsNoChange)
{
    mEffect->GenerateCoefficients();
    int32_t changes = -1;
    mEffect->GetNumberOfChanges(&changes);
    EXPECT_EQ(changes, 0);
    // The same value again: the packet is posted once more, but the host is told of no change, so
    // a project is not marked as edited.
    Set("Hot", double(0.07f));
    EXPECT_TRUE(Generate().count(eAlgFieldID_Hot));
    mEffect->GetNumberOfChanges(&changes);
    EXPECT_EQ(changes, 0);
    Set("Hot", 0.5);
    mEffect->GetNumberOfChanges(&changes);
    EXPECT_EQ(changes, 1);
    Set("Gain", 2.0); // clamps to 1: a change
    Set("Gain", 3.0); // still 1: none
    mEffect->GetNumberOfChanges(&changes);
    // One for Hot and one for the first Gain set. The second clamps to the value already held, so
    // the comparison is made after clamping.
    EXPECT_EQ(changes, 2);
}

TEST_F(ParametersTest, GainAndVolumeHandlers)
{
    struct Case
    {
        double value;
        float decibels;
        float linear;
    };
    // These points lie on 40 * value - 20 decibels, and the linear gain is 10^(dB / 20): value 0
    // gives -20 dB and 0.1.
    const Case cases[] = {{0.5, 0.0f, 1.0f}, {0.0, -20.0f, 0.1f}, {1.0, 20.0f, 10.0f}};
    for (const Case& c : cases)
    {
        // The set renews the packets even in the first case, where 0.5 is the default already.
        Set("Gain", c.value);
        Set("Volume", c.value);
        auto fields = Generate();
        EXPECT_EQ(fields[eAlgFieldID_GainDB].AsFloat(), c.decibels);
        EXPECT_EQ(fields[eAlgFieldID_GainLin].AsFloat(), c.linear);
        EXPECT_EQ(fields[eAlgFieldID_VolumeDB].AsFloat(), c.decibels);
        EXPECT_EQ(fields[eAlgFieldID_VolumeLin].AsFloat(), c.linear);
    }
}

TEST_F(ParametersTest, TimeConstantsAcrossCurvesAndRates)
{
    // Defaults at 44.1 kHz: the same curve, the times kept in seconds.
    Init(44100.0f);
    auto fields = Generate();
    // The coefficient is a decay per sample, so at a lower rate each sample must decay more for
    // the same time: 0.9914552 at 48 kHz, raised to 48000 / 44100, gives 0.990703.
    EXPECT_FLOAT_EQ(fields[eAlgFieldID_AttackCoef].AsFloat(), 0.99070305f);
    EXPECT_FLOAT_EQ(fields[eAlgFieldID_ReleaseCoef].AsFloat(), 0.9998922f);
    EXPECT_FLOAT_EQ(fields[eAlgFieldID_SlowCoef].AsFloat(), 0.99989116f);
    // The curve's coefficients do not depend on the rate: this is the value expected at 48 kHz
    // too.
    EXPECT_FLOAT_EQ(fields[eAlgFieldID_CurveC0].AsFloat(), -0.113959685f);

    // Fastest settings, curve 0 with m = 1.
    Init(48000.0f);
    Set("Atk", 0.0);
    Set("Rls", 0.0);
    Set("Ratio", 0.0);
    fields = Generate();
    EXPECT_FLOAT_EQ(fields[eAlgFieldID_AttackCoef].AsFloat(), 0.95f);
    EXPECT_FLOAT_EQ(fields[eAlgFieldID_ReleaseCoef].AsFloat(), 0.9991f);
    // The curve's coefficient is a sum of two terms, written out apart; C3 below is built the same
    // way.
    EXPECT_FLOAT_EQ(fields[eAlgFieldID_CurveC0].AsFloat(), -0.043988492f - 0.05987816f);
    EXPECT_FLOAT_EQ(fields[eAlgFieldID_CurveC3].AsFloat(), -1.112896f + 0.71746075f);
    EXPECT_EQ(fields[eAlgFieldID_Threshold].AsFloat(), -30.0f);

    // Curve 7 sends its attack per sample, whatever the rate.
    for (float rate : {44100.0f, 96000.0f})
    {
        Init(rate);
        // The top of Ratio's range is step 7 of 0 to 7, which selects the last curve.
        Set("Ratio", 1.0);
        Set("Atk", 1.0);
        fields = Generate();
        // The same figure at both rates shows that no conversion takes place; on this curve the
        // attack lasts longer in seconds at a lower rate.
        EXPECT_FLOAT_EQ(fields[eAlgFieldID_AttackCoef].AsFloat(), 0.999f);
        EXPECT_EQ(fields[eAlgFieldID_Threshold].AsFloat(), -30.0f);
    }

    // Curve 5 is the slow one; UK shortens its release.
    Init(96000.0f);
    // Step 5 of 7. Ratio is normalised, so a curve number n is set as n / 7.
    Set("Ratio", 5.0 / 7.0);
    Set("Rls", 1.0);
    Set("UK", 1.0);
    fields = Generate();
    EXPECT_NEAR(fields[eAlgFieldID_SlowCoef].AsFloat(), 0.99999f, 2e-6);
    const float releaseBase = 0.99999714f * 0.99991f;
    // The base is per sample at 48 kHz. At 96 kHz there are twice as many samples, so each takes
    // the square root: about 0.999907 becomes 0.999954.
    EXPECT_NEAR(fields[eAlgFieldID_ReleaseCoef].AsFloat(), std::pow(releaseBase, 0.5f), 2e-6);
    EXPECT_EQ(fields[eAlgFieldID_UK].AsFloat(), 1.0f);
    EXPECT_EQ(fields[eAlgFieldID_Rls].AsFloat(), 1.0f);
    EXPECT_EQ(fields[eAlgFieldID_Ratio].AsFloat(), float(5.0 / 7.0));
}

TEST_F(ParametersTest, ResetFieldDataInitialisesWholeRecordsOnly)
{
    constexpr size_t kRecord = sizeof(SDemoGain_Alg_State);
    // Three records and five bytes over, filled with a pattern that shows which bytes were
    // written.
    std::vector<unsigned char> memory(3 * kRecord + 5, 0xAB);
    EXPECT_EQ(mEffect->ResetFieldData(eAlgFieldID_State, memory.data(), uint32_t(memory.size())),
              AAX_SUCCESS);
    SDemoGain_Alg_State expected{};
    // Built with the rate SetUp gives the controller, since the reset takes its rate from there.
    DemoGain_InitAlgState(expected, 48000.0f);
    for (size_t record = 0; record < 3; ++record)
        EXPECT_EQ(std::memcmp(memory.data() + record * kRecord, &expected, kRecord), 0) << record;
    // Bytes that do not make up a whole record belong to no state and must stay as they were.
    for (size_t tail = 3 * kRecord; tail < memory.size(); ++tail)
        EXPECT_EQ(memory[tail], 0xAB);

    // One byte short of a record: no record fits, so nothing is written, and that is no error.
    std::vector<unsigned char> short1(kRecord - 1, 0xCD);
    EXPECT_EQ(mEffect->ResetFieldData(eAlgFieldID_State, short1.data(), uint32_t(short1.size())),
              AAX_SUCCESS);
    EXPECT_EQ(short1, std::vector<unsigned char>(kRecord - 1, 0xCD));

    // The state is the only field with private memory to reset; a data port such as Mix is
    // refused.
    EXPECT_EQ(mEffect->ResetFieldData(eAlgFieldID_Mix, memory.data(), uint32_t(memory.size())),
              AAX_ERROR_INVALID_FIELD_INDEX);
    // A null pointer is an error only when there are bytes to write; with a size of 0 the next
    // call succeeds.
    EXPECT_EQ(mEffect->ResetFieldData(eAlgFieldID_State, nullptr, uint32_t(kRecord)), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(mEffect->ResetFieldData(eAlgFieldID_State, nullptr, 0), AAX_SUCCESS);

    // The sample rate is read from the host at each reset.
    mController.mSampleRate = 44100.0f;
    SDemoGain_Alg_State at44{};
    // No new Initialize is needed after the change of rate.
    ASSERT_EQ(mEffect->ResetFieldData(eAlgFieldID_State, &at44, sizeof at44), AAX_SUCCESS);
    EXPECT_NEAR(at44.m_fDCCoefL, 0.996f, 1e-6);
}

// The rates the description names are the rates the reset takes: at any other one no coefficient of
// the record would mean what it says, so the reset refuses and leaves the records as they are.
TEST_F(ParametersTest, ResetFieldDataRefusesRatesOutsideTheDescribedRange)
{
    // runs tells whether a reset at this rate must succeed; both limits themselves are allowed.
    struct Rate
    {
        float hz;
        bool runs;
    };
    // 249.99998f and 1000000.06f are the floats next to the limits 250 and 1000000 on the outer
    // side, so the limits must be compared without any tolerance. NaN fails every ordered
    // comparison, so the check must be one that NaN cannot slip past.
    const Rate rates[] = {{250.0f, true},       {1000000.0f, true}, {8000.0f, true}, {249.99998f, false},
                          {1000000.06f, false}, {200.0f, false},    {5e9f, false},   {0.0f, false},
                          {-48000.0f, false},   {INFINITY, false},  {NAN, false},    {1e-30f, false}};
    for (const Rate& rate : rates)
    {
        SCOPED_TRACE(rate.hz);
        mController.mSampleRate = rate.hz;
        std::vector<unsigned char> memory(sizeof(SDemoGain_Alg_State), 0xAB);
        const AAX_Result result =
            mEffect->ResetFieldData(eAlgFieldID_State, memory.data(), uint32_t(memory.size()));
        if (rate.runs)
        {
            EXPECT_EQ(result, AAX_SUCCESS);
            SDemoGain_Alg_State record;
            // Copied into a real record because a vector of bytes does not itself hold an object
            // of that type.
            std::memcpy(&record, memory.data(), sizeof record);
            // Looks at the record as a row of floats. A member of another type added to the state
            // would need its own check here.
            const float* const fields = reinterpret_cast<const float*>(&record);
            for (size_t i = 0; i < sizeof record / sizeof(float); ++i)
                EXPECT_TRUE(std::isfinite(fields[i])) << "state float " << i;
            // Every recursion of the record still moves.
            EXPECT_LT(record.m_fClipRelease, 1.0f);
            EXPECT_LT(record.m_fDCCoefL, 1.0f);
        }
        else
        {
            EXPECT_EQ(result, AAX_ERROR_INVALID_ARGUMENT);
            // The rate is checked before the first byte is written, so a refused reset leaves no
            // record half done.
            EXPECT_EQ(memory, std::vector<unsigned char>(sizeof(SDemoGain_Alg_State), 0xAB));
        }
    }
}

// A packet whose builder fails is not posted, and is clean afterwards.
class FailingEffect : public AAX_CEffectParameters
{
protected:
    // One parameter, "X", drives one packet, which goes to field 3.
    AAX_Result EffectInit() override
    {
        mParameterManager.AddParameter(new AAX_CParameter<float>("X", AAX_CString("X"), 0.0f,
                                                                 AAX_CLinearTaperDelegate<float, 0>(),
                                                                 AAX_CNumberDisplayDelegate<float>()));
        mPacketDispatcher.RegisterBuilder("X", 3,
                                          [this](AAX_CPacket& ioPacket)
                                          {
                                              *ioPacket.GetPtr<float>() = 1.0f;
                                              // The first build fails after it has written its
                                              // value, so the dispatcher has to go by the result,
                                              // not by what the packet holds. Later builds
                                              // succeed.
                                              return ++mBuilds == 1 ? AAX_ERROR_INVALID_ARGUMENT
                                                                    : AAX_SUCCESS;
                                          });
        return AAX_SUCCESS;
    }

public:
    // Public so that the test can tell a build that was not posted from no build at all.
    int mBuilds = 0;
};

TEST(PacketDispatcher, FailedBuildIsNotPostedAndIsCleared)
{
    FakeController controller;
    FakeAutomation automation;
    FailingEffect effect;
    automation.mEffect = &effect;
    effect.Initialize(&controller, &automation);
    // The first build runs and fails, so nothing reaches the controller.
    effect.GenerateCoefficients();
    EXPECT_TRUE(controller.mPosts.empty());
    effect.GenerateCoefficients();
    // The count stays at 1 through the second run: a failed packet is not tried again until its
    // parameter is set.
    EXPECT_EQ(effect.mBuilds, 1) << "the failed packet was left clean";
    // Setting the parameter renews the packet; the second build succeeds and gives the single
    // post.
    effect.UpdateParameterNormalizedValue("X", 0.5, AAX_eUpdateSource_Automation);
    effect.GenerateCoefficients();
    ASSERT_EQ(controller.mPosts.size(), 1u);
    EXPECT_EQ(controller.mPosts[0].mField, 3);
}
} // namespace
