/*
 * Implements the auto-repeat pair. create builds both timers and attaches the callbacks. start,
 * delayFinished and stop pass the timers to the data context. Each of those three does nothing
 * until create has run, because each checks the delay timer first.
 */
#include "engine/gui/RepeatTimers.h"

#include "engine/gui/DataContext.h"
#include "engine/gui/Timer.h"

namespace gui {

RepeatTimers::~RepeatTimers() = default;

void RepeatTimers::create(int delay, int speed, Target0 const & onDelay, Target0 const & onRepeat) {
    delayTimer = std::make_shared<Timer>(delay);
    repeatTimer = std::make_shared<Timer>(speed);
    delayTimer->registerListener(onDelay);
    repeatTimer->registerListener(onRepeat);
}

void RepeatTimers::start(DataContext & dc) {
    if (delayTimer) dc.startTimer(delayTimer, true);
}

void RepeatTimers::delayFinished(DataContext & dc) {
    if (!delayTimer) return;
    // The delay timer is stopped before the hand-over so that it cannot fire again.
    dc.stopTimer(delayTimer);
    dc.startTimer(repeatTimer, true);
}

void RepeatTimers::stop(DataContext & dc) {
    if (!delayTimer) return;
    dc.stopTimer(delayTimer);
    dc.stopTimer(repeatTimer);
}

void RepeatTimers::release() {
    delayTimer.reset();
    repeatTimer.reset();
}

}  // namespace gui
