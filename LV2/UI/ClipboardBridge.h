// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The plug-in module's pasteboard backed by the desktop clipboard, for an editor window on an X
// server: the editor's Copy makes our window own CLIPBOARD, its Paste reads CLIPBOARD first.
//
// The editor window's loop only constructs it on its Display and passes every event to
// handleEvent. Everything runs on the thread that owns the Display, which is also the thread
// the editor is driven from (the host's UI thread).
#pragma once

#include "X11Clipboard.h"

#include <chrono>

namespace grolt::host
{
class Module;
}

namespace grolt::lv2
{
class ClipboardBridge
{
public:
    // How long a Paste may hold the host's UI thread waiting for the clipboard's holder.
    static constexpr std::chrono::milliseconds kDefaultPasteLimit{500};

    // Stands behind the module's pasteboard until destroyed; the module must stay loaded and
    // the display open until then. A module without the pasteboard's backend entries leaves
    // the editor on its own pasteboard (active() is false).
    ClipboardBridge(const host::Module& module, Display* display,
                    std::chrono::milliseconds pasteLimit = kDefaultPasteLimit);
    ~ClipboardBridge();
    ClipboardBridge(const ClipboardBridge&) = delete;
    ClipboardBridge& operator=(const ClipboardBridge&) = delete;

    // True when the event was the clipboard's and needs no other handling.
    bool handleEvent(const XEvent& event) { return mClipboard.handleEvent(event); }
    bool active() const { return mActive; }
    X11Clipboard& clipboard() { return mClipboard; }

private:
    using CopyString = int32_t (*)(char*, uint32_t);
    using SetString = int32_t (*)(const char*, uint32_t);
    using Clear = int32_t (*)();
    using AddBackend = int32_t (*)(void (*)(void*), int32_t (*)(void*), void*);
    using RemoveBackend = int32_t (*)(void*);

    // The module's pasteboard calls, on the editor's thread.
    static void contentsChanged(void* context);
    static int32_t fetchContents(void* context);

    X11Clipboard mClipboard;
    std::chrono::milliseconds mPasteLimit;
    CopyString mCopyString = nullptr;
    SetString mSetString = nullptr;
    Clear mClear = nullptr;
    RemoveBackend mRemoveBackend = nullptr;
    bool mActive = false;
};
} // namespace grolt::lv2
