/*
 * Tests CRegion in two forms. A ground form is built from four corners and an up vector. A screen
 * form is built from four screen points and a camera, and covers what the camera sees through that
 * part of the screen. contains and intersects are both checked against objects with bounds. Each
 * case gives a point and the expected answer, and the screen region is checked again after the
 * camera moves and turns.
 */
#include <gtest/gtest.h>

#include "engine/geometry/Bounds.h"
#include "engine/geometry/Camera.h"
#include "engine/geometry/Region.h"

namespace {

struct Case {
    char const * what;
    D3DXVECTOR3 point;
    bool expected;
};

// A 10 x 10 square on the ground from the origin to (10, 0, 10).
CRegion groundSquare() {
    // Corners run round the square from the origin, with +y as the up vector.
    return CRegion(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 10), D3DXVECTOR3(10, 0, 10), D3DXVECTOR3(10, 0, 0),
                   D3DXVECTOR3(0, 1, 0));
}

// The middle half of the screen.
CRegion screenMiddle(CCamera const & camera) {
    // Corners span -0.5 to 0.5 on both screen axes, the middle half of the screen.
    return CRegion(D3DXVECTOR2(-0.5f, -0.5f), D3DXVECTOR2(0.5f, -0.5f), D3DXVECTOR2(0.5f, 0.5f),
                   D3DXVECTOR2(-0.5f, 0.5f), camera);
}

}  // namespace

TEST(Region, GroundRegionContainsObjectsWithinItsEdges) {
    CRegion const region = groundSquare();
    CBounds const bounds;  // radius 1
    Case const cases[] = {
        {"centre", {5, 0, 5}, true},
        {"near a corner", {0.5f, 0, 9.5f}, true},
        {"reaching in over an edge", {-0.5f, 0, 5}, true},
        {"outside an edge", {-3, 0, 5}, false},
        {"outside the far edge", {5, 0, 13}, false},
        {"outside a corner", {13, 0, -3}, false},
    };
    // A centre half a unit outside still counts as contained with radius 1, but a centre three
    // units out does not.
    for (Case const & c : cases) EXPECT_EQ(region.contains(c.point, bounds), c.expected) << c.what;
}

TEST(Region, GroundRegionIntersectsItsRectangleGrownByTheRadius) {
    CRegion const region = groundSquare();
    CBounds const bounds(1, 1, nullptr);
    // The rectangle is grown by the radius on each side to -1..11 with square corners. (11, 0, 11)
    // sits on the grown corner, about 1.41 from the real one, and still intersects. -1.5 and 11.5
    // fall outside.
    Case const cases[] = {
        {"inside", {5, 0, 5}, true},
        {"within the radius of the low corner", {-0.5f, 0, -0.9f}, true},
        {"within the radius of the high corner", {11, 0, 11}, true},
        {"beyond the radius", {-1.5f, 0, 5}, false},
        {"beyond the radius of the high side", {5, 0, 11.5f}, false},
    };
    for (Case const & c : cases) EXPECT_EQ(region.intersects(c.point, bounds), c.expected) << c.what;
}

TEST(Region, ScreenRegionContainsWhatTheCameraSeesThroughIt) {
    CCamera camera;  // at the origin looking along +z
    CRegion const region = screenMiddle(camera);
    CBounds const bounds;
    Case const cases[] = {
        {"straight ahead", {0, 0, 50}, true},
        {"ahead, inside the upper edge", {0, 15, 50}, true},
        {"above the region", {0, 100, 50}, false},
        {"right of the region", {100, 0, 50}, false},
        {"behind the camera", {0, 0, -50}, false},
    };
    for (Case const & c : cases) EXPECT_EQ(region.contains(c.point, bounds), c.expected) << c.what;

    // The region follows the camera's position and turn: a quarter turn
    // about y makes it look along +x.
    D3DXMATRIX turn, move;
    D3DXMatrixRotationY(&turn, D3DX_PI / 2);
    D3DXMatrixTranslation(&move, 100, 0, 0);
    // With row vectors the turn applies first and the move second, so the camera turns in place
    // and then sits at x = 100, looking along +x.
    camera.setCameraMatrix(turn * move);
    CRegion const turned = screenMiddle(camera);
    EXPECT_TRUE(turned.contains(D3DXVECTOR3(150, 0, 0), bounds));
    // (0, 0, 50) is now off to the camera's side and (50, 0, 0) is behind it, so both fall
    // outside.
    EXPECT_FALSE(turned.contains(D3DXVECTOR3(0, 0, 50), bounds));
    EXPECT_FALSE(turned.contains(D3DXVECTOR3(50, 0, 0), bounds));

    // Copy construction and assignment both carry the region over, so each copy answers like its
    // source.
    CRegion copy = region;
    EXPECT_TRUE(copy.contains(D3DXVECTOR3(0, 0, 50), bounds));
    copy = turned;
    EXPECT_TRUE(copy.contains(D3DXVECTOR3(150, 0, 0), bounds));
}
