/*
 * Turns one bundle into a type-erased interpolator from time to CTransform. The data type picks
 * the track layout, either one stride-10 track or separate float channels with Euler rotation. The
 * time type picks clamping or cycling, and since both are template parameters each combination is
 * instantiated and wrapped in InterpolatorEmbed behind a shared pointer. Every setter stores its
 * arguments and calls createInterpolator. That builds into a local first and replaces the
 * interpolator in use only on success.
 */
#include "engine/animation/TransformAnimator.h"

#include "brelix/anim_data.h"
#include "brelix/interpolator.h"

#include <vector>

namespace brelix {

// Lets brelix's three-to-one composition build a CTransform straight from translation, rotation
// and scale parts.
template <>
struct comp_3to1<CTransform, D3DXVECTOR3, D3DXQUATERNION, D3DXVECTOR3> {
    static CTransform compose(D3DXVECTOR3 const & translation, D3DXQUATERNION const & rotation,
                              D3DXVECTOR3 const & scale) {
        return CTransform(translation, rotation, scale);
    }
};

}  // namespace brelix

namespace {

typedef brelix::knot_data<float, float> FloatKnots;
typedef brelix::key_search_binary<std::vector<float>> KeySearch;
typedef brelix::comp_3to1<CTransform, D3DXVECTOR3, D3DXQUATERNION, D3DXVECTOR3> TransformComposition;

// One stride-10 track: translation at 0, rotation at 3, scale at 7.
typedef brelix::linear_evaluator<D3DXVECTOR3, brelix::compose_access_policy<D3DXVECTOR3, 3>> VectorEvaluator;
// The rotation evaluator reads four floats per key. Together with the vector evaluators' three,
// the offsets 0, 3 and 7 cover exactly the ten floats of a key.
typedef brelix::linear_quaternion_evaluator<D3DXQUATERNION, brelix::compose_access_policy<D3DXQUATERNION, 4>>
    QuaternionEvaluator;
// Three evaluators over the same track, one per part, joined by TransformComposition; nil_t fills
// the unused fourth slot.
typedef brelix::composite_evaluator<CTransform, TransformComposition, VectorEvaluator, QuaternionEvaluator,
                                    VectorEvaluator, brelix::nil_t>
    TransformEvaluator;

// TimeAlgo decides what happens outside the key range: time_algo_constant clamps, time_algo_cycle
// wraps.
template <class TimeAlgo>
using VecQuatVecInterpolator = brelix::interpolator1<FloatKnots, TransformEvaluator, TimeAlgo, KeySearch>;

// Float channels, each a hermite curve over its own track.
template <class TimeAlgo>
using Channel = brelix::interpolator1<FloatKnots, brelix::hermite_evaluator_cubic<float>, TimeAlgo, KeySearch>;

// Three independent float curves, one per axis, combined into a vector at each evaluation.
template <class TimeAlgo>
using VectorChannels =
    brelix::composite_interpolator_small<D3DXVECTOR3, brelix::comp_3to1<D3DXVECTOR3, float, float, float>,
                                         Channel<TimeAlgo>, Channel<TimeAlgo>, Channel<TimeAlgo>, brelix::nil_t>;

// The three curves are angles composed into a quaternion, instead of a stored quaternion being
// interpolated.
template <class TimeAlgo>
using EulerChannels = brelix::composite_interpolator_small<
    D3DXQUATERNION, brelix::comp_quaternion_from_euler<D3DXQUATERNION, float, float, float>, Channel<TimeAlgo>,
    Channel<TimeAlgo>, Channel<TimeAlgo>, brelix::nil_t>;

template <class TimeAlgo>
using ChannelTransform = brelix::composite_interpolator_small<CTransform, TransformComposition,
                                                              VectorChannels<TimeAlgo>, EulerChannels<TimeAlgo>,
                                                              VectorChannels<TimeAlgo>, brelix::nil_t>;

// Same layout as ChannelTransform, but scale comes from a constant interpolator, so no scale
// tracks are read or required.
template <class TimeAlgo>
using UnscaledChannelTransform =
    brelix::composite_interpolator_small<CTransform, TransformComposition, VectorChannels<TimeAlgo>,
                                         EulerChannels<TimeAlgo>, brelix::constant_interpolator<D3DXVECTOR3>,
                                         brelix::nil_t>;

// The shared pointer gives shared ownership, so copied CTransformAnimators evaluate through the
// same object.
template <class I>
std::shared_ptr<CTransformAnimator::Interpolator> embed(I const & interpolator) {
    return std::make_shared<CTransformAnimator::InterpolatorEmbed<I>>(interpolator);
}

template <class TimeAlgo>
std::shared_ptr<CTransformAnimator::Interpolator> vecQuatVec(brelix::anim_bundle const & bundle) {
    // Offsets into each stride-10 key: translation from 0, rotation from 3, scale from 7.
    TransformEvaluator const evaluator(VectorEvaluator(0), QuaternionEvaluator(3), VectorEvaluator(7));
    // float_track reports a missing "vecQuatVec" track as brelix_error, which createInterpolator
    // lets propagate.
    return embed(VecQuatVecInterpolator<TimeAlgo>(bundle.float_track("vecQuatVec"), evaluator));
}

template <class TimeAlgo>
VectorChannels<TimeAlgo> vectorChannels(brelix::anim_bundle const & bundle, char const * x, char const * y,
                                        char const * z) {
    return VectorChannels<TimeAlgo>(Channel<TimeAlgo>(bundle.float_track(x)), Channel<TimeAlgo>(bundle.float_track(y)),
                                    Channel<TimeAlgo>(bundle.float_track(z)));
}

// Yaw from "rotateX", pitch from "rotateY", roll from "rotateZ".
template <class TimeAlgo>
EulerChannels<TimeAlgo> eulerChannels(brelix::anim_bundle const & bundle) {
    return EulerChannels<TimeAlgo>(Channel<TimeAlgo>(bundle.float_track("rotateX")),
                                   Channel<TimeAlgo>(bundle.float_track("rotateY")),
                                   Channel<TimeAlgo>(bundle.float_track("rotateZ")));
}

template <class TimeAlgo>
std::shared_ptr<CTransformAnimator::Interpolator> channels(brelix::anim_bundle const & bundle, bool scaled) {
    auto translation = vectorChannels<TimeAlgo>(bundle, "translateX", "translateY", "translateZ");
    auto rotation = eulerChannels<TimeAlgo>(bundle);
    // Without scale the transform is built with scale (1, 1, 1).
    if (!scaled)
        return embed(UnscaledChannelTransform<TimeAlgo>(
            translation, rotation, brelix::constant_interpolator<D3DXVECTOR3>(D3DXVECTOR3(1.0f, 1.0f, 1.0f))));
    auto scale = vectorChannels<TimeAlgo>(bundle, "scaleX", "scaleY", "scaleZ");
    return embed(ChannelTransform<TimeAlgo>(translation, rotation, scale));
}

char const * const kTranslateRotate[] = {"translateX", "translateY", "translateZ", "rotateX", "rotateY", "rotateZ"};
char const * const kScale[] = {"scaleX", "scaleY", "scaleZ"};

// True only if every named track exists; a count of 0 gives true.
bool hasAll(brelix::anim_bundle const & bundle, char const * const * names, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (!bundle.has_float_track(names[i])) return false;
    return true;
}

}  // namespace

CTransformAnimator::CTransformAnimator(eTimeType timeType, eDataType dataType, eInterpolateMethod method)
    : mDataType(dataType), mInterpolateMethod(method), mTimeType(timeType) {}

CTransformAnimator::CTransformAnimator(brelix::anim_bundle const & bundle, eTimeType timeType, eDataType dataType,
                                       eInterpolateMethod method)
    : mSource(&bundle), mDataType(dataType), mInterpolateMethod(method), mTimeType(timeType) {
    // Guessing happens only in this constructor. If the guess is still DATA_UNKNOWN,
    // createInterpolator builds nothing and value returns the identity.
    if (mDataType == DATA_UNKNOWN) mDataType = guessDataType(bundle);
    createInterpolator();
}

void CTransformAnimator::setType(eInterpolateMethod method) {
    mInterpolateMethod = method;
    createInterpolator();
}

void CTransformAnimator::setTimeType(eTimeType timeType) {
    mTimeType = timeType;
    createInterpolator();
}

void CTransformAnimator::setSource(eDataType dataType, brelix::anim_bundle const & bundle, eInterpolateMethod method) {
    mDataType = dataType;
    mSource = &bundle;
    mInterpolateMethod = method;
    createInterpolator();
}

void CTransformAnimator::setSource(eDataType dataType, brelix::anim_bundle const & bundle) {
    mDataType = dataType;
    mSource = &bundle;
    createInterpolator();
}

CTransform CTransformAnimator::value(float t) const {
    // An animator built by the default constructor, or from a bundle with no usable data, plays
    // the identity.
    if (!mInterpolator) return CTransform::identity();
    CTransform out;
    mInterpolator->value(out, t);
    return out;
}

CTransformAnimator::eDataType CTransformAnimator::guessDataType(brelix::anim_bundle const & bundle) {
    // The order decides ties: a bundle holding both "vecQuatVec" and the channels is taken as
    // DATA_VEC_QUAT_VEC.
    if (bundle.has_float_track("vecQuatVec")) return DATA_VEC_QUAT_VEC;
    if (bundle.has_float_track("vecQuat")) return DATA_VEC_QUAT;
    size_t const tracks = bundle.float_tracks().size();
    bool const translateRotate = hasAll(bundle, kTranslateRotate, 6);
    // A bundle with all six translate/rotate tracks plus scaleX/Y/Z gives
    // DATA_TRANSLATE_ROTATE_SCALE; missing any scale track drops it to DATA_TRANSLATE_ROTATE.
    if (tracks >= 9 && translateRotate && hasAll(bundle, kScale, 3)) return DATA_TRANSLATE_ROTATE_SCALE;
    if (tracks >= 6 && translateRotate) return DATA_TRANSLATE_ROTATE;
    return DATA_UNKNOWN;
}

void CTransformAnimator::createInterpolator() {
    // Returning here leaves any earlier interpolator in place, so switching to INTERPOLATE_NONE or
    // dropping the source does not clear it.
    if (!mSource || mInterpolateMethod == INTERPOLATE_NONE) return;
    // Any time type other than TIME_CLAMP cycles.
    bool const cycle = mTimeType != TIME_CLAMP;
    // Built aside first: a missing track throws and leaves the one in use.
    std::shared_ptr<Interpolator> built;
    switch (mDataType) {
    case DATA_VEC_QUAT_VEC:
        built = cycle ? vecQuatVec<brelix::time_algo_cycle>(*mSource) : vecQuatVec<brelix::time_algo_constant>(*mSource);
        break;
    case DATA_TRANSLATE_ROTATE_SCALE:
    case DATA_TRANSLATE_ROTATE: {
        bool const scaled = mDataType == DATA_TRANSLATE_ROTATE_SCALE;
        built = cycle ? channels<brelix::time_algo_cycle>(*mSource, scaled)
                      : channels<brelix::time_algo_constant>(*mSource, scaled);
        break;
    }
    default:
        // DATA_UNKNOWN and DATA_VEC_QUAT build nothing, and the interpolator in use stays.
        return;
    }
    // Reached only after a build that did not throw.
    mInterpolator = built;
}
