// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The plug-in's picture in a host's mixer strip: the gain-reduction meter of each channel and,
// where the height allows, the input and output levels, as rows of LEDs.
//
// Threads: the audio thread publishes the meters of every block (publish, lock-free, no
// allocation, no system call; its request to redraw is the host's real-time-safe queue_draw);
// the host's display thread draws (render), reading only what the audio thread published. Each
// side's other state is its own. The drawing is pixman's rectangle fills: the plug-in binary
// links no window system (cairo would bring in X11's libraries).
#pragma once

#include "InlineDisplayExtension.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace grolt::lv2
{
class InlineDisplay
{
public:
    // LEDs per row: gain reduction from 0 to 24 dB in 1.5 dB steps, lit from the right as
    // the editor's meters are; levels from -60 to 0 dBFS in 3 dB steps, lit from the left.
    static constexpr int kReductionLeds = 16;
    static constexpr float kReductionStepDB = 1.5f;
    static constexpr int kLevelLeds = 20;
    static constexpr float kLevelFloorDB = -60.0f;
    static constexpr float kLevelStepDB = 3.0f;
    // Redraw requests are at least this far apart in audio time.
    static constexpr double kMaxRequestsPerSecond = 30.0;

    // The lit LEDs of each row: what a picture shows.
    struct Picture
    {
        uint8_t reduction[2] = {};
        uint8_t input = 0;
        uint8_t output = 0;
        bool operator==(const Picture&) const = default;
    };

    // `queueDraw` may be null (a host without the feature): nothing is requested then.
    InlineDisplay(int channels, double sampleRate, const LV2_Inline_Display* queueDraw);
    ~InlineDisplay();
    InlineDisplay(const InlineDisplay&) = delete;
    InlineDisplay& operator=(const InlineDisplay&) = delete;

    // Audio thread, after each block of `frames`: the meter taps as the chain gives them (the
    // reduction of each channel in dB over the taps' full scale; the input and output level,
    // linear). Asks for a redraw when the picture changed and the last request is far enough
    // behind. No allocation, no lock, no system call.
    void publish(const float* reductionTaps, int reductions, float inputTap, float outputTap,
                 uint32_t frames);

    // Display thread: the picture at this width and at most this height, in memory this
    // object owns until the next render or its destruction. Null when either is 0.
    LV2_Inline_Display_Image_Surface* render(uint32_t width, uint32_t maxHeight);

    Picture quantize(const float* reductionTaps, int reductions, float inputTap, float outputTap) const;
    // The height a picture takes when the host allows as much as it likes.
    int naturalHeight() const;

private:
    static uint32_t pack(const Picture& picture);
    static Picture unpack(uint32_t bits);

    const int mChannels;
    const LV2_Inline_Display* const mQueueDraw;
    // The tap at which each LED lights, rising: the audio thread counts, it never takes a log.
    float mReductionThresholds[kReductionLeds] = {};
    float mLevelThresholds[kLevelLeds] = {};
    // Written by the audio thread, read by the display thread.
    std::atomic<uint32_t> mPublished{0};
    // The audio thread's.
    uint32_t mRequested = 0;
    uint64_t mFramesSinceRequest = 0;
    uint64_t mMinFramesBetweenRequests = 1;
    // The display thread's.
    std::vector<uint32_t> mPixels;
    LV2_Inline_Display_Image_Surface mImage{};
};
} // namespace grolt::lv2
