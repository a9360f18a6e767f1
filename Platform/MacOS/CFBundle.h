// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Finding the plug-in's own bundle among the loaded modules.
//
// A bundle is a folder `<Name>.aaxplugin` laid out as
//     <Name>.aaxplugin/Contents/Info.plist          XML property list with CFBundleIdentifier
//     <Name>.aaxplugin/Contents/<arch>/<module>.so  the loaded module
//     <Name>.aaxplugin/Contents/Resources/          the images and other resources
// Only bundles whose module is loaded in this process can be found.
#pragma once

#include <string>

typedef struct __CFBundle* CFBundleRef;
typedef const struct __CFString* CFStringRef;

// A constant string; equal texts give the same object, which lives until the process ends.
CFStringRef CFSTR(const char* inText);
// The text of a string made by CFSTR; empty for null.
const char* PlatformStringGetCString(CFStringRef inString);

// The loaded bundle with this identifier, or null. The bundle object stays valid for the rest of
// the process; it is not released by the caller.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef inIdentifier);

// Bundle folder (".../<Name>.aaxplugin"), its "Contents/Resources" folder, the loaded module's
// path and the bundle identifier; all empty for a null bundle.
std::string PlatformBundleGetPath(CFBundleRef inBundle);
std::string PlatformBundleGetResourcesPath(CFBundleRef inBundle);
std::string PlatformBundleGetModulePath(CFBundleRef inBundle);
std::string PlatformBundleGetIdentifier(CFBundleRef inBundle);

// The <string> value that follows <key>inKey</key> at the top level of an XML property list's
// dictionary, with the five XML entities decoded; empty when the key is missing or its value
// is not a string.
std::string PlatformPlistGetString(const std::string& inXml, const std::string& inKey);
