/*
 * Checks CCamera: its default perspective, and how setting the camera matrix rebuilds the view
 * (its inverse) and the view-projection (view times projection). It covers perspective and sheared
 * projections and the screen rays each leaves, the six frustum planes, copying, and the virtual
 * Lua hook. setProjectionParams refreshes the view-projection at once, while setProjectionParams2
 * leaves it unchanged until the next camera-matrix set. A screen coordinate of 1 maps to the
 * projection's half-width or half-height at depth 1, with y running downward, and rays turn with
 * the camera but ignore its position.
 */
#include <gtest/gtest.h>

#include "engine/geometry/Camera.h"
#include "engine/lua/LuaConfig.h"
#include "engine/lua/LuaUtils.h"
#include "support/near.h"

#include <algorithm>
#include <cmath>

using d3dx_test::near;

namespace {

D3DXMATRIX turnedAndMoved() {
    D3DXMATRIX turn, move;
    D3DXMatrixRotationYawPitchRoll(&turn, 0.7f, -0.2f, 0.1f);
    D3DXMatrixTranslation(&move, 10, 20, -30);
    // With D3DX row vectors, turn then move; the translation row (10, 20, -30) is what getPosition
    // reports.
    return turn * move;
}

D3DXMATRIX inverseOf(D3DXMATRIX const & m) {
    D3DXMATRIX inverse;
    D3DXMatrixInverse(&inverse, nullptr, &m);
    return inverse;
}

}  // namespace

TEST(Camera, FreshCameraLooksAlongZWithTheDefaultPerspective) {
    CCamera const camera;
    // 1.5707964 is π/2 in float; the aspect is 1.3, near 10 and far 1000.
    EXPECT_FLOAT_EQ(camera.getFOV(), 1.5707964f);
    EXPECT_FLOAT_EQ(camera.getAspect(), 1.3f);
    EXPECT_FLOAT_EQ(camera.getZNear(), 10.0f);
    EXPECT_FLOAT_EQ(camera.getZFar(), 1000.0f);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&camera.getCameraMatrix()));
    EXPECT_TRUE(D3DXMatrixIsIdentity(&camera.getViewMatrix()));
    EXPECT_EQ(camera.getPosition(), D3DXVECTOR3(0, 0, 0));

    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 1.5707964f, 1.3f, 10.0f, 1000.0f);
    EXPECT_EQ(camera.getProjectionMatrix(), projection);
    EXPECT_TRUE(near(camera.getViewProjectionMatrix(), projection));
    // Ray extents: half-width 1.3 and half-height 1 at distance 1.
    EXPECT_TRUE(near(camera.getCameraRay(1, 1), D3DXVECTOR3(1.3f, -1, 1), 1e-6f));
}

TEST(Camera, SettingTheCameraMatrixRefreshesViewAndViewProjection) {
    CCamera camera;
    D3DXMATRIX const world = turnedAndMoved();
    camera.setCameraMatrix(world);
    EXPECT_EQ(camera.getCameraMatrix(), world);
    EXPECT_TRUE(near(camera.getViewMatrix(), inverseOf(world)));
    EXPECT_TRUE(near(camera.getViewProjectionMatrix(), inverseOf(world) * camera.getProjectionMatrix()));
    EXPECT_EQ(camera.getPosition(), D3DXVECTOR3(10, 20, -30));

    D3DXMATRIX object;
    D3DXMatrixTranslation(&object, 1, 2, 3);
    EXPECT_TRUE(near(camera.getWorldViewMatrix(object), object * camera.getViewMatrix()));

    // The argument order (fov, aspect, near, far) matches D3DXMatrixPerspectiveFovLH, as the
    // comparison below shows.
    camera.setProjectionParams(1.0f, 2.0f, 1.0f, 50.0f);
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 2.0f, 1.0f, 50.0f);
    EXPECT_EQ(camera.getProjectionMatrix(), projection);
    EXPECT_TRUE(near(camera.getViewProjectionMatrix(), inverseOf(world) * projection));
    EXPECT_FLOAT_EQ(camera.getAspect(), 2.0f);
    // Half-height is tan(fov / 2) = tan(0.5) and half-width is aspect × that; screen y = -1 gives
    // +tan(0.5) because y runs downward.
    EXPECT_TRUE(near(camera.getCameraRay(1, -1), D3DXVECTOR3(2 * std::tan(0.5f), std::tan(0.5f), 1), 1e-6f));
}

TEST(Camera, StoredPositionDoesNotMoveTheCamera) {
    CCamera camera;
    camera.setPosition(D3DXVECTOR3(5, 6, 7));
    camera.setPlainUpdate(true);
    // setPosition only stores a value: the camera matrix, and therefore the position read back,
    // stays at the origin.
    EXPECT_EQ(camera.getPosition(), D3DXVECTOR3(0, 0, 0));
    EXPECT_TRUE(D3DXMatrixIsIdentity(&camera.getViewMatrix()));

    camera.setViewportExtent(D3DXVECTOR2(640, 480));
    EXPECT_EQ(camera.getViewportExtent(), D3DXVECTOR2(640, 480));
    camera.update(CFrameTime());  // does nothing of itself
    EXPECT_TRUE(D3DXMatrixIsIdentity(&camera.getViewMatrix()));
}

TEST(Camera, ProjectionMatrixKeepsTheRayExtents) {
    CCamera camera;
    D3DXVECTOR3 const before = camera.getCameraRay(0.5f, 0.5f);
    D3DXMATRIX ortho;
    D3DXMatrixOrthoLH(&ortho, 100, 50, 1, 10);
    // Setting the matrix directly leaves the stored field of view and the ray extents as they
    // were.
    camera.setProjectionMatrix(ortho);
    EXPECT_EQ(camera.getProjectionMatrix(), ortho);
    EXPECT_TRUE(near(camera.getViewProjectionMatrix(), ortho));
    EXPECT_EQ(camera.getCameraRay(0.5f, 0.5f), before);
    EXPECT_FLOAT_EQ(camera.getFOV(), 1.5707964f);
}

TEST(Camera, ShearedProjectionLeavesTheViewProjectionUntilTheNextChange) {
    CCamera camera;
    D3DXMATRIX const oldViewProjection = camera.getViewProjectionMatrix();
    // The fifth and sixth values shear x and y per unit of depth: 0.5 × 21 = 10.5 and -0.25 × 21 =
    // -5.25, as traced below. The FOV reads 0 afterwards, and the aspect is 200 / 100 = 2.
    camera.setProjectionParams2(200, 100, 1, 101, 0.5f, -0.25f, 0, 0);
    EXPECT_FLOAT_EQ(camera.getFOV(), 0.0f);
    EXPECT_FLOAT_EQ(camera.getAspect(), 2.0f);
    EXPECT_FLOAT_EQ(camera.getZNear(), 1.0f);
    EXPECT_FLOAT_EQ(camera.getZFar(), 101.0f);
    EXPECT_EQ(camera.getViewProjectionMatrix(), oldViewProjection);

    // Depth shears x and y: a point 21 deep lands where an unsheared one at
    // (10.5, -5.25) would.
    D3DXMATRIX ortho;
    D3DXMatrixOrthoLH(&ortho, 200, 100, 1, 101);
    EXPECT_TRUE(near(d3dx_test::transformCoord(D3DXVECTOR3(0, 0, 21), camera.getProjectionMatrix()),
                     d3dx_test::transformCoord(D3DXVECTOR3(10.5f, -5.25f, 21), ortho)));
    // Rays now span the box: half-width 100, half-height 50.
    EXPECT_TRUE(near(camera.getCameraRay(1, 1), D3DXVECTOR3(100, -50, 1), 1e-4f));

    // Setting the same camera matrix again is the change that rebuilds the view-projection; the
    // view is still identity, so the result equals the projection.
    camera.setCameraMatrix(camera.getCameraMatrix());
    EXPECT_TRUE(near(camera.getViewProjectionMatrix(), camera.getProjectionMatrix()));
}

TEST(Camera, ShearedProjectionWithAPerspectiveTerm) {
    CCamera camera;
    camera.setProjectionParams2(200, 100, 1, 101, 0, 0, 0.01f, 0);
    // w = 1 + 0.01 x: points further right shrink towards the centre.
    D3DXMATRIX ortho;
    D3DXMatrixOrthoLH(&ortho, 200, 100, 1, 101);
    D3DXVECTOR3 const p(50, 20, 11);
    // At x = 50, w = 1 + 0.01 × 50 = 1.5, so x and y come out divided by 1.5 compared with the
    // plain orthographic projection.
    D3DXVECTOR3 const flat = d3dx_test::transformCoord(p, ortho);
    D3DXVECTOR3 const projected = d3dx_test::transformCoord(p, camera.getProjectionMatrix());
    EXPECT_NEAR(projected.x, flat.x / 1.5f, 1e-6f);
    EXPECT_NEAR(projected.y, flat.y / 1.5f, 1e-6f);
}

TEST(Camera, WorldRaysTurnWithTheCameraButDoNotMove) {
    CCamera camera;
    D3DXMATRIX turn, move;
    D3DXMatrixRotationY(&turn, D3DX_PI / 2);
    D3DXMatrixTranslation(&move, 100, 200, 300);
    // A quarter turn about y sends camera z to world +x and camera x to world -z; the move to
    // (100, 200, 300) does not show in the rays.
    camera.setCameraMatrix(turn * move);
    // Screen y runs downwards.
    struct Case {
        float x, y;
        D3DXVECTOR3 camera, world;
    } const cases[] = {
        {0, 0, {0, 0, 1}, {1, 0, 0}},
        {1, 0, {1.3f, 0, 1}, {1, 0, -1.3f}},
        {0, 1, {0, -1, 1}, {1, -1, 0}},
        {-0.5f, -0.5f, {-0.65f, 0.5f, 1}, {1, 0.5f, 0.65f}},
    };
    for (Case const & c : cases) {
        EXPECT_TRUE(near(camera.getCameraRay(c.x, c.y), c.camera, 1e-6f)) << c.x << ", " << c.y;
        // For (1, 0), the camera ray (1.3, 0, 1) turns to world (1, 0, -1.3).
        EXPECT_TRUE(near(camera.getWorldRay(c.x, c.y), c.world, 1e-5f)) << c.x << ", " << c.y;
    }
}

TEST(Camera, FrustumPlanesOfTheDefaultCamera) {
    CCamera const camera;
    // 1 / 1.3 is the projection's x scale; y scale 1.
    float const xs = 1.0f / 1.3f;
    // q is far / (far − near). The near row, qz − 10q, is 0 at z = 10; the far row, (1 − q)z +
    // 10q, is 0 at z = 10q / (q − 1) = 1000.
    float const q = 1000.0f / 990.0f;
    D3DXPLANE const raw[6] = {
        {xs, 0, 1, 0}, {-xs, 0, 1, 0}, {0, -1, 1, 0}, {0, 1, 1, 0}, {0, 0, q, -10 * q}, {0, 0, 1 - q, 10 * q},
    };
    D3DXPLANE planes[6];
    // The planes are unnormalised first, in the order left, right, top, bottom, near, far, with
    // inside on the positive side.
    camera.getPlanes(planes, false);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(near(planes[i], raw[i], 1e-4f)) << "plane " << i;

    // Dividing each plane by its normal's length puts the near plane at (0, 0, 1, -10) and the far
    // plane at (0, 0, -1, 1000).
    float const side = std::sqrt(xs * xs + 1);
    float const up = std::sqrt(2.0f);
    D3DXPLANE const normalised[6] = {
        {xs / side, 0, 1 / side, 0}, {-xs / side, 0, 1 / side, 0}, {0, -1 / up, 1 / up, 0},
        {0, 1 / up, 1 / up, 0},      {0, 0, 1, -10},                {0, 0, -1, 1000},
    };
    camera.getPlanes(planes, true);
    for (int i = 0; i < 6; ++i) {
        // The far plane's distance carries the rounding of 1 - far / (far - near).
        float const tolerance = 1e-5f * std::max(1.0f, std::fabs(normalised[i].d));
        EXPECT_TRUE(near(planes[i], normalised[i], tolerance)) << "plane " << i;
        EXPECT_NEAR(std::sqrt(planes[i].a * planes[i].a + planes[i].b * planes[i].b + planes[i].c * planes[i].c),
                    1.0f, 1e-6f);
    }
}

TEST(Camera, FrustumPlanesFollowTheCamera) {
    CCamera camera;
    D3DXMATRIX const world = turnedAndMoved();
    camera.setCameraMatrix(world);
    D3DXPLANE planes[6];
    camera.getPlanes(planes, true);
    auto insideAll = [&planes](D3DXVECTOR3 const & p) {
        for (D3DXPLANE const & plane : planes)
            if (D3DXPlaneDotCoord(&plane, &p) < 0) return false;
        return true;
    };
    auto inView = [&world](float x, float y, float z) {
        return d3dx_test::transformCoord(D3DXVECTOR3(x, y, z), world);
    };
    // At depth 200 the half width is 1.3 × 200 = 260, so (100, -50) lies inside, while x = 300 at
    // 200 lies outside.
    EXPECT_TRUE(insideAll(inView(0, 0, 500)));
    EXPECT_TRUE(insideAll(inView(100, -50, 200)));
    EXPECT_FALSE(insideAll(inView(0, 0, 5)));     // before the near plane
    EXPECT_FALSE(insideAll(inView(0, 0, 1500)));  // beyond the far plane
    EXPECT_FALSE(insideAll(inView(300, 0, 200)));
    EXPECT_FALSE(insideAll(inView(0, 0, -500)));
}

TEST(Camera, CopiesCarryEveryParameter) {
    CCamera camera;
    camera.setCameraMatrix(turnedAndMoved());
    camera.setProjectionParams2(20, 10, 1, 50, 0.1f, 0.2f, 0, 0);
    camera.setViewportExtent(D3DXVECTOR2(800, 600));

    CCamera copy(camera);
    CCamera assigned;
    assigned = camera;
    for (CCamera const * c : {&copy, &assigned}) {
        EXPECT_EQ(c->getCameraMatrix(), camera.getCameraMatrix());
        EXPECT_EQ(c->getProjectionMatrix(), camera.getProjectionMatrix());
        EXPECT_EQ(c->getViewMatrix(), camera.getViewMatrix());
        EXPECT_EQ(c->getViewProjectionMatrix(), camera.getViewProjectionMatrix());
        EXPECT_EQ(c->getCameraRay(1, 1), camera.getCameraRay(1, 1));
        // Copies keep the FOV of 0 and the aspect of 20 / 10 = 2 left by setProjectionParams2,
        // rather than the defaults.
        EXPECT_EQ(c->getFOV(), 0.0f);
        EXPECT_EQ(c->getAspect(), 2.0f);
        EXPECT_EQ(c->getViewportExtent(), D3DXVECTOR2(800, 600));
    }
}

namespace {

// A game camera that keeps its field of view in a Lua table through the
// camera's hook; the base camera's hook keeps nothing.
class SavedCamera : public CCamera {
public:
    // The base runs first; on save, the FOV is written under "fov", and on load it is read back
    // through setProjectionParams, keeping the aspect and both planes.
    void lua_serialize(luabind::object & table, bool save) override {
        CCamera::lua_serialize(table, save);
        if (save)
            table["fov"] = getFOV();
        else
            setProjectionParams(luabind::object_cast<float>(table["fov"]), getAspect(), getZNear(), getZFar());
    }
};

}  // namespace

TEST(Camera, LuaHookIsAVirtualThatKeepsNothingInTheBase) {
    lua_State * const state = CLuaConfig::createInstance()->getState();
    luabind::object table = luabind::newtable(state);
    CCamera plain;
    // Calling through a CCamera reference shows that the hook is dispatched virtually; the base
    // writes nothing, so the table stays empty.
    static_cast<CCamera &>(plain).lua_serialize(table, true);
    plain.lua_serialize(table, false);
    EXPECT_TRUE(utils::isTableEmpty(table));
    // Loading from the empty table leaves the default FOV.
    EXPECT_FLOAT_EQ(plain.getFOV(), 1.5707964f);

    SavedCamera saved;
    saved.setProjectionParams(0.8f, 1.0f, 1.0f, 100.0f);
    static_cast<CCamera &>(saved).lua_serialize(table, true);
    SavedCamera restored;
    // Through the base reference, the override reads back the 0.8 that the other camera saved.
    static_cast<CCamera &>(restored).lua_serialize(table, false);
    EXPECT_FLOAT_EQ(restored.getFOV(), 0.8f);
}
