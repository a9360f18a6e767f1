// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// An open editor whose host applies the editor's set requests later, between events, as a real
// host does: a value the view posts is not yet the parameter's value while the view goes on.
#pragma once

#include "EditorFixture.h"
#include "NSPasteboard.h"
#include "PlatformExports.h"

#include <string>
#include <utility>
#include <vector>

namespace grolt::test
{
using Request = std::pair<std::string, double>;
using Requests = std::vector<Request>;

class OpenEditorTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The pasteboard is the process's; every test starts with an empty one.
        ACFPasteboardClear();
        ASSERT_EQ(mWindow->open(), AAX_SUCCESS);
        ASSERT_NE(View(), nullptr);
        // Opening told the editor every value; what the view posts from here on is the test's.
        mAutomation.mCalls.clear();
        mAutomation.mPending.clear();
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        ACFPasteboardClear();
    }

    // The host applies every set request queued so far and tells the editor of each.
    void HostApplies()
    {
        const Requests pending = std::exchange(mAutomation.mPending, {});
        for (const auto& [id, value] : pending)
            mWindow->applyParameter(id, value);
    }
    // The host applies a value of its own (automation) and tells the editor.
    void HostSets(const char* inID, double inValue)
    {
        ASSERT_EQ(mWindow->applyParameter(inID, inValue), AAX_SUCCESS);
    }

    // What the view asked the host to set since the host last applied.
    const Requests& Pending() const { return mAutomation.mPending; }
    // Only the requests for one parameter.
    Requests PendingFor(const std::string& inID) const
    {
        Requests found;
        for (const Request& request : mAutomation.mPending)
            if (request.first == inID) found.push_back(request);
        return found;
    }

    double Value(const char* inID) const
    {
        double value = -1.0;
        EXPECT_EQ(mParameters->GetParameterNormalizedValue(inID, &value), AAX_SUCCESS) << inID;
        return value;
    }

    // The user moves a control to a value: the toolkit sets it and tells the view, as a drag does.
    void UserSets(VSTGUI::CControl* inControl, float inValue)
    {
        inControl->setValue(inValue);
        View()->valueChanged(inControl);
    }

    // The control with this tag on the face.
    VSTGUI::CControl* Tagged(int32_t inTag) const
    {
        const SDemoGain_ControlInfo* const info = DemoGain_View::FindTaggedControl(inTag);
        return info ? View()->GetControl(*info) : nullptr;
    }

    void SetAutoGain(bool inOn) { HostSets("ASw", inOn ? 1.0 : 0.0); }

    // The pasteboard's string, or "<none>" without one.
    static std::string Clipboard()
    {
        const int32_t length = ACFPasteboardCopyString(nullptr, 0);
        if (length < 0) return "<none>";
        std::string text(static_cast<size_t>(length), '\0');
        ACFPasteboardCopyString(text.data(), static_cast<uint32_t>(text.size()));
        return text;
    }
    static void SetClipboard(const std::string& inText)
    {
        ASSERT_EQ(ACFPasteboardSetString(inText.data(), static_cast<uint32_t>(inText.size())), 0);
    }

    // A click in the middle of a control, through the window.
    void Click(const VSTGUI::CView* inView)
    {
        const VSTGUI::CPoint centre = Centre(inView);
        mWindow->click(centre.x, centre.y);
    }

    std::string ValueText() const { return View()->m_szValueText; }
};
} // namespace grolt::test
