// Animating 200 skeletons of 60 bones per frame: each skeleton animator
// writes its pose and a state takes the world matrices. Beside it, in the
// same run, a plain loop over the same keys (quaternion slerp, lerped
// translation and scale, matrix, times the parent's). Rates are bones.
#include "brelix/anim_data.h"
#include "engine/animation/Skeleton.h"
#include "engine/animation/SkeletonAnimator.h"
#include "engine/animation/SkeletonState.h"
#include "engine/geometry/Transform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each timed iteration animates kSkeletons × kBones = 12,000 bones, the count that
// SetItemsProcessed reports per iteration.
int const kSkeletons = 200;
int const kBones = 60;
int const kKeys = 41;
float const kStep = 0.1f;
// 41 keys 0.1 s apart span 40 segments, so the clip lasts 0.1 × 40 = 4.0 s; the baseline wraps its
// clip time at this length.
float const kLength = kStep * (kKeys - 1);

// A root with four chains (spine, arms, legs) of 15, 15, 15 and 14 bones,
// in pre-order.
std::unique_ptr<brelix::anim_hierarchy> skeletonHierarchy() {
    std::unique_ptr<brelix::anim_hierarchy> h(new brelix::anim_hierarchy("biped"));
    auto & nodes = h->nodes();
    nodes.resize(kBones);
    for (int k = 0; k < kBones; ++k) nodes[k].name = "bone" + std::to_string(k);
    // Chain bounds with kBones as the end marker: chain 0 is bones 1..15, chain 1 is 16..30, chain
    // 2 is 31..45 and chain 3 is 46..59. Each chain's first bone hangs off the root, and each bone
    // below the next start gets the following bone as its child.
    int const starts[] = {1, 16, 31, 46, kBones};
    for (int chain = 0; chain < 4; ++chain) {
        nodes[0].children.push_back(starts[chain]);
        // The test k + 1 < next start leaves the last bone of each chain without a child. Every
        // parent index is therefore lower than its children's, which the baseline's in-order loop
        // relies on.
        for (int k = starts[chain]; k + 1 < starts[chain + 1]; ++k) nodes[k].children.push_back(k + 1);
    }
    h->link_parents();
    return h;
}

// Both the clip and the baseline call this, so the two benchmarks see identical keys. The axis
// depends only on the bone; the angle varies with the key and stays within ±1.2 radians.
D3DXQUATERNION keyRotation(int bone, int key) {
    // The constant z of 0.5 keeps the vector's length at least 0.5, so normalising never divides
    // by zero.
    D3DXVECTOR3 axis(std::sin(bone * 0.7f), std::cos(bone * 0.3f), 0.5f);
    D3DXVec3Normalize(&axis, &axis);
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &axis, std::sin(key * 0.4f + bone) * 1.2f);
    return q;
}

// Only y moves over time, by 0.01 per key; z separates bones by 0.02 each. Scale keys are not
// generated and stay at 1.
D3DXVECTOR3 keyTranslation(int bone, int key) { return D3DXVECTOR3(0.0f, 0.3f + 0.01f * key, 0.02f * bone); }

// The clip: one stride-10 track per bone, keys every 0.1 s.
struct Scene {
    // Member initialisers run before the constructor body, so the node names exist when the body
    // names the bundles after them.
    std::unique_ptr<brelix::anim_hierarchy> hierarchy = skeletonHierarchy();
    brelix::anim_clip clip;

    Scene() {
        clip.set_length(kLength);
        for (int b = 0; b < kBones; ++b) {
            std::unique_ptr<std::vector<float>> keys(new std::vector<float>), values(new std::vector<float>);
            for (int k = 0; k < kKeys; ++k) {
                keys->push_back(k * kStep);
                D3DXVECTOR3 const t = keyTranslation(b, k);
                D3DXQUATERNION const q = keyRotation(b, k);
                // Per key: translation x, y, z, quaternion x, y, z, w, then scale x, y, z. That is
                // ten floats, matching the track's stride of 10.
                values->insert(values->end(), {t.x, t.y, t.z, q.x, q.y, q.z, q.w, 1.0f, 1.0f, 1.0f});
            }
            brelix::anim_bundle::float_knots track;
            track.keys = clip.adopt(std::move(keys));
            track.values = clip.adopt(std::move(values));
            track.stride = 10;
            std::unique_ptr<brelix::anim_bundle> bundle(new brelix::anim_bundle);
            bundle->add_float_track("vecQuatVec", track);
            // Each bundle is keyed by its hierarchy node's name, so there is one per bone from
            // bone0 to bone59.
            clip.add_bundle(hierarchy->nodes()[b].name, std::move(bundle));
        }
    }
};

Scene & scene() {
    // Built on the first call, which each benchmark makes before its timed loop, and shared by
    // both benchmarks. The clip setup is therefore never timed.
    static Scene instance;
    return instance;
}

void BM_AnimateSkeletons(benchmark::State & state) {
    Scene & s = scene();
    // Each CSkeleton sits behind a unique_ptr, so its address stays fixed while the vector grows;
    // animators and states are constructed from *skeletons[i].
    std::vector<std::unique_ptr<CSkeleton>> skeletons;
    std::vector<CSkeletonAnimator> animators;
    std::vector<CSkeletonState> states;
    for (int i = 0; i < kSkeletons; ++i) skeletons.emplace_back(new CSkeleton(*s.hierarchy));
    for (int i = 0; i < kSkeletons; ++i) {
        // The factor 1.0 + 0.001 i is the same one BM_PlainSlerpBaseline multiplies clip time by.
        // Skeleton 199 therefore runs at 1.199.
        animators.emplace_back(*skeletons[i], s.clip, 1.0f + 0.001f * i, true);
        states.emplace_back(*skeletons[i]);
    }
    float t = 0.0f;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        for (int i = 0; i < kSkeletons; ++i) {
            // The offset of 0.013 s per skeleton spreads the 200 skeletons over different key
            // segments in the same frame.
            animators[i].update(t + 0.013f * i);
            // The state reads the pose only after this frame's update has written it.
            states[i].memorize();
        }
        benchmark::DoNotOptimize(states.back().matrices().back());
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons * kBones);
}

// The same poses from plain arrays: per bone a segment lookup, a slerp, two
// lerps, a matrix and a multiplication by the parent's world matrix.
void BM_PlainSlerpBaseline(benchmark::State & state) {
    Scene & s = scene();
    std::vector<D3DXQUATERNION> rotations(kBones * kKeys);
    std::vector<D3DXVECTOR3> translations(kBones * kKeys);
    for (int b = 0; b < kBones; ++b)
        for (int k = 0; k < kKeys; ++k) {
            rotations[b * kKeys + k] = keyRotation(b, k);
            translations[b * kKeys + k] = keyTranslation(b, k);
        }
    std::vector<int> parents;
    for (auto const & node : s.hierarchy->nodes()) parents.push_back(node.parent);
    // One block of kBones world matrices per skeleton; skeleton i writes from index i × kBones.
    std::vector<D3DXMATRIX> world(kSkeletons * kBones);
    D3DXVECTOR3 const one(1.0f, 1.0f, 1.0f);
    float t = 0.0f;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        for (int i = 0; i < kSkeletons; ++i) {
            // Same clip time as the animators, wrapped into [0, 4). Example: at the first frame, t
            // = 1/60 and i = 0 give c ≈ 0.0167, k = 0 and u ≈ 0.167.
            float const c = std::fmod((t + 0.013f * i) * (1.0f + 0.001f * i), kLength);
            // The clamp keeps k at 39 or below, so the key at + 1 stays inside the bone's 41 keys
            // even if c / kStep rounds up to 40.
            int const k = std::min(static_cast<int>(c / kStep), kKeys - 2);
            float const u = (c - k * kStep) / kStep;
            D3DXMATRIX * out = &world[i * kBones];
            for (int b = 0; b < kBones; ++b) {
                int const at = b * kKeys + k;
                D3DXQUATERNION q;
                D3DXQuaternionSlerp(&q, &rotations[at], &rotations[at + 1], u);
                D3DXVECTOR3 const p = translations[at] + (translations[at + 1] - translations[at]) * u;
                // Lerps between equal unit scales, like the clip's scale keys, so the result is
                // (1, 1, 1) at every u.
                D3DXVECTOR3 const scale = one + (one - one) * u;
                D3DXMATRIX local;
                // Null centres and scaling rotation leave just scale, then rotation, then
                // translation.
                D3DXMatrixTransformation(&local, nullptr, nullptr, &scale, nullptr, &q, &p);
                // Bones go in index order and parents come first in this hierarchy, so
                // out[parents[b]] already holds this frame's world matrix. A negative parent marks
                // the root.
                if (parents[b] < 0)
                    out[b] = local;
                else
                    D3DXMatrixMultiply(&out[b], &local, &out[parents[b]]);
            }
        }
        benchmark::DoNotOptimize(world.back());
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons * kBones);
}

BENCHMARK(BM_AnimateSkeletons)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSlerpBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
