// Clip time, interpolators and sequencers evaluated on small tracks.
#include "brelix/interpolator.h"
#include "brelix/sequencer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using brelix::knot_data;

// Tests the brelix timing, interpolation and sequencing templates on small hand-made tracks. Track
// owns the key and value vectors and points a knot_data at them, which interpolator1 reads through
// a binary key search plus an evaluator: linear over 3 or 4 floats, or a cubic Hermite channel
// over 5 floats per key. The time policy decides what happens before, between and after the keys:
// constant clamps, and cycle wraps with fmod and counts loops. The sequencer tests send string
// keys to a Recorder and check which keys fire, at what mapped time, as time goes forward, back,
// and after a rewind.
typedef brelix::key_search_binary<std::vector<float>> Search;
typedef brelix::linear_evaluator<D3DXVECTOR3, brelix::compose_access_policy<D3DXVECTOR3, 3>> VectorEval;
typedef brelix::linear_quaternion_evaluator<D3DXQUATERNION, brelix::compose_access_policy<D3DXQUATERNION, 4>>
    QuaternionEval;
typedef brelix::hermite_evaluator_cubic<float> Hermite;

// Algo defaults to the clamping constant policy; the key type is always float.
template <class Eval, class Algo = brelix::time_algo_constant>
using Interp = brelix::interpolator1<knot_data<float, float>, Eval, Algo, Search>;

// A track that owns its vectors.
template <class V>
struct Track {
    // knots points into this object's own vectors, so the track must outlive any interpolator
    // built on it.
    Track(std::vector<float> k, std::vector<V> v, unsigned stride) : keys(std::move(k)), values(std::move(v)) {
        knots.keys = &keys;
        knots.values = &values;
        knots.stride = stride;
    }
    // A copy would carry pointers into the original's vectors; deleting it also removes the
    // implicit move.
    Track(Track const &) = delete;
    std::vector<float> keys;
    std::vector<V> values;
    // Declared after the vectors, so knots is set up last and points at members that already
    // exist.
    knot_data<float, V> knots;
};

TEST(TimeController, MapsOutsideTimeByMode) {
    struct Case {
        int mode;
        float start, length, speed, t, expected;
        int loops;
    } const cases[] = {
        // clamp
        {0, 1.0f, 2.0f, 1.0f, 2.0f, 2.0f, 0},
        {0, 1.0f, 2.0f, 1.0f, 5.0f, 3.0f, 2},
        {0, 1.0f, 2.0f, 1.0f, 0.5f, 1.0f, 0},
        {0, 0.0f, 2.0f, 2.0f, 0.5f, 1.0f, 0},
        // loop
        {1, 0.0f, 2.0f, 1.0f, 4.5f, 0.5f, 2},
        {1, 1.0f, 2.0f, 1.0f, 2.5f, 2.5f, 0},
        {1, 0.0f, 2.0f, 1.0f, -0.5f, -0.5f, 0},  // a negative time falls below start
        // ping-pong
        {2, 0.0f, 2.0f, 1.0f, 1.0f, 1.0f, 0},
        {2, 0.0f, 2.0f, 1.0f, 3.0f, 1.0f, 0},  // returning half
        {2, 0.0f, 2.0f, 1.0f, 4.5f, 0.5f, 1},
    };
    for (Case const & c : cases) {
        brelix::time_controller<float> time;
        time.mode = c.mode;
        time.start = c.start;
        time.length = c.length;
        time.speed = c.speed;
        EXPECT_FLOAT_EQ(time.map(c.t), c.expected) << "mode " << c.mode << " t " << c.t;
        EXPECT_EQ(time.loops, c.loops) << "mode " << c.mode << " t " << c.t;
    }
}

TEST(TimeController, ZeroLengthAndHugeTimesSaturate) {
    brelix::time_controller<float> time;
    time.length = 0.0f;
    for (int mode : {0, 1, 2}) {
        time.mode = mode;
        time.map(5.0f);
        time.map(1e30f);
    }
    // 1e30 / 1e-30 is far beyond the int range, so the loop count saturates at INT_MAX instead of
    // overflowing.
    time.length = 1e-30f;
    time.mode = 0;
    time.map(1e30f);
    EXPECT_EQ(time.loops, INT_MAX);
}

TEST(Interpolator, LinearVectorTrackClampsAndCycles) {
    // Stride 3: keys 0 and 2 hold (0, 0, 0) and (10, 20, 30), so z is always 3 × x.
    Track<float> track({0.0f, 2.0f}, {0, 0, 0, 10, 20, 30}, 3);
    Interp<VectorEval> clamped(track.knots);
    Interp<VectorEval, brelix::time_algo_cycle> cycled(track.knots);
    struct Case {
        float t;
        float clampedX, cycledX;
    } const cases[] = {
        {1.0f, 5.0f, 5.0f},  {2.0f, 10.0f, 0.0f},  // cycling: the period wraps back to the first key
        {-1.0f, 0.0f, 0.0f},
        {3.0f, 10.0f, 5.0f},  // cycling: 0 + fmod(3, 2) = 1
        {0.5f, 2.5f, 2.5f},
    };
    for (Case const & c : cases) {
        EXPECT_FLOAT_EQ(clamped.value(c.t).x, c.clampedX) << c.t;
        EXPECT_FLOAT_EQ(clamped.value(c.t).z, 3 * c.clampedX) << c.t;
        EXPECT_FLOAT_EQ(cycled.value(c.t).x, c.cycledX) << c.t;
    }
    // loops reflects only the latest call, and the last case, 0.5, wrapped no times.
    EXPECT_EQ(cycled.time_algo().loops, 0);
    cycled.value(7.0f);
    // 7 holds three whole periods of 2, with a remainder of 1.
    EXPECT_EQ(cycled.time_algo().loops, 3);
}

TEST(Interpolator, CycleTakesFmodOfTheTimeItself) {
    // First key at 1, last at 3: t = 0.5 maps to 1 + fmod(0.5, 2) = 1.5.
    Track<float> track({1.0f, 3.0f}, {0, 0, 0, 2, 0, 0}, 3);
    Interp<VectorEval, brelix::time_algo_cycle> cycled(track.knots);
    EXPECT_FLOAT_EQ(cycled.value(0.5f).x, 0.5f);
}

TEST(Interpolator, SegmentsAndInteriorKeys) {
    // x goes 0, 10, 30, 0 at keys 0, 1, 3 and 4; at 2 it is halfway between 10 and 30, which gives
    // 20.
    Track<float> track({0.0f, 1.0f, 3.0f, 4.0f}, {0, 0, 0, 10, 0, 0, 30, 0, 0, 0, 0, 0}, 3);
    Interp<VectorEval> interp(track.knots);
    struct Case {
        float t, x;
    } const cases[] = {
        {1.0f, 10.0f},   // an interior key time starts its segment
        {2.0f, 20.0f},   {0.5f, 5.0f},  // back to an earlier segment
        {3.5f, 15.0f},   {3.0f, 30.0f}, {4.0f, 0.0f},
    };
    for (Case const & c : cases) EXPECT_FLOAT_EQ(interp.value(c.t).x, c.x) << c.t;
}

TEST(KeySearch, FindsCachedAndRepeatedKeys) {
    std::vector<float> const keys = {0.0f, 1.0f, 1.0f, 2.0f, 5.0f};
    Search search;
    bool missed = false;
    // Key times 1, 1, 2: 1.5 falls in segment 2, starting at the second 1. missed marks that the
    // cached segment did not hold the time.
    EXPECT_EQ(search.find(keys, 1.5f, missed), 2);
    EXPECT_TRUE(missed);
    // 1.9 is still within cached segment 2, so the search is not missed.
    EXPECT_EQ(search.find(keys, 1.9f, missed), 2);
    EXPECT_FALSE(missed);
    // With equal key times the segment is the last one starting there.
    EXPECT_EQ(search.find(keys, 1.0f, missed), 2);
    EXPECT_EQ(search.find(keys, 0.2f, missed), 0);
    EXPECT_TRUE(missed);
    EXPECT_EQ(search.find(keys, 4.0f, missed), 3);
    // Past the keys, or no time at all: no segment, and the search ends.
    EXPECT_EQ(Search().find(keys, 6.0f, missed), -1);
    EXPECT_EQ(Search().find(keys, std::nanf(""), missed), -1);
}

TEST(Interpolator, QuaternionBlendTakesTheShortWay) {
    float const h = std::sqrt(0.5f);
    // Opposite signs of one rotation: the second is negated before blending.
    Track<float> flip({0.0f, 1.0f}, {0, 0, 0, 1, 0, 0, 0, -1}, 4);
    Interp<QuaternionEval> flipped(flip.knots);
    D3DXQUATERNION q = flipped.value(0.5f);
    EXPECT_FLOAT_EQ(q.w, 1.0f);
    EXPECT_FLOAT_EQ(q.x, 0.0f);

    // Identity to 90 degrees about z: the normalised component-wise blend.
    Track<float> turn({0.0f, 2.0f}, {0, 0, 0, 1, 0, 0, h, h}, 4);
    Interp<QuaternionEval> turning(turn.knots);
    q = turning.value(1.0f);
    // Halfway, the components are averaged: z = h / 2 and w = (1 + h) / 2, then divided by their
    // length.
    float const z = 0.5f * h, w = 0.5f + 0.5f * h;
    float const n = std::sqrt(z * z + w * w);
    EXPECT_NEAR(q.z, z / n, 1e-6f);
    EXPECT_NEAR(q.w, w / n, 1e-6f);
    // The last key is given as stored.
    q = turning.value(5.0f);
    EXPECT_FLOAT_EQ(q.z, h);
}

// The cubic of one segment, from the same control points.
float cubic(float t0, float y0, float t1, float y1, float s0, float s1, float x) {
    // Hermite cubic in Horner form: y0 and s0 fix the start, and a and b are chosen so the value
    // reaches y1 with slope s1 at t1.
    float dt = t1 - t0, inv = 1.0f / dt, h = x - t0;
    float a = (2 * y0 - 2 * y1 + s1 * dt + s0 * dt) * inv * inv * inv;
    float b = (3 * y1 - 3 * y0 - 2 * s0 * dt - s1 * dt) * inv * inv;
    return ((a * h + b) * h + s0) * h + y0;
}

TEST(Interpolator, HermiteChannels) {
    // Keys: value, in-tangent time and value steps, out-tangent time and value steps.
    struct Case {
        char const * what;
        std::vector<float> values;
        float t, expected;
    } const cases[] = {
        {"tangents along the line give the line", {0, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 1.0f, 1.0f},
        {"flat tangents ease in and out", {0, 0, 0, 3, 0, 6, 3, 0, 0, 0}, 1.5f, 3.0f},
        {"zero out-tangent holds the key's value", {2, 1, 1, 0, 0, 6, 3, 3, 3, 3}, 2.9f, 2.0f},
        {"zero out-tangent time step is a steep start", {0, 0, 0, 0, 1, 6, 3, 3, 3, 3}, 0.5f,
         cubic(0, 0, 3, 6, 5729578.0f, 1.0f, 0.5f)},
        // The next key's in-tangent alone sets the end slope: steps of zero
        // make it steep, though the segment itself is not held.
        {"zero in-tangent of the next key is a steep end", {0, 3, 3, 3, 3, 3, 0, 0, 3, 3}, 1.5f,
         cubic(0, 0, 3, 3, 1.0f, 5729578.0f, 1.5f)},
    };
    for (Case const & c : cases) {
        Track<float> track({0.0f, 3.0f}, c.values, 5);
        Interp<Hermite> channel(track.knots);
        // The tolerance is relative to the expected value plus a small absolute term, so the very
        // steep cases still compare.
        EXPECT_NEAR(channel.value(c.t), c.expected, std::fabs(c.expected) * 1e-5f + 1e-5f) << c.what;
    }
}

TEST(Interpolator, TracksThatDoNotFitAreNeverRead) {
    // Stride too small for the evaluator, too few values, no keys, one key.
    Track<float> narrow({0.0f, 1.0f}, {1, 2, 3, 4}, 2);
    // Stride 2 cannot hold a 3-float vector, so the result is the zero vector.
    EXPECT_EQ(Interp<VectorEval>(narrow.knots).value(0.5f), D3DXVECTOR3(0, 0, 0));
    Track<float> shortValues({0.0f, 1.0f, 2.0f}, {1, 2, 3, 4, 5, 6, 7}, 3);
    // Three keys at stride 3 need 9 values and only 7 exist, so nothing is read.
    EXPECT_EQ(Interp<VectorEval>(shortValues.knots).value(1.5f), D3DXVECTOR3(0, 0, 0));
    Track<float> empty({}, {}, 5);
    EXPECT_EQ(Interp<Hermite>(empty.knots).value(1.0f), 0.0f);
    Track<float> zeroStride({0.0f, 1.0f}, {1, 2}, 0);
    EXPECT_EQ(Interp<Hermite>(zeroStride.knots).value(1.0f), 0.0f);
    Track<float> single({2.0f}, {7, 0, 0, 0, 0}, 5);
    // With a single key, its first value is returned at any time under either policy.
    EXPECT_EQ((Interp<Hermite, brelix::time_algo_cycle>(single.knots).value(9.0f)), 7.0f);
    EXPECT_EQ(Interp<Hermite>(single.knots).value(1.0f), 7.0f);
}

TEST(Interpolator, CompositeChannelsShareTheTime) {
    // x runs 0 to 2 over keys 0 and 2, and y runs 0 to 4 over keys 0 and 4; both have slope 1.
    Track<float> x({0.0f, 2.0f}, {0, 2, 2, 2, 2, 2, 2, 2, 2, 2}, 5);
    Track<float> y({0.0f, 4.0f}, {0, 4, 4, 4, 4, 4, 4, 4, 4, 4}, 5);
    typedef Interp<Hermite, brelix::time_algo_cycle> Channel;
    brelix::composite_interpolator_small<D3DXVECTOR3, brelix::comp_3to1<D3DXVECTOR3, float, float, float>, Channel,
                                         Channel, brelix::constant_interpolator<float>>
        vector(Channel(x.knots), Channel(y.knots), brelix::constant_interpolator<float>(9.0f));
    // Each channel cycles over its own keys.
    D3DXVECTOR3 const v = vector.value(3.0f);
    // x cycles over its own period of 2: fmod(3, 2) = 1. y is still inside its keys, at 3, and z
    // is the constant 9.
    EXPECT_NEAR(v.x, 1.0f, 1e-5f);
    EXPECT_NEAR(v.y, 3.0f, 1e-5f);
    EXPECT_EQ(v.z, 9.0f);
}

// Sequencers --------------------------------------------------------------

struct Recorder {
    std::vector<std::pair<float, std::string>> heard;
    // Keeps each dispatched time and value in order, so a test can compare the whole history.
    void dispatch(float time, std::string const & value) { heard.emplace_back(time, value); }
};

typedef brelix::straight_access_policy<std::string> Straight;
template <class Fire>
using Sequencer =
    brelix::sequencer<knot_data<float, std::string>, Recorder, Fire, Search, brelix::time_algo_constant>;
typedef Sequencer<brelix::fire_consistent_event<std::string, Straight>> Consistent;
typedef Sequencer<brelix::fire_segment_event<std::string, Straight>> Segment;
typedef std::vector<std::pair<float, std::string>> Heard;

TEST(Sequencer, ConsistentFiringTakesTheLatestKeyOnly) {
    Track<std::string> track({0.0f, 1.0f, 2.0f}, {"A", "B", "C"}, 1);
    Consistent sequencer(track.knots);
    sequencer.process(-0.5f);
    sequencer.process(0.5f);
    sequencer.process(2.5f);
    sequencer.process(2.7f);
    // Before the first key nothing fires. 2.5 is clamped to the last key, 2, so C fires at time 2
    // and B is skipped; 2.7 clamps to the same key, so nothing new fires.
    EXPECT_EQ(sequencer.dispatcher().heard, (Heard{{0.5f, "A"}, {2.0f, "C"}}));
    sequencer.rewind();
    sequencer.process(1.5f);
    // After a rewind the key in effect, B, fires again at 1.5.
    EXPECT_EQ(sequencer.dispatcher().heard.back(), std::make_pair(1.5f, std::string("B")));
}

TEST(Sequencer, SegmentFiringTakesEveryKeyPassed) {
    Track<std::string> track({0.0f, 1.0f, 2.0f}, {"A", "B", "C"}, 1);
    Segment sequencer(track.knots);
    sequencer.process(0.5f);
    sequencer.process(2.5f);
    sequencer.process(2.7f);
    // Going from 0.5 to the clamped time 2, both B and C are passed, and each fires at time 2.
    EXPECT_EQ(sequencer.dispatcher().heard, (Heard{{0.5f, "A"}, {2.0f, "B"}, {2.0f, "C"}}));
    // Earlier than the last key reached: nothing.
    sequencer.process(0.5f);
    EXPECT_EQ(sequencer.dispatcher().heard.size(), 3u);
    sequencer.rewind();
    sequencer.process(1.2f);
    // After a rewind, 1.2 passes keys 0 and 1, so A and B both fire, each at 1.2.
    EXPECT_EQ(sequencer.dispatcher().heard.size(), 5u);
    EXPECT_EQ(sequencer.dispatcher().heard[3], std::make_pair(1.2f, std::string("A")));
    EXPECT_EQ(sequencer.dispatcher().heard[4], std::make_pair(1.2f, std::string("B")));
}

TEST(Sequencer, StrideSelectsTheFirstValueOfEachKey) {
    Track<std::string> track({0.0f, 1.0f}, {"A", "a", "B", "b"}, 2);
    Segment sequencer(track.knots);
    sequencer.process(5.0f);
    // Stride 2 fires only the first value of each key, A and B, and skips a and b; 5 is clamped to
    // the last key, 1.
    EXPECT_EQ(sequencer.dispatcher().heard, (Heard{{1.0f, "A"}, {1.0f, "B"}}));
    // Tracks without a value for every key are never read.
    Track<std::string> shortTrack({0.0f, 1.0f, 2.0f}, {"A", "B"}, 1);
    Segment unread(shortTrack.knots);
    unread.process(5.0f);
    Track<std::string> noStride({0.0f}, {"A"}, 0);
    Consistent unreadToo(noStride.knots);
    unreadToo.process(5.0f);
    EXPECT_TRUE(unread.dispatcher().heard.empty());
    EXPECT_TRUE(unreadToo.dispatcher().heard.empty());
}

}  // namespace
