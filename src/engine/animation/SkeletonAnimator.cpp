/*
 * Plays one clip on a skeleton through one transform animator per node. The constructor builds the
 * animators in hierarchy order, filling nodes without a bundle, so animator i drives node i. Both
 * updates map the outside time through the shared controller and store the result as its current
 * time. The one-argument update writes local matrices into the skeleton. The state update writes
 * world matrices into a state, either from the evaluated pose or from the skeleton's stored one.
 */
#include "engine/animation/SkeletonAnimator.h"

#include "engine/animation/Skeleton.h"

#include <algorithm>

CSkeletonAnimator::CSkeletonAnimator(CSkeleton & skeleton, brelix::anim_clip const & clip, float speed, bool loop)
    : mSkeleton(&skeleton) {
    mAnimators.setSpeed(speed);
    // fillMissing is true, so a node the clip has no bundle for still gets an identity animator
    // and the indices stay aligned with the nodes.
    mAnimators.createFromClip(clip, skeleton.hierarchy(), loop, CTransformArrayAnimator::ONE_PER_NODE, true);
    // Sized once here, so MEMORIZE_EVALUATED updates need no allocation unless animators are added
    // later.
    mScratch.resize(mAnimators.size());
}

CSkeletonAnimator::~CSkeletonAnimator() {
    mAnimators.clear();
}

bool CSkeletonAnimator::isLooping() const {
    return mAnimators.timeController().mode == brelix::time_controller<float>::MODE_LOOP;
}

void CSkeletonAnimator::update(float t) {
    auto & time = mAnimators.timeController();
    // c is clip time; storing it as current lets callers read where the clip stands after this
    // update.
    float const c = time.map(t);
    time.current = c;
    auto & local = mSkeleton->localMatrices();
    auto const & animators = mAnimators.animators();
    // Only as many matrices as both the animators and the skeleton hold are written; other local
    // matrices keep their old values.
    size_t const count = std::min(animators.size(), local.size());
    for (size_t i = 0; i < count; ++i) local[i] = animators[i].value(c).matrix();
}

void CSkeletonAnimator::update(float t, CSkeletonState & state, CSkeletonState::eMemorize memorize) {
    CSkeleton const * target = state.skeleton();
    if (!target) return;
    // World matrices are sized to the target's nodes, and worldMatrices never writes more slots
    // than that.
    state.matrices().resize(target->nodeCount());
    auto & time = mAnimators.timeController();
    float const c = time.map(t);
    time.current = c;
    auto & world = state.matrices();
    if (memorize == CSkeletonState::MEMORIZE_EVALUATED) {
        auto const & animators = mAnimators.animators();
        // Animators may have been added since construction.
        if (mScratch.size() < animators.size()) mScratch.resize(animators.size());
        // The pose is evaluated into scratch, not into the skeleton, so the skeleton's stored
        // local matrices stay untouched.
        for (size_t i = 0; i < animators.size(); ++i) mScratch[i] = animators[i].value(c).matrix();
        CSkeleton::worldMatrices(mSkeleton->hierarchy(), mScratch.data(), animators.size(), world.data(),
                                 world.size());
    } else {
        auto const & local = mSkeleton->localMatrices();
        CSkeleton::worldMatrices(mSkeleton->hierarchy(), local.data(), local.size(), world.data(), world.size());
    }
}
