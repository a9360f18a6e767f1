// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The LV2 UI of both plug-ins: the module's own editor (EditorBridge) in an X11 window that sits
// in the host's window (ui:parent), drawn with cairo into an image that is kept between idle
// calls and copied to the window (XPutImage) where it changed. The host's idle calls are the editor's timer.
//
// Threads: every function here runs on the host's UI thread, as LV2 UIs are called; the UI
// owns its X connection, its window and everything below the bridge. It opens its own X
// connection, so nothing of the host's toolkit is touched.
#include "ClipboardBridge.h"
#include "EditorBridge.h"
#include "InputMapping.h"
#include "PortLayout.h"
#include "SharedModule.h"
#include "Tooltip.h"
#include "TooltipWindow.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <dlfcn.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace grolt::lv2::ui
{
namespace
{
const void* findFeature(const LV2_Feature* const* features, const char* uri)
{
    if (!features) return nullptr;
    for (const LV2_Feature* const* feature = features; *feature; ++feature)
        if ((*feature)->URI && std::strcmp((*feature)->URI, uri) == 0) return (*feature)->data;
    return nullptr;
}

// While one of our calls runs, X errors on our own connection are counted instead of ending the
// process (Xlib's default); errors of other connections go to the handler that was there. The
// host's window may be gone before we are (a host quitting with the UI open), and then destroying
// ours is a BadWindow we expect. Our requests' errors arrive by the XSync at the end of the call.
//
// The same holds for the loss of the connection (the X server gone): Xlib's default handler
// ends the process, the host's audio with it. For our connection the handler returns instead, so
// Xlib goes on to the connection's own exit handler (Ui::connectionLost), which marks the
// connection lost; Xlib then sends nothing more on it and the UI makes no further requests.
// Every Xlib call of the UI on its open connection runs inside a trap, so no other handler ever
// sees that connection.
class ErrorTrap
{
public:
    ErrorTrap(Display* display, const bool& lost) : mDisplay(display), mLost(lost), mOuter(sCurrent)
    {
        sCurrent = this;
        mPrevious = XSetErrorHandler(&ErrorTrap::handle);
        mPreviousIo = XSetIOErrorHandler(&ErrorTrap::handleIo);
    }
    ~ErrorTrap()
    {
        if (mDisplay && !mLost) XSync(mDisplay, False);
        XSetIOErrorHandler(mPreviousIo);
        XSetErrorHandler(mPrevious);
        sCurrent = mOuter;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    int errors() const { return mErrors; }

    // Closes the connection inside the trap (closing flushes and may find the server gone).
    void closeDisplay()
    {
        XCloseDisplay(mDisplay);
        mDisplay = nullptr;
    }

private:
    static ErrorTrap* find(Display* display)
    {
        for (ErrorTrap* trap = sCurrent; trap; trap = trap->mOuter)
            if (trap->mDisplay == display) return trap;
        return nullptr;
    }
    // The handlers that were there before the outermost trap: those of the host.
    static const ErrorTrap* outermost()
    {
        const ErrorTrap* trap = sCurrent;
        while (trap && trap->mOuter)
            trap = trap->mOuter;
        return trap;
    }

    static int handle(Display* display, XErrorEvent* event)
    {
        if (ErrorTrap* trap = find(display))
        {
            ++trap->mErrors;
            return 0;
        }
        const ErrorTrap* host = outermost();
        return host && host->mPrevious ? host->mPrevious(display, event) : 0;
    }
    static int handleIo(Display* display)
    {
        // Ours: returning hands the loss to the connection's exit handler.
        if (find(display)) return 0;
        const ErrorTrap* host = outermost();
        return host && host->mPreviousIo ? host->mPreviousIo(display) : 0;
    }

    static inline ErrorTrap* sCurrent = nullptr;
    Display* mDisplay;
    const bool& mLost;
    ErrorTrap* mOuter;
    XErrorHandler mPrevious = nullptr;
    XIOErrorHandler mPreviousIo = nullptr;
    int mErrors = 0;
};

// The plug-in binary of our bundle, opened for its module registry (SharedModule.h).
class PluginBinary
{
public:
    explicit PluginBinary(const std::filesystem::path& bundle)
    {
        mHandle = dlopen((bundle / kBinaryName).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!mHandle) return;
        using DescriptorFn = const LV2_Descriptor* (*)(uint32_t);
        const auto descriptor = reinterpret_cast<DescriptorFn>(dlsym(mHandle, "lv2_descriptor"));
        const LV2_Descriptor* plugin = descriptor ? descriptor(0) : nullptr;
        if (plugin && plugin->extension_data)
            mAccess = static_cast<const SharedModuleAccess*>(plugin->extension_data(kSharedModuleUri));
        if (mAccess && (mAccess->version != kSharedModuleVersion || !mAccess->acquire)) mAccess = nullptr;
    }
    ~PluginBinary()
    {
        if (mHandle) dlclose(mHandle);
    }
    PluginBinary(const PluginBinary&) = delete;
    PluginBinary& operator=(const PluginBinary&) = delete;

    std::shared_ptr<host::Module> acquire(const std::filesystem::path& bundle) const
    {
        return mAccess ? mAccess->acquire(bundle.c_str()) : nullptr;
    }

private:
    void* mHandle = nullptr;
    const SharedModuleAccess* mAccess = nullptr;
};

struct UiFeatures
{
    Window parent = 0;
    const LV2UI_Resize* resize = nullptr;
    const LV2UI_Touch* touch = nullptr;
    std::optional<double> hostScale;
};

UiFeatures readFeatures(const LV2_Feature* const* features)
{
    UiFeatures found;
    found.parent = Window(reinterpret_cast<uintptr_t>(findFeature(features, LV2_UI__parent)));
    found.resize = static_cast<const LV2UI_Resize*>(findFeature(features, LV2_UI__resize));
    found.touch = static_cast<const LV2UI_Touch*>(findFeature(features, LV2_UI__touch));
    const auto* map = static_cast<const LV2_URID_Map*>(findFeature(features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*>(findFeature(features, LV2_OPTIONS__options));
    if (map && map->map && options)
    {
        const LV2_URID scaleKey = map->map(map->handle, LV2_UI__scaleFactor);
        const LV2_URID floatType = map->map(map->handle, "http://lv2plug.in/ns/ext/atom#Float");
        for (const LV2_Options_Option* option = options; option->key || option->value; ++option)
            if (option->key == scaleKey && option->type == floatType && option->size == sizeof(float) &&
                option->value)
                found.hostScale = double(*static_cast<const float*>(option->value));
    }
    return found;
}

// The X server's word on the screen: the Xft.dpi resource and the screen's size.
ScaleHints serverHints(Display* display)
{
    ScaleHints hints;
    if (const char* resources = XResourceManagerString(display))
    {
        XrmInitialize();
        if (XrmDatabase database = XrmGetStringDatabase(resources))
        {
            char* type = nullptr;
            XrmValue value{};
            if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
            {
                char* end = nullptr;
                const double dpi = std::strtod(value.addr, &end);
                if (end != value.addr) hints.resourceDpi = dpi;
            }
            XrmDestroyDatabase(database);
        }
    }
    const int screen = DefaultScreen(display);
    hints.screenDpi = screenDpi(DisplayWidth(display, screen), DisplayWidthMM(display, screen));
    return hints;
}

class Ui final : public PortSink
{
public:
    Ui(int32_t channels, const char* bundlePath, LV2UI_Write_Function write, LV2UI_Controller controller,
       const UiFeatures& features)
        : mWrite(write), mController(controller), mFeatures(features), mBinary(bundlePath)
    {
        mModule = mBinary.acquire(bundlePath);
        mBridge = std::make_unique<EditorBridge>(mModule, channels, *this);

        mDisplay = XOpenDisplay(nullptr);
        if (!mDisplay) throw std::runtime_error("cannot open the X display");
        XSetIOErrorExitHandler(mDisplay, &Ui::connectionLost, this);
        bool made = false;
        {
            ErrorTrap trap(mDisplay, mLost);
            ScaleHints hints = serverHints(mDisplay);
            hints.hostScale = features.hostScale;
            hints.desktopScale =
                desktopScale([](const char* name) -> const char* { return std::getenv(name); });
            mScale = chooseScale(hints);
            mPixelWidth = int(std::ceil(mBridge->window().width() * mScale));
            mPixelHeight = int(std::ceil(mBridge->window().height() * mScale));

            XSetWindowAttributes attributes{};
            // No background of the server's: every pixel is ours, drawn on Expose.
            attributes.background_pixmap = None;
            attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                    LeaveWindowMask | StructureNotifyMask;
            mWindow = XCreateWindow(mDisplay, features.parent, 0, 0, unsigned(mPixelWidth),
                                    unsigned(mPixelHeight), 0, CopyFromParent, InputOutput, CopyFromParent,
                                    CWBackPixmap | CWEventMask, &attributes);
            XSizeHints size{};
            size.flags = PMinSize | PMaxSize | PBaseSize;
            size.min_width = size.max_width = size.base_width = mPixelWidth;
            size.min_height = size.max_height = size.base_height = mPixelHeight;
            XSetWMNormalHints(mDisplay, mWindow, &size);
            XMapRaised(mDisplay, mWindow);
            XSync(mDisplay, False);
            // An error here: the parent the host named is no window of this display.
            made = trap.errors() == 0 && !mLost;
            if (made)
            {
                XWindowAttributes created{};
                XGetWindowAttributes(mDisplay, mWindow, &created);
                mBacking = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, mPixelWidth, mPixelHeight);
                mBridge->window().drawChanges(mBacking, mScale, true);
                makeTarget(created);
                // The editor's Copy and Paste reach the desktop's clipboard from here on.
                if (mModule) mClipboard = std::make_unique<ClipboardBridge>(*mModule, mDisplay);
            }
        }
        if (!made || mLost)
        {
            release();
            throw std::runtime_error("cannot make the UI's window in the host's");
        }
        mTooltipWindow = std::make_unique<TooltipWindow>(mDisplay, mScale);
        if (mFeatures.resize && mFeatures.resize->ui_resize)
            mFeatures.resize->ui_resize(mFeatures.resize->handle, mPixelWidth, mPixelHeight);
    }

    ~Ui() { release(); }
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    void* widget() const { return reinterpret_cast<void*>(uintptr_t(mWindow)); }

    void portEvent(uint32_t index, uint32_t size, uint32_t format, const void* buffer)
    {
        if (format != 0 || size != sizeof(float) || !buffer) return;
        mBridge->portEvent(index, *static_cast<const float*>(buffer));
    }

    // Non-zero once the X server is gone: the UI is closed then, and waits for the host's cleanup.
    int idle()
    {
        if (mLost) return 1;
        ErrorTrap trap(mDisplay, mLost);
        while (!mLost && XPending(mDisplay) > 0)
        {
            XEvent event;
            XNextEvent(mDisplay, &event);
            if (mLost) break;
            dispatch(event);
        }
        if (mLost) return 1;
        mBridge->tick();
        present();
        if (!mLost) showTooltip();
        return mLost ? 1 : 0;
    }

    // PortSink
    void writePort(uint32_t index, float value) override
    {
        if (mWrite) mWrite(mController, index, sizeof(float), 0, &value);
    }
    void touchPort(uint32_t index, bool grabbed) override
    {
        if (mFeatures.touch && mFeatures.touch->touch)
            mFeatures.touch->touch(mFeatures.touch->handle, index, grabbed);
    }
    bool hasTouch() const override { return mFeatures.touch && mFeatures.touch->touch; }

private:
    // Xlib, inside one of our calls (ErrorTrap): the X server is gone. Returning leaves the
    // process running; Xlib marks the connection dead and sends nothing more on it.
    static void connectionLost(Display*, void* self)
    {
        Ui* const ui = static_cast<Ui*>(self);
        ui->mLost = true;
        if (ui->mClipboard) ui->mClipboard->clipboard().connectionLost();
    }

    // Every X event of the UI passes here, and only here: whatever else wants the UI's events
    // (selections, say) takes them first, at the top.
    void dispatch(const XEvent& event)
    {
        // The desktop clipboard's traffic goes to its own window.
        if (mClipboard && mClipboard->handleEvent(event)) return;
        if (mTooltipWindow && mTooltipWindow->shown() && event.xany.window == mTooltipWindow->window())
        {
            if (event.type == Expose) mTooltipWindow->draw();
            return;
        }
        if (event.xany.window != mWindow) return;
        switch (event.type)
        {
        case Expose:
            expose(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
            break;
        case ButtonPress:
        {
            const int32_t button = toolkitButton(event.xbutton.button);
            if (const double notches = wheelNotches(event.xbutton.button); notches != 0.0)
            {
                mBridge->mouseWheel(event.xbutton.x / mScale, event.xbutton.y / mScale, notches,
                                    toolkitModifiers(event.xbutton.state));
                break;
            }
            // Further buttons mean nothing to the editor's controls.
            if (!button) break;
            // Only the left button drags; any other press is a press elsewhere for the tooltip.
            mTooltip.press(button == kNSViewLeftButton
                               ? mBridge->controlAt(event.xbutton.x / mScale, event.xbutton.y / mScale)
                               : std::string(),
                           event.xbutton.x_root, event.xbutton.y_root, milliseconds());
            int32_t buttons = pressButtons(event.xbutton.button, event.xbutton.state);
            if (mDoubleClicks.press(event.xbutton.button, uint32_t(event.xbutton.time), event.xbutton.x,
                                    event.xbutton.y))
                buttons |= kNSViewDoubleClick;
            mBridge->mouseDown(event.xbutton.x / mScale, event.xbutton.y / mScale, buttons);
            break;
        }
        case ButtonRelease:
            if (!toolkitButton(event.xbutton.button)) break;
            mBridge->mouseUp(event.xbutton.x / mScale, event.xbutton.y / mScale,
                             releaseButtons(event.xbutton.button, event.xbutton.state));
            mTooltip.release(mBridge->controlAt(event.xbutton.x / mScale, event.xbutton.y / mScale),
                             event.xbutton.x_root, event.xbutton.y_root, milliseconds());
            break;
        case MotionNotify:
            mBridge->mouseMoved(event.xmotion.x / mScale, event.xmotion.y / mScale,
                                motionButtons(event.xmotion.state));
            mTooltip.pointer(mBridge->controlAt(event.xmotion.x / mScale, event.xmotion.y / mScale),
                             event.xmotion.x_root, event.xmotion.y_root, milliseconds());
            break;
        case LeaveNotify:
            mTooltip.leave();
            break;
        default:
            break;
        }
    }

    static uint32_t milliseconds()
    {
        return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
    }

    // The tooltip as the pointer and the values stand: its text follows the host's and the
    // user's changes at every idle call, its place the pointer while a drag lasts.
    void showTooltip()
    {
        if (!mTooltipWindow) return;
        const std::string text =
            mTooltip.update(milliseconds()) ? mBridge->tooltipText(mTooltip.control()) : "";
        if (text.empty())
        {
            mTooltipWindow->hide();
            return;
        }
        const int offset = int(std::lround(16.0 * mScale));
        mTooltipWindow->show(text, int(mTooltip.x()) + offset, int(mTooltip.y()) + offset);
    }

    void expose(int x, int y, int width, int height)
    {
        if (mExposed.empty())
        {
            mExposed = {x, y, width, height};
            return;
        }
        const int right = std::max(mExposed.x + mExposed.width, x + width);
        const int bottom = std::max(mExposed.y + mExposed.height, y + height);
        mExposed.x = std::min(mExposed.x, x);
        mExposed.y = std::min(mExposed.y, y);
        mExposed.width = right - mExposed.x;
        mExposed.height = bottom - mExposed.y;
    }

    // How the kept image reaches the window: on the true-colour visuals of today's servers the
    // image's pixels are the window's, so XPutImage copies them as they are; any other visual
    // goes through cairo's X surface, which converts.
    void makeTarget(const XWindowAttributes& window)
    {
        const Visual* visual = window.visual;
        const bool direct = visual && visual->c_class == TrueColor &&
                            (window.depth == 24 || window.depth == 32) && visual->red_mask == 0xFF0000 &&
                            visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
        if (direct)
        {
            cairo_surface_flush(mBacking);
            mImage = XCreateImage(mDisplay, window.visual, unsigned(window.depth), ZPixmap, 0,
                                  reinterpret_cast<char*>(cairo_image_surface_get_data(mBacking)),
                                  unsigned(mPixelWidth), unsigned(mPixelHeight), 32,
                                  cairo_image_surface_get_stride(mBacking));
            if (mImage)
            {
                // cairo's pixels are 32-bit words in this machine's order; Xlib swaps if the server's
                // differs.
                const uint32_t probe = 1;
                mImage->byte_order = *reinterpret_cast<const unsigned char*>(&probe) ? LSBFirst : MSBFirst;
                mGc = XCreateGC(mDisplay, mWindow, 0, nullptr);
                return;
            }
        }
        mTarget = cairo_xlib_surface_create(mDisplay, mWindow, window.visual, mPixelWidth, mPixelHeight);
    }

    // Draws what the editor changed into the kept image and copies that, and whatever the
    // server asked for, to the window.
    void present()
    {
        const host::PixelRect drawn = mBridge->window().drawChanges(mBacking, mScale);
        if (!drawn.empty()) expose(drawn.x, drawn.y, drawn.width, drawn.height);
        if (mExposed.empty() || mLost) return;
        if (mImage)
        {
            XPutImage(mDisplay, mWindow, mGc, mImage, mExposed.x, mExposed.y, mExposed.x, mExposed.y,
                      unsigned(mExposed.width), unsigned(mExposed.height));
        }
        else if (mTarget)
        {
            cairo_t* const cr = cairo_create(mTarget);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, mBacking, 0, 0);
            cairo_rectangle(cr, mExposed.x, mExposed.y, mExposed.width, mExposed.height);
            cairo_fill(cr);
            cairo_destroy(cr);
            cairo_surface_flush(mTarget);
        }
        XFlush(mDisplay);
        mExposed = {};
    }

    // Also after the server is gone: then only what frees our side's memory still runs (the
    // requests it would queue are never sent on a dead connection).
    void release()
    {
        if (!mDisplay) return;
        ErrorTrap trap(mDisplay, mLost);
        // The tooltip's window goes with the editor's, on the same connection; a server that is
        // gone has taken the window with it.
        if (mTooltipWindow) mTooltipWindow->hide(!mLost);
        mTooltipWindow.reset();
        // The desktop clipboard leaves the module's pasteboard while both the module and the
        // display are still there.
        mClipboard.reset();
        // The editor goes first: it draws into nothing of X's, but its view must not outlive the window's
        // use.
        mBridge.reset();
        if (mTarget)
        {
            // cairo keeps what it knows of our X connection in a device; it goes with the connection.
            cairo_device_t* const device = cairo_device_reference(cairo_surface_get_device(mTarget));
            cairo_surface_destroy(std::exchange(mTarget, nullptr));
            cairo_device_finish(device);
            cairo_device_destroy(device);
        }
        if (mImage)
        {
            // The pixels are cairo's, not Xlib's to free. (XDestroyImage is a macro that reads
            // its argument twice.)
            XImage* const image = std::exchange(mImage, nullptr);
            image->data = nullptr;
            XDestroyImage(image);
        }
        if (mBacking) cairo_surface_destroy(std::exchange(mBacking, nullptr));
        // The GC's memory is ours whether or not the server still is.
        if (mGc) XFreeGC(mDisplay, std::exchange(mGc, nullptr));
        if (mWindow && !mLost) XDestroyWindow(mDisplay, mWindow);
        mWindow = 0;
        trap.closeDisplay();
        mDisplay = nullptr;
    }

    LV2UI_Write_Function mWrite;
    LV2UI_Controller mController;
    UiFeatures mFeatures;
    PluginBinary mBinary;
    // Holds the module for the clipboard, which is behind the module's pasteboard until released.
    std::shared_ptr<host::Module> mModule;
    std::unique_ptr<EditorBridge> mBridge;
    std::unique_ptr<ClipboardBridge> mClipboard;
    Display* mDisplay = nullptr;
    // Set by connectionLost; from then on the UI makes no request on mDisplay.
    bool mLost = false;
    Window mWindow = 0;
    double mScale = 1.0;
    int mPixelWidth = 0;
    int mPixelHeight = 0;
    cairo_surface_t* mTarget = nullptr;
    XImage* mImage = nullptr;
    GC mGc = nullptr;
    cairo_surface_t* mBacking = nullptr;
    host::PixelRect mExposed;
    DoubleClicks mDoubleClicks;
    Tooltip mTooltip;
    std::unique_ptr<TooltipWindow> mTooltipWindow;
};

Ui* ui(LV2UI_Handle handle)
{
    return static_cast<Ui*>(handle);
}

// UI thread: the host opens the window.
LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* plugin, const char* bundlePath,
                         LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features)
{
    if (!plugin || !bundlePath || !*bundlePath) return nullptr;
    int32_t channels = 0;
    // One editor for the plain plug-ins and the sidechain ones: their controls and meters are the same ports.
    for (const int32_t candidate : {1, 2})
        for (const bool sideChain : {false, true})
            if (pluginUri(candidate, sideChain) == plugin) channels = candidate;
    const UiFeatures found = readFeatures(features);
    if (!channels || !found.parent) return nullptr;
    try
    {
        auto* made = new Ui(channels, bundlePath, write, controller, found);
        if (widget) *widget = made->widget();
        return made;
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
}

// UI thread: the host closes the window (its own may be gone already).
void cleanup(LV2UI_Handle handle)
{
    delete ui(handle);
}

// UI thread: a control's new value or a meter's notification.
void portEvent(LV2UI_Handle handle, uint32_t index, uint32_t size, uint32_t format, const void* buffer)
{
    if (handle) ui(handle)->portEvent(index, size, format, buffer);
}

// UI thread, at the host's rate (about 30 Hz in suil's hosts): events, the editor's timer, drawing.
int idle(LV2UI_Handle handle)
{
    return handle ? ui(handle)->idle() : 1;
}

const LV2UI_Idle_Interface kIdle = {idle};

const void* extensionData(const char* uri)
{
    if (uri && std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
    return nullptr;
}

const std::string kUiUri = uiUri();
const LV2UI_Descriptor kDescriptor = {kUiUri.c_str(), instantiate, cleanup, portEvent, extensionData};
} // namespace
} // namespace grolt::lv2::ui

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    return index == 0 ? &grolt::lv2::ui::kDescriptor : nullptr;
}
