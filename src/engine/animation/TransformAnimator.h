#pragma once
// Plays one bundle of an animation set as a CTransform: the bundle's tracks
// ("vecQuatVec", or the translate/rotate/scale channels) are evaluated by
// an interpolator chosen from the kind of data the bundle holds.
#include "engine/geometry/Transform.h"

#include <memory>

namespace brelix {
class anim_bundle;
}

class CTransformAnimator {
public:
    enum eDataType {
        DATA_UNKNOWN = 0,
        DATA_VEC_QUAT_VEC = 1,            // one stride-10 track: translation, quaternion, scale
        DATA_VEC_QUAT = 2,                // a "vecQuat" track; nothing plays it
        DATA_TRANSLATE_ROTATE_SCALE = 3,  // nine float channels, rotation as Euler angles
        DATA_TRANSLATE_ROTATE = 4         // the six translate and rotate channels, scale 1
    };
    // 0 clamps each track to its key range; any other value cycles over it.
    enum eTimeType { TIME_CLAMP = 0, TIME_CYCLE = 1 };
    // 1 builds no interpolator; any other value lets the data type choose.
    enum eInterpolateMethod { INTERPOLATE_BY_DATA = 0, INTERPOLATE_NONE = 1 };

    class Interpolator {
    public:
        virtual ~Interpolator() = default;
        virtual void value(CTransform & out, float t) = 0;
    };

    template <class I>
    class InterpolatorEmbed : public Interpolator {
    public:
        explicit InterpolatorEmbed(I const & interpolator) : mInterpolator(interpolator) {}
        void value(CTransform & out, float t) override { out = mInterpolator.value(t); }

    private:
        I mInterpolator;
    };

    CTransformAnimator() = default;
    CTransformAnimator(eTimeType timeType, eDataType dataType, eInterpolateMethod method);
    // A data type of 0 is guessed from the bundle. A missing track is
    // brelix_error.
    CTransformAnimator(brelix::anim_bundle const & bundle, eTimeType timeType, eDataType dataType,
                       eInterpolateMethod method);

    // Each setter stores its arguments and rebuilds the interpolator (a
    // data type of 0 is not guessed here and builds nothing). When a
    // rebuild fails, the interpolator in use stays.
    void setType(eInterpolateMethod method);
    void setTimeType(eTimeType timeType);
    void setSource(eDataType dataType, brelix::anim_bundle const & bundle, eInterpolateMethod method);
    void setSource(eDataType dataType, brelix::anim_bundle const & bundle);

    // The identity while there is no interpolator.
    CTransform value(float t) const;

    static eDataType guessDataType(brelix::anim_bundle const & bundle);

    bool hasInterpolator() const { return static_cast<bool>(mInterpolator); }
    brelix::anim_bundle const * getSource() const { return mSource; }
    eDataType getDataType() const { return mDataType; }
    eInterpolateMethod getInterpolateMethod() const { return mInterpolateMethod; }
    eTimeType getTimeType() const { return mTimeType; }

private:
    void createInterpolator();

    // Copies share the interpolator.
    std::shared_ptr<Interpolator> mInterpolator;
    brelix::anim_bundle const * mSource = nullptr;
    eDataType mDataType = DATA_UNKNOWN;
    eInterpolateMethod mInterpolateMethod = INTERPOLATE_BY_DATA;
    eTimeType mTimeType = TIME_CYCLE;
};
