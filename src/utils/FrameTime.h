#pragma once
// The time handed to every update: the clock, the step since the previous
// frame and that step scaled (slow motion, pause).

class CFrameTime {
public:
    constexpr CFrameTime() : time(0.0f), elapsed(1.0f), elapsedScaled(1.0f), n(0) {}
    constexpr CFrameTime(float time_, float elapsed_, int n_, float scale)
        : time(time_), elapsed(elapsed_), elapsedScaled(elapsed_ * scale), n(n_) {}

    // {0, 1, 1, 0}
    static CFrameTime const CONST_TIME;

    float time;           // seconds
    float elapsed;        // seconds since the previous frame
    float elapsedScaled;  // elapsed times the time scale
    int n;
};
