#include "InlineDisplay.h"

#include "PortLayout.h"

#include <cairo.h>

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

struct Colour
{
    double r, g, b;
};
constexpr Colour kBackground{0.10, 0.10, 0.11};
constexpr Colour kUnlit{0.22, 0.22, 0.24};
constexpr Colour kReduction{0.95, 0.45, 0.10};
constexpr Colour kLevel{0.30, 0.80, 0.35};
constexpr Colour kLevelHigh{0.95, 0.80, 0.20};

// One row of LEDs in the rectangle, `lit` of `count` from the left or from the right. Where
// the row is too narrow for separate LEDs, it is a bar of the same proportion.
void drawRow(cairo_t* cr, double x, double y, double width, double height, int lit, int count, bool fromRight,
             Colour colour, int highFrom = -1)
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
            cairo_set_source_rgb(cr, c.r, c.g, c.b);
            cairo_rectangle(cr, x + slot * (led + gap), y, led, height);
            cairo_fill(cr);
        }
        return;
    }
    cairo_set_source_rgb(cr, kUnlit.r, kUnlit.g, kUnlit.b);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
    const double on = width * lit / count;
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
    cairo_rectangle(cr, fromRight ? x + width - on : x, y, on, height);
    cairo_fill(cr);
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
    const auto needed = [](int rows, int margin, int row, int gap) { return 2 * margin + rows * row + (rows - 1) * gap; };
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
    : mChannels(std::clamp(channels, 1, 2)), mQueueDraw(queueDraw && queueDraw->queue_draw ? queueDraw : nullptr)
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

InlineDisplay::~InlineDisplay()
{
    if (mSurface) cairo_surface_destroy(mSurface);
}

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
    return uint32_t(picture.reduction[0]) | uint32_t(picture.reduction[1]) << 8 | uint32_t(picture.input) << 16 |
           uint32_t(picture.output) << 24;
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
    if (!mSurface || cairo_image_surface_get_width(mSurface) != w || cairo_image_surface_get_height(mSurface) != h)
    {
        if (mSurface) cairo_surface_destroy(mSurface);
        mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(mSurface) != CAIRO_STATUS_SUCCESS)
        {
            cairo_surface_destroy(mSurface);
            mSurface = nullptr;
            return nullptr;
        }
    }

    const Picture picture = unpack(mPublished.load(std::memory_order_relaxed));
    cairo_t* const cr = cairo_create(mSurface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, kBackground.r, kBackground.g, kBackground.b);
    cairo_paint(cr);
    const Rows layout = rowsFor(mChannels, h);
    const double inner = std::max(1, w - 2 * layout.margin);
    for (int row = 0; row < layout.rows; ++row)
    {
        const double y = layout.margin + row * (layout.rowHeight + layout.gap);
        if (row < mChannels)
            drawRow(cr, layout.margin, y, inner, layout.rowHeight, picture.reduction[row], kReductionLeds, true,
                    kReduction);
        else
            // The last two LEDs (-6 to 0 dBFS) warn.
            drawRow(cr, layout.margin, y, inner, layout.rowHeight, row == mChannels ? picture.input : picture.output,
                    kLevelLeds, false, kLevel, kLevelLeds - 2);
    }
    cairo_destroy(cr);
    cairo_surface_flush(mSurface);

    mImage.data = cairo_image_surface_get_data(mSurface);
    mImage.width = w;
    mImage.height = h;
    mImage.stride = cairo_image_surface_get_stride(mSurface);
    return &mImage;
}
} // namespace grolt::lv2
