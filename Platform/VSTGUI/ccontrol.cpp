// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "ccontrol.h"

namespace VSTGUI
{

// Keeps a value within its range, groups its changes into edits for an optional listener, and
// knows whether the screen still shows an older value. setValue() only stores; whoever calls it
// must follow with valueChanged() and invalid() when the value moved. checkDefaultValue() and
// wheelTo() carry out that whole sequence, and because edits are counted they can also run inside
// an edit that is already open.
CControl::CControl(const CRect& inSize, IControlListener* inListener, int32_t inTag, CBitmap* inBackground)
    : CView(inSize), listener(inListener), tag(inTag)
{
    if (inBackground) setBackground(inBackground);
    // value and oldValue are both still 0 here, so only the view's own mark needs clearing.
    CView::setDirty(false);
}

void CControl::setValue(float inValue)
{
    // Written so that a NaN lands on the minimum instead of poisoning the control.
    if (!(inValue >= vmin))
        inValue = vmin;
    else if (inValue > vmax)
        inValue = vmax;
    value = inValue;
}

void CControl::setValueNormalized(float inValue)
{
    if (!(inValue >= 0.f))
        inValue = 0.f;
    else if (inValue > 1.f)
        inValue = 1.f;
    // With a range of -12 to 12, 0.75 becomes -12 + 0.75 * 24 = 6.
    setValue(vmin + inValue * getRange());
}

float CControl::getValueNormalized() const
{
    const float range = getRange();
    // An empty range would otherwise divide by zero.
    if (range == 0.f) return 0.f;
    return (value - vmin) / range;
}

void CControl::beginEdit()
{
    // The count moves before the call, so isEditing() is already true inside controlBeginEdit.
    if (m_nEditing++ == 0 && listener) listener->controlBeginEdit(this);
}

void CControl::endEdit()
{
    // An end without a begin is ignored, which keeps the count from going negative.
    if (m_nEditing == 0) return;
    if (--m_nEditing == 0 && listener) listener->controlEndEdit(this);
}

void CControl::valueChanged()
{
    if (listener) listener->valueChanged(this);
}

bool CControl::checkDefaultValue(CButtonState inButton)
{
    // The whole state is compared, so an added double-click bit also refuses the reset.
    if (inButton.getButtonState() != (kLButton | kDefaultValueModifier)) return false;
    beginEdit();
    setValue(getDefaultValue());
    if (isDirty())
    {
        valueChanged();
        invalid();
    }
    endEdit();
    return true;
}

bool CControl::isDirty() const
{
    return oldValue != value || CView::isDirty();
}

void CControl::setDirty(bool inDirty)
{
    CView::setDirty(inDirty);
    if (!inDirty) oldValue = value;
}

bool CControl::wheelTo(float inValue)
{
    beginEdit();
    const float before = value;
    setValue(inValue);
    // Compared after clamping: a notch upwards at the maximum sends begin and end but no
    // valueChanged.
    if (value != before)
    {
        invalid();
        valueChanged();
    }
    endEdit();
    return true;
}

bool CControl::bounceValue()
{
    // setMin() and setMax() leave the value alone; if the maximum drops to 0.5 while the value is
    // 0.8, this brings it to 0.5.
    if (value > vmax)
        value = vmax;
    else if (value < vmin)
        value = vmin;
    else
        return false;
    return true;
}

} // namespace VSTGUI
