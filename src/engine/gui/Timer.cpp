/*
 * Counts interface time toward a fixed period and fires the listeners once for each event that
 * advance has made pending.
 */
#include "engine/gui/Timer.h"

#include <stdexcept>
#include <string>

namespace gui {

Timer::Timer(int period_) : elapsed(0), period(period_), pendingEvents(0) {
    if (period <= 0) throw std::invalid_argument("gui::Timer: the period must be positive, not " + std::to_string(period));
}

Timer::Timer(Timer const & other) = default;

Timer & Timer::operator=(Timer const & other) {
    elapsed = other.elapsed;
    period = other.period;
    pendingEvents = other.pendingEvents;
    listeners = other.listeners;
    return *this;
}

Timer::~Timer() = default;

// Example: period 100, elapsed 30, advance(250) gives elapsed 280, so one event becomes pending
// and elapsed becomes 80. The modulo is why the constructor rejects a zero period.
void Timer::advance(int milliseconds) {
    elapsed += milliseconds;
    if (elapsed >= period) ++pendingEvents;
    elapsed %= period;
}

bool Timer::fireEvent() {
    // Returns before the decrement when a listener destroyed the timer, since its fields are gone
    // then. While the listeners run, they still see the event as pending.
    if (!listeners.fire()) return false;
    --pendingEvents;
    return true;
}

void Timer::registerListener(Target0 const & listener) { listeners.push_back(listener); }

void Timer::unregisterListener(Target0 const & listener) { listeners.remove(listener); }

}  // namespace gui
