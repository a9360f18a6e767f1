// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The host's side of an open editor window: the native view the editor draws into, the
// host's modifier keys, and the host's first look at mouse events on parameter controls.
// Implemented by the host.
#pragma once

#include "AAX.h"

// Kinds of native view a container can hold.
enum AAX_EViewContainer_Type : int32_t
{
    AAX_eViewContainer_Type_NULL = 0,
    AAX_eViewContainer_Type_NSView = 1,
    AAX_eViewContainer_Type_UIView = 2,
    AAX_eViewContainer_Type_HWND = 3
};

// The host's modifier keys and buttons, as GetModifiers reports them.
enum AAX_EModifiers : uint32_t
{
    AAX_eModifiers_None = 0,
    AAX_eModifiers_Shift = 1 << 0,
    AAX_eModifiers_Control = 1 << 1,
    AAX_eModifiers_Option = 1 << 2,
    AAX_eModifiers_Command = 1 << 3,
    AAX_eModifiers_SecondaryButton = 1 << 4
};

class AAX_IViewContainer
{
public:
    virtual ~AAX_IViewContainer() = default;

    // One of AAX_EViewContainer_Type.
    virtual int32_t GetType() = 0;
    // The native view; for AAX_eViewContainer_Type_NSView it is an NSView (Platform/MacOS/NSView.h).
    virtual void* GetPtr() = 0;
    // The modifier keys the host sees held right now (AAX_EModifiers bits).
    virtual AAX_Result GetModifiers(uint32_t* outModifiers) = 0;

    // Offered before the editor handles a press, drag or release on the control of a
    // parameter. AAX_SUCCESS means the host has dealt with the event and the editor must not;
    // anything else means the editor handles it itself.
    virtual AAX_Result HandleParameterMouseDown(AAX_CParamID inParamID, uint32_t inModifiers) = 0;
    virtual AAX_Result HandleParameterMouseDrag(AAX_CParamID inParamID, uint32_t inModifiers) = 0;
    virtual AAX_Result HandleParameterMouseUp(AAX_CParamID inParamID, uint32_t inModifiers) = 0;
};
