// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "X11Clipboard.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#include <X11/Xatom.h>
#include <poll.h>
// For the per-connection error hook (XESetError) and the error's wire form; it also defines
// min and max as macros, which nothing here wants.
#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#undef min
#undef max

namespace grolt::lv2
{
namespace
{
// Every clipboard of this process, so that a read finds the text of one that holds the
// selection without asking the server (whose request would wait on a connection this thread
// is not reading), and so that the error trap finds its clipboard.
std::mutex gRegistryMutex;
std::vector<X11Clipboard*> gRegistry;

// Text for the STRING target is Latin-1: characters beyond it become '?'.
std::string utf8ToLatin1(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        if (length == 0 || i + size_t(length) > text.size())
        {
            out += '?';
            ++i;
            continue;
        }
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + size_t(k)]);
            valid = valid && (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        out += valid && code < 0x100 ? static_cast<char>(code) : '?';
        i += valid ? size_t(length) : 1;
    }
    return out;
}

std::string latin1ToUtf8(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x80)
            out += c;
        else
        {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

int trapError(Display* display, xError* error, XExtCodes* codes, int* result)
{
    if (!X11Clipboard::trapsError(display, codes->extension, error->sequenceNumber)) return 0;
    *result = 0;
    return 1;
}

struct EventMatch
{
    Window window;
    int type;
};

Bool matchesEvent(Display*, XEvent* event, XPointer arg)
{
    const auto* match = reinterpret_cast<const EventMatch*>(arg);
    return event->type == match->type && event->xany.window == match->window;
}

// Selection events for our window that are not the one being waited for.
Bool isOwnSelectionEvent(Display*, XEvent* event, XPointer arg)
{
    const Window window = *reinterpret_cast<const Window*>(arg);
    if (event->type == SelectionRequest) return event->xselectionrequest.owner == window;
    if (event->type == SelectionClear) return event->xselectionclear.window == window;
    return False;
}
} // namespace

X11Clipboard::X11Clipboard(Display* display) : mDisplay(display)
{
    const char* names[] = {
        "CLIPBOARD",  "TARGETS",   "UTF8_STRING", "STRING",           "TEXT", "text/plain;charset=utf-8",
        "text/plain", "TIMESTAMP", "INCR",        "GROLT_S_CLIPBOARD"};
    Atom atoms[std::size(names)] = {};
    XInternAtoms(mDisplay, const_cast<char**>(names), int(std::size(names)), False, atoms);
    mAtoms = {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4],
              atoms[5], atoms[6], atoms[7], atoms[8], atoms[9]};

    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    mWindow = XCreateWindow(mDisplay, DefaultRootWindow(mDisplay), -10, -10, 1, 1, 0, CopyFromParent,
                            InputOnly, CopyFromParent, CWEventMask, &attributes);

    mCodes = XAddExtension(mDisplay);
    if (mCodes) XESetError(mDisplay, mCodes->extension, &trapError);
    std::lock_guard lock(gRegistryMutex);
    gRegistry.push_back(this);
}

X11Clipboard::~X11Clipboard()
{
    {
        std::lock_guard lock(gRegistryMutex);
        gRegistry.erase(std::remove(gRegistry.begin(), gRegistry.end(), this), gRegistry.end());
    }
    if (mLost) return;
    // Any error still on its way for a reply of ours arrives before the trap goes.
    XSync(mDisplay, False);
    if (mCodes) XESetError(mDisplay, mCodes->extension, nullptr);
    if (mLost) return;
    // The server gives the selection up with the window.
    XDestroyWindow(mDisplay, mWindow);
    XFlush(mDisplay);
}

void X11Clipboard::connectionLost()
{
    mLost = true;
    // The selection went with the server; another UI of the process must not read our text
    // as the clipboard's.
    std::lock_guard lock(gRegistryMutex);
    mOwned = false;
}

bool X11Clipboard::trapsError(Display* display, int extension, uint16_t serial)
{
    std::lock_guard lock(gRegistryMutex);
    for (const X11Clipboard* clipboard : gRegistry)
    {
        if (clipboard->mDisplay != display || !clipboard->mCodes || clipboard->mCodes->extension != extension)
            continue;
        // A reply is a handful of requests, all after the first one counted.
        const auto age = static_cast<uint16_t>(serial - static_cast<uint16_t>(clipboard->mTrapFirst));
        return clipboard->mTrapping && age < 16;
    }
    return false;
}

Time X11Clipboard::serverTime(Clock::time_point deadline)
{
    // Reports of earlier changes (the answers of earlier reads) carry older times, and a
    // selection taken with a time before its current holder's is not taken: drop them first.
    XSync(mDisplay, False);
    XEvent event;
    EventMatch match{mWindow, PropertyNotify};
    while (XCheckIfEvent(mDisplay, &event, &matchesEvent, reinterpret_cast<XPointer>(&match)))
    {
    }
    // Appending nothing to a property of our window makes the server report the time.
    unsigned char nothing = 0;
    XChangeProperty(mDisplay, mWindow, mAtoms.property, XA_STRING, 8, PropModeAppend, &nothing, 0);
    return waitFor(PropertyNotify, &event, deadline) ? event.xproperty.time : CurrentTime;
}

bool X11Clipboard::own(std::string text)
{
    if (mLost) return false;
    const Time now = serverTime(Clock::now() + std::chrono::milliseconds(500));
    XSetSelectionOwner(mDisplay, mAtoms.clipboard, mWindow, now);
    const bool owned = XGetSelectionOwner(mDisplay, mAtoms.clipboard) == mWindow && !mLost;
    // Another UI of the process may read these from its own thread (fetch).
    std::lock_guard lock(gRegistryMutex);
    mText = std::move(text);
    mOwned = owned;
    mOwnedSince = now;
    return owned;
}

bool X11Clipboard::handleEvent(const XEvent& event)
{
    if (handleOwnEvent(event)) return true;
    // Answers and time reports that came after we stopped waiting for them.
    return (event.type == SelectionNotify || event.type == PropertyNotify) && event.xany.window == mWindow;
}

bool X11Clipboard::handleOwnEvent(const XEvent& event)
{
    if (event.type == SelectionRequest && event.xselectionrequest.owner == mWindow)
    {
        answer(event.xselectionrequest);
        return true;
    }
    if (event.type == SelectionClear && event.xselectionclear.window == mWindow)
    {
        if (event.xselectionclear.selection == mAtoms.clipboard)
        {
            std::lock_guard lock(gRegistryMutex);
            mOwned = false;
        }
        return true;
    }
    return false;
}

void X11Clipboard::answer(const XSelectionRequestEvent& request)
{
    if (mLost) return;
    mTrapping = true;
    mTrapFirst = NextRequest(mDisplay);
    // Clients from before ICCCM name no property: the target is the property then.
    const Atom property = request.property != None ? request.property : request.target;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = mDisplay;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property =
        request.selection == mAtoms.clipboard && mOwned && answerTarget(request, property) ? property : None;
    XSendEvent(mDisplay, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    // The requestor may have gone meanwhile: its errors come back within this round trip.
    XSync(mDisplay, False);
    mTrapping = false;
}

bool X11Clipboard::answerTarget(const XSelectionRequestEvent& request, Atom property)
{
    const Atom target = request.target;
    if (target == mAtoms.targets)
    {
        const Atom offered[] = {mAtoms.targets, mAtoms.timestamp, mAtoms.utf8, mAtoms.plainUtf8,
                                mAtoms.text,    mAtoms.string,    mAtoms.plain};
        XChangeProperty(mDisplay, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), int(std::size(offered)));
        return true;
    }
    if (target == mAtoms.timestamp)
    {
        // Format 32 data travels as longs in Xlib.
        const long since = long(mOwnedSince);
        XChangeProperty(mDisplay, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&since), 1);
        return true;
    }
    std::string bytes;
    Atom type = None;
    if (target == mAtoms.utf8 || target == mAtoms.text || target == mAtoms.plainUtf8)
    {
        bytes = mText;
        type = target == mAtoms.plainUtf8 ? target : mAtoms.utf8;
    }
    else if (target == mAtoms.string || target == mAtoms.plain)
    {
        bytes = utf8ToLatin1(mText);
        type = target == mAtoms.plain ? target : XA_STRING;
    }
    else
        return false; // MULTIPLE and everything else: refused
    // A text too long for one request would need the incremental protocol, which a preset
    // never needs: refuse it rather than send half.
    const long limit = std::max(XExtendedMaxRequestSize(mDisplay), XMaxRequestSize(mDisplay)) * 4 - 64;
    if (long(bytes.size()) > limit) return false;
    XChangeProperty(mDisplay, request.requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    return true;
}

bool X11Clipboard::waitFor(int type, XEvent* event, Clock::time_point deadline)
{
    EventMatch match{mWindow, type};
    for (;;)
    {
        if (mLost) return false;
        XEvent own;
        while (XCheckIfEvent(mDisplay, &own, &isOwnSelectionEvent, reinterpret_cast<XPointer>(&mWindow)))
            handleOwnEvent(own);
        if (XCheckIfEvent(mDisplay, event, &matchesEvent, reinterpret_cast<XPointer>(&match))) return true;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        // Rounded up, so the wait never ends before the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        XFlush(mDisplay);
        pollfd fd{ConnectionNumber(mDisplay), POLLIN, 0};
        const int ready = poll(&fd, 1, int(std::min<long long>(left, INT_MAX)));
        if (ready > 0 && (fd.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
        // Reads what arrived into the queue without waiting for more.
        if (ready > 0) XEventsQueued(mDisplay, QueuedAfterReading);
    }
}

bool X11Clipboard::readProperty(Atom* type, std::string* bytes)
{
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(mDisplay, mWindow, mAtoms.property, 0, LONG_MAX / 4, True,
                                          AnyPropertyType, type, &format, &count, &after, &data);
    const bool ok = status == Success && data && format == 8 && after == 0;
    if (ok) bytes->assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    // An incremental transfer starts with its own type; we never take it, so end it here.
    XDeleteProperty(mDisplay, mWindow, mAtoms.property);
    return ok && *type != mAtoms.incr;
}

X11Clipboard::Fetched X11Clipboard::fetch(std::chrono::milliseconds limit)
{
    if (mLost) return {Fetched::Outcome::Failed, {}};
    const Clock::time_point deadline = Clock::now() + limit;
    const Window owner = XGetSelectionOwner(mDisplay, mAtoms.clipboard);
    // No owner on a server that is gone says nothing about the clipboard.
    if (mLost) return {Fetched::Outcome::Failed, {}};
    if (owner == None) return {Fetched::Outcome::NoText, {}};
    {
        std::lock_guard lock(gRegistryMutex);
        const std::string server = DisplayString(mDisplay);
        for (const X11Clipboard* clipboard : gRegistry)
            if (clipboard->mWindow == owner && clipboard->mOwned &&
                DisplayString(clipboard->mDisplay) == server)
                return {Fetched::Outcome::Text, clipboard->mText};
    }

    // An answer that came after an earlier read gave up must not be taken for this one.
    XEvent stale;
    EventMatch match{mWindow, SelectionNotify};
    XSync(mDisplay, False);
    while (XCheckIfEvent(mDisplay, &stale, &matchesEvent, reinterpret_cast<XPointer>(&match)))
    {
    }
    for (const Atom target : {mAtoms.utf8, Atom(XA_STRING)})
    {
        XDeleteProperty(mDisplay, mWindow, mAtoms.property);
        XConvertSelection(mDisplay, mAtoms.clipboard, target, mAtoms.property, mWindow, CurrentTime);
        XEvent event;
        if (!waitFor(SelectionNotify, &event, deadline))
            return {mLost ? Fetched::Outcome::Failed : Fetched::Outcome::TimedOut, {}};
        // The holder refused this target: try the next.
        if (event.xselection.property == None) continue;
        Atom type = None;
        std::string bytes;
        if (!readProperty(&type, &bytes) || mLost) return {Fetched::Outcome::Failed, {}};
        return {Fetched::Outcome::Text, type == XA_STRING ? latin1ToUtf8(bytes) : bytes};
    }
    return {Fetched::Outcome::NoText, {}};
}
} // namespace grolt::lv2
