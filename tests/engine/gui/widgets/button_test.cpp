// Image buttons: the press, release and click machine driven through the
// data context, the images of each state, auto-repeat on the test clock,
// shortcut keys, tooltips, the click sound and the "gui" lines.
#include "support/widget_fixture.h"

#include "engine/gui/widgets/Button.h"
#include "engine/gui/widgets/ToolTip.h"

#include <gtest/gtest.h>

namespace {

using gui::Button;
using gui::Point;
using gui::Rect;
using widgettest::Calls;
using widgettest::WidgetTest;

// Fixture for every test below: button() builds the widget under test and wires it to `clicks`,
// and each test drives it only through the data context's mouse, keyboard and test clock.
class Buttons : public WidgetTest {
protected:
    // The three images are the still, hover and pressed ones, as the drawing test shows. The
    // `clicks` listener is registered first, so any listener a test adds later runs after it. The
    // default rect spans x 20 to 60 and y 20 to 40.
    std::unique_ptr<Button> button(bool autoRepeat = false, Rect const & r = Rect(20, 20, 40, 20)) {
        auto b = std::make_unique<Button>(dc.get(), r, *dc, image("a.dds"), image("b.dds"),
                                          image("default_texture.dds"), true, autoRepeat);
        b->registerOnClickListener(clicks.target());
        return b;
    }
    // Holds the int each click passes, in order.
    Calls clicks;
};

TEST_F(Buttons, MouseSequencesAndWhatTheyClick) {
    // One mouse report: a position and the bits of the buttons held.
    struct Sample {
        Point p;
        int buttons;
    };
    Point const in(30, 25), in2(50, 35), out(100, 100);
    // By the cases, state is 0 outside, 1 hovering and 2 while a press is held. The listener gets
    // the bits of the report that ended the press, not those of the press itself, and a press
    // begun outside gives no click.
    struct Case {
        char const * name;
        std::vector<Sample> samples;
        std::vector<int> clicks;
        int state;
        bool captured;
    } const cases[] = {
        {"press and release inside", {{in, 0}, {in, 1}, {in2, 0}}, {0}, 1, false},
        {"the right button", {{in, 2}, {in, 0}}, {0}, 1, false},
        {"release bits reach the listener", {{in, 1}, {in, 4}}, {4}, 1, false},
        {"still held", {{in, 1}, {out, 1}}, {}, 2, true},
        {"pressed, dragged out, released outside", {{in, 1}, {out, 1}, {out, 0}}, {}, 0, false},
        {"dragged out and back in", {{in, 1}, {out, 1}, {in, 1}, {in, 0}}, {0}, 1, false},
        {"pressed outside, moved in holding", {{out, 1}, {in, 1}, {in, 0}}, {}, 1, false},
        {"hovering", {{in, 0}}, {}, 1, false},
        {"left again", {{in, 0}, {out, 0}}, {}, 0, false},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        clicks.got.clear();
        auto b = button();
        for (Sample const & s : c.samples) mouse(s.p, s.buttons);
        EXPECT_EQ(clicks.got, c.clicks);
        EXPECT_EQ(b->state(), c.state);
        // Only a press still held keeps the mouse captured.
        EXPECT_EQ(dc->getCaptureWindow() == b.get(), c.captured);
        // The button goes before the pointer moves off to (300, 200), so the next case's first
        // report enters its new button from outside.
        b.reset();
        mouse(Point(300, 200));
    }
}

TEST_F(Buttons, StateImageDrawnAndNoneWithoutATexture) {
    auto b = button();
    b->setAlphaBlend(false);
    dc->draw();
    EXPECT_EQ(drawnImages(), std::vector<std::string>{"a.dds"});
    mouse(Point(30, 25));
    dc->draw();
    EXPECT_EQ(drawnImages(), std::vector<std::string>{"b.dds"});
    mouse(Point(30, 25), 1);
    mouse(Point(200, 200), 1);  // held outside: still pressed
    dc->draw();
    EXPECT_EQ(drawnImages(), std::vector<std::string>{"default_texture.dds"});
    // Released outside: no click, and the button is back to its still state.
    mouse(Point(200, 200), 0);

    // With no over image, the hovered button draws nothing at all.
    b->setOverImage(gui::Image());
    mouse(Point(30, 25));
    dc->draw();
    EXPECT_TRUE(drawnImages().empty());  // no fallback to the still image
    b->setVisible(false);
    dc->draw();
    EXPECT_TRUE(drawnImages().empty());

    b->setVisible(true);
    dc->draw();
    // Still hovered with no over image, so the frame is empty.
    std::vector<guitest::GuiDraw> const frame = flushFrame();
    ASSERT_TRUE(frame.empty());
    // Leaving brings the still image back: a single draw with alpha blending off as set above, its
    // first vertex at the rect's left edge 20, and vertex 0 coloured with all bits set.
    mouse(Point(200, 200));
    dc->draw();
    std::vector<guitest::GuiDraw> const still = flushFrame();
    ASSERT_EQ(still.size(), 1u);
    EXPECT_FALSE(still[0].alphaBlend);
    EXPECT_EQ(still[0].vertices[0][0], 20.0f);
    EXPECT_EQ(still[0].colour(0), 0xFFFFFFFFu);
}

TEST_F(Buttons, ClickPlaysTheSoundAndWritesTheLines) {
    auto b = button();
    // Read and dropped so that the lines checked below begin with the hover.
    guiLines();
    mouse(Point(30, 25));
    click(Point(30, 25));
    mouse(Point(200, 200));
    EXPECT_EQ(sounds.played, std::vector<std::string>{"menu_click"});
    std::vector<std::string> const lines = guiLines();
    // Enter, click and leave make at least three lines; others may come between the click and the
    // leave.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "Button.OnMouseEnter");
    EXPECT_EQ(lines[1], "Button.OnClick");
    EXPECT_EQ(lines.back(), "Button.OnMouseLeave");
}

TEST_F(Buttons, AutoRepeatHeldForOneSecond) {
    auto b = button(true);
    std::vector<int> at;
    // Registered after `clicks`, it notes the test clock at each call.
    b->registerOnClickListener(gui::Target1<int>([&](int) { at.push_back(dc->time()); }));
    mouse(Point(30, 25), 2);
    // Pressed at 0 ms, the first repeat comes at 700 and the next at 900; the release at 1000
    // gives the final click before another repeat is due.
    advance(1000);
    mouse(Point(30, 25), 0);
    EXPECT_EQ(at, (std::vector<int>{700, 900, 1000}));
    EXPECT_EQ(clicks.got, (std::vector<int>{2, 2, 0}));  // repeats pass the bits of the press
    std::vector<std::string> const lines = guiLines();
    // Only the two repeats write this line; the click on release does not.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Button.onRepeatEvent"), 2);
    advance(1000);  // released: no more repeats
    EXPECT_EQ(at.size(), 3u);
    // Each repeat plays the click sound as well as the final click, three in all.
    EXPECT_EQ(sounds.played.size(), 3u);
}

TEST_F(Buttons, ReleasedOutsideStopsTheRepeatWithoutAClick) {
    auto b = button(true);
    mouse(Point(30, 25), 1);
    // The repeat at 700 ms has fired.
    advance(750);
    mouse(Point(200, 200), 1);
    // With the clock now at 950, the repeat at 900 fires and gives the second 1.
    advance(200);  // still held outside: the repeat goes on
    // Released outside: the repeat stops and no click with 0 follows.
    mouse(Point(200, 200), 0);
    advance(1000);
    EXPECT_EQ(clicks.got, (std::vector<int>{1, 1}));
}

TEST_F(Buttons, ShortcutClicksWithBitOneAndLeavesTheKeyToOthers) {
    std::vector<std::string> log;
    guitest::RecordingWindow other(dc.get(), "other", log);
    auto b = button();
    b->setShortcut('K');
    EXPECT_EQ(b->getShortcut(), 'K');
    // 'J' is no shortcut and clicks nothing; the recording window logs both keys alike, so the
    // shortcut did not keep 'K' from it.
    dc->processKeyboard('K');
    dc->processKeyboard('J');
    EXPECT_EQ(clicks.got, std::vector<int>{1});
    EXPECT_EQ(std::count(log.begin(), log.end(), "other:10"), 2);
    // Once cleared, a key of 0 clicks nothing.
    b->setShortcut(0);
    dc->processKeyboard(0);
    EXPECT_EQ(clicks.got.size(), 1u);
}

TEST_F(Buttons, TooltipShowsOnEnterAndReleaseAndGoesOnPressAndLeave) {
    // The tooltip is placed with its bottom-right corner at this point, as the checks below show.
    dc->tooltip().setSnapPoint(Point(200, 150));
    auto b = button();
    b->setToolTipText(L"Fire");
    mouse(Point(30, 25));
    gui::ToolTip * shown = dc->tooltip().get();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->visible());  // no delay
    EXPECT_EQ(shown->rect().right(), 200);
    EXPECT_EQ(shown->rect().bottom(), 150);

    // A press removes the tooltip and the release inside brings it back.
    mouse(Point(30, 25), 1);
    EXPECT_EQ(dc->tooltip().get(), nullptr);
    mouse(Point(30, 25), 0);
    EXPECT_NE(dc->tooltip().get(), nullptr);
    // Changing the text while the tooltip shows updates it in place.
    b->setToolTipText(L"Fire at will");
    EXPECT_NE(dc->tooltip().get()->getText().find(L"Fire at will"), std::wstring::npos);
    mouse(Point(200, 200));
    EXPECT_EQ(dc->tooltip().get(), nullptr);

    // An empty text shows no tooltip on hover.
    b->setToolTipText(L"");
    mouse(Point(30, 25));
    EXPECT_EQ(dc->tooltip().get(), nullptr);
}

TEST_F(Buttons, ListenerDestroyingTheButtonStopsTheClick) {
    auto b = button();
    Calls later;
    // Registered after `clicks`, so `clicks` hears the click first and then this listener frees
    // the button.
    b->registerOnClickListener(gui::Target1<int>([&](int) { b.reset(); }));
    b->registerOnClickListener(later.target());
    b->setToolTipText(L"tip");
    click(Point(30, 25));
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(clicks.got.size(), 1u);
    // The click stops at once: the later listener is never called and the capture taken by the
    // press is gone.
    EXPECT_TRUE(later.got.empty());
    EXPECT_EQ(dc->getCaptureWindow(), nullptr);
    // Moving and drawing after the button has gone must not reach it.
    mouse(Point(31, 25));
    dc->draw();
}

TEST_F(Buttons, RepeatingButtonDestroyedByItsListenerWhileTheTimerFires) {
    auto b = button(true);
    b->registerOnClickListener(gui::Target1<int>([&](int) { b.reset(); }));
    mouse(Point(30, 25), 1);
    // The first repeat at 700 ms reaches `clicks` and then this listener, which frees the button;
    // no repeat or click follows.
    advance(800);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(clicks.got.size(), 1u);
    // The release finds no button.
    mouse(Point(30, 25), 0);
}

}  // namespace
