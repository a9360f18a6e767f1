// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The editor object of one effect instance, as the host sees it. The host makes it with the
// factory the effect registers as kAAX_ProcPtrID_Create_EffectGUI (an `AAX_IEffectGUI* ()`),
// initialises it once, opens and closes windows on it with SetViewContainer, and deletes it
// after Uninitialize. Every call comes from the thread that owns the editor window.
#pragma once

#include "AAX.h"

class AAX_IController;
class AAX_IEffectParameters;
class AAX_IString;
class AAX_IViewContainer;

class AAX_IEffectGUI
{
public:
    virtual ~AAX_IEffectGUI() = default;

    // Binds the editor to its instance's parameters and the host's controller.
    virtual AAX_Result Initialize(AAX_IEffectParameters* inEffectParameters,
                                  AAX_IController* inController) = 0;
    virtual AAX_Result Uninitialize() = 0;
    virtual AAX_Result NotificationReceived(AAX_CTypeID inNotificationType, const void* inNotificationData,
                                            uint32_t inNotificationDataSize) = 0;

    // A window opens (a container) or closes (null).
    virtual AAX_Result SetViewContainer(AAX_IViewContainer* inViewContainer) = 0;
    // Height into `vert`, width into `horz`; untouched while there is no view.
    virtual AAX_Result GetViewSize(AAX_Point* outViewSize) const = 0;
    // Draws the given part of the view (null: all of it) into the container's native view.
    virtual AAX_Result Draw(AAX_Rect* inDrawArea) = 0;
    // The host's periodic timer; its period is the host's choice.
    virtual AAX_Result TimerWakeup() = 0;
    // The parameter with this identifier has a new value.
    virtual AAX_Result ParameterUpdated(AAX_CParamID inParamID) = 0;
    virtual AAX_Result GetCustomLabel(int32_t inSelector, AAX_IString* outString) const = 0;
    // Show (nonzero) or clear the host's highlight on a parameter's control.
    virtual AAX_Result SetControlHighlightInfo(AAX_CParamID inParamID, AAX_CBoolean inIsHighlighted,
                                               AAX_EHighlightColor inColor) = 0;
};

// Signature of the factory registered as kAAX_ProcPtrID_Create_EffectGUI.
typedef AAX_IEffectGUI* (*AAX_CreateEffectGUIProc)();
