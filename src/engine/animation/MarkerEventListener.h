#pragma once
#include <string>

class CMarkerEventAnimator;

// Hears the markers a marker animator passes.
class IMarkerEventListener {
public:
    virtual ~IMarkerEventListener() = default;
    virtual void onEvent(CMarkerEventAnimator & animator, float time, std::string const & value) = 0;
};
