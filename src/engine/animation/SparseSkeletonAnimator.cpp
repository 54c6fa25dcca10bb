/*
 * Binds chosen skeleton nodes, found by name, to transform animators of their own, and writes only
 * those nodes' local matrices at a time the caller gives.
 */
#include "engine/animation/SparseSkeletonAnimator.h"

#include "engine/animation/Skeleton.h"

void CSparseSkeletonAnimator::bind(std::string const & nodeName, brelix::anim_bundle const & bundle,
                                   CTransformAnimator::eTimeType timeType,
                                   CTransformAnimator::eInterpolateMethod method,
                                   CTransformAnimator::eDataType dataType) {
    int const node = mSkeleton->findNode(nodeName);
    if (node < 0) return;
    // The node index is fixed at bind time. The animator is built before it is stored, so a
    // missing track throws before any binding is added.
    mBindings.emplace_back(CTransformAnimator(bundle, timeType, dataType, method), node);
}

void CSparseSkeletonAnimator::applyToSkeleton(float t) {
    auto & local = mSkeleton->localMatrices();
    for (auto const & binding : mBindings) {
        // Nodes removed from the skeleton since binding are skipped.
        if (static_cast<size_t>(binding.second) >= local.size()) continue;
        // t goes to the animator as is; with no controller, the animator's time type alone decides
        // clamping or cycling.
        local[binding.second] = binding.first.value(t).matrix();
    }
}
