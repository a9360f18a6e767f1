// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "Plot.h"

#include "Errors.h"

#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the address sanitizer through __has_feature. The test is nested because a compiler
// without that macro could not parse the call in a combined condition.
#define GROLT_PLOT_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with this macro instead. Should a compiler satisfy both tests, the
// second definition is identical to the first, which the preprocessor accepts.
#define GROLT_PLOT_LEAK_CHECKED 1
#endif
#if defined(GROLT_PLOT_LEAK_CHECKED)
#include <fontconfig/fontconfig.h>
#endif

namespace grolt::tool
{
// The vectors of PlotData run in parallel by index, so writtenLevel has to be passed from the
// first call on or not at all. Starting it later would pair its values with the wrong times.
void addPlotPoint(PlotData& data, double time, const std::array<float, 4>& taps, const float* writtenLevel)
{
    // While the last point has room, the call is folded into it: the time moves on and each tap
    // keeps its maximum. With callsPerPoint at its initial 1 this branch is not taken, and each
    // call gets a point of its own.
    if (!data.times.empty() && data.callsInLast < data.callsPerPoint)
    {
        data.times.back() = time;
        for (size_t t = 0; t < taps.size(); ++t)
            data.taps.back()[t] = std::max(data.taps.back()[t], taps[t]);
        if (writtenLevel && !data.writtenLevel.empty())
            data.writtenLevel.back() = std::max(data.writtenLevel.back(), *writtenLevel);
        ++data.callsInLast;
        return;
    }
    data.times.push_back(time);
    data.taps.push_back(taps);
    if (writtenLevel) data.writtenLevel.push_back(*writtenLevel);
    data.callsInLast = 1;
    if (data.times.size() <= kMaxPlotPoints) return;
    // Every two points become one.
    const size_t halved = (data.times.size() + 1) / 2;
    // Merging in place works because index i is never above 2 * i, so no point is overwritten
    // before it has been read.
    for (size_t i = 0; i < halved; ++i)
    {
        // A merge starts at 16385 points, an odd number, so the last point has no partner and b
        // falls back to a. There i is 8192, and both a and b are 16384.
        const size_t a = 2 * i, b = std::min(2 * i + 1, data.times.size() - 1);
        data.times[i] = data.times[b];
        for (size_t t = 0; t < taps.size(); ++t)
            data.taps[i][t] = std::max(data.taps[a][t], data.taps[b][t]);
        // The bound covers a written level that was left out: the vector is then empty and nothing
        // in it is touched.
        if (b < data.writtenLevel.size())
            data.writtenLevel[i] = std::max(data.writtenLevel[a], data.writtenLevel[b]);
    }
    data.times.resize(halved);
    data.taps.resize(halved);
    if (data.writtenLevel.size() > halved) data.writtenLevel.resize(halved);
    // A merged point stands for twice as many calls, so later points must collect as many to
    // match. After the first merge 8193 points remain, and each new one takes two calls.
    data.callsPerPoint *= 2;
    // The last point is full; the next call starts a new one.
    data.callsInLast = data.callsPerPoint;
}

namespace
{
struct Colour
{
    double r, g, b;
};
constexpr Colour kInk{0.13, 0.13, 0.15};
constexpr Colour kSoftInk{0.38, 0.38, 0.42};
constexpr Colour kGrid{0.88, 0.88, 0.90};
constexpr Colour kInput{0.12, 0.44, 0.71};
constexpr Colour kOutput{0.93, 0.47, 0.05};
constexpr Colour kWritten{0.42, 0.24, 0.60};
constexpr Colour kReductionLeft{0.80, 0.15, 0.18};
constexpr Colour kReductionRight{0.55, 0.34, 0.05};
constexpr Colour kEdit{0.13, 0.13, 0.15};
constexpr Colour kCompensation{0.60, 0.36, 0.22};
constexpr Colour kAutomation{0.05, 0.62, 0.68};
constexpr Colour kAutomaticVolume{0.16, 0.58, 0.20};

constexpr const char* kFont = "Liberation Sans";
// Levels below this are drawn at the bottom of the scale.
constexpr double kFloorDB = -90.0;

// These deleters let unique_ptr own the cairo objects, so drawPlot releases them on its throwing
// paths too.
struct SurfaceDeleter
{
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter
{
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

void setColour(cairo_t* cr, Colour c, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// cairo and fontconfig keep the fonts they resolved until the process ends, which the leak
// checker of sanitizer builds would report; there they are handed back at exit. A normal build
// leaves them to the end of the process.
void releaseFontCachesAtExit()
{
#if defined(GROLT_PLOT_LEAK_CHECKED)
    // The initialiser of a function-local static runs once, so drawing several plots registers a
    // single exit handler.
    static const bool registered = std::atexit(
                                       []
                                       {
                                           // cairo lets go first, because its cached fonts hold
                                           // fontconfig objects that have to be released before
                                           // FcFini takes fontconfig down.
                                           cairo_debug_reset_static_data();
                                           FcFini();
                                       }) == 0;
    (void)registered;
#endif
}

// Face and size are state of the context. textWidth and drawText use whatever was set last, so
// this has to run before either of them.
void setFont(cairo_t* cr, double size, bool bold = false)
{
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

// Takes the advance rather than the inked width, so leading and trailing spaces count and text
// placed after it does not crowd it.
double textWidth(cairo_t* cr, const std::string& text)
{
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

enum class Align
{
    Left,
    Centre,
    Right
};

// Text whose baseline sits at y, its centre line at the middle of the capitals.
void drawText(cairo_t* cr, const std::string& text, double x, double y, Align align = Align::Left)
{
    const double width = textWidth(cr, text);
    if (align == Align::Centre) x -= width / 2.0;
    if (align == Align::Right) x -= width;
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

// 1, 2 or 5 times a power of ten, giving about `count` divisions of the range.
double niceStep(double range, double count)
{
    // The range and the count must be above zero, or the logarithm has no usable result. A range
    // of 60 in 8 divisions gives raw 7.5 and magnitude 1; 1, 2 and 5 are too small, so the step is
    // 10.
    const double raw = range / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // The factor 0.999 forgives rounding, so a raw step a hair above a round one still gets that
    // round one rather than the next larger.
    for (double multiple : {1.0, 2.0, 5.0, 10.0})
        if (multiple * magnitude >= raw * 0.999) return multiple * magnitude;
    return 10.0 * magnitude;
}

std::string numberText(double value, double step)
{
    // Enough decimals to tell neighbouring labels apart, three at most: a step of 0.5 gives one,
    // 0.05 gives two. The 1e-9 keeps a step of 0.1 from being rounded up to two.
    const int decimals = step >= 1.0 ? 0 : std::min(3, int(std::ceil(-std::log10(step) - 1e-9)));
    char text[32];
    // A value that is zero but for rounding is printed as a plain 0. Otherwise the negated labels
    // of the reduction panel could show "-0".
    std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value) < step * 1e-6 ? 0.0 : value);
    return text;
}

// Maps seconds and values to pixels. tMax must not be zero and vTop must lie above vBottom. Pixel
// rows grow downwards, so larger values get a smaller y: with top 100, bottom 340 and values from
// 0 to -24, a value of -6 lands at 160.
struct Panel
{
    double left, top, right, bottom;
    double tMax;
    double vTop, vBottom;
    double x(double seconds) const { return left + (right - left) * seconds / tMax; }
    double y(double value) const { return top + (bottom - top) * (vTop - value) / (vTop - vBottom); }
};

// One series as points in the panel; long files are reduced to the largest value per pixel
// column, which keeps peaks visible.
template <typename ValueOf>
std::vector<std::pair<double, double>> seriesPoints(const PlotData& data, const Panel& panel, size_t count,
                                                    ValueOf valueOf)
{
    std::vector<std::pair<double, double>> points;
    const double columns = std::max(1.0, panel.right - panel.left);
    // Up to two points per pixel column are drawn as they are. In a 1200 pixel wide picture the
    // panel is 1098 wide, so reduction starts above 2196 points.
    if (double(count) <= 2.0 * columns)
    {
        for (size_t i = 0; i < count; ++i)
            points.emplace_back(panel.x(data.times[i]), valueOf(i));
    }
    else
    {
        // Points of one column are merged only when they are neighbours, which relies on the times
        // being in ascending order. -1 means no column has been started, so the first point opens
        // one and points.back() is valid from then on.
        long long column = -1;
        for (size_t i = 0; i < count; ++i)
        {
            const double x = panel.x(data.times[i]);
            const double value = valueOf(i);
            const long long c = std::llround(x);
            if (c != column)
            {
                points.emplace_back(double(c), value);
                column = c;
            }
            else
            {
                points.back().second = std::max(points.back().second, value);
            }
        }
    }
    // Conversion to pixels comes last, since the maximum above has to compare values, not rows
    // that count downwards. Clamping puts values beyond the scale on the panel's edge.
    for (auto& point : points)
        point.second = panel.y(std::clamp(point.second, panel.vBottom, panel.vTop));
    return points;
}

// Zero has no logarithm, so it goes to the floor, as do negative values and NaN, which also fail
// the comparison. A level of 0.5 gives about -6.02 dB.
double toDB(double level)
{
    return level > 0.0 ? std::max(kFloorDB, 20.0 * std::log10(level)) : kFloorDB;
}

double levelDB(const std::array<float, 4>& taps, int tap)
{
    return toDB(double(taps[size_t(tap)]));
}

// The tap holds a share of 32 dB, so 0.25 becomes -8. The sign makes the curve hang down from the
// zero line. The signature matches levelDB, so drawPlot can pass either one to the same helper.
double reductionDB(const std::array<float, 4>& taps, int tap)
{
    return -double(taps[size_t(tap)]) * 32.0;
}

void strokeSeries(cairo_t* cr, const std::vector<std::pair<double, double>>& points, Colour colour,
                  double width)
{
    // front() below needs at least one point, and a plot without process calls has none.
    if (points.empty()) return;
    cairo_move_to(cr, points.front().first, points.front().second);
    for (const auto& [x, y] : points)
        cairo_line_to(cr, x, y);
    setColour(cr, colour);
    cairo_set_line_width(cr, width);
    // Round joins keep the sharp turns of a dense curve from growing long mitre spikes.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Runs down from the zero line, along the curve and back to zero under the last point, so the
// filled area is exactly what lies between them. The low alpha lets the other channel and the grid
// show through.
void fillBelowZero(cairo_t* cr, const std::vector<std::pair<double, double>>& points, const Panel& panel,
                   Colour colour)
{
    if (points.empty()) return;
    const double zero = panel.y(0.0);
    cairo_move_to(cr, points.front().first, zero);
    for (const auto& [x, y] : points)
        cairo_line_to(cr, x, y);
    cairo_line_to(cr, points.back().first, zero);
    cairo_close_path(cr);
    setColour(cr, colour, 0.16);
    cairo_fill(cr);
}

// Draws grid, labels, frame and title for one panel. positiveDown changes only the printed sign:
// the reduction panel holds values from 0 downwards but labels them as positive decibels.
void drawPanelFrame(cairo_t* cr, const Panel& panel, double scale, const std::string& axisTitle,
                    bool positiveDown, bool timeLabels)
{
    // Horizontal grid and value labels.
    const double step =
        niceStep(panel.vTop - panel.vBottom, std::max(2.0, (panel.bottom - panel.top) / (42.0 * scale)));
    setFont(cr, 12.0 * scale);
    // Starts at the first multiple of the step inside the panel, so the lines fall on round
    // values: a bottom of -42 with a step of 10 starts at -40. The 1e-9 margins keep a line lying
    // exactly on an edge from being lost to rounding.
    for (double v = std::ceil(panel.vBottom / step - 1e-9) * step; v <= panel.vTop + 1e-9; v += step)
    {
        // The half pixel puts a line one pixel wide on the centre of a pixel row. On a whole
        // coordinate it would smear over two rows in a paler shade.
        const double y = std::round(panel.y(v)) + 0.5;
        setColour(cr, kGrid);
        cairo_set_line_width(cr, 1.0);
        cairo_move_to(cr, panel.left, y);
        cairo_line_to(cr, panel.right, y);
        cairo_stroke(cr);
        setColour(cr, kSoftInk);
        drawText(cr, numberText(positiveDown ? -v : v, step), panel.left - 7.0 * scale, y + 4.0 * scale,
                 Align::Right);
    }
    // Vertical grid and, under the lower panel, the seconds.
    const double tStep = niceStep(panel.tMax, std::max(2.0, (panel.right - panel.left) / (95.0 * scale)));
    for (double t = 0.0; t <= panel.tMax + 1e-9; t += tStep)
    {
        const double x = std::round(panel.x(t)) + 0.5;
        setColour(cr, kGrid);
        cairo_set_line_width(cr, 1.0);
        cairo_move_to(cr, x, panel.top);
        cairo_line_to(cr, x, panel.bottom);
        cairo_stroke(cr);
        if (timeLabels)
        {
            setColour(cr, kSoftInk);
            drawText(cr, numberText(t, tStep), x, panel.bottom + 17.0 * scale, Align::Centre);
        }
    }
    // The frame follows the grid so that it covers the ends of the grid lines.
    setColour(cr, kSoftInk);
    cairo_set_line_width(cr, 1.0);
    cairo_rectangle(cr, std::round(panel.left) + 0.5, std::round(panel.top) + 0.5,
                    std::round(panel.right - panel.left), std::round(panel.bottom - panel.top));
    cairo_stroke(cr);

    // The axis title, turned to run up the left edge.
    setFont(cr, 13.0 * scale);
    setColour(cr, kInk);
    // Saving and restoring confines the shift and the rotation to the title; otherwise all later
    // drawing on this context would be turned as well.
    cairo_save(cr);
    cairo_translate(cr, 20.0 * scale, (panel.top + panel.bottom) / 2.0);
    // Positive angles turn clockwise here because y grows downwards, so a negative quarter turn
    // makes the text read upwards. The origin already sits at the panel's middle, hence the
    // centring at 0.
    cairo_rotate(cr, -M_PI / 2.0);
    drawText(cr, axisTitle, 0.0, 0.0, Align::Centre);
    cairo_restore(cr);
}

struct MarkerStyle
{
    Colour colour;
    double width;
    double alpha;
    bool dashed;
};

// The steps of a ramp share the colour of the measurement that starts it but are thin and faint,
// as many of them can stand side by side.
MarkerStyle styleOf(PlotMarker::Kind kind)
{
    switch (kind)
    {
    case PlotMarker::Kind::Edit:
        return {kEdit, 2.0, 0.9, false};
    case PlotMarker::Kind::Compensation:
        return {kCompensation, 2.0, 0.9, true};
    case PlotMarker::Kind::Automation:
        return {kAutomation, 2.0, 0.9, true};
    case PlotMarker::Kind::AutomaticVolume:
        return {kAutomaticVolume, 1.0, 0.28, false};
    case PlotMarker::Kind::Measurement:
        return {kAutomaticVolume, 1.6, 0.95, true};
    }
    // Reached only by a value outside the enumerators; it gives the function a result on every
    // path.
    return {kInk, 1.0, 1.0, false};
}

void strokeMarkerLine(cairo_t* cr, const MarkerStyle& style, double x, double top, double bottom,
                      double scale)
{
    setColour(cr, style.colour, style.alpha);
    cairo_set_line_width(cr, style.width * scale);
    if (style.dashed)
    {
        const double dashes[] = {5.0 * scale, 3.0 * scale};
        cairo_set_dash(cr, dashes, 2, 0.0);
    }
    cairo_move_to(cr, x, top);
    cairo_line_to(cr, x, bottom);
    cairo_stroke(cr);
    // The dash pattern is state of the context and would carry over to the next line drawn, so it
    // is switched back to solid.
    cairo_set_dash(cr, nullptr, 0, 0.0);
}

void drawMarkers(cairo_t* cr, const PlotData& data, const Panel& upper, const Panel& lower, double scale)
{
    // Sorting pointers leaves the caller's markers in their own order. They point into
    // data.markers, which must not change while they are in use.
    std::vector<const PlotMarker*> markers;
    for (const PlotMarker& marker : data.markers)
        markers.push_back(&marker);
    // The faint ramp steps go under the labelled markers.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const PlotMarker* a, const PlotMarker* b)
                     {
                         const bool faintA = a->kind == PlotMarker::Kind::AutomaticVolume;
                         const bool faintB = b->kind == PlotMarker::Kind::AutomaticVolume;
                         return faintA && !faintB;
                     });
    cairo_save(cr);
    // One clip spans both panels, so a marker before the start or past the end of the time axis is
    // cut off rather than drawn over labels.
    cairo_rectangle(cr, upper.left, upper.top, upper.right - upper.left, lower.bottom - upper.top);
    cairo_clip(cr);
    for (const PlotMarker* marker : markers)
    {
        // The x of the upper panel serves for both, because drawPlot gives the two panels the same
        // left and right edges and the same time range.
        const double x = std::round(upper.x(marker->seconds)) + 0.5;
        const MarkerStyle style = styleOf(marker->kind);
        strokeMarkerLine(cr, style, x, upper.top, upper.bottom, scale);
        strokeMarkerLine(cr, style, x, lower.top, lower.bottom, scale);
    }
    cairo_restore(cr);

    // Labels in rows along the top of the upper panel, each in the first row where it fits; one
    // that fits nowhere is left out, its marker line still shows.
    setFont(cr, 11.5 * scale, true);
    const double rowHeight = 17.0 * scale;
    // The labels may take 40 percent of the panel's height, in one to six rows. A panel 284 pixels
    // high at scale 1 has 113.6 to give, and rows of 17 make that six.
    const int rows = std::clamp(int((upper.bottom - upper.top) * 0.4 / rowHeight), 1, 6);
    // Holds the right end of the last label in each row. The large negative start makes every row
    // free at first.
    std::vector<double> rowEnd(size_t(rows), -1e9);
    std::vector<const PlotMarker*> labelled;
    for (const PlotMarker& marker : data.markers)
        if (!marker.label.empty()) labelled.push_back(&marker);
    // Labels are placed from left to right, so remembering one end per row is enough to find a
    // free one. Markers at the same time keep their given order.
    std::stable_sort(labelled.begin(), labelled.end(),
                     [](const PlotMarker* a, const PlotMarker* b) { return a->seconds < b->seconds; });
    for (const PlotMarker* marker : labelled)
    {
        const double x = std::round(upper.x(marker->seconds)) + 0.5;
        const double width = textWidth(cr, marker->label) + 8.0 * scale;
        double left = x + 3.0 * scale;
        // A label that would cross the right edge goes to the left of its marker. That moves its
        // start back, so it may need a lower row than its neighbour.
        if (left + width > upper.right - 2.0 * scale) left = x - 3.0 * scale - width;
        const auto free =
            std::find_if(rowEnd.begin(), rowEnd.end(), [&](double end) { return end + 3.0 * scale <= left; });
        if (free == rowEnd.end()) continue;
        *free = left + width;
        const double top = upper.top + 4.0 * scale + double(free - rowEnd.begin()) * rowHeight;
        // The nearly opaque white ground keeps the text legible over grid and marker lines.
        cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 0.88);
        cairo_rectangle(cr, left, top, width, rowHeight - 3.0 * scale);
        cairo_fill(cr);
        const MarkerStyle style = styleOf(marker->kind);
        setColour(cr, style.colour);
        drawText(cr, marker->label, left + 4.0 * scale, top + rowHeight - 7.5 * scale);
    }
}

struct LegendItem
{
    std::string name;
    Colour colour;
    bool marker;
    bool dashed;
};

constexpr double kLegendFont = 12.5;
constexpr double kLegendRowStep = 20.0;

// The sum of what drawLegend advances per item: swatch, space, text and trailing gap. The numbers
// must agree in both places or rows stop fitting. The legend font has to be set before the call.
double legendItemWidth(cairo_t* cr, const LegendItem& item, double scale)
{
    return 22.0 * scale + 6.0 * scale + textWidth(cr, item.name) + 16.0 * scale;
}

// The items in rows no wider than `width`, in order.
std::vector<std::vector<const LegendItem*>> legendRows(cairo_t* cr, const std::vector<LegendItem>& items,
                                                       double width, double scale)
{
    setFont(cr, kLegendFont * scale);
    // There is always at least one row, which drawPlot relies on when it takes size() - 1. The
    // rows point into `items`, so that vector must outlive them and must not grow in the meantime.
    std::vector<std::vector<const LegendItem*>> rows(1);
    double used = 0.0;
    for (const LegendItem& item : items)
    {
        const double itemWidth = legendItemWidth(cr, item, scale);
        // An item wider than a whole row still goes into an empty one, so no blank row is left
        // before it.
        if (!rows.back().empty() && used + itemWidth > width)
        {
            rows.emplace_back();
            used = 0.0;
        }
        rows.back().push_back(&item);
        used += itemWidth;
    }
    return rows;
}

// Each row flush with the right edge, the first at y.
void drawLegend(cairo_t* cr, const std::vector<std::vector<const LegendItem*>>& rows, double right, double y,
                double scale)
{
    setFont(cr, kLegendFont * scale);
    const double swatch = 22.0 * scale;
    const double gap = 16.0 * scale;
    for (const auto& row : rows)
    {
        double total = 0.0;
        for (const LegendItem* item : row)
            total += legendItemWidth(cr, *item, scale);
        // The total includes the gap after the last item. Adding one gap back makes the text
        // itself end at the right edge.
        double x = right - total + gap;
        for (const LegendItem* item : row)
        {
            setColour(cr, item->colour);
            if (item->marker)
            {
                cairo_set_line_width(cr, 2.0 * scale);
                if (item->dashed)
                {
                    const double dashes[] = {4.0 * scale, 2.5 * scale};
                    cairo_set_dash(cr, dashes, 2, 0.0);
                }
                cairo_move_to(cr, x + swatch / 2.0, y - 11.0 * scale);
                cairo_line_to(cr, x + swatch / 2.0, y + 3.0 * scale);
                cairo_stroke(cr);
                cairo_set_dash(cr, nullptr, 0, 0.0);
            }
            else
            {
                cairo_set_line_width(cr, 3.0 * scale);
                cairo_move_to(cr, x, y - 4.0 * scale);
                cairo_line_to(cr, x + swatch, y - 4.0 * scale);
                cairo_stroke(cr);
            }
            x += swatch + 6.0 * scale;
            setColour(cr, kInk);
            drawText(cr, item->name, x, y);
            x += textWidth(cr, item->name) + gap;
        }
        y += kLegendRowStep * scale;
    }
}

// cairo hands over the PNG in pieces, so each one is appended to the vector passed as the closure.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}
} // namespace

// Each sample moves the level by 0.00017 of the distance to its absolute value, and 1 / 0.00017 is
// about 5900 samples. mLevel carries over between calls, so the block size does not change how the
// level moves. A block without frames returns 0 and leaves the level as it was.
float LevelFollower::follow(const float* samples, long long frames, int stride)
{
    constexpr double kKeep = 0.99983;
    double largest = 0.0;
    for (long long i = 0; i < frames; ++i)
    {
        // A stride of 2 reads the left channel of interleaved stereo.
        mLevel = mLevel * kKeep + std::fabs(double(samples[i * stride])) * (1.0 - kKeep);
        largest = std::max(largest, mLevel);
    }
    return float(largest);
}

PlotSize parsePlotSize(const std::string& text)
{
    const size_t x = text.find('x');
    PlotSize size;
    // The number must fill its whole part: "600px" stops early and is refused, as is an empty part
    // or one too large for int. from_chars skips no leading spaces.
    const auto number = [](std::string_view part, int& value)
    {
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        return !part.empty() && error == std::errc() && end == part.data() + part.size();
    };
    const std::string_view all(text);
    // The test for a missing x must come first, since x + 1 would otherwise wrap round to 0. With
    // "1200x600x2" the second part is "600x2", which fails.
    if (x == std::string::npos || !number(all.substr(0, x), size.width) ||
        !number(all.substr(x + 1), size.height))
        throw BadInput("--plot-size wants WIDTHxHEIGHT in pixels, like 1200x600, not '" + text + "'");
    // Negative numbers do parse above; they are turned away here with the sizes out of range.
    if (size.width < kMinPlotWidth || size.width > kMaxPlotWidth || size.height < kMinPlotHeight ||
        size.height > kMaxPlotHeight)
        throw BadInput("--plot-size " + text + ": the width must be " + std::to_string(kMinPlotWidth) +
                       " to " + std::to_string(kMaxPlotWidth) + " and the height " +
                       std::to_string(kMinPlotHeight) + " to " + std::to_string(kMaxPlotHeight) + " pixels");
    return size;
}

// Paints from back to front: background, panel frames, markers with their labels, curves, legend.
// The legend is laid out before the panels because its number of rows decides where they start.
std::vector<unsigned char> drawPlot(const PlotData& data, PlotSize size)
{
    releaseFontCachesAtExit();
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height));
    std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    // cairo_create returns a context in an error state instead of null, also when the surface
    // could not be made, so this one check covers both objects.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) throw ProcessingFailure("cannot draw the plot");
    // Sizes are laid out for 1200 x 600 and grow or shrink with the picture.
    const double scale = std::clamp(std::min(size.width / 1200.0, size.height / 600.0), 0.7, 4.0);

    // A new image surface starts out black, and this format has no transparency, so the white
    // ground has to be painted.
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_paint(cr);

    std::vector<LegendItem> legend = {{"input", kInput, false, false},
                                      {"output before Volume", kOutput, false, false}};
    const bool written = !data.writtenLevel.empty();
    if (written) legend.push_back({"output written", kWritten, false, false});
    const bool stereo = data.channels > 1;
    if (stereo)
    {
        legend.push_back({"reduction left", kReductionLeft, false, false});
        legend.push_back({"reduction right", kReductionRight, false, false});
    }
    else
    {
        legend.push_back({"gain reduction", kReductionLeft, false, false});
    }
    // Marker kinds get a legend entry only when the plot contains them.
    const auto has = [&](PlotMarker::Kind kind)
    {
        return std::any_of(data.markers.begin(), data.markers.end(),
                           [kind](const PlotMarker& marker) { return marker.kind == kind; });
    };
    if (has(PlotMarker::Kind::Edit)) legend.push_back({"edit", kEdit, true, false});
    if (has(PlotMarker::Kind::Compensation)) legend.push_back({"compensation", kCompensation, true, true});
    if (has(PlotMarker::Kind::Automation)) legend.push_back({"automation", kAutomation, true, true});
    if (has(PlotMarker::Kind::Measurement) || has(PlotMarker::Kind::AutomaticVolume))
        legend.push_back({"automatic volume", kAutomaticVolume, true, true});

    // A length of zero would make Panel::x divide by zero, so an empty render gets an axis of one
    // second.
    const double tMax = data.lengthSeconds > 0.0 ? data.lengthSeconds : 1.0;
    const double left = 78.0 * scale;
    const double right = size.width - 24.0 * scale;
    // The legend takes as many rows under the title as it needs; the panels start below it.
    const auto legendLayout = legendRows(cr, legend, right - left, scale);
    // One row of legend puts the panels at 64, two rows at 84, before scaling.
    const double top = (64.0 + kLegendRowStep * double(legendLayout.size() - 1)) * scale;
    const double bottom = size.height - 48.0 * scale;
    const double gap = 14.0 * scale;
    const double upperBottom = top + (bottom - top - gap) * 0.6;

    // Level scale: whole 6 dB steps around what the taps show, at least 24 dB.
    double lowest = 0.0, highest = kFloorDB;
    // Values at the floor do not count towards the lowest level, so silence does not stretch the
    // scale down to -90.
    const auto include = [&](double dB)
    {
        if (dB > kFloorDB) lowest = std::min(lowest, dB);
        highest = std::max(highest, dB);
    };
    for (const auto& taps : data.taps)
        for (int tap : {2, 3})
            include(levelDB(taps, tap));
    for (float level : data.writtenLevel)
        include(toDB(double(level)));
    // Half a decibel of headroom, then up to a multiple of 6, never below 0: a highest level of 2
    // dB gives 6, one of -7 gives 0.
    const double levelTop = std::max(0.0, std::ceil((highest + 0.5) / 6.0) * 6.0);
    // A lowest level of -40 gives -43 with its margin and so a bottom of -48.
    double levelBottom = std::floor((lowest - 3.0) / 6.0) * 6.0;
    // The bottom stays at or above -72 and at least 24 dB under the top. As the top is never below
    // 0, the bounds cannot cross. With silence throughout, the scale runs from 0 to -24.
    levelBottom = std::clamp(levelBottom, -72.0, levelTop - 24.0);
    const Panel upper{left, top, right, upperBottom, tMax, levelTop, levelBottom};

    double reduction = 0.0;
    for (const auto& taps : data.taps)
        for (int tap = 0; tap < std::min(2, data.channels); ++tap)
            reduction = std::max(reduction, -reductionDB(taps, tap));
    // Rounds to a multiple of 3 dB, with 6 as the least: a largest reduction of 7.2 gives 9, none
    // at all gives 6.
    const double reductionBottom = -std::max(6.0, std::ceil((reduction + 0.5) / 3.0) * 3.0);
    const Panel lower{left, upperBottom + gap, right, bottom, tMax, 0.0, reductionBottom};

    drawPanelFrame(cr, upper, scale, "level (dBFS)", false, false);
    drawPanelFrame(cr, lower, scale, "gain reduction (dB)", true, true);

    setFont(cr, 13.0 * scale);
    setColour(cr, kInk);
    drawText(cr, "time (s)", (left + right) / 2.0, size.height - 10.0 * scale, Align::Centre);
    setFont(cr, 17.0 * scale, true);
    drawText(cr, data.title, left, 26.0 * scale);

    // Drawn before the curves, so the curves stay visible where they cross a marker or its label.
    drawMarkers(cr, data, upper, lower, scale);

    cairo_save(cr);
    cairo_rectangle(cr, upper.left, upper.top, upper.right - upper.left, upper.bottom - upper.top);
    cairo_clip(cr);
    // The series index both vectors, so they stop at the shorter one.
    const size_t blocks = std::min(data.times.size(), data.taps.size());
    const auto tapSeries =
        [&](const Panel& panel, double (*valueOf)(const std::array<float, 4>&, int), int tap)
    { return seriesPoints(data, panel, blocks, [&](size_t i) { return valueOf(data.taps[i], tap); }); };
    // The written output runs on top of the output before Volume, thinner, so both show where
    // Volume is at 0 dB and they coincide.
    strokeSeries(cr, tapSeries(upper, levelDB, 3), kOutput, 2.6 * scale);
    if (written)
        strokeSeries(cr,
                     seriesPoints(data, upper, std::min(blocks, data.writtenLevel.size()),
                                  [&](size_t i) { return toDB(double(data.writtenLevel[i])); }),
                     kWritten, 1.4 * scale);
    strokeSeries(cr, tapSeries(upper, levelDB, 2), kInput, 1.8 * scale);
    cairo_restore(cr);

    cairo_save(cr);
    cairo_rectangle(cr, lower.left, lower.top, lower.right - lower.left, lower.bottom - lower.top);
    cairo_clip(cr);
    // Right comes first in stereo so that left ends up on top; mono draws tap 0 alone.
    for (int tap = stereo ? 1 : 0; tap >= 0; --tap)
    {
        const auto points = tapSeries(lower, reductionDB, tap);
        const Colour colour = tap == 0 ? kReductionLeft : kReductionRight;
        fillBelowZero(cr, points, lower, colour);
        strokeSeries(cr, points, colour, 1.6 * scale);
    }
    cairo_restore(cr);

    drawLegend(cr, legendLayout, right, 50.0 * scale, scale);

    // Finishes pending drawing before the pixels are read for the PNG.
    cairo_surface_flush(surface.get());
    std::vector<unsigned char> png;
    if (cairo_surface_write_to_png_stream(surface.get(), appendBytes, &png) != CAIRO_STATUS_SUCCESS)
        throw ProcessingFailure("cannot encode the plot as PNG");
    return png;
}
} // namespace grolt::tool
