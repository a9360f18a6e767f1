// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "DemoGain_GUI_VST.h"

#include "AAX_IController.h"
#include "AAX_IEffectParameters.h"
#include "AAX_IHostServices.h"
#include "CFBundle.h"
#include "DemoGain_Defs.h"
#include "NSPasteboard.h"
#include "cfont.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

// ---------------------------------------------------------------------------------------------
// The face

VSTGUI::SharedPointer<VSTGUI::CBitmap> DemoGain_View::m_hPIBackground;
VSTGUI::SharedPointer<VSTGUI::CBitmap> DemoGain_View::m_hGain;
VSTGUI::SharedPointer<VSTGUI::CBitmap> DemoGain_View::m_hGR1On;
VSTGUI::SharedPointer<VSTGUI::CBitmap> DemoGain_View::m_hGR1Off;
VSTGUI::SharedPointer<VSTGUI::CBitmap> DemoGain_View::m_hSwitch;
VSTGUI::SharedPointer<VSTGUI::CBitmap> DemoGain_View::m_hRatio;
VSTGUI::SharedPointer<VSTGUI::CBitmap> DemoGain_View::m_hSwPr1;
VSTGUI::SharedPointer<VSTGUI::CBitmap> DemoGain_View::m_hSwPr2;

namespace
{
struct SDemoGain_ImageInfo
{
    VSTGUI::SharedPointer<VSTGUI::CBitmap>* mHolder;
    const char* mFileName;
};

// In loading order. The meters' "on" picture is the file named _off and their "off" picture
// the file named _on; the pictures are drawn that way round.
const SDemoGain_ImageInfo kDemoGain_Images[] = {
    {&DemoGain_View::m_hPIBackground, "Grolt_simple_sfondo.png"},
    {&DemoGain_View::m_hGain, "Grolt_simple_knob.png"},
    {&DemoGain_View::m_hGR1On, "Grolt_GRmeter_off.png"},
    {&DemoGain_View::m_hGR1Off, "Grolt_GRmeter_on.png"},
    {&DemoGain_View::m_hSwitch, "Grolt_simple_switch.png"},
    {&DemoGain_View::m_hRatio, "Grolt_simple_ratio.png"},
    {&DemoGain_View::m_hSwPr1, "Grolt_PresetPulsCopy.png"},
    {&DemoGain_View::m_hSwPr2, "Grolt_PresetPulsPaste.png"},
};

VSTGUI::CRect boxRect(const SDemoGain_Box& inBox)
{
    return VSTGUI::CRect(inBox.mLeft, inBox.mTop, inBox.mRight, inBox.mBottom);
}

struct SDemoGain_LabelInfo
{
    VSTGUI::CTextLabel* DemoGain_View::*mMember;
    char (DemoGain_View::*mText)[DemoGain_View::kTextSize];
    const char* mInitialText;
    VSTGUI::CRect mRect;
    const VSTGUI::CFontRef* mFont;
    VSTGUI::CColor mFontColor;
    // Back and frame alike.
    VSTGUI::CColor mBackColor;
    VSTGUI::CHoriTxtAlign mAlign;
};

// In creation order; both come before every control, so every control draws above them.
const SDemoGain_LabelInfo kDemoGain_Labels[] = {
    {&DemoGain_View::m_pStripLabel, &DemoGain_View::m_szStripText, "", boxRect(DemoGain_Layout::kStripLabel),
     &VSTGUI::kNormalFontVerySmall, VSTGUI::CColor(40, 40, 40, 255), VSTGUI::CColor(4, 18, 38, 255),
     VSTGUI::kRightText},
    {&DemoGain_View::m_pValueDisplay, &DemoGain_View::m_szValueText, "---",
     boxRect(DemoGain_Layout::kValueDisplay), &VSTGUI::kNormalFont, VSTGUI::CColor(230, 230, 230, 255),
     VSTGUI::kBlackCColor, VSTGUI::kLeftText},
};

using DemoGain_Layout::kButtonFrames;
using DemoGain_Layout::kKnobFrames;
using DemoGain_Layout::kMeterLeds;
using DemoGain_Layout::kRatioPositions;
constexpr int32_t kButtonStyle = 0;
constexpr int32_t kMeterStyle = VSTGUI::kHorizontal;

template <class... TLambdas> struct Overloaded : TLambdas...
{
    using TLambdas::operator()...;
};
template <class... TLambdas> Overloaded(TLambdas...) -> Overloaded<TLambdas...>;
} // namespace

using SInfo = SDemoGain_ControlInfo;
const SDemoGain_ControlInfo kDemoGain_Controls[kDemoGain_NumControls] = {
    // member, tag, identifier, shows its parameter, place, image, off image, frames, count, style
    {SInfo::Knob(&DemoGain_View::m_pGainKnob), 3, cDemoGain_GainID, true, DemoGain_Layout::kGainKnob,
     &DemoGain_View::m_hGain, nullptr, kKnobFrames, 0, 0},
    {SInfo::Knob(&DemoGain_View::m_pVolumeKnob), 12, cDemoGain_VolumeID, true, DemoGain_Layout::kVolumeKnob,
     &DemoGain_View::m_hGain, nullptr, kKnobFrames, 0, 0},
    {SInfo::Knob(&DemoGain_View::m_pAttackKnob), 6, cDemoGain_AtkID, true, DemoGain_Layout::kAttackKnob,
     &DemoGain_View::m_hGain, nullptr, kKnobFrames, 0, 0},
    {SInfo::Knob(&DemoGain_View::m_pReleaseKnob), 7, cDemoGain_RlsID, true, DemoGain_Layout::kReleaseKnob,
     &DemoGain_View::m_hGain, nullptr, kKnobFrames, 0, 0},
    {SInfo::Knob(&DemoGain_View::m_pHotKnob), 13, cDemoGain_HotID, true, DemoGain_Layout::kHotKnob,
     &DemoGain_View::m_hGain, nullptr, kKnobFrames, 0, 0},
    {SInfo::Knob(&DemoGain_View::m_pMixKnob), 15, cDemoGain_MixID, true, DemoGain_Layout::kMixKnob,
     &DemoGain_View::m_hGain, nullptr, kKnobFrames, 0, 0},
    {SInfo::OnOffButton(&DemoGain_View::m_pHPButton), 4, cDemoGain_HPID, true, DemoGain_Layout::kHPButton,
     &DemoGain_View::m_hSwitch, nullptr, kButtonFrames, 0, kButtonStyle},
    {SInfo::OnOffButton(&DemoGain_View::m_pBandButton), 5, cDemoGain_BandID, true,
     DemoGain_Layout::kBandButton, &DemoGain_View::m_hSwitch, nullptr, kButtonFrames, 0, kButtonStyle},
    {SInfo::OnOffButton(&DemoGain_View::m_pUKButton), 8, cDemoGain_UKID, true, DemoGain_Layout::kUKButton,
     &DemoGain_View::m_hSwitch, nullptr, kButtonFrames, 0, kButtonStyle},
    {SInfo::OnOffButton(&DemoGain_View::m_pAutoGainButton), 9, cDemoGain_ASwID, true,
     DemoGain_Layout::kAutoGainButton, &DemoGain_View::m_hSwitch, nullptr, kButtonFrames, 0, kButtonStyle},
    {SInfo::OnOffButton(&DemoGain_View::m_pLinkButton), 10, cDemoGain_LinkSwID, true,
     DemoGain_Layout::kLinkButton, &DemoGain_View::m_hSwitch, nullptr, kButtonFrames, 0, kButtonStyle},
    {SInfo::OnOffButton(&DemoGain_View::m_pHarmButton), 11, cDemoGain_HSwID, true,
     DemoGain_Layout::kHarmButton, &DemoGain_View::m_hSwitch, nullptr, kButtonFrames, 0, kButtonStyle},
    {SInfo::Switch(&DemoGain_View::m_pRatioSwitch), 14, cDemoGain_RatioID, true,
     DemoGain_Layout::kRatioSwitch, &DemoGain_View::m_hRatio, nullptr, kRatioPositions, kRatioPositions, 0},
    {SInfo::KickButton(&DemoGain_View::m_pCopyButton), 18, cDemoGain_CopyPresetID, false,
     DemoGain_Layout::kCopyButton, &DemoGain_View::m_hSwPr1, nullptr, kButtonFrames, 0, 0},
    {SInfo::KickButton(&DemoGain_View::m_pPasteButton), 19, cDemoGain_PastePresetID, false,
     DemoGain_Layout::kPasteButton, &DemoGain_View::m_hSwPr2, nullptr, kButtonFrames, 0, 0},
    {SInfo::Meter(&DemoGain_View::m_pGRMeterL), -1, "METERGR1", false, DemoGain_Layout::kGRMeterL,
     &DemoGain_View::m_hGR1On, &DemoGain_View::m_hGR1Off, 1, kMeterLeds, kMeterStyle},
    {SInfo::Meter(&DemoGain_View::m_pGRMeterR), -1, "METERGR2", false, DemoGain_Layout::kGRMeterR,
     &DemoGain_View::m_hGR1On, &DemoGain_View::m_hGR1Off, 1, kMeterLeds, kMeterStyle},
};

void DemoGain_View::LoadViewResources()
{
    for (const SDemoGain_ImageInfo& image : kDemoGain_Images)
        if (!*image.mHolder)
            *image.mHolder = new VSTGUI::CBitmap(VSTGUI::CResourceDescription(image.mFileName));
}

const SDemoGain_ControlInfo* DemoGain_View::FindParameterControl(AAX_CParamID inParamID)
{
    if (!inParamID) return nullptr;
    for (const SDemoGain_ControlInfo& info : kDemoGain_Controls)
        if (info.mShowsParameter && std::strcmp(info.mParamID, inParamID) == 0) return &info;
    return nullptr;
}

const SDemoGain_ControlInfo* DemoGain_View::FindTaggedControl(int32_t inTag)
{
    if (inTag < 0) return nullptr;
    for (const SDemoGain_ControlInfo& info : kDemoGain_Controls)
        if (info.mTag == inTag) return &info;
    return nullptr;
}

VSTGUI::CControl* DemoGain_View::GetControl(const SDemoGain_ControlInfo& inInfo) const
{
    return std::visit([this](auto inMember) -> VSTGUI::CControl* { return this->*inMember; }, inInfo.mMember);
}

DemoGain_View::DemoGain_View(void* inSystemWindow, AAX_IEffectParameters* inParameters,
                             VSTGUI::VSTGUIEditorInterface* inEditor, AAX_IViewContainer* inViewContainer)
    : VSTGUI_ContentView(inSystemWindow, inParameters, inEditor), m_pViewContainer(inViewContainer)
{
    VSTGUI::CBitmap* const background = m_hPIBackground;
    setSize(background ? background->getWidth() : 0., background ? background->getHeight() : 0.);
    setBackground(background);
    AAX_IController* const controller = inParameters ? inParameters->Controller() : nullptr;
    AAX_EStemFormat stem = AAX_eStemFormat_Stereo;
    m_bMono =
        controller && controller->GetInputStemFormat(&stem) == AAX_SUCCESS && stem == AAX_eStemFormat_Mono;
    // The automatic-volume state starts cleared by its initialisers.
    buildLabels();
    buildControls();
    if (m_bMono && m_pLinkButton) m_pLinkButton->setInert(true);
}

void DemoGain_View::buildLabels()
{
    for (const SDemoGain_LabelInfo& info : kDemoGain_Labels)
    {
        char* const text = this->*info.mText;
        std::strncpy(text, info.mInitialText, kTextSize - 1);
        text[kTextSize - 1] = '\0';
        auto* label = new VSTGUI::CTextLabel(info.mRect, text, nullptr, 0);
        label->setFont(*info.mFont);
        label->setFontColor(info.mFontColor);
        label->setBackColor(info.mBackColor);
        label->setFrameColor(info.mBackColor);
        label->setHoriAlign(info.mAlign);
        this->*info.mMember = label;
        addView(label);
    }
}

void DemoGain_View::buildControls()
{
    AAX_IEffectParameters* const parameters = getParameters();
    for (const SDemoGain_ControlInfo& info : kDemoGain_Controls)
    {
        VSTGUI::CBitmap* const image = info.mImage ? info.mImage->get() : nullptr;
        const VSTGUI::CCoord width = image ? image->getWidth() : 0.;
        const VSTGUI::CCoord frameHeight = image && info.mFrames > 0 ? image->getHeight() / info.mFrames : 0.;
        const VSTGUI::CCoord left = info.mPlace.mX;
        const VSTGUI::CCoord top = info.mPlace.mY;
        const VSTGUI::CRect size(left, top, left + width, top + frameHeight);
        const VSTGUI::CPoint origin(0., 0.);

        auto bind = [&](auto* inControl)
        {
            inControl->SetViewContainer(m_pViewContainer);
            inControl->SetParamID(info.mParamID);
            return inControl;
        };
        VSTGUI::CControl* const control = std::visit(
            Overloaded{
                [&](SInfo::Knob inMember) -> VSTGUI::CControl*
                {
                    // A knob's offset is its own corner; the toolkit does not use it.
                    return this->*inMember = bind(new DemoGain_AnimKnobVST(
                               size, this, info.mTag, info.mFrames, frameHeight, image, size.getTopLeft()));
                },
                [&](SInfo::OnOffButton inMember) -> VSTGUI::CControl* {
                    return this->*inMember =
                               bind(new DemoGain_OnOffButtonVST(size, this, info.mTag, image, info.mStyle));
                },
                [&](SInfo::Switch inMember) -> VSTGUI::CControl*
                {
                    return this->*inMember = bind(new DemoGain_SwitchHorVST(
                               size, this, info.mTag, info.mFrames, frameHeight, info.mCount, image, origin));
                },
                [&](SInfo::KickButton inMember) -> VSTGUI::CControl*
                {
                    return this->*inMember = bind(
                               new DemoGain_KickButtonVST(size, this, info.mTag, frameHeight, image, origin));
                },
                [&](SInfo::Meter inMember) -> VSTGUI::CControl*
                {
                    VSTGUI::CBitmap* const offImage = info.mOffImage ? info.mOffImage->get() : nullptr;
                    return this->*inMember =
                               bind(new DemoGain_VuMeterVST(size, image, offImage, info.mCount, info.mStyle));
                },
            },
            info.mMember);

        // Meters get no listener, range or default: nothing edits them.
        if (!std::holds_alternative<SInfo::Meter>(info.mMember))
        {
            control->setMin(0.f);
            control->setMax(1.f);
            if (parameters)
            {
                // Identifiers without a parameter leave the preset 0.
                double defaultValue = 0.0;
                parameters->GetParameterDefaultNormalizedValue(info.mParamID, &defaultValue);
                control->setDefaultValue(static_cast<float>(defaultValue));
            }
        }
        addView(control);
    }
}

// ---------------------------------------------------------------------------------------------
// Edits on the face

namespace
{
constexpr int32_t kGainTag = 3;
constexpr int32_t kCopyTag = 18;
constexpr int32_t kPasteTag = 19;

// How an edit shows in the value display: the control's name alone, or with its value as a
// percentage (v x 100) or on a -100 ... 100 scale (v x 200 - 100). The products are single
// precision except the Volume's, which is double.
enum class EDemoGain_ValueText
{
    kName,
    kPercent,
    kBipolar,
    kBipolarDouble
};

struct SDemoGain_EditInfo
{
    int32_t mTag;
    const char* mParamID;
    // Whether the edit changes the sound in a way automatic gain answers with a measurement.
    bool mRequestsAutoGain;
    const char* mName;
    EDemoGain_ValueText mText;
};

// Volume, automatic gain, stereo link and the harmonics switch leave the level match alone.
const SDemoGain_EditInfo kDemoGain_Edits[] = {
    {3, cDemoGain_GainID, true, "Gain", EDemoGain_ValueText::kBipolar},
    {4, cDemoGain_HPID, true, "Hi Pass", EDemoGain_ValueText::kName},
    {5, cDemoGain_BandID, true, "Band Pass", EDemoGain_ValueText::kName},
    {6, cDemoGain_AtkID, true, "Attack", EDemoGain_ValueText::kPercent},
    {7, cDemoGain_RlsID, true, "Release", EDemoGain_ValueText::kPercent},
    {8, cDemoGain_UKID, true, "UK Mode", EDemoGain_ValueText::kName},
    {9, cDemoGain_ASwID, false, "Auto Gain", EDemoGain_ValueText::kName},
    {10, cDemoGain_LinkSwID, false, "Stereo Link", EDemoGain_ValueText::kName},
    {11, cDemoGain_HSwID, false, "Harmonic select", EDemoGain_ValueText::kName},
    {12, cDemoGain_VolumeID, false, "Volume", EDemoGain_ValueText::kBipolarDouble},
    {13, cDemoGain_HotID, true, "Hottitude", EDemoGain_ValueText::kPercent},
    {14, cDemoGain_RatioID, true, "Ratio", EDemoGain_ValueText::kName},
    {15, cDemoGain_MixID, true, "Mix", EDemoGain_ValueText::kPercent},
};

const SDemoGain_EditInfo* FindEdit(int32_t inTag)
{
    for (const SDemoGain_EditInfo& edit : kDemoGain_Edits)
        if (edit.mTag == inTag) return &edit;
    return nullptr;
}

// The preset text: after the header line, four lines of label and value pairs in this order.
// Reading skips the labels, so only their places count; the HP label is our own word.
struct SDemoGain_PresetField
{
    const char* mLabel;
    const char* mParamID;
    bool mStartsLine;
};

constexpr int32_t kPresetFields = 13;
const SDemoGain_PresetField kDemoGain_PresetFields[kPresetFields] = {
    {"Gain", cDemoGain_GainID, true},     {"Volume", cDemoGain_VolumeID, false},
    {"HiPass", cDemoGain_HPID, false},    {"Band", cDemoGain_BandID, false},
    {"Attack", cDemoGain_AtkID, true},    {"Release", cDemoGain_RlsID, false},
    {"UK", cDemoGain_UKID, false},        {"Hottitude", cDemoGain_HotID, false},
    {"Ratio", cDemoGain_RatioID, true},   {"Mix", cDemoGain_MixID, false},
    {"Auto", cDemoGain_ASwID, false},     {"HarmSw", cDemoGain_HSwID, false},
    {"LinkSw", cDemoGain_LinkSwID, true},
};

// Appends to a zero-terminated text of at most inCapacity - 1 characters; what does not fit is
// dropped.
__attribute__((format(printf, 4, 5))) void AppendText(char* ioText, int32_t inCapacity, int32_t& ioLength,
                                                      const char* inFormat, ...)
{
    if (ioLength >= inCapacity - 1) return;
    va_list args;
    va_start(args, inFormat);
    const int written =
        std::vsnprintf(ioText + ioLength, static_cast<size_t>(inCapacity - ioLength), inFormat, args);
    va_end(args);
    if (written < 0) return;
    ioLength = written < inCapacity - 1 - ioLength ? ioLength + written : inCapacity - 1;
}

// Reads a preset text: a product name (not compared with anything), a version of at least
// kPresetMinVersion, and thirteen label and value pairs; anything after them is ignored. A value
// that is not a number refuses the whole text, so a preset is taken whole or not at all. So does
// one that is not finite ("inf", "-Infinity", or digits past the float range, which read as
// infinity): a parameter would clamp it to an end of its range, and no copy ever writes one.
// Finite values out of 0 to 1 are posted as read; the parameters limit them.
bool ParsePresetText(const char* inText, float (&outValues)[kPresetFields])
{
    // The name field takes 31 characters; a longer first word is skipped to its end, so the rest
    // of it is not read as the version.
    char szProduct[32] = {};
    int nameEnd = 0;
    if (std::sscanf(inText, "%31s%n", szProduct, &nameEnd) != 1) return false;
    const char* rest = inText + nameEnd;
    while (*rest != '\0' && !std::isspace(static_cast<unsigned char>(*rest)))
        ++rest;

    float version = 0.0f;
    float values[kPresetFields] = {};
    const int converted =
        std::sscanf(rest,
                    "%f %*s %f %*s %f %*s %f %*s %f %*s %f %*s %f %*s %f %*s %f %*s %f %*s %f "
                    "%*s %f %*s %f %*s %f",
                    &version, &values[0], &values[1], &values[2], &values[3], &values[4], &values[5],
                    &values[6], &values[7], &values[8], &values[9], &values[10], &values[11], &values[12]);
    // The name and the fourteen numbers.
    if (1 + converted != 2 + kPresetFields || !std::isfinite(version) ||
        !(version >= DemoGain_View::kPresetMinVersion))
        return false;
    for (const float value : values)
        if (!std::isfinite(value)) return false;
    std::copy(std::begin(values), std::end(values), std::begin(outValues));
    return true;
}
} // namespace

void DemoGain_View::controlBeginEdit(VSTGUI::CControl* inControl)
{
    AAX_IEffectParameters* const parameters = getParameters();
    if (!parameters || !inControl) return;
    // The preset buttons' identifiers name no parameter; touching them changes nothing.
    if (const SDemoGain_ControlInfo* info = FindTaggedControl(inControl->getTag()))
        parameters->TouchParameter(info->mParamID);
}

void DemoGain_View::controlEndEdit(VSTGUI::CControl* inControl)
{
    AAX_IEffectParameters* const parameters = getParameters();
    if (!parameters || !inControl) return;
    if (const SDemoGain_ControlInfo* info = FindTaggedControl(inControl->getTag()))
        parameters->ReleaseParameter(info->mParamID);
}

void DemoGain_View::valueChanged(VSTGUI::CControl* inControl)
{
    AAX_IEffectParameters* const parameters = getParameters();
    if (!parameters || !inControl) return;
    double autoGain = 0.0;
    const bool autoGainOn =
        parameters->GetParameterNormalizedValue(cDemoGain_ASwID, &autoGain) == AAX_SUCCESS && autoGain > 0.5;
    const int32_t tag = inControl->getTag();

    if (const SDemoGain_EditInfo* edit = FindEdit(tag))
    {
        const float value = inControl->getValue();
        parameters->SetParameterNormalizedValue(edit->mParamID, static_cast<double>(value));
        if (tag == kGainTag && autoGainOn) compensateVolume(parameters, value);
        if (edit->mRequestsAutoGain && autoGainOn) m_bAutoGainRequest = true;

        switch (edit->mText)
        {
        case EDemoGain_ValueText::kName:
            std::snprintf(m_szValueText, kTextSize, "%s", edit->mName);
            break;
        case EDemoGain_ValueText::kPercent:
            std::snprintf(m_szValueText, kTextSize, "%s %.2f", edit->mName,
                          static_cast<double>(value * 100.0f));
            break;
        case EDemoGain_ValueText::kBipolar:
            std::snprintf(m_szValueText, kTextSize, "%s %.2f", edit->mName,
                          static_cast<double>(value * 200.0f - 100.0f));
            break;
        case EDemoGain_ValueText::kBipolarDouble:
            std::snprintf(m_szValueText, kTextSize, "%s %.2f", edit->mName,
                          static_cast<double>(value) * 200.0 - 100.0);
            break;
        }
        showValueText();
        return;
    }

    // The kick buttons report 1 on a release inside them and 0 straight after; only the 1 acts.
    if (tag == kCopyTag)
    {
        if (inControl->getValue() > 0.5f) copyPreset(parameters);
        return;
    }
    if (tag == kPasteTag)
    {
        if (inControl->getValue() > 0.5f)
        {
            pastePreset(parameters);
            // Even a failed paste may have been meant to change the sound: measure again.
            if (autoGainOn) m_bAutoGainRequest = true;
        }
        return;
    }

    // A control the face does not have.
    AAX_CHostServices::HandleAssertFailure(__FILE__, __LINE__, "0", AAX_eAssertFlags_Log);
}

void DemoGain_View::showValueText()
{
    if (!m_pValueDisplay) return;
    m_pValueDisplay->setText(m_szValueText);
    m_pValueDisplay->invalid();
}

void DemoGain_View::compensateVolume(AAX_IEffectParameters* inParameters, float inGain)
{
    // The gain just posted is not applied yet, so this reads the value before the edit.
    double gain = 0.0;
    double volume = 0.0;
    inParameters->GetParameterNormalizedValue(cDemoGain_GainID, &gain);
    inParameters->GetParameterNormalizedValue(cDemoGain_VolumeID, &volume);
    m_bAutoGainRequest = true;
    // Only a rise is taken back at once, so the output never jumps up; a fall waits for the
    // measurement.
    const double rise = static_cast<double>(inGain) - gain;
    if (rise > 0.0)
        inParameters->SetParameterNormalizedValue(cDemoGain_VolumeID,
                                                  std::min(std::max(volume - rise, 0.0), 1.0));
}

void DemoGain_View::copyPreset(AAX_IEffectParameters* inParameters)
{
    char text[kPresetTextSize];
    int32_t length = 0;
    text[0] = '\0';
    AppendText(text, kPresetTextSize, length, "%s", kPresetHeader);
    for (const SDemoGain_PresetField& field : kDemoGain_PresetFields)
    {
        double value = 0.0;
        inParameters->GetParameterNormalizedValue(field.mParamID, &value);
        if (field.mStartsLine)
            AppendText(text, kPresetTextSize, length, "\n%s", field.mLabel);
        else
            AppendText(text, kPresetTextSize, length, " %s", field.mLabel);
        AppendText(text, kPresetTextSize, length, " %.10f", value);
    }

    NSPasteboard* const pasteboard = NSPasteboard::generalPasteboard();
    pasteboard->clearContents();
    NSData data;
    data.initWithBytes(text, static_cast<size_t>(length));
    pasteboard->setData(&data, NSPasteboardTypeString);

    std::snprintf(m_szValueText, kTextSize, "%s", "Preset to Clipboard");
    showValueText();
}

void DemoGain_View::pastePreset(AAX_IEffectParameters* inParameters)
{
    const NSData* const data = NSPasteboard::generalPasteboard()->dataForType(NSPasteboardTypeString);
    if (!data) return;
    char text[kPresetTextSize];
    const size_t length = std::min(data->length(), static_cast<size_t>(kPresetTextSize - 1));
    if (length > 0) std::memcpy(text, data->bytes(), length);
    text[length] = '\0';

    float values[kPresetFields] = {};
    if (ParsePresetText(text, values))
    {
        // As read: the parameters keep their values in range themselves.
        for (int32_t index = 0; index < kPresetFields; ++index)
            inParameters->SetParameterNormalizedValue(kDemoGain_PresetFields[index].mParamID,
                                                      static_cast<double>(values[index]));
        std::snprintf(m_szValueText, kTextSize, "%s", "Preset From Clipboard");
    }
    else
        std::snprintf(m_szValueText, kTextSize, "%s", "Failed From Clipboard");
    showValueText();
}

// ---------------------------------------------------------------------------------------------
// Meters, automatic volume and highlight

namespace
{
// A window closes once this much time with input has passed.
constexpr int32_t kAutoGainWindowMs = 300;
// Input at or below this is silence: no time counts, and outputs below it count as this.
constexpr float kAutoGainSilence = 0.01f;
// Measurements in one series.
constexpr int32_t kAutoGainLastIndex = 4;

const VSTGUI::CColor kDemoGain_HighlightColors[] = {
    VSTGUI::CColor(200, 0, 0, 255),   // red
    VSTGUI::CColor(0, 0, 200, 255),   // blue
    VSTGUI::CColor(0, 200, 0, 255),   // green
    VSTGUI::CColor(200, 200, 0, 255), // yellow
};
constexpr VSTGUI::CColor kDemoGain_NoHighlightColor(100, 100, 100, 0);
constexpr int32_t kNumHighlightColors =
    static_cast<int32_t>(sizeof kDemoGain_HighlightColors / sizeof kDemoGain_HighlightColors[0]);

void ApplyHighlight(DemoGain_AnimKnobVST* inKnob, AAX_CBoolean inIsHighlighted, AAX_EHighlightColor inColor)
{
    if (!inKnob) return;
    if (inIsHighlighted)
    {
        // A colour we have no corona for keeps the one the knob has.
        const int32_t color = static_cast<int32_t>(inColor);
        if (color >= 0 && color < kNumHighlightColors)
            inKnob->setCoronaColor(kDemoGain_HighlightColors[color]);
        inKnob->setHighLite(true);
    }
    else
    {
        inKnob->setHighLite(false);
        inKnob->setCoronaColor(kDemoGain_NoHighlightColor);
    }
    inKnob->invalid();
}
} // namespace

float DemoGain_View::GainReductionDisplayValue(float inTap)
{
    const float m = inTap;
    const float p = 0.916367f * m * m * m * m * m + (2.1271815f * m - 2.0384471f * m * m * m);
    return 1.0f - p;
}

double DemoGain_View::AutoGainTarget(float inInputPeak, float inOutputPeak)
{
    float ratio = inInputPeak / (inOutputPeak > kAutoGainSilence ? inOutputPeak : kAutoGainSilence);
    // Written so that a ratio that is not a number ends at a limit too.
    ratio = 10.0f > ratio ? ratio : 10.0f;
    ratio = ratio > 0.1f ? ratio : 0.1f;
    // "Volume" spans -20 dB at 0 to +20 dB at 1, linear in dB.
    return (20.0 * static_cast<double>(std::log10(ratio)) + 20.0) * 0.025;
}

bool DemoGain_View::TimerWakeup()
{
    AAX_IEffectParameters* const parameters = getParameters();
    AAX_IController* const controller = parameters ? parameters->Controller() : nullptr;
    if (!controller) return true;
    const uint32_t ticks = getTicks();

    // A failed read leaves 0: no reduction, no level.
    auto readMeter = [controller](int32_t inTap)
    {
        float value = 0.0f;
        controller->GetCurrentMeterValue(cDemoGain_MeterID[inTap], &value);
        return value;
    };
    DemoGain_VuMeterVST* const meters[] = {m_pGRMeterL, m_pGRMeterR};
    // Mono has one reduction; both rows show it.
    const float left = readMeter(0);
    const float reductions[] = {left, m_bMono ? left : readMeter(1)};
    for (int32_t row = 0; row < 2; ++row)
    {
        if (!meters[row]) continue;
        meters[row]->setValue(GainReductionDisplayValue(reductions[row]));
        // Only a meter whose LEDs change is drawn again: an editor open in silence or under a
        // steady reduction then costs the host no drawing at all.
        if (meters[row]->needsRedraw()) meters[row]->invalid();
    }
    const float input = readMeter(2);
    const float output = readMeter(3);

    measureAutoGain(parameters, ticks, input, output);
    rampVolume(parameters);
    return true;
}

void DemoGain_View::measureAutoGain(AAX_IEffectParameters* inParameters, uint32_t inTicks, float inInput,
                                    float inOutput)
{
    if (m_bAutoGainRequest)
    {
        // A new series; a ramp still running stops where it is.
        m_bAutoGainMeasuring = true;
        m_nAutoGainIndex = 0;
        m_bAutoGainSeries = false;
        m_nAutoGainElapsed = 0;
        m_bAutoGainRequest = false;
        m_fAutoGainInPeak = 0.0f;
        m_fAutoGainOutPeak = 0.0f;
        m_bVolumeRamp = false;
    }
    else if (!m_bAutoGainMeasuring)
        return;

    // Time counts only while there is input. The last counted tick is kept across series, so
    // the first window of a series closes as soon as input is there. The count saturates: a
    // clock far from the last counted tick must close the window, not wrap the count negative.
    if (m_fAutoGainInPeak > kAutoGainSilence)
    {
        const int64_t elapsed =
            static_cast<int64_t>(m_nAutoGainElapsed) + static_cast<int64_t>(inTicks - m_nAutoGainLastTicks);
        m_nAutoGainElapsed = elapsed < INT32_MAX ? static_cast<int32_t>(elapsed) : INT32_MAX;
        m_nAutoGainLastTicks = inTicks;
    }
    if (inInput > m_fAutoGainInPeak) m_fAutoGainInPeak = inInput;
    if (inOutput > m_fAutoGainOutPeak) m_fAutoGainOutPeak = inOutput;
    if (m_nAutoGainElapsed < kAutoGainWindowMs) return;

    if (m_bAutoGainSeries)
        ++m_nAutoGainIndex;
    else
    {
        m_nAutoGainIndex = 0;
        m_bAutoGainSeries = true;
    }
    const double target = AutoGainTarget(m_fAutoGainInPeak, m_fAutoGainOutPeak);
    double volume = 0.0;
    if (inParameters->GetParameterNormalizedValue(cDemoGain_VolumeID, &volume) != AAX_SUCCESS) volume = 0.0;
    m_dVolumeRampValue = volume;
    m_dAutoGainHistory[m_nAutoGainIndex] = target;
    // Each measurement moves the ramp to the mean of the series so far.
    double sum = 0.0;
    for (int32_t index = 0; index <= m_nAutoGainIndex; ++index)
        sum += m_dAutoGainHistory[index];
    m_dVolumeRampTarget = sum / static_cast<double>(m_nAutoGainIndex + 1);
    m_dVolumeRampStep = (m_dVolumeRampTarget - m_dVolumeRampValue) * 0.1;
    m_nVolumeRampDir = m_dVolumeRampStep > 0.0 ? 1 : 0;
    m_bVolumeRamp = true;
    m_nAutoGainElapsed = 0;
    m_fAutoGainInPeak = 0.0f;
    m_fAutoGainOutPeak = 0.0f;
    if (m_nAutoGainIndex >= kAutoGainLastIndex)
    {
        m_bAutoGainSeries = false;
        m_bAutoGainMeasuring = false;
    }
}

void DemoGain_View::rampVolume(AAX_IEffectParameters* inParameters)
{
    if (!m_bVolumeRamp) return;
    const double next = m_dVolumeRampValue + m_dVolumeRampStep;
    const bool upwards = m_nVolumeRampDir == 1;
    const double value = upwards ? std::min(m_dVolumeRampTarget, next) : std::max(m_dVolumeRampTarget, next);
    m_dVolumeRampValue = value;
    inParameters->SetParameterNormalizedValue(cDemoGain_VolumeID, value);
    if (upwards ? value >= m_dVolumeRampTarget : m_dVolumeRampTarget >= value) m_bVolumeRamp = false;
}

void DemoGain_View::highlitePeak(AAX_CBoolean inIsHighlighted, AAX_EHighlightColor inColor)
{
    ApplyHighlight(m_pGainKnob, inIsHighlighted, inColor);
}

void DemoGain_View::highliteDecay(AAX_CBoolean inIsHighlighted, AAX_EHighlightColor inColor)
{
    ApplyHighlight(m_pVolumeKnob, inIsHighlighted, inColor);
}

// ---------------------------------------------------------------------------------------------
// The editor object

AAX_IEffectGUI* AAX_CALLBACK DemoGain_GUI::Create()
{
    return new DemoGain_GUI();
}

void DemoGain_GUI::CreateViewContents()
{
    gBundleRef = CFBundleGetBundleWithIdentifier(CFSTR(kDemoGain_BundleID));
    // Without the bundle the images come out empty; the face is still built.
    AAX_ASSERT(gBundleRef);
    DemoGain_View::LoadViewResources();
}

void DemoGain_GUI::CreateEffectView(void* inSystemWindow)
{
    frame = new DemoGain_View(inSystemWindow, GetEffectParameters(), this, GetViewContainer());
}

AAX_Result DemoGain_GUI::ParameterUpdated(AAX_CParamID inParamID)
{
    auto* const view = dynamic_cast<DemoGain_View*>(frame);
    if (!view) return AAX_SUCCESS;
    const SDemoGain_ControlInfo* const info = DemoGain_View::FindParameterControl(inParamID);
    if (!info) return AAX_SUCCESS;
    AAX_IEffectParameters* const parameters = view->getParameters();
    VSTGUI::CControl* const control = view->GetControl(*info);
    if (!parameters || !control) return AAX_SUCCESS;
    double value = 0.0;
    if (parameters->GetParameterNormalizedValue(info->mParamID, &value) != AAX_SUCCESS) return AAX_SUCCESS;
    // Straight from the host: no listener hears of it, so it never goes back to the host.
    control->setValue(static_cast<float>(value));
    control->invalid();
    return AAX_SUCCESS;
}

AAX_Result DemoGain_GUI::SetControlHighlightInfo(AAX_CParamID inParamID, AAX_CBoolean inIsHighlighted,
                                                 AAX_EHighlightColor inColor)
{
    m_bHighlight = inIsHighlighted;
    m_eHighlightColor = inColor;
    auto* const view = dynamic_cast<DemoGain_View*>(frame);
    if (!view || !inParamID) return AAX_SUCCESS;
    if (std::strcmp(inParamID, cDemoGain_GainID) == 0)
        view->highlitePeak(inIsHighlighted, inColor);
    else if (std::strcmp(inParamID, cDemoGain_VolumeID) == 0)
        view->highliteDecay(inIsHighlighted, inColor);
    return AAX_SUCCESS;
}

AAX_Result DemoGain_GUI::TimerWakeup()
{
    if (auto* const view = dynamic_cast<DemoGain_View*>(frame)) view->TimerWakeup();
    return AAX_SUCCESS;
}
