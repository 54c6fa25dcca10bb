#pragma once
// Clip time: the controller that maps the game's clock to a clip's time
// (clamped, looping or ping-pong), and the two ways an interpolator maps a
// time into its own track's key range.
#include <climits>
#include <cmath>

namespace brelix {

// Whole periods as an int. Times far outside the int range (or a zero
// period, which gives infinities and NaN) saturate instead of overflowing.
inline int whole_periods(float x) {
    if (!(x == x)) return 0;
    if (x >= static_cast<float>(INT_MAX)) return INT_MAX;
    if (x <= static_cast<float>(INT_MIN)) return INT_MIN;
    return static_cast<int>(x);
}

template <class T>
struct time_controller {
    enum { MODE_CLAMP = 0, MODE_LOOP = 1, MODE_PING_PONG = 2 };

    int loops = 0;        // whole periods passed at the last mapping
    T current = T(0);     // the last mapped time, stored there by the users
    T start = T(0);       // clip time at which the period begins
    T duration = T(1);    // length / speed, kept by the users' setters
    T length = T(1);      // period length in clip time
    T speed = T(1);       // factor applied to the outside time
    int mode = MODE_CLAMP;

    // Clip time of the outside time t; updates loops.
    T map(T t) {
        T const d = t * speed - start;
        if (mode == MODE_LOOP) {
            T const r = std::fmod(d, length);
            loops = d < T(0) ? 0 : whole_periods(d / length);
            return start + r;
        }
        if (mode == MODE_PING_PONG) {
            T const m = std::fmod(d, length);
            T const l = std::fmod(d, T(2) * length);
            loops = whole_periods(d / (T(2) * length));
            return l > m ? start + length - m : start + m;
        }
        loops = d < T(0) ? 0 : whole_periods(d / length);
        if (d < T(0)) return start;
        if (d > length) return start + length;
        return start + d;
    }
};

// Cycles over the track: first + fmod(t, last - first). The fmod is of t
// itself, not of t - first, so a track whose first key is not at 0 starts
// its cycle part-way in.
struct time_algo_cycle {
    int loops = 0;

    float apply(float t, float first, float last) {
        float const period = last - first;
        loops = whole_periods(t / period);
        return first + std::fmod(t, period);
    }
};

// Clamps to the track's key range.
struct time_algo_constant {
    float apply(float t, float first, float last) const {
        if (t < first) return first;
        if (t > last) return last;
        return t;
    }
};

}  // namespace brelix
