// Timer resolution and periodic timers. Each timer runs on a thread of its
// own; under the test clock it fires only when the test moves the clock on
// (platform::testing::advanceTestClockAndTimers).
#include "mmsystem.h"
#include "platform/testing/clock.h"
#include "platform/testing/sound.h"
#include "platform/testing/sync.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Held by both the registry and the timer's thread through shared_ptr, so the thread can still use
// it after its entry is erased.
struct Timer {
    UINT id = 0;
    UINT delay = 0;
    bool periodic = false;
    UINT flags = 0;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
    // Lets timeKillEvent tell a call made from the timer's own callback.
    std::thread::id threadId;

    // Guarded by the registry lock.
    bool killed = false;
    bool finished = false;
    bool fireRequested = false;
    // The next firing time on the test clock; realDue is the same for the real clock.
    double due = 0.0;  // test clock seconds
    SteadyClock::time_point realDue;
    // The timer thread waits on this under the registry lock for a kill, a fire request or a clock
    // switch.
    std::condition_variable wake;
};

struct Registry {
    std::mutex lock;
    std::condition_variable progress;  // a timer finished a tick or ended
    std::map<UINT, std::shared_ptr<Timer>> timers;
    UINT nextId = 1;
    // The bounds, in milliseconds, for periods and timer delays.
    TIMECAPS caps = {1, 1000000};
    bool capsFail = false;
    bool periodsFail = false;
    bool failNextEvent = false;
    // One entry per successful timeBeginPeriod. Duplicates are allowed, and each timeEndPeriod
    // removes one.
    std::vector<UINT> periods;
};

Registry & registry() {
    static Registry * instance = new Registry;  // timer threads may outlive static destruction
    return *instance;
}

// For these flags the callback field holds an event handle instead of a function.
bool eventTimer(Timer const & t) { return (t.flags & (TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE)) != 0; }

// Polls until the condition holds or the time runs out; waiters on an event
// are not announced, so there is nothing to block on.
template <class Condition>
void pollUntil(Condition condition, std::chrono::milliseconds limit) {
    auto deadline = SteadyClock::now() + limit;
    while (!condition() && SteadyClock::now() < deadline) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

bool isKilled(Timer & t) {
    std::lock_guard<std::mutex> guard(registry().lock);
    return t.killed;
}

// Called without the registry lock, so that a callback can call timeKillEvent, which takes it.
void fire(Timer & t, bool settle) {
    if (!eventTimer(t)) {
        t.callback(t.id, 0, t.user, 0, 0);
        return;
    }
    HANDLE event = reinterpret_cast<HANDLE>(t.callback);
    size_t before = 0;
    if (settle) {
        // A tick nobody waits for is lost; under the test clock let the
        // waiting thread get there first so every run sees the same ticks.
        pollUntil([&] { return platform::testing::waitingThreads(event) > 0 || isKilled(t); },
                  std::chrono::milliseconds(1000));
        before = platform::testing::waitingThreads(event);
    }
    if (t.flags & TIME_CALLBACK_EVENT_PULSE) PulseEvent(event);
    else SetEvent(event);
    // Waits until the woken threads are waiting again, which shows they handled this tick, or
    // until the timer is killed or 2 seconds pass.
    if (settle && before > 0) {
        pollUntil([&] { return platform::testing::waitingThreads(event) >= before || isKilled(t); },
                  std::chrono::milliseconds(2000));
    }
}

// Runs on the timer's own thread and holds the registry lock except while firing. In test clock
// mode it fires only when a tick is requested. In real mode it sleeps until realDue. A switch of
// clocks resets the due time on the new clock, counted from the switch.
void run(std::shared_ptr<Timer> t) {
    Registry & r = registry();
    std::unique_lock<std::mutex> lock(r.lock);
    while (!t->killed) {
        if (platform::testing::usingTestClock()) {
            t->wake.wait(lock, [&] { return t->killed || t->fireRequested || !platform::testing::usingTestClock(); });
            if (t->killed) break;
            if (!t->fireRequested) {
                t->realDue = SteadyClock::now() + std::chrono::milliseconds(t->delay);
                continue;
            }
            lock.unlock();
            fire(*t, true);
            lock.lock();
            t->fireRequested = false;
            // Due advances by exactly one delay, so a large clock step fires every tick in order.
            // For example, a 10 ms timer and a 35 ms step fire at 0.010, 0.020 and 0.030 seconds.
            t->due += t->delay / 1000.0;
            if (!t->periodic) t->killed = true;
            r.progress.notify_all();
        } else {
            t->wake.wait_until(lock, t->realDue, [&] { return t->killed || platform::testing::usingTestClock(); });
            if (t->killed) break;
            if (platform::testing::usingTestClock()) {
                t->due = platform::testing::testClockSeconds() + t->delay / 1000.0;
                continue;
            }
            // Woke early without being killed or switched; it goes back to waiting.
            if (SteadyClock::now() < t->realDue) continue;
            lock.unlock();
            fire(*t, false);
            lock.lock();
            if (!t->periodic) {
                t->killed = true;
                break;
            }
            t->realDue += std::chrono::milliseconds(t->delay);
            // Ticks missed while the system was busy are not made up.
            if (t->realDue < SteadyClock::now()) t->realDue = SteadyClock::now() + std::chrono::milliseconds(t->delay);
        }
    }
    // The thread removes its own entry and sets finished, which is what timeKillEvent waits for.
    r.timers.erase(t->id);
    t->finished = true;
    r.progress.notify_all();
}

}  // namespace

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size) {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (!caps || size < sizeof(TIMECAPS)) return MMSYSERR_INVALPARAM;
    if (r.capsFail) return TIMERR_NOCANDO;
    *caps = r.caps;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period) {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Only recorded, for timerPeriodsInEffect; the resolution of the timers does not change.
    if (r.periodsFail || period < r.caps.wPeriodMin || period > r.caps.wPeriodMax) return TIMERR_NOCANDO;
    r.periods.push_back(period);
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.periodsFail) return TIMERR_NOCANDO;
    auto found = std::find(r.periods.begin(), r.periods.end(), period);
    if (found == r.periods.end()) return TIMERR_NOCANDO;
    r.periods.erase(found);
    return TIMERR_NOERROR;
}

MMRESULT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.failNextEvent) {
        r.failNextEvent = false;
        return 0;
    }
    // Returns 0 on failure, so 0 is never a timer id.
    if (!callback || delay < r.caps.wPeriodMin || delay > r.caps.wPeriodMax) return 0;
    auto t = std::make_shared<Timer>();
    t->id = r.nextId++;
    // Ids wrap past 0 back to 1.
    if (r.nextId == 0) r.nextId = 1;
    t->delay = delay;
    t->periodic = (flags & TIME_PERIODIC) != 0;
    t->flags = flags;
    t->callback = callback;
    t->user = user;
    t->due = platform::testing::testClockSeconds() + delay / 1000.0;
    t->realDue = SteadyClock::now() + std::chrono::milliseconds(delay);
    r.timers[t->id] = t;
    // The new thread first blocks on the registry lock, which this call holds until it returns, so
    // the entry and threadId are complete before the thread runs.
    std::thread thread(run, t);
    t->threadId = thread.get_id();
    thread.detach();
    return t->id;
}

MMRESULT timeKillEvent(UINT timerId) {
    Registry & r = registry();
    std::unique_lock<std::mutex> lock(r.lock);
    auto found = r.timers.find(timerId);
    // Unknown and already-killed timers alike give MMSYSERR_INVALPARAM.
    if (found == r.timers.end() || found->second->killed) return MMSYSERR_INVALPARAM;
    std::shared_ptr<Timer> t = found->second;
    t->killed = true;
    t->wake.notify_all();
    // The callback itself may kill its timer; it cannot wait for itself.
    if (std::this_thread::get_id() != t->threadId) r.progress.wait(lock, [&] { return t->finished; });
    return TIMERR_NOERROR;
}

namespace platform {
namespace testing {

void setTimerCaps(UINT minimumPeriod, UINT maximumPeriod) {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.caps = {minimumPeriod, maximumPeriod};
}

void failTimerCaps(bool fail) {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.capsFail = fail;
}

void failTimerPeriods(bool fail) {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.periodsFail = fail;
}

std::vector<UINT> timerPeriodsInEffect() {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.periods;
}

void failNextTimerEvent() {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.failNextEvent = true;
}

size_t activeTimers() {
    Registry & r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Killed timers whose threads have not ended yet are not counted.
    return static_cast<size_t>(std::count_if(r.timers.begin(), r.timers.end(),
                                             [](auto const & entry) { return !entry.second->killed; }));
}

// Fires due timers one tick at a time in due order, setting the clock to each tick's time and
// waiting for it to be handled, then moves the clock to the target. A periodic timer whose next
// tick still falls within the target is found again by the loop.
void advanceTestClockAndTimers(double seconds) {
    if (!usingTestClock()) {
        advanceTestClock(seconds);
        return;
    }
    Registry & r = registry();
    double target = testClockSeconds() + seconds;
    std::unique_lock<std::mutex> lock(r.lock);
    for (;;) {
        std::shared_ptr<Timer> next;
        for (auto const & entry : r.timers) {
            Timer & t = *entry.second;
            // The small tolerance keeps rounding in the summed due times from dropping a tick that
            // lands exactly on the target.
            if (t.killed || t.due > target + 1e-12) continue;
            // On equal due times the lowest id fires first, since the map is ordered and only a
            // strictly earlier time replaces the choice.
            if (!next || t.due < next->due) next = entry.second;
        }
        if (!next) break;
        if (next->due > testClockSeconds()) setTestClockSeconds(next->due);
        next->fireRequested = true;
        next->wake.notify_all();
        // The tick is done when the timer thread clears fireRequested, or when the timer is
        // killed.
        r.progress.wait(lock, [&] { return !next->fireRequested || next->killed; });
    }
    lock.unlock();
    setTestClockSeconds(target);
}

}  // namespace testing
}  // namespace platform
