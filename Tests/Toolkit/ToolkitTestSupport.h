// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Helpers shared by the toolkit tests: a listener that records what it hears, pictures made on
// the fly, pixel reads and a scratch folder.
#pragma once

#include "vstgui.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace VSTGUI
{
// Gives the control and drawing checks their shared fixtures. A RecordingListener handed to a
// control stores each edit callback as an Event, to be compared with an expected list, while the
// surface makers draw through cairo into memory and return an owning Surface for pixelAt or
// writeSurface. The two printing functions serve gtest's failure messages and sit in the
// namespaces of their types, where argument-dependent lookup finds them. Colour channels are cast
// to int because a uint8_t would stream as a character.
inline void PrintTo(const CColor& inColor, std::ostream* ioStream)
{
    *ioStream << "rgba(" << int(inColor.red) << ", " << int(inColor.green) << ", " << int(inColor.blue)
              << ", " << int(inColor.alpha) << ")";
}
} // namespace VSTGUI

namespace toolkit_test
{

struct Event
{
    enum Kind
    {
        Begin,
        Change,
        End
    };
    Kind kind;
    int32_t tag;
    float value;

    // Compares the floats exactly, so an expected list needs the very value the control reports.
    bool operator==(const Event& inOther) const
    {
        return kind == inOther.kind && tag == inOther.tag && value == inOther.value;
    }
};

inline std::ostream& operator<<(std::ostream& ioStream, const Event& inEvent)
{
    // Indexed by Kind, so the order must match the enumerators: Change is 1 and picks the second
    // name.
    static const char* const names[] = {"Begin", "Change", "End"};
    return ioStream << names[inEvent.kind] << "(tag " << inEvent.tag << ", " << inEvent.value << ")";
}

class RecordingListener : public VSTGUI::IControlListener
{
public:
    void valueChanged(VSTGUI::CControl* inControl) override { record(Event::Change, inControl); }
    void controlBeginEdit(VSTGUI::CControl* inControl) override { record(Event::Begin, inControl); }
    void controlEndEdit(VSTGUI::CControl* inControl) override { record(Event::End, inControl); }

    std::vector<Event> events;

    std::vector<float> changedValues() const
    {
        std::vector<float> values;
        for (const Event& event : events)
            if (event.kind == Event::Change) values.push_back(event.value);
        return values;
    }
    int count(Event::Kind inKind) const
    {
        int n = 0;
        for (const Event& event : events)
            n += event.kind == inKind ? 1 : 0;
        return n;
    }

private:
    void record(Event::Kind inKind, VSTGUI::CControl* inControl)
    {
        // The value is read during the callback, so a Begin holds what the control had before the
        // change: a reset from 0.2 to 0.75 records 0.2, 0.75, 0.75.
        events.push_back(Event{inKind, inControl->getTag(), inControl->getValue()});
    }
};

struct SurfaceDeleter
{
    void operator()(cairo_surface_t* inSurface) const { cairo_surface_destroy(inSurface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Colour of an opaque pixel of an ARGB32 image.
inline VSTGUI::CColor pixelAt(cairo_surface_t* inSurface, int inX, int inY)
{
    // Pending cairo drawing must reach memory before the pixels are read.
    cairo_surface_flush(inSurface);
    const unsigned char* data = cairo_image_surface_get_data(inSurface);
    const int stride = cairo_image_surface_get_stride(inSurface);
    // Rows lie stride bytes apart, which may exceed width * 4. A pixel is one native-endian word
    // with alpha on top, so the shifts hold on either byte order. Its colour is premultiplied and
    // not divided back.
    const uint32_t argb = *reinterpret_cast<const uint32_t*>(data + inY * stride + inX * 4);
    return VSTGUI::CColor(static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                          static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24));
}

// A picture of `inBands` equal horizontal bands stacked from the top; band k is filled with
// colour (k, 255 - k, 7, 255), so a pixel's red channel tells which band it came from.
inline Surface makeBandedSurface(int inWidth, int inBandHeight, int inBands)
{
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, inWidth, inBandHeight * inBands));
    cairo_t* cr = cairo_create(surface.get());
    for (int band = 0; band < inBands; ++band)
    {
        // Cairo takes channels from 0 to 1. Band numbers above 255 would leave that range and no
        // longer be told apart.
        cairo_set_source_rgb(cr, band / 255., (255 - band) / 255., 7 / 255.);
        cairo_rectangle(cr, 0, band * inBandHeight, inWidth, inBandHeight);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
}

inline Surface makeSolidSurface(int inWidth, int inHeight, const VSTGUI::CColor& inColor)
{
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, inWidth, inHeight));
    cairo_t* cr = cairo_create(surface.get());
    cairo_set_source_rgba(cr, inColor.red / 255., inColor.green / 255., inColor.blue / 255.,
                          inColor.alpha / 255.);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
}

inline void writeSurface(const Surface& inSurface, const std::filesystem::path& inPath)
{
    // A failed ASSERT_EQ returns from this function only; the caller carries on.
    ASSERT_EQ(cairo_surface_write_to_png(inSurface.get(), inPath.string().c_str()), CAIRO_STATUS_SUCCESS);
}

// A folder of its own for one test, removed again afterwards.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps runs going on at the same time out of each other's folder.
        std::string name = std::string("grolt-toolkit-") + std::to_string(getpid()) + "-" +
                           (info ? std::string(info->test_suite_name()) + "-" + info->name() : "scratch");
        // Parameterized tests have slashes in their names. Left in, they would nest folders, and
        // the destructor would remove only the innermost.
        for (char& c : name)
            if (c == '/') c = '_';
        m_Path = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(m_Path);
    }
    ~ScratchFolder()
    {
        // With an error_code, remove_all reports a file system error there instead of throwing out
        // of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    const std::filesystem::path& path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

} // namespace toolkit_test
