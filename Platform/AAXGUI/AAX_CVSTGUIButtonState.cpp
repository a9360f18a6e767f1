// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "AAX_CVSTGUIButtonState.h"

namespace
{
struct SModifierPair
{
    int32_t mToolkit;
    uint32_t mHost;
};

// The toolkit's control key is the one a Mac keyboard labels Command, and its "apple" bit the
// key labelled Control; hence the crossing in the middle two rows.
constexpr SModifierPair kModifierPairs[] = {
    {VSTGUI::kShift, AAX_eModifiers_Shift},
    {VSTGUI::kControl, AAX_eModifiers_Command},
    {VSTGUI::kApple, AAX_eModifiers_Control},
    {VSTGUI::kAlt, AAX_eModifiers_Option},
    {VSTGUI::kRButton, AAX_eModifiers_SecondaryButton},
};
} // namespace

uint32_t AAX_CVSTGUIButtonState::ToModifiers(int32_t inToolkitButtons)
{
    uint32_t modifiers = 0;
    for (const SModifierPair& pair : kModifierPairs)
        if (inToolkitButtons & pair.mToolkit) modifiers |= pair.mHost;
    return modifiers;
}

int32_t AAX_CVSTGUIButtonState::ToToolkitButtons(uint32_t inModifiers)
{
    int32_t buttons = 0;
    for (const SModifierPair& pair : kModifierPairs)
        if (inModifiers & pair.mHost) buttons |= pair.mToolkit;
    return buttons;
}

AAX_CVSTGUIButtonState::AAX_CVSTGUIButtonState(const VSTGUI::CButtonState& inButtonState,
                                               AAX_IViewContainer* inViewContainer)
{
    mModifiers = ToModifiers(inButtonState.getButtonState());
    if (inViewContainer)
    {
        uint32_t held = 0;
        inViewContainer->GetModifiers(&held);
        mModifiers |= held;
    }
    mButtonState = inButtonState | ToToolkitButtons(mModifiers);
}
