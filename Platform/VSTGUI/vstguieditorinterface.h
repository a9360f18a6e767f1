// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// What the toolkit knows of the editor that owns a frame.
#pragma once

#include <cstdint>

namespace VSTGUI
{

class CFrame;

enum
{
    kCircularMode = 0,
    kRelativCircularMode,
    kLinearMode
};

class VSTGUIEditorInterface
{
public:
    virtual ~VSTGUIEditorInterface() = default;

    virtual CFrame* getFrame() const { return frame; }
    virtual void beginEdit(int32_t) {}
    virtual void endEdit(int32_t) {}
    virtual int32_t getKnobMode() const { return kLinearMode; }
    virtual void doIdleStuff() {}

protected:
    // The frame the editor shows, not owned by this interface; null while no window is open.
    CFrame* frame = nullptr;
};

} // namespace VSTGUI
