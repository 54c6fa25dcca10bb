/*
 * Holds the world matrices of one skeleton instance. A bound skeleton, if any, sets the array's
 * size, and memorize fills it through the skeleton's getSkeletonMatrices, which writes no more
 * entries than the array holds.
 */
#include "engine/animation/SkeletonState.h"

#include "engine/animation/Skeleton.h"
#include "engine/geometry/Transform.h"

#include <algorithm>

CSkeletonState::CSkeletonState(CSkeleton const & skeleton) : mSkeleton(&skeleton), mMatrices(skeleton.nodeCount()) {}

void CSkeletonState::bindSkeleton(CSkeleton const * skeleton) {
    mSkeleton = skeleton;
    skeletonChanged();
}

void CSkeletonState::skeletonChanged() {
    // Sized to the skeleton's local matrices, not its node count. Without a bound skeleton the
    // array keeps its size.
    if (mSkeleton) mMatrices.resize(mSkeleton->localMatrices().size());
}

unsigned CSkeletonState::memorize() {
    if (!mSkeleton) return 0;
    return mSkeleton->getSkeletonMatrices(*this);
}

unsigned CSkeletonState::memorizeSkeletonMatrices(CSkeleton & skeleton) {
    // The array only grows here; a larger array keeps its extra entries unchanged.
    if (mMatrices.size() < skeleton.nodeCount()) mMatrices.resize(skeleton.nodeCount());
    return skeleton.getSkeletonMatrices(*this);
}

void CSkeletonState::resetToIdentity() {
    std::fill(mMatrices.begin(), mMatrices.end(), CTransform::identityMatrix());
}
