// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The frame an editor builds in the host's native view. It keeps the instance's parameters for
// the controls' listener, takes the window's mouse events from the native view and answers the
// view's accessibility requests.
#pragma once

#include "NSView.h"
#include "cframe.h"

class AAX_IEffectParameters;

class VSTGUI_ContentView : public VSTGUI::CFrame
{
public:
    // `inSystemWindow` is the host's NSView, or null; the frame starts empty (0 x 0) until the
    // editor sizes it with setSize.
    VSTGUI_ContentView(void* inSystemWindow, AAX_IEffectParameters* inParameters,
                       VSTGUI::VSTGUIEditorInterface* inEditor);
    ~VSTGUI_ContentView() override;

    AAX_IEffectParameters* getParameters() const { return m_pParameters; }
    // Marks the region in the native view too, so a host window redraws only what changed.
    void invalidRect(const VSTGUI::CRect& inRect) override;

private:
    // Turns the native view's events into the frame's mouse calls.
    class NativeEvents final : public NSViewEventSink
    {
    public:
        explicit NativeEvents(VSTGUI_ContentView& inFrame) : m_Frame(inFrame) {}
        int32_t NSViewMouseDown(double inX, double inY, int32_t inButtons) override;
        int32_t NSViewMouseMoved(double inX, double inY, int32_t inButtons) override;
        int32_t NSViewMouseUp(double inX, double inY, int32_t inButtons) override;
        int32_t NSViewScrollWheel(double inX, double inY, double inDistance, int32_t inButtons) override;

    private:
        VSTGUI_ContentView& m_Frame;
    };

    NSView* nativeView() const { return static_cast<NSView*>(getSystemWindow()); }

    AAX_IEffectParameters* m_pParameters;
    NativeEvents m_NativeEvents;
};
