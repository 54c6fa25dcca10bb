#pragma once
// Finding the key segment that holds a time: the segment found last is
// tried first, so playing forward costs one comparison per evaluation.
#include <vector>

namespace brelix {

template <class Keys>
struct key_search_binary {
    int cached = -1;

    // The segment i with keys[i] <= t < keys[i + 1], or -1 when there is
    // none (t outside the keys, or keys out of order). missed is set when
    // the segment differs from the cached one, so its set-up is due.
    int find(Keys const & keys, float t, bool & missed) {
        int const count = static_cast<int>(keys.size());
        if (cached >= 0 && cached + 1 < count && keys[cached] <= t && t < keys[cached + 1]) {
            missed = false;
            return cached;
        }
        missed = true;
        int lo = 0, hi = count - 1;
        while (lo < hi) {
            int const mid = (lo + hi) / 2;  // mid + 1 <= hi
            if (t >= keys[mid] && t < keys[mid + 1]) {
                cached = mid;
                return mid;
            }
            if (t < keys[mid]) {
                hi = mid;
            } else {
                if (lo == mid) break;
                lo = mid;
            }
        }
        return -1;
    }
};

}  // namespace brelix
