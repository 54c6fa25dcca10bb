/*
 * Checks that a camera pushes its view and projection matrices to a device only when asked, by
 * reading the SetTransform calls recorded in the current frame's log. The test places the camera
 * with a translation and calls setDeviceTransforms three times: with both flags, with only the
 * second, and with neither. It clears the log between calls so that each count covers a single
 * call.
 */
#include <gtest/gtest.h>

#include "engine/geometry/Camera.h"
#include "support/device_fixture.h"

#include <vector>

namespace t = platform::testing::d3d9;

namespace {

using CameraOnADevice = d3dtest::DeviceTest;

// Copies the 16 floats in memory order starting at _11, row by row, so they can be compared with
// the values the log recorded for a call.
std::vector<float> floatsOf(D3DXMATRIX const & m) { return std::vector<float>(&m._11, &m._11 + 16); }

}  // namespace

TEST_F(CameraOnADevice, SetsOnlyTheTransformsAskedFor) {
    CCamera camera;
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 1, 2, 3);
    camera.setCameraMatrix(world);

    // The first flag selects the view transform and the second the projection; when both are set,
    // view is sent before projection.
    camera.setDeviceTransforms(*device, true, true);
    std::vector<t::CallRecord const *> calls = t::currentFrame().find(t::Op::SetTransform);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]->args, std::vector<int64_t>{D3DTS_VIEW});
    EXPECT_EQ(calls[0]->values, floatsOf(camera.getViewMatrix()));
    EXPECT_EQ(calls[1]->args, std::vector<int64_t>{D3DTS_PROJECTION});
    EXPECT_EQ(calls[1]->values, floatsOf(camera.getProjectionMatrix()));

    // Without the clear, the two calls above would still be found and the count would be three.
    t::clearFrameLog();
    camera.setDeviceTransforms(*device, false, true);
    calls = t::currentFrame().find(t::Op::SetTransform);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]->args, std::vector<int64_t>{D3DTS_PROJECTION});

    t::clearFrameLog();
    camera.setDeviceTransforms(*device, false, false);
    EXPECT_EQ(t::currentFrame().count(t::Op::SetTransform), 0u);
}
