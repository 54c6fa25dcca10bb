#pragma once
// An amount that runs from 0 to 1 (rising) or from 1 to 0 (falling) at a
// speed per second, driven by the frame time.
#include "utils/FrameTime.h"

class CFader {
public:
    enum Direction { Rising = 0, Falling = 1 };

    CFader(float speed, Direction direction);

    // Starts the run at the time's seconds. The fader keeps the direction it
    // was made with; the one passed here is not applied.
    void start(Direction direction, CFrameTime const & time);
    void update(CFrameTime const & time);
    bool finished() const;
    float getAmount() const { return mAmount; }

private:
    float mAmount;
    float mSpeed;
    float mStartTime;
    Direction mDirection;
};
