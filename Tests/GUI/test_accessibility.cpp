// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The editor's face as assistive software (or a host driving it by script) reaches it through
// the native view: controls by their parameter identifiers, and the labels' texts.
#include "OpenEditorFixture.h"

#include "NSView.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace grolt::test
{
// Drives the open editor through the accessibility interface that its native view hands out, as an
// outside program would, with controls named by parameter identifier. Each call goes through
// Access(), and its effects are checked where they surface: the control's listener, the automation
// calls and pending parameter requests, the mouse events offered to the host, and the label texts.
// A value set this way goes straight to the control as an edit, while a press is played as a mouse
// press and release that the host may claim first. One test needs no editor and checks how a bare
// native view attaches and detaches its accessibility object.
class EditorAccessibility : public OpenEditorTest
{
protected:
    NSViewAccessibility& Access()
    {
        // Fetched again on every call instead of being kept, because closing the window detaches
        // the object and a stored pointer would go stale.
        NSViewAccessibility* const access = mWindow->nativeView().Accessibility();
        EXPECT_NE(access, nullptr);
        return *access;
    }

    std::string Texts()
    {
        // A null buffer with capacity 0 asks for the length alone, without the terminating zero,
        // hence the extra byte in the buffer below.
        const int32_t length = Access().NSViewAccessibilityCopyTexts(nullptr, 0);
        // Filled with 'x' so that the terminator has to come from the call itself and not from a
        // zeroed buffer.
        std::vector<char> buffer(static_cast<size_t>(length) + 1, 'x');
        EXPECT_EQ(Access().NSViewAccessibilityCopyTexts(buffer.data(), static_cast<int32_t>(buffer.size())),
                  length);
        return std::string(buffer.data());
    }
};

TEST_F(EditorAccessibility, TheViewsFrameIsAttachedWhileTheWindowIsOpen)
{
    NSView& native = mWindow->nativeView();
    // The cast matters: the frame has several bases, so its address as an NSViewAccessibility is
    // the one to compare with.
    EXPECT_EQ(native.Accessibility(), static_cast<NSViewAccessibility*>(View()));
    mWindow->close();
    EXPECT_EQ(native.Accessibility(), nullptr);
    ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
    // View() is asked again here, since opening builds a new frame; a pointer kept from before the
    // close would be stale.
    EXPECT_EQ(native.Accessibility(), static_cast<NSViewAccessibility*>(View()));
}

TEST(NativeViewAccessibility, DetachingAnotherLeavesTheAttachedOne)
{
    // Answers no to everything; the test needs just two objects with different addresses.
    struct Nobody : NSViewAccessibility
    {
        bool NSViewAccessibilitySetValue(const char*, float) override { return false; }
        bool NSViewAccessibilityPress(const char*) override { return false; }
        bool NSViewAccessibilityGetValue(const char*, float*) override { return false; }
        bool NSViewAccessibilityGetFrame(const char*, double*) override { return false; }
        int32_t NSViewAccessibilityCopyTexts(char*, int32_t) override { return 0; }
    };
    Nobody first;
    Nobody second;
    NSView view;
    EXPECT_EQ(view.Accessibility(), nullptr);
    view.AttachAccessibility(&first);
    // Attaching null is ignored and does not act as a detach, so the first object stays.
    view.AttachAccessibility(nullptr);
    EXPECT_EQ(view.Accessibility(), &first);
    view.AttachAccessibility(&second);
    // By now the second has replaced the first, so this detach names an object that is no longer
    // attached and must change nothing. Without that check, an old frame going away late would cut
    // off its successor.
    view.DetachAccessibility(&first);
    EXPECT_EQ(view.Accessibility(), &second);
    view.DetachAccessibility(&second);
    EXPECT_EQ(view.Accessibility(), nullptr);
}

TEST_F(EditorAccessibility, EveryControlIsFoundByItsIdentifier)
{
    for (const SDemoGain_ControlInfo& info : kDemoGain_Controls)
    {
        SCOPED_TRACE(info.mParamID);
        const VSTGUI::CControl* const control = View()->GetControl(info);
        EXPECT_STREQ(control->getAccessibilityIdentifier(), info.mParamID);
        // Filled as left, top, right, bottom: edges in the coordinates of the control's view size,
        // not an origin with a width and height.
        double rect[4] = {};
        ASSERT_TRUE(Access().NSViewAccessibilityGetFrame(info.mParamID, rect));
        const VSTGUI::CRect& size = control->getViewSize();
        EXPECT_EQ(rect[0], size.left);
        EXPECT_EQ(rect[1], size.top);
        EXPECT_EQ(rect[2], size.right);
        EXPECT_EQ(rect[3], size.bottom);
    }
    // The labels have none.
    EXPECT_EQ(View()->m_pValueDisplay->getAccessibilityIdentifier(), nullptr);
}

TEST_F(EditorAccessibility, UnknownIdentifiersFindNothing)
{
    // The list mixes a real parameter that has no control here (MasterBypassID), an unknown name,
    // an empty one, a known name in the wrong case and a null pointer, so the lookup must be exact
    // and must accept null.
    for (const char* id : {"MasterBypassID", "Nonsense", "", "gain", static_cast<const char*>(nullptr)})
    {
        SCOPED_TRACE(id ? id : "null");
        float value = -1.f;
        double rect[4] = {-1., -1., -1., -1.};
        EXPECT_FALSE(Access().NSViewAccessibilitySetValue(id, 0.5f));
        EXPECT_FALSE(Access().NSViewAccessibilityPress(id));
        EXPECT_FALSE(Access().NSViewAccessibilityGetValue(id, &value));
        EXPECT_FALSE(Access().NSViewAccessibilityGetFrame(id, rect));
        // A failed query leaves its output as it was; the -1 set beforehand would otherwise be
        // overwritten.
        EXPECT_EQ(value, -1.f);
        EXPECT_EQ(rect[0], -1.);
    }
    // The refused set and press calls leave no trace either: no event was offered to the host and
    // no parameter request waits.
    EXPECT_TRUE(mWindow->offeredEvents().empty());
    EXPECT_TRUE(Pending().empty());
    float value = 0.f;
    // The identifier is valid, as the next line proves, so it is the null output that makes this
    // call fail.
    EXPECT_FALSE(Access().NSViewAccessibilityGetValue("Gain", nullptr));
    EXPECT_TRUE(Access().NSViewAccessibilityGetValue("Gain", &value));
}

TEST_F(EditorAccessibility, SetValueIsOneEditAtTheListener)
{
    RecordingListener listener;
    // The recorder takes the view's place as listener, so this edit is seen as the control reports
    // it and goes no further.
    View()->m_pGainKnob->setListener(&listener);
    EXPECT_TRUE(Access().NSViewAccessibilitySetValue("Gain", 0.7f));
    ASSERT_EQ(listener.Kinds(), (std::vector<std::string>{"begin", "changed", "end"}));
    EXPECT_EQ(listener.mEvents[1].tag, 3);
    EXPECT_EQ(listener.mEvents[1].value, 0.7f);
    EXPECT_FALSE(View()->m_pGainKnob->isEditing());
    // Set directly, not offered to the host.
    EXPECT_TRUE(mWindow->offeredEvents().empty());
}

TEST_F(EditorAccessibility, SetValueReachesTheParameterThroughTheView)
{
    // The view is still the knob's listener in this test, so the edit travels on to the
    // automation: touch first, then the request, then release.
    EXPECT_TRUE(Access().NSViewAccessibilitySetValue("Gain", 0.7f));
    EXPECT_EQ(mAutomation.mCalls.front(), "touch Gain");
    EXPECT_EQ(mAutomation.mCalls.back(), "release Gain");
    // The expected number is the float 0.7f widened to double; a plain 0.7 would differ in the low
    // digits and fail the exact comparison.
    EXPECT_EQ(Pending(), (Requests{{"Gain", double(0.7f)}}));
    EXPECT_EQ(ValueText(), "Gain 40.00");
    // Until this point the new value is a pending request; the parameter itself is checked after
    // the host has applied it.
    HostApplies();
    float value = 0.f;
    EXPECT_TRUE(Access().NSViewAccessibilityGetValue("Gain", &value));
    EXPECT_EQ(value, 0.7f);
    EXPECT_FLOAT_EQ(float(Value("Gain")), 0.7f);
}

TEST_F(EditorAccessibility, SetValueIsClampedToTheRange)
{
    // NaN has its own case because every ordered comparison with it is false, so a plain clamp can
    // let it through; here it has to land on 0. The last case shows that a value inside the range
    // passes unchanged.
    const struct
    {
        float set;
        float expected;
    } cases[] = {
        {1.7f, 1.0f}, {-3.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {0.25f, 0.25f}};
    for (const auto& clampCase : cases)
    {
        EXPECT_TRUE(Access().NSViewAccessibilitySetValue("Mix", clampCase.set));
        float value = -1.f;
        EXPECT_TRUE(Access().NSViewAccessibilityGetValue("Mix", &value));
        EXPECT_EQ(value, clampCase.expected) << clampCase.set;
        ASSERT_FALSE(Pending().empty());
        // Requests pile up over the loop, as nothing applies them, so the newest is the one to
        // check. It must carry the clamped value: 1.7 asks for 1.0.
        EXPECT_EQ(Pending().back(), (Request{"Mix", double(clampCase.expected)}));
    }
}

TEST_F(EditorAccessibility, PressClicksThroughTheHost)
{
    EXPECT_TRUE(Access().NSViewAccessibilityPress("PR1K"));
    const std::string text = Clipboard();
    // Searching backwards from position 0 can match at the start alone, so this tests for a prefix
    // without scanning the rest of the text.
    EXPECT_EQ(text.rfind("Grolt-S 030001\nGain 0.5000000000 Volume 0.5000000000", 0), 0u) << text;
    EXPECT_EQ(ValueText(), "Preset to Clipboard");
    using host::MousePhase;
    EXPECT_EQ(mWindow->offeredEvents(),
              (std::vector<host::OfferedMouseEvent>{{MousePhase::Down, "PR1K", 0, false},
                                                    {MousePhase::Up, "PR1K", 0, false}}));

    // A button toggles on its press.
    EXPECT_TRUE(Access().NSViewAccessibilityPress("HP"));
    EXPECT_EQ(Pending(), (Requests{{"HP", 1.0}}));
}

TEST_F(EditorAccessibility, APressTheHostTakesDoesNothing)
{
    mWindow->setClaimRule([](std::string_view, uint32_t) { return true; });
    // True means that the press was delivered, not that the control acted on it: the host claims
    // both events and the clipboard stays empty.
    EXPECT_TRUE(Access().NSViewAccessibilityPress("PR1K"));
    EXPECT_EQ(Clipboard(), "<none>");
    EXPECT_EQ(mWindow->offeredEvents().size(), 2u);
}

TEST_F(EditorAccessibility, CopyTextsGivesTheLabelsInDrawingOrder)
{
    // The strip label, empty, then the value display.
    EXPECT_EQ(Texts(), "\n---\n");
    EXPECT_TRUE(Access().NSViewAccessibilitySetValue("Gain", 0.7f));
    EXPECT_EQ(Texts(), "\nGain 40.00\n");

    // Cut to the capacity, zero-terminated, the full length returned.
    char small[4] = {'x', 'x', 'x', 'x'};
    // The full length is 12: a newline for the empty strip label, ten characters of "Gain 40.00"
    // and a closing newline. Capacity 4 leaves room for three characters and the zero.
    EXPECT_EQ(Access().NSViewAccessibilityCopyTexts(small, 4), 12);
    EXPECT_STREQ(small, "\nGa");
    char one = 'x';
    EXPECT_EQ(Access().NSViewAccessibilityCopyTexts(&one, 1), 12);
    EXPECT_EQ(one, '\0');
    char untouched = 'x';
    // With a capacity of zero or less not even the terminator may be written, yet the length still
    // comes back.
    EXPECT_EQ(Access().NSViewAccessibilityCopyTexts(&untouched, 0), 12);
    EXPECT_EQ(Access().NSViewAccessibilityCopyTexts(&untouched, -5), 12);
    EXPECT_EQ(untouched, 'x');

    // A hidden label is not read.
    View()->m_pStripLabel->setVisible(false);
    // The hidden label loses its newline too, so the text now starts with the value display.
    EXPECT_EQ(Texts(), "Gain 40.00\n");
}
} // namespace grolt::test
