// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The frame: mouse dispatch, ownership of its children, its clock and its dirty region; and the
// owning pointer the class-wide bitmaps are kept in.

#include "ToolkitTestSupport.h"

#include "PlatformClock.h"

#include <string>

using namespace VSTGUI;

namespace
{

// A view that records the mouse events it receives and answers a press as told.
class ProbeView : public CView
{
public:
    // The log is held by reference and must outlive the view. Only the answer to a press can be
    // chosen; moves and releases are always reported as handled.
    ProbeView(const CRect& inSize, std::string inName, std::vector<std::string>& ioLog,
              CMouseEventResult inPressAnswer = kMouseEventHandled)
        : CView(inSize), m_sName(std::move(inName)), m_Log(ioLog), m_ePressAnswer(inPressAnswer)
    {
    }
    CMouseEventResult onMouseDown(CPoint& inWhere, const CButtonState&) override
    {
        log("down", inWhere);
        // This answer steers the frame: it decides whether the view keeps the gesture, gets
        // nothing further, or passes the press to the view below.
        return m_ePressAnswer;
    }
    CMouseEventResult onMouseMoved(CPoint& inWhere, const CButtonState&) override
    {
        log("moved", inWhere);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint& inWhere, const CButtonState&) override
    {
        log("up", inWhere);
        return kMouseEventHandled;
    }

private:
    void log(const char* inWhat, const CPoint& inWhere)
    {
        // Builds entries such as "B down 45,10", with coordinates cut to whole numbers. They are
        // the frame's own: B starts at x 40 and still receives 45, not 5.
        m_Log.push_back(m_sName + " " + inWhat + " " + std::to_string(static_cast<int>(inWhere.x)) + "," +
                        std::to_string(static_cast<int>(inWhere.y)));
    }
    std::string m_sName;
    std::vector<std::string>& m_Log;
    CMouseEventResult m_ePressAnswer;
};

// A view that counts how many times it has been destroyed.
class CountedView : public CView
{
public:
    CountedView(const CRect& inSize, int& ioDestroyed) : CView(inSize), m_nDestroyed(ioDestroyed) {}
    ~CountedView() override { ++m_nDestroyed; }

private:
    // The count lives in the test, since it is read after the view is gone.
    int& m_nDestroyed;
};

class FrameMouse : public testing::Test
{
protected:
    void SetUp() override
    {
        // B is added last, so it lies above A where they overlap (x 40 ... 50).
        frame->addView(new ProbeView(CRect(0, 0, 50, 50), "A", log));
        frame->addView(new ProbeView(CRect(40, 0, 100, 50), "B", log));
    }

    CMouseEventResult press(CCoord inX, CCoord inY)
    {
        // The frame's handlers take the point by non-const reference, so each helper makes a local
        // copy to pass.
        CPoint where(inX, inY);
        return frame->onMouseDown(where, CButtonState(kLButton));
    }
    CMouseEventResult move(CCoord inX, CCoord inY)
    {
        CPoint where(inX, inY);
        return frame->onMouseMoved(where, CButtonState(kLButton));
    }
    CMouseEventResult release(CCoord inX, CCoord inY)
    {
        CPoint where(inX, inY);
        // No button is held any more when the release arrives.
        return frame->onMouseUp(where, CButtonState(0));
    }

    // Must stay above `frame`: members are destroyed in reverse order, so the log outlives the
    // probes that refer to it.
    std::vector<std::string> log;
    SharedPointer<CFrame> frame = new CFrame(CRect(0, 0, 300, 200), nullptr, nullptr);
};

} // namespace

TEST_F(FrameMouse, PressGoesToTheTopmostChildUnderThePointerWhichThenKeepsTheGesture)
{
    // (45, 10) lies in both views. The later points lie outside both, so B can only receive them
    // because it holds the gesture.
    EXPECT_EQ(press(45, 10), kMouseEventHandled);
    EXPECT_EQ(move(250, 150), kMouseEventHandled);
    EXPECT_EQ(release(260, 160), kMouseEventHandled);
    // This point is over A, yet a move without a press is not passed on; the log confirms that A
    // saw nothing.
    EXPECT_EQ(move(10, 10), kMouseEventNotHandled) << "no gesture after the release";
    EXPECT_EQ(log, (std::vector<std::string>{"B down 45,10", "B moved 250,150", "B up 260,160"}));
}

TEST_F(FrameMouse, PressOnTheLowerChildAndOnNothing)
{
    press(10, 10);
    release(10, 10);
    EXPECT_EQ(press(200, 150), kMouseEventNotHandled);
    // Neither the earlier gesture on A nor the press on empty ground leaves a view behind, so the
    // release that follows has no receiver.
    EXPECT_EQ(frame->getMouseDownView(), nullptr);
    EXPECT_EQ(release(200, 150), kMouseEventNotHandled);
    EXPECT_EQ(log, (std::vector<std::string>{"A down 10,10", "A up 10,10"}));
}

TEST(FrameMouseAnswers, DeclinedPressFallsThroughAndAnOneShotPressKeepsNothing)
{
    std::vector<std::string> log;
    SharedPointer<CFrame> frame = new CFrame(CRect(0, 0, 300, 200), nullptr, nullptr);
    frame->addView(
        new ProbeView(CRect(0, 0, 50, 50), "A", log, kMouseDownEventHandledButDontNeedMovedOrUpEvents));
    frame->addView(new ProbeView(CRect(40, 0, 100, 50), "B", log, kMouseEventNotHandled));
    CPoint where(45, 10);
    // B lies on top and is asked first. It declines, so A gets the same press, and the frame
    // returns A's answer unchanged.
    EXPECT_EQ(frame->onMouseDown(where, CButtonState(kLButton)),
              kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    CPoint moved(60, 60);
    // A's one-shot answer means that no view was kept, so neither the move nor the release reaches
    // a probe.
    EXPECT_EQ(frame->onMouseMoved(moved, CButtonState(kLButton)), kMouseEventNotHandled);
    EXPECT_EQ(frame->onMouseUp(moved, CButtonState(0)), kMouseEventNotHandled);
    EXPECT_EQ(log, (std::vector<std::string>{"B down 45,10", "A down 45,10"}));
}

TEST(FrameChildren, FrameReleasesEachChildExactlyOnce)
{
    int destroyed = 0;
    // A raw pointer on purpose: the test owns the first reference and ends the frame's life itself
    // with forget().
    CFrame* frame = new CFrame(CRect(0, 0, 100, 100), nullptr, nullptr);
    auto* kept = new CountedView(CRect(0, 0, 10, 10), destroyed);
    frame->addView(new CountedView(CRect(0, 0, 10, 10), destroyed));
    frame->addView(kept);
    frame->addView(new CountedView(CRect(0, 0, 10, 10), destroyed));
    // Raises this view to two references, the frame's and the test's.
    kept->remember(); // somebody else holds this one too
    EXPECT_EQ(frame->getNbViews(), 3);
    EXPECT_EQ(frame->getView(1), kept);
    // Three views have indices 0 to 2; an index past the end gives null.
    EXPECT_EQ(frame->getView(3), nullptr);
    EXPECT_TRUE(kept->isAttached());
    EXPECT_EQ(kept->getFrame(), frame);

    // Destroying the frame drops one reference per child. The two unshared views go, while `kept`
    // falls from 2 to 1 and is detached, so it holds no link to the dead frame.
    frame->forget();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(kept->getNbReference(), 1);
    EXPECT_FALSE(kept->isAttached());
    kept->forget();
    EXPECT_EQ(destroyed, 3);
}

TEST(FrameChildren, AddViewRefusesNullAndViewsOfAnotherFrame)
{
    int destroyed = 0;
    SharedPointer<CFrame> first = new CFrame(CRect(0, 0, 100, 100), nullptr, nullptr);
    SharedPointer<CFrame> second = new CFrame(CRect(0, 0, 100, 100), nullptr, nullptr);
    auto* view = new CountedView(CRect(0, 0, 10, 10), destroyed);
    EXPECT_TRUE(first->addView(view));
    EXPECT_FALSE(first->addView(nullptr));
    // The view still belongs to `first`. Accepting it would leave two frames each releasing the
    // same single reference.
    EXPECT_FALSE(second->addView(view));
    EXPECT_EQ(second->getNbViews(), 0);

    // False means that the frame does not release its reference. The caller now holds it and
    // passes it on to `second` below.
    EXPECT_TRUE(first->removeView(view, false));
    EXPECT_EQ(destroyed, 0) << "taken out without giving up the reference";
    EXPECT_TRUE(second->addView(view));
    // Drops the last reference to the second frame, which releases the view. A count of exactly 1
    // shows that the move between frames neither lost nor added a reference.
    second = nullptr;
    EXPECT_EQ(destroyed, 1);
}

TEST(FrameChildren, KeepsTheWindowAndEditorItWasMadeFor)
{
    // Only the address matters; the frame just has to hand it back.
    int window = 0;
    VSTGUIEditorInterface editor;
    SharedPointer<CFrame> frame = new CFrame(CRect(0, 0, 0, 0), &window, &editor);
    EXPECT_EQ(frame->getSystemWindow(), &window);
    EXPECT_EQ(frame->getEditor(), &editor);
    EXPECT_TRUE(frame->setSize(760, 400));
    EXPECT_EQ(frame->getViewSize(), CRect(0, 0, 760, 400));
    EXPECT_EQ(editor.getKnobMode(), kLinearMode);
    // Making a frame for an editor does not register the frame with that editor.
    EXPECT_EQ(editor.getFrame(), nullptr);
}

TEST(FrameRedraw, InvalidChildMarksItsRegionUntilTheFrameIsDrawn)
{
    SharedPointer<CFrame> frame = new CFrame(CRect(0, 0, 200, 100), nullptr, nullptr);
    auto* label = new CTextLabel(CRect(10, 20, 60, 40), "x");
    frame->addView(label);
    // The first drawing clears whatever building the frame left marked, so that the region seen
    // later comes from invalid() alone.
    frame->renderToImage(1.);
    EXPECT_FALSE(frame->hasInvalidRect());
    EXPECT_FALSE(label->isDirty());

    label->invalid();
    EXPECT_TRUE(label->isDirty());
    // The child's call reaches the frame, whose region becomes exactly the label's rectangle.
    // Drawing then clears both the region and the label's own flag.
    EXPECT_EQ(frame->getInvalidRect(), CRect(10, 20, 60, 40));
    frame->renderToImage(1.);
    EXPECT_FALSE(frame->hasInvalidRect());
    EXPECT_FALSE(label->isDirty());
}

namespace
{
uint32_t fakeClock(void* inCtx)
{
    // The context is the test's own counter, so changing `now` moves the clock.
    return *static_cast<uint32_t*>(inCtx);
}
} // namespace

TEST(FrameClock, TicksComeFromTheInstalledSource)
{
    SharedPointer<CFrame> frame = new CFrame(CRect(0, 0, 10, 10), nullptr, nullptr);
    uint32_t now = 0xFFFFFFF0u;
    PlatformSetTickSource(fakeClock, &now);
    EXPECT_EQ(frame->getTicks(), 0xFFFFFFF0u);
    // A step of 0x20 from 0xFFFFFFF0 wraps the 32-bit counter round to 0x10. The frame must pass
    // that on as it is, without holding the larger value.
    now = 0x10u;
    EXPECT_EQ(frame->getTicks(), 0x10u);
    // Removes the source before `now` goes out of scope, since the installed context points at it.
    PlatformSetTickSource(nullptr, nullptr);
    const uint32_t wall = PlatformGetTicks();
    // Unsigned subtraction gives the right distance even if the counter wraps between the two
    // readings.
    EXPECT_LE(frame->getTicks() - wall, 1000u) << "back on the wall clock";
}

// ------------------------------------------------------------------------------------------------
// SharedPointer

namespace
{
class Counted : public CBaseObject
{
public:
    explicit Counted(int& ioDestroyed) : m_nDestroyed(ioDestroyed) {}
    ~Counted() override { ++m_nDestroyed; }

private:
    int& m_nDestroyed;
};

// The shape of a class-wide bitmap holder.
struct Holder
{
    static SharedPointer<Counted> m_hThing;
};
// Starts out empty, as the first check of the next test expects.
SharedPointer<Counted> Holder::m_hThing;
} // namespace

TEST(SharedPointer, AssigningANewObjectAdoptsItAndReleasesThePreviousOne)
{
    int destroyed = 0;
    EXPECT_EQ(Holder::m_hThing.get(), nullptr);
    Holder::m_hThing = new Counted(destroyed);
    EXPECT_EQ(Holder::m_hThing->getNbReference(), 1) << "adopted without an extra reference";
    // The new object exists before the old one is released, and the assignment then destroys the
    // old one, as its only reference was the holder's.
    Holder::m_hThing = new Counted(destroyed);
    EXPECT_EQ(destroyed, 1);
    Counted* current = Holder::m_hThing;
    // Releasing before adopting would destroy the object here, as its count is 1.
    Holder::m_hThing = current; // the same object again changes nothing
    EXPECT_EQ(current->getNbReference(), 1);
    // The holder is static and outlives the test, so it must be emptied here: a Counted left
    // inside would later add to a `destroyed` that no longer exists.
    Holder::m_hThing = nullptr;
    EXPECT_EQ(destroyed, 2);
}

TEST(SharedPointer, CopiesShareAndSharedTakesAReference)
{
    int destroyed = 0;
    {
        SharedPointer<Counted> first = new Counted(destroyed);
        {
            SharedPointer<Counted> second = first;
            EXPECT_EQ(first->getNbReference(), 2);
            // A copy adds a reference, but a move hands over the existing one: the count stays at
            // 2 and the source becomes null.
            SharedPointer<Counted> third = std::move(second);
            EXPECT_EQ(first->getNbReference(), 2);
            EXPECT_EQ(second.get(), nullptr); // NOLINT(bugprone-use-after-move): what a move leaves
        }
        EXPECT_EQ(first->getNbReference(), 1);
        Counted* raw = first;
        // Building a SharedPointer straight from the raw pointer would adopt a reference that
        // `first` already owns, and both would release it. shared() adds one of its own, giving 2.
        SharedPointer<Counted> extra = SharedPointer<Counted>::shared(raw);
        EXPECT_EQ(raw->getNbReference(), 2);
    }
    // Both owners are gone by now, and the object was destroyed once, not once for each owner.
    EXPECT_EQ(destroyed, 1);
}
