/*
 * Keeps marker values in multimaps, and on each marker event sets or clears state bits and raises
 * event bits for every entry registered under that value.
 */
#include "engine/animation/AnimationEvents.h"

void CAnimationEvents::addStateMarker(std::string const & onValue, std::string const & offValue, unsigned bits) {
    mStateOn.emplace(onValue, bits);
    mStateOff.emplace(offValue, bits);
}

void CAnimationEvents::addEventMarker(std::string const & value, unsigned bits) {
    mEventMarkers.emplace(value, bits);
}

void CAnimationEvents::onEvent(CMarkerEventAnimator &, float, std::string const & value) {
    auto on = mStateOn.equal_range(value);
    for (auto it = on.first; it != on.second; ++it) mStateBits |= it->second;
    auto off = mStateOff.equal_range(value);
    // Off entries apply after on entries. So if a value both switches bits 0x4 on and switches 0x4
    // off, 0x4 ends cleared.
    for (auto it = off.first; it != off.second; ++it) mStateBits &= ~it->second;
    auto events = mEventMarkers.equal_range(value);
    for (auto it = events.first; it != events.second; ++it) mEventBits |= it->second;
}
