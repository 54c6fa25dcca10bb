// The window tree and the data context's routing: membership and geometry,
// drawing order, mouse samples with capture and hover, modal windows, keys,
// windows going away while events travel, coordinates and the font scale.
#include "support/gui_fixture.h"

#include "engine/gui/Theme.h"
#include "engine/gui/TTFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using guitest::GuiTest;
using guitest::joined;
using guitest::RecordingWindow;
using gui::Event;
using gui::Point;
using gui::Rect;

// A button-like handler: a press takes the capture, a release while holding
// it lets go.
std::function<int(Event &)> pressAndRelease(gui::Window * self) {
    // Any event other than a mouse sample returns -1. Samples return 1 when the handler takes or
    // drops the capture through e.target, and 0 when it lets them pass.
    return [self](Event & e) {
        if (e.type != Event::mouse_sample) return -1;
        // The Routing cases press with buttons set to 1. Writing the window into e.target is how
        // the handler asks for the capture, as the capture cases there expect.
        if (e.buttons & 1) {
            e.target = self;
            return 1;
        }
        // Only the window that holds the capture clears the target, so a release seen by any other
        // window leaves the capture where it is.
        if (e.target == self) {
            e.target = nullptr;
            return 1;
        }
        return 0;
    };
}

class WindowTree : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        makeInterface();
        // drawn is static and shared by every RecordingWindow, so it is emptied for each test to
        // keep one test's draw calls out of the next.
        RecordingWindow::drawn.clear();
    }
};

// Siblings made later sit in front: C, created last over the same rectangle, takes the hover, yet
// draw() visits them back to front as A B C. A cursor of 1 is what these tests expect where no
// window in the hit path overrides getMouseState.
TEST_F(WindowTree, FrontChildIsHitFirstAndDrawnLast) {
    std::vector<std::string> log;
    RecordingWindow a(dc.get(), "A", log, Rect(10, 10, 50, 50));
    RecordingWindow b(dc.get(), "B", log, Rect(10, 10, 50, 50));
    RecordingWindow c(dc.get(), "C", log, Rect(10, 10, 50, 50));

    dc->processMouse(Point(20, 20), 0);
    EXPECT_EQ(dc->getHoverWindow(), &c);
    c.setVisible(false);
    dc->processMouse(Point(21, 20), 0);
    EXPECT_EQ(dc->getHoverWindow(), &b);
    c.setVisible(true);

    dc->draw();
    EXPECT_EQ(joined(RecordingWindow::drawn), "A B C");
    EXPECT_TRUE(dc->hasChild(&b));
    EXPECT_FALSE(a.hasChild(&b));
    EXPECT_FALSE(dc->hasChild(nullptr));
    EXPECT_EQ(dc->getMouseState(Point(20, 20)).cursor, 1);
}

// A game window with a cursor of its own.
class CursorWindow : public RecordingWindow {
public:
    CursorWindow(gui::Window * parent, std::string name_, std::vector<std::string> & log_, gui::Rect const & r,
                 int cursor_)
        : RecordingWindow(parent, std::move(name_), log_, r), cursor(cursor_) {}
    // The point is ignored, so the whole rectangle reports the same cursor.
    gui::MouseCursor getMouseState(Point const &) override { return gui::MouseCursor(cursor, 0); }
    int cursor;
};

// With both windows hidden, the cursor falls back to 1 and the hover to the data context itself,
// not to null.
TEST_F(WindowTree, HiddenWindowTakesNoMouseHit) {
    std::vector<std::string> log;
    CursorWindow back(dc.get(), "B", log, Rect(10, 10, 50, 50), 4);
    CursorWindow front(dc.get(), "F", log, Rect(10, 10, 50, 50), 5);
    ASSERT_TRUE(front.mouseHits(Point(20, 20)));
    EXPECT_EQ(dc->getMouseState(Point(20, 20)).cursor, 5);

    front.setVisible(false);
    EXPECT_FALSE(front.mouseHits(Point(20, 20)));
    // The cursor and the hover come from the window behind it.
    EXPECT_EQ(dc->getMouseState(Point(20, 20)).cursor, 4);
    dc->processMouse(Point(20, 20), 0);
    EXPECT_EQ(dc->getHoverWindow(), &back);
    back.setVisible(false);
    EXPECT_EQ(dc->getMouseState(Point(20, 20)).cursor, 1);
    dc->processMouse(Point(21, 20), 0);
    EXPECT_EQ(dc->getHoverWindow(), dc.get());
}

// The child is still visible itself, but the hidden parent stops the draw walk before it.
TEST_F(WindowTree, HiddenWindowDrawsNeitherItselfNorItsChildren) {
    std::vector<std::string> log;
    RecordingWindow parent(dc.get(), "P", log, Rect(0, 0, 100, 100));
    RecordingWindow child(&parent, "C", log, Rect(0, 0, 10, 10));
    parent.setVisible(false);
    dc->draw();
    EXPECT_TRUE(RecordingWindow::drawn.empty());
}

// rect() is absolute and localRect() relative: the parent's origin (100, 50) plus the local (10,
// 10) gives (110, 60).
TEST_F(WindowTree, SizeAndMoveRequestsAskTheWindowFirst) {
    std::vector<std::string> log;
    RecordingWindow parent(dc.get(), "P", log, Rect(100, 50, 200, 100));
    RecordingWindow w(&parent, "W", log, Rect(10, 10, 20, 20));
    EXPECT_EQ(w.rect(), Rect(110, 60, 20, 20));
    EXPECT_EQ(w.localRect(), Rect(10, 10, 20, 20));

    struct Case {
        char const * name;
        std::function<int(Event &)> handler;
        Rect request;      // relative to the parent
        char const * log;  // events the window heard
        Rect result;       // absolute
    } const cases[] = {
        {"same rectangle", nullptr, Rect(10, 10, 20, 20), "", Rect(110, 60, 20, 20)},
        {"new size only", nullptr, Rect(10, 10, 30, 40), "W:1", Rect(110, 60, 30, 40)},
        {"new position only", nullptr, Rect(5, 6, 30, 40), "W:2", Rect(105, 56, 30, 40)},
        {"size and position", nullptr, Rect(0, 0, 10, 10), "W:1 W:2", Rect(100, 50, 10, 10)},
        {"size refused", [](Event & e) { e.allow = e.type != Event::size_request; return 0; }, Rect(0, 0, 99, 99),
         "W:1", Rect(100, 50, 10, 10)},
        {"move refused", [](Event & e) { e.allow = e.type != Event::move_request; return 0; }, Rect(7, 7, 10, 10),
         "W:2", Rect(100, 50, 10, 10)},
        {"move rewritten",
         [](Event & e) {
             // The move request carries the absolute position: local x 7 would be 107 under the
             // parent at x 100, and rewriting it to 150 yields absolute x 150 while y 7 becomes
             // 57.
             if (e.type == Event::move_request) e.rect.x = 150;
             return 0;
         },
         Rect(7, 7, 10, 10), "W:2", Rect(150, 57, 10, 10)},
        {"size rewritten",
         [](Event & e) {
             // Local (50, 7) is absolute (150, 57), the position already held after the last case,
             // so only a size request is sent and the handler cuts the width from 77 to 1.
             if (e.type == Event::size_request) e.rect.w = 1;
             return 0;
         },
         Rect(50, 7, 77, 10), "W:1", Rect(150, 57, 1, 10)},
    };
    // The cases share one window, so each starts where the last one left it. A request for the
    // current rectangle sends nothing, and a refused request keeps the old value: "size refused"
    // starts at (100, 50, 10, 10), asks for 99 by 99 and stays 10 by 10.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // The handler is replaced on every case; a null handler leaves the requests unchallenged.
        w.handler = c.handler;
        w.setRect(c.request);
        EXPECT_EQ(joined(log), c.log);
        EXPECT_EQ(w.rect(), c.result);
    }
}

// Moving A to (20, 30) carries the whole subtree: C's local (5, 5) becomes (25, 35), and G's local
// (1, 1) inside C becomes (26, 36).
TEST_F(WindowTree, ChildrenMoveWithTheirParentAndKeepTheirOffsetOnReparenting) {
    std::vector<std::string> log;
    RecordingWindow a(dc.get(), "A", log, Rect(10, 10, 100, 100));
    RecordingWindow b(dc.get(), "B", log, Rect(200, 100, 100, 100));
    RecordingWindow child(&a, "C", log, Rect(5, 5, 10, 10));
    RecordingWindow grandchild(&child, "G", log, Rect(1, 1, 2, 2));

    a.setRect(Rect(20, 30, 100, 100));
    EXPECT_EQ(child.rect(), Rect(25, 35, 10, 10));
    EXPECT_EQ(grandchild.rect(), Rect(26, 36, 2, 2));

    log.clear();
    // The local offset survives the move, so under B at (200, 100) the grandchild lands at
    // 200+5+1, 100+5+1 = (206, 106).
    child.setParent(&b);
    EXPECT_EQ(joined(log), "A:5");  // the old parent hears of it
    EXPECT_EQ(child.localRect(), Rect(5, 5, 10, 10));
    EXPECT_EQ(grandchild.rect(), Rect(206, 106, 2, 2));
    EXPECT_TRUE(b.hasChild(&grandchild));
    EXPECT_FALSE(a.hasChild(&child));

    log.clear();
    // The global rectangle changes position as well as size, yet only a size request is heard, and
    // the grandchild follows to (1, 1).
    child.setGlobalRect(Rect(0, 0, 4, 4));
    EXPECT_EQ(joined(log), "C:1");  // no move request
    EXPECT_EQ(grandchild.rect(), Rect(1, 1, 2, 2));
}

// Destroying the parent detaches the child instead of destroying it, and the child no longer
// belongs to the data context's tree.
TEST_F(WindowTree, DestroyingAParentOrphansItsChildren) {
    std::vector<std::string> log;
    auto parent = std::make_unique<RecordingWindow>(dc.get(), "P", log, Rect(0, 0, 10, 10));
    RecordingWindow child(parent.get(), "C", log);
    parent.reset();
    EXPECT_EQ(child.parent(), nullptr);
    EXPECT_FALSE(dc->hasChild(&child));
}

// A window whose list the test reads and edits directly.
class Lister : public gui::Window {
public:
    using gui::Window::addWindow;
    using gui::Window::removeWindow;
    explicit Lister(gui::Window * parent = nullptr) : gui::Window(parent, true) {}
    // Copies the child list so that its order, front first, can be compared.
    std::vector<gui::Window *> list() const { return {childWindows().begin(), childWindows().end()}; }
};

// Each new or re-parented child goes to the front of its parent's list (d c b a, then a c), and
// children leave by destruction or re-parenting in any order.
TEST_F(WindowTree, ChildrenLeaveTheirListInAnyOrder) {
    Lister parent, other;
    auto a = std::make_unique<Lister>(&parent);
    auto b = std::make_unique<Lister>(&parent);
    auto c = std::make_unique<Lister>(&parent);
    auto d = std::make_unique<Lister>(&parent);
    EXPECT_EQ(parent.list(), (std::vector<gui::Window *>{d.get(), c.get(), b.get(), a.get()}));
    b.reset();
    a->setParent(&other);
    d.reset();
    EXPECT_EQ(parent.list(), std::vector<gui::Window *>{c.get()});
    EXPECT_EQ(other.list(), std::vector<gui::Window *>{a.get()});
    a->setParent(&parent);
    EXPECT_EQ(parent.list(), (std::vector<gui::Window *>{a.get(), c.get()}));
    EXPECT_TRUE(other.list().empty());

    // A window put in lists by hand as well: each removal still takes every
    // entry of it from that list, and destruction leaves no entry behind.
    parent.addWindow(*c);
    other.addWindow(*c);
    EXPECT_EQ(parent.list(), (std::vector<gui::Window *>{c.get(), a.get(), c.get()}));
    other.removeWindow(*c);
    EXPECT_TRUE(other.list().empty());
    c.reset();
    EXPECT_EQ(parent.list(), std::vector<gui::Window *>{a.get()});
}

// A tree of recording windows: S in front of P, P holding C2 in front of C1.
class Routing : public WindowTree {
protected:
    void SetUp() override {
        WindowTree::SetUp();
        build();
    }
    void TearDown() override {
        destroyWindows();
        WindowTree::TearDown();
    }

public:
    // A fresh data context and tree.
    void build() {
        // The old windows go before the data context is replaced, and in destroyWindows children
        // go before their parent P.
        destroyWindows();
        dc = std::make_unique<gui::DataContext>(params.viewport, *rc);
        p = std::make_unique<RecordingWindow>(dc.get(), "P", log, Rect(0, 0, 200, 200));
        c1 = std::make_unique<RecordingWindow>(p.get(), "C1", log, Rect(0, 0, 100, 100));
        c2 = std::make_unique<RecordingWindow>(p.get(), "C2", log, Rect(50, 50, 100, 100));
        s = std::make_unique<RecordingWindow>(dc.get(), "S", log, Rect(200, 0, 100, 100));
    }
    void destroyWindows() {
        s.reset();
        c2.reset();
        c1.reset();
        p.reset();
    }

    struct Sample {
        int x, y, buttons;
    };
    // A | is logged after each sample so that the expected strings show which events each sample
    // caused.
    std::string run(std::vector<Sample> const & samples) {
        log.clear();
        for (Sample const & sample : samples) {
            dc->processMouse(Point(sample.x, sample.y), sample.buttons);
            log.push_back("|");
        }
        return joined(log);
    }
    // Windows outside the fixture show as ?, the data context as dc, and null as -.
    std::string nameOf(gui::Window * w) const {
        for (RecordingWindow * r : {p.get(), c1.get(), c2.get(), s.get()})
            if (r == w) return r->name;
        return w == dc.get() ? "dc" : (w ? "?" : "-");
    }

    std::vector<std::string> log;
    std::unique_ptr<RecordingWindow> p, c1, c2, s;
};

// In these logs 3 marks a mouse sample, and 4+ and 4- an enter and a leave, as the handlers paired
// with them in the cases show. Every case rebuilds the tree, so no capture or hover carries over.
TEST_F(Routing, MouseSamplesFollowCaptureHoverAndTheTree) {
    struct Case {
        char const * name;
        std::function<void(Routing &)> setup;
        std::vector<Sample> samples;
        char const * log;
        char const * capture;
        char const * hover;
    } const cases[] = {
        {"every window is offered the sample, parents and front subtrees first, without a point test",
         nullptr,
         {{60, 60, 0}},
         "C2:4+ P:4+ S:3 P:3 C2:3 C1:3 |", "-", "C2"},
        {"a press takes the capture; samples then go to the capture window alone",
         [](Routing & r) { r.c1->handler = pressAndRelease(r.c1.get()); },
         {{10, 10, 1}, {300, 200, 1}},
         "C1:4+ P:4+ S:3 P:3 C2:3 C1:3 | C1:3 C1:4- P:4- |", "C1", "dc"},
        {"a released capture clears the hover and the same sample goes through the tree",
         [](Routing & r) { r.c1->handler = pressAndRelease(r.c1.get()); },
         {{10, 10, 1}, {10, 10, 0}},
         "C1:4+ P:4+ S:3 P:3 C2:3 C1:3 | C1:3 C1:4+ P:4+ S:3 P:3 C2:3 C1:3 |", "-", "C1"},
        {"a capture window that answers false keeps the capture; hover still moves",
         [](Routing & r) {
             // The capture is taken only when no window holds it yet; a later sample without the
             // button returns 0, not 1, and that is the answer the case name calls false.
             gui::Window * self = r.c1.get();
             r.c1->handler = [self](Event & e) {
                 if (e.type != Event::mouse_sample) return -1;
                 if ((e.buttons & 1) && !e.target) {
                     e.target = self;
                     return 1;
                 }
                 return 0;
             };
         },
         {{10, 10, 1}, {60, 60, 0}},
         "C1:4+ P:4+ S:3 P:3 C2:3 C1:3 | C1:3 C1:4- P:4- C2:4+ P:4+ |", "C1", "C2"},
        {"a sample outside the root keeps the hover and still reaches the tree",
         nullptr,
         {{60, 60, 0}, {400, 300, 0}},
         "C2:4+ P:4+ S:3 P:3 C2:3 C1:3 | S:3 P:3 C2:3 C1:3 |", "-", "C2"},
        {"leave and enter climb to the first ancestor that handles them",
         [](Routing & r) { r.p->handler = [](Event & e) { return e.type == Event::hover_change ? 1 : -1; }; },
         {{10, 10, 0}, {60, 60, 0}},
         "C1:4+ P:4+ S:3 P:3 C2:3 C1:3 | C1:4- P:4- C2:4+ P:4+ S:3 P:3 C2:3 C1:3 |", "-", "C2"},
        {"the first subtree that handles the sample ends the walk; the parent's own handling does not",
         [](Routing & r) {
             // P answers 1 too, yet the walk still goes on to C2; only C2's subtree ending with 1
             // keeps the sample from C1.
             r.p->handler = [](Event & e) { return e.type == Event::mouse_sample ? 1 : -1; };
             r.c2->handler = [](Event & e) { return e.type == Event::mouse_sample ? 1 : -1; };
         },
         {{250, 10, 0}},
         "S:4+ S:3 P:3 C2:3 |", "-", "S"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        build();
        if (c.setup) c.setup(*this);
        EXPECT_EQ(run(c.samples), c.log);
        EXPECT_EQ(nameOf(dc->getCaptureWindow()), c.capture);
        EXPECT_EQ(nameOf(dc->getHoverWindow()), c.hover);
    }
}

// For a leave, e.target names the window being entered; moving from (10, 10) in C1 to (60, 60)
// gives C2.
TEST_F(Routing, LeaveNamesTheNewWindowAsTarget) {
    std::vector<gui::Window *> targets;
    c1->handler = [&](Event & e) {
        if (e.type == Event::hover_change && !e.entered) targets.push_back(e.target);
        return -1;
    };
    run({{10, 10, 0}, {60, 60, 0}});
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], c2.get());
}

// Each expected log holds the walk twice, once for processKeyboard and once for keyPressed. The
// order is front window first and parent before its children: S, P, C2, C1.
TEST_F(Routing, KeysTravelThePreOrderOfVisibleWindowsUntilHandled) {
    struct Case {
        char const * name;
        std::function<void(Routing &)> setup;
        char const * log;
    } const cases[] = {
        {"nobody handles", nullptr, "S:10 P:10 C2:10 C1:10 S:11 P:11 C2:11 C1:11"},
        {"a handler ends the walk",
         [](Routing & r) { r.c2->handler = [](Event &) { return 1; }; }, "S:10 P:10 C2:10 S:11 P:11 C2:11"},
        {"hidden subtrees are skipped", [](Routing & r) { r.p->setVisible(false); }, "S:10 S:11"},
        {"a hidden data context ignores keys", [](Routing & r) { r.dc->setVisible(false); }, ""},
        {"only the active modal window's subtree hears keys", [](Routing & r) { r.dc->pushModal(r.p.get()); },
         "P:10 C2:10 C1:10 P:11 C2:11 C1:11"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        build();
        if (c.setup) c.setup(*this);
        log.clear();
        dc->processKeyboard(65, 0);
        dc->keyPressed(65, L'a');
        EXPECT_EQ(joined(log), c.log);
    }
}

TEST_F(Routing, CharacterEventsCarryKeyAndCharacter) {
    Event seen(0);
    c1->handler = [&](Event & e) {
        seen = e;
        return 1;
    };
    // The key code and the character arrive separately: here the character is not the one the key
    // code 0x41 would suggest, and both reach the handler unchanged.
    dc->keyPressed(0x41, L'\u0141');
    EXPECT_EQ(seen.type, Event::char_typed);
    EXPECT_EQ(seen.key, 0x41);
    EXPECT_EQ(seen.character, L'\u0141');
}

TEST_F(Routing, ModalWindowsTakeTheInputInLastInFirstOutOrder) {
    // A modal window spans the whole data context, and the one made last stands at the front of
    // the stack. Only the top modal's subtree receives samples: M, not F or the tree.
    gui::ModalWindow first(*dc, dc.get());
    RecordingWindow inFirst(&first, "F", log, Rect(0, 0, 50, 50));
    gui::ModalWindow second(*dc, dc.get());
    RecordingWindow inSecond(&second, "M", log, Rect(0, 0, 50, 50));
    EXPECT_EQ(first.rect(), dc->rect());
    ASSERT_EQ(dc->getModalWindows().size(), 2u);
    EXPECT_EQ(dc->getModalWindows().front(), &second);

    EXPECT_EQ(run({{10, 10, 0}}), "M:4+ M:3 |");

    // Hiding the lower one takes its own entry off, not the top one.
    first.setVisible(false);
    ASSERT_EQ(dc->getModalWindows().size(), 1u);
    EXPECT_EQ(dc->getModalWindows().front(), &second);
    second.setVisible(false);
    EXPECT_TRUE(dc->getModalWindows().empty());
    second.setVisible(false);  // twice changes nothing

    // With the stack empty, the hover leaves M and the same point enters C1 in the normal tree.
    EXPECT_EQ(run({{10, 10, 0}}), "M:4- C1:4+ P:4+ S:3 P:3 C2:3 C1:3 |");
    dc->popModal();  // an empty stack stays empty
    EXPECT_TRUE(dc->getModalWindows().empty());

    // Showing a modal window again pushes it back onto the stack.
    second.setVisible(true);
    EXPECT_EQ(dc->getModalWindows().front(), &second);
}

// Destruction takes only its own entry off the stack, leaving the other modal window.
TEST_F(Routing, DestroyedModalWindowLeavesTheStack) {
    auto modal = std::make_unique<gui::ModalWindow>(*dc, dc.get());
    gui::ModalWindow other(*dc, dc.get());
    modal.reset();
    ASSERT_EQ(dc->getModalWindows().size(), 1u);
    EXPECT_EQ(dc->getModalWindows().front(), &other);
}

// Removing the hovered C2 makes P hear both the removal of a child and a leave that climbs to it.
// The leave's point is C2's corner (50, 50), not the mouse position, and the hover becomes null.
TEST_F(Routing, HoveredWindowGoingAwayHearsALeaveAtItsCorner) {
    run({{60, 60, 0}});
    ASSERT_EQ(dc->getHoverWindow(), c2.get());
    Point leftAt(-1, -1);
    p->handler = [&](Event & e) {
        if (e.type == Event::hover_change && !e.entered) leftAt = e.point;
        return -1;
    };
    log.clear();
    c2.reset();
    EXPECT_EQ(joined(log), "P:5 P:4-");
    EXPECT_EQ(leftAt, Point(50, 50));
    EXPECT_EQ(dc->getHoverWindow(), nullptr);
}

// The climb ends with the destroyed window: P never hears the leave, and C1 is orphaned, not
// destroyed.
TEST_F(Routing, LeaveHandlerDestroyingItsWindowEndsTheClimb) {
    run({{60, 60, 0}});
    c2->handler = [this](Event & e) {
        if (e.type == Event::hover_change && !e.entered) c2.reset();
        return 0;
    };
    log.clear();
    p.reset();  // takes the hovered C2 along: its leave handler destroys it
    EXPECT_EQ(joined(log), "C2:4-");
    EXPECT_EQ(c2, nullptr);
    EXPECT_EQ(dc->getHoverWindow(), nullptr);
    EXPECT_EQ(c1->parent(), nullptr);
}

// Destroying an unrelated window keeps both; detaching P clears them because C1, which holds them,
// is inside P's subtree.
TEST_F(Routing, OnlyTheDepartingWindowOrItsAncestorsClearHoverAndCapture) {
    c1->handler = pressAndRelease(c1.get());
    run({{10, 10, 1}});
    ASSERT_EQ(dc->getCaptureWindow(), c1.get());
    ASSERT_EQ(dc->getHoverWindow(), c1.get());

    s.reset();  // unrelated
    EXPECT_EQ(dc->getCaptureWindow(), c1.get());
    EXPECT_EQ(dc->getHoverWindow(), c1.get());

    p->setParent(nullptr);  // holds both
    EXPECT_EQ(dc->getCaptureWindow(), nullptr);
    EXPECT_EQ(dc->getHoverWindow(), nullptr);
}

// The capture target is destroyed inside the handler that names it, so no capture is kept. At (10,
// 10) the next sample then finds P as the deepest window: C1 is gone from both the hover and the
// walk.
TEST_F(Routing, CaptureTargetDestroyedDuringDispatchIsNotKept) {
    p->handler = [this](Event & e) {
        if (e.type != Event::mouse_sample || !(e.buttons & 1)) return -1;
        e.target = c1.get();
        c1.reset();
        return 1;
    };
    run({{10, 10, 1}});
    EXPECT_EQ(dc->getCaptureWindow(), nullptr);
    EXPECT_EQ(run({{10, 10, 0}}), "P:4+ S:3 P:3 C2:3 |");
}

// The walk skips C1 once C2's handler has destroyed it, and P hears the removal at the end. On the
// second sample C1 is already null, so the reset does nothing and the log has no removal.
TEST_F(Routing, HandlerDestroyingASiblingDuringTheWalkSkipsIt) {
    c2->handler = [this](Event & e) {
        if (e.type == Event::mouse_sample) c1.reset();
        return -1;
    };
    EXPECT_EQ(run({{250, 10, 0}}), "S:4+ S:3 P:3 C2:3 P:5 |");
    EXPECT_EQ(run({{250, 11, 0}}), "S:3 P:3 C2:3 |");
}

// Hiding the data context drops the capture and the hover at once; later samples reach no window
// and leave only the separator.
TEST_F(Routing, HiddenDataContextIgnoresInputAndDropsCaptureAndHover) {
    c1->handler = pressAndRelease(c1.get());
    run({{10, 10, 1}});
    dc->setVisible(false);
    EXPECT_EQ(dc->getCaptureWindow(), nullptr);
    EXPECT_EQ(dc->getHoverWindow(), nullptr);
    EXPECT_EQ(run({{10, 10, 0}}), "|");
}

// Physical 300 by 225 over logical 200 by 150 is a factor of 1.5, and the tests expect fractions
// dropped: 3 times 1.5 = 4.5 becomes 4, and 4 / 1.5 = 2.67 becomes 2.
TEST_F(WindowTree, CoordinatesConvertThroughTheViewportFactors) {
    D3DVIEWPORT9 vp{0, 0, 300, 225, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
    params.viewport = Rect(0, 0, 200, 150);
    makeInterface();
    EXPECT_EQ(dc->logicalToPhysical(Point(3, 3)), Point(4, 4));
    EXPECT_EQ(dc->logicalToPhysical(Rect(3, 2, 10, 7)), Rect(4, 3, 15, 10));
    EXPECT_EQ(dc->physicalToLogical(Point(4, 4)), Point(2, 2));
    EXPECT_EQ(dc->physicalToLogical(Rect(30, 3, 15, 10)), Rect(20, 2, 10, 6));
}

// The expected values fit a physical size of 320 by 240: the scale is the smaller of the two axis
// ratios rounded up to a tenth. For 256 by 180 that is 1.25 and 1.33, so 1.3. The font's height is
// the negative of calc_font_height for that scale.
TEST_F(WindowTree, ThemeFontsFollowTheInterfaceScale) {
    struct Case {
        Rect logical;
        float scale;
    } const cases[] = {
        {Rect(0, 0, 250, 188), 1.3f},  // 1.28 and 1.277: the smaller rounded up to a tenth
        {Rect(0, 0, 256, 180), 1.3f},  // 1.25 horizontally
        {Rect(0, 0, 320, 240), 1.0f},
        {Rect(0, 0, 640, 480), 0.5f},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.logical.w);
        params.viewport = c.logical;
        makeInterface();
        // Each case builds a new theme for a new interface; font 3 is the only one added, so font
        // 0 is expected to be null.
        auto theme = std::make_shared<gui::Theme>("t");
        gui::TTFontParams font;
        font.logical_height = 12;
        theme->addTTFont(3, font);
        dc->setTheme(theme);
        ASSERT_NE(dc->getTTFont(3), nullptr);
        EXPECT_EQ(dc->getTTFont(3)->getHeight(), -gui::calc_font_height(12, c.scale));
        EXPECT_EQ(dc->getTTFont(0), nullptr);
    }
    EXPECT_EQ(gui::calc_font_height(12, 1.3f), 19);
}

TEST_F(WindowTree, TextFormsOfValueTypes) {
    std::ostringstream out;
    // A default ImageDesc rectangle prints as (0, 0, -1, 0).
    out << Point(1, -2) << ' ' << Rect(1, 2, 3, 4) << ' ' << gui::ImageDesc(Rect(0, 0, -1, 0), "ui.dds");
    EXPECT_EQ(out.str(), "( 1, -2 ) ( 1, 2, 3, 4 ) ( gui.Rect( 0, 0, -1, 0 ), \"ui.dds\" )");
    ChannelCapture gui("gui");
    // Text on the gui channel is prefixed with its name, and con::endl ends the line.
    con::getChannel("gui") << Rect(5, 6, 7, 8) << " " << gui::ImageDesc("x") << con::endl;
    EXPECT_EQ(gui.text(), "gui> ( 5, 6, 7, 8 ) ( gui.Rect( 0, 0, -1, 0 ), \"x\" )\n");
}

// Channels convert as value times 255, truncated: 0.5 gives 0x7F and 0.25 gives 0x3F. Values
// outside 0..1 clamp and NaN gives 0. In the DWORD alpha is the top byte, although ColorI's
// four-value constructor takes alpha last.
TEST(ValueTypes, ColoursConvertAndClamp) {
    struct Case {
        gui::Color colour;
        DWORD argb;
    } const cases[] = {
        {gui::Color(1, 0, 0, 1), 0xFFFF0000u},
        {gui::Color(0.5f, 0.25f, 1, 0.2f), 0x337F3FFFu},
        {gui::Color(2, -1, 1.5f, 7), 0xFFFF00FFu},  // outside 0..1: clamped, not wrapped
        {gui::Color(std::nanf(""), 0, 0, 1), 0xFF000000u},
        {gui::Color(0x80402010u), 0x80402010u},
    };
    for (Case const & c : cases) EXPECT_EQ(c.colour.toArgb(), c.argb);
    gui::ColorI i(0x11223344u);
    EXPECT_EQ(i.a(), 0x11);
    EXPECT_EQ(i.r(), 0x22);
    i.setG(0xAB);
    EXPECT_EQ(i.argb, 0x1122AB44u);
    EXPECT_EQ(gui::ColorI(1, 2, 3, 4).argb, 0x04010203u);
    EXPECT_TRUE(Rect(0, 0, 2, 2).contains(Point(1, 1)));
    // contains() excludes the right edge: x 2 is outside a rectangle of width 2 starting at 0.
    EXPECT_FALSE(Rect(0, 0, 2, 2).contains(Point(2, 1)));
}

}  // namespace
