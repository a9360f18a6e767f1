// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "AAX_CEffectGUI_VST.h"

#include "AutoreleasePool.h"
#include "AAX_IViewContainer.h"
#include "NSView.h"
#include "cdrawcontext.h"
#include "cframe.h"

#include <cairo.h>

#include <utility>

// Ties a toolkit frame to the host's window: an NSView container leads to CreateEffectView, which
// leaves its frame in `frame`, and Draw paints that frame through cairo into the view's backing
// surface. Without a frame, sizing and drawing succeed and change nothing. The destructor and
// DeleteViewContainer both end in releaseFrame, which acts only on a frame still held.
AAX_CEffectGUI_VST::~AAX_CEffectGUI_VST()
{
    releaseFrame();
}

AAX_Result AAX_CEffectGUI_VST::GetViewSize(AAX_Point* outViewSize) const
{
    if (frame && outViewSize)
    {
        outViewSize->vert = static_cast<float>(frame->getHeight());
        outViewSize->horz = static_cast<float>(frame->getWidth());
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_VST::Draw(AAX_Rect* inDrawArea)
{
    if (!frame) return AAX_SUCCESS;
    const NSView* view = static_cast<const NSView*>(frame->getSystemWindow());
    cairo_surface_t* const surface = view ? view->BackingSurface() : nullptr;
    if (!surface) return AAX_SUCCESS;

    VSTGUI::CRect area(0., 0., frame->getWidth(), frame->getHeight());
    if (inDrawArea)
        area = VSTGUI::CRect(inDrawArea->left, inDrawArea->top, inDrawArea->left + inDrawArea->width,
                             inDrawArea->top + inDrawArea->height);
    cairo_t* const cr = cairo_create(surface);
    // At a backing scale of 2, frame point (10, 20) lands on surface pixel (20, 40).
    cairo_scale(cr, view->BackingScale(), view->BackingScale());
    {
        // The inner block ends the toolkit's context before the cairo context under it is
        // destroyed.
        VSTGUI::CDrawContext context(cr);
        frame->drawRect(&context, area);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return AAX_SUCCESS;
}

void AAX_CEffectGUI_VST::CreateViewContainer()
{
    AAX_IViewContainer* const container = GetViewContainer();
    if (!container || container->GetType() != AAX_eViewContainer_Type_NSView) return;
    if (void* const nativeView = container->GetPtr()) CreateEffectView(nativeView);
}

void AAX_CEffectGUI_VST::DeleteViewContainer()
{
    releaseFrame();
}

void AAX_CEffectGUI_VST::releaseFrame()
{
    if (!frame) return;
    PlatformAutoreleasePool pool;
    // The member is cleared before forget(), so code run by the release already finds no frame.
    std::exchange(frame, nullptr)->forget();
}
