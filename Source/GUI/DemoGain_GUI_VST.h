// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The editor: DemoGain_GUI, the object the host talks to, and DemoGain_View, the one face it
// shows. The face is described by two tables (labels and controls) in the .cpp; building the
// view, pushing host values into it and finding a control by tag or parameter all read them.
#pragma once

#include "AAX_CEffectGUI_VST.h"
#include "DemoGain_AnimKnobVST.h"
#include "DemoGain_KickButtonVST.h"
#include "DemoGain_Layout.h"
#include "DemoGain_OnOffButtonVST.h"
#include "DemoGain_SwitchHorVST.h"
#include "DemoGain_VuMeterVST.h"
#include "VSTGUI_ContentView.h"
#include "cbitmap.h"
#include "ctextlabel.h"

#include <cstdint>
#include <variant>

class AAX_IEffectParameters;
class AAX_IViewContainer;
struct SDemoGain_ControlInfo;

class DemoGain_GUI : public AAX_CEffectGUI_VST
{
public:
    DemoGain_GUI() = default;
    ~DemoGain_GUI() override = default;

    // Registered in the description as the editor's factory.
    static AAX_IEffectGUI* AAX_CALLBACK Create();

    AAX_Result TimerWakeup() override;
    // Shows the parameter's current normalized value on its control; identifiers without a
    // control (the master bypass among them) change nothing.
    AAX_Result ParameterUpdated(AAX_CParamID inParamID) override;
    AAX_Result SetControlHighlightInfo(AAX_CParamID inParamID, AAX_CBoolean inIsHighlighted,
                                       AAX_EHighlightColor inColor) override;

    // The last highlight the host asked for, whatever control it was for.
    uint8_t GetHighlight() const { return m_bHighlight; }
    AAX_EHighlightColor GetHighlightColor() const { return m_eHighlightColor; }

protected:
    // Finds the plug-in's bundle for the toolkit and loads the face's images.
    void CreateViewContents() override;
    void CreateEffectView(void* inSystemWindow) override;

private:
    uint8_t m_bHighlight = 0;
    AAX_EHighlightColor m_eHighlightColor = AAX_eHighlightColor_Red;
};

class DemoGain_View : public VSTGUI_ContentView, public VSTGUI::IControlListener
{
public:
    // Builds the whole face: sized to the background image, labels first, then the controls in
    // table order with their defaults read from the parameters. No control's value is set.
    DemoGain_View(void* inSystemWindow, AAX_IEffectParameters* inParameters,
                  VSTGUI::VSTGUIEditorInterface* inEditor, AAX_IViewContainer* inViewContainer);

    // The controls' edits.
    void valueChanged(VSTGUI::CControl* inControl) override;
    void controlBeginEdit(VSTGUI::CControl* inControl) override;
    void controlEndEdit(VSTGUI::CControl* inControl) override;

    // Per host timer tick: meters and automatic output volume. Always true.
    bool TimerWakeup();
    // The host's highlight on the Gain knob and on the Volume knob.
    void highlitePeak(AAX_CBoolean inIsHighlighted, AAX_EHighlightColor inColor);
    void highliteDecay(AAX_CBoolean inIsHighlighted, AAX_EHighlightColor inColor);

    // Loads every class-wide bitmap that is still empty, from the toolkit's resources.
    static void LoadViewResources();

    // Share of a gain-reduction meter's bar lit for a tap value (reduction in dB / 32): 1 without
    // reduction, about 0.499 at 8 dB, slightly below 0 at 32 dB (the meter clamps it).
    static float GainReductionDisplayValue(float inTap);
    // The normalized "Volume" that makes the output level match the input level, from the peaks
    // of one measurement window; 0.5 for equal levels, limited to 0 ... 1 (-20 ... +20 dB).
    static double AutoGainTarget(float inInputPeak, float inOutputPeak);

    // The preset text on the clipboard: its first line, and the room for building or reading it
    // (longer clipboard data is cut to this less one byte).
    static constexpr const char* kPresetHeader = "Grolt-S 030001";
    static constexpr float kPresetMinVersion = 30001.0f;
    static constexpr int32_t kPresetTextSize = 1024;

    // The row of the control bound to this parameter, or null (for the master bypass, the
    // preset buttons' identifiers, the meters' and unknown ones).
    static const SDemoGain_ControlInfo* FindParameterControl(AAX_CParamID inParamID);
    // The row of the control with this tag, or null.
    static const SDemoGain_ControlInfo* FindTaggedControl(int32_t inTag);
    // This view's control of a row; null when it was not built.
    VSTGUI::CControl* GetControl(const SDemoGain_ControlInfo& inInfo) const;

    // Class-wide images, loaded once and kept until the process ends.
    static VSTGUI::SharedPointer<VSTGUI::CBitmap> m_hPIBackground;
    static VSTGUI::SharedPointer<VSTGUI::CBitmap> m_hGain;
    static VSTGUI::SharedPointer<VSTGUI::CBitmap> m_hGR1On;
    static VSTGUI::SharedPointer<VSTGUI::CBitmap> m_hGR1Off;
    static VSTGUI::SharedPointer<VSTGUI::CBitmap> m_hSwitch;
    static VSTGUI::SharedPointer<VSTGUI::CBitmap> m_hRatio;
    static VSTGUI::SharedPointer<VSTGUI::CBitmap> m_hSwPr1;
    static VSTGUI::SharedPointer<VSTGUI::CBitmap> m_hSwPr2;

    // The children, owned by the frame.
    AAX_IViewContainer* m_pViewContainer = nullptr;
    DemoGain_AnimKnobVST* m_pGainKnob = nullptr;
    DemoGain_AnimKnobVST* m_pAttackKnob = nullptr;
    DemoGain_AnimKnobVST* m_pReleaseKnob = nullptr;
    DemoGain_AnimKnobVST* m_pVolumeKnob = nullptr;
    DemoGain_AnimKnobVST* m_pHotKnob = nullptr;
    DemoGain_AnimKnobVST* m_pMixKnob = nullptr;
    DemoGain_OnOffButtonVST* m_pHPButton = nullptr;
    DemoGain_OnOffButtonVST* m_pBandButton = nullptr;
    DemoGain_OnOffButtonVST* m_pUKButton = nullptr;
    DemoGain_OnOffButtonVST* m_pAutoGainButton = nullptr;
    DemoGain_OnOffButtonVST* m_pLinkButton = nullptr;
    DemoGain_OnOffButtonVST* m_pHarmButton = nullptr;
    DemoGain_SwitchHorVST* m_pRatioSwitch = nullptr;
    DemoGain_KickButtonVST* m_pCopyButton = nullptr;
    DemoGain_KickButtonVST* m_pPasteButton = nullptr;
    DemoGain_VuMeterVST* m_pGRMeterL = nullptr;
    DemoGain_VuMeterVST* m_pGRMeterR = nullptr;

    // The mono plug-in's editor: one channel, so no stereo link, and one gain reduction for both
    // meter rows, as the chain's taps give it.
    bool m_bMono = false;

    static constexpr int32_t kTextSize = 256;
    VSTGUI::CTextLabel* m_pValueDisplay = nullptr;
    char m_szValueText[kTextSize] = {};
    VSTGUI::CTextLabel* m_pStripLabel = nullptr;
    char m_szStripText[kTextSize] = {};

    // Automatic output volume: a request starts a series of up to five level measurements,
    // each of which ramps "Volume" towards the mean of the series' targets.
    static constexpr int32_t kAutoGainHistorySize = 10;
    bool m_bAutoGainRequest = false;
    bool m_bAutoGainMeasuring = false;
    bool m_bAutoGainSeries = false;
    int32_t m_nAutoGainIndex = 0;
    double m_dAutoGainHistory[kAutoGainHistorySize] = {};
    int32_t m_nAutoGainElapsed = 0;
    uint32_t m_nAutoGainLastTicks = 0;
    float m_fAutoGainInPeak = 0.0f;
    float m_fAutoGainOutPeak = 0.0f;
    bool m_bVolumeRamp = false;
    int32_t m_nVolumeRampDir = 0;
    double m_dVolumeRampStep = 0.0;
    double m_dVolumeRampTarget = 0.0;
    double m_dVolumeRampValue = 0.0;

private:
    void buildLabels();
    void buildControls();

    // Shows m_szValueText on the value display.
    void showValueText();
    // Gain raised by the user with automatic gain on: lowers "Volume" by as much.
    void compensateVolume(AAX_IEffectParameters* inParameters, float inGain);
    void copyPreset(AAX_IEffectParameters* inParameters);
    void pastePreset(AAX_IEffectParameters* inParameters);
    void measureAutoGain(AAX_IEffectParameters* inParameters, uint32_t inTicks, float inInput,
                         float inOutput);
    void rampVolume(AAX_IEffectParameters* inParameters);
};

// One control of the face, in creation order: which member holds it (and so its class), its
// tag, identifier and place, its images and the counts its class is built with.
struct SDemoGain_ControlInfo
{
    using Knob = DemoGain_AnimKnobVST* DemoGain_View::*;
    using OnOffButton = DemoGain_OnOffButtonVST* DemoGain_View::*;
    using Switch = DemoGain_SwitchHorVST* DemoGain_View::*;
    using KickButton = DemoGain_KickButtonVST* DemoGain_View::*;
    using Meter = DemoGain_VuMeterVST* DemoGain_View::*;

    std::variant<Knob, OnOffButton, Switch, KickButton, Meter> mMember;
    int32_t mTag;
    const char* mParamID;
    // Whether mParamID names a parameter whose value the control shows.
    bool mShowsParameter;
    // Top left corner.
    SDemoGain_Place mPlace;
    // The control's picture (the "on" picture of a meter) and a meter's "off" picture.
    VSTGUI::SharedPointer<VSTGUI::CBitmap>* mImage;
    VSTGUI::SharedPointer<VSTGUI::CBitmap>* mOffImage;
    // Pictures stacked in mImage; the control is one of them tall.
    int32_t mFrames;
    // Positions of a switch, LEDs of a meter.
    int32_t mCount;
    // Style of an on/off button or a meter.
    int32_t mStyle;
};

inline constexpr int32_t kDemoGain_NumControls = 17;
extern const SDemoGain_ControlInfo kDemoGain_Controls[kDemoGain_NumControls];
