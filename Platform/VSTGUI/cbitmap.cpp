// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "cbitmap.h"

#include "cdrawcontext.h"

#include "CFBundle.h"

#include <cairo.h>

#include <string>

namespace VSTGUI
{

// Turns a resource name or a file path into a cairo image surface that the bitmap owns and
// destroys. A name is joined to the folder in force at that moment: the testing override unless it
// is empty, otherwise the folder found through the bundle. The bundle or override therefore has to
// be set before a bitmap is constructed, because a failed lookup is not tried again later.
void* gBundleRef = nullptr;

namespace
{
std::string& resourceFolderOverride()
{
    // Built on the first call, so it is ready even for a caller that runs during static
    // initialisation.
    static std::string folder;
    return folder;
}

std::string resourceFolder()
{
    if (!resourceFolderOverride().empty()) return resourceFolderOverride();
    return PlatformBundleGetResourcesPath(static_cast<CFBundleRef>(gBundleRef));
}
} // namespace

void setResourceFolderForTesting(const char* inFolder)
{
    resourceFolderOverride() = inFolder ? inFolder : "";
}

CBitmap::CBitmap(const CResourceDescription& inDesc) : m_Desc(inDesc)
{
    // An integer id is kept in m_Desc but loads nothing.
    if (inDesc.type != CResourceDescription::kStringType || !inDesc.name || !*inDesc.name) return;
    const std::string folder = resourceFolder();
    if (folder.empty()) return;
    loadFile((folder + "/" + inDesc.name).c_str());
}

CBitmap::CBitmap(CCoord inWidth, CCoord inHeight)
{
    // Fractions are cut off: 10.9 gives 10, while 0.5 gives 0 and so no surface at all.
    const int width = inWidth > 0. ? static_cast<int>(inWidth) : 0;
    const int height = inHeight > 0. ? static_cast<int>(inHeight) : 0;
    if (width == 0 || height == 0) return;
    m_pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    m_dWidth = width;
    m_dHeight = height;
}

CBitmap::~CBitmap()
{
    if (m_pSurface) cairo_surface_destroy(m_pSurface);
}

CBitmap* CBitmap::createFromPNGFile(const char* inPath)
{
    CBitmap* bitmap = new CBitmap();
    if (inPath) bitmap->loadFile(inPath);
    return bitmap;
}

void CBitmap::loadFile(const char* inPath)
{
    cairo_surface_t* surface = cairo_image_surface_create_from_png(inPath);
    // cairo returns a surface object even on failure, with the error in its status, so it must
    // still be destroyed here.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return;
    }
    m_pSurface = surface;
    m_dWidth = cairo_image_surface_get_width(surface);
    m_dHeight = cairo_image_surface_get_height(surface);
}

void CBitmap::draw(CDrawContext* inContext, const CRect& inDest, const CPoint& inOffset, float inAlpha)
{
    if (inContext) inContext->drawBitmap(this, inDest, inOffset, inAlpha);
}

} // namespace VSTGUI
