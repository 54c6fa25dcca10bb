/*
 * Fills a list of transform animators from a clip and sets the shared time controller. The
 * controller's length comes from the clip, its duration is length divided by speed, and its mode
 * is loop or clamp. Animators are appended to any already present, never replaced.
 */
#include "engine/animation/TransformArrayAnimator.h"

unsigned CTransformArrayAnimator::createFromClip(brelix::anim_clip const & clip,
                                                 brelix::anim_hierarchy const & hierarchy, bool loop,
                                                 eCreationPolicy policy, bool fillMissing) {
    mTime.length = clip.length();
    // For example, length 2 at speed 0.5 gives duration 4. setSpeed and this line each recompute
    // duration from the other's stored value, so either call order gives the same result.
    mTime.duration = mTime.length / mTime.speed;
    mTime.mode = loop ? brelix::time_controller<float>::MODE_LOOP : brelix::time_controller<float>::MODE_CLAMP;

    size_t const before = mAnimators.size();
    if (policy == ONE_PER_NODE) {
        // Each track clamps; the array's controller does the looping.
        for (auto const & node : hierarchy.nodes()) {
            // Without fillMissing a node without a bundle is skipped, and later animators then no
            // longer line up with node indices.
            if (clip.has_bundle(node.name))
                mAnimators.emplace_back(clip.get_bundle(node.name), CTransformAnimator::TIME_CLAMP,
                                        CTransformAnimator::DATA_UNKNOWN, CTransformAnimator::INTERPOLATE_BY_DATA);
            else if (fillMissing)
                mAnimators.emplace_back();
        }
    } else {
        // Each track cycles over its own keys.
        for (auto const & bundle : clip.bundles())
            mAnimators.emplace_back(*bundle.second, CTransformAnimator::TIME_CYCLE, CTransformAnimator::DATA_UNKNOWN,
                                    CTransformAnimator::INTERPOLATE_BY_DATA);
    }
    // Only the animators appended by this call are counted; earlier ones stay ahead of them.
    return static_cast<unsigned>(mAnimators.size() - before);
}

void CTransformArrayAnimator::setSpeed(float s) {
    mTime.speed = s;
    mTime.duration = mTime.length / s;
}
