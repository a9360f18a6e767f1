// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "InlineDisplay.h"

#include "PortLayout.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>

namespace grolt::lv2
{
namespace
{
static_assert(std::atomic<uint32_t>::is_always_lock_free);

// Larger widths than any mixer strip are drawn at this width.
constexpr uint32_t kMaxWidth = 2048;

// How many of the rising thresholds the tap reaches; NaN reaches none.
template <int N> uint8_t leds(float tap, const float (&thresholds)[N])
{
    int lit = 0;
    while (lit < N && tap >= thresholds[lit])
        ++lit;
    return uint8_t(lit);
}

// Opaque colours as premultiplied ARGB32, the picture's format.
struct Colour
{
    uint16_t r, g, b;
};
constexpr Colour rgb(double r, double g, double b)
{
    return {uint16_t(r * 65535.0 + 0.5), uint16_t(g * 65535.0 + 0.5), uint16_t(b * 65535.0 + 0.5)};
}
constexpr Colour kBackground = rgb(0.10, 0.10, 0.11);
constexpr Colour kUnlit = rgb(0.22, 0.22, 0.24);
constexpr Colour kReduction = rgb(0.95, 0.45, 0.10);
constexpr Colour kLevel = rgb(0.30, 0.80, 0.35);
constexpr Colour kLevelHigh = rgb(0.95, 0.80, 0.20);

// Fills the rectangle, its edges rounded to whole pixels.
void fill(pixman_image_t* image, Colour colour, double x, double y, double width, double height)
{
    const pixman_color_t c{colour.r, colour.g, colour.b, 0xFFFF};
    const pixman_box32_t box{int32_t(std::lround(x)), int32_t(std::lround(y)),
                             int32_t(std::lround(x + width)), int32_t(std::lround(y + height))};
    if (box.x2 > box.x1 && box.y2 > box.y1) pixman_image_fill_boxes(PIXMAN_OP_SRC, image, &c, 1, &box);
}

// One row of LEDs in the rectangle, `lit` of `count` from the left or from the right. Where
// the row is too narrow for separate LEDs, it is a bar of the same proportion.
void drawRow(pixman_image_t* image, double x, double y, double width, double height, int lit, int count,
             bool fromRight, Colour colour, int highFrom = -1)
{
    const double gap = width >= 3.0 * count ? 1.0 : 0.0;
    const double led = (width - gap * (count - 1)) / count;
    if (led >= 1.0)
    {
        for (int i = 0; i < count; ++i)
        {
            // i counts from where the row lights up.
            const int slot = fromRight ? count - 1 - i : i;
            const bool on = i < lit;
            const Colour c = !on ? kUnlit : (highFrom >= 0 && i >= highFrom ? kLevelHigh : colour);
            fill(image, c, x + slot * (led + gap), y, led, height);
        }
        return;
    }
    fill(image, kUnlit, x, y, width, height);
    const double on = width * lit / count;
    fill(image, colour, fromRight ? x + width - on : x, y, on, height);
}

struct Rows
{
    int margin, rowHeight, gap, rows;
};

// Rows of 8 pixels with 3 between them, shrunk to what the height allows. Level rows go first
// when there is no room for every row at two pixels or more.
Rows rowsFor(int reductionRows, int height)
{
    const int all = reductionRows + 2;
    const auto needed = [](int rows, int margin, int row, int gap)
    { return 2 * margin + rows * row + (rows - 1) * gap; };
    Rows layout{3, 8, 3, all};
    if (needed(all, 3, 8, 3) <= height) return layout;
    for (const int rows : {all, reductionRows})
    {
        for (const int margin : {2, 1})
        {
            const int gap = margin;
            const int row = (height - 2 * margin - (rows - 1) * gap) / rows;
            if (row >= 2) return {margin, std::min(row, 8), gap, rows};
        }
    }
    // Hardly any room: the reduction rows share the height, a pixel each at least.
    return {0, std::max(1, height / reductionRows), 0, reductionRows};
}
} // namespace

InlineDisplay::InlineDisplay(int channels, double sampleRate, const LV2_Inline_Display* queueDraw)
    : mChannels(std::clamp(channels, 1, 2)),
      mQueueDraw(queueDraw && queueDraw->queue_draw ? queueDraw : nullptr)
{
    const double frames = std::ceil(sampleRate / kMaxRequestsPerSecond);
    mMinFramesBetweenRequests = frames >= 1.0 && frames < 1e12 ? uint64_t(frames) : 1;
    // The first change may be asked for at once.
    mFramesSinceRequest = mMinFramesBetweenRequests;
    // Each LED lights from half a step below its value.
    for (int i = 0; i < kReductionLeds; ++i)
        mReductionThresholds[i] = (float(i) + 0.5f) * kReductionStepDB / kGainTapFullScaleDB;
    for (int i = 0; i < kLevelLeds; ++i)
        mLevelThresholds[i] = std::pow(10.0f, (kLevelFloorDB + (float(i) + 0.5f) * kLevelStepDB) / 20.0f);
}

InlineDisplay::~InlineDisplay() = default;

InlineDisplay::Picture InlineDisplay::quantize(const float* reductionTaps, int reductions, float inputTap,
                                               float outputTap) const
{
    Picture picture;
    for (int c = 0; c < std::min(reductions, 2); ++c)
        picture.reduction[c] = leds(reductionTaps[c], mReductionThresholds);
    picture.input = leds(inputTap, mLevelThresholds);
    picture.output = leds(outputTap, mLevelThresholds);
    return picture;
}

uint32_t InlineDisplay::pack(const Picture& picture)
{
    return uint32_t(picture.reduction[0]) | uint32_t(picture.reduction[1]) << 8 |
           uint32_t(picture.input) << 16 | uint32_t(picture.output) << 24;
}

InlineDisplay::Picture InlineDisplay::unpack(uint32_t bits)
{
    Picture picture;
    picture.reduction[0] = uint8_t(bits);
    picture.reduction[1] = uint8_t(bits >> 8);
    picture.input = uint8_t(bits >> 16);
    picture.output = uint8_t(bits >> 24);
    return picture;
}

void InlineDisplay::publish(const float* reductionTaps, int reductions, float inputTap, float outputTap,
                            uint32_t frames)
{
    const uint32_t bits = pack(quantize(reductionTaps, reductions, inputTap, outputTap));
    mPublished.store(bits, std::memory_order_relaxed);
    if (mFramesSinceRequest < mMinFramesBetweenRequests) mFramesSinceRequest += frames;
    if (!mQueueDraw || bits == mRequested || mFramesSinceRequest < mMinFramesBetweenRequests) return;
    mRequested = bits;
    mFramesSinceRequest = 0;
    mQueueDraw->queue_draw(mQueueDraw->handle);
}

int InlineDisplay::naturalHeight() const
{
    const Rows layout = rowsFor(mChannels, 1 << 20);
    return 2 * layout.margin + layout.rows * layout.rowHeight + (layout.rows - 1) * layout.gap;
}

LV2_Inline_Display_Image_Surface* InlineDisplay::render(uint32_t width, uint32_t maxHeight)
{
    if (width == 0 || maxHeight == 0) return nullptr;
    const int w = int(std::min(width, kMaxWidth));
    const int h = std::min(int(std::min<uint32_t>(maxHeight, 1u << 20)), naturalHeight());
    const int stride = 4 * w;
    // The memory the host reads stays until the next render at another size.
    mPixels.resize(size_t(w) * size_t(h));
    pixman_image_t* const image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, mPixels.data(), stride);
    if (!image) return nullptr;

    const Picture picture = unpack(mPublished.load(std::memory_order_relaxed));
    fill(image, kBackground, 0, 0, w, h);
    const Rows layout = rowsFor(mChannels, h);
    const double inner = std::max(1, w - 2 * layout.margin);
    for (int row = 0; row < layout.rows; ++row)
    {
        const double y = layout.margin + row * (layout.rowHeight + layout.gap);
        if (row < mChannels)
            drawRow(image, layout.margin, y, inner, layout.rowHeight, picture.reduction[row], kReductionLeds,
                    true, kReduction);
        else
            // The last two LEDs (-6 to 0 dBFS) warn.
            drawRow(image, layout.margin, y, inner, layout.rowHeight,
                    row == mChannels ? picture.input : picture.output, kLevelLeds, false, kLevel,
                    kLevelLeds - 2);
    }
    pixman_image_unref(image);

    mImage.data = reinterpret_cast<unsigned char*>(mPixels.data());
    mImage.width = w;
    mImage.height = h;
    mImage.stride = stride;
    return &mImage;
}
} // namespace grolt::lv2
