// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Bitmaps loaded from PNG files in the plug-in bundle's resources.
#pragma once

#include "vstguibase.h"

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI
{

class CDrawContext;

// The bundle from which bitmaps are loaded by resource name (a CFBundleRef). The editor shell
// sets it once it has found its own bundle; while it is null, and no resource folder is set for
// testing, resource names resolve to nothing.
extern void* gBundleRef;

// Makes resource names resolve inside `inFolder` instead of the bundle's resources; an empty
// or null folder returns to the bundle.
void setResourceFolderForTesting(const char* inFolder);

class CResourceDescription
{
public:
    enum
    {
        kIntegerType,
        kStringType,
        kUnknownType
    };

    CResourceDescription() = default;
    CResourceDescription(const char* inName) : type(inName ? kStringType : kUnknownType), name(inName) {}
    CResourceDescription(int32_t inId) : type(kIntegerType), id(inId) {}

    int32_t type = kUnknownType;
    const char* name = nullptr;
    int32_t id = 0;
};

// A PNG picture held as a cairo image surface. A file that cannot be read gives an empty
// 0 x 0 bitmap that draws nothing.
class CBitmap : public CBaseObject
{
public:
    // Loads the PNG named by the description from the resource folder.
    CBitmap(const CResourceDescription& inDesc);
    // An empty, fully transparent bitmap of the given size.
    CBitmap(CCoord inWidth, CCoord inHeight);
    ~CBitmap() override;

    // Loads a PNG from an explicit file path; never null, possibly not loaded.
    static CBitmap* createFromPNGFile(const char* inPath);

    CCoord getWidth() const { return m_dWidth; }
    CCoord getHeight() const { return m_dHeight; }
    bool isLoaded() const { return m_pSurface != nullptr; }
    const CResourceDescription& getResourceDescription() const { return m_Desc; }
    cairo_surface_t* getSurface() const { return m_pSurface; }

    // Draws the part of the bitmap that starts at `inOffset` into `inDest`, clipped to `inDest`.
    void draw(CDrawContext* inContext, const CRect& inDest, const CPoint& inOffset = CPoint(0, 0),
              float inAlpha = 1.f);

private:
    CBitmap() = default;
    void loadFile(const char* inPath);

    CResourceDescription m_Desc;
    cairo_surface_t* m_pSurface = nullptr;
    CCoord m_dWidth = 0.;
    CCoord m_dHeight = 0.;
};

} // namespace VSTGUI

// The editor code refers to the bundle global without the namespace, as a toolkit-wide global.
using VSTGUI::gBundleRef;
