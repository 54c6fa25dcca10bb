// Scroll bars and grid windows: values and their listeners, the pointer and
// the buttons, the slider, and a table kept in step with its bars.
#include "support/container_fixture.h"

#include "engine/gui/widgets/ButtonAdvanced.h"
#include "engine/gui/widgets/GridWindow.h"
#include "engine/gui/widgets/ImageRectangle.h"
#include "engine/gui/widgets/ScrollBar.h"
#include "engine/gui/widgets/TableWindow.h"

#include <gtest/gtest.h>

namespace {

using gui::Point;
using gui::Rect;
using guitest::ContainerTest;

class ScrollBars : public ContainerTest {
protected:
    // A bar with its buttons beside it: decrement at (0, 0), increment at
    // (0, 30), each 10 square.
    static gui::SScrollBarParams barParams(Rect const & r, bool horizontal) {
        gui::SScrollBarParams params;
        params.enabled = true;
        params.horizontal = horizontal;
        params.rect = r;
        params.slider = gui::ImageDesc(Rect(0, 0, 8, 8), "b.dds");
        params.decBtn = ui::UIButton(gui::ImageDesc(Rect(0, 0, 8, 8), "a.dds"), Rect(0, 0, 10, 10));
        params.incBtn = ui::UIButton(gui::ImageDesc(Rect(0, 0, 8, 8), "a.dds"), Rect(0, 30, 10, 10));
        return params;
    }

    // Each change as "value/size".
    gui::Target2<float, float> recorder() {
        // Formats each notification as value/size so that a step can compare everything it heard
        // as one string.
        return gui::Target2<float, float>([this](float v, float s) {
            std::ostringstream out;
            out << v << "/" << s;
            changes.push_back(out.str());
        });
    }

    // Returns the first quad drawn with the slider's texture, or "none" when no slider was drawn.
    std::string sliderAt() {
        for (guitest::Quad const & q : drawFrame())
            if (q.texture == textureNamed("b.dds")) return guitest::rectText(q.rect);
        return "none";
    }

    // Cleared before each step so that a step sees only its own notifications.
    std::vector<std::string> changes;
};

TEST_F(ScrollBars, ValuesStayWithinTheSizeAndListenersHearChanges) {
    auto params = barParams(Rect(20, 100, 100, 20), true);
    gui::ScrollBar bar(dc.get(), dc.get(), params);
    bar.registerOnChangeListener(recorder());
    EXPECT_EQ(bar.getValue(), 0.0f);  // no size yet
    // The value is already 0 and stays 0, so setting the size does not notify.
    bar.setSize(10);
    EXPECT_TRUE(changes.empty());
    struct Step {
        std::function<void()> act;
        float value;
        char const * heard;
    } const steps[] = {
        {[&] { bar.setValue(15); }, 10, "10/10"},
        {[&] { bar.setValue(10); }, 10, ""},  // no change, no call
        {[&] { bar.setValue(-3); }, 0, "0/10"},
        {[&] { bar.setValue(4); }, 4, "4/10"},
        {[&] { bar.setSize(2); }, 2, "2/2"},
        {[&] { bar.setSize(8); }, 2, ""},
        {[&] { bar.doScroll(1.5f); }, 3.5f, "3.5/8"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        changes.clear();
        steps[i].act();
        // rawValue is clamped to [0, size]: 15 becomes 10 and -3 becomes 0.
        EXPECT_EQ(bar.rawValue(), steps[i].value);
        // Shrinking the size below the value clamps it and notifies with the new size (2/2);
        // growing it to 8 keeps the value at 2 and stays silent; doScroll adds its delta, 2 + 1.5
        // = 3.5.
        EXPECT_EQ(guitest::joined(changes), steps[i].heard);
    }
    // getValue is the raw value as a fraction of the size.
    EXPECT_FLOAT_EQ(bar.getValue(), 3.5f / 8);
}

TEST_F(ScrollBars, PressingInsideMovesTheValueToThePointer) {
    struct Case {
        char const * name;
        Rect rect;
        bool horizontal;
        Point press;
        float value;  // of a size of 10
    } const cases[] = {
        // (60 - 10) / 80 of the size.
        {"horizontal", Rect(20, 100, 100, 20), true, Point(80, 105), 6.25f},
        {"vertical", Rect(200, 20, 20, 100), false, Point(205, 80), 6.25f},
        // Equal width and height: the slider cannot travel, the value is 0.
        {"square", Rect(20, 100, 20, 20), true, Point(30, 110), 0},
        {"square, vertical", Rect(20, 100, 20, 20), false, Point(30, 110), 0},
        // Longer across than along: (39 - 20 - 20) / (20 - 40), still finite.
        {"across", Rect(20, 100, 20, 40), true, Point(39, 110), 0.5f},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        auto params = barParams(c.rect, c.horizontal);
        gui::ScrollBar bar(dc.get(), dc.get(), params);
        bar.setSize(10);
        // The value starts at 5, so a result of 0 shows that the press actually moved it.
        bar.setValue(5);
        mouse(c.press, 1);
        EXPECT_EQ(bar.rawValue(), c.value);
        // Releasing the button ends the press before the next case builds its bar.
        mouse(c.press, 0);
    }
}

TEST_F(ScrollBars, DraggingFollowsThePointerOnlyInsideTheBar) {
    auto params = barParams(Rect(20, 100, 100, 20), true);
    gui::ScrollBar bar(dc.get(), dc.get(), params);
    bar.setSize(80);
    // Press at 30: 30 - 20 - 10 = 0, so the value is 0.
    mouse(Point(30, 105), 1);
    EXPECT_EQ(bar.rawValue(), 0.0f);
    mouse(Point(70, 105), 2);  // the right button drags as well
    // At 70: (50 - 10) / 80 of a size of 80 gives 40.
    EXPECT_EQ(bar.rawValue(), 40.0f);
    mouse(Point(150, 105), 1);  // outside: the bar takes no capture
    EXPECT_EQ(bar.rawValue(), 40.0f);
    mouse(Point(90, 105), 0);  // moving without a button
    EXPECT_EQ(bar.rawValue(), 40.0f);
    // After the buttons are released, no window keeps the capture.
    EXPECT_EQ(dc->getCaptureWindow(), nullptr);
}

TEST_F(ScrollBars, ButtonsStepTheValue) {
    auto params = barParams(Rect(20, 100, 100, 20), true);
    gui::ScrollBar bar(dc.get(), dc.get(), params);
    ASSERT_NE(bar.incrementButton(), nullptr);
    EXPECT_EQ(bar.incrementButton()->parent(), dc.get());  // beside the bar
    bar.setSize(10);
    bar.setStep(3);
    // (5, 35) falls inside the increment button at (0, 30); one click adds the step of 3.
    click(Point(5, 35));
    EXPECT_EQ(bar.rawValue(), 3.0f);
    advance(8000);  // past the double-click time
    click(Point(5, 35));
    advance(8000);
    click(Point(5, 35));
    advance(8000);
    click(Point(5, 35));
    // Four steps would reach 12, but the value clamps at the size of 10.
    EXPECT_EQ(bar.rawValue(), 10.0f);
    click(Point(5, 5));
    // (5, 5) hits the decrement button: 10 - 3 = 7.
    EXPECT_EQ(bar.rawValue(), 7.0f);
}

TEST_F(ScrollBars, SliderIsASquareAlongTheBar) {
    auto horizontal = barParams(Rect(20, 100, 100, 20), true);
    gui::ScrollBar across(dc.get(), dc.get(), horizontal);
    // The slider's side equals the bar's thickness of 20.
    EXPECT_EQ(sliderAt(), "20,100,20,20");  // no size: at the start
    across.setSize(10);
    across.setValue(5);
    // Value 5 of 10 places it 5 / 10 of the way along the travel of 100 - 20: 20 + 40 = 60.
    EXPECT_EQ(sliderAt(), "60,100,20,20");
    // The first bar is hidden so that sliderAt finds the second bar's slider.
    across.setVisible(false);

    auto vertical = barParams(Rect(200, 20, 20, 100), false);
    gui::ScrollBar down(dc.get(), dc.get(), vertical);
    down.setSize(4);
    down.setValue(4);
    // A full value puts the slider at the end of the travel: 20 + 80 = 100.
    EXPECT_EQ(sliderAt(), "200,100,20,20");
}

TEST_F(ScrollBars, DisabledBarHasNoRectangleOrButtons) {
    auto params = barParams(Rect(20, 100, 100, 20), true);
    params.enabled = false;
    gui::ScrollBar bar(dc.get(), dc.get(), params);
    EXPECT_EQ(bar.incrementButton(), nullptr);
    EXPECT_EQ(bar.decrementButton(), nullptr);
    // A disabled bar has a zero rectangle, yet it still keeps a size and a value.
    EXPECT_EQ(bar.rect(), Rect(0, 0, 0, 0));
    bar.setSize(5);
    bar.setValue(2);
    EXPECT_EQ(bar.rawValue(), 2.0f);
}

TEST_F(ScrollBars, AListenerMayDestroyTheBar) {
    auto params = barParams(Rect(20, 100, 100, 20), true);
    auto * bar = new gui::ScrollBar(dc.get(), dc.get(), params);
    int calls = 0;
    bar->registerOnChangeListener(gui::Target2<float, float>([&](float, float) {
        ++calls;
        delete bar;
    }));
    bar->registerOnChangeListener(gui::Target2<float, float>([&](float, float) { ++calls; }));
    bar->setSize(10);
    bar->setValue(3);
    // Once the first listener has destroyed the bar, the bar makes no further calls, so the second
    // listener never runs.
    EXPECT_EQ(calls, 1);
}

class GridWindows : public ScrollBars {
protected:
    // A frame 200 x 150 at (10, 10) holding the grid; the table 100 x 50
    // inside it, a vertical bar right of the table and a horizontal one
    // under it (rectangles relative to the grid).
    gui::SGridWindowParams gridParams() {
        gui::SGridWindowParams params;
        params.rect = Rect(10, 10, 100, 50);
        params.verticalBar = barParams(Rect(110, 10, 20, 50), false);
        params.horizontalBar = barParams(Rect(10, 60, 100, 20), true);
        // Only the vertical bar exists unless a test turns the horizontal one on.
        params.horizontalBar.enabled = false;
        return params;
    }
    // Each row is 40 wide, has no parent and is handed to the grid.
    gui::Window * row(int h) { return new gui::ImageRectangle(nullptr, Rect(0, 0, 40, h), whole("a.dds"), false); }
};

TEST_F(GridWindows, TheVerticalBarScrollsTheTableOnTheNextFrame) {
    gui::Window frame(dc.get(), true);
    frame.setRect(Rect(10, 10, 200, 150));
    auto params = gridParams();
    gui::GridWindow grid(&frame, dc.get(), params, Point(5, 7));
    EXPECT_EQ(grid.rect(), frame.rect());
    // Relative to the grid, the table rectangle moves by the frame's origin: (10 + 10, 10 + 10).
    EXPECT_EQ(grid.gridRect(), Rect(20, 20, 100, 50));
    EXPECT_EQ(grid.horizontalScrollBar(), nullptr);
    ASSERT_NE(grid.verticalScrollBar(), nullptr);
    // The y of the Point(5, 7) given to the constructor becomes the vertical bar's step.
    EXPECT_EQ(grid.verticalScrollBar()->getStep(), 7.0f);

    std::vector<gui::Window *> rows;
    for (int i = 0; i < 5; ++i) {
        rows.push_back(row(20));
        grid.addElement(rows.back(), -1);
    }
    grid.addElement(row(20), 0);
    // Adding at 0 leaves the row count at 5 and raises the column count to 2.
    EXPECT_EQ(grid.getRowCount(), 5);
    EXPECT_EQ(grid.getColCount(3), 2);  // every row answers the table's count
    drawFrame();
    // Five rows of 20 are 100 high; shown in 50, that leaves 50 to scroll.
    EXPECT_EQ(grid.verticalScrollBar()->getSize(), 50.0f);  // 100 high in 50

    // Pressing the middle of the bar asks for half the hidden part.
    mouse(Point(130, 45), 1);
    // In absolute terms the bar is (120, 20, 20, 50): (45 - 20 - 10) / (50 - 20) = 0.5 of 50 = 25.
    mouse(Point(130, 45), 0);
    EXPECT_EQ(grid.verticalScrollBar()->rawValue(), 25.0f);
    drawFrame();  // the table scrolls now
    EXPECT_FLOAT_EQ(grid.tableWindow().getScrollY(), 0.5f);
    std::vector<guitest::Quad> quads = drawFrame();
    // With the table scrolled down 25, the first row (0 to 20) lies wholly above it and is
    // detached.
    EXPECT_EQ(rows[0]->parent(), nullptr);
    // The second row, 20 down in the table, ends up at 20 + 20 - 25 = 15 on the screen.
    EXPECT_EQ(rows[1]->rect(), Rect(20, 15, 40, 20));
    EXPECT_EQ(grid.getElementRelPosY(rows[1]), -5);
    EXPECT_EQ(grid.getElementRelPosY(rows[4]), 25);

    grid.scroll(3, -10);
    // From 25, scroll(3, -10) brings the vertical value to 15.
    EXPECT_EQ(grid.verticalScrollBar()->rawValue(), 15.0f);
    grid.clearElements();
    // Clearing the elements also resets the vertical bar to 0.
    EXPECT_EQ(grid.verticalScrollBar()->rawValue(), 0.0f);
    EXPECT_EQ(grid.getRowCount(), 0);
}

TEST_F(GridWindows, HitsOnlyOverTheTableOrABar) {
    gui::Window frame(dc.get(), true);
    frame.setRect(Rect(10, 10, 200, 150));
    auto params = gridParams();
    params.horizontalBar.enabled = true;
    gui::GridWindow grid(&frame, dc.get(), params, Point(5, 7));
    struct Case {
        Point p;
        bool hits;
    } const cases[] = {{{25, 25}, true}, {{125, 25}, true}, {{25, 75}, true}, {{180, 140}, false}, {{5, 5}, false}};
    for (Case const & c : cases) EXPECT_EQ(grid.mouseHits(c.p), c.hits) << c.p.x << "," << c.p.y;
    grid.setVisible(false);
    EXPECT_FALSE(grid.mouseHits(Point(25, 25)));
    // A hidden grid neither hits nor draws.
    EXPECT_TRUE(drawFrame().empty());
}

// Exposes the fitting of rectangles.
class FittingGrid : public gui::GridWindow {
public:
    using gui::GridWindow::fitRect;
    using gui::GridWindow::fitted;
    using gui::GridWindow::GridWindow;
};

TEST_F(GridWindows, FittingGrowsOverCornersOtherThanTheOrigin) {
    auto params = gridParams();
    params.verticalBar.enabled = false;
    FittingGrid grid(nullptr, dc.get(), params, Point());
    // (-1, -1, 0, 0) is where fitted starts before anything has been fitted.
    EXPECT_EQ(grid.fitted, Rect(-1, -1, 0, 0));
    grid.fitRect(Rect(0, 0, 10, 10));  // the top-left corner is the origin
    EXPECT_EQ(grid.fitted, Rect(10, 10, 0, 0));
    grid.fitRect(Rect(5, 20, 30, 5));
    // The result is the union of the point (10, 10) with x 5 to 35 and y 20 to 25, which is (5,
    // 10, 30, 15).
    EXPECT_EQ(grid.fitted, Rect(5, 10, 30, 15));
}

}  // namespace
