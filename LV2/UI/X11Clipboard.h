// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The desktop's CLIPBOARD selection for an editor window on an X server: taking it and serving
// its text to other programs, and reading the text another program holds, with a bounded wait.
//
// Everything runs on the thread that owns the Display connection (the host's UI thread); the
// class never blocks that thread longer than the limit a read is given. It uses a small unmapped
// window of its own, so the selection's traffic never mixes with the editor window's events.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace grolt::lv2
{
class X11Clipboard
{
public:
    // What a read of the clipboard found.
    struct Fetched
    {
        enum class Outcome
        {
            Text,     // `text` holds the clipboard's text, as UTF-8
            NoText,   // nobody holds the clipboard, or its holder offers no text
            TimedOut, // the holder did not answer within the limit
            Failed    // the answer could not be read (too large to come in one piece, or malformed), or
                      // the X server is gone
        };
        Outcome outcome = Outcome::NoText;
        std::string text;
    };

    // The display must stay open until the clipboard is destroyed.
    explicit X11Clipboard(Display* display);
    // Gives the selection up (with the window it was owned by).
    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    // The window that owns the selection while this clipboard holds it.
    Window window() const { return mWindow; }

    // Takes CLIPBOARD and serves `text` (UTF-8) from now on. False when the server did not
    // make this window the owner.
    bool own(std::string text);
    // Whether this clipboard holds CLIPBOARD, as far as the events handled so far tell, and
    // the text it serves then.
    bool owns() const { return mOwned; }
    const std::string& ownText() const { return mText; }

    // Serves other programs' requests for the selection and notices its loss. True when the
    // event was for this clipboard's window (and so needs nothing else); false for every
    // event the editor window's loop must handle itself.
    bool handleEvent(const XEvent& event);

    // The text on CLIPBOARD now. Waits at most `limit` for the holder's answer, answering
    // requests for our own selection meanwhile; when this process holds the selection the
    // answer comes from memory at once.
    Fetched fetch(std::chrono::milliseconds limit);

    // The display's owner found the X server gone: from now on the clipboard makes no request
    // on the display (reads fail at once, nothing is owned) until it is destroyed, which is
    // then safe too. May be called from inside an Xlib call of the clipboard's own.
    void connectionLost();
    bool lost() const { return mLost; }

    // For the connection's error hook: whether an error of the request with this serial (its
    // low 16 bits, as the wire carries it) came from a reply of a clipboard on this display,
    // which the hook then drops.
    static bool trapsError(Display* display, int extension, uint16_t serial);

private:
    struct Atoms
    {
        Atom clipboard, targets, utf8, string, text, plainUtf8, plain, timestamp, incr, property;
    };
    using Clock = std::chrono::steady_clock;

    // Waits until an event for our window matches, serving selection requests meanwhile.
    bool waitFor(int type, XEvent* event, Clock::time_point deadline);
    // Events for our window other than the one awaited: requests are served, a loss noted.
    bool handleOwnEvent(const XEvent& event);
    bool readProperty(Atom* type, std::string* bytes);
    void answer(const XSelectionRequestEvent& request);
    bool answerTarget(const XSelectionRequestEvent& request, Atom property);
    Time serverTime(Clock::time_point deadline);

    Display* mDisplay = nullptr;
    Window mWindow = 0;
    Atoms mAtoms{};
    XExtCodes* mCodes = nullptr;
    // Written on this clipboard's thread under the process's clipboard lock, which a read by
    // another clipboard of the process takes too.
    std::string mText;
    bool mOwned = false;
    Time mOwnedSince = 0;
    // Replies to other programs are written into their windows, which may be gone by then: the
    // errors of those requests (and only those) are dropped instead of ending the host.
    bool mTrapping = false;
    bool mLost = false;
    unsigned long mTrapFirst = 0;
};
} // namespace grolt::lv2
