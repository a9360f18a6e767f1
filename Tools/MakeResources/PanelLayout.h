// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Where the editor's controls sit and how big their pictures are. The positions are the ones
// the editor view places its controls at; the sizes are ours and are what the pictures drawn by
// grolt-make-resources come out as.
#pragma once

#include <array>

namespace grolt::panel
{

constexpr int kWidth = 760;
constexpr int kHeight = 400;

constexpr int kKnobSize = 80;
constexpr int kKnobFrames = 131;
constexpr int kSwitchWidth = 40;
constexpr int kSwitchHeight = 24;
constexpr int kRatioWidth = 304;
constexpr int kRatioHeight = 32;
constexpr int kRatioPositions = 8;
constexpr int kMeterWidth = 320;
constexpr int kMeterHeight = 18;
constexpr int kMeterLeds = 16;
constexpr int kPresetWidth = 100;
constexpr int kPresetHeight = 28;

struct Place
{
    const char* name;
    int x;
    int y;
};

constexpr std::array<Place, 6> kKnobs{{{"Gain", 24, 56},
                                       {"Volume", 604, 56},
                                       {"Attack", 269, 56},
                                       {"Release", 409, 56},
                                       {"Hot", 24, 208},
                                       {"Mix", 604, 208}}};
constexpr std::array<Place, 6> kSwitches{{{"HP", 161, 77},
                                          {"Band", 212, 77},
                                          {"UK", 549, 135},
                                          {"Auto", 549, 72},
                                          {"Link", 549, 224},
                                          {"Harm", 161, 132}}};
constexpr Place kRatio{"Ratio", 233, 233};
constexpr std::array<Place, 2> kMeters{{{"L", 180, 278}, {"R", 180, 303}}};
constexpr std::array<Place, 2> kPresets{{{"Copy", 193, 361}, {"Paste", 323, 361}}};

// The two text labels of the view (left, top, right, bottom).
constexpr std::array<int, 4> kValueDisplay{10, 362, 150, 380};
constexpr std::array<int, 4> kStripLabel{613, 367, 745, 382};

} // namespace grolt::panel
