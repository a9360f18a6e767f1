// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The library's implementation of the effect-GUI interface: keeps the instance's parameters,
// the host's controller and the open window's container, and leaves building and tearing down
// the view to the derived editor.
#pragma once

#include "AAX_CLiveObject.h"
#include "AAX_IEffectGUI.h"

class AAX_CEffectGUI : public AAX_IEffectGUI
{
public:
    AAX_CEffectGUI() = default;
    ~AAX_CEffectGUI() override = default;
    AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
    AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;

    // Keeps both interfaces, then lets the editor prepare its contents.
    AAX_Result Initialize(AAX_IEffectParameters* inEffectParameters, AAX_IController* inController) override;
    // Drops a container that is still set, as a window closing does.
    AAX_Result Uninitialize() override;
    AAX_Result NotificationReceived(AAX_CTypeID inNotificationType, const void* inNotificationData,
                                    uint32_t inNotificationDataSize) override;
    // With a container: keeps it, builds the view in it and pushes every parameter value into
    // it. With null: tears the view down and drops the container. A container replacing another
    // one closes the old view first.
    AAX_Result SetViewContainer(AAX_IViewContainer* inViewContainer) override;
    AAX_Result GetViewSize(AAX_Point* outViewSize) const override;
    AAX_Result Draw(AAX_Rect* inDrawArea) override;
    AAX_Result TimerWakeup() override;
    AAX_Result ParameterUpdated(AAX_CParamID inParamID) override;
    // Not supported.
    AAX_Result GetCustomLabel(int32_t inSelector, AAX_IString* outString) const override;
    AAX_Result SetControlHighlightInfo(AAX_CParamID inParamID, AAX_CBoolean inIsHighlighted,
                                       AAX_EHighlightColor inColor) override;

    AAX_IEffectParameters* GetEffectParameters() const { return mEffectParameters; }
    AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }
    AAX_IController* GetController() const { return mController; }

protected:
    // Once, from Initialize.
    virtual void CreateViewContents() = 0;
    // From SetViewContainer, once the container is kept.
    virtual void CreateViewContainer() = 0;
    // From SetViewContainer(null) and Uninitialize, before the container is dropped.
    virtual void DeleteViewContainer() = 0;
    // Calls ParameterUpdated for every parameter, walking the identifiers by index.
    virtual void UpdateAllParameters();

private:
    void DropViewContainer();

    AAX_IEffectParameters* mEffectParameters = nullptr;
    AAX_IController* mController = nullptr;
    AAX_IViewContainer* mViewContainer = nullptr;
    // A module with a live editor must not be unloaded.
    AAX_CLiveObject mLiveObject;
};
