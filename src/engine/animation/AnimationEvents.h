#pragma once
// Marker values turned into bits: state markers switch bits on and off and
// keep them; event markers raise bits until update() clears them.
#include "engine/animation/MarkerEventListener.h"

#include <map>
#include <string>

class CAnimationEvents : public IMarkerEventListener {
public:
    // The track marker animators read by default.
    static std::string const ANIM_CLIP_NAME;

    CAnimationEvents() = default;

    void addStateMarker(std::string const & onValue, std::string const & offValue, unsigned bits);
    void addEventMarker(std::string const & value, unsigned bits);
    void onEvent(CMarkerEventAnimator & animator, float time, std::string const & value) override;
    // Clears the event bits.
    void update() { mEventBits = 0; }

    unsigned getStateBits() const { return mStateBits; }
    unsigned getEventBits() const { return mEventBits; }

private:
    typedef std::multimap<std::string, unsigned> MarkerBits;

    MarkerBits mStateOn;
    MarkerBits mStateOff;
    MarkerBits mEventMarkers;
    unsigned mStateBits = 0;
    unsigned mEventBits = 0;
};
