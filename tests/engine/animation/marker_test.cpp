// Marker tracks heard through marker animators, and the bits they raise.
#include "brelix/anim_fixtures.h"

#include "brelix/errors.h"
#include "engine/animation/AnimationEvents.h"
#include "engine/animation/MarkerEventAnimator.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct Heard {
    CMarkerEventAnimator * animator;
    float time;
    std::string value;
    bool operator==(Heard const & o) const { return animator == o.animator && time == o.time && value == o.value; }
};

struct Listener : IMarkerEventListener {
    std::vector<Heard> heard;
    void onEvent(CMarkerEventAnimator & animator, float time, std::string const & value) override {
        heard.push_back({&animator, time, value});
    }
    std::vector<std::string> values() const {
        std::vector<std::string> out;
        for (auto const & h : heard) out.push_back(h.value);
        return out;
    }
};

typedef std::vector<std::string> Values;

class Markers : public ::testing::Test {
protected:
    Markers() {
        animtest::addStringTrack(clip, bundle, "markers", {0.0f, 0.5f, 1.0f, 1.5f}, {"A", "B", "C", "D"}, 1);
    }
    brelix::anim_clip clip;
    brelix::anim_bundle bundle;
};

TEST_F(Markers, EveryKeyOrLatestKeyInClampMode) {
    Listener every, latest;
    CMarkerEventAnimator a(bundle, CMarkerEventAnimator::TIME_CLAMP, CMarkerEventAnimator::NOTIFY_EVERY_KEY,
                           CAnimationEvents::ANIM_CLIP_NAME);
    CMarkerEventAnimator b(bundle, CMarkerEventAnimator::TIME_CLAMP, CMarkerEventAnimator::NOTIFY_LATEST_KEY,
                           "markers");
    a.timeController().length = 2.0f;
    b.timeController().length = 2.0f;
    a.registerListener(every);
    b.registerListener(latest);
    for (float t : {0.2f, 1.2f, 5.0f}) {
        a.process(t);
        b.process(t);
    }
    EXPECT_EQ(every.heard, (std::vector<Heard>{{&a, 0.2f, "A"}, {&a, 1.2f, "B"}, {&a, 1.2f, "C"}, {&a, 1.5f, "D"}}));
    EXPECT_EQ(latest.heard, (std::vector<Heard>{{&b, 0.2f, "A"}, {&b, 1.2f, "C"}, {&b, 1.5f, "D"}}));
    EXPECT_FLOAT_EQ(a.timeController().current, 2.0f);
}

TEST_F(Markers, LoopModeRewindsAfterTheFirstCallOfAPeriod) {
    Listener listener;
    CMarkerEventAnimator animator(bundle, CMarkerEventAnimator::TIME_LOOP, CMarkerEventAnimator::NOTIFY_LATEST_KEY,
                                  "markers");
    animator.timeController().length = 2.0f;
    animator.registerListener(listener);
    // The first call is followed by a rewind, so its key fires again.
    animator.process(0.2f);
    animator.process(0.3f);
    animator.process(1.5f);
    EXPECT_EQ(listener.values(), (Values{"A", "A", "D"}));
    // 2.5 is 0.5 of the next period: dispatched by the state before the
    // rewind (D was last, so nothing), then rewound.
    animator.process(2.5f);
    EXPECT_EQ(listener.values(), (Values{"A", "A", "D"}));
    animator.process(2.6f);
    EXPECT_EQ(listener.values(), (Values{"A", "A", "D", "B"}));
    EXPECT_EQ(animator.timeController().loops, 1);
}

TEST_F(Markers, RebuildingDropsTheListeners) {
    Listener listener, other;
    CMarkerEventAnimator animator(bundle, CMarkerEventAnimator::TIME_CLAMP, CMarkerEventAnimator::NOTIFY_EVERY_KEY,
                                  "markers");
    animator.timeController().length = 2.0f;
    animator.registerListener(listener);
    animator.registerListener(other);
    animator.registerListener(listener);  // twice: heard twice
    animator.unregisterListener(other);
    animator.unregisterListener(other);  // not registered: nothing changes
    animator.process(0.2f);
    EXPECT_EQ(listener.values(), (Values{"A", "A"}));
    EXPECT_TRUE(other.heard.empty());

    animator.setType(CMarkerEventAnimator::NOTIFY_LATEST_KEY);
    animator.process(1.2f);
    EXPECT_EQ(listener.heard.size(), 2u);
    animator.registerListener(listener);
    animator.process(1.6f);
    EXPECT_EQ(listener.values(), (Values{"A", "A", "D"}));

    // A copy shares the sequencer, but hears as itself.
    CMarkerEventAnimator copy = animator;
    copy.registerListener(other);
    copy.rewind();
    copy.process(0.1f);
    ASSERT_EQ(other.heard.size(), 1u);
    EXPECT_EQ(other.heard[0].animator, &copy);
    EXPECT_EQ(listener.heard.back().animator, &animator);
}

TEST_F(Markers, MissingTracksAndNoSequencer) {
    try {
        CMarkerEventAnimator animator(bundle, CMarkerEventAnimator::TIME_CLAMP,
                                      CMarkerEventAnimator::NOTIFY_EVERY_KEY, "footsteps");
        FAIL() << "a missing track must throw";
    } catch (brelix::brelix_error const & e) {
        EXPECT_STREQ(e.what(), "No specified float-string type animation in anim_bundle");
    }
    Listener listener;
    CMarkerEventAnimator idle;
    idle.registerListener(listener);
    idle.process(1.0f);
    idle.rewind();
    idle.setTimeType(CMarkerEventAnimator::TIME_LOOP);
    EXPECT_EQ(idle.timeController().mode, 1);
    EXPECT_FALSE(idle.hasSequencer());
    idle.setSource(bundle, CMarkerEventAnimator::NOTIFY_EVERY_KEY, "markers");
    EXPECT_TRUE(idle.hasSequencer());
}

// A listener that unregisters itself and rebinds the animator while it hears.
struct Rebinder : IMarkerEventListener {
    brelix::anim_bundle const * bundle = nullptr;
    int calls = 0;
    void onEvent(CMarkerEventAnimator & animator, float, std::string const &) override {
        ++calls;
        animator.unregisterListener(*this);
        animator.setSource(*bundle, CMarkerEventAnimator::NOTIFY_EVERY_KEY, "markers");
    }
};

TEST_F(Markers, ListenersMayRebindWhileTheyHear) {
    Rebinder rebinder;
    rebinder.bundle = &bundle;
    Listener after;
    CMarkerEventAnimator animator(bundle, CMarkerEventAnimator::TIME_CLAMP, CMarkerEventAnimator::NOTIFY_EVERY_KEY,
                                  "markers");
    animator.timeController().length = 2.0f;
    animator.registerListener(rebinder);
    animator.registerListener(after);
    animator.process(1.7f);
    EXPECT_EQ(rebinder.calls, 1);
}

TEST(AnimationEvents, StateAndEventBits) {
    CAnimationEvents events;
    events.addStateMarker("run", "stop", 1);
    events.addStateMarker("aim", "stop", 4);
    events.addEventMarker("step", 2);
    events.addEventMarker("step", 8);
    CMarkerEventAnimator animator;
    events.onEvent(animator, 0.0f, "run");
    EXPECT_EQ(events.getStateBits(), 1u);
    events.onEvent(animator, 0.0f, "aim");
    EXPECT_EQ(events.getStateBits(), 5u);
    events.onEvent(animator, 0.0f, "step");
    events.onEvent(animator, 0.0f, "step");
    EXPECT_EQ(events.getEventBits(), 10u);
    events.onEvent(animator, 0.0f, "stop");
    EXPECT_EQ(events.getStateBits(), 0u);
    events.update();
    EXPECT_EQ(events.getEventBits(), 0u);
    events.onEvent(animator, 0.0f, "unknown");
    EXPECT_EQ(events.getStateBits() | events.getEventBits(), 0u);
    EXPECT_EQ(CAnimationEvents::ANIM_CLIP_NAME, "markers");
}

}  // namespace
