// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "ClipboardBridge.h"

#include "grolt/host/Module.h"

#include <string>

namespace grolt::lv2
{
// Two static callbacks carry text in opposite directions: contentsChanged copies the module's
// pasteboard into mClipboard, and fetchContents copies what mClipboard fetches into the module's
// pasteboard. Both recover the bridge from the context pointer, which also identifies it on
// removal. Registration comes last, once the entry points they call are stored.
ClipboardBridge::ClipboardBridge(const host::Module& module, Display* display,
                                 std::chrono::milliseconds pasteLimit)
    : mClipboard(display), mPasteLimit(pasteLimit),
      mCopyString(reinterpret_cast<CopyString>(module.symbol("ACFPasteboardCopyString"))),
      mSetString(reinterpret_cast<SetString>(module.symbol("ACFPasteboardSetString"))),
      mClear(reinterpret_cast<Clear>(module.symbol("ACFPasteboardClear"))),
      mRemoveBackend(reinterpret_cast<RemoveBackend>(module.symbol("ACFPasteboardRemoveBackend")))
{
    const auto add = reinterpret_cast<AddBackend>(module.symbol("ACFPasteboardAddBackend"));
    // The chain stops at the first missing symbol, so mActive also guarantees that the stored
    // pointers are non-null.
    mActive = add && mCopyString && mSetString && mClear && mRemoveBackend &&
              add(&ClipboardBridge::contentsChanged, &ClipboardBridge::fetchContents, this) == 0;
}

ClipboardBridge::~ClipboardBridge()
{
    if (mActive) mRemoveBackend(this);
}

void ClipboardBridge::contentsChanged(void* context)
{
    auto* const self = static_cast<ClipboardBridge*>(context);
    const int32_t length = self->mCopyString(nullptr, 0);
    // Cleared without new text: what the desktop holds stays.
    if (length < 0) return;
    std::string text(size_t(length), '\0');
    // A result other than the measured length drops the copy, so cut or padded text is never
    // owned.
    if (self->mCopyString(text.data(), uint32_t(text.size())) != length) return;
    self->mClipboard.own(std::move(text));
}

int32_t ClipboardBridge::fetchContents(void* context)
{
    auto* const self = static_cast<ClipboardBridge*>(context);
    const X11Clipboard::Fetched fetched = self->mClipboard.fetch(self->mPasteLimit);
    switch (fetched.outcome)
    {
    case X11Clipboard::Fetched::Outcome::Text:
        // The cast below would wrap: 4294967301 bytes would be passed as 5.
        if (fetched.text.size() > UINT32_MAX) return -1;
        return self->mSetString(fetched.text.data(), uint32_t(fetched.text.size())) == 0 ? 0 : -1;
    case X11Clipboard::Fetched::Outcome::NoText:
        // Having no text counts as success and empties the pasteboard; a timeout or failure
        // returns -1 without touching it.
        self->mClear();
        return 0;
    case X11Clipboard::Fetched::Outcome::TimedOut:
    case X11Clipboard::Fetched::Outcome::Failed:
        break;
    }
    return -1;
}
} // namespace grolt::lv2
