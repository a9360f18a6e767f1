// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "AAX_CEffectGUI.h"

#include "AAX_IEffectParameters.h"
#include "AAX_IString.h"

// Runs an editor's life around its window: Initialize keeps the interfaces and lets the derived
// editor prepare, SetViewContainer opens or closes the view, and Uninitialize closes one still
// open. Every teardown goes through DropViewContainer. Several other calls are plain defaults that
// report success without acting.
AAX_Result AAX_CEffectGUI::Initialize(AAX_IEffectParameters* inEffectParameters,
                                      AAX_IController* inController)
{
    mEffectParameters = inEffectParameters;
    mController = inController;
    CreateViewContents();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize()
{
    // The view goes first, while the derived editor can still reach the parameters and the
    // controller.
    DropViewContainer();
    mEffectParameters = nullptr;
    mController = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::NotificationReceived(AAX_CTypeID, const void*, uint32_t)
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* inViewContainer)
{
    DropViewContainer();
    if (inViewContainer)
    {
        mViewContainer = inViewContainer;
        CreateViewContainer();
        // Comes after the view is built, so the values have controls to land in.
        UpdateAllParameters();
    }
    return AAX_SUCCESS;
}

void AAX_CEffectGUI::DropViewContainer()
{
    // Keeps DeleteViewContainer to one call for each container kept, however often teardown is
    // asked for.
    if (!mViewContainer) return;
    DeleteViewContainer();
    mViewContainer = nullptr;
}

AAX_Result AAX_CEffectGUI::GetViewSize(AAX_Point*) const
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Draw(AAX_Rect*)
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::TimerWakeup()
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::ParameterUpdated(AAX_CParamID)
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::GetCustomLabel(int32_t, AAX_IString*) const
{
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectGUI::SetControlHighlightInfo(AAX_CParamID, AAX_CBoolean, AAX_EHighlightColor)
{
    return AAX_SUCCESS;
}

void AAX_CEffectGUI::UpdateAllParameters()
{
    if (!mEffectParameters) return;
    int32_t count = 0;
    if (mEffectParameters->GetNumberOfParameters(&count) != AAX_SUCCESS) return;
    for (int32_t index = 0; index < count; ++index)
    {
        AAX_CString identifier;
        // An index without an identifier is skipped; the parameters after it are still pushed.
        if (mEffectParameters->GetParameterIDFromIndex(index, &identifier) == AAX_SUCCESS)
            ParameterUpdated(identifier.Get());
    }
}
