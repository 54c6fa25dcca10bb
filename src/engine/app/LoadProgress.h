#pragma once
// The part of an overall progress range that one loading step covers.

class LoadProgress {
public:
    LoadProgress(float from, float to) : from(from), to(to) {}

    // The overall progress at t of this step (t clamped to 0..1).
    float at(float t) const {
        float const u = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
        return (1.0f - u) * from + u * to;
    }

    float from;
    float to;
};
