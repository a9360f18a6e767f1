// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "grolt/host/EditorWindow.h"

#include "AAX_IEffectParameters.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace grolt::host
{
// Connects an editor to a native view that the window itself holds. open() gives the editor a
// container through which it reaches that view, and the mouse calls then go into the view.
// Controls may offer a mouse event back to the container: the claim rule decides on the press, and
// its answer stands until the release. Drawing lends the view a cairo surface for a single Draw
// call, either for the whole view or for the part marked as changed.
const char* mousePhaseName(MousePhase phase)
{
    switch (phase)
    {
    case MousePhase::Down:
        return "down";
    case MousePhase::Drag:
        return "drag";
    case MousePhase::Up:
        return "up";
    }
    // Reached only by a value outside the three enumerators.
    return "?";
}

MouseClaimRule declineAllClicks()
{
    return [](std::string_view, uint32_t) { return false; };
}

MouseClaimRule claimClicksWith(uint32_t modifiers)
{
    // Extra keys do not matter, missing ones do: with modifiers 3, held 7 is claimed and held 1 is
    // not. With modifiers 0 every press is claimed.
    return [modifiers](std::string_view, uint32_t held) { return (held & modifiers) == modifiers; };
}

void CairoSurfaceDeleter::operator()(cairo_surface_t* surface) const
{
    // Drops one reference; cairo frees the surface when the last one goes.
    cairo_surface_destroy(surface);
}

// The window as the editor's controls see it.
class EditorWindow::Container final : public AAX_IViewContainer
{
public:
    // Keeps a reference, not copies, so a later setModifiers() or setClaimRule() shows in the next
    // call from a control.
    explicit Container(EditorWindow& window) : mWindow(window) {}

    int32_t GetType() override { return mWindow.mOptions.containerType; }
    void* GetPtr() override { return mWindow.mOptions.nativeView ? &mWindow.mView : nullptr; }
    AAX_Result GetModifiers(uint32_t* outModifiers) override
    {
        if (!outModifiers) return AAX_ERROR_NULL_OBJECT;
        *outModifiers = mWindow.mModifiers;
        return AAX_SUCCESS;
    }
    AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers) override
    {
        // The rule sees the modifiers the control sent, not mModifiers. A null ID becomes an empty
        // one, since a string_view must not be built from null.
        mWindow.mGestureTaken = mWindow.mClaimRule(id ? id : "", modifiers);
        return answer(MousePhase::Down, id, modifiers, mWindow.mGestureTaken);
    }
    AAX_Result HandleParameterMouseDrag(AAX_CParamID id, uint32_t modifiers) override
    {
        // The rule is not asked again, so a modifier key pressed or let go mid-gesture does not
        // change who handles it.
        return answer(MousePhase::Drag, id, modifiers, mWindow.mGestureTaken);
    }
    AAX_Result HandleParameterMouseUp(AAX_CParamID id, uint32_t modifiers) override
    {
        // Reads the answer and resets it in one step, so a drag or release without a new press is
        // declined.
        const bool taken = std::exchange(mWindow.mGestureTaken, false);
        return answer(MousePhase::Up, id, modifiers, taken);
    }

private:
    AAX_Result answer(MousePhase phase, AAX_CParamID id, uint32_t modifiers, bool taken)
    {
        mWindow.mOffered.push_back({phase, id ? id : "", modifiers, taken});
        // Anything but success lets the control handle the event itself.
        return taken ? AAX_SUCCESS : AAX_ERROR_UNIMPLEMENTED;
    }

    EditorWindow& mWindow;
};

EditorWindow::EditorWindow(AAX_IEffectGUI& gui, AAX_IEffectParameters& parameters)
    : EditorWindow(gui, parameters, Options{})
{
}

EditorWindow::EditorWindow(AAX_IEffectGUI& gui, AAX_IEffectParameters& parameters, Options options)
    : mGui(gui), mParameters(parameters), mOptions(options), mContainer(std::make_unique<Container>(*this)),
      mClaimRule(declineAllClicks())
{
    // Installed before Initialize, so an editor that reads the clock while initialising already
    // gets this window's.
    if (mOptions.installTickSource) mOptions.installTickSource(&EditorWindow::readClock, this);
    if (mOptions.initialize) mGui.Initialize(&mParameters, mParameters.Controller());
}

// Undoes the set-up in reverse: the editor gives up its view while still initialised, and the
// clock goes last because the tick source holds a pointer to this window.
EditorWindow::~EditorWindow()
{
    close();
    if (mOptions.initialize) mGui.Uninitialize();
    if (mOptions.installTickSource) mOptions.installTickSource(nullptr, nullptr);
}

AAX_IViewContainer& EditorWindow::container()
{
    return *mContainer;
}

uint32_t EditorWindow::readClock(void* window)
{
    // The pointer is the `this` registered in the constructor.
    return static_cast<const EditorWindow*>(window)->mClock;
}

AAX_Result EditorWindow::open()
{
    if (mOpen) return AAX_SUCCESS;
    const AAX_Result result = mGui.SetViewContainer(mContainer.get());
    // Set whatever the editor answered, so close() still takes the container back after a failed
    // open.
    mOpen = true;
    AAX_Point size;
    mGui.GetViewSize(&size);
    mView.SetFrameSize(size.horz, size.vert);
    return result;
}

AAX_Result EditorWindow::close()
{
    if (!mOpen) return AAX_SUCCESS;
    // Reset before the editor is called, so a nested close() returns at once. Clearing the gesture
    // keeps a claimed press from carrying over into the next opening.
    mOpen = false;
    mGestureTaken = false;
    return mGui.SetViewContainer(nullptr);
}

void EditorWindow::setClaimRule(MouseClaimRule rule)
{
    // Calling an empty std::function would throw, so an empty rule means declining.
    mClaimRule = rule ? std::move(rule) : declineAllClicks();
}

int32_t EditorWindow::press(double x, double y, int32_t buttons)
{
    return mView.MouseDown(x, y, buttons);
}

int32_t EditorWindow::drag(double x, double y, int32_t buttons)
{
    return mView.MouseMoved(x, y, buttons);
}

int32_t EditorWindow::release(double x, double y, int32_t buttons)
{
    return mView.MouseUp(x, y, buttons);
}

void EditorWindow::click(double x, double y, int32_t buttons)
{
    press(x, y, buttons);
    release(x, y, buttons);
}

int32_t EditorWindow::wheel(double x, double y, double notches, int32_t modifiers)
{
    return mView.ScrollWheel(x, y, notches, modifiers);
}

AAX_Result EditorWindow::tick(uint32_t advanceMilliseconds)
{
    // Advanced first, so the timer call sees the new time: from 1000, tick(40) runs at 1040.
    mClock += advanceMilliseconds;
    return mGui.TimerWakeup();
}

AAX_Result EditorWindow::applyParameter(const std::string& parameterID, double normalizedValue)
{
    const AAX_Result result = mParameters.UpdateParameterNormalizedValue(parameterID.c_str(), normalizedValue,
                                                                         AAX_eUpdateSource_Automation);
    // A refused value is not announced to the editor; the caller gets the error.
    if (result != AAX_SUCCESS) return result;
    return mGui.ParameterUpdated(parameterID.c_str());
}

AAX_Result EditorWindow::parameterUpdated(const std::string& parameterID)
{
    return mGui.ParameterUpdated(parameterID.c_str());
}

AAX_Result EditorWindow::setHighlight(const std::string& parameterID, bool highlighted,
                                      AAX_EHighlightColor color)
{
    return mGui.SetControlHighlightInfo(parameterID.c_str(), highlighted ? 1 : 0, color);
}

CairoSurface EditorWindow::render(double scale)
{
    // Written as a negation so that NaN falls back to 1 as well.
    if (!(scale > 0.)) scale = 1.;
    // Rounded up so a partly covered last pixel is kept: 333 points at 1.5 give 499.5, so 500
    // pixels.
    const int pixelWidth = static_cast<int>(std::ceil(width() * scale));
    const int pixelHeight = static_cast<int>(std::ceil(height() * scale));
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth > 0 ? pixelWidth : 0,
                                                    pixelHeight > 0 ? pixelHeight : 0));
    mView.SetBacking(surface.get(), scale);
    AAX_Rect area;
    area.width = static_cast<float>(width());
    area.height = static_cast<float>(height());
    mGui.Draw(&area);
    // Detached before returning, because the caller owns the surface and may free it.
    mView.SetBacking(nullptr, 1.);
    cairo_surface_flush(surface.get());
    return surface;
}

PixelRect EditorWindow::drawChanges(cairo_surface_t* surface, double scale, bool everything)
{
    if (!surface || !(scale > 0.)) return {};
    const int surfaceWidth = cairo_image_surface_get_width(surface);
    const int surfaceHeight = cairo_image_surface_get_height(surface);
    // Left, top, right and bottom in points, not a width and height. With `everything` the mark is
    // not queried and the whole view stands.
    double rect[4] = {0., 0., width(), height()};
    if (!everything && !mView.GetNeedsDisplayRect(rect)) return {};
    mView.ClearNeedsDisplay();
    // Rounded outwards, then clipped to the surface: at scale 1.5 a mark from 11 to 31 becomes
    // pixels 16 to 47.
    const int left = std::max(0, static_cast<int>(std::floor(rect[0] * scale)));
    const int top = std::max(0, static_cast<int>(std::floor(rect[1] * scale)));
    const int right = std::min(surfaceWidth, static_cast<int>(std::ceil(rect[2] * scale)));
    const int bottom = std::min(surfaceHeight, static_cast<int>(std::ceil(rect[3] * scale)));
    if (right <= left || bottom <= top) return {};

    // Cleared first, as render() starts from a clear image: the result must not depend on
    // what was drawn there before.
    cairo_t* const cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_fill(cr);
    cairo_destroy(cr);

    mView.SetBacking(surface, scale);
    // Converted back from the widened pixels, so the editor repaints all that was cleared: pixels
    // 16 to 47 at 1.5 give left 10.67 and width 20.67.
    AAX_Rect area;
    area.left = static_cast<float>(left / scale);
    area.top = static_cast<float>(top / scale);
    area.width = static_cast<float>((right - left) / scale);
    area.height = static_cast<float>((bottom - top) / scale);
    mGui.Draw(&area);
    mView.SetBacking(nullptr, 1.);
    // Whatever the draw itself marked is drawn already.
    mView.ClearNeedsDisplay();
    return {left, top, right - left, bottom - top};
}

void EditorWindow::writePNG(const std::filesystem::path& path, double scale)
{
    const CairoSurface surface = render(scale);
    // Checked before writing, so an empty view creates no file.
    if (cairo_image_surface_get_width(surface.get()) == 0 ||
        cairo_image_surface_get_height(surface.get()) == 0)
        throw std::runtime_error("the editor window shows no view to write to " + path.string());
    if (cairo_surface_write_to_png(surface.get(), path.string().c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path.string());
}
} // namespace grolt::host
