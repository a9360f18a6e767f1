// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The effect-GUI implementation for editors made with the toolkit: the view is a toolkit frame
// built in the host's native view, which the editor owns by one reference.
#pragma once

#include "AAX_CEffectGUI.h"
#include "vstguieditorinterface.h"

class AAX_CEffectGUI_VST : public AAX_CEffectGUI, public VSTGUI::VSTGUIEditorInterface
{
public:
    AAX_CEffectGUI_VST() = default;
    // Releases a frame that is still held.
    ~AAX_CEffectGUI_VST() override;

    // The frame's height into `vert` and width into `horz`; untouched without a frame.
    AAX_Result GetViewSize(AAX_Point* outViewSize) const override;
    // Draws the area (null: the whole frame) into the native view's backing surface.
    AAX_Result Draw(AAX_Rect* inDrawArea) override;

protected:
    // Builds the view through CreateEffectView, for an NSView container with a native view only.
    void CreateViewContainer() override;
    // Gives up the frame.
    void DeleteViewContainer() override;
    // Builds the editor's frame inside the native view and keeps it in `frame`.
    virtual void CreateEffectView(void* inSystemWindow) = 0;

private:
    void releaseFrame();
};
