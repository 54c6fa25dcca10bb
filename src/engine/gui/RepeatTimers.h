#pragma once
// The auto-repeat of a held button: the delay timer runs from the press;
// when it fires, the repeat timer starts from zero and fires every period
// until the release stops both. The first repeat therefore comes one delay
// plus one repeat period after the press.
#include "engine/gui/Target.h"

#include <memory>

namespace gui {

class DataContext;
class Timer;

class RepeatTimers {
public:
    RepeatTimers() = default;
    RepeatTimers(RepeatTimers const &) = delete;
    RepeatTimers & operator=(RepeatTimers const &) = delete;
    ~RepeatTimers();

    // Periods in milliseconds; the callbacks run when each timer fires.
    void create(int delay, int speed, Target0 const & onDelay, Target0 const & onRepeat);
    bool exists() const { return delayTimer != nullptr; }

    // Press: the delay timer counts from zero.
    void start(DataContext & dc);
    // The delay is over: the repeat timer takes over, counting from zero.
    void delayFinished(DataContext & dc);
    // Release: both stop.
    void stop(DataContext & dc);
    // Lets both go; the data context, which holds timers weakly, drops
    // them. It need not exist any more.
    void release();

    std::shared_ptr<Timer> delayTimer;
    std::shared_ptr<Timer> repeatTimer;
};

}  // namespace gui
