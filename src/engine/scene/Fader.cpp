/*
 * Turns elapsed frame time into an amount clamped to [0, 1], rising or falling according to the
 * direction given at construction.
 */
#include "engine/scene/Fader.h"

#include <algorithm>

CFader::CFader(float speed, Direction direction)
    : mAmount(direction == Rising ? 0.0f : 1.0f), mSpeed(speed), mStartTime(0.0f), mDirection(direction) {}

void CFader::start(Direction, CFrameTime const & time) {
    mStartTime = time.time;
    update(time);
}

void CFader::update(CFrameTime const & time) {
    // Example: speed 0.5 and 1 second after start give t = 0.5; from 2 seconds on t stays at 1,
    // and a falling fader then reads 0.
    float const t = std::min(1.0f, std::max(0.0f, (time.time - mStartTime) * mSpeed));
    mAmount = mDirection == Rising ? t : 1.0f - t;
}

bool CFader::finished() const {
    return mDirection == Falling ? mAmount <= 0.0f : mAmount >= 1.0f;
}
