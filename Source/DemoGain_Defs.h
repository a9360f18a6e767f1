// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Identifiers shared by the parameter set, the description and the editor.
#pragma once

#include "AAX.h"

// Parameter identifiers: the host, the saved chunk and the editor all use these.
inline constexpr const char* cDemoGain_BypassID = cDefaultMasterBypassID;
inline constexpr const char* cDemoGain_GainID = "Gain";
inline constexpr const char* cDemoGain_HPID = "HP";
inline constexpr const char* cDemoGain_BandID = "Band";
inline constexpr const char* cDemoGain_AtkID = "Atk";
inline constexpr const char* cDemoGain_RlsID = "Rls";
inline constexpr const char* cDemoGain_ASwID = "ASw";
inline constexpr const char* cDemoGain_UKID = "UK";
inline constexpr const char* cDemoGain_VolumeID = "Volume";
inline constexpr const char* cDemoGain_HotID = "Hot";
inline constexpr const char* cDemoGain_RatioID = "Ratio";
inline constexpr const char* cDemoGain_MixID = "Mix";
inline constexpr const char* cDemoGain_HSwID = "HSw";
inline constexpr const char* cDemoGain_LinkSwID = "LinkSw";

// The editor's preset buttons: copy the settings to the clipboard as text, and take them back.
inline constexpr const char* cDemoGain_CopyPresetID = "PR1K";
inline constexpr const char* cDemoGain_PastePresetID = "PR2K";

// Meter taps of context field 24, in tap order.
inline constexpr int32_t cDemoGain_NumMeters = 4;
inline constexpr AAX_CTypeID cDemoGain_MeterID[cDemoGain_NumMeters] = {
    AAX_FourCC("mtGL"), AAX_FourCC("mtGR"), AAX_FourCC("mtIR"), AAX_FourCC("mtOR")};

// The bundle's own identifier, which the editor uses to find its images.
#ifndef DEMOGAIN_BUNDLE_ID
#define DEMOGAIN_BUNDLE_ID "com.orvane.grolt-s"
#endif
inline constexpr const char* kDemoGain_BundleID = DEMOGAIN_BUNDLE_ID;
// Identifier of the effect in the host's collection.
inline constexpr const char* kEffectID_DemoGain = "com.orvane.grolt-s.effect";
