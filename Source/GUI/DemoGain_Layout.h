// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Where the view places its controls and labels, and how many pictures each control's image
// stacks. The view builds its face from these and grolt-make-resources draws the panel and the
// pictures around them, so moving a control here moves it on both. Plain integers, no toolkit
// types, so the picture generator can read this without the editor.
#pragma once

#include <cstdint>

struct SDemoGain_Place
{
    int32_t mX;
    int32_t mY;
};

// Left, top, right, bottom.
struct SDemoGain_Box
{
    int32_t mLeft;
    int32_t mTop;
    int32_t mRight;
    int32_t mBottom;
};

namespace DemoGain_Layout
{
// Pictures stacked in the knob image, lowest value on top.
inline constexpr int32_t kKnobFrames = 131;
// Off, then on.
inline constexpr int32_t kButtonFrames = 2;
inline constexpr int32_t kRatioPositions = 8;
inline constexpr int32_t kMeterLeds = 16;

inline constexpr SDemoGain_Place kGainKnob{24, 56};
inline constexpr SDemoGain_Place kVolumeKnob{604, 56};
inline constexpr SDemoGain_Place kAttackKnob{269, 56};
inline constexpr SDemoGain_Place kReleaseKnob{409, 56};
inline constexpr SDemoGain_Place kHotKnob{24, 208};
inline constexpr SDemoGain_Place kMixKnob{604, 208};

inline constexpr SDemoGain_Place kHPButton{161, 77};
inline constexpr SDemoGain_Place kBandButton{212, 77};
inline constexpr SDemoGain_Place kUKButton{549, 135};
inline constexpr SDemoGain_Place kAutoGainButton{549, 72};
inline constexpr SDemoGain_Place kLinkButton{549, 224};
inline constexpr SDemoGain_Place kHarmButton{161, 132};

inline constexpr SDemoGain_Place kRatioSwitch{233, 233};

inline constexpr SDemoGain_Place kCopyButton{193, 361};
inline constexpr SDemoGain_Place kPasteButton{323, 361};

inline constexpr SDemoGain_Place kGRMeterL{180, 278};
inline constexpr SDemoGain_Place kGRMeterR{180, 303};

inline constexpr SDemoGain_Box kStripLabel{613, 367, 745, 382};
inline constexpr SDemoGain_Box kValueDisplay{10, 362, 150, 380};
} // namespace DemoGain_Layout
