// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// What the editor's interactive controls add to their toolkit classes: they know the host's
// view container and the identifier of their parameter, offer every press, drag and release to
// the host before handling it, bridge the modifier keys between the host's and the toolkit's
// conventions, drag and turn the wheel finely with control as with shift, and reset to the
// default value on a click with alt alone or on a double click.
#pragma once

#include "AAX_CVSTGUIButtonState.h"
#include "AAX_IViewContainer.h"
#include "ccontrol.h"

// Left button and alt, and nothing else: the click that resets a control to its default.
inline constexpr int32_t kDemoGain_DefaultValueButtons = VSTGUI::kLButton | VSTGUI::kAlt;
// The second press of a left double click, with no modifier: the same reset, for desktops
// whose window manager keeps alt-clicks for moving windows.
inline constexpr int32_t kDemoGain_DefaultValueDoubleClick = VSTGUI::kLButton | VSTGUI::kDoubleClick;

template <class TBase> class DemoGain_HostControl : public TBase
{
public:
    using TBase::TBase;

    void SetViewContainer(AAX_IViewContainer* inViewContainer) { m_pViewContainer = inViewContainer; }
    // The string is not copied; it must outlive the control.
    void SetParamID(const char* inParamID) { m_pParamID = inParamID; }
    AAX_IViewContainer* GetViewContainer() const { return m_pViewContainer; }
    const char* GetParamID() const { return m_pParamID; }
    // Assistive software and scripting hosts find the control by its parameter's identifier.
    const char* getAccessibilityIdentifier() const override { return m_pParamID; }

    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& inWhere,
                                          const VSTGUI::CButtonState& inButtons) override
    {
        const AAX_CVSTGUIButtonState state(inButtons, m_pViewContainer);
        if (isBound() &&
            m_pViewContainer->HandleParameterMouseDown(m_pParamID, state.GetModifiers()) == AAX_SUCCESS)
            return VSTGUI::kMouseEventHandled;
        return TBase::onMouseDown(inWhere, state.GetButtonState());
    }

    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& inWhere,
                                        const VSTGUI::CButtonState& inButtons) override
    {
        const AAX_CVSTGUIButtonState state(inButtons, m_pViewContainer);
        if (isBound() &&
            m_pViewContainer->HandleParameterMouseUp(m_pParamID, state.GetModifiers()) == AAX_SUCCESS)
            return VSTGUI::kMouseEventHandled;
        return TBase::onMouseUp(inWhere, state.GetButtonState());
    }

    // Only moves with the left button down, by the event's own state, are the host's to take.
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& inWhere,
                                           const VSTGUI::CButtonState& inButtons) override
    {
        const AAX_CVSTGUIButtonState state(inButtons, m_pViewContainer);
        if (isBound() && inButtons.isLeftButton() &&
            m_pViewContainer->HandleParameterMouseDrag(m_pParamID, state.GetModifiers()) == AAX_SUCCESS)
            return VSTGUI::kMouseEventHandled;
        VSTGUI::CButtonState moved = state.GetButtonState();
        // Command (the toolkit's control) drags as finely as shift does.
        if (moved & VSTGUI::kControl) moved |= VSTGUI::kZoomModifier;
        return TBase::onMouseMoved(inWhere, moved);
    }

    // The wheel is the toolkit's alone (the host is not asked); Command turns it as finely as it
    // drags.
    bool onWheel(const VSTGUI::CPoint& inWhere, const float& inDistance,
                 const VSTGUI::CButtonState& inButtons) override
    {
        const AAX_CVSTGUIButtonState state(inButtons, m_pViewContainer);
        VSTGUI::CButtonState turned = state.GetButtonState();
        if (turned & VSTGUI::kControl) turned |= VSTGUI::kZoomModifier;
        return TBase::onWheel(inWhere, inDistance, turned);
    }

    // Alt-click instead of the toolkit's control-click, since the host keeps Command-clicks on
    // plug-in controls for itself, and a double click. The value is written as it is: the
    // default is in range, and the listener is told once, inside one edit.
    bool checkDefaultValue(VSTGUI::CButtonState inButton) override
    {
        const int32_t buttons = inButton.getButtonState();
        if (buttons != kDemoGain_DefaultValueButtons && buttons != kDemoGain_DefaultValueDoubleClick)
            return false;
        this->beginEdit();
        this->value = this->getDefaultValue();
        if (this->isDirty() && this->listener) this->listener->valueChanged(this);
        this->endEdit();
        return true;
    }

protected:
    AAX_IViewContainer* m_pViewContainer = nullptr;
    const char* m_pParamID = nullptr;

private:
    bool isBound() const { return m_pViewContainer && m_pParamID; }
};
