// Transform animators, skeletons and their animators, as a game plays a
// clip of an animation set.
#include "brelix/anim_fixtures.h"

#include "brelix/errors.h"
#include "engine/animation/Skeleton.h"
#include "engine/animation/SkeletonAnimator.h"
#include "engine/animation/SkeletonState.h"
#include "engine/animation/SparseSkeletonAnimator.h"
#include "engine/animation/TransformAnimator.h"
#include "engine/animation/TransformArrayAnimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using animtest::addFloatTrack;
using animtest::makeHierarchy;

// Exercises the animators that turn tracks of an animation clip into transforms and skeleton
// poses. The helpers build small clips in place. moveBundle adds a two-key, stride-10 "vecQuatVec"
// bundle, and line with addChannels adds per-axis Hermite channels with five floats per key. Each
// test builds a clip and a hierarchy from names and child indices, then builds animators over them
// and checks transforms or matrices at chosen times. For example, at time 1 a moveBundle track is
// halfway: x is 5 and, with the default end scale 3, the scale is 2.
float const kPi = 3.14159265f;

// A stride-10 key: translation, rotation (x, y, z, w), scale.
std::vector<float> vqv(D3DXVECTOR3 t, D3DXQUATERNION q, D3DXVECTOR3 s) {
    // The order must match how a stride-10 key is read: three translation floats, four quaternion
    // floats, then three scale floats.
    return {t.x, t.y, t.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z};
}

// a is taken by value, so the caller's vector is left unchanged and the joined copy is returned.
std::vector<float> concat(std::vector<float> a, std::vector<float> const & b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Identity rotation (w = 1) and unit scale, the neutral parts of a key.
D3DXQUATERNION const kNoTurn(0, 0, 0, 1);
D3DXVECTOR3 const kOne(1, 1, 1);

// A bundle moving from the origin at 0 to (10, 0, 0) at 2, scale 1 to endScale.
brelix::anim_bundle & moveBundle(brelix::anim_clip & clip, std::string const & name, float endScale = 3.0f) {
    // The bundle is created on the heap so that the clip can take ownership of it.
    std::unique_ptr<brelix::anim_bundle> bundle(new brelix::anim_bundle);
    addFloatTrack(clip, *bundle, "vecQuatVec", {0.0f, 2.0f},
                  concat(vqv({0, 0, 0}, kNoTurn, kOne), vqv({10, 0, 0}, kNoTurn, {endScale, endScale, endScale})),
                  10);
    // The reference is taken before the move, because the unique_ptr is empty afterwards; the
    // object itself stays where it is, owned by the clip.
    brelix::anim_bundle & made = *bundle;
    clip.add_bundle(name, std::move(bundle));
    return made;
}

// Hermite keys of a channel that runs linearly from a at 0 to b at 1.
std::vector<float> line(float a, float b) {
    float const d = b - a;
    // Each key is value, in-tangent time and value steps, then out-tangent time and value steps; a
    // time step of 1 with a value step of d gives slope d. For example, line(0, 4) is {0,1,4,1,4,
    // 4,1,4,1,4}, which evaluates to 1 at t = 0.25.
    return {a, 1, d, 1, d, b, 1, d, 1, d};
}

void addChannels(brelix::anim_clip & clip, brelix::anim_bundle & bundle, std::vector<std::string> const & names,
                 float value = 0.0f) {
    // Every channel added here holds a constant value over keys 0 and 1, because line(value,
    // value) has slope 0.
    for (auto const & name : names) addFloatTrack(clip, bundle, name, {0.0f, 1.0f}, line(value, value), 5);
}

// These channel names are the ones the data-type guess looks for in a bundle.
std::vector<std::string> const kTranslate = {"translateX", "translateY", "translateZ"};
std::vector<std::string> const kRotate = {"rotateX", "rotateY", "rotateZ"};
std::vector<std::string> const kScale = {"scaleX", "scaleY", "scaleZ"};

void expectNear(D3DXMATRIX const & a, D3DXMATRIX const & b, char const * what) {
    // The flat index i maps to row i / 4 and column i % 4; the message names the matrix and the
    // element that failed.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i / 4][i % 4], b.m[i / 4][i % 4], 1e-4f) << what << " [" << i << "]";
}

TEST(TransformAnimator, GuessesTheDataTypeFromTheTracks) {
    struct Case {
        std::vector<std::string> tracks;
        CTransformAnimator::eDataType expected;
    };
    // Six names are copied before the scale channels are appended, so six holds translate and
    // rotate, and nine holds all three groups.
    std::vector<std::string> nine = kTranslate;
    nine.insert(nine.end(), kRotate.begin(), kRotate.end());
    std::vector<std::string> six = nine;
    nine.insert(nine.end(), kScale.begin(), kScale.end());
    std::vector<std::string> nineAndMore = nine;
    nineAndMore.push_back("visibility");
    // five lacks rotateZ, while eightOfNine lacks only scaleZ; the expected results show that a
    // full translate and rotate set is enough, and a partial one is not.
    std::vector<std::string> five(six.begin(), six.end() - 1);
    std::vector<std::string> eightOfNine(nine.begin(), nine.end() - 1);
    Case const cases[] = {
        {{"vecQuatVec", "translateX"}, CTransformAnimator::DATA_VEC_QUAT_VEC},
        {{"vecQuat"}, CTransformAnimator::DATA_VEC_QUAT},
        {nineAndMore, CTransformAnimator::DATA_TRANSLATE_ROTATE_SCALE},
        {six, CTransformAnimator::DATA_TRANSLATE_ROTATE},
        {eightOfNine, CTransformAnimator::DATA_TRANSLATE_ROTATE},
        {five, CTransformAnimator::DATA_UNKNOWN},
        {{}, CTransformAnimator::DATA_UNKNOWN},
    };
    for (Case const & c : cases) {
        brelix::anim_clip clip;
        brelix::anim_bundle bundle;
        for (auto const & name : c.tracks) {
            // Each track gets the stride its kind is read with: 10 for vecQuatVec, 7 for vecQuat,
            // and 5 for a Hermite channel.
            unsigned const stride = name == "vecQuatVec" ? 10 : name == "vecQuat" ? 7 : 5;
            // Two keys of all-zero values: only the track names and strides matter for the guess.
            addFloatTrack(clip, bundle, name, {0.0f, 1.0f}, std::vector<float>(2 * stride, 0.0f), stride);
        }
        EXPECT_EQ(CTransformAnimator::guessDataType(bundle), c.expected) << c.tracks.size() << " tracks";
        // Kinds nothing plays give the identity.
        CTransformAnimator animator(bundle, CTransformAnimator::TIME_CLAMP, CTransformAnimator::DATA_UNKNOWN,
                                    CTransformAnimator::INTERPOLATE_BY_DATA);
        // DATA_VEC_QUAT is guessed but builds no interpolator, so it counts as not playing here.
        bool const plays = c.expected == CTransformAnimator::DATA_VEC_QUAT_VEC ||
                           c.expected == CTransformAnimator::DATA_TRANSLATE_ROTATE_SCALE ||
                           c.expected == CTransformAnimator::DATA_TRANSLATE_ROTATE;
        EXPECT_EQ(animator.hasInterpolator(), plays) << c.tracks.size() << " tracks";
    }
}

TEST(TransformAnimator, PlaysAStride10TrackClampedOrCycled) {
    brelix::anim_clip clip;
    brelix::anim_bundle & bundle = moveBundle(clip, "hip");
    CTransformAnimator clamped(bundle, CTransformAnimator::TIME_CLAMP, CTransformAnimator::DATA_UNKNOWN,
                               CTransformAnimator::INTERPOLATE_BY_DATA);
    CTransformAnimator cycled(bundle, CTransformAnimator::TIME_CYCLE, CTransformAnimator::DATA_UNKNOWN,
                              CTransformAnimator::INTERPOLATE_BY_DATA);
    // Passing DATA_UNKNOWN to the constructor makes it guess the type from the bundle.
    EXPECT_EQ(clamped.getDataType(), CTransformAnimator::DATA_VEC_QUAT_VEC);
    // At time 1 of keys 0 and 2: x is 0 + 0.5 × 10 = 5, and the scale is 1 + 0.5 × (3 − 1) = 2.
    CTransform t = clamped.value(1.0f);
    EXPECT_FLOAT_EQ(t.translation().x, 5.0f);
    EXPECT_FLOAT_EQ(t.scale().y, 2.0f);
    EXPECT_FLOAT_EQ(t.rotation().w, 1.0f);
    // Clamped at 3: past the last key, the value holds at x = 10. Cycled: fmod(3, 2) = 1, which
    // gives x = 5.
    EXPECT_FLOAT_EQ(clamped.value(3.0f).translation().x, 10.0f);
    EXPECT_FLOAT_EQ(cycled.value(3.0f).translation().x, 5.0f);
    // Copies share the interpolator.
    CTransformAnimator copy = cycled;
    // At 0.5 the position is a quarter of the way: 0.25 × 10 = 2.5.
    EXPECT_FLOAT_EQ(copy.value(0.5f).translation().x, 2.5f);

    // A default-built animator has no source, so it evaluates to the identity.
    CTransformAnimator none;
    EXPECT_EQ(none.value(1.0f).matrix(), CTransform::identityMatrix());
}

TEST(TransformAnimator, ChannelsTurnRotateXIntoYaw) {
    brelix::anim_clip clip;
    brelix::anim_bundle bundle;
    addChannels(clip, bundle, {"translateY", "translateZ", "rotateY", "rotateZ"});
    // translateX runs from 0 to 4 over keys 0 and 1, so at 0.25 it is 1.
    addFloatTrack(clip, bundle, "translateX", {0.0f, 1.0f}, line(0.0f, 4.0f), 5);
    addFloatTrack(clip, bundle, "rotateX", {0.0f, 1.0f}, line(kPi / 2, kPi / 2), 5);
    CTransformAnimator unscaled(bundle, CTransformAnimator::TIME_CLAMP, CTransformAnimator::DATA_UNKNOWN,
                                CTransformAnimator::INTERPOLATE_BY_DATA);
    ASSERT_EQ(unscaled.getDataType(), CTransformAnimator::DATA_TRANSLATE_ROTATE);
    CTransform t = unscaled.value(0.25f);
    EXPECT_NEAR(t.translation().x, 1.0f, 1e-5f);
    // With no scale channels (type TRANSLATE_ROTATE), the scale is unit.
    EXPECT_EQ(t.scale(), D3DXVECTOR3(1, 1, 1));
    // "rotateX" is the yaw: a turn about the y axis.
    D3DXQUATERNION yaw;
    D3DXQuaternionRotationYawPitchRoll(&yaw, kPi / 2, 0, 0);
    EXPECT_NEAR(t.rotation().y, yaw.y, 1e-5f);
    EXPECT_NEAR(t.rotation().x, 0.0f, 1e-5f);
    // A quarter turn about y carries +z to +x.
    D3DXVECTOR3 const turned = t.orientVector(D3DXVECTOR3(0, 0, 1));
    EXPECT_NEAR(turned.x, 1.0f, 1e-5f);

    // Adding the three scale channels makes the next guess DATA_TRANSLATE_ROTATE_SCALE; the
    // animator built earlier keeps its own type.
    addChannels(clip, bundle, kScale, 2.0f);
    CTransformAnimator scaled(bundle, CTransformAnimator::TIME_CLAMP, CTransformAnimator::DATA_UNKNOWN,
                              CTransformAnimator::INTERPOLATE_BY_DATA);
    ASSERT_EQ(scaled.getDataType(), CTransformAnimator::DATA_TRANSLATE_ROTATE_SCALE);
    EXPECT_NEAR(scaled.value(0.5f).scale().z, 2.0f, 1e-5f);
}

TEST(TransformAnimator, FailedRebuildsKeepTheInterpolatorInUse) {
    brelix::anim_clip clip;
    brelix::anim_bundle & moving = moveBundle(clip, "hip");
    brelix::anim_bundle empty;
    CTransformAnimator animator(moving, CTransformAnimator::TIME_CLAMP, CTransformAnimator::DATA_UNKNOWN,
                                CTransformAnimator::INTERPOLATE_BY_DATA);

    // After the type is switched to none, the interpolator built earlier still answers: 5 at time
    // 1.
    animator.setType(CTransformAnimator::INTERPOLATE_NONE);
    EXPECT_FLOAT_EQ(animator.value(1.0f).translation().x, 5.0f);

    animator.setType(CTransformAnimator::INTERPOLATE_BY_DATA);
    try {
        // The empty bundle has none of the translate and rotate channels, so rebuilding throws.
        animator.setSource(CTransformAnimator::DATA_TRANSLATE_ROTATE, empty);
        FAIL() << "a missing track must throw";
    } catch (brelix::brelix_error const & e) {
        EXPECT_STREQ(e.what(), "No specified float-float type animation in anim_bundle");
    }
    EXPECT_EQ(animator.getSource(), &empty);  // the setter's fields keep their new values
    // Even though the source now points at empty, the old vecQuatVec interpolator still evaluates.
    EXPECT_FLOAT_EQ(animator.value(1.0f).translation().x, 5.0f);

    // Data type 0 is not guessed by a setter and builds nothing.
    animator.setSource(CTransformAnimator::DATA_UNKNOWN, moving);
    // Clamped: time 3 holds the last key, x = 10.
    EXPECT_FLOAT_EQ(animator.value(3.0f).translation().x, 10.0f);
    animator.setTimeType(CTransformAnimator::TIME_CYCLE);
    // With data type 0 in place, changing the time type rebuilds nothing, so the clamped result
    // stays.
    EXPECT_FLOAT_EQ(animator.value(3.0f).translation().x, 10.0f);
    animator.setSource(CTransformAnimator::DATA_VEC_QUAT_VEC, moving);
    // Rebuilt with an explicit type and the cycle time set above: fmod(3, 2) = 1, so x = 5.
    EXPECT_FLOAT_EQ(animator.value(3.0f).translation().x, 5.0f);
}

TEST(TransformArrayAnimator, CreatesAnimatorsByNodeOrByBundle) {
    brelix::anim_clip clip;
    // The clip length of 2, divided by the speed set below, gives the array controller's duration.
    clip.set_length(2.0f);
    moveBundle(clip, "C");
    moveBundle(clip, "A");
    // A has children B and C at indices 1 and 2; only A and C have bundles in the clip.
    auto hierarchy = makeHierarchy("body", {{"A", {1, 2}}, {"B", {}}, {"C", {}}});

    CTransformArrayAnimator byNode;
    byNode.setSpeed(2.0f);
    // One per node gives three animators, matching the three nodes; the controller gets duration 2
    // / 2 = 1 and mode 1.
    EXPECT_EQ(byNode.createFromClip(clip, *hierarchy, true, CTransformArrayAnimator::ONE_PER_NODE, true), 3u);
    EXPECT_EQ(byNode.timeController().mode, 1);
    EXPECT_FLOAT_EQ(byNode.timeController().duration, 1.0f);
    auto const & animators = byNode.animators();
    // Animators are indexed by node, so B's slot at index 1 has no interpolator.
    EXPECT_EQ(animators[0].getSource(), &clip.get_bundle("A"));
    EXPECT_FALSE(animators[1].hasInterpolator());
    EXPECT_EQ(animators[2].getSource(), &clip.get_bundle("C"));
    // Node animators clamp: the array's controller loops.
    EXPECT_FLOAT_EQ(animators[0].value(3.0f).translation().x, 10.0f);

    CTransformArrayAnimator sparse;
    // With these flags, only the two nodes that have bundles get animators.
    EXPECT_EQ(sparse.createFromClip(clip, *hierarchy, false, CTransformArrayAnimator::ONE_PER_NODE, false), 2u);

    CTransformArrayAnimator byBundle;
    EXPECT_EQ(byBundle.createFromClip(clip, *hierarchy, false, CTransformArrayAnimator::ONE_PER_BUNDLE, true), 2u);
    // A comes first even though C was added to the clip first.
    EXPECT_EQ(byBundle.animators()[0].getSource(), &clip.get_bundle("A"));
    EXPECT_EQ(byBundle.animators()[1].getSource(), &clip.get_bundle("C"));
    // Unlike the node animators, these cycle: fmod(3, 2) = 1, so x = 5.
    EXPECT_FLOAT_EQ(byBundle.animators()[0].value(3.0f).translation().x, 5.0f);
    byBundle.clear();
    EXPECT_EQ(byBundle.size(), 0u);
}

// Skeletons ----------------------------------------------------------------

D3DXMATRIX translation(float x, float y, float z) {
    // Gives the plain translation matrix used as an expected world matrix.
    return CTransform::translating(x, y, z).matrix();
}

TEST(Skeleton, WorldMatricesFollowTheParents) {
    // A parents B and D, B parents C, and E has no parent, so E is a second root.
    auto hierarchy = makeHierarchy("body", {{"A", {1, 3}}, {"B", {2}}, {"C", {}}, {"D", {}}, {"E", {}}});
    CSkeleton skeleton(*hierarchy);
    ASSERT_EQ(skeleton.localMatrices().size(), 5u);
    // Local matrices start as the identity, one per node.
    EXPECT_EQ(skeleton.localMatrices()[4], CTransform::identityMatrix());
    skeleton.localMatrices()[0] = translation(1, 0, 0);
    skeleton.localMatrices()[1] = CTransform::rotating(CTransform::rotationAxisAngle({0, 0, 1}, kPi / 2)).matrix();
    skeleton.localMatrices()[2] = translation(0, 2, 0);
    skeleton.localMatrices()[3] = translation(0, 0, 3);
    skeleton.localMatrices()[4] = translation(5, 0, 0);

    CSkeletonState state(skeleton);
    // memorize returns how many world matrices it wrote: one per node.
    EXPECT_EQ(state.memorize(), 5u);
    // C: 2 up, turned a quarter about z by B, moved 1 along x by A.
    D3DXVECTOR3 origin(0, 0, 0), c;
    // A world matrix is local × parent × grandparent: C's (0, 2, 0) is turned by B to (−2, 0, 0),
    // then moved by A to (−1, 0, 0).
    D3DXVec3TransformCoord(&c, &origin, &state.matrices()[2]);
    EXPECT_NEAR(c.x, -1.0f, 1e-5f);
    EXPECT_NEAR(c.y, 0.0f, 1e-5f);
    expectNear(state.matrices()[3], translation(1, 0, 3), "D");
    expectNear(state.matrices()[4], translation(5, 0, 0), "E is a root");

    // Fewer slots than nodes: only those are written.
    state.matrices().resize(2);
    // With the state cut to two slots, only two matrices are written and the count says so.
    EXPECT_EQ(skeleton.getSkeletonMatrices(state), 2u);
    // Memorizing from the skeleton writes all five again, so index 4 exists below.
    EXPECT_EQ(state.memorizeSkeletonMatrices(skeleton), 5u);
    state.resetToIdentity();
    EXPECT_EQ(state.matrices()[4], CTransform::identityMatrix());

    CSkeletonState unbound;
    // A state with no skeleton memorizes nothing.
    EXPECT_EQ(unbound.memorize(), 0u);
}

TEST(Skeleton, RemovingANodeRenumbersTheRest) {
    auto hierarchy = makeHierarchy("body", {{"A", {1, 3}}, {"B", {2}}, {"C", {}}, {"D", {4}}, {"E", {}}});
    CSkeleton skeleton(*hierarchy);
    EXPECT_EQ(skeleton.findNode("D"), 3);
    EXPECT_EQ(skeleton.findNode("Z"), -1);
    // 4 is the count of A's descendants B, C, D and E; A itself is not counted.
    EXPECT_EQ(skeleton.subtreeSize(0), 4u);
    // Removing B drops its child C too, which leaves A, D and E renumbered 0, 1 and 2 with their
    // links rewritten.
    skeleton.removeNode(1);
    auto const & nodes = skeleton.hierarchy().nodes();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].children, std::vector<int>{1});
    EXPECT_EQ(nodes[1].name, "D");
    EXPECT_EQ(nodes[1].parent, 0);
    EXPECT_EQ(nodes[1].children, std::vector<int>{2});
    EXPECT_EQ(nodes[2].parent, 1);
    EXPECT_EQ(skeleton.localMatrices().size(), 5u);  // only the clean-up resizes them
    skeleton.removeNode(7);                          // out of range: nothing
    EXPECT_EQ(nodes.size(), 3u);
}

TEST(SkeletonAnimator, PlaysOneAnimatorPerNode) {
    brelix::anim_clip clip;
    clip.set_length(2.0f);
    moveBundle(clip, "A");
    moveBundle(clip, "C");
    auto hierarchy = makeHierarchy("body", {{"A", {1, 2}}, {"B", {}}, {"C", {}}});
    CSkeleton skeleton(*hierarchy);
    // Speed 2 and looping: the output length is 2 / 2 = 1, while the clip keeps its input length
    // of 2.
    CSkeletonAnimator animator(skeleton, clip, 2.0f, true);
    EXPECT_EQ(animator.animators().size(), 3u);
    EXPECT_TRUE(animator.isLooping());
    EXPECT_FLOAT_EQ(animator.length(), 1.0f);
    EXPECT_FLOAT_EQ(animator.inputLength(), 2.0f);

    // Outside time 0.25 at speed 2 is clip time 0.5; B plays the identity.
    animator.update(0.25f);
    EXPECT_FLOAT_EQ(animator.timeController().current, 0.5f);
    // At clip time 0.5, A moves 0.5 / 2 × 10 = 2.5 along x.
    EXPECT_FLOAT_EQ(skeleton.localMatrices()[0]._41, 2.5f);
    EXPECT_EQ(skeleton.localMatrices()[1], CTransform::identityMatrix());
    // Looping: outside time 1.25 is clip time 0.5 again.
    animator.update(1.25f);
    EXPECT_FLOAT_EQ(skeleton.localMatrices()[2]._41, 2.5f);

    // Into a state: the pose at t, the skeleton untouched.
    CSkeletonState state(skeleton);
    D3DXMATRIX const stored = skeleton.localMatrices()[0];
    animator.update(0.5f, state, CSkeletonState::MEMORIZE_EVALUATED);
    EXPECT_EQ(skeleton.localMatrices()[0], stored);
    // C's world: its own move after A's, both at clip time 1 (x = 5), scale 2.
    EXPECT_FLOAT_EQ(state.matrices()[0]._41, 5.0f);
    // C's world x is its own 5, scaled by A's scale of 2 and moved by A's 5: 5 × 2 + 5 = 15.
    EXPECT_FLOAT_EQ(state.matrices()[2]._41, 15.0f);
    // The stored pose instead, while the time still advances.
    animator.update(0.75f, state, CSkeletonState::MEMORIZE_STORED);
    EXPECT_FLOAT_EQ(animator.timeController().current, 1.5f);
    // The stored local matrices are still the clip-time-0.5 pose, x = 2.5, while the controller
    // has moved on to 0.75 × 2 = 1.5.
    EXPECT_FLOAT_EQ(state.matrices()[0]._41, 2.5f);

    CSkeletonState unbound;
    animator.update(0.5f, unbound, CSkeletonState::MEMORIZE_EVALUATED);
    // Updating into a state with no skeleton leaves its matrices empty.
    EXPECT_TRUE(unbound.matrices().empty());
}

TEST(SkeletonAnimator, LargeSkeletonsEvaluateEveryNode) {
    // More nodes than a fixed scratch of 96 would hold: a chain of 150.
    std::vector<std::pair<std::string, std::vector<int>>> chain;
    brelix::anim_clip clip;
    clip.set_length(2.0f);
    for (int i = 0; i < 150; ++i) {
        chain.push_back({"n" + std::to_string(i), i + 1 < 150 ? std::vector<int>{i + 1} : std::vector<int>{}});
        // An end scale of 1 keeps every scale at 1, so the world positions simply add up.
        moveBundle(clip, "n" + std::to_string(i), 1.0f);
    }
    auto hierarchy = makeHierarchy("chain", chain);
    CSkeleton skeleton(*hierarchy);
    CSkeletonAnimator animator(skeleton, clip, 1.0f, false);
    CSkeletonState state(skeleton);
    // Not looping and at speed 1, time 2 is the last key, where each node sits 10 from its parent.
    animator.update(2.0f, state, CSkeletonState::MEMORIZE_EVALUATED);
    ASSERT_EQ(state.matrices().size(), 150u);
    // Each node moves 10 along x from its parent.
    EXPECT_FLOAT_EQ(state.matrices()[0]._41, 10.0f);
    // Node i is i + 1 steps from the root: 150 × 10 = 1500.
    EXPECT_FLOAT_EQ(state.matrices()[149]._41, 1500.0f);
}

TEST(SparseSkeletonAnimator, DrivesOnlyTheBoundNodes) {
    brelix::anim_clip clip;
    brelix::anim_bundle & moving = moveBundle(clip, "x");
    // Two nodes are named B; binding by name picks only the first, index 1.
    auto hierarchy = makeHierarchy("body", {{"A", {1}}, {"B", {}}, {"B", {}}});
    CSkeleton skeleton(*hierarchy);
    CSparseSkeletonAnimator sparse(skeleton);
    sparse.bind("B", moving, CTransformAnimator::TIME_CYCLE, CTransformAnimator::INTERPOLATE_BY_DATA,
                CTransformAnimator::DATA_UNKNOWN);
    sparse.bind("nobody", moving, CTransformAnimator::TIME_CYCLE, CTransformAnimator::INTERPOLATE_BY_DATA,
                CTransformAnimator::DATA_UNKNOWN);
    // The binding to "nobody" finds no node and is dropped.
    ASSERT_EQ(sparse.bindings().size(), 1u);
    EXPECT_EQ(sparse.bindings()[0].second, 1);
    sparse.applyToSkeleton(3.0f);  // no controller: the track cycles by itself
    // fmod(3, 2) = 1 is halfway through the move, x = 5; unbound nodes keep the identity.
    EXPECT_FLOAT_EQ(skeleton.localMatrices()[1]._41, 5.0f);
    EXPECT_EQ(skeleton.localMatrices()[0], CTransform::identityMatrix());
    EXPECT_EQ(skeleton.localMatrices()[2], CTransform::identityMatrix());
}

TEST(Transform, AnimationHelpers) {
    CTransform t = CTransform::scaling(2.0f);
    EXPECT_EQ(t.scale(), D3DXVECTOR3(2, 2, 2));
    EXPECT_EQ(CTransform::scaling(1, 2, 3).scale(), D3DXVECTOR3(1, 2, 3));
    t = CTransform::translating(1, 2, 3);
    EXPECT_EQ(t.translation(), D3DXVECTOR3(1, 2, 3));
    // A translation alone keeps unit scale.
    EXPECT_EQ(t.scale(), D3DXVECTOR3(1, 1, 1));
    t.translateBy(D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(t.translation(), D3DXVECTOR3(2, 3, 4));
    // Starting from unit scale, scaleBy(3) gives 3 on every axis.
    t.scaleBy(3.0f);
    EXPECT_EQ(t.scale(), D3DXVECTOR3(3, 3, 3));
    D3DXQUATERNION const a = CTransform::rotationAxisAngle({0, 0, 1}, kPi / 2);
    D3DXQUATERNION const b = CTransform::rotationAxisAngle({1, 0, 0}, kPi / 2);
    t.rotateBy(a);
    t.rotateBy(b);
    D3DXQUATERNION expected;
    // Two rotateBy calls equal D3DXQuaternionMultiply(a, b), the product in which a is applied
    // first and b second.
    D3DXQuaternionMultiply(&expected, &a, &b);
    EXPECT_NEAR(t.rotation().x, expected.x, 1e-6f);
    EXPECT_NEAR(t.rotation().w, expected.w, 1e-6f);
}

}  // namespace
