// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The host's editor window: it owns the native view the plug-in's editor draws into, plays the
// window system for it (mouse events, drawing) and the host around it (modifier keys, the
// host's own modifier-clicks on parameter controls, the timer and its clock).
//
// It works with any editor object and its instance's parameters, whether the editor came from
// a loaded module or was linked in. Everything happens on the calling thread, as an editor
// expects of its window thread.
#pragma once

#include "AAX.h"
#include "AAX_IEffectGUI.h"
#include "AAX_IViewContainer.h"
#include "NSView.h"
#include "PlatformExports.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AAX_IEffectParameters;
typedef struct _cairo_surface cairo_surface_t;

namespace grolt::host
{
// Buttons and modifier keys of a mouse event as the window system reports them.
namespace mouse
{
inline constexpr int32_t kLeft = kNSViewLeftButton;
inline constexpr int32_t kMiddle = kNSViewMiddleButton;
inline constexpr int32_t kRight = kNSViewRightButton;
inline constexpr int32_t kShift = kNSViewShift;
inline constexpr int32_t kControl = kNSViewControl;
inline constexpr int32_t kAlt = kNSViewAlt;
inline constexpr int32_t kApple = kNSViewApple;
inline constexpr int32_t kDoubleClick = kNSViewDoubleClick;
} // namespace mouse

enum class MousePhase
{
    Down,
    Drag,
    Up
};
const char* mousePhaseName(MousePhase phase);

// A mouse event an editor control offered to the host, and what the host answered.
struct OfferedMouseEvent
{
    MousePhase phase = MousePhase::Down;
    std::string parameterID;
    // AAX_EModifiers bits, as the control sent them.
    uint32_t modifiers = 0;
    bool taken = false;
    bool operator==(const OfferedMouseEvent&) const = default;
};

// Decides whether the host takes an offered press for itself. Once it takes a press, it takes
// the rest of that gesture (drags and release) too.
using MouseClaimRule = std::function<bool(std::string_view parameterID, uint32_t modifiers)>;
// The default: the host handles no click itself.
MouseClaimRule declineAllClicks();
// The host takes presses holding at least these AAX_EModifiers bits.
MouseClaimRule claimClicksWith(uint32_t modifiers);

struct CairoSurfaceDeleter
{
    void operator()(cairo_surface_t* surface) const;
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;

// A rectangle of backing pixels.
struct PixelRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelRect&) const = default;
};

class EditorWindow
{
public:
    struct Options
    {
        // What the container says it holds; editors build a view only in an NSView (1).
        int32_t containerType = AAX_eViewContainer_Type_NSView;
        // False: the container hands out a null native view.
        bool nativeView = true;
        // Calls Initialize on the editor when the window is made and Uninitialize when it goes.
        // Leave it off when whoever owns the editor has initialised it already.
        bool initialize = true;
        // The module's ACFSetTickSource: the editor clock then reads this window's clock. Null
        // leaves the editor on its own clock.
        ACFSetTickSourceProc installTickSource = nullptr;
    };

    // Neither the editor nor the parameters are owned; both must outlive the window.
    EditorWindow(AAX_IEffectGUI& gui, AAX_IEffectParameters& parameters);
    EditorWindow(AAX_IEffectGUI& gui, AAX_IEffectParameters& parameters, Options options);
    // Closes the window, uninitialises the editor (if this window initialised it) and takes
    // the clock back from the editor.
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Opens the window: hands the container to the editor and sizes the native view to what
    // the editor reports. Opening an open window does nothing.
    AAX_Result open();
    // Closes the window: the editor gives up its view.
    AAX_Result close();
    bool isOpen() const { return mOpen; }

    // The native view's size in points: the editor's size as it was when the window opened.
    double width() const { return mView.Width(); }
    double height() const { return mView.Height(); }
    NSView& nativeView() { return mView; }
    AAX_IViewContainer& container();

    // Modifier keys held as the host sees them (AAX_EModifiers bits).
    void setModifiers(uint32_t modifiers) { mModifiers = modifiers; }
    uint32_t modifiers() const { return mModifiers; }
    void setClaimRule(MouseClaimRule rule);
    // Every event the editor's controls offered, in order.
    const std::vector<OfferedMouseEvent>& offeredEvents() const { return mOffered; }
    void clearOfferedEvents() { mOffered.clear(); }

    // Mouse events at a point in view coordinates, with the window system's buttons and
    // modifier keys (mouse::*). Each returns the frame's answer (the toolkit's mouse-event
    // result), or kNSViewNoSink when no view is attached.
    int32_t press(double x, double y, int32_t buttons = mouse::kLeft);
    int32_t drag(double x, double y, int32_t buttons = mouse::kLeft);
    int32_t release(double x, double y, int32_t buttons = mouse::kLeft);
    // Press and release at the same point.
    void click(double x, double y, int32_t buttons = mouse::kLeft);
    // The scroll wheel turned by `notches` (positive: up) at a point, with modifier keys
    // (mouse::*). Returns 1 when a control took it, 0 when none did, kNSViewNoSink without a view.
    int32_t wheel(double x, double y, double notches, int32_t modifiers = 0);

    // The host's clock in milliseconds, 32-bit and wrapping; it only moves when told to.
    void setClock(uint32_t milliseconds) { mClock = milliseconds; }
    uint32_t clock() const { return mClock; }
    // Advances the clock, then gives the editor its timer call.
    AAX_Result tick(uint32_t advanceMilliseconds = 0);

    // The host applies a value to the parameter and tells the editor, as after automation.
    AAX_Result applyParameter(const std::string& parameterID, double normalizedValue);
    AAX_Result parameterUpdated(const std::string& parameterID);
    AAX_Result setHighlight(const std::string& parameterID, bool highlighted, AAX_EHighlightColor color);

    // Draws the whole view into a new ARGB32 image of (size x scale) pixels.
    CairoSurface render(double scale = 1.);
    // For a window that keeps its pixels between draws: draws into `surface` (an image of
    // size x scale pixels, kept by the caller) the part of the view the editor marked as changed
    // since the last draw, or all of it with `everything`, and clears the mark. The part is
    // widened to whole pixels, so the result equals render(scale) pixel for pixel. Returns the
    // pixels drawn (empty when nothing changed).
    PixelRect drawChanges(cairo_surface_t* surface, double scale, bool everything = false);
    // Renders and writes a PNG file; throws std::runtime_error when that fails.
    void writePNG(const std::filesystem::path& path, double scale = 1.);

private:
    class Container;
    friend class Container;
    static uint32_t readClock(void* window);

    AAX_IEffectGUI& mGui;
    AAX_IEffectParameters& mParameters;
    Options mOptions;
    NSView mView;
    std::unique_ptr<Container> mContainer;
    bool mOpen = false;
    uint32_t mModifiers = 0;
    MouseClaimRule mClaimRule;
    bool mGestureTaken = false;
    std::vector<OfferedMouseEvent> mOffered;
    uint32_t mClock = 0;
};
} // namespace grolt::host
