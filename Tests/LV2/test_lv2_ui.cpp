// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The LV2 UI's logic without X: how X input becomes the toolkit's mouse events, which drawing
// scale it picks, and the traffic between the host's ports and the editor (gestures, no echoes,
// meters, automatic volume, drawing only what changed).
#include "EditorBridge.h"
#include "InputMapping.h"
#include "PortLayout.h"
#include "Tooltip.h"

#include "NSView.h"
#include "PlatformExports.h"
#include "grolt/host/Module.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace grolt::lv2::ui
{
namespace
{
using namespace xinput;

TEST(Lv2UiInput, XButtonsAndModifiersBecomeTheToolkitsBits)
{
    struct Case
    {
        const char* what;
        int32_t got;
        int32_t want;
    };
    const Case cases[] = {
        {"left press", pressButtons(kButton1, 0), kNSViewLeftButton},
        {"middle press", pressButtons(kButton2, 0), kNSViewMiddleButton},
        {"right press", pressButtons(kButton3, 0), kNSViewRightButton},
        {"wheel: no button", pressButtons(4, 0), 0},
        {"shift-press", pressButtons(kButton1, kShiftMask), kNSViewLeftButton | kNSViewShift},
        {"ctrl-press", pressButtons(kButton1, kControlMask), kNSViewLeftButton | kNSViewControl},
        {"alt-press (the reset click)", pressButtons(kButton1, kMod1Mask), kNSViewLeftButton | kNSViewAlt},
        {"super-press", pressButtons(kButton1, kMod4Mask), kNSViewLeftButton | kNSViewApple},
        // A press's state holds the buttons down before it: only the pressed one counts.
        {"left press with right held", pressButtons(kButton1, kButton3Mask), kNSViewLeftButton},
        // A release's state still holds the released button; the toolkit wants that button.
        {"left release", releaseButtons(kButton1, kButton1Mask), kNSViewLeftButton},
        {"left release, ctrl", releaseButtons(kButton1, kButton1Mask | kControlMask),
         kNSViewLeftButton | kNSViewControl},
        {"drag with left", motionButtons(kButton1Mask), kNSViewLeftButton},
        {"ctrl-drag (fine)", motionButtons(kButton1Mask | kControlMask), kNSViewLeftButton | kNSViewControl},
        {"move without buttons", motionButtons(kShiftMask), kNSViewShift},
        {"lock keys mean nothing", motionButtons(kButton1Mask | (1u << 1) | (1u << 4)), kNSViewLeftButton},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    // The wheel's notches come as presses of buttons 4 (up) and 5 (down); the horizontal
    // wheel's 6 and 7 and further buttons move nothing.
    EXPECT_EQ(wheelNotches(4), 1.0);
    EXPECT_EQ(wheelNotches(5), -1.0);
    for (const unsigned other : {kButton1, kButton2, kButton3, 6u, 7u, 8u})
        EXPECT_EQ(wheelNotches(other), 0.0) << other;
}

TEST(Lv2UiInput, DoubleClicksNeedTheSameButtonSoonAndClose)
{
    struct Press
    {
        unsigned button;
        uint32_t time;
        int x, y;
        bool isDouble;
    };
    struct Case
    {
        const char* what;
        std::vector<Press> presses;
    };
    const Case cases[] = {
        {"quick second press", {{1, 1000, 10, 10, false}, {1, 1300, 11, 9, true}}},
        {"too slow", {{1, 1000, 10, 10, false}, {1, 1401, 10, 10, false}}},
        {"too far", {{1, 1000, 10, 10, false}, {1, 1100, 15, 10, false}}},
        {"other button", {{1, 1000, 10, 10, false}, {3, 1100, 10, 10, false}}},
        {"a third press starts afresh",
         {{1, 0, 5, 5, false}, {1, 100, 5, 5, true}, {1, 200, 5, 5, false}, {1, 300, 5, 5, true}}},
        {"across the X clock's wrap", {{1, 0xFFFFFF00u, 5, 5, false}, {1, 0x40u, 5, 5, true}}},
    };
    for (const Case& c : cases)
    {
        DoubleClicks clicks;
        for (size_t i = 0; i < c.presses.size(); ++i)
        {
            const Press& p = c.presses[i];
            EXPECT_EQ(clicks.press(p.button, p.time, p.x, p.y), p.isDouble) << c.what << ", press " << i;
        }
    }
}

TEST(Lv2UiScale, TheHostsFactorFirstThenTheDesktopsThenTheServersDpi)
{
    struct Case
    {
        const char* what;
        ScaleHints hints; // host, desktop, Xft.dpi, screen
        double want;
    };
    const Case cases[] = {
        {"nothing known", {}, 1.0},
        {"host factor as given", {2.0, 1.0, 96.0, 96.0}, 2.0},
        {"host factor 1.25 is not rounded", {1.25, {}, {}, {}}, 1.25},
        {"host factor clamped above", {8.0, {}, {}, {}}, 4.0},
        {"host factor clamped below", {0.5, {}, 192.0, {}}, 1.0},
        {"unusable host factor", {std::nan(""), {}, 192.0, {}}, 2.0},
        {"desktop scale before Xft.dpi", {{}, 2.0, 96.0, 96.0}, 2.0},
        {"desktop scale 1 against a dpi of 192", {{}, 1.0, 192.0, {}}, 1.0},
        {"desktop scale 1.5 is not rounded", {{}, 1.5, {}, {}}, 1.5},
        {"desktop scale clamped", {{}, 6.0, {}, {}}, 4.0},
        {"Xft.dpi 192", {{}, {}, 192.0, 96.0}, 2.0},
        {"Xft.dpi 144", {{}, {}, 144.0, {}}, 1.5},
        {"Xft.dpi before the screen's size", {{}, {}, 96.0, 192.0}, 1.0},
        {"a screen of 100 dpi draws at 1", {{}, {}, {}, 100.0}, 1.0},
        {"a screen of 192 dpi draws at 2", {{}, {}, {}, 192.0}, 2.0},
        {"zero dpi means nothing", {{}, {}, 0.0, {}}, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(chooseScale(c.hints), c.want) << c.what;
    EXPECT_FALSE(screenDpi(1024, 0));

    // The desktop's scale from the toolkits' variables, GTK's first.
    struct Environment
    {
        const char* what;
        const char* gdk;
        const char* qt;
        const char* qtScreens;
        std::optional<double> want;
    };
    static const Environment* current = nullptr;
    const Environment environments[] = {
        {"none set", nullptr, nullptr, nullptr, std::nullopt},
        {"GDK_SCALE", "2", nullptr, nullptr, 2.0},
        {"GDK_SCALE before Qt's", "2", "1.5", "3", 2.0},
        {"QT_SCALE_FACTOR", nullptr, "1.5", nullptr, 1.5},
        {"the first screen's factor", nullptr, nullptr, "2;1", 2.0},
        {"a named screen's factor", nullptr, nullptr, "DP-1=1.75;HDMI-1=1", 1.75},
        {"a word is no scale", "two", nullptr, nullptr, std::nullopt},
        {"an unusable GDK_SCALE leaves Qt's", "0", "2", nullptr, 2.0},
        {"trailing junk", "2x", nullptr, nullptr, std::nullopt},
        {"empty", "", "", "", std::nullopt},
    };
    for (const Environment& environment : environments)
    {
        current = &environment;
        const auto lookup = [](const char* name) -> const char*
        {
            const std::string_view asked(name);
            return asked == "GDK_SCALE"                 ? current->gdk
                   : asked == "QT_SCALE_FACTOR"         ? current->qt
                   : asked == "QT_SCREEN_SCALE_FACTORS" ? current->qtScreens
                                                        : nullptr;
        };
        EXPECT_EQ(desktopScale(lookup), environment.want) << environment.what;
    }
    EXPECT_NEAR(*screenDpi(1920, 254), 192.0, 1e-9);
}

std::shared_ptr<host::Module> testModule();

TEST(Lv2UiTooltip, NamesTheControlAndItsValueInUnits)
{
    struct Case
    {
        const char* id;
        double normalized;
        bool mono;
        const char* want;
    };
    const Case cases[] = {
        {"Gain", 0.5, false, "Gain 0.0 dB"},
        {"Gain", 0.6, false, "Gain +4.0 dB"},
        {"Volume", 0.25, false, "Volume -10.0 dB"},
        {"Atk", 0.5, false, "Attack 2.43 ms"},
        {"Rls", 1.0, false, "Release 759 ms"},
        {"Hot", 0.07, false, "Hot 7.0 %"},
        {"Mix", 0.3, false, "Mix (dry) 30.0 %"},
        {"Ratio", 0.5, false, "Ratio 5 (Late, firm)"},
        {"Ratio", 0.0, false, "Ratio 1 (Late, soft)"},
        {"HP", 1.0, false, "HP On"},
        {"ASw", 0.0, false, "Auto Off"},
        {"LinkSw", 1.0, false, "Link On"},
        {"LinkSw", 1.0, true, "Link: no effect on a mono track"},
        {"Gain", 0.5, true, "Gain 0.0 dB"},
    };
    for (const Case& c : cases)
    {
        const host::ParameterUnit* unit = host::parameterTable(testModule()->effect()).find(c.id);
        ASSERT_NE(unit, nullptr) << c.id;
        EXPECT_EQ(tooltipText(*unit, c.normalized, c.mono), c.want) << c.id << " " << c.normalized;
    }
}

// When the tooltip shows, for which control, and where, as the pointer goes (times in ms).
TEST(Lv2UiTooltip, ShowsAfterAHoverFollowsADragAndGoesAway)
{
    constexpr uint32_t kDelay = Tooltip::kDelayMilliseconds;
    Tooltip tip;
    tip.pointer("Gain", 10, 10, 1000);
    EXPECT_FALSE(tip.update(1000 + kDelay - 1));
    // Moving within the control neither restarts the wait nor shows it early.
    tip.pointer("Gain", 12, 14, 1000 + kDelay - 1);
    EXPECT_TRUE(tip.update(1000 + kDelay));
    EXPECT_EQ(tip.control(), "Gain");
    EXPECT_EQ(tip.x(), 12);
    // Shown, it stays where it is while the pointer moves within the control.
    tip.pointer("Gain", 20, 30, 2000);
    EXPECT_EQ(tip.x(), 12);
    EXPECT_TRUE(tip.update(2000));

    // Another control: gone, and that one's wait begins.
    tip.pointer("Atk", 300, 10, 3000);
    EXPECT_FALSE(tip.update(3000));
    EXPECT_TRUE(tip.update(3000 + kDelay));
    EXPECT_EQ(tip.control(), "Atk");
    // Nothing under the pointer, or out of the window: gone.
    tip.pointer("", 200, 200, 4000);
    EXPECT_FALSE(tip.update(9000));
    tip.pointer("Mix", 600, 220, 10000);
    tip.leave();
    EXPECT_FALSE(tip.update(20000));

    // A press on a control shows it at once and holds it through the drag, wherever the pointer
    // goes (outside the window too); it follows the pointer.
    tip.press("Gain", 50, 100, 30000);
    EXPECT_TRUE(tip.update(30000));
    tip.pointer("", 50, 40, 30100);
    tip.leave();
    EXPECT_TRUE(tip.update(30100));
    EXPECT_EQ(tip.control(), "Gain");
    EXPECT_EQ(tip.y(), 40);
    // Released outside: gone.
    tip.release("", 50, 40, 30200);
    EXPECT_FALSE(tip.update(30200));

    // Released over the control: it stays, as for a hover.
    tip.press("Hot", 50, 250, 40000);
    tip.release("Hot", 50, 240, 40100);
    EXPECT_TRUE(tip.update(40100));
    // A press elsewhere takes it away.
    tip.press("", 400, 380, 40200);
    EXPECT_FALSE(tip.update(50000));
    // The clock wraps.
    tip.pointer("Gain", 10, 10, 0xFFFFFF00u);
    EXPECT_TRUE(tip.update(0xFFFFFF00u + kDelay));
}

// What the bridge sent to the host, in order: "w INDEX VALUE", "t INDEX 1|0".
class RecordingSink final : public PortSink
{
public:
    struct Event
    {
        char kind;
        uint32_t index;
        float value;
    };
    void writePort(uint32_t index, float value) override { events.push_back({'w', index, value}); }
    void touchPort(uint32_t index, bool grabbed) override
    {
        events.push_back({'t', index, grabbed ? 1.0f : 0.0f});
    }
    bool hasTouch() const override { return touch; }

    // Returns copies in the order they were sent. The list is empty if the port was never written,
    // so a caller may use back() only after a write is known to have gone out.
    std::vector<Event> writesTo(uint32_t index) const
    {
        std::vector<Event> found;
        for (const Event& event : events)
            if (event.kind == 'w' && event.index == index) found.push_back(event);
        return found;
    }

    // On by default, so that gestures are recorded. A test may clear it after the bridge has been
    // built, which works only if the bridge asks hasTouch() when a gesture happens and does not
    // rely on an answer from its construction.
    bool touch = true;
    std::vector<Event> events;
};

// One module for the whole program: its toolkit keeps fonts for as long as it is loaded.
std::shared_ptr<host::Module> testModule()
{
    // Being local to the function, the module is loaded at the first call and not during static
    // initialisation. The static pointer keeps its own reference, so destroying a bridge between
    // tests cannot unload it.
    static const auto module =
        std::make_shared<host::Module>(std::string(GROLT_LV2_BUNDLE_DIR) + "/" + GROLT_LV2_MODULE_BUNDLE);
    return module;
}

class Lv2UiBridge : public ::testing::Test
{
protected:
    void SetUp() override { bridge = std::make_unique<EditorBridge>(testModule(), 2, sink); }

    // The reference points into the layout reached through the bridge, so it should not be kept
    // across bridge.reset(). The closing test copies the index first for that reason.
    const Port& port(const char* symbol) const
    {
        const Port* found = bridge->layout().find(symbol);
        EXPECT_NE(found, nullptr) << symbol;
        return *found;
    }
    NSViewAccessibility& face() { return *bridge->window().nativeView().Accessibility(); }
    // Reads what the editor shows, through its accessibility interface, while parameter() reads
    // the value the instance holds. Tests check both to see that view and parameter agree. The
    // starting -1 lies outside the normalized range, so a failed read cannot pass for a real
    // value.
    float control(const char* id)
    {
        float value = -1.0f;
        EXPECT_TRUE(face().NSViewAccessibilityGetValue(id, &value)) << id;
        return value;
    }
    // The middle of a control, in view points.
    std::pair<double, double> centre(const char* id)
    {
        double rect[4] = {};
        EXPECT_TRUE(face().NSViewAccessibilityGetFrame(id, rect)) << id;
        // The frame holds two corners, not a corner and a size: a rect of 10, 20, 50, 60 has its
        // middle at 30, 40.
        return {(rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2};
    }
    // A left-button drag upwards by `points` in steps, with extra modifier bits.
    void dragUp(const char* id, double points, int32_t modifiers = 0)
    {
        const auto [x, y] = centre(id);
        bridge->mouseDown(x, y, kNSViewLeftButton | modifiers);
        // View y grows downwards, so moving up subtracts. With 40 points the four moves land 10,
        // 20, 30 and 40 above the start.
        for (int step = 1; step <= 4; ++step)
            bridge->mouseMoved(x, y - points * step / 4, kNSViewLeftButton | modifiers);
        // Released exactly where the last move ended, so letting go adds no travel. The button bit
        // is still passed, as it is for a real release.
        bridge->mouseUp(x, y - points, kNSViewLeftButton | modifiers);
    }
    double parameter(const char* id) { return bridge->instance().parameterValue(id); }

    // Declared before the bridge, and so destroyed after it. A bridge closed in the middle of a
    // drag still sends its touch end while it is being destroyed, and the sink has to be alive to
    // take it.
    RecordingSink sink;
    std::unique_ptr<EditorBridge> bridge;
};

TEST_F(Lv2UiBridge, ADragIsOneGestureWritingTheParameterAtEveryMove)
{
    const Port& gain = port("Gain");
    const double before = parameter("Gain");
    dragUp("Gain", 40);
    const double after = parameter("Gain");
    ASSERT_GT(after, before);

    std::vector<RecordingSink::Event> gainEvents;
    for (const auto& event : sink.events)
        if (event.index == gain.index) gainEvents.push_back(event);
    // The smallest gesture that shows a rise: touch on, two writes, touch off.
    ASSERT_GE(gainEvents.size(), 4u);
    EXPECT_EQ(gainEvents.front().kind, 't');
    EXPECT_EQ(gainEvents.front().value, 1.0f);
    EXPECT_EQ(gainEvents.back().kind, 't');
    EXPECT_EQ(gainEvents.back().value, 0.0f);
    // Inside: writes only, rising, the last one the parameter's value through the port mapping.
    float previous = -1.0f;
    for (size_t i = 1; i + 1 < gainEvents.size(); ++i)
    {
        EXPECT_EQ(gainEvents[i].kind, 'w');
        EXPECT_GT(gainEvents[i].value, previous);
        previous = gainEvents[i].value;
    }
    // Compared exactly, not within a tolerance: the written float must come from the same
    // conversion of the parameter's final value.
    EXPECT_EQ(previous, normalizedToPort(gain, after));
    EXPECT_FLOAT_EQ(control("Gain"), float(after));
}

TEST_F(Lv2UiBridge, CtrlDragIsTheFineDrag)
{
    const double start = parameter("Gain");
    dragUp("Gain", 40);
    const double plain = parameter("Gain") - start;
    // Puts the knob back through the host's side, so both drags start from the same value and
    // their travel can be compared. This works because the first drag has ended; during a drag the
    // host's value would be ignored.
    bridge->portEvent(port("Gain").index, normalizedToPort(port("Gain"), start));
    ASSERT_DOUBLE_EQ(parameter("Gain"), start);
    dragUp("Gain", 40, toolkitModifiers(kControlMask));
    const double fine = parameter("Gain") - start;
    EXPECT_GT(fine, 0.0);
    EXPECT_LT(fine, plain / 2);
}

TEST_F(Lv2UiBridge, AWheelNotchIsAGestureOfItsOwnAndCtrlMakesItFiner)
{
    const Port& gain = port("Gain");
    // Named copies, not a structured binding: clang does not capture those in a lambda before C++20.
    const auto centreOfGain = centre("Gain");
    const double x = centreOfGain.first, y = centreOfGain.second;
    const auto notch = [&](double notches, int32_t modifiers)
    {
        sink.events.clear();
        EXPECT_EQ(bridge->mouseWheel(x, y, notches, modifiers), 1);
        // Touch, one write, release: the host records it as any other edit.
        EXPECT_EQ(sink.events.size(), 3u);
        const auto writes = sink.writesTo(gain.index);
        EXPECT_EQ(writes.size(), 1u);
        if (sink.events.size() != 3u || writes.size() != 1u) return 0.0f;
        EXPECT_EQ(sink.events[0].kind, 't');
        EXPECT_EQ(sink.events[0].value, 1.0f);
        EXPECT_EQ(sink.events[2].kind, 't');
        EXPECT_EQ(sink.events[2].value, 0.0f);
        EXPECT_EQ(writes[0].value, normalizedToPort(gain, parameter("Gain")));
        return writes[0].value;
    };
    const float start = gain.defaultValue;
    const float up = notch(1, 0);
    const float fine = notch(1, toolkitModifiers(kControlMask));
    const float down = notch(-1, 0);
    EXPECT_GT(up, start);
    EXPECT_GT(fine, up);
    EXPECT_LT(fine - up, (up - start) / 2);
    EXPECT_LT(down, fine);
    // The host's echo of the last write moves nothing and goes nowhere.
    sink.events.clear();
    bridge->portEvent(gain.index, down);
    bridge->tick();
    EXPECT_TRUE(sink.events.empty());
}

// A double click sets a knob back to its default (for desktops whose window manager takes
// Alt-click): one gesture of its own that writes the default.
TEST_F(Lv2UiBridge, ADoubleClickResetsAKnobToItsDefault)
{
    const Port& hot = port("Hot");
    bridge->portEvent(hot.index, 60.0f);
    const auto [x, y] = centre("Hot");
    // The first click is a gesture that moves nothing.
    bridge->mouseDown(x, y, kNSViewLeftButton);
    bridge->mouseUp(x, y, kNSViewLeftButton);
    EXPECT_TRUE(sink.writesTo(hot.index).empty());
    sink.events.clear();
    bridge->mouseDown(x, y, kNSViewLeftButton | kNSViewDoubleClick);
    bridge->mouseUp(x, y, kNSViewLeftButton);
    ASSERT_EQ(sink.events.size(), 3u);
    EXPECT_EQ(sink.events[0].kind, 't');
    EXPECT_EQ(sink.events[1].kind, 'w');
    EXPECT_EQ(sink.events[1].value, hot.defaultValue);
    EXPECT_EQ(sink.events[2].kind, 't');
    EXPECT_EQ(sink.events[2].value, 0.0f);
}

// Hosts send every port's value when the UI opens (jalv and Ardour do). A value a port shows for
// what its parameter holds moves nothing, as in the plug-in: the mirror keeps the exact settings,
// so Copy gives the plug-in's own text of them and the chunk stays byte for byte.
TEST_F(Lv2UiBridge, PortValuesThatShowTheSettingsKeepThemExactly)
{
    const auto copyString =
        reinterpret_cast<int32_t (*)(char*, uint32_t)>(testModule()->symbol("ACFPasteboardCopyString"));
    ASSERT_NE(copyString, nullptr);
    const auto copied = [&]
    {
        EXPECT_TRUE(face().NSViewAccessibilityPress("PR1K"));
        bridge->flush();
        std::string text(4096, '\0');
        const int32_t length = copyString(text.data(), uint32_t(text.size()));
        text.resize(length > 0 ? size_t(length) : 0);
        return text;
    };
    const auto sendShown = [&]
    {
        for (const Port& p : bridge->layout().ports)
            if (p.kind == PortKind::Parameter || p.kind == PortKind::Enabled)
                bridge->portEvent(p.index, normalizedToPort(p, parameter(p.parameterID.c_str())));
    };

    const std::string defaults = copied();
    EXPECT_NE(defaults.find("\nRatio 0.5000000000 Mix 0.0000000000 Auto 0.0000000000 HarmSw 0.0000000000\n"),
              std::string::npos)
        << defaults;
    for (const Port& p : bridge->layout().ports)
        if (p.kind == PortKind::Parameter || p.kind == PortKind::Enabled)
            bridge->portEvent(p.index, p.defaultValue);
    EXPECT_EQ(copied(), defaults);

    // Settings between the ports' positions, as a chunk or a pasted preset leaves them.
    struct Setting
    {
        const char* id;
        double value;
    };
    for (const Setting& setting : {Setting{"Ratio", 0.6}, Setting{"Atk", 0.37}, Setting{"Rls", 0.815},
                                   Setting{"HSw", 0.7}, Setting{"Gain", 0.123456}, Setting{"Mix", 0.333}})
        ASSERT_EQ(bridge->instance().parameters().UpdateParameterNormalizedValue(setting.id, setting.value,
                                                                                 AAX_eUpdateSource_Chunk),
                  AAX_SUCCESS);
    const std::vector<std::byte> chunk = bridge->instance().getChunk();
    const std::string text = copied();
    sendShown();
    EXPECT_EQ(bridge->instance().getChunk(), chunk);
    EXPECT_EQ(copied(), text);
    EXPECT_NE(text.find("Ratio 0.6000000238"), std::string::npos) << text;

    // A port showing something else still moves its parameter.
    bridge->portEvent(port("Ratio").index, 3.0f);
    EXPECT_EQ(parameter("Ratio"), double(2.0f / 7.0f));
    EXPECT_TRUE(sink.events.empty());
}

// The tooltip's control is the one under the pointer; its text follows the host's values and
// the user's edits alike.
TEST_F(Lv2UiBridge, TooltipsFindTheControlAndFollowItsValue)
{
    for (const char* id : {"Gain", "Atk", "Ratio", "HP", "LinkSw", "Mix"})
    {
        const auto [x, y] = centre(id);
        EXPECT_EQ(bridge->controlAt(x, y), id);
    }
    // The preset buttons, the meters and the background have none.
    for (const char* id : {"PR1K", "METERGR1"})
    {
        const auto [x, y] = centre(id);
        EXPECT_EQ(bridge->controlAt(x, y), "") << id;
    }
    EXPECT_EQ(bridge->controlAt(2, 2), "");

    EXPECT_EQ(bridge->tooltipText("Mix"), "Mix (dry) 0.0 %");
    bridge->portEvent(port("Mix").index, 30.0f);
    EXPECT_EQ(bridge->tooltipText("Mix"), "Mix (dry) 30.0 %");
    const auto [x, y] = centre("Gain");
    bridge->mouseWheel(x, y, 1, 0);
    EXPECT_EQ(bridge->tooltipText("Gain"), "Gain +4.0 dB");

    bridge.reset();
    bridge = std::make_unique<EditorBridge>(testModule(), 1, sink);
    EXPECT_EQ(bridge->tooltipText("LinkSw"), "Link: no effect on a mono track");
}

TEST_F(Lv2UiBridge, HostValuesMoveTheControlsAndAreNeverWrittenBack)
{
    struct Case
    {
        const char* symbol;
        double normalized;
    };
    const Case cases[] = {{"Gain", 0.8}, {"Ratio", 1.0}, {"HSw", 1.0}, {"Mix", 0.25}, {"Volume", 0.3}};
    for (const Case& c : cases)
    {
        const Port& p = port(c.symbol);
        // The port carries a float in its own range, so the trip there and back may not return the
        // exact double. The parameter is therefore compared with the converted sent value, not
        // with the number in the table.
        const float sent = normalizedToPort(p, c.normalized);
        bridge->portEvent(p.index, sent);
        EXPECT_DOUBLE_EQ(parameter(c.symbol), portToNormalized(p, sent)) << c.symbol;
        EXPECT_FLOAT_EQ(control(c.symbol), float(c.normalized)) << c.symbol;
    }
    // Gives a delayed write its chance to go out before the sink is checked for being empty.
    bridge->tick();
    bridge->flush();
    EXPECT_TRUE(sink.events.empty());
    // The master bypass has no control; the "enabled" port still reaches its parameter.
    bridge->portEvent(port("enabled").index, 0.0f);
    // The port and its parameter run opposite ways: enabled 0 means bypass 1.
    EXPECT_DOUBLE_EQ(parameter(port("enabled").parameterID.c_str()), 1.0);
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(Lv2UiBridge, TheHostsEchoAndItsValuesDuringADragChangeNothing)
{
    const Port& gain = port("Gain");
    const auto [x, y] = centre("Gain");
    bridge->mouseDown(x, y, kNSViewLeftButton);
    bridge->mouseMoved(x, y - 30, kNSViewLeftButton);
    const double held = parameter("Gain");
    const size_t events = sink.events.size();
    // A stale value from the host while the user holds the knob, then the echo of the last write.
    bridge->portEvent(gain.index, normalizedToPort(gain, 0.1));
    bridge->portEvent(gain.index, sink.writesTo(gain.index).back().value);
    EXPECT_DOUBLE_EQ(parameter("Gain"), held);
    EXPECT_FLOAT_EQ(control("Gain"), float(held));
    EXPECT_EQ(sink.events.size(), events);
    bridge->mouseUp(x, y - 30, kNSViewLeftButton);
    EXPECT_EQ(sink.events.back().kind, 't');
    // The single move made the only write. The press, the two host values and the release added
    // none; the release sent just the touch end.
    EXPECT_EQ(sink.writesTo(gain.index).size(), 1u);
    // Let go, the host's value counts again.
    bridge->portEvent(gain.index, normalizedToPort(gain, 0.1));
    EXPECT_DOUBLE_EQ(parameter("Gain"), portToNormalized(gain, normalizedToPort(gain, 0.1)));
}

TEST_F(Lv2UiBridge, ClosingDuringADragEndsTheGesture)
{
    const uint32_t gain = port("Gain").index;
    const auto [x, y] = centre("Gain");
    bridge->mouseDown(x, y, kNSViewLeftButton);
    bridge->mouseMoved(x, y - 20, kNSViewLeftButton);
    ASSERT_EQ(sink.events.front().kind, 't');
    // Destroys the bridge with the button still down and no mouseUp. Its destructor has to send
    // the touch end, or the host would go on treating the control as held.
    bridge.reset();
    EXPECT_EQ(sink.events.back().kind, 't');
    EXPECT_EQ(sink.events.back().index, gain);
    EXPECT_EQ(sink.events.back().value, 0.0f);
}

TEST_F(Lv2UiBridge, WithoutTouchOnlyWritesGo)
{
    sink.touch = false;
    dragUp("Gain", 20);
    ASSERT_FALSE(sink.events.empty());
    for (const auto& event : sink.events)
        EXPECT_EQ(event.kind, 'w');
}

TEST_F(Lv2UiBridge, MeterNotificationsLightTheLedsAndOnlyTheirPartIsDrawn)
{
    const double scale = 2.0;
    const int width = int(std::ceil(bridge->window().width() * scale));
    const int height = int(std::ceil(bridge->window().height() * scale));
    cairo_surface_t* kept = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    bridge->window().drawChanges(kept, scale, true);
    bridge->tick();
    // The first tick lights the meters (the window opened with none lit), and only they are drawn.
    const host::PixelRect first = bridge->window().drawChanges(kept, scale);
    EXPECT_FALSE(first.empty());
    EXPECT_LT(first.width * first.height, width * height / 4);
    // Idle: nothing moved, nothing is drawn.
    for (int tick = 0; tick < 3; ++tick)
    {
        bridge->tick();
        EXPECT_TRUE(bridge->window().drawChanges(kept, scale).empty()) << tick;
    }
    cairo_surface_flush(kept);
    std::vector<unsigned char> dark(cairo_image_surface_get_data(kept),
                                    cairo_image_surface_get_data(kept) +
                                        size_t(height) * size_t(cairo_image_surface_get_stride(kept)));

    bridge->portEvent(port("GRL").index, 12.0f);
    bridge->portEvent(port("GRR").index, 6.0f);
    bridge->tick();
    EXPECT_FALSE(bridge->window().drawChanges(kept, scale).empty());
    cairo_surface_flush(kept);
    EXPECT_NE(std::memcmp(dark.data(), cairo_image_surface_get_data(kept), dark.size()), 0);

    // Knobs and the switch moved by the host: what was drawn piece by piece equals a fresh
    // picture of the whole editor. (Meters that fall draw a step further at every draw, so they
    // are left standing here.)
    for (int settle = 0; settle < 100; ++settle)
    {
        bridge->tick();
        bridge->window().drawChanges(kept, scale);
    }
    bridge->portEvent(port("Gain").index, normalizedToPort(port("Gain"), 0.9));
    bridge->portEvent(port("Ratio").index, normalizedToPort(port("Ratio"), 1.0));
    bridge->tick();
    const host::PixelRect moved = bridge->window().drawChanges(kept, scale);
    EXPECT_FALSE(moved.empty());
    EXPECT_LT(moved.width * moved.height, width * height);
    host::CairoSurface whole = bridge->window().render(scale);
    cairo_surface_flush(kept);
    cairo_surface_flush(whole.get());
    int differing = 0;
    for (int row = 0; row < height; ++row)
        differing +=
            std::memcmp(cairo_image_surface_get_data(kept) + row * cairo_image_surface_get_stride(kept),
                        cairo_image_surface_get_data(whole.get()) +
                            row * cairo_image_surface_get_stride(whole.get()),
                        size_t(width) * 4) != 0;
    EXPECT_EQ(differing, 0) << "rows differ after drawing " << moved.x << "," << moved.y << " " << moved.width
                            << "x" << moved.height;
    cairo_surface_destroy(kept);
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(Lv2UiBridge, AutoVolumeWritesVolumeLikeAUserEdit)
{
    const Port& volume = port("Volume");
    bridge->portEvent(port("ASw").index, normalizedToPort(port("ASw"), 1.0));
    dragUp("Gain", 40);
    // The Gain move lowered Volume at once, each value a gesture of its own.
    std::vector<RecordingSink::Event> volumeEvents;
    for (const auto& event : sink.events)
        if (event.index == volume.index) volumeEvents.push_back(event);
    ASSERT_GE(volumeEvents.size(), 3u);
    EXPECT_LT(sink.writesTo(volume.index).back().value, normalizedToPort(volume, 0.5));
    for (size_t i = 0; i + 2 < volumeEvents.size(); i += 3)
    {
        EXPECT_EQ(volumeEvents[i].kind, 't');
        EXPECT_EQ(volumeEvents[i + 1].kind, 'w');
        EXPECT_EQ(volumeEvents[i + 2].kind, 't');
    }

    // Level notifications as audio would send them (input louder than output): the measurement
    // series ramps Volume up over the following ticks.
    // The editor's clock steps 50 ms a tick here, so the test does not wait for real time.
    const auto setTickSource =
        reinterpret_cast<ACFSetTickSourceProc>(testModule()->symbol("ACFSetTickSource"));
    ASSERT_NE(setTickSource, nullptr);
    static uint32_t clock = 0;
    setTickSource([](void*) { return clock; }, nullptr);
    const size_t writesBefore = sink.writesTo(volume.index).size();
    const float lowered = sink.writesTo(volume.index).back().value;
    for (int tick = 0; tick < 200 && sink.writesTo(volume.index).size() < writesBefore + 5; ++tick)
    {
        clock += 50;
        bridge->portEvent(port("InRMS").index, -12.0f);
        bridge->portEvent(port("OutRMS").index, -24.0f);
        bridge->tick();
    }
    setTickSource(nullptr, nullptr);
    const auto writes = sink.writesTo(volume.index);
    ASSERT_GE(writes.size(), writesBefore + 5) << "no ramp in 10 s of editor time";
    EXPECT_GT(writes.back().value, lowered);
    EXPECT_DOUBLE_EQ(parameter("Volume"), portToNormalized(volume, writes.back().value));
}

TEST_F(Lv2UiBridge, OpeningAgainStartsFromTheHostsValues)
{
    bridge->portEvent(port("Gain").index, normalizedToPort(port("Gain"), 0.9));
    bridge.reset();
    bridge = std::make_unique<EditorBridge>(testModule(), 1, sink);
    // A new parameters-only instance: defaults until the host tells it otherwise.
    EXPECT_FLOAT_EQ(control("Gain"), float(portToNormalized(port("Gain"), port("Gain").defaultValue)));
    bridge->portEvent(port("Gain").index, normalizedToPort(port("Gain"), 0.9));
    EXPECT_FLOAT_EQ(control("Gain"), 0.9f);
}

// The mono plug-in has one gain-reduction port and no second one: each notification lands on the
// editor's tap of the same meter, and its one reduction feeds both of the editor's gain meters.
TEST(Lv2UiMonoMeters, NotificationsReachTheirOwnTaps)
{
    RecordingSink sink;
    EditorBridge bridge(testModule(), 1, sink);
    const Layout& layout = bridge.layout();
    ASSERT_EQ(layout.find("GRR"), nullptr);
    const auto notify = [&](const char* symbol, float value)
    {
        const Port* port = layout.find(symbol);
        ASSERT_NE(port, nullptr) << symbol;
        bridge.portEvent(port->index, value);
    };
    notify("GRL", 8.0f);
    notify("InRMS", -6.0f);
    notify("OutRMS", -18.0f);
    const auto meter = [&](AAX_CTypeID id)
    {
        float value = -1.0f;
        EXPECT_EQ(bridge.instance().controller().GetCurrentMeterValue(id, &value), AAX_SUCCESS);
        return value;
    };
    const float reduction = meterPortToTap(*layout.find("GRL"), 8.0f);
    EXPECT_FLOAT_EQ(meter(AAX_FourCC("mtGL")), reduction);
    EXPECT_FLOAT_EQ(meter(AAX_FourCC("mtGR")), reduction);
    EXPECT_FLOAT_EQ(meter(AAX_FourCC("mtIR")), meterPortToTap(*layout.find("InRMS"), -6.0f));
    EXPECT_FLOAT_EQ(meter(AAX_FourCC("mtOR")), meterPortToTap(*layout.find("OutRMS"), -18.0f));
}
} // namespace
} // namespace grolt::lv2::ui
