#pragma once
// Animates chosen nodes of a skeleton, each from a bundle of its own, at
// the time it is given (no time controller).
#include "engine/animation/TransformAnimator.h"

#include <string>
#include <utility>
#include <vector>

class CSkeleton;

class CSparseSkeletonAnimator {
public:
    // The skeleton must outlive the animator.
    explicit CSparseSkeletonAnimator(CSkeleton & skeleton) : mSkeleton(&skeleton) {}

    // Binds the first node of that name; a name no node has binds nothing.
    // A data type of 0 is guessed; a missing track is brelix_error.
    void bind(std::string const & nodeName, brelix::anim_bundle const & bundle, CTransformAnimator::eTimeType timeType,
              CTransformAnimator::eInterpolateMethod method, CTransformAnimator::eDataType dataType);
    // Writes each bound node's local matrix at time t.
    void applyToSkeleton(float t);

    std::vector<std::pair<CTransformAnimator, int>> const & bindings() const { return mBindings; }

private:
    std::vector<std::pair<CTransformAnimator, int>> mBindings;
    CSkeleton * mSkeleton;
};
