/*
 * Tests the DirectX helper kit: format names from D3DUtil_D3DFormatToString, the bounded
 * copyString, the command-driven DXUtil_Timer, and the CD3DCamera and CD3DArcBall geometry
 * helpers. Before each timer test the platform::testing clock is set to 50 s and TIMER_RESET is
 * sent, so reported times can be checked against known values. Camera and arc-ball results are
 * checked mostly by passing known points and directions through the matrices they return.
 */
#include <gtest/gtest.h>

#include "engine/app/DXUtil.h"
#include "engine/geometry/D3DArcBall.h"
#include "engine/geometry/D3DCamera.h"

#include <windows.h>
#include "platform/testing.h"

#include <cmath>
#include <string>

namespace t = platform::testing;

TEST(FormatNames, KnownFormatsAreNamedWithOrWithoutTheirPrefix) {
    struct Case {
        D3DFORMAT format;
        char const * name;
    };
    static Case const cases[] = {
        {D3DFMT_UNKNOWN, "D3DFMT_UNKNOWN"},     {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8"},
        {D3DFMT_R5G6B5, "D3DFMT_R5G6B5"},       {D3DFMT_A2R10G10B10, "D3DFMT_A2R10G10B10"},
        {D3DFMT_D24S8, "D3DFMT_D24S8"},         {D3DFMT_D16_LOCKABLE, "D3DFMT_D16_LOCKABLE"},
        {D3DFMT_DXT1, "D3DFMT_DXT1"},           {D3DFMT_DXT5, "D3DFMT_DXT5"},
        {D3DFMT_UYVY, "D3DFMT_UYVY"},           {D3DFMT_YUY2, "D3DFMT_YUY2"},
        {D3DFMT_INDEX32, "D3DFMT_INDEX32"},     {D3DFMT_MULTI2_ARGB8, "D3DFMT_MULTI2_ARGB8"},
        {D3DFMT_A32B32G32R32F, "D3DFMT_A32B32G32R32F"}, {D3DFMT_CxV8U8, "D3DFMT_CxV8U8"},
    };
    for (Case const & c : cases) {
        EXPECT_STREQ(D3DUtil_D3DFormatToString(c.format, true), c.name);
        // Adding 7 skips the "D3DFMT_" prefix, so the short form of "D3DFMT_DXT1" is "DXT1".
        EXPECT_STREQ(D3DUtil_D3DFormatToString(c.format, false), c.name + 7);
    }
    // Values with no named format, up to the largest int, give the same text with or without the
    // prefix.
    for (int unknown : {1, 19, 118, 0x7fffffff}) {
        auto format = static_cast<D3DFORMAT>(unknown);
        EXPECT_STREQ(D3DUtil_D3DFormatToString(format, true), "Unknown format");
        EXPECT_STREQ(D3DUtil_D3DFormatToString(format, false), "Unknown format");
    }
}

TEST(CopyString, CopiesAtMostTheCapacityAndAlwaysTerminates) {
    char buffer[8];
    EXPECT_EQ(copyString(buffer, "short", 8), S_OK);
    EXPECT_STREQ(buffer, "short");
    // Capacity 8 keeps seven characters and the terminator, giving "much to"; truncation still
    // counts as S_OK.
    EXPECT_EQ(copyString(buffer, "much too long", 8), S_OK);
    EXPECT_STREQ(buffer, "much to");
    // Capacity 1 leaves room only for the terminator.
    EXPECT_EQ(copyString(buffer, "x", 1), S_OK);
    EXPECT_STREQ(buffer, "");
    // A zero capacity or a null pointer on either side is rejected instead of copied.
    EXPECT_EQ(copyString(buffer, "x", 0), E_INVALIDARG);
    EXPECT_EQ(copyString(nullptr, "x", 8), E_INVALIDARG);
    EXPECT_EQ(copyString(buffer, nullptr, 8), E_INVALIDARG);
}

class Timer : public ::testing::Test {
protected:
    void SetUp() override {
        t::useTestClock(true);
        t::setTestClockSeconds(50);
        // The reset comes after the clock is set, so application time counts from 50 s and starts
        // at zero.
        DXUtil_Timer(TIMER_RESET);
    }
    // Hands the timer back to the real clock for the tests that follow.
    void TearDown() override { t::useTestClock(false); }
};

TEST_F(Timer, ApplicationTimeStandsStillWhileStoppedAndResumesWhereItStopped) {
    t::advanceTestClock(2.0);
    EXPECT_FLOAT_EQ(DXUtil_Timer(TIMER_GETAPPTIME), 2.0f);
    DXUtil_Timer(TIMER_STOP);
    t::advanceTestClock(5.0);
    // Stopped for 5 s, application time stays at 2 while absolute time is 50 + 2 + 5 = 57.
    EXPECT_FLOAT_EQ(DXUtil_Timer(TIMER_GETAPPTIME), 2.0f);
    EXPECT_FLOAT_EQ(DXUtil_Timer(TIMER_GETELAPSEDTIME), 0.0f);
    EXPECT_FLOAT_EQ(DXUtil_Timer(TIMER_GETABSOLUTETIME), 57.0f);
    DXUtil_Timer(TIMER_START);
    t::advanceTestClock(0.5);
    // Restarting resumes from 2, so 0.5 s more gives 2.5 rather than 7.5.
    EXPECT_FLOAT_EQ(DXUtil_Timer(TIMER_GETAPPTIME), 2.5f);
}

TEST_F(Timer, ElapsedTimeCountsFromTheLastAsk) {
    t::advanceTestClock(0.25);
    EXPECT_FLOAT_EQ(DXUtil_Timer(TIMER_GETELAPSEDTIME), 0.25f);
    // Each ask restarts the elapsed count, so an immediate second ask reads zero.
    EXPECT_FLOAT_EQ(DXUtil_Timer(TIMER_GETELAPSEDTIME), 0.0f);
    t::advanceTestClock(1.0);
    EXPECT_FLOAT_EQ(DXUtil_Timer(TIMER_GETELAPSEDTIME), 1.0f);
}

TEST_F(Timer, AdvanceStepsOnlyAStoppedTimerByATenth) {
    t::advanceTestClock(1.0);
    DXUtil_Timer(TIMER_ADVANCE);
    // Advancing a running timer does nothing: still 1.0 s after 1 s of clock.
    EXPECT_FLOAT_EQ(DXUtil_Timer(TIMER_GETAPPTIME), 1.0f);
    DXUtil_Timer(TIMER_STOP);
    DXUtil_Timer(TIMER_ADVANCE);
    // Each advance of a stopped timer adds 0.1 s; the float sums only match to about 1e-5.
    EXPECT_NEAR(DXUtil_Timer(TIMER_GETAPPTIME), 1.1f, 1e-5);
    DXUtil_Timer(TIMER_ADVANCE);
    EXPECT_NEAR(DXUtil_Timer(TIMER_GETAPPTIME), 1.2f, 1e-5);
    // Starting again keeps the steps: the scene went on by 0.2 s.
    DXUtil_Timer(TIMER_START);
    t::advanceTestClock(1.0);
    EXPECT_NEAR(DXUtil_Timer(TIMER_GETAPPTIME), 2.2f, 1e-5);
}

TEST_F(Timer, CommandsAnswerZeroAndUnknownOnesMinusOne) {
    EXPECT_EQ(DXUtil_Timer(TIMER_STOP), 0.0f);
    EXPECT_EQ(DXUtil_Timer(TIMER_START), 0.0f);
    // 7 is outside the known commands and yields -1.
    EXPECT_EQ(DXUtil_Timer(static_cast<TIMER_COMMAND>(7)), -1.0f);
}

namespace {

// Compares all sixteen entries within 1e-5 and names the failing row and column.
void expectMatrixNear(D3DXMATRIX const & actual, D3DXMATRIX const & expected) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-5) << r << "," << c;
}

// Applies only the rotation and scale part of the matrix and ignores its translation row.
D3DXVECTOR3 transformNormal(D3DXVECTOR3 const & v, D3DXMATRIX const * m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &v, m);
    return out;
}

}  // namespace

TEST(Camera, DefaultsLookDownZFromTheOrigin) {
    CD3DCamera camera;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // A default camera's view is the identity, so its eye sits at the origin.
    expectMatrixNear(camera.GetViewMatrix(), identity);
    expectMatrixNear(camera.GetBillboardMatrix(), identity);
    EXPECT_FLOAT_EQ(camera.GetFOV(), D3DX_PI / 4);
    EXPECT_FLOAT_EQ(camera.GetAspect(), 1.0f);
    EXPECT_FLOAT_EQ(camera.GetNearPlane(), 1.0f);
    EXPECT_FLOAT_EQ(camera.GetFarPlane(), 1000.0f);
}

TEST(Camera, ViewBillboardAndProjectionFollowTheirParameters) {
    CD3DCamera camera;
    camera.SetViewParams(D3DXVECTOR3(10, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0));
    // Looking from (10,0,0) at the origin gives the unit direction (-1,0,0).
    EXPECT_EQ(camera.GetViewDir(), D3DXVECTOR3(-1, 0, 0));
    // The cross vector is the view direction times up: (-1,0,0) × (0,1,0) = (0,0,-1).
    EXPECT_EQ(camera.GetCross(), D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(camera.GetEyePt(), D3DXVECTOR3(10, 0, 0));

    // The eye lies at the view's origin and the look-at point straight ahead.
    D3DXVECTOR3 eye, at;
    D3DXVECTOR3 const eyeWorld(10, 0, 0), atWorld(0, 0, 0);
    D3DXMATRIX const view = camera.GetViewMatrix();
    D3DXVec3TransformCoord(&eye, &eyeWorld, &view);
    D3DXVec3TransformCoord(&at, &atWorld, &view);
    EXPECT_NEAR(D3DXVec3Length(&eye), 0.0f, 1e-5);
    // Left-handed view space puts the point 10 units ahead at z = 10.
    EXPECT_NEAR(at.z, 10.0f, 1e-5);

    // The billboard turns a quad facing -z towards the eye, without moving it.
    D3DXMATRIX const billboard = camera.GetBillboardMatrix();
    D3DXVECTOR3 const facing = transformNormal(D3DXVECTOR3(0, 0, -1), &billboard);
    // The quad's -z normal ends on +x, pointing from the origin towards the eye at x = 10.
    EXPECT_NEAR(facing.x, 1.0f, 1e-5);
    // The billboard only rotates; its translation row stays zero.
    EXPECT_EQ(billboard._41, 0.0f);
    EXPECT_EQ(billboard._42, 0.0f);
    EXPECT_EQ(billboard._43, 0.0f);

    camera.SetProjParams(D3DX_PI / 2, 2.0f, 0.5f, 100.0f);
    D3DXMATRIX expected;
    D3DXMatrixPerspectiveFovLH(&expected, D3DX_PI / 2, 2.0f, 0.5f, 100.0f);
    expectMatrixNear(camera.GetProjMatrix(), expected);
    // With a 90 degree field of view the y scale is cot(45°) = 1, and dividing by aspect 2 gives
    // _11 = 0.5.
    EXPECT_NEAR(camera.GetProjMatrix()._11, 0.5f, 1e-5);
    // A left-handed perspective matrix has 1 in _34, which copies view z into w.
    EXPECT_FLOAT_EQ(camera.GetProjMatrix()._34, 1.0f);
}

TEST(ArcBall, ADragToOutsideTheBallRotatesToItsRim) {
    for (bool rightHanded : {false, true}) {
        SCOPED_TRACE(rightHanded);
        CD3DArcBall ball;
        ball.SetWindow(200, 200, 1.0f);
        ball.SetRightHanded(rightHanded);
        // The press lands at (100,100), the middle of the 200 by 200 window, and is handled, so
        // TRUE comes back.
        EXPECT_EQ(ball.HandleMouseMessages(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(100, 100)), TRUE);
        EXPECT_TRUE(ball.IsBeingDragged());
        // Pixel 1000 lies far outside the ball, so the drag ends on its rim towards +x and gives a
        // quarter turn about y.
        ball.HandleMouseMessages(nullptr, WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(1000, 100));
        D3DXVECTOR3 const front = transformNormal(D3DXVECTOR3(0, 0, 1), ball.GetRotationMatrix());
        // The handedness flag flips the turn: +z goes to -x when left-handed and to +x when
        // right-handed.
        EXPECT_NEAR(front.x, rightHanded ? 1.0f : -1.0f, 1e-5);
        EXPECT_NEAR(front.z, 0.0f, 1e-5);
        // For the first drag the change since the press equals the whole rotation.
        expectMatrixNear(*ball.GetRotationDeltaMatrix(), *ball.GetRotationMatrix());
        ball.HandleMouseMessages(nullptr, WM_LBUTTONUP, 0, MAKELONG(1000, 100));
        EXPECT_FALSE(ball.IsBeingDragged());
    }
}

TEST(ArcBall, ASecondDragContinuesFromTheFirst) {
    CD3DArcBall ball;
    ball.SetWindow(200, 200, 1.0f);
    for (int drag = 0; drag < 2; ++drag) {
        ball.HandleMouseMessages(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(100, 100));
        ball.HandleMouseMessages(nullptr, WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(1000, 100));
        ball.HandleMouseMessages(nullptr, WM_LBUTTONUP, 0, MAKELONG(1000, 100));
    }
    // Two quarter turns about y.
    D3DXVECTOR3 const front = transformNormal(D3DXVECTOR3(0, 0, 1), ball.GetRotationMatrix());
    // Each drag adds its quarter turn on top of the last, so +z ends at -z after two.
    EXPECT_NEAR(front.z, -1.0f, 1e-5);
}

TEST(ArcBall, RightAndMiddleDragsTranslate) {
    CD3DArcBall ball;
    ball.SetWindow(200, 100, 1.0f);
    ball.HandleMouseMessages(nullptr, WM_RBUTTONDOWN, MK_RBUTTON, MAKELONG(50, 50));
    // Moving 10 px right and 10 px up in a 200 by 100 window shifts the translation by +0.1 in x
    // and +0.2 in y.
    ball.HandleMouseMessages(nullptr, WM_MOUSEMOVE, MK_RBUTTON, MAKELONG(60, 40));
    D3DXMATRIX const * moved = ball.GetTranslationMatrix();
    EXPECT_NEAR(moved->_41, 0.1f, 1e-6);
    EXPECT_NEAR(moved->_42, 0.2f, 1e-6);
    EXPECT_NEAR(moved->_43, 0.0f, 1e-6);

    // With radius 2, a middle-button move of 10 px up shifts z by +1.0 and keeps the earlier x
    // step in the total.
    ball.SetRadius(2.0f);
    ball.HandleMouseMessages(nullptr, WM_MBUTTONDOWN, MK_MBUTTON, MAKELONG(60, 40));
    ball.HandleMouseMessages(nullptr, WM_MOUSEMOVE, MK_MBUTTON, MAKELONG(60, 30));
    EXPECT_NEAR(ball.GetTranslationDeltaMatrix()->_43, 1.0f, 1e-6);
    EXPECT_NEAR(ball.GetTranslationMatrix()->_43, 1.0f, 1e-6);
    EXPECT_NEAR(ball.GetTranslationMatrix()->_41, 0.1f, 1e-6);
}

TEST(ArcBall, MessagesBeforeSetWindowGiveFiniteMatricesAndIgnoredOnesChangeNothing) {
    CD3DArcBall ball;
    EXPECT_FALSE(ball.IsBeingDragged());
    // Only finiteness is checked here, for drags made before any window size was given.
    ball.HandleMouseMessages(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(3, 4));
    ball.HandleMouseMessages(nullptr, WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(40, 90));
    ball.HandleMouseMessages(nullptr, WM_MOUSEMOVE, MK_RBUTTON, MAKELONG(10, 10));
    for (D3DXMATRIX const * m : {ball.GetRotationMatrix(), ball.GetTranslationMatrix()})
        for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite((&m->_11)[i]));

    CD3DArcBall quiet;
    // A fifth argument of true makes the ball refuse the press: it returns FALSE and no drag
    // starts.
    EXPECT_EQ(quiet.HandleMouseMessages(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(3, 4), true), FALSE);
    EXPECT_FALSE(quiet.IsBeingDragged());
    // Messages that are not mouse messages go unhandled and return FALSE.
    EXPECT_EQ(quiet.HandleMouseMessages(nullptr, WM_KEYDOWN, 0, 0), FALSE);
}
