// Tables: filling, sizes, the scrolled part that is drawn and routed, and
// ownership of the elements.
#include "support/container_fixture.h"

#include "engine/gui/widgets/ImageRectangle.h"
#include "engine/gui/widgets/TableWindow.h"

#include <gtest/gtest.h>

namespace {

using gui::Rect;
using gui::Window;
using guitest::ContainerTest;
using guitest::Quad;

class Tables : public ContainerTest {
protected:
    // An element of that size, drawn with texture a.
    Window * cell(int w, int h) { return new gui::ImageRectangle(nullptr, Rect(0, 0, w, h), whole("a.dds"), false); }
};

TEST_F(Tables, FillingGrowsRowsAndColumns) {
    gui::TableWindow table(dc.get(), dc.get(), Rect(0, 0, 100, 100));
    Window * first = cell(10, 10);
    for (Window * w : {first, cell(10, 10), cell(10, 10)}) table.addElement(w, -1);
    EXPECT_EQ(table.getRowCount(), 3);
    EXPECT_EQ(table.getColCount(-1), 1);

    // After the row's last element; beyond the last row, rows up to it.
    table.addElement(cell(20, 5), 1);
    EXPECT_EQ(table.getColCount(1), 2);
    EXPECT_EQ(table.getColCount(0), 2);
    table.setElement(cell(5, 5), 5, 3);
    EXPECT_EQ(table.getRowCount(), 6);
    EXPECT_EQ(table.getColCount(-1), 4);
    EXPECT_EQ(table.getColCount(4), 4);
    EXPECT_EQ(table.getColCount(9), 0);
    EXPECT_EQ(table.gridSize(), gui::Point(10 + 20 + 0 + 5, 10 + 10 + 10 + 0 + 0 + 5));
    // An element is taken out of its parent when set.
    EXPECT_EQ(first->parent(), nullptr);

    table.clearElements();
    EXPECT_EQ(table.getRowCount(), 0);
    EXPECT_EQ(table.getColCount(-1), 0);
    EXPECT_EQ(table.gridSize(), gui::Point());
}

TEST_F(Tables, ReplacedElementsGoBackToTheCaller) {
    gui::TableWindow table(dc.get(), dc.get(), Rect(0, 0, 100, 100));
    Window * old = cell(10, 10);
    table.setElement(old, 0, 0);
    drawFrame();
    ASSERT_NE(old->parent(), nullptr);  // shown, so in the tree

    std::unique_ptr<Window> replaced = table.setElement(cell(30, 30), 0, 0);
    EXPECT_EQ(replaced.get(), old);
    EXPECT_EQ(old->parent(), nullptr);  // alive and outside the table
    EXPECT_EQ(table.gridSize(), gui::Point(30, 30));

    // Dropping what comes back deletes it; setting an element into its own
    // cell hands nothing back; moving one leaves its old cell empty.
    table.setElement(cell(5, 5), 0, 0);
    Window * mover = cell(7, 7);
    table.setElement(mover, 1, 0);
    EXPECT_EQ(table.setElement(mover, 1, 0), nullptr);
    EXPECT_EQ(table.setElement(mover, 2, 1), nullptr);
    EXPECT_EQ(table.gridSize(), gui::Point(5 + 7, 5 + 0 + 7));
}

TEST_F(Tables, ScrolledDownTheRowsAboveLeaveTheTree) {
    // Rows of heights 10, 20 and 30 in a window 25 high, two columns.
    gui::TableWindow table(dc.get(), dc.get(), Rect(50, 40, 40, 25));
    std::vector<Window *> rows;
    for (int h : {10, 20, 30}) {
        rows.push_back(cell(15, h));
        table.addElement(rows.back(), -1);
        table.addElement(cell(25, h), static_cast<int>(rows.size()) - 1);
    }
    EXPECT_EQ(guitest::rectText(Rect(table.gridSize(), gui::Point())), "40,60,0,0");

    std::vector<Quad> quads = drawFrame();
    // The first two rows show (the second reaches the bottom), the third
    // does not; each element once, clipped to the table.
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[0].rect, Rect(50, 40, 15, 10));
    EXPECT_EQ(quads[1].rect, Rect(65, 40, 25, 10));
    EXPECT_EQ(quads[2].rect, Rect(50, 50, 15, 20));
    EXPECT_EQ(rows[2]->parent(), nullptr);
    EXPECT_NE(rows[0]->parent(), nullptr);
    EXPECT_TRUE(dc->hasChild(rows[0]));
    for (guitest::GuiDraw const & d : draws()) EXPECT_TRUE(d.scissorTest);

    // Offset 35: the third row from y = -5.
    table.scroll(0.5f, 1.0f);
    quads = drawFrame();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].rect, Rect(50, 35, 15, 30));
    EXPECT_EQ(rows[0]->parent(), nullptr);
    EXPECT_EQ(rows[1]->parent(), nullptr);
    EXPECT_TRUE(dc->hasChild(rows[2]));
}

TEST_F(Tables, ColumnsScrollAndClampLikeRows) {
    gui::TableWindow table(dc.get(), dc.get(), Rect(0, 0, 30, 100));
    Window * left = cell(20, 10);
    Window * middle = cell(20, 10);
    Window * right = cell(20, 10);
    table.addElement(left, 0);
    table.addElement(middle, 0);
    table.addElement(right, 0);
    // Fractions beyond 0..1 are clamped.
    table.scroll(7.0f, -1.0f);
    EXPECT_EQ(table.getScrollX(), 1.0f);
    EXPECT_EQ(table.getScrollY(), 0.0f);
    // Hidden part 30: the second column from x = -10.
    std::vector<Quad> quads = drawFrame();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].rect, Rect(-10, 0, 20, 10));
    EXPECT_EQ(quads[1].rect, Rect(10, 0, 20, 10));
    EXPECT_EQ(left->parent(), nullptr);

    table.scroll(0, 0);
    quads = drawFrame();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(right->parent(), nullptr);
    EXPECT_NE(left->parent(), nullptr);
}

TEST_F(Tables, RelativePositionOfARowBringsItIntoView) {
    gui::TableWindow table(dc.get(), dc.get(), Rect(0, 0, 50, 25));
    std::vector<Window *> rows;
    for (int h : {10, 20, 30}) {
        rows.push_back(cell(10, h));
        table.addElement(rows.back(), -1);
    }
    Window stranger(nullptr, true);
    struct Case {
        float scroll;
        int positions[3];
    } const cases[] = {
        // Offset 0: the first row fits, the second needs 5 more, the third 35.
        {0.0f, {0, 5, 35}},
        // Offset 35: all three start above the view (the third cannot fit).
        {1.0f, {-35, -25, -5}},
    };
    for (Case const & c : cases) {
        table.scroll(0, c.scroll);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(table.getElementRelPosY(rows[static_cast<size_t>(i)]), c.positions[i]);
    }
    EXPECT_EQ(table.getElementRelPosY(&stranger), 0);
}

TEST_F(Tables, HiddenTablesDrawNothingAndMouseReachesShownElements) {
    gui::TableWindow table(dc.get(), dc.get(), Rect(10, 10, 50, 50));
    std::vector<std::string> log;
    auto * target = new guitest::RecordingWindow(nullptr, "cell", log, Rect(0, 0, 20, 20));
    table.addElement(target, -1);
    drawFrame();
    dc->processMouse(gui::Point(15, 15), 0);
    EXPECT_EQ(dc->getHoverWindow(), target);
    table.setVisible(false);
    EXPECT_TRUE(drawFrame().empty());
}

}  // namespace
