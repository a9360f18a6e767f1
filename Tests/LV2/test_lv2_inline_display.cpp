// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The mixer-strip display: a host that offers queue_draw runs audio, asks for pictures and
// counts the plug-in's redraw requests.
#include "Lv2TestHost.h"

#include "InlineDisplayExtension.h"
#include "PluginTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace grolt::lv2test
{
namespace
{
constexpr double kRate = 48000.0;
// Gain well up (the knob at 0.9), as the port takes it: in dB.
const float kHotGain =
    float(testsupport::PluginUnit(std::string(GROLT_LV2_BUNDLE_DIR) + "/" + GROLT_LV2_MODULE_BUNDLE, "Gain")
              ->toUnit(0.9));

// The host's side of the extension: counts requests and when in audio time they came.
struct DisplayHost
{
    LV2_Inline_Display feature{
        this, [](LV2_Inline_Display_Handle handle)
        { static_cast<DisplayHost*>(handle)->requests.push_back(static_cast<DisplayHost*>(handle)->now); }};
    LV2_Feature lv2Feature{GROLT_INLINEDISPLAY__queue_draw, &feature};
    std::vector<size_t> requests;
    size_t now = 0;
};

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool operator==(const Picture&) const = default;
};

class InlineDisplay : public ::testing::TestWithParam<int>
{
protected:
    InlineDisplay() : runner(GetParam(), Runner::Features::Map, kRate, {&host.lv2Feature})
    {
        display = static_cast<const LV2_Inline_Display_Interface*>(
            lilv_instance_get_extension_data(runner.instance(), GROLT_INLINEDISPLAY__interface));
    }

    // A copy of the picture the plug-in drew; an empty one for none.
    Picture render(uint32_t width, uint32_t maxHeight)
    {
        Picture picture;
        const LV2_Inline_Display_Image_Surface* surface = display->render(runner.handle(), width, maxHeight);
        if (!surface) return picture;
        picture.width = surface->width;
        picture.height = surface->height;
        EXPECT_GE(surface->stride, 4 * surface->width);
        for (int y = 0; y < surface->height; ++y)
        {
            const unsigned char* row = surface->data + size_t(y) * size_t(surface->stride);
            for (int x = 0; x < surface->width; ++x)
            {
                uint32_t pixel;
                std::memcpy(&pixel, row + 4 * x, 4);
                picture.pixels.push_back(pixel);
            }
        }
        return picture;
    }

    // Runs the signal in blocks of 64, keeping the host's clock.
    void play(const Channels& signal)
    {
        runner.run(signal, {64}, false, [&](size_t done) { host.now = played + done; });
        played += signal.front().size();
    }
    Channels silence(size_t frames) const { return Channels(size_t(GetParam()), std::vector<float>(frames)); }

    DisplayHost host;
    Runner runner;
    const LV2_Inline_Display_Interface* display = nullptr;
    size_t played = 0;
};
} // namespace

TEST_P(InlineDisplay, ThePictureFollowsTheGainReduction)
{
    ASSERT_NE(display, nullptr);
    ASSERT_NE(display->render, nullptr);
    const Picture idle = render(120, 80);
    ASSERT_EQ(idle.width, 120);
    ASSERT_GT(idle.height, 0);
    ASSERT_LE(idle.height, 80);

    runner.set("Gain", kHotGain);
    play(testSignal(GetParam(), 12000));
    ASSERT_GT(runner.get("GRL"), 4.0f);
    const Picture loud = render(120, 80);
    EXPECT_EQ(loud.width, idle.width);
    EXPECT_EQ(loud.height, idle.height);
    EXPECT_NE(loud, idle);

    // Two seconds of silence: every meter falls back, and so does the picture.
    play(silence(96000));
    ASSERT_LT(runner.get("GRL"), 0.5f);
    EXPECT_EQ(render(120, 80), idle);
}

TEST_P(InlineDisplay, RedrawsAreAskedAtMostThirtyTimesASecondAndOnlyForAChange)
{
    runner.set("Gain", kHotGain);
    play(testSignal(GetParam(), 96000));
    ASSERT_GT(host.requests.size(), 5u) << "a moving meter asks for redraws";
    for (size_t i = 1; i < host.requests.size(); ++i)
        EXPECT_GE(host.requests[i] - host.requests[i - 1], size_t(kRate / 30.0) - 64) << "request " << i;

    // Once the meters have settled in silence nothing changes, so nothing is asked.
    play(silence(96000));
    const size_t settled = host.requests.size();
    play(silence(48000));
    EXPECT_EQ(host.requests.size(), settled);
}

// Sizes hosts may ask for: a strip of the usual size, narrow, tall, wide and tiny.
TEST_P(InlineDisplay, EverySizeGivesAnOpaquePictureWithinIt)
{
    runner.set("Gain", kHotGain);
    play(testSignal(GetParam(), 12000));
    struct Size
    {
        uint32_t width, maxHeight;
    };
    for (const Size size :
         {Size{120, 80}, Size{12, 80}, Size{60, 600}, Size{900, 40}, Size{40, 6}, Size{3, 2}, Size{1, 1}})
    {
        const Picture picture = render(size.width, size.maxHeight);
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.maxHeight));
        EXPECT_EQ(picture.width, int(size.width));
        EXPECT_GE(picture.height, 1);
        EXPECT_LE(picture.height, int(size.maxHeight));
        for (const uint32_t pixel : picture.pixels)
        {
            ASSERT_EQ(pixel >> 24, 0xFFu);
        }
        // Big enough for rows: lit and unlit LEDs show, not a blank.
        if (size.width >= 12 && size.maxHeight >= 6)
        {
            EXPECT_GT(std::set<uint32_t>(picture.pixels.begin(), picture.pixels.end()).size(), 1u);
        }
    }
    // A tall strip gets a picture of its natural height, not a stretched one.
    EXPECT_LT(render(60, 600).height, 60);
    EXPECT_TRUE(render(0, 80).pixels.empty());
    EXPECT_TRUE(render(80, 0).pixels.empty());
}

INSTANTIATE_TEST_SUITE_P(Channels, InlineDisplay, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return info.param == 1 ? "Mono" : "Stereo"; });
} // namespace grolt::lv2test
