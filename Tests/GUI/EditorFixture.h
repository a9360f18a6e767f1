// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// An editor of a real parameter set, opened in the host's editor window, with the face's
// images taken from the source tree's Resources folder.
#pragma once

#include "DemoGain_GUI_VST.h"
#include "DemoGain_Parameters.h"
#include "FakeHost.h"
#include "grolt/host/EditorWindow.h"

#include "AAX_IHostServices.h"
#include "PlatformExports.h"
#include "cbitmap.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace grolt::test
{
// What a control's listener heard, in order.
class RecordingListener : public VSTGUI::IControlListener
{
public:
    struct Event
    {
        std::string kind; // "begin", "changed", "end"
        int32_t tag;
        float value;
    };
    std::vector<Event> mEvents;

    void valueChanged(VSTGUI::CControl* inControl) override { record("changed", inControl); }
    void controlBeginEdit(VSTGUI::CControl* inControl) override { record("begin", inControl); }
    void controlEndEdit(VSTGUI::CControl* inControl) override { record("end", inControl); }

    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> kinds;
        for (const Event& event : mEvents)
            kinds.push_back(event.kind);
        return kinds;
    }

private:
    void record(const char* inKind, VSTGUI::CControl* inControl)
    {
        mEvents.push_back({inKind, inControl->getTag(), inControl->getValue()});
    }
};

// A host controller whose meter taps read what a test put there; taps not set read 0.
class MeteringController : public FakeController
{
public:
    std::map<AAX_CTypeID, float> mMeters;
    AAX_EStemFormat mStem = AAX_eStemFormat_Stereo;

    AAX_Result GetCurrentMeterValue(AAX_CTypeID inMeterID, float* outValue) const override
    {
        const auto found = mMeters.find(inMeterID);
        *outValue = found == mMeters.end() ? 0.0f : found->second;
        return AAX_SUCCESS;
    }
    AAX_Result GetInputStemFormat(AAX_EStemFormat* outFormat) const override
    {
        *outFormat = mStem;
        return AAX_SUCCESS;
    }
};

inline std::string ResourcePath(const std::string& inFile)
{
    return std::string(GROLT_TEST_RESOURCES_DIR) + "/" + inFile;
}

// Pixel size of an image file, read independently of the toolkit.
struct ImageSize
{
    int width = 0;
    int height = 0;
};
ImageSize ReadImageSize(const std::string& inPath);

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override { Start(host::EditorWindow::Options{}); }
    void TearDown() override
    {
        mWindow.reset();
        mGui.reset();
        if (mParameters) mParameters->Uninitialize();
        mParameters.reset();
        AAX_CHostServices::Set(nullptr);
    }

    // The window drives the editor clock unless a test asks for other options.
    void Start(host::EditorWindow::Options inOptions)
    {
        AAX_CHostServices::Set(&mHostServices);
        VSTGUI::setResourceFolderForTesting(GROLT_TEST_RESOURCES_DIR);
        mParameters.reset(DemoGain_Parameters::Create());
        mAutomation.mEffect = mParameters.get();
        ASSERT_EQ(mParameters->Initialize(&mController, &mAutomation), AAX_SUCCESS);
        mGui.reset(static_cast<DemoGain_GUI*>(DemoGain_GUI::Create()));
        if (!inOptions.installTickSource) inOptions.installTickSource = &ACFSetTickSource;
        mWindow = std::make_unique<host::EditorWindow>(*mGui, *mParameters, inOptions);
    }

    DemoGain_View* View() const { return dynamic_cast<DemoGain_View*>(mGui->getFrame()); }

    // The host applies a value without telling the editor.
    void SetParameter(const char* inID, double inValue)
    {
        ASSERT_EQ(mParameters->UpdateParameterNormalizedValue(inID, inValue, AAX_eUpdateSource_Automation),
                  AAX_SUCCESS);
    }

    static VSTGUI::CPoint Centre(const VSTGUI::CView* inView)
    {
        const VSTGUI::CRect& size = inView->getViewSize();
        return VSTGUI::CPoint((size.left + size.right) / 2., (size.top + size.bottom) / 2.);
    }

    MeteringController mController;
    FakeAutomation mAutomation;
    RecordingHostServices mHostServices;
    std::unique_ptr<AAX_IEffectParameters> mParameters;
    std::unique_ptr<DemoGain_GUI> mGui;
    std::unique_ptr<host::EditorWindow> mWindow;
};
} // namespace grolt::test
