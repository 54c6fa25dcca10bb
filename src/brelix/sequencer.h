#pragma once
// Sequencers: a keyed track of values (marker names) turned into events.
// The sequencer finds the key a time has reached; its fire policy decides
// which keys to hand to the dispatcher.
#include "brelix/anim_data.h"
#include "brelix/key_search.h"

#include <cstddef>
#include <vector>

namespace brelix {

// The value of key i is the first of the key's stride values.
template <class V>
struct straight_access_policy {
    template <class Knots>
    static V const & value(Knots const & knots, int key) {
        return (*knots.values)[static_cast<size_t>(key) * knots.stride];
    }
};

// Fires the key reached when it is later than the last key fired; keys
// passed over between two calls are not fired.
template <class V, class Access>
class fire_consistent_event {
public:
    template <class Knots, class Dispatcher>
    void fire(Knots const & knots, int reached, float time, Dispatcher & dispatcher) {
        if (reached <= mLastFired) return;
        mLastFired = reached;
        dispatcher.dispatch(time, Access::value(knots, reached));
    }
    void rewind() { mLastFired = -1; }

private:
    int mLastFired = -1;
};

// Fires every key from the last call's key up to the key reached, each
// once, all with the same time.
template <class V, class Access>
class fire_segment_event {
public:
    template <class Knots, class Dispatcher>
    void fire(Knots const & knots, int reached, float time, Dispatcher & dispatcher) {
        if (reached < mNext) return;
        size_t const count = knots.keys->size();
        if (mFired.size() != count) {
            mFired.assign(count, false);
            mNext = 0;
        }
        for (int i = mNext; i <= reached; ++i) {
            if (mFired[i]) continue;
            mFired[i] = true;
            dispatcher.dispatch(time, Access::value(knots, i));
        }
        mNext = reached;
    }
    void rewind() {
        mNext = 0;
        mFired.assign(mFired.size(), false);
    }

private:
    int mNext = 0;
    std::vector<bool> mFired;
};

template <class Knots, class Dispatcher, class Fire, class KeySearch, class TimeAlgo>
class sequencer {
public:
    // Keeps a pointer to the track, which must outlive the sequencer.
    explicit sequencer(Knots const & knots) : mKnots(&knots), mUsable(fits(knots)) {}

    void process(float t) {
        if (!mUsable) return;
        auto const & keys = *mKnots->keys;
        float const first = keys.front();
        float const last = keys.back();
        if (t < first) return;
        int reached;
        float time;
        if (t >= last) {
            reached = static_cast<int>(keys.size()) - 1;
            time = last;
        } else {
            bool missed = false;
            reached = mSearch.find(keys, t, missed);
            if (reached < 0) return;
            time = t;
        }
        mFire.fire(*mKnots, reached, time, mDispatcher);
    }

    void rewind() { mFire.rewind(); }

    Dispatcher & dispatcher() { return mDispatcher; }
    Knots const & knots() const { return *mKnots; }

private:
    // Keys and at least one value per key.
    static bool fits(Knots const & knots) {
        if (!knots.keys || !knots.values || knots.keys->empty() || knots.stride == 0) return false;
        return knots.values->size() / knots.stride >= knots.keys->size();
    }

    Knots const * mKnots;
    bool mUsable;
    KeySearch mSearch;
    Fire mFire;
    Dispatcher mDispatcher;
};

}  // namespace brelix
