// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The mixer-strip display extension several LV2 hosts offer: the host asks the plug-in for a
// small picture of itself (render, on a thread of the host's that is not the audio thread) and
// the plug-in asks for a new one from run() (queue_draw, which the host makes real-time safe).
// The URIs are the extension's own, as hosts look them up; the structs follow its C interface.
#pragma once

#include <lv2/core/lv2.h>

#include <cstdint>

#define GROLT_INLINEDISPLAY_URI "http://harrisonconsoles.com/lv2/inlinedisplay"
// Extension data: the render interface below.
#define GROLT_INLINEDISPLAY__interface GROLT_INLINEDISPLAY_URI "#interface"
// Feature: the host's queue_draw below.
#define GROLT_INLINEDISPLAY__queue_draw GROLT_INLINEDISPLAY_URI "#queue_draw"

extern "C"
{
    // A picture the plug-in owns: ARGB32, premultiplied, native byte order (cairo's image format),
    // `stride` bytes a row. The memory stays valid from the first render until cleanup.
    typedef struct
    {
        unsigned char* data;
        int width;
        int height;
        int stride;
    } LV2_Inline_Display_Image_Surface;

    typedef void* LV2_Inline_Display_Handle;

    // The feature's data: called from run() to ask the host to call render later.
    typedef struct
    {
        LV2_Inline_Display_Handle handle;
        void (*queue_draw)(LV2_Inline_Display_Handle handle);
    } LV2_Inline_Display;

    // The extension data. `w` is the width the host has, `h` the most height it gives; the
    // picture returned is `w` wide and at most `h` high, or NULL for no picture.
    typedef struct
    {
        LV2_Inline_Display_Image_Surface* (*render)(LV2_Handle instance, uint32_t w, uint32_t h);
    } LV2_Inline_Display_Interface;
}
