// Timers of the data context, bound targets and their guarded fire loop, and
// the notifiers that carry sound requests and selections.
#include "support/gui_fixture.h"

#include "engine/gui/Notifiers.h"
#include "engine/gui/Target.h"
#include "engine/gui/Timer.h"

#include <gtest/gtest.h>

#include <new>

namespace {

using gui::Target0;
using gui::Target1;
using gui::Timer;
using guitest::GuiTest;

// Timers are driven through the data context: startTimer and stopTimer requests are applied in the
// order asked, and update(ms) advances running timers, firing each due timer at most once per
// update. Listeners are Target objects registered on a timer, and a firing calls them in
// registration order while tolerating listeners that stop or destroy their timer. Target and
// TargetList are also tested alone for copy equality and for fire loops whose list is destroyed or
// edited mid-call. Audio listeners and selection observers are notified through the data context
// and a notifier; changes made during one notification apply from the next. The Timers fixture
// builds the interface in SetUp, and counting makes a period timer whose only listener increments
// a caller-owned counter.
class Timers : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        makeInterface();
    }

    // A started timer that counts its firings.
    std::shared_ptr<Timer> counting(int period, int & fired) {
        // The timer is not started here. The caller still passes it to startTimer, and `fired` is
        // captured by reference, so it must outlive any firing.
        auto timer = std::make_shared<Timer>(period);
        timer->registerListener(Target0([&fired] { ++fired; }));
        return timer;
    }
};

TEST_F(Timers, FireOncePerUpdateAtMostAndKeepTheRemainder) {
    struct Case {
        char const * name;
        std::vector<int> updates;
        std::vector<int> fired;  // after each update
        int elapsed;
    } const cases[] = {
        {"a long update fires once and keeps the remainder", {250, 60}, {1, 2}, 10},
        {"the period completes on the second update", {99, 1}, {0, 1}, 0},
        {"short updates add up", {30, 30, 30, 30}, {0, 0, 0, 1}, 20},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        int fired = 0;
        auto timer = counting(100, fired);
        dc->startTimer(timer, false);
        for (size_t i = 0; i < c.updates.size(); ++i) {
            dc->update(c.updates[i]);
            EXPECT_EQ(fired, c.fired[i]) << "after update " << i;
        }
        EXPECT_EQ(timer->getElapsed(), c.elapsed);
        EXPECT_FALSE(timer->hasEvents());
        // Stopping each timer keeps it from firing during later cases' updates.
        dc->stopTimer(timer);
    }
    // The data context's time adds up every update of all cases: 310 + 100 + 120.
    EXPECT_EQ(dc->time(), 250 + 60 + 99 + 1 + 120);
}

TEST_F(Timers, StartsAndStopsApplyInTheOrderAsked) {
    struct Case {
        char const * name;
        bool activeBefore;
        std::vector<char> requests;  // 's'tart, 'x' stop
        bool activeAfter;
    } const cases[] = {
        {"start", false, {'s'}, true},
        {"start of an active timer adds nothing", true, {'s'}, true},
        {"stop", true, {'x'}, false},
        {"stop then start an active timer", true, {'x', 's'}, true},
        {"start then stop an idle timer", false, {'s', 'x'}, false},
        {"start, stop, start", false, {'s', 'x', 's'}, true},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        int fired = 0;
        auto timer = counting(10, fired);
        if (c.activeBefore) {
            dc->startTimer(timer, false);
            // Applies the queued start so the timer is already active before the requests below.
            dc->updateTimerQueue();
        }
        for (char r : c.requests) {
            if (r == 's')
                dc->startTimer(timer, false);
            else
                dc->stopTimer(timer);
        }
        // One period of 10 passes, so exactly one firing shows whether the requests left the timer
        // running.
        dc->update(10);
        EXPECT_EQ(fired, c.activeAfter ? 1 : 0);
        dc->stopTimer(timer);
        // Applies the stop now so this case's timer does not fire in the next case.
        dc->updateTimerQueue();
    }
}

TEST_F(Timers, RestartResetsAnActiveTimerAtOnce) {
    int fired = 0;
    auto timer = counting(100, fired);
    dc->startTimer(timer, false);
    dc->update(80);
    // With the flag set, elapsed goes to 0 at once, and the 80 already counted are lost.
    dc->startTimer(timer, true);
    EXPECT_EQ(timer->getElapsed(), 0);
    dc->update(80);
    EXPECT_EQ(fired, 0);
    dc->update(20);
    EXPECT_EQ(fired, 1);
}

TEST_F(Timers, TimerStartedByAListenerRunsFromTheNextUpdate) {
    int fired = 0;
    auto second = counting(10, fired);
    auto first = std::make_shared<Timer>(10);
    first->registerListener(Target0([&] { dc->startTimer(second, false); }));
    dc->startTimer(first, false);
    dc->update(10);
    // A start made inside a firing waits for the next update, so the second timer gets no time
    // from the update that started it.
    EXPECT_EQ(second->getElapsed(), 0);
    EXPECT_EQ(fired, 0);
    dc->update(10);
    EXPECT_EQ(fired, 1);
}

TEST_F(Timers, ListenerStoppingItsTimerLetsTheOthersFinish) {
    std::vector<std::string> calls;
    auto timer = std::make_shared<Timer>(10);
    timer->registerListener(Target0([&] {
        calls.push_back("stop");
        dc->stopTimer(timer);
    }));
    timer->registerListener(Target0([&] { calls.push_back("second"); }));
    dc->startTimer(timer, false);
    dc->update(10);
    // The stopping listener does not keep the second one from running in that firing, and the next
    // update fires nothing.
    dc->update(10);
    EXPECT_EQ(guitest::joined(calls), "stop second");
}

// A widget that owns a timer and may be destroyed by its own listener.
struct TimerOwner {
    std::shared_ptr<Timer> timer = std::make_shared<Timer>(10);
};

TEST_F(Timers, ListenerDestroyingTheTimerStopsItsFiringAtOnce) {
    auto owner = std::make_unique<TimerOwner>();
    std::vector<std::string> calls;
    owner->timer->registerListener(Target0([&] {
        calls.push_back("destroy");
        owner.reset();
    }));
    owner->timer->registerListener(Target0([&] { calls.push_back("never"); }));
    int otherFired = 0;
    auto other = counting(10, otherFired);
    dc->startTimer(owner->timer, false);
    dc->startTimer(other, false);
    dc->update(10);
    // After the owner is reset inside the first listener, the timer's second listener is never
    // called.
    EXPECT_EQ(guitest::joined(calls), "destroy");
    // The other started timer still fires in the same update and in the next.
    EXPECT_EQ(otherFired, 1);
    dc->update(10);
    EXPECT_EQ(otherFired, 2);
}

TEST_F(Timers, TimerAtTheAddressOfADeadOneStarts) {
    // Both timers live in the same storage, as an allocator may place them.
    alignas(Timer) unsigned char storage[sizeof(Timer)];
    // The storage is a local array, so the deleter only runs the destructor and never frees
    // memory.
    auto destroyOnly = [](Timer * t) { t->~Timer(); };
    int deadFired = 0;
    std::shared_ptr<Timer> dead(new (storage) Timer(10), destroyOnly);
    dead->registerListener(Target0([&] { ++deadFired; }));
    dc->startTimer(dead, false);
    dc->update(10);
    ASSERT_EQ(deadFired, 1);
    dead.reset();

    int fired = 0;
    // The new timer is built at the same address as the destroyed one. It fires on each update, so
    // nothing kept for the dead timer blocks it.
    std::shared_ptr<Timer> fresh(new (storage) Timer(10), destroyOnly);
    fresh->registerListener(Target0([&] { ++fired; }));
    dc->startTimer(fresh, false);
    dc->update(10);
    EXPECT_EQ(fired, 1);
    dc->update(10);
    EXPECT_EQ(fired, 2);
    fresh.reset();
    // Updating after both timers are gone fires nothing.
    dc->update(10);
}

TEST_F(Timers, LostFocusPausesTimersUntilInputReturns) {
    int fired = 0;
    auto timer = counting(100, fired);
    dc->startTimer(timer, false);
    dc->update(60);
    dc->onLostFocus();
    // While focus is lost, the 200 ms do not advance the timer, which stays at 60.
    dc->update(200);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(timer->getElapsed(), 60);
    dc->processMouse(gui::Point(1, 1), 0);
    // Mouse input resumes the timers, and 60 + 40 completes the period.
    dc->update(40);
    EXPECT_EQ(fired, 1);

    // A hidden data context keeps running its timers.
    dc->setVisible(false);
    dc->update(100);
    EXPECT_EQ(fired, 2);
}

TEST(Targets, FireLoopSurvivesItsListDestroyedOrChangedByACall) {
    std::vector<std::string> calls;
    auto list = std::make_unique<gui::TargetList<Target1<int>>>();
    Target1<int> destroyer([&](int v) {
        calls.push_back("destroy " + std::to_string(v));
        list.reset();
    });
    list->push_back(destroyer);
    list->push_back(Target1<int>([&](int) { calls.push_back("never"); }));
    // fire returns false when its list is destroyed during a call, and the remaining target is not
    // called.
    EXPECT_FALSE(list->fire(7));
    EXPECT_EQ(guitest::joined(calls), "destroy 7");
    EXPECT_EQ(list, nullptr);

    // Removal while firing waits for the loop; the removed target is not
    // called again by it.
    calls.clear();
    gui::TargetList<Target0> targets;
    Target0 second([&] { calls.push_back("second"); });
    Target0 first([&] {
        calls.push_back("first");
        // Removal during the loop skips the removed target. Removing a target that is not in the
        // list changes nothing.
        targets.remove(second);
        targets.remove(Target0());  // a stranger
    });
    targets.push_back(first);
    targets.push_back(second);
    targets.push_back(first);
    EXPECT_TRUE(targets.fire());
    EXPECT_EQ(guitest::joined(calls), "first first");
    // Both copies of first stay, and only second is gone once the loop ends.
    EXPECT_EQ(targets.size(), 2u);
}

TEST(Targets, CopiesShareTheirCallAndEmptyOnesRefuse) {
    int calls = 0;
    Target0 a([&] { ++calls; });
    Target0 b = a;
    Target0 other([&] { ++calls; });
    EXPECT_TRUE(a == b);
    // Separately built targets are unequal even with the same code. Only copies compare equal.
    EXPECT_FALSE(a == other);
    b();
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(Target0()(), std::bad_function_call);
    gui::Target2<float, float> two([&](float v, float s) { calls += static_cast<int>(v + s); });
    two(1.5f, 1.5f);
    // 1 earlier call plus 1.5 + 1.5 = 3 makes 4.
    EXPECT_EQ(calls, 4);

    Timer timer(5);
    timer.registerListener(a);
    timer.registerListener(other);
    // Because copies are equal, this removes the listener registered as a.
    timer.unregisterListener(b);  // the same call as a
    timer.advance(5);
    EXPECT_TRUE(timer.fireEvent());
    // Only `other` runs, so the count goes from 4 to 5. A zero period is refused at construction.
    EXPECT_EQ(calls, 5);
    EXPECT_THROW(Timer(0), std::invalid_argument);
}

class Sounds : public IAudioListener {
public:
    explicit Sounds(std::vector<std::string> & log_, std::string name_) : log(log_), name(std::move(name_)) {}
    void playSound(CResourceId const & id) override {
        log.push_back(name + ":" + id.getId());
        // The hook lets a test change the listener set from inside a notification. `log` is held
        // by reference and must outlive the listener.
        if (onPlay) onPlay();
    }
    std::vector<std::string> & log;
    std::string name;
    std::function<void()> onPlay;
};

TEST_F(Timers, SoundListenersChangedWhileNotifiedTakeEffectNextTime) {
    std::vector<std::string> log;
    Sounds a(log, "a"), b(log, "b"), c(log, "c");
    dc->addListener(a);
    dc->addListener(b);
    a.onPlay = [&] {
        dc->removeListener(a);
        dc->addListener(c);
    };
    b.onPlay = [&] { dc->removeListener(a); };
    // During this call a removes itself and adds c, and b removes a again. Both a and b still hear
    // this sound, and c does not.
    dc->playSound(CResourceId("menu_click"));
    EXPECT_EQ(guitest::joined(log), "a:menu_click b:menu_click");
    a.onPlay = nullptr;
    log.clear();
    dc->playSound(CResourceId("x"));
    // The changes now apply: a is gone and c follows b in order.
    EXPECT_EQ(guitest::joined(log), "b:x c:x");
}

TEST(Notifiers, SelectionObserversHearEveryNotify) {
    struct Observer : CSelectionObserver {
        int selections = 0;
        void onSelect() override { ++selections; }
    };
    struct Selection : CAbstractNotifier<CSelectionObserver> {
        using CAbstractNotifier::notify;
        void notifyListener(CSelectionObserver & o) override { o.onSelect(); }
    };
    Observer first, second;
    Selection selection;
    selection.addListener(first);
    selection.addListener(second);
    selection.notify();
    // A removed observer is not notified again, so first stops at 1.
    selection.removeListener(first);
    selection.notify();
    EXPECT_EQ(first.selections, 1);
    EXPECT_EQ(second.selections, 2);
}

}  // namespace
