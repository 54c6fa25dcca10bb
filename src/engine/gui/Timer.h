#pragma once
// A periodic timer of the interface clock. The widget that creates it holds
// it in a shared pointer; a data context runs it while started
// (DataContext::startTimer) and calls its listeners once per period.
#include "engine/gui/Target.h"

namespace gui {

class Timer {
public:
    // std::invalid_argument unless the period (milliseconds) is positive.
    explicit Timer(int period);
    Timer(Timer const & other);
    Timer & operator=(Timer const & other);
    // A firing that destroys the timer stops there.
    ~Timer();

    // Adds the time; at most one pending event per call, however long dt
    // is: the periods beyond the first are dropped, the remainder kept.
    void advance(int milliseconds);
    // Calls every listener once and lowers the pending count. False when a
    // listener destroyed the timer (nothing of it is touched then).
    bool fireEvent();
    bool hasEvents() const { return pendingEvents != 0; }
    // Counts from zero again.
    void restart() { elapsed = 0; }

    void registerListener(Target0 const & listener);
    // Every listener sharing the target's implementation.
    void unregisterListener(Target0 const & listener);

    int getElapsed() const { return elapsed; }
    int getPeriod() const { return period; }
    int getPendingEvents() const { return pendingEvents; }

private:
    int elapsed;
    int period;
    int pendingEvents;
    TargetList<Target0> listeners;
};

}  // namespace gui
