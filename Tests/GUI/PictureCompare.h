// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Reading and comparing editor pictures.
#pragma once

#include "grolt/host/EditorWindow.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace grolt::test
{
struct Pixel
{
    int a, r, g, b;
};

inline Pixel PixelAt(cairo_surface_t* inSurface, int inX, int inY)
{
    cairo_surface_flush(inSurface);
    const unsigned char* row =
        cairo_image_surface_get_data(inSurface) + inY * cairo_image_surface_get_stride(inSurface);
    uint32_t argb = 0;
    std::memcpy(&argb, row + 4 * inX, sizeof argb);
    return {int(argb >> 24), int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
}

// Pixels whose channels differ by more than the tolerance anywhere, or -1 for another size.
inline long DifferingPixels(cairo_surface_t* inA, cairo_surface_t* inB, int inTolerance)
{
    const int width = cairo_image_surface_get_width(inA);
    const int height = cairo_image_surface_get_height(inA);
    if (width != cairo_image_surface_get_width(inB) || height != cairo_image_surface_get_height(inB))
        return -1;
    long differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const Pixel a = PixelAt(inA, x, y);
            const Pixel b = PixelAt(inB, x, y);
            if (std::abs(a.a - b.a) > inTolerance || std::abs(a.r - b.r) > inTolerance ||
                std::abs(a.g - b.g) > inTolerance || std::abs(a.b - b.b) > inTolerance)
                ++differing;
        }
    return differing;
}

// Reads a PNG into an ARGB32 image surface (a picture saved without alpha loads as RGB24);
// null when the file cannot be read.
inline host::CairoSurface LoadPNG(const std::filesystem::path& inPath)
{
    cairo_surface_t* loaded = cairo_image_surface_create_from_png(inPath.string().c_str());
    if (cairo_surface_status(loaded) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(loaded);
        return nullptr;
    }
    host::CairoSurface argb(cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(loaded), cairo_image_surface_get_height(loaded)));
    cairo_t* cr = cairo_create(argb.get());
    cairo_set_source_surface(cr, loaded, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(loaded);
    cairo_surface_flush(argb.get());
    return argb;
}

// A picture matches its reference when at most this share of the pixels differ by more than
// the tolerance: room for small differences in font rasterising, none for a control that
// moved or changed.
inline constexpr int kChannelTolerance = 24;
inline constexpr double kDifferingShare = 0.002;

inline bool MatchesReference(cairo_surface_t* inPicture, cairo_surface_t* inReference, long* outDiffering)
{
    *outDiffering = DifferingPixels(inPicture, inReference, kChannelTolerance);
    const long pixels =
        long(cairo_image_surface_get_width(inReference)) * cairo_image_surface_get_height(inReference);
    return *outDiffering >= 0 && double(*outDiffering) <= kDifferingShare * double(pixels);
}

inline std::filesystem::path DefaultReference()
{
    return std::filesystem::path(GROLT_TEST_REFERENCE_DIR) / "editor-default.png";
}

// Draws the window, and compares the picture with the reference of that name; with
// GROLT_UPDATE_GUI_REFERENCE set it rewrites the reference instead (a conscious update of the look).
inline void ExpectMatchesReference(host::EditorWindow& ioWindow, const std::string& inName)
{
    const std::filesystem::path reference =
        std::filesystem::path(GROLT_TEST_REFERENCE_DIR) / (inName + ".png");
    const std::filesystem::path actual =
        std::filesystem::path(GROLT_TEST_OUTPUT_DIR) / (inName + ".actual.png");
    ioWindow.writePNG(actual);
    if (const char* update = std::getenv("GROLT_UPDATE_GUI_REFERENCE"); update && *update && *update != '0')
    {
        ioWindow.writePNG(reference);
        GTEST_SKIP() << "wrote " << reference;
    }
    const host::CairoSurface rendered = LoadPNG(actual);
    const host::CairoSurface expected = LoadPNG(reference);
    ASSERT_NE(rendered, nullptr);
    ASSERT_NE(expected, nullptr) << "no reference picture at " << reference;
    long differing = 0;
    EXPECT_TRUE(MatchesReference(rendered.get(), expected.get(), &differing))
        << differing << " pixels differ (-1: another size); compare " << actual << " with " << reference;
}
} // namespace grolt::test
