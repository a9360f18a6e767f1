#include "DemoGain_GUI_VST.h"

#include "AAX_IEffectParameters.h"
#include "AAX_IHostServices.h"
#include "CFBundle.h"
#include "DemoGain_Defs.h"
#include "cfont.h"

#include <cstring>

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
    {&DemoGain_View::m_pStripLabel, &DemoGain_View::m_szStripText, "", VSTGUI::CRect(613, 367, 745, 382),
     &VSTGUI::kNormalFontVerySmall, VSTGUI::CColor(40, 40, 40, 255), VSTGUI::CColor(4, 18, 38, 255),
     VSTGUI::kRightText},
    {&DemoGain_View::m_pValueDisplay, &DemoGain_View::m_szValueText, "---", VSTGUI::CRect(10, 362, 150, 380),
     &VSTGUI::kNormalFont, VSTGUI::CColor(230, 230, 230, 255), VSTGUI::kBlackCColor, VSTGUI::kLeftText},
};

constexpr int32_t kKnobFrames = 131;
constexpr int32_t kButtonFrames = 2;
constexpr int32_t kRatioPositions = 8;
constexpr int32_t kMeterLeds = 16;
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
    // member, tag, identifier, shows its parameter, x, y, image, off image, frames, count, style
    {SInfo::Knob(&DemoGain_View::m_pGainKnob), 3, cDemoGain_GainID, true, 24, 56, &DemoGain_View::m_hGain,
     nullptr, kKnobFrames, 0, 0},
    {SInfo::Knob(&DemoGain_View::m_pVolumeKnob), 12, cDemoGain_VolumeID, true, 604, 56,
     &DemoGain_View::m_hGain, nullptr, kKnobFrames, 0, 0},
    {SInfo::Knob(&DemoGain_View::m_pAttackKnob), 6, cDemoGain_AtkID, true, 269, 56, &DemoGain_View::m_hGain,
     nullptr, kKnobFrames, 0, 0},
    {SInfo::Knob(&DemoGain_View::m_pReleaseKnob), 7, cDemoGain_RlsID, true, 409, 56, &DemoGain_View::m_hGain,
     nullptr, kKnobFrames, 0, 0},
    {SInfo::Knob(&DemoGain_View::m_pHotKnob), 13, cDemoGain_HotID, true, 24, 208, &DemoGain_View::m_hGain,
     nullptr, kKnobFrames, 0, 0},
    {SInfo::Knob(&DemoGain_View::m_pMixKnob), 15, cDemoGain_MixID, true, 604, 208, &DemoGain_View::m_hGain,
     nullptr, kKnobFrames, 0, 0},
    {SInfo::OnOffButton(&DemoGain_View::m_pHPButton), 4, cDemoGain_HPID, true, 161, 77,
     &DemoGain_View::m_hSwitch, nullptr, kButtonFrames, 0, kButtonStyle},
    {SInfo::OnOffButton(&DemoGain_View::m_pBandButton), 5, cDemoGain_BandID, true, 212, 77,
     &DemoGain_View::m_hSwitch, nullptr, kButtonFrames, 0, kButtonStyle},
    {SInfo::OnOffButton(&DemoGain_View::m_pUKButton), 8, cDemoGain_UKID, true, 549, 135,
     &DemoGain_View::m_hSwitch, nullptr, kButtonFrames, 0, kButtonStyle},
    {SInfo::OnOffButton(&DemoGain_View::m_pAutoGainButton), 9, cDemoGain_ASwID, true, 549, 72,
     &DemoGain_View::m_hSwitch, nullptr, kButtonFrames, 0, kButtonStyle},
    {SInfo::OnOffButton(&DemoGain_View::m_pLinkButton), 10, cDemoGain_LinkSwID, true, 549, 224,
     &DemoGain_View::m_hSwitch, nullptr, kButtonFrames, 0, kButtonStyle},
    {SInfo::OnOffButton(&DemoGain_View::m_pHarmButton), 11, cDemoGain_HSwID, true, 161, 132,
     &DemoGain_View::m_hSwitch, nullptr, kButtonFrames, 0, kButtonStyle},
    {SInfo::Switch(&DemoGain_View::m_pRatioSwitch), 14, cDemoGain_RatioID, true, 233, 233,
     &DemoGain_View::m_hRatio, nullptr, kRatioPositions, kRatioPositions, 0},
    {SInfo::KickButton(&DemoGain_View::m_pCopyButton), 18, "PR1K", false, 193, 361, &DemoGain_View::m_hSwPr1,
     nullptr, kButtonFrames, 0, 0},
    {SInfo::KickButton(&DemoGain_View::m_pPasteButton), 19, "PR2K", false, 323, 361, &DemoGain_View::m_hSwPr2,
     nullptr, kButtonFrames, 0, 0},
    {SInfo::Meter(&DemoGain_View::m_pGRMeterL), -1, "METERGR1", false, 180, 278, &DemoGain_View::m_hGR1On,
     &DemoGain_View::m_hGR1Off, 1, kMeterLeds, kMeterStyle},
    {SInfo::Meter(&DemoGain_View::m_pGRMeterR), -1, "METERGR2", false, 180, 303, &DemoGain_View::m_hGR1On,
     &DemoGain_View::m_hGR1Off, 1, kMeterLeds, kMeterStyle},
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
    // The automatic-volume state starts cleared by its initialisers.
    buildLabels();
    buildControls();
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
        const VSTGUI::CRect size(info.mX, info.mY, info.mX + width, info.mY + frameHeight);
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

// Listener, timer and highlight entries. For now the view acts on none of them: its controls
// show the host's values, and edits, ticks and highlights leave parameters and face alone.

void DemoGain_View::valueChanged(VSTGUI::CControl*) {}

void DemoGain_View::controlBeginEdit(VSTGUI::CControl*) {}

void DemoGain_View::controlEndEdit(VSTGUI::CControl*) {}

bool DemoGain_View::TimerWakeup()
{
    return true;
}

void DemoGain_View::highlitePeak(AAX_CBoolean, AAX_EHighlightColor) {}

void DemoGain_View::highliteDecay(AAX_CBoolean, AAX_EHighlightColor) {}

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
