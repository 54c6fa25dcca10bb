#pragma once
// Plays one clip on a skeleton: one transform animator per node, in node
// order, all driven by one time controller.
#include "engine/animation/SkeletonState.h"
#include "engine/animation/TransformArrayAnimator.h"

#include <vector>

class CSkeleton;

class CSkeletonAnimator {
public:
    // The skeleton must outlive the animator.
    CSkeletonAnimator(CSkeleton & skeleton, brelix::anim_clip const & clip, float speed, bool loop);
    ~CSkeletonAnimator();
    CSkeletonAnimator(CSkeletonAnimator const &) = default;
    CSkeletonAnimator & operator=(CSkeletonAnimator const &) = default;

    // Writes the pose at outside time t into the skeleton's local matrices.
    void update(float t);
    // Writes world matrices into the state (sized to its skeleton's nodes)
    // without touching the skeleton's local matrices: the pose at t
    // (MEMORIZE_EVALUATED) or the skeleton's stored pose (MEMORIZE_STORED,
    // the time still advances). Nothing happens for a state without skeleton.
    void update(float t, CSkeletonState & state, CSkeletonState::eMemorize memorize);

    bool isLooping() const;
    // The clip's length in outside time (its length divided by the speed).
    float length() const { return mAnimators.timeController().duration; }
    // The clip's length in clip time.
    float inputLength() const { return mAnimators.timeController().length; }

    brelix::time_controller<float> & timeController() { return mAnimators.timeController(); }
    CTransformArrayAnimator & animators() { return mAnimators; }
    CSkeleton & skeleton() { return *mSkeleton; }

private:
    CSkeleton * mSkeleton;
    CTransformArrayAnimator mAnimators;
    // Local matrices of the evaluated pose: allocated with the animator, so
    // updates do not allocate, and as large as the animator list, so large
    // skeletons never write past it.
    std::vector<D3DXMATRIX> mScratch;
};
