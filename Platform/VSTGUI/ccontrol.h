// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Controls: views with a value in a range, a tag, and a listener that hears about edits.
#pragma once

#include "cview.h"

namespace VSTGUI
{

class CControl;

class IControlListener
{
public:
    virtual ~IControlListener() = default;
    virtual void valueChanged(CControl* inControl) = 0;
    virtual void controlBeginEdit(CControl*) {}
    virtual void controlEndEdit(CControl*) {}
};

class CControl : public CView
{
public:
    CControl(const CRect& inSize, IControlListener* inListener = nullptr, int32_t inTag = -1,
             CBitmap* inBackground = nullptr);

    // Clamped to [min, max]; tells nobody (see valueChanged).
    virtual void setValue(float inValue);
    virtual float getValue() const { return value; }
    // The value mapped to 0 ... 1 over the range.
    virtual void setValueNormalized(float inValue);
    virtual float getValueNormalized() const;

    virtual void setMin(float inMin) { vmin = inMin; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float inMax) { vmax = inMax; }
    virtual float getMax() const { return vmax; }
    virtual float getRange() const { return vmax - vmin; }
    virtual void setDefaultValue(float inValue) { defaultValue = inValue; }
    virtual float getDefaultValue() const { return defaultValue; }

    // How far one wheel notch moves a control that steps by value (a knob), over its range;
    // with kZoomModifier held a tenth of it.
    virtual void setWheelInc(float inIncrement) { wheelInc = inIncrement; }
    virtual float getWheelInc() const { return wheelInc; }

    virtual void setTag(int32_t inTag) { tag = inTag; }
    virtual int32_t getTag() const { return tag; }
    virtual void setListener(IControlListener* inListener) { listener = inListener; }
    virtual IControlListener* getListener() const { return listener; }

    // Edits nest: the listener hears controlBeginEdit at the outermost begin and controlEndEdit
    // at the matching end only.
    virtual void beginEdit();
    virtual void endEdit();
    bool isEditing() const { return m_nEditing > 0; }

    // Tells the listener that the value changed.
    virtual void valueChanged();

    // Reset to the default value on a left click with kDefaultValueModifier and no other
    // modifier; returns whether the click was taken for that.
    virtual bool checkDefaultValue(CButtonState inButton);

    // Dirty when the value differs from the value last drawn, or when marked for redrawing.
    bool isDirty() const override;
    // Clearing the mark also records the current value as the one on screen.
    void setDirty(bool inDirty = true) override;

    // Brings the value back into the range; returns whether it had to move.
    virtual bool bounceValue();

protected:
    IControlListener* listener;
    int32_t tag;
    float value = 0.f;
    float vmin = 0.f;
    float vmax = 1.f;
    // The value a reset restores until somebody sets another one.
    float defaultValue = 0.5f;
    // The value last drawn.
    float oldValue = 0.f;
    float wheelInc = 0.1f;

    // One edit of a wheel notch: begin, the new value (clamped), and when it moved a redraw and
    // the listener's valueChanged, then end, as one step of a drag is told.
    bool wheelTo(float inValue);

private:
    int32_t m_nEditing = 0;
};

} // namespace VSTGUI
