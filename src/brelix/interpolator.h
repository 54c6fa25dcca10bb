#pragma once
// Interpolators: one keyed float track evaluated at a time through an
// evaluator, a time algorithm and a key search; a constant; and composites
// of three interpolators evaluated at the same time.
#include "brelix/anim_data.h"
#include "brelix/evaluators.h"
#include "brelix/key_search.h"
#include "brelix/time_controller.h"

#include <cstddef>

namespace brelix {

template <class Knots, class Evaluator, class TimeAlgo, class KeySearch>
class interpolator1 {
public:
    typedef typename Evaluator::value_type value_type;

    // Keeps a pointer to the track, which must outlive the interpolator.
    explicit interpolator1(Knots const & knots, Evaluator const & evaluator = Evaluator())
        : mEvaluator(evaluator), mKnots(&knots), mUsable(fits(knots, evaluator)) {}

    value_type value(float t) {
        // A track that does not fit the evaluator is never read.
        if (!mUsable) return Evaluator::fallback();
        auto const & keys = *mKnots->keys;
        auto const & values = *mKnots->values;
        unsigned const stride = mKnots->stride;
        float const first = keys.front();
        float const last = keys.back();
        float const at = mTime.apply(t, first, last);
        if (at >= last) return mEvaluator.key_value(values.data() + values.size() - stride);
        if (!(at > first)) return mEvaluator.key_value(values.data());
        bool missed = false;
        int const segment = mSearch.find(keys, at, missed);
        if (segment < 0) return mEvaluator.key_value(values.data());
        if (missed) {
            float const * key = values.data() + static_cast<size_t>(segment) * stride;
            mEvaluator.setup(keys[segment], keys[segment + 1], key, key + stride);
        }
        return mEvaluator.evaluate(at, keys[segment]);
    }

    TimeAlgo const & time_algo() const { return mTime; }
    Knots const & knots() const { return *mKnots; }

private:
    static bool fits(Knots const & knots, Evaluator const & evaluator) {
        if (!knots.keys || !knots.values || knots.keys->empty()) return false;
        if (knots.stride < evaluator.width()) return false;
        return knots.values->size() / knots.stride >= knots.keys->size();
    }

    Evaluator mEvaluator;
    KeySearch mSearch;
    TimeAlgo mTime;
    Knots const * mKnots;
    bool mUsable;
};

template <class T>
class constant_interpolator {
public:
    typedef T value_type;
    explicit constant_interpolator(T const & value) : mValue(value) {}
    T value(float) const { return mValue; }

private:
    T mValue;
};

// Three interpolators, each over its own track, evaluated at the same
// time and composed into one value.
template <class T, class Comp, class I1, class I2, class I3, class I4 = nil_t>
class composite_interpolator_small;

template <class T, class Comp, class I1, class I2, class I3>
class composite_interpolator_small<T, Comp, I1, I2, I3, nil_t> {
public:
    typedef T value_type;

    composite_interpolator_small(I1 const & i1, I2 const & i2, I3 const & i3) : mI1(i1), mI2(i2), mI3(i3) {}

    T value(float t) { return Comp::compose(mI1.value(t), mI2.value(t), mI3.value(t)); }

private:
    I1 mI1;
    I2 mI2;
    I3 mI3;
};

}  // namespace brelix
