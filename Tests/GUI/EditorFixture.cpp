// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "EditorFixture.h"

#include <cairo.h>

namespace grolt::test
{
ImageSize ReadImageSize(const std::string& inPath)
{
    // Cairo returns a surface object even when loading fails, so the status decides: an unreadable
    // file leaves the size 0 x 0, and the surface is destroyed either way.
    cairo_surface_t* surface = cairo_image_surface_create_from_png(inPath.c_str());
    ImageSize size;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
        size = {cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
    cairo_surface_destroy(surface);
    return size;
}
} // namespace grolt::test
