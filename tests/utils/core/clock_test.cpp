/*
 * Runs the system clock, the stopwatch and frame-time records against the platform's test clock.
 * The fixture turns the test clock on at zero before each test and turns it off afterwards, so
 * each test sets or advances time by hand. The tests expect values to change only on tick or
 * update, not when the clock moves.
 */
#include <gtest/gtest.h>

#include "platform/testing/clock.h"
#include "utils/FrameTime.h"
#include "utils/Stopwatch.h"
#include "utils/SystemClock.h"

namespace {

class TestClock : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::useTestClock(true);
        platform::testing::setTestClockSeconds(0.0);
    }
    void TearDown() override { platform::testing::useTestClock(false); }
};

// Elapsed time between the watch's start and its last reading. For a counter frequency f and a gap
// of 0.25 f counts this gives 250.
double elapsedMilliseconds(CStopwatch const & watch) {
    return static_cast<double>(watch.now.QuadPart - watch.start.QuadPart) * 1000.0 /
           static_cast<double>(watch.frequency.QuadPart);
}

}  // namespace

TEST_F(TestClock, SystemClockReadsTheCounterInSecondsAtEachTick) {
    CSystemClock & clock = CSystemClock::getClock();
    EXPECT_EQ(&clock, &CSystemClock::getClock());

    clock.tick(1.0f);
    platform::testing::setTestClockSeconds(12.5);
    EXPECT_FLOAT_EQ(clock.value(), 1.0f);  // the value moves only on tick
    clock.tick();
    EXPECT_FLOAT_EQ(clock.value(), 12.5f);

    platform::testing::advanceTestClock(0.25);
    clock.tick();
    EXPECT_FLOAT_EQ(clock.value(), 12.75f);

    // tick with an argument sets the value directly, and reset leaves it as it was.
    clock.tick(3.0f);
    EXPECT_FLOAT_EQ(clock.value(), 3.0f);
    clock.reset();
    EXPECT_FLOAT_EQ(clock.value(), 3.0f);
    EXPECT_FLOAT_EQ(clock.getSecsPerFrame(), 0.01f);
}

TEST_F(TestClock, StopwatchMeasuresFromStartToLastUpdate) {
    platform::testing::setTestClockSeconds(1.0);
    CStopwatch watch;
    EXPECT_EQ(elapsedMilliseconds(watch), 0.0);

    platform::testing::advanceTestClock(0.25);
    EXPECT_EQ(elapsedMilliseconds(watch), 0.0);  // now moves only on update
    watch.update();
    EXPECT_DOUBLE_EQ(elapsedMilliseconds(watch), 250.0);

    platform::testing::advanceTestClock(0.5);
    watch.restart();
    platform::testing::advanceTestClock(0.125);
    watch.update();
    EXPECT_DOUBLE_EQ(elapsedMilliseconds(watch), 125.0);
}

TEST(FrameTime, HoldsTimeElapsedAndScaledElapsed) {
    CFrameTime const constant = CFrameTime::CONST_TIME;
    EXPECT_EQ(constant.time, 0.0f);
    EXPECT_EQ(constant.elapsed, 1.0f);
    EXPECT_EQ(constant.elapsedScaled, 1.0f);
    EXPECT_EQ(constant.n, 0);

    // elapsedScaled is elapsed times the last argument, so 0.02 × 0.5 gives 0.01.
    CFrameTime const t(4.0f, 0.02f, 9, 0.5f);
    EXPECT_EQ(t.time, 4.0f);
    EXPECT_EQ(t.elapsed, 0.02f);
    EXPECT_FLOAT_EQ(t.elapsedScaled, 0.01f);
    EXPECT_EQ(t.n, 9);
}
