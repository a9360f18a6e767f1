// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// How big the editor's pictures are and which label each control gets on the panel. The sizes
// are ours and are what the pictures drawn by grolt-make-resources come out as; where the controls
// sit and how many pictures their images stack is the view's own layout, read from there.
#pragma once

#include "DemoGain_Layout.h"

#include <array>

namespace grolt::panel
{

constexpr int kWidth = 760;
constexpr int kHeight = 400;

constexpr int kKnobSize = 80;
constexpr int kKnobFrames = DemoGain_Layout::kKnobFrames;
constexpr int kSwitchWidth = 40;
constexpr int kSwitchHeight = 24;
constexpr int kButtonFrames = DemoGain_Layout::kButtonFrames;
constexpr int kRatioWidth = 304;
constexpr int kRatioHeight = 32;
constexpr int kRatioPositions = DemoGain_Layout::kRatioPositions;
constexpr int kMeterWidth = 320;
constexpr int kMeterHeight = 18;
constexpr int kMeterLeds = DemoGain_Layout::kMeterLeds;
constexpr int kPresetWidth = 100;
constexpr int kPresetHeight = 28;

struct Place
{
    const char* name;
    int x;
    int y;
};

constexpr Place at(const char* inName, const SDemoGain_Place& inPlace)
{
    return {inName, inPlace.mX, inPlace.mY};
}

constexpr std::array<int, 4> box(const SDemoGain_Box& inBox)
{
    return {inBox.mLeft, inBox.mTop, inBox.mRight, inBox.mBottom};
}

namespace layout = DemoGain_Layout;

constexpr std::array<Place, 6> kKnobs{{at("Gain", layout::kGainKnob), at("Volume", layout::kVolumeKnob),
                                       at("Attack", layout::kAttackKnob), at("Release", layout::kReleaseKnob),
                                       at("Hot", layout::kHotKnob), at("Mix", layout::kMixKnob)}};
constexpr std::array<Place, 6> kSwitches{{at("HP", layout::kHPButton), at("Band", layout::kBandButton),
                                          at("UK", layout::kUKButton), at("Auto", layout::kAutoGainButton),
                                          at("Link", layout::kLinkButton), at("Harm", layout::kHarmButton)}};
constexpr Place kRatio = at("Ratio", layout::kRatioSwitch);
constexpr std::array<Place, 2> kMeters{{at("L", layout::kGRMeterL), at("R", layout::kGRMeterR)}};
constexpr std::array<Place, 2> kPresets{{at("Copy", layout::kCopyButton), at("Paste", layout::kPasteButton)}};

// The two text labels of the view (left, top, right, bottom).
constexpr std::array<int, 4> kValueDisplay = box(layout::kValueDisplay);
constexpr std::array<int, 4> kStripLabel = box(layout::kStripLabel);

} // namespace grolt::panel
