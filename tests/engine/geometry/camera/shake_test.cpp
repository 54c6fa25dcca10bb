/*
 * Tests the camera-shake pieces: a sine policy that turns elapsed time into an offset, apply
 * policies that hand that offset to a camera, and their null forms. The sine offset is direction *
 * sin(pi t) * sin(pi * period * t), so it starts and ends at zero over the unit interval. A last
 * test drives the policies from a pinned test clock the way a frame loop would: it takes back the
 * previous offset and then applies the new one each frame.
 */
#include <gtest/gtest.h>

#include "engine/geometry/CameraShake.h"
#include "support/near.h"
#include "platform/testing/clock.h"
#include "utils/SystemClock.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using d3dx_test::near;

namespace {

// The game's camera: records the offsets it is given, in order.
class RecordingCamera : public CBasicCamera {
public:
    // Each override logs its axis and delta before adding the delta to offset. std::to_string
    // prints six decimals, hence "x 1.500000". The running offset lets the loop test read the
    // camera's net position.
    void offsetY(float dy) override { calls.push_back("y " + std::to_string(dy)); offset.y += dy; }
    void offsetZ(float dz) override { calls.push_back("z " + std::to_string(dz)); offset.z += dz; }
    void offsetX(float dx) override { calls.push_back("x " + std::to_string(dx)); offset.x += dx; }

    std::vector<std::string> calls;
    D3DXVECTOR3 offset{0, 0, 0};
};

float const kPi = 3.1415927f;

}  // namespace

TEST(CameraShake, SinePolicyDefaultsSwellOnceOverTheUnitInterval) {
    CSineBasedShakePolicy const shake;
    EXPECT_EQ(shake.getShakeDirection(), D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(shake.getShakeFunctionPeriod(), 1.0f);

    // With period 1 and direction +y the offset is sin squared of pi t: 0 at both ends, 1 at t =
    // 0.5, and sin(pi/4)^2 = 0.5 at t = 0.25.
    EXPECT_EQ(shake.calcDeltaPosition(0).deltaPosition, D3DXVECTOR3(0, 0, 0));
    EXPECT_TRUE(near(shake.calcDeltaPosition(0.5f).deltaPosition, D3DXVECTOR3(0, 1, 0)));
    // sin(pi) in float is not exactly zero, hence the tolerance.
    EXPECT_TRUE(near(shake.calcDeltaPosition(1.0f).deltaPosition, D3DXVECTOR3(0, 0, 0), 1e-6f));
    float const s = std::sin(kPi * 0.25f);
    EXPECT_TRUE(near(shake.calcDeltaPosition(0.25f).deltaPosition, D3DXVECTOR3(0, s * s, 0)));
}

TEST(CameraShake, SinePolicyOscillatesPeriodTimesAsFast) {
    CSineBasedShakePolicy shake;
    shake.setShakeDirection(D3DXVECTOR3(2, 0, -1));
    shake.setShakeFunctionPeriod(3);
    EXPECT_EQ(shake.getShakeDirection(), D3DXVECTOR3(2, 0, -1));
    EXPECT_EQ(shake.getShakeFunctionPeriod(), 3.0f);
    for (float t : {0.1f, 1.0f / 3.0f, 0.5f, 0.8f}) {
        // The direction scales the factor per component, giving (2f, 0, -f). At t = 1/3 the second
        // sine is sin(pi), so the offset is almost zero there.
        float const f = std::sin(kPi * t) * std::sin(kPi * 3 * t);
        EXPECT_TRUE(near(shake.calcDeltaPosition(t).deltaPosition, D3DXVECTOR3(2 * f, 0, -f), 1e-6f)) << t;
    }
}

TEST(CameraShake, ApplyPolicyOffsetsXThenYThenZ) {
    RecordingCamera camera;
    SCameraShakeData data;
    data.deltaPosition = D3DXVECTOR3(1.5f, -2, 0.25f);
    CApplyShakePolicy apply;
    // captureState and restoreState record nothing; only applyToCamera's three offsets appear in
    // the log, in x, y, z order.
    apply.captureState(camera);
    apply.applyToCamera(camera, data);
    apply.restoreState(camera);
    std::vector<std::string> const expected = {"x 1.500000", "y -2.000000", "z 0.250000"};
    EXPECT_EQ(camera.calls, expected);

    RecordingCamera untouched;
    CNullApplyShakePolicy none;
    none.captureState(untouched);
    none.applyToCamera(untouched, data);
    none.restoreState(untouched);
    EXPECT_TRUE(untouched.calls.empty());

    EXPECT_EQ(CNullCalcShakePolicy().calcDeltaPosition(0.5f).deltaPosition, D3DXVECTOR3(0, 0, 0));
}

TEST(CameraShake, ShakeDrivenByTheClockOverAFewFrames) {
    // Pinning the clock at 100 s makes clock.value() repeatable. Frame 0 reads t = 0, and each
    // frame then advances 0.1 s, so frames 0 to 10 cover t = 0 to 1.
    platform::testing::useTestClock(true);
    platform::testing::setTestClockSeconds(100.0);
    CSystemClock & clock = CSystemClock::getClock();
    clock.tick();
    float const start = clock.value();

    // The game's loop: each frame takes the shake back off, then applies the
    // offset for the time since the shake began.
    CSineBasedShakePolicy shake;
    shake.setShakeFunctionPeriod(2);
    CApplyShakePolicy apply;
    RecordingCamera camera;
    SCameraShakeData applied{D3DXVECTOR3(0, 0, 0)};
    float largest = 0;
    for (int frame = 0; frame <= 10; ++frame) {
        clock.tick();
        float const t = clock.value() - start;
        // Negating the last offset keeps offset.y equal to the current shake alone instead of a
        // running sum.
        SCameraShakeData undo{-applied.deltaPosition};
        apply.applyToCamera(camera, undo);
        applied = shake.calcDeltaPosition(t);
        apply.applyToCamera(camera, applied);

        // With period 2, the value at t = 0.3 is sin(0.3 pi) * sin(0.6 pi), about 0.809 * 0.951 =
        // 0.77. That is why the largest offset clears 0.7.
        float const expected = std::sin(kPi * t) * std::sin(2 * kPi * t);
        EXPECT_NEAR(camera.offset.y, expected, 1e-4f) << "frame " << frame;
        EXPECT_EQ(camera.offset.x, 0.0f);
        largest = std::max(largest, std::fabs(camera.offset.y));
        platform::testing::advanceTestClock(0.1);
    }
    // Switching the test clock off lets later tests see the real clock.
    platform::testing::useTestClock(false);

    // After one second of shaking the camera is back where it was.
    EXPECT_NEAR(camera.offset.y, 0.0f, 1e-4f);
    EXPECT_GT(largest, 0.7f);
}
