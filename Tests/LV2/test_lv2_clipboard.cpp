// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The editor's Copy and Paste through the desktop clipboard: the module's own editor, opened on
// a parameters-only instance through our host, with the clipboard bridge on a private X server
// (Xvfb), and xclip as the other program on the desktop.
#include "EditorSession.h"
#include "TestProcesses.h"

#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) clash with names in the headers above.
#include "ClipboardBridge.h"

namespace grolt::lv2test
{
namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Setting
{
    const char* id;
    double value;
};
// The thirteen parameters of the preset text, each away from its default.
const Setting kSettings[] = {
    {"Gain", 0.8}, {"Volume", 0.25}, {"HP", 1.0},     {"Band", 1.0},        {"Atk", 0.123},
    {"Rls", 0.9},  {"UK", 1.0},      {"Hot", 0.6},    {"Ratio", 3.0 / 7.0}, {"Mix", 0.35},
    {"ASw", 1.0},  {"HSw", 1.0},     {"LinkSw", 1.0},
};
// Exactly the value, for grolt's --set.
std::string Exact(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A preset text as another program would hold it: any label words, the editor's number format.
std::string PresetText(const char* version = "030001")
{
    std::string text = std::string("Grolt-S ") + version;
    for (size_t i = 0; i < std::size(kSettings); ++i)
    {
        char value[32];
        std::snprintf(value, sizeof value, "%.10f", kSettings[i].value);
        text += std::string(i % 4 == 0 ? "\n" : " ") + "label " + value;
    }
    return text;
}
} // namespace

class DesktopClipboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mServer = std::make_unique<PrivateXServer>();
        // The programs the test starts (xclip) go to the same server.
        setenv("DISPLAY", mServer->name().c_str(), 1);
        mDisplay = XOpenDisplay(mServer->name().c_str());
        ASSERT_NE(mDisplay, nullptr);
        mClipboardAtom = XInternAtom(mDisplay, "CLIPBOARD", False);
        mModule = std::make_unique<host::Module>(GROLT_TEST_BUNDLE_DIR);
        const host::EffectDescription& effect = mModule->effect();
        mInstance = std::make_unique<host::Instance>(effect, host::chooseComponent(effect, 2), 48000.f, 512,
                                                     mModule->keepAlive());
        mEditor = std::make_unique<tool::EditorSession>(*mModule, *mInstance);
    }
    void TearDown() override
    {
        mBridge.reset();
        mEditor.reset();
        mInstance.reset();
        mModule.reset();
        if (mDisplay) XCloseDisplay(mDisplay);
        mServer.reset();
    }

    void Bridge(std::chrono::milliseconds limit = lv2::ClipboardBridge::kDefaultPasteLimit)
    {
        mBridge = std::make_unique<lv2::ClipboardBridge>(*mModule, mDisplay, limit);
        ASSERT_TRUE(mBridge->active());
    }

    // The editor window's loop: every event of our connection goes to the bridge, until the
    // condition holds. False when it did not within the patience.
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const Clock::time_point deadline = Clock::now() + kPatience;
        while (!condition())
        {
            if (Clock::now() > deadline) return false;
            while (XPending(mDisplay) > 0)
            {
                XEvent event;
                XNextEvent(mDisplay, &event);
                if (mBridge) mBridge->handleEvent(event);
            }
            pollfd fd{ConnectionNumber(mDisplay), POLLIN, 0};
            ::poll(&fd, 1, 20);
        }
        return true;
    }

    // A program's output while our loop serves the clipboard.
    std::string Run(const std::vector<std::string>& args)
    {
        Child child(args);
        EXPECT_TRUE(PumpUntil([&] { return child.poll(); })) << args[0] << " did not finish";
        EXPECT_EQ(child.exitCode(), 0) << args[0];
        return child.output();
    }

    Window ClipboardOwner() { return XGetSelectionOwner(mDisplay, mClipboardAtom); }

    void SetAll()
    {
        for (const Setting& setting : kSettings)
            mInstance->automate(setting.id, setting.value);
        mInstance->applyPendingRequests();
        mEditor->deliverUpdates();
    }

    // The value display's text after a press of a preset button.
    bool Shows(const std::string& text)
    {
        const std::vector<std::string> texts = mEditor->texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    std::unique_ptr<PrivateXServer> mServer;
    Display* mDisplay = nullptr;
    Atom mClipboardAtom = None;
    std::unique_ptr<host::Module> mModule;
    std::unique_ptr<host::Instance> mInstance;
    std::unique_ptr<tool::EditorSession> mEditor;
    std::unique_ptr<lv2::ClipboardBridge> mBridge;
};

TEST_F(DesktopClipboard, CopyOwnsTheClipboardAndServesThePresetText)
{
    Bridge();
    SetAll();
    mEditor->press("PR1K");
    EXPECT_EQ(ClipboardOwner(), mBridge->clipboard().window());

    std::vector<std::string> grolt = {GROLT_TOOL, "preset", "copy"};
    for (const Setting& setting : kSettings)
    {
        grolt.push_back("--set");
        grolt.push_back(std::string(setting.id) + "=" + Exact(setting.value));
    }
    std::string expected = Run(grolt);
    ASSERT_FALSE(expected.empty());
    // grolt ends the text with a line feed the clipboard does not have.
    ASSERT_EQ(expected.back(), '\n');
    expected.pop_back();

    for (const char* target : {"UTF8_STRING", "STRING", "TEXT", "text/plain;charset=utf-8"})
        EXPECT_EQ(Run({"xclip", "-o", "-selection", "clipboard", "-t", target}), expected) << target;
    const std::string targets = Run({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"});
    for (const char* target : {"TARGETS", "UTF8_STRING", "STRING"})
        EXPECT_NE(targets.find(target), std::string::npos) << targets;
    // A target we do not serve is refused, and xclip says so.
    Child refused({"xclip", "-o", "-selection", "clipboard", "-t", "image/png"});
    ASSERT_TRUE(PumpUntil([&] { return refused.poll(); }));
    EXPECT_NE(refused.exitCode(), 0);
    EXPECT_TRUE(Shows("Preset to Clipboard"));
}

TEST_F(DesktopClipboard, TextBeyondAsciiGoesOutInEachTargetsEncodingAndComesBack)
{
    Bridge();
    lv2::X11Clipboard& clipboard = mBridge->clipboard();
    const std::string text = "Gr\xC3\xB6lt \xE2\x9C\x93 \xFF";
    ASSERT_TRUE(clipboard.own(text));
    EXPECT_EQ(Run({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"}), text);
    // Latin-1 for STRING: what it has no letter for becomes '?', as do broken sequences.
    EXPECT_EQ(Run({"xclip", "-o", "-selection", "clipboard", "-t", "STRING"}), "Gr\xF6lt ? ?");

    Child xclip({"xclip", "-i", "-selection", "clipboard", "-quiet"}, text, false);
    ASSERT_TRUE(PumpUntil([&] { return ClipboardOwner() != clipboard.window() || xclip.poll(); }));
    EXPECT_TRUE(PumpUntil([&] { return !clipboard.owns(); })) << "the loss of the selection was not noticed";
    const lv2::X11Clipboard::Fetched fetched = clipboard.fetch(5s);
    EXPECT_EQ(fetched.outcome, lv2::X11Clipboard::Fetched::Outcome::Text);
    EXPECT_EQ(fetched.text, text);
}

TEST_F(DesktopClipboard, ACopyAfterAnotherProgramTookTheClipboardTakesItBack)
{
    Bridge();
    lv2::X11Clipboard& clipboard = mBridge->clipboard();
    Child first({"xclip", "-i", "-selection", "clipboard", "-quiet"}, "first", false);
    ASSERT_TRUE(PumpUntil([&] { return ClipboardOwner() != None || first.poll(); }));
    ASSERT_EQ(clipboard.fetch(5s).text, "first");
    // The read left reports of changes to our window in the queue; nobody handles them before
    // another program takes the clipboard and the editor copies.
    const Window firstOwner = ClipboardOwner();
    Child second({"xclip", "-i", "-selection", "clipboard", "-quiet"}, "second", false);
    const Clock::time_point deadline = Clock::now() + kPatience;
    while (ClipboardOwner() == firstOwner && !second.poll() && Clock::now() < deadline)
        ::poll(nullptr, 0, 20);
    ASSERT_NE(ClipboardOwner(), firstOwner);

    EXPECT_TRUE(clipboard.own("ours"));
    EXPECT_EQ(ClipboardOwner(), clipboard.window());
}

TEST_F(DesktopClipboard, PasteSetsEveryParameterFromAnotherProgramsText)
{
    Bridge();
    Child xclip({"xclip", "-i", "-selection", "clipboard", "-quiet"}, PresetText(), false);
    ASSERT_TRUE(PumpUntil([&] { return ClipboardOwner() != None || xclip.poll(); }));
    ASSERT_NE(ClipboardOwner(), None) << "xclip did not take the clipboard";

    mEditor->press("PR2K");
    EXPECT_TRUE(Shows("Preset From Clipboard"));
    mInstance->applyPendingRequests();
    // The editor reads the values as floats.
    for (const Setting& setting : kSettings)
        EXPECT_NEAR(mInstance->parameterValue(setting.id), setting.value, 1e-7) << setting.id;
}

TEST_F(DesktopClipboard, AnEmptyClipboardChangesNothingAndASilentHolderFailsInTime)
{
    Bridge(300ms);
    ASSERT_EQ(ClipboardOwner(), None);
    mEditor->press("PR2K");
    EXPECT_TRUE(mInstance->automation().pendingRequests().empty());
    EXPECT_FALSE(Shows("Failed From Clipboard"));

    // Another client takes the clipboard and never answers.
    Display* const silent = XOpenDisplay(mServer->name().c_str());
    ASSERT_NE(silent, nullptr);
    const Window window = XCreateSimpleWindow(silent, DefaultRootWindow(silent), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(silent, mClipboardAtom, window, CurrentTime);
    XSync(silent, False);
    ASSERT_EQ(ClipboardOwner(), window);

    const Clock::time_point start = Clock::now();
    mEditor->press("PR2K");
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, kPatience);
    EXPECT_TRUE(Shows("Failed From Clipboard"));
    EXPECT_TRUE(mInstance->automation().pendingRequests().empty());
    XCloseDisplay(silent);
}

TEST_F(DesktopClipboard, ARequesterThatIsGoneBeforeTheAnswerDoesNotEndTheHost)
{
    Bridge();
    mEditor->press("PR1K");
    ASSERT_EQ(ClipboardOwner(), mBridge->clipboard().window());

    Display* const other = XOpenDisplay(mServer->name().c_str());
    ASSERT_NE(other, nullptr);
    const Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(other, mClipboardAtom, XInternAtom(other, "UTF8_STRING", False),
                      XInternAtom(other, "GONE", False), window, CurrentTime);
    XDestroyWindow(other, window);
    XSync(other, False);
    // Our loop answers into the window that is gone: the X error must not end the process
    // (Xlib's default handler would), and the clipboard goes on serving.
    const std::string text = Run({"xclip", "-o", "-selection", "clipboard"});
    EXPECT_EQ(text.rfind("Grolt-S 030001\n", 0), 0u) << text;
    XCloseDisplay(other);
}

TEST_F(DesktopClipboard, TwoEditorWindowsOfOneHostPasteWhatEitherCopied)
{
    Bridge();
    // A second UI of the host on its own connection; it was opened last, so it serves the copy.
    Display* const second = XOpenDisplay(mServer->name().c_str());
    ASSERT_NE(second, nullptr);
    auto other = std::make_unique<lv2::ClipboardBridge>(*mModule, second, 300ms);
    SetAll();
    mEditor->press("PR1K");
    EXPECT_EQ(ClipboardOwner(), other->clipboard().window());

    // Neither waits on the other's connection, which nobody reads meanwhile.
    const Clock::time_point start = Clock::now();
    const lv2::X11Clipboard::Fetched fetched = mBridge->clipboard().fetch(300ms);
    EXPECT_LT(Clock::now() - start, 300ms);
    EXPECT_EQ(fetched.outcome, lv2::X11Clipboard::Fetched::Outcome::Text);
    EXPECT_EQ(fetched.text, other->clipboard().ownText());

    // Closing the one that held it leaves the first one serving pastes from the desktop.
    other.reset();
    XCloseDisplay(second);
    EXPECT_TRUE(PumpUntil([&] { return ClipboardOwner() == None; }));
    Child xclip({"xclip", "-i", "-selection", "clipboard", "-quiet"}, PresetText(), false);
    ASSERT_TRUE(PumpUntil([&] { return ClipboardOwner() != None || xclip.poll(); }));
    mEditor->press("PR2K");
    EXPECT_TRUE(Shows("Preset From Clipboard"));
}
} // namespace grolt::lv2test

namespace grolt::lv2test
{
namespace
{
// The LV2 UI's answer to the X server's loss: Xlib returns to it instead of ending the process,
// and the connection's own exit handler tells the clipboard.
int ReturnFromLoss(Display*)
{
    return 0;
}
void TellTheClipboard(Display*, void* clipboard)
{
    static_cast<lv2::X11Clipboard*>(clipboard)->connectionLost();
}
} // namespace

TEST_F(DesktopClipboard, AServerThatIsGoneFailsEveryUseAtOnceAndLeavesTheBridgeSafeToDestroy)
{
    // A long limit: a read must fail on the loss, not wait it out.
    Bridge(std::chrono::milliseconds(kPatience));
    lv2::X11Clipboard& clipboard = mBridge->clipboard();
    SetAll();
    mEditor->press("PR1K");
    ASSERT_TRUE(clipboard.owns());

    const XIOErrorHandler previous = XSetIOErrorHandler(&ReturnFromLoss);
    XSetIOErrorExitHandler(mDisplay, &TellTheClipboard, &clipboard);
    mServer->stop(SIGKILL);
    // The next round trip finds the server gone.
    XSync(mDisplay, False);
    EXPECT_TRUE(clipboard.lost());
    // The selection went with the server: nothing of ours is the clipboard's any more.
    EXPECT_FALSE(clipboard.owns());
    EXPECT_EQ(clipboard.fetch(std::chrono::milliseconds(kPatience)).outcome,
              lv2::X11Clipboard::Fetched::Outcome::Failed);
    EXPECT_FALSE(clipboard.own("text"));
    // The editor's buttons go on working on the module's side.
    mEditor->press("PR2K");
    EXPECT_TRUE(Shows("Failed From Clipboard"));
    mEditor->press("PR1K");
    EXPECT_FALSE(clipboard.owns());

    mBridge.reset();
    XSetIOErrorHandler(previous);
}
} // namespace grolt::lv2test
