#pragma once
// Many transform animators driven from one time controller: typically one
// per node of a skeleton, all playing the same clip.
#include "brelix/anim_data.h"
#include "brelix/time_controller.h"
#include "engine/animation/TransformAnimator.h"

#include <vector>

class CTransformArrayAnimator {
public:
    // ONE_PER_NODE follows the hierarchy; any other value takes the clip's
    // bundles in name order.
    enum eCreationPolicy { ONE_PER_BUNDLE = 0, ONE_PER_NODE = 1 };

    CTransformArrayAnimator() = default;
    ~CTransformArrayAnimator() { clear(); }
    CTransformArrayAnimator(CTransformArrayAnimator const &) = default;
    CTransformArrayAnimator & operator=(CTransformArrayAnimator const &) = default;

    // Sets the controller's length and mode from the clip and appends
    // animators by the policy; with fillMissing, a node the clip has no
    // bundle for gets an animator without source (the identity). Returns
    // the number of animators appended.
    unsigned createFromClip(brelix::anim_clip const & clip, brelix::anim_hierarchy const & hierarchy, bool loop,
                            eCreationPolicy policy, bool fillMissing);
    void addAnimator(CTransformAnimator const & animator) { mAnimators.push_back(animator); }
    size_t size() const { return mAnimators.size(); }
    void clear() { mAnimators.clear(); }
    // The outside time runs s times as fast through the clip.
    void setSpeed(float s);

    brelix::time_controller<float> & timeController() { return mTime; }
    brelix::time_controller<float> const & timeController() const { return mTime; }
    std::vector<CTransformAnimator> & animators() { return mAnimators; }
    std::vector<CTransformAnimator> const & animators() const { return mAnimators; }

private:
    std::vector<CTransformAnimator> mAnimators;
    brelix::time_controller<float> mTime;
};
