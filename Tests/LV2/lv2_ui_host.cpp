// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// lv2-ui-host: a small LV2 host of the plug-in and its UI on a plain X11 window, for what jalv
// cannot do (close a UI and open it again in one process) and for measuring.
//
//   lv2-ui-host cycle [--count N] [--scale S]
//       opens and closes the UI N times on one plug-in instance, then two UIs of two instances at
//       once N/2 times, then once more with the host's window destroyed before the UI is cleaned
//       up (a host quitting with the UI open), and once on a parent that is no window (it must
//       decline); between opening and closing, idle calls, meter
//       values and a value from the host. Fails on an X error, a UI that does not open, a
//       leftover thread or resident memory that grows (more than --max-growth KiB, default 2048,
//       from the first tenth of each phase to its end). Prints the figures.
//   lv2-ui-host idle [--seconds S] [--rate HZ] [--scale S]
//       runs the plug-in at 48 kHz in 256-frame blocks with a signal in real time, with no UI and
//       then with the UI open and idled at HZ (default 30) on the same thread between the
//       blocks, and prints the plug-in's CPU time in both and the UI's idle calls'.
//   lv2-ui-host show [--seconds S] [--rate HZ] [--scale S]
//       opens the UI on a plug-in at its defaults and idles it for S seconds (printing the size
//       the UI asked for), for a script to capture the window.
//   lv2-ui-host server-loss [--seconds S] [--rate HZ] [--cleanup-first]
//       runs the plug-in on an audio thread of its own, opens the UI, prints "open" once it has
//       idled, and goes on idling at HZ while someone takes the X server away: the UI's idle
//       must then report it closed (within S seconds, default 30) while the audio thread goes
//       on; then the host cleans the UI up and the plug-in still runs blocks, on the audio thread
//       and then one more on this one. The host survives its own connection's loss as a host
//       should. Prints what happened; fails when the UI does not close or the audio stops.
//       With --cleanup-first the host notices the loss on its own connection and frees the UI
//       without idling it again.
//
// Except in server-loss, everything runs on the main thread: the "audio" blocks are run between
// idle calls, as a host's audio thread would run them between the UI's.
#include "SharedModule.h"
#include "grolt/host/ParameterTable.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <malloc.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
const char* const kStereoUri = GROLT_LV2_URI_PREFIX "stereo";
const char* const kUiUri = GROLT_LV2_URI_PREFIX "ui";
constexpr uint32_t kBlock = 256;
constexpr double kRate = 48000.0;

int gXErrors = 0;
int countXError(Display*, XErrorEvent* event)
{
    char text[256] = {};
    XGetErrorText(event->display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "X error on the host's connection: %s (request %d)\n", text, event->request_code);
    ++gXErrors;
    return 0;
}

// Resident memory once the allocator has given back what is free, so the figure follows live
// memory rather than where the allocator happened to keep the editor's large images.
long residentKiB()
{
    malloc_trim(0);
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

long threadCount()
{
    long count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// CPU time of the calling thread, which runs both the blocks and the UI.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

class Library
{
public:
    explicit Library(const std::filesystem::path& path) : mHandle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!mHandle) throw std::runtime_error("cannot load " + path.string() + ": " + dlerror());
    }
    ~Library() { dlclose(mHandle); }
    void* symbol(const char* name) const { return dlsym(mHandle, name); }

private:
    void* mHandle;
};

// urid:map for both the plug-in and the UI.
struct UridMap
{
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map feature{this,
                         [](LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID
                         {
                             auto& ids = static_cast<UridMap*>(handle)->ids;
                             const auto found = ids.find(uri);
                             if (found != ids.end()) return found->second;
                             const auto id = LV2_URID(ids.size() + 1);
                             ids.emplace(uri, id);
                             return id;
                         }};
};

// One plug-in instance with all its ports connected; control inputs at their defaults.
class Plugin
{
public:
    // Stereo layout: 14 control inputs, 4 meters, latency, 2 in, 2 out.
    static constexpr uint32_t kControls = 14;
    static constexpr uint32_t kMeters = 4;
    static constexpr uint32_t kPorts = 23;

    Plugin(const LV2_Descriptor* descriptor, const std::string& bundle, UridMap& map)
        : mDescriptor(descriptor)
    {
        LV2_Feature mapFeature{LV2_URID__map, &map.feature};
        const LV2_Feature* features[] = {&mapFeature, nullptr};
        mHandle = descriptor->instantiate(descriptor, kRate, bundle.c_str(), features);
        if (!mHandle) throw std::runtime_error("the plug-in did not instantiate");
        // "enabled" first, then the parameters' defaults in their units, in parameter order, from the
        // module the plug-in itself loaded (a second load would start the module twice).
        const auto* access = static_cast<const grolt::lv2::SharedModuleAccess*>(
            descriptor->extension_data ? descriptor->extension_data(grolt::lv2::kSharedModuleUri) : nullptr);
        mModule = access && access->acquire ? access->acquire(bundle.c_str()) : nullptr;
        if (!mModule) throw std::runtime_error("the plug-in shares no module");
        const auto units = grolt::host::parameterTable(mModule->effect()).units();
        if (units.size() != kControls)
            throw std::runtime_error("the parameter table does not match the stereo ports");
        values[0] = 1.0f;
        for (uint32_t i = 1; i < kControls; ++i)
            values[i] = float(units[i].defaultValue());
        for (uint32_t i = 0; i < kPorts; ++i)
        {
            if (i < 19)
                descriptor->connect_port(mHandle, i, &values[i]);
            else
                descriptor->connect_port(mHandle, i, mAudio[i - 19].data());
        }
        descriptor->activate(mHandle);
    }
    ~Plugin()
    {
        mDescriptor->deactivate(mHandle);
        mDescriptor->cleanup(mHandle);
    }

    // Whether the last block's output and the meter ports hold only finite numbers.
    bool finite() const
    {
        for (uint32_t i = kControls; i < kControls + kMeters; ++i)
            if (!std::isfinite(values[i])) return false;
        for (uint32_t channel = 2; channel < 4; ++channel)
            for (const float sample : mAudio[channel])
                if (!std::isfinite(sample)) return false;
        return true;
    }

    void run()
    {
        // A 220 Hz tone at -6 dBFS, enough for the meters to show reduction.
        for (uint32_t i = 0; i < kBlock; ++i)
        {
            const float sample =
                0.5f * std::sin(float(mPhase++) * 2.0f * 3.14159265f * 220.0f / float(kRate));
            mAudio[0][i] = sample;
            mAudio[1][i] = sample;
        }
        mDescriptor->run(mHandle, kBlock);
    }

    float values[19] = {};

private:
    const LV2_Descriptor* mDescriptor;
    std::shared_ptr<grolt::host::Module> mModule;
    LV2_Handle mHandle = nullptr;
    std::vector<float> mAudio[4] = {std::vector<float>(kBlock), std::vector<float>(kBlock),
                                    std::vector<float>(kBlock), std::vector<float>(kBlock)};
    uint64_t mPhase = 0;
};

// The UI of one plug-in instance in a window of ours.
class UiWindow
{
public:
    UiWindow(const LV2UI_Descriptor* descriptor, const std::string& bundle, Display* display, Plugin& plugin,
             UridMap& map, float scale)
        : mDescriptor(descriptor), mDisplay(display), mPlugin(plugin)
    {
        mParent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 500, 0, 0, 0);
        XMapWindow(display, mParent);
        XSync(display, False);

        mResize = {this, [](LV2UI_Feature_Handle handle, int width, int height)
                   {
                       static_cast<UiWindow*>(handle)->width = width;
                       static_cast<UiWindow*>(handle)->height = height;
                       return 0;
                   }};
        mTouch = {this, [](LV2UI_Feature_Handle handle, uint32_t, bool grabbed)
                  { static_cast<UiWindow*>(handle)->touches += grabbed ? 1 : 0; }};
        mScale = scale;
        mOptions[0] = {LV2_OPTIONS_INSTANCE,
                       0,
                       map.feature.map(map.feature.handle, LV2_UI__scaleFactor),
                       sizeof(float),
                       map.feature.map(map.feature.handle, "http://lv2plug.in/ns/ext/atom#Float"),
                       &mScale};
        mOptions[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
        LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(uintptr_t(mParent))};
        LV2_Feature resize{LV2_UI__resize, &mResize};
        LV2_Feature touch{LV2_UI__touch, &mTouch};
        LV2_Feature mapFeature{LV2_URID__map, &map.feature};
        LV2_Feature options{LV2_OPTIONS__options, mOptions};
        LV2_Feature idle{LV2_UI__idleInterface, nullptr};
        std::vector<const LV2_Feature*> features = {&parent, &resize, &touch, &mapFeature, &idle};
        if (scale > 0.0f) features.push_back(&options);
        features.push_back(nullptr);
        LV2UI_Widget widget = nullptr;
        mHandle = descriptor->instantiate(descriptor, kStereoUri, bundle.c_str(), &UiWindow::write, this,
                                          &widget, features.data());
        if (!mHandle) throw std::runtime_error("the UI did not instantiate");
        mIdle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
        if (!mIdle) throw std::runtime_error("the UI offers no idle interface");
        // The host's window takes the size the UI asked for.
        if (width > 0 && height > 0) XResizeWindow(display, mParent, unsigned(width), unsigned(height));
        XSync(display, False);
        // A host tells a new UI every control value.
        for (uint32_t i = 0; i < Plugin::kControls; ++i)
            descriptor->port_event(mHandle, i, sizeof(float), 0, &plugin.values[i]);
    }
    ~UiWindow()
    {
        if (mHandle) mDescriptor->cleanup(mHandle);
        if (mParent) XDestroyWindow(mDisplay, mParent);
        XSync(mDisplay, False);
    }

    // The UI's idle call alone, with what it returned: non-zero when the UI has closed.
    int idleOnly() { return mIdle->idle(mHandle); }

    // The host's part of one idle round: meter values, then the UI's idle call.
    double idle()
    {
        for (uint32_t i = Plugin::kControls; i < Plugin::kControls + Plugin::kMeters; ++i)
            mDescriptor->port_event(mHandle, i, sizeof(float), 0, &mPlugin.values[i]);
        const double before = cpuSeconds();
        mIdle->idle(mHandle);
        return cpuSeconds() - before;
    }
    void hostValue(uint32_t index, float value)
    {
        mPlugin.values[index] = value;
        mDescriptor->port_event(mHandle, index, sizeof(float), 0, &value);
    }
    // A host quitting destroys its window before it frees the UI.
    void destroyParentFirst()
    {
        XDestroyWindow(mDisplay, mParent);
        XSync(mDisplay, False);
        mParent = 0;
    }

    int width = 0;
    int height = 0;
    int touches = 0;
    int writes = 0;

private:
    static void write(LV2UI_Controller controller, uint32_t index, uint32_t size, uint32_t protocol,
                      const void* buffer)
    {
        auto* window = static_cast<UiWindow*>(controller);
        if (protocol != 0 || size != sizeof(float) || index >= Plugin::kControls) return;
        window->mPlugin.values[index] = *static_cast<const float*>(buffer);
        ++window->writes;
    }

    const LV2UI_Descriptor* mDescriptor;
    Display* mDisplay;
    Plugin& mPlugin;
    Window mParent = 0;
    LV2UI_Resize mResize{};
    LV2UI_Touch mTouch{};
    float mScale = 0.0f;
    LV2_Options_Option mOptions[2] = {};
    LV2UI_Handle mHandle = nullptr;
    const LV2UI_Idle_Interface* mIdle = nullptr;
};

struct Options
{
    std::string mode;
    std::string bundle;
    int count = 100;
    float scale = 0.0f;
    double seconds = 5.0;
    double rate = 30.0;
    long maxGrowthKiB = 2048;
    bool cleanupFirst = false;
};

const LV2_Descriptor* pluginDescriptor(const Library& library)
{
    const auto entry =
        reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(library.symbol("lv2_descriptor"));
    for (uint32_t i = 0; entry && entry(i); ++i)
        if (std::strcmp(entry(i)->URI, kStereoUri) == 0) return entry(i);
    throw std::runtime_error("grolt-s.so has no stereo plug-in");
}

const LV2UI_Descriptor* uiDescriptor(const Library& library)
{
    const auto entry =
        reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(library.symbol("lv2ui_descriptor"));
    for (uint32_t i = 0; entry && entry(i); ++i)
        if (std::strcmp(entry(i)->URI, kUiUri) == 0) return entry(i);
    throw std::runtime_error("grolt-s-ui.so has no UI " + std::string(kUiUri));
}

// A few idle rounds with audio between them, a host value and the meters moving.
void exercise(UiWindow& ui, Plugin& plugin, int round)
{
    for (int i = 0; i < 3; ++i)
    {
        plugin.run();
        ui.idle();
    }
    ui.hostValue(1, float(round % 10) / 10.0f);
}

Display* openDisplay()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
    XSetErrorHandler(countXError);
    return display;
}

// What every run of this host opens first: the X display (its errors counted, not fatal), the
// URID map and the plug-in's two binaries. The display closes before the binaries unload.
struct Session
{
    explicit Session(const Options& options)
        : display(openDisplay()), dsp(std::filesystem::path(options.bundle) / "grolt-s.so"),
          uiLibrary(std::filesystem::path(options.bundle) / "grolt-s-ui.so")
    {
    }
    ~Session() { XCloseDisplay(display); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Display* display;
    UridMap map;
    Library dsp;
    Library uiLibrary;
};

int cycle(const Options& options)
{
    Session session(options);
    const LV2_Descriptor* plugin = pluginDescriptor(session.dsp);
    const LV2UI_Descriptor* ui = uiDescriptor(session.uiLibrary);
    Plugin first(plugin, options.bundle, session.map);
    Plugin second(plugin, options.bundle, session.map);

    const long threadsBefore = threadCount();
    long rssEarly = -1;
    int size[2] = {0, 0};
    for (int round = 0; round < options.count; ++round)
    {
        UiWindow window(ui, options.bundle, session.display, first, session.map, options.scale);
        exercise(window, first, round);
        if (window.width <= 0 || window.height <= 0) throw std::runtime_error("the UI told no size");
        size[0] = window.width;
        size[1] = window.height;
        if (round == options.count / 10) rssEarly = residentKiB();
    }
    const long rssAfterSingle = residentKiB();
    long rssPairsEarly = -1;
    for (int round = 0; round < options.count / 2; ++round)
    {
        if (round == options.count / 20) rssPairsEarly = residentKiB();
        UiWindow a(ui, options.bundle, session.display, first, session.map, options.scale);
        UiWindow b(ui, options.bundle, session.display, second, session.map, options.scale);
        exercise(a, first, round);
        exercise(b, second, round + 1);
        exercise(a, first, round + 2);
    }
    {
        UiWindow quitting(ui, options.bundle, session.display, first, session.map, options.scale);
        exercise(quitting, first, 0);
        quitting.destroyParentFirst();
    }
    // A parent that is no window: the UI declines, and no X error reaches the host.
    bool refused = false;
    {
        const Window none =
            XCreateSimpleWindow(session.display, DefaultRootWindow(session.display), 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow(session.display, none);
        XSync(session.display, False);
        LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(uintptr_t(none))};
        const LV2_Feature* features[] = {&parent, nullptr};
        LV2UI_Widget widget = nullptr;
        LV2UI_Handle handle = ui->instantiate(
            ui, kStereoUri, options.bundle.c_str(),
            [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}, nullptr, &widget, features);
        refused = handle == nullptr;
        if (handle) ui->cleanup(handle);
    }
    XSync(session.display, False);
    const long rssEnd = residentKiB();
    const long threadsAfter = threadCount();

    std::printf("UI size %dx%d; resident memory: one UI at a time %ld KiB after %d opens, %ld KiB after %d; "
                "two at once %ld KiB after %d pairs, %ld KiB after %d pairs and a quit with the UI open; "
                "threads %ld before, %ld after; X errors %d\n",
                size[0], size[1], rssEarly, options.count / 10 + 1, rssAfterSingle, options.count,
                rssPairsEarly, options.count / 20 + 1, rssEnd, options.count / 2, threadsBefore, threadsAfter,
                gXErrors);
    int failures = 0;
    if (!refused) ++failures, std::fprintf(stderr, "FAIL: the UI opened in a window that does not exist\n");
    if (gXErrors != 0) ++failures, std::fprintf(stderr, "FAIL: X errors reached the host\n");
    if (threadsAfter != threadsBefore) ++failures, std::fprintf(stderr, "FAIL: the UI left threads behind\n");
    // A negative limit: figures only (under the address sanitizer freed memory is held back).
    if (options.maxGrowthKiB >= 0 && rssAfterSingle - rssEarly > options.maxGrowthKiB)
        ++failures, std::fprintf(stderr, "FAIL: one UI at a time, resident memory grew by %ld KiB\n",
                                 rssAfterSingle - rssEarly);
    if (options.maxGrowthKiB >= 0 && rssEnd - rssPairsEarly > options.maxGrowthKiB)
        ++failures, std::fprintf(stderr, "FAIL: two UIs at once, resident memory grew by %ld KiB\n",
                                 rssEnd - rssPairsEarly);
    return failures ? 1 : 0;
}

// One UI open on a plug-in at rest, idled at the host's rate for the given time, for a script
// to look at; the plug-in gets no audio.
int show(const Options& options)
{
    Session session(options);
    Plugin plugin(pluginDescriptor(session.dsp), options.bundle, session.map);
    auto window = std::make_unique<UiWindow>(uiDescriptor(session.uiLibrary), options.bundle, session.display,
                                             plugin, session.map, options.scale);
    std::printf("%dx%d\n", window->width, window->height);
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        window->idle();
        std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / options.rate));
    }
    return gXErrors ? 1 : 0;
}

// The host's own connection to the X server that goes away: a host that keeps its audio going
// has Xlib return from the loss instead of ending the process.
std::atomic<bool> gHostConnectionLost{false};
int hostIoError(Display*)
{
    return 0;
}
void hostConnectionLost(Display*, void*)
{
    gHostConnectionLost = true;
}

int serverLoss(const Options& options)
{
    Session session(options);
    XSetIOErrorHandler(hostIoError);
    XSetIOErrorExitHandler(session.display, hostConnectionLost, nullptr);
    Plugin plugin(pluginDescriptor(session.dsp), options.bundle, session.map);

    // The audio thread owns the plug-in's run() and its audio and meter buffers from here until
    // it is joined; the UI gets no meter values and writes nothing back at the defaults.
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread audio(
        [&]
        {
            const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(kBlock / kRate));
            for (auto next = std::chrono::steady_clock::now(); !stop; next += period)
            {
                plugin.run();
                ++blocks;
                std::this_thread::sleep_until(next);
            }
        });
    const auto idlePeriod = std::chrono::duration<double>(1.0 / options.rate);
    // Waits, at the host's idle rate, until the condition holds or the time is up.
    const auto within = [&](const auto& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.seconds);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(idlePeriod);
        }
        return true;
    };

    int failures = 0;
    long idlesAfterOpen = 0;
    long blocksAtClose = -1;
    long blocksAfterCleanup = -1;
    {
        UiWindow window(uiDescriptor(session.uiLibrary), options.bundle, session.display, plugin, session.map,
                        0.0f);
        bool open = true;
        for (int i = 0; i < 3 && open; ++i)
            open = window.idleOnly() == 0;
        if (!open) throw std::runtime_error("the UI closed before the X server went away");
        std::printf("open\n");
        std::fflush(stdout);
        if (options.cleanupFirst)
        {
            // The host finds the server gone on its own connection and frees the UI without
            // idling it again: the UI meets the loss in its cleanup.
            if (!within(
                    [&]
                    {
                        XSync(session.display, False);
                        return gHostConnectionLost.load();
                    }))
                ++failures, std::fprintf(stderr, "FAIL: the host did not see its X server go within %.0f s\n",
                                         options.seconds);
        }
        else if (!within(
                     [&]
                     {
                         ++idlesAfterOpen;
                         return window.idleOnly() != 0;
                     }))
            ++failures, std::fprintf(stderr, "FAIL: the UI's idle did not report it closed within %.0f s\n",
                                     options.seconds);
        blocksAtClose = blocks;
        // The host stops idling a closed UI and frees it later; its audio goes on meanwhile.
        if (!within([&] { return blocks > blocksAtClose + 10; }))
            ++failures, std::fprintf(stderr, "FAIL: the audio thread stopped when the UI closed\n");
    }
    blocksAfterCleanup = blocks;
    if (!within([&] { return blocks > blocksAfterCleanup + 10; }))
        ++failures, std::fprintf(stderr, "FAIL: the audio thread stopped when the UI was cleaned up\n");
    stop = true;
    audio.join();
    const long audioBlocks = blocks;
    plugin.run();
    if (!plugin.finite()) ++failures, std::fprintf(stderr, "FAIL: the plug-in's output is not finite\n");
    if (options.cleanupFirst)
        std::printf("the host saw the server gone and cleaned the UI up without idling it; ");
    else
        std::printf("idle reported the UI closed after %ld calls; ", idlesAfterOpen);
    std::printf("the audio thread ran %ld blocks, %ld of them "
                "after the UI closed, %ld after its cleanup; one more block after: %s; the host's own "
                "connection lost: %s; X errors %d\n",
                audioBlocks, audioBlocks - blocksAtClose, audioBlocks - blocksAfterCleanup,
                plugin.finite() ? "finite" : "not finite", gHostConnectionLost ? "yes" : "no", gXErrors);
    std::fflush(stdout);
    return failures ? 1 : 0;
}

int idle(const Options& options)
{
    Session session(options);
    Plugin plugin(pluginDescriptor(session.dsp), options.bundle, session.map);
    const auto blocks = long(options.seconds * kRate / kBlock);

    const double audioSeconds = double(blocks) * kBlock / kRate;

    // The blocks in real time, in the bunches that fall between two idle calls at the host's
    // rate, with the UI's idle call after each bunch when there is a UI.
    struct Run
    {
        double dsp = 0.0;
        double ui = 0.0;
        long idles = 0;
        double wall = 0.0;
    };
    const auto paced = [&](UiWindow* window)
    {
        Run run;
        const auto start = std::chrono::steady_clock::now();
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / options.rate));
        long done = 0;
        for (auto next = start; done < blocks; next += period)
        {
            const long due =
                std::min(blocks, long((next - start) / std::chrono::duration<double>(kBlock / kRate)) + 1);
            const double t0 = cpuSeconds();
            for (; done < due; ++done)
                plugin.run();
            run.dsp += cpuSeconds() - t0;
            if (window)
            {
                run.ui += window->idle();
                ++run.idles;
            }
            std::this_thread::sleep_until(next + period);
        }
        run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return run;
    };
    const Run alone = paced(nullptr);
    auto window = std::make_unique<UiWindow>(uiDescriptor(session.uiLibrary), options.bundle, session.display,
                                             plugin, session.map, options.scale);
    const Run with = paced(window.get());

    std::printf("audio: %.1f s at 48 kHz in %u-frame blocks, run in real time\n", audioSeconds, kBlock);
    std::printf("plug-in without the UI: %.3f s CPU (%.2f %% of real time)\n", alone.dsp,
                100.0 * alone.dsp / audioSeconds);
    std::printf("plug-in with the UI open: %.3f s CPU (%.2f %% of real time)\n", with.dsp,
                100.0 * with.dsp / audioSeconds);
    std::printf(
        "UI idle at %.0f Hz: %ld calls, %.3f s CPU over %.1f s (%.2f %% of one core, %.0f us a call)\n",
        options.rate, with.idles, with.ui, with.wall, 100.0 * with.ui / with.wall,
        1e6 * with.ui / double(with.idles));
    return gXErrors ? 1 : 0;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool secondsGiven = false;
    const char* bundle = std::getenv("LV2_UI_BUNDLE");
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string
        {
            if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--count")
            options.count = std::stoi(value());
        else if (arg == "--scale")
            options.scale = std::stof(value());
        else if (arg == "--seconds")
            options.seconds = std::stod(value()), secondsGiven = true;
        else if (arg == "--rate")
            options.rate = std::stod(value());
        else if (arg == "--max-growth")
            options.maxGrowthKiB = std::stol(value());
        else if (arg == "--bundle")
            bundle = argv[++i];
        else if (arg == "--cleanup-first")
            options.cleanupFirst = true;
        else if (options.mode.empty())
            options.mode = arg;
        else
        {
            std::fprintf(stderr, "lv2-ui-host: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    try
    {
        if (!bundle) throw std::runtime_error("give the grolt-s.lv2 folder with --bundle");
        options.bundle = bundle;
        if (options.mode == "cycle") return cycle(options);
        if (options.mode == "idle") return idle(options);
        if (options.mode == "show") return show(options);
        if (options.mode == "server-loss")
        {
            if (!secondsGiven) options.seconds = 30.0;
            return serverLoss(options);
        }
        std::fprintf(stderr, "usage: lv2-ui-host cycle|idle|show|server-loss --bundle DIR [options]\n");
        return 2;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "lv2-ui-host: %s\n", error.what());
        return 1;
    }
}
