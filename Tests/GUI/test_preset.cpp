// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The two preset buttons: copy writes the parameter set to the pasteboard as five lines of text,
// paste reads such a text back and sets every parameter from it, or refuses it whole.
#include "OpenEditorFixture.h"

#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace grolt::test
{
namespace
{
std::vector<std::string> Lines(const std::string& inText)
{
    std::vector<std::string> lines;
    std::istringstream stream(inText);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The thirteen parameters in the order the text holds them, and a value of each that is not its
// default.
struct Field
{
    const char* id;
    double value;
};
const Field kFields[] = {
    {"Gain", 0.8}, {"Volume", 0.25}, {"HP", 1.0},     {"Band", 1.0},        {"Atk", 0.123},
    {"Rls", 0.9},  {"UK", 1.0},      {"Hot", 0.6},    {"Ratio", 3.0 / 7.0}, {"Mix", 0.35},
    {"ASw", 1.0},  {"HSw", 1.0},     {"LinkSw", 1.0},
};

// A text in the clipboard format with these words around thirteen values.
std::string PresetText(const std::string& inName, const std::string& inVersion,
                       const std::vector<std::string>& inValues, const std::string& inLabel = "x")
{
    std::string text = inName + " " + inVersion;
    for (size_t index = 0; index < inValues.size(); ++index)
        text += (index % 4 == 0 ? "\n" : " ") + inLabel + " " + inValues[index];
    return text;
}

const std::vector<std::string> kPastedValues = {"0.8", "0.25", "1",    "0", "0.123", "0.9", "1",
                                                "0.6", "0.5",  "0.35", "0", "1",     "1"};

// kPastedValues with one value replaced.
std::vector<std::string> WithValue(size_t inIndex, const std::string& inValue)
{
    std::vector<std::string> values = kPastedValues;
    values[inIndex] = inValue;
    return values;
}
} // namespace

class PresetButtons : public OpenEditorTest
{
protected:
    void Copy() { Click(View()->m_pCopyButton); }
    void Paste() { Click(View()->m_pPasteButton); }

    // The requests a paste of kPastedValues makes, in the order the text holds them.
    static Requests PastedRequests()
    {
        Requests requests;
        for (size_t index = 0; index < kPastedValues.size(); ++index)
            requests.emplace_back(kFields[index].id, double(std::stof(kPastedValues[index])));
        return requests;
    }
};

TEST_F(PresetButtons, CopyWritesFiveLinesOfTheCurrentValues)
{
    SetAutoGain(false);
    Copy();
    const std::string text = Clipboard();
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 5u) << text;
    EXPECT_EQ(lines[0], "Grolt-S 030001");
    EXPECT_EQ(lines[1], "Gain 0.5000000000 Volume 0.5000000000 HiPass 0.0000000000 Band 0.0000000000");
    // The parameter's value as it reads back in double precision: the float nearest 0.07.
    EXPECT_EQ(lines[2], "Attack 0.5000000000 Release 0.5000000000 UK 0.0000000000 Hottitude 0.0700000003");
    EXPECT_EQ(lines[3], "Ratio 0.5000000000 Mix 0.0000000000 Auto 0.0000000000 HarmSw 0.0000000000");
    EXPECT_EQ(lines[4], "LinkSw 0.0000000000");
    // Single line feeds, none after the last line, and no terminating zero.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(text.find('\0'), std::string::npos);

    EXPECT_EQ(ValueText(), "Preset to Clipboard");
    EXPECT_TRUE(Pending().empty());
}

TEST_F(PresetButtons, CopyReadsTheValuesAtThatMoment)
{
    for (const Field& field : kFields)
        SetParameter(field.id, field.value);
    View()->m_bAutoGainRequest = false;
    Copy();
    const std::vector<std::string> lines = Lines(Clipboard());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "Gain 0.8000000119 Volume 0.2500000000 HiPass 1.0000000000 Band 1.0000000000");
    EXPECT_EQ(lines[2], "Attack 0.1230000034 Release 0.8999999762 UK 1.0000000000 Hottitude 0.6000000238");
    EXPECT_EQ(lines[3], "Ratio 0.4285714328 Mix 0.3499999940 Auto 1.0000000000 HarmSw 1.0000000000");
    EXPECT_EQ(lines[4], "LinkSw 1.0000000000");
    // A copy changes nothing about the sound, so automatic gain has nothing to measure.
    EXPECT_FALSE(View()->m_bAutoGainRequest);
}

TEST_F(PresetButtons, CopyThenPasteRestoresAllThirteen)
{
    for (const Field& field : kFields)
        SetParameter(field.id, field.value);
    Copy();
    std::vector<double> copied;
    for (const Field& field : kFields)
    {
        copied.push_back(Value(field.id));
        SetParameter(field.id, field.value > 0.5 ? 0.0 : 1.0);
    }
    Paste();
    EXPECT_EQ(ValueText(), "Preset From Clipboard");
    ASSERT_EQ(Pending().size(), 13u);
    for (size_t index = 0; index < Pending().size(); ++index)
        EXPECT_EQ(Pending()[index].first, kFields[index].id);
    HostApplies();
    for (size_t index = 0; index < copied.size(); ++index)
        EXPECT_EQ(Value(kFields[index].id), copied[index]) << kFields[index].id;
}

// Texts a paste takes: the product name and the labels are not compared with anything, and
// anything after the thirteenth value is ignored.
struct AcceptedCase
{
    const char* name;
    std::string text;
};

class PasteAccepts : public PresetButtons, public ::testing::WithParamInterface<AcceptedCase>
{
};

TEST_P(PasteAccepts, PostsTheThirteenValuesInTextOrder)
{
    SetClipboard(GetParam().text);
    Paste();
    EXPECT_EQ(ValueText(), "Preset From Clipboard");
    EXPECT_EQ(Pending(), PastedRequests());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PasteAccepts,
    ::testing::Values(
        AcceptedCase{"OurOwn", PresetText("Grolt-S", "030001", kPastedValues)},
        AcceptedCase{"AnyNameAndLabels", PresetText("Whatever", "30001", kPastedValues, "label")},
        AcceptedCase{"LaterVersion", PresetText("Grolt-S", "040000", kPastedValues)},
        AcceptedCase{"OneLine",
                     "G 30001 a 0.8 b 0.25 c 1 d 0 e 0.123 f 0.9 g 1 h 0.6 i 0.5 j 0.35 k 0 l 1 m 1"},
        AcceptedCase{"ExtraFieldsAfter",
                     PresetText("Grolt-S", "030001", kPastedValues) + " More 0.7 and words"},
        AcceptedCase{"NameOf31", PresetText(std::string(31, 'n'), "030001", kPastedValues)},
        AcceptedCase{"NameOf32", PresetText(std::string(32, 'n'), "030001", kPastedValues)},
        AcceptedCase{"NameOf300", PresetText(std::string(300, 'n'), "030001", kPastedValues)},
        // A long name of digits: what is left of it past the field is not the version.
        AcceptedCase{"NameOfDigits", PresetText(std::string(100, '9'), "030001", kPastedValues)},
        // Data longer than the working buffer is cut; a preset at its start survives the cut.
        AcceptedCase{"LongTail",
                     PresetText("Grolt-S", "030001", kPastedValues) + " " + std::string(5000, 'z')}),
    [](const ::testing::TestParamInfo<AcceptedCase>& inInfo) { return inInfo.param.name; });

// Texts a paste refuses whole: no parameter changes.
class PasteRefuses : public PresetButtons, public ::testing::WithParamInterface<AcceptedCase>
{
};

TEST_P(PasteRefuses, PostsNothing)
{
    SetClipboard(GetParam().text);
    Paste();
    EXPECT_EQ(ValueText(), "Failed From Clipboard");
    EXPECT_TRUE(Pending().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PasteRefuses,
    ::testing::Values(
        AcceptedCase{"OlderVersion", PresetText("Grolt-S", "020000", kPastedValues)},
        AcceptedCase{"JustBelowTheVersion", PresetText("Grolt-S", "30000", kPastedValues)},
        AcceptedCase{"NoVersion", PresetText("Grolt-S", "version", kPastedValues)},
        AcceptedCase{"TwelveValues",
                     PresetText("Grolt-S", "030001",
                                std::vector<std::string>(kPastedValues.begin(), kPastedValues.end() - 1))},
        AcceptedCase{"AWordForAValue", PresetText("Grolt-S", "030001", WithValue(6, "loud"))},
        AcceptedCase{"NotANumber", PresetText("Grolt-S", "030001", WithValue(9, "nan"))},
        AcceptedCase{"NotANumberFirst", PresetText("Grolt-S", "030001", WithValue(0, "NaN"))},
        // Infinity in each spelling the number reader takes, and numbers past the float range,
        // which it reads as infinity: a parameter would clamp them to an end of its range.
        AcceptedCase{"Infinite", PresetText("Grolt-S", "030001", WithValue(10, "inf"))},
        AcceptedCase{"InfiniteFirst", PresetText("Grolt-S", "030001", WithValue(0, "INF"))},
        AcceptedCase{"InfiniteLast", PresetText("Grolt-S", "030001", WithValue(12, "Infinity"))},
        AcceptedCase{"PlusInfinite", PresetText("Grolt-S", "030001", WithValue(4, "+iNf"))},
        AcceptedCase{"MinusInfinite", PresetText("Grolt-S", "030001", WithValue(5, "-inf"))},
        AcceptedCase{"MinusInfinity", PresetText("Grolt-S", "030001", WithValue(8, "-INFINITY"))},
        AcceptedCase{"PastTheFloatRange", PresetText("Grolt-S", "030001", WithValue(1, "1e39"))},
        AcceptedCase{"PastTheFloatRangeBelow", PresetText("Grolt-S", "030001", WithValue(2, "-3.5e38"))},
        AcceptedCase{"LongDigitsPastTheRange",
                     PresetText("Grolt-S", "030001", WithValue(3, std::string("1").append(60, '0')))},
        AcceptedCase{"HexPastTheRange", PresetText("Grolt-S", "030001", WithValue(6, "0x1p200"))},
        AcceptedCase{"InfiniteEverywhere",
                     PresetText("Grolt-S", "030001", std::vector<std::string>(kPastedValues.size(), "inf"))},
        AcceptedCase{"InfiniteVersion", PresetText("Grolt-S", "inf", kPastedValues)},
        AcceptedCase{"VersionPastTheFloatRange", PresetText("Grolt-S", "1e40", kPastedValues)},
        AcceptedCase{"Empty", ""}, AcceptedCase{"Blank", " \n\t "},
        AcceptedCase{"OnlyAName", std::string(300, 'n')},
        // Cut to the working buffer, the values are gone.
        AcceptedCase{"NameLongerThanTheBuffer", PresetText(std::string(2000, 'n'), "030001", kPastedValues)}),
    [](const ::testing::TestParamInfo<AcceptedCase>& inInfo) { return inInfo.param.name; });

TEST_F(PresetButtons, APastedNotANumberLeavesEveryParameterAsItWas)
{
    HostSets("Mix", 0.35);
    HostSets("Gain", 0.2);
    SetClipboard(PresetText("Grolt-S", "030001", WithValue(9, "nan")));
    Paste();
    HostApplies();
    EXPECT_FLOAT_EQ(float(Value("Mix")), 0.35f);
    EXPECT_FLOAT_EQ(float(Value("Gain")), 0.2f);
    EXPECT_FLOAT_EQ(View()->m_pMixKnob->getValue(), 0.35f);
}

TEST_F(PresetButtons, PastedValuesArePostedAsRead)
{
    // Finite values out of range, up to the largest float, and the parameter keeps itself in range.
    const std::tuple<const char*, double, double> cases[] = {
        {"1.5", 1.5, 1.0},
        {"-2", -2.0, 0.0},
        {"1e30", double(1e30f), 1.0},
        {"-3.4028234e38", -double(std::numeric_limits<float>::max()), 0.0},
        {"0x1p-130", double(0x1p-130f), double(0x1p-130f)},
    };
    for (const auto& [text, posted, applied] : cases)
    {
        SCOPED_TRACE(text);
        HostSets("Gain", 0.5);
        SetClipboard(PresetText("Grolt-S", "030001", WithValue(0, text)));
        Paste();
        EXPECT_EQ(ValueText(), "Preset From Clipboard");
        ASSERT_FALSE(Pending().empty());
        EXPECT_EQ(Pending()[0], (Request{"Gain", posted}));
        HostApplies();
        EXPECT_EQ(Value("Gain"), applied);
    }
}

TEST_F(PresetButtons, AnEmptyPasteboardChangesNothing)
{
    Paste();
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(ValueText(), "---");
    EXPECT_FALSE(View()->m_bAutoGainRequest);
}

// A desktop clipboard behind the pasteboard, as the LV2 editor window's host installs it.
class PasteboardBackend : public PresetButtons
{
protected:
    void SetUp() override
    {
        PresetButtons::SetUp();
        ASSERT_EQ(ACFPasteboardAddBackend(&Changed, &Fetch, this), 0);
    }
    void TearDown() override
    {
        ACFPasteboardRemoveBackend(this);
        PresetButtons::TearDown();
    }

    static void Changed(void* inCtx) { static_cast<PasteboardBackend*>(inCtx)->mDesktop = Clipboard(); }
    static int32_t Fetch(void* inCtx)
    {
        auto* const self = static_cast<PasteboardBackend*>(inCtx);
        if (self->mUnreadable) return -1;
        if (self->mDesktop)
            SetClipboard(*self->mDesktop);
        else
            ACFPasteboardClear();
        return 0;
    }

    std::optional<std::string> mDesktop;
    bool mUnreadable = false;
};

TEST_F(PasteboardBackend, CopyReachesTheDesktopAndPasteReadsItBack)
{
    for (const Field& field : kFields)
        SetParameter(field.id, field.value);
    Copy();
    ASSERT_TRUE(mDesktop.has_value());
    EXPECT_EQ(Lines(*mDesktop).size(), 5u);
    EXPECT_EQ(*mDesktop, Clipboard());

    // Another program copies; the paste takes its text, not what the editor copied.
    mDesktop = PresetText("Other", "030001", kPastedValues);
    ACFPasteboardClear();
    Paste();
    EXPECT_EQ(ValueText(), "Preset From Clipboard");
    EXPECT_EQ(Pending(), PastedRequests());
}

TEST_F(PasteboardBackend, AnUnreadableClipboardFailsAndAnEmptyOneChangesNothing)
{
    SetClipboard(PresetText("Grolt-S", "030001", kPastedValues));
    mUnreadable = true;
    Paste();
    EXPECT_EQ(ValueText(), "Failed From Clipboard");
    EXPECT_TRUE(Pending().empty());

    mUnreadable = false;
    mDesktop.reset();
    Copy();
    mDesktop.reset();
    Paste();
    EXPECT_EQ(ValueText(), "Preset to Clipboard");
    EXPECT_TRUE(Pending().empty());
}

// A paste may change the sound, so with automatic gain on it asks for a measurement whether or
// not the text was taken, and even when there was none.
struct PasteRequestCase
{
    const char* name;
    bool autoGain;
    const char* clipboard; // null: empty pasteboard
    bool requests;
};

class PasteRequest : public PresetButtons, public ::testing::WithParamInterface<PasteRequestCase>
{
};

TEST_P(PasteRequest, RaisedWhenAutomaticGainIsOn)
{
    const PasteRequestCase& requestCase = GetParam();
    SetAutoGain(requestCase.autoGain);
    if (requestCase.clipboard) SetClipboard(requestCase.clipboard);
    Paste();
    EXPECT_EQ(View()->m_bAutoGainRequest, requestCase.requests);
}

const std::string kGoodText = PresetText("Grolt-S", "030001", kPastedValues);
const std::string kOldText = PresetText("Grolt-S", "020000", kPastedValues);

INSTANTIATE_TEST_SUITE_P(Pastes, PasteRequest,
                         ::testing::Values(PasteRequestCase{"AcceptedOn", true, kGoodText.c_str(), true},
                                           PasteRequestCase{"RefusedOn", true, kOldText.c_str(), true},
                                           PasteRequestCase{"EmptyOn", true, nullptr, true},
                                           PasteRequestCase{"AcceptedOff", false, kGoodText.c_str(), false},
                                           PasteRequestCase{"RefusedOff", false, kOldText.c_str(), false}),
                         [](const ::testing::TestParamInfo<PasteRequestCase>& inInfo)
                         { return inInfo.param.name; });

// A preset button acts only when it is released over itself.
TEST_F(PresetButtons, PressingAndReleasingOutsideDoesNothing)
{
    SetClipboard("left alone");
    for (DemoGain_KickButtonVST* const button : {View()->m_pCopyButton, View()->m_pPasteButton})
    {
        const VSTGUI::CPoint centre = Centre(button);
        const VSTGUI::CRect size = button->getViewSize();
        mWindow->press(centre.x, centre.y);
        mWindow->drag(size.right + 5, centre.y);
        mWindow->release(size.right + 5, centre.y);
    }
    EXPECT_EQ(Clipboard(), "left alone");
    EXPECT_EQ(ValueText(), "---");
    EXPECT_TRUE(Pending().empty());

    // The same with a preset on the pasteboard.
    SetClipboard(kGoodText);
    const VSTGUI::CPoint centre = Centre(View()->m_pPasteButton);
    mWindow->press(centre.x, centre.y);
    mWindow->release(centre.x, centre.y + 200);
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(ValueText(), "---");
}

// Only the button's report of 1 acts; the 0 that follows it does nothing.
TEST_F(PresetButtons, OnlyTheReleasedReportActs)
{
    SetClipboard(kGoodText);
    for (DemoGain_KickButtonVST* const button : {View()->m_pCopyButton, View()->m_pPasteButton})
        for (const float value : {0.0f, 0.5f})
        {
            UserSets(button, value);
            EXPECT_EQ(Clipboard(), kGoodText);
            EXPECT_TRUE(Pending().empty());
            EXPECT_EQ(ValueText(), "---");
        }
}
} // namespace grolt::test
