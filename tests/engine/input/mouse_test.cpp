/*
 * Checks how CMouse turns window mouse messages into positions normalised over a region, button
 * states and wheel totals, and what it reports to the fixture's mouseListener. Messages reach it
 * either straight through onMsgProc or as injected platform events that pump() dispatches in
 * order. A pixel x over width w maps to 2x/w - 1, and y maps the same way over the height, so y
 * grows downward: with an 800 by 600 region, pixel (800, 150) gives (1, -0.5). The listener keeps
 * one record per reported move, button change or wheel change.
 */
#include "input_fixture.h"

using MouseInput = InputTest;

// A CMouse of its own, outside the fixture and with no window; pixel (0, 0) must map to -1 on both
// axes whatever the default region is.
TEST_F(MouseInput, WithTheDefaultRegionTheTopLeftPixelIsMinusOne) {
    CMouse plain;
    plain.onMsgProc(nullptr, WM_MOUSEMOVE, 0, MAKELPARAM(0, 0));
    EXPECT_EQ(plain.getMouseX(), -1.0f);
    EXPECT_EQ(plain.getMouseY(), -1.0f);
}

TEST_F(MouseInput, PositionsAreNormalisedOverTheRegion) {
    mouse.setRegion(800, 600);
    platform::testing::injectMouseMove(window, 400, 300);
    platform::testing::injectMouseMove(window, 800, 150);
    // pump() dispatches both queued moves in order, and only the second changes the position.
    pump();
    EXPECT_EQ(mouse.getMouseX(), 1.0f);
    EXPECT_EQ(mouse.getMouseY(), -0.5f);
    EXPECT_EQ(mouse.getMouseScreenX(), 800);
    EXPECT_EQ(mouse.getMouseScreenY(), 150);
    // The first move leaves the position at the centre, where it started: no event.
    ASSERT_EQ(mouseListener.moves.size(), 1u);
    // The record holds the previous position (0, 0) followed by the new one (1, -0.5).
    EXPECT_EQ(mouseListener.moves[0], std::vector<float>({0.0f, 0.0f, 1.0f, -0.5f}));
    D3DXVECTOR2 centre = mouse.convertFromScreenCoords(D3DXVECTOR2(400, 300));
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_EQ(centre.y, 0.0f);
    D3DXVECTOR2 corner = mouse.convertFromScreenCoords(D3DXVECTOR2(0, 600));
    EXPECT_EQ(corner.x, -1.0f);
    EXPECT_EQ(corner.y, 1.0f);
}

TEST_F(MouseInput, ACapturedMouseLeftOfTheWindowHasNegativeCoordinates) {
    mouse.setRegion(800, 600);
    // With capture the window keeps receiving moves outside its client area, so the packed pixel
    // words must come back as signed values.
    SetCapture(window);
    platform::testing::injectMouseMove(window, -8, -30);
    pump();
    EXPECT_EQ(mouse.getMouseScreenX(), -8);
    EXPECT_EQ(mouse.getMouseScreenY(), -30);
    // 2 * -8 / 800 - 1 = -1.02 and 2 * -30 / 600 - 1 = -1.1; neither is exact in float, hence
    // FLOAT_EQ.
    EXPECT_FLOAT_EQ(mouse.getMouseX(), -1.02f);
    EXPECT_FLOAT_EQ(mouse.getMouseY(), -1.1f);
}

TEST_F(MouseInput, ButtonsAreReportedWhenTheyChange) {
    using platform::testing::MouseButton;
    platform::testing::injectMouseButton(window, MouseButton::Left, true, 0, 0);
    platform::testing::injectMouseButton(window, MouseButton::Right, true, 0, 0);
    platform::testing::injectMouseButton(window, MouseButton::Left, false, 0, 0);
    platform::testing::injectMouseButton(window, MouseButton::Middle, true, 0, 0);
    pump();
    EXPECT_EQ(mouseListener.events, std::vector<std::string>({"left down", "right down", "left up", "middle down"}));
    EXPECT_FALSE(mouse.isMouseLPressed());
    EXPECT_TRUE(mouse.isMouseRPressed());
    EXPECT_TRUE(mouse.isMouseMPressed());

    // A move that only changes a button reports the button and no move; the
    // same state again reports nothing.
    mouseListener.events.clear();
    // With a 2 by 2 region, 2 * 1 / 2 - 1 = 0 on both axes, so this move leaves the position where
    // it was.
    mouse.setRegion(2, 2);  // pixel (1, 1) is the centre, where the mouse is
    // The flags on a move set the buttons: left goes from up to down, middle is missing from the
    // flags and so goes up, and right is unchanged.
    mouse.onMsgProc(window, WM_MOUSEMOVE, MK_RBUTTON | MK_LBUTTON, MAKELPARAM(1, 1));
    // Left is already down, so neither this message nor the double click below adds an event.
    mouse.onMsgProc(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    mouse.onMsgProc(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(1, 1));
    EXPECT_EQ(mouseListener.events, std::vector<std::string>({"left down", "middle up"}));
}

TEST_F(MouseInput, WheelNotchesAndPartsOfNotchesAddUp) {
    struct Step {
        int delta;
        float wheel;
        bool reported;
    };
    Step const steps[] = {
        {120, 1.0f, true},           {-120, 0.0f, true},          {-240, -2.0f, true}, {0, -2.0f, false},
        {40, -2.0f + 1.0f / 3, true}, {40, -2.0f + 2.0f / 3, true}, {40, -1.0f, true},
    };
    // Each reading pairs the previous total with the new one, counted in notches of 120 units; the
    // zero delta leaves -2 and is not reported.
    size_t reports = 0;
    for (Step const & s : steps) {
        platform::testing::injectMouseWheel(window, s.delta, 10, 10);
        pump();
        if (s.reported) ++reports;
        // ASSERT stops the step before back() could read a reading that is not there.
        ASSERT_EQ(mouseListener.wheels.size(), reports) << s.delta;
        EXPECT_FLOAT_EQ(mouseListener.wheels.back()[1], s.wheel) << s.delta;
    }
    EXPECT_EQ(mouseListener.wheels.back()[1], -1.0f);  // three thirds make exactly one notch
    EXPECT_FLOAT_EQ(mouseListener.wheels.back()[0], -2.0f + 2.0f / 3);
}
