// Scroll counters, scroll windows and selection windows: paging, cells,
// selection and its markers, observers, and the buttons that drive them.
#include "support/container_fixture.h"

#include "engine/gui/widgets/Button.h"
#include "engine/gui/widgets/ImageRectangle.h"
#include "engine/gui/widgets/PassiveSelectionScrollWindow.h"
#include "engine/gui/widgets/ScrollCounter.h"
#include "engine/gui/widgets/ScrollWindow.h"
#include "engine/gui/widgets/SelectionScrollWindow.h"
#include "engine/gui/widgets/SelectionScrollWindow2.h"
#include "engine/lua/LuaConfig.h"

#include <gtest/gtest.h>

namespace {

using gui::Point;
using gui::Rect;
using gui::Window;
using guitest::ContainerTest;

// The left button at (10, 10), the right one at (30, 10), 10 pixels square;
// cells 16 pixels square from (100, 100), 20 apart, row by row.
template <class Params>
Params pageParams(int rows, int cols, int cells = -1) {
    // Every call makes a fresh Lua table for posArray, in the state of the CLuaConfig instance.
    Params params;
    params.rect = Rect(0, 0, 300, 200);
    params.rowCount = rows;
    params.colCount = cols;
    params.leftBtn->rect = Rect(10, 10, 10, 10);
    params.leftBtn->images->still = gui::ImageDesc(Rect(0, 0, 8, 8), "a.dds");
    params.rightBtn->rect = Rect(30, 10, 10, 10);
    params.rightBtn->images->still = gui::ImageDesc(Rect(0, 0, 8, 8), "a.dds");
    params.posArray = luabind::newtable(CLuaConfig::createInstance()->getState());
    // By default there is one cell for each slot of the page. A smaller count leaves fewer cells
    // than rows times columns.
    if (cells < 0) cells = rows * cols;
    // Lua tables start at 1, hence i + 1. For example, cell index 4 with 3 columns lands at column
    // 1, row 1: (120, 120).
    for (int i = 0; i < cells; ++i) params.posArray[i + 1] = Rect(100 + i % cols * 20, 100 + i / cols * 20, 16, 16);
    return params;
}

// Uses the same placement as pageParams, to give the expected rect of a slot on the page.
Rect cell(int slot, int cols) { return Rect(100 + slot % cols * 20, 100 + slot / cols * 20, 16, 16); }

// The centres of the two buttons, each of which spans 10 pixels from its corner.
Point const kLeft(15, 15);
Point const kRight(35, 15);

// Exposes the page start, as the game's own subclasses may.
class PagedWindow : public gui::ScrollWindow {
public:
    using gui::ScrollWindow::ScrollWindow;
    using gui::ScrollWindow::doScroll;
    using gui::ScrollWindow::first;
};

class ScrollWindows : public ContainerTest {
protected:
    // A button element drawn with texture b.
    gui::Button * element(Window * parent) {
        // Only the still image is set. The element is 16 pixels square at the origin until a
        // window places it in a cell.
        return new gui::Button(parent, Rect(0, 0, 16, 16), *dc, image("b.dds"), gui::Image(), gui::Image(), false,
                               false);
    }
    template <class W>
    void fill(W & w, int count) {
        for (int i = 0; i < count; ++i) w.addElement(element(&w));
    }
    // The indices of the visible elements.
    static std::string shown(gui::ScrollWindow const & w) {
        // Space-separated indices of the visible elements, such as "0 1 2".
        std::string text;
        for (int i = 0; i < w.elementCount(); ++i)
            if (w.element(i)->visible()) text += (text.empty() ? "" : " ") + std::to_string(i);
        return text;
    }
};

TEST_F(ScrollWindows, PagingStopsOnceThePageReachesTheLastElement) {
    // Ten elements in pages of 2 x 3: forward stops when first + 6 >= 10, so
    // the last page starts at 6 (by columns) or 4 (by rows).
    struct Case {
        bool byRows;
        std::vector<int> firsts;  // after each forward click
        char const * lastPage;
    } const cases[] = {
        {false, {3, 6, 6}, "6 7 8 9"},
        {true, {2, 4, 4}, "4 5 6 7 8 9"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.byRows ? "by rows" : "by columns");
        auto params = pageParams<gui::SScrollWindowParams>(2, 3);
        PagedWindow window(dc.get(), dc.get(), params, c.byRows);
        fill(window, 10);
        // A fresh window shows the first page, with all six slots filled.
        EXPECT_EQ(shown(window), "0 1 2 3 4 5");
        for (int expected : c.firsts) {
            // By columns each step is 3, and by rows it is 2. Once the start is 6 (or 4), 6 + 6
            // (or 4 + 6) reaches 10, so later clicks leave the start where it is.
            click(kRight);
            EXPECT_EQ(window.firstOnPage(), expected);
        }
        EXPECT_EQ(shown(window), c.lastPage);
        // Element 9 sits in the slot equal to 9 minus the page start: slot 3 by columns, which is
        // (100, 120), or slot 5 by rows, which is (140, 120).
        EXPECT_EQ(window.element(9)->rect(), cell(9 - window.firstOnPage(), 3));
        // Back to the start, and no further.
        for (int i = 0; i < 4; ++i) click(kLeft);
        EXPECT_EQ(window.firstOnPage(), 0);
    }
}

TEST_F(ScrollWindows, BackFromWithinAStepStopsAtTheStart) {
    auto params = pageParams<gui::SScrollWindowParams>(2, 3);
    PagedWindow window(dc.get(), dc.get(), params, false);
    fill(window, 10);
    // The start is set off the step grid. One step back of 3 would give -2, and the test expects
    // that to stop at 0.
    window.first = 1;
    window.doScroll(true);
    EXPECT_EQ(window.firstOnPage(), 0);
}

TEST_F(ScrollWindows, ElementsOffThePageOrWithoutACellAreHidden) {
    // Four cells given for a page of six.
    auto params = pageParams<gui::SScrollWindowParams>(2, 3, 4);
    gui::ScrollWindow window(dc.get(), dc.get(), params, false);
    // Only four cells exist, so the page holds four elements, while a step is still 3, the column
    // count.
    EXPECT_EQ(window.cells().size(), 4u);
    fill(window, 7);
    EXPECT_EQ(shown(window), "0 1 2 3");
    EXPECT_EQ(window.element(3)->rect(), cell(3, 3));
    click(kRight);
    EXPECT_EQ(shown(window), "3 4 5 6");
    // Element 6 is the fourth on the page that starts at 3, so it takes slot 3.
    EXPECT_EQ(window.element(6)->rect(), cell(3, 3));
    // Drawn: the two buttons and the four elements on show.
    std::vector<guitest::Quad> quads = drawFrame();
    int images = 0;
    for (guitest::Quad const & q : quads) images += q.texture == textureNamed("b.dds");
    // Only b.dds quads are counted, because the two scroll buttons draw a.dds.
    EXPECT_EQ(images, 2 * 4);  // by the window and as children

    window.clearElements();
    EXPECT_EQ(window.elementCount(), 0);
    // Clearing the elements keeps the page start where it was.
    EXPECT_EQ(window.firstOnPage(), 3);
}

TEST_F(ScrollWindows, PositionsMustBeRectangles) {
    auto params = pageParams<gui::SScrollWindowParams>(1, 1);
    // A number among the rectangles makes the constructor reject the table.
    params.posArray[2] = 5;
    EXPECT_THROW(gui::ScrollWindow(dc.get(), dc.get(), params, false), std::invalid_argument);
}

TEST_F(ScrollWindows, HeldScrollButtonsRepeat) {
    auto params = pageParams<gui::SScrollWindowParams>(1, 1);
    gui::ScrollWindow window(dc.get(), dc.get(), params, false);
    fill(window, 10);
    // Pressing alone takes no step.
    mouse(kRight, 1);
    advance(690);
    // 690 ms after the press, the hold has not yet repeated.
    EXPECT_EQ(window.firstOnPage(), 0);
    advance(20);
    // The first repeat comes between 690 and 710 ms, and the next comes within 200 ms after it.
    EXPECT_EQ(window.firstOnPage(), 1);
    advance(200);
    EXPECT_EQ(window.firstOnPage(), 2);
    mouse(kRight, 0);
    // Releasing the button takes one more step. Each of the three steps played one sound.
    EXPECT_EQ(window.firstOnPage(), 3);
    EXPECT_EQ(sounds.played.size(), 3u);
}

class ScrollCounters : public ContainerTest {
protected:
    // The same button layout as pageParams, plus a place for the number at (50, 12), 30 by 12.
    gui::SScrollCounterParams counterParams(int initial) {
        gui::SScrollCounterParams params;
        params.rect = Rect(0, 0, 100, 40);
        params.initialVal = initial;
        params.leftBtn->rect = Rect(10, 10, 10, 10);
        params.leftBtn->images->still = gui::ImageDesc(Rect(0, 0, 8, 8), "a.dds");
        params.rightBtn->rect = Rect(30, 10, 10, 10);
        params.rightBtn->images->still = gui::ImageDesc(Rect(0, 0, 8, 8), "a.dds");
        params.counterPlace->rect = Rect(50, 12, 30, 12);
        return params;
    }
    gui::DataContext::font_id font = gui::DataContext::font_menu;
};

TEST_F(ScrollCounters, ButtonsCountDownToZeroAndUpWithoutLimit) {
    int ref = -7;
    auto params = counterParams(1);
    gui::RefValueScrollCounter counter(dc.get(), dc.get(), ref, params, font);
    // The counter writes its initial value over the referenced int, replacing -7.
    EXPECT_EQ(ref, 1);
    for (int i = 0; i < 3; ++i) click(kLeft);
    // Counting down stops at 0: three clicks from 1 give 0.
    EXPECT_EQ(ref, 0);
    EXPECT_EQ(counter.getCounterValue(), 0);
    click(kRight);
    click(kRight);
    EXPECT_EQ(ref, 2);
    // true steps down and false steps up.
    counter.doScroll(true);
    EXPECT_EQ(ref, 1);
    counter.doScroll(false);
    EXPECT_EQ(ref, 2);
    ref = 0;
    // The counter works on the referenced int itself. When the int is set to 0 from outside, the
    // next step back keeps it at 0 rather than going from 2 to 1.
    counter.doScroll(true);
    EXPECT_EQ(ref, 0);
}

TEST_F(ScrollCounters, HoldingTheRightButtonCountsEveryRepeatAndTheRelease) {
    auto params = counterParams(0);
    gui::ScrollCounter counter(dc.get(), dc.get(), params, font);
    mouse(kRight, 1);
    advance(690);
    EXPECT_EQ(counter.getCounterValue(), 0);
    advance(10);
    // The first repeat comes by 700 ms after the press. With the second repeat and the release,
    // three steps give 3.
    EXPECT_EQ(counter.getCounterValue(), 1);
    advance(200);
    EXPECT_EQ(counter.getCounterValue(), 2);
    mouse(kRight, 0);
    EXPECT_EQ(counter.getCounterValue(), 3);
}

TEST_F(ScrollCounters, TheNumberIsWrittenYellowAtThePlace) {
    // Set before the counter is built. The number's place is then drawn as a box in this colour,
    // 0xFF0000FF.
    theme->rect->rectColor = gui::Color(0, 0, 1, 1);
    auto params = counterParams(0);
    gui::ScrollCounter counter(dc.get(), dc.get(), params, font);
    // Twelve steps up from 0 give 12, which is two glyphs.
    for (int i = 0; i < 12; ++i) counter.doScroll(false);
    // Two glyphs 8 wide with a spacing of 1, from the place's corner.
    std::vector<guitest::Quad> glyphs;
    bool box = false;
    for (guitest::Quad const & q : drawFrame()) {
        if (q.effect == "font.fx") glyphs.push_back(q);
        // The place is a box in the theme's rectangle colours.
        if (q.effect == "color.fx" && q.rect == Rect(50, 12, 30, 12)) box = q.colour == 0xFF0000FFu;
    }
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].rect, Rect(50, 12, 8, 10));
    // The second glyph starts at 50 + 8 + 1 = 59.
    EXPECT_EQ(glyphs[1].rect, Rect(59, 12, 8, 10));
    // Yellow: alpha, red and green are FF, and blue is 0.
    EXPECT_EQ(glyphs[0].colour, 0xFFFFFF00u);
    EXPECT_TRUE(box);
}

class SelectionWindows : public ScrollWindows {
protected:
    gui::SSelectionScrollWindowParams selectionParams(int rows, int cols) {
        auto params = pageParams<gui::SSelectionScrollWindowParams>(rows, cols);
        // The marker draws font.dds, so marker quads can be told apart from elements (b.dds) and
        // scroll buttons (a.dds).
        params.selectionMarker->images->still = gui::ImageDesc(Rect(0, 0, 4, 4), "font.dds");
        return params;
    }
};

TEST_F(SelectionWindows, SelectionByIndexClickAndWindow) {
    auto params = selectionParams(1, 2);
    gui::SelectionScrollWindow window(dc.get(), dc.get(), params, false);
    fill(window, 3);
    struct Case {
        std::function<void()> act;
        int selected;
        Rect marker;
    } const cases[] = {
        {[&] { window.selectByPos(0, 1); }, 1, cell(1, 2)},
        {[&] { window.selectByPos(0, 3); }, -1, Rect()},
        {[&] { window.selectByPos(0, 2); }, 2, Rect()},  // off the page
        {[&] { click(cell(0, 2).position() + Point(2, 2)); }, 0, cell(0, 2)},
        {[&] { window.select(1, dc.get()); }, -1, Rect()},
        {[&] { window.select(1, window.element(1)); }, 1, cell(1, 2)},
        {[&] { window.unselect(); }, -1, Rect()},
    };
    // Each action runs in turn on the same window. A position past the elements clears the
    // selection. An element off the page leaves the marker at an empty rect. select with a window
    // that is not element 1 selects nothing.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        cases[i].act();
        EXPECT_EQ(window.getSelected(), cases[i].selected);
        EXPECT_EQ(window.markerWindow().rect(), cases[i].marker);
    }
    // The marker follows the page (a step of one row of two).
    window.selectByPos(0, 2);
    // One step of one row of two puts element 2 in slot 0, and the marker moves with it.
    click(kRight);
    EXPECT_EQ(window.firstOnPage(), 2);
    EXPECT_EQ(window.markerWindow().rect(), cell(0, 2));
}

TEST_F(SelectionWindows, ElementsThatAreNotButtonsAreAddedWithoutClicks) {
    auto params = selectionParams(1, 2);
    gui::SelectionScrollWindow window(dc.get(), dc.get(), params, false);
    window.addElement(new gui::ImageRectangle(&window, Rect(), image("b.dds"), false));
    window.addElement(element(&window));
    // The first element is an ImageRectangle, not a button, so a click on its cell selects
    // nothing.
    click(cell(0, 2).position() + Point(2, 2));
    EXPECT_EQ(window.getSelected(), -1);
    click(cell(1, 2).position() + Point(2, 2));
    EXPECT_EQ(window.getSelected(), 1);
    window.selectByPos(0, 0);
    // selectByPos still reaches the non-button element.
    EXPECT_EQ(window.getSelected(), 0);
}

TEST_F(SelectionWindows, RemovingAndSwappingTheSelectedElement) {
    auto params = selectionParams(1, 3);
    gui::SelectionScrollWindow window(dc.get(), dc.get(), params, false);
    window.removeSelectedElement();  // nothing selected: nothing happens
    fill(window, 2);
    window.selectByPos(0, 0);
    window.removeSelectedElement();
    EXPECT_EQ(window.elementCount(), 1);
    // Removing element 0 moves the other element to index 0, and that index stays selected.
    EXPECT_EQ(window.getSelected(), 0);
    window.removeSelectedElement();
    EXPECT_EQ(window.elementCount(), 0);
    // With no elements left, the selection is cleared and the marker rect is emptied.
    EXPECT_EQ(window.getSelected(), -1);
    EXPECT_EQ(window.markerWindow().rect(), Rect());

    fill(window, 3);
    window.selectByPos(0, 2);
    window.removeSelectedElement();
    // Removing the last of three elements selects the new last one, index 1, and moves the marker
    // to its cell.
    EXPECT_EQ(window.getSelected(), 1);
    EXPECT_EQ(window.markerWindow().rect(), cell(1, 3));

    // The new element takes the place and selects itself when clicked; one
    // already in the window is not taken.
    gui::Button * fresh = element(&window);
    window.swapSelectedElement(fresh);
    EXPECT_EQ(window.element(1), fresh);
    EXPECT_EQ(fresh->rect(), cell(1, 3));
    // element(0) is already in the window, so this swap is refused, and so is the repeated swap of
    // fresh.
    window.swapSelectedElement(window.element(0));
    window.swapSelectedElement(fresh);
    EXPECT_EQ(window.element(1), fresh);
    EXPECT_EQ(window.element(0)->rect(), cell(0, 3));
    window.selectByPos(0, 0);
    click(cell(1, 3).position() + Point(2, 2));
    // The swapped-in button is wired up: a click on its cell selects index 1.
    EXPECT_EQ(window.getSelected(), 1);
}

TEST_F(SelectionWindows, SelectionSurvivesClearingUntilTheNextChoice) {
    auto params = selectionParams(1, 3);
    gui::SelectionScrollWindow window(dc.get(), dc.get(), params, false);
    fill(window, 3);
    window.selectByPos(0, 1);
    window.clearElements();
    // clearElements leaves the selected index and the marker as they were.
    EXPECT_EQ(window.getSelected(), 1);
    EXPECT_EQ(window.markerWindow().rect(), cell(1, 3));
    // Past the elements: nothing is removed, and the caller keeps what it
    // offered.
    window.removeSelectedElement();
    std::unique_ptr<gui::Button> spare(element(nullptr));
    window.swapSelectedElement(spare.get());
    EXPECT_EQ(window.elementCount(), 0);
}

struct Observer : CSelectionObserver {
    // Counts the notifications it hears.
    void onSelect() override { ++calls; }
    int calls = 0;
};

TEST_F(SelectionWindows, ObserversHearBeforeTheChoiceAndWindowsKeepOneSelection) {
    auto paramsA = selectionParams(1, 2);
    auto paramsB = selectionParams(1, 2);
    paramsB.rect = Rect(0, 0, 10, 10);
    gui::SelectionScrollWindow a(dc.get(), dc.get(), paramsA, false);
    gui::SelectionScrollWindow b(dc.get(), dc.get(), paramsB, false);
    fill(a, 2);
    fill(b, 2);
    // Each window listens to the other, so a choice in one clears the choice in the other.
    a.addListener(b);
    b.addListener(a);
    Observer observer;
    a.addListener(observer);
    a.selectByPos(0, 0);
    b.selectByPos(0, 1);
    EXPECT_EQ(a.getSelected(), -1);
    EXPECT_EQ(b.getSelected(), 1);
    a.selectByPos(0, 1);
    EXPECT_EQ(b.getSelected(), -1);
    // Only a's own two selections reached the observer. a losing its choice to b did not notify
    // it.
    EXPECT_EQ(observer.calls, 2);
    a.removeListener(observer);
    a.selectByPos(0, 0);
    // A removed listener hears nothing more.
    EXPECT_EQ(observer.calls, 2);
}

TEST_F(SelectionWindows, PassiveWindowKeepsItsSelectionUnderTheSecondMarker) {
    gui::SPassiveSelectionScrollWindowParams params;
    // Fills the base part of the passive record with the selection layout, then adds the image of
    // the second marker.
    static_cast<gui::SSelectionScrollWindowParams &>(params) = selectionParams(1, 2);
    params.passiveSelectionMarker.images->still = gui::ImageDesc(Rect(0, 0, 4, 4), "default_texture.dds");
    gui::PassiveSelectionScrollWindow passive(dc.get(), dc.get(), params, false);
    auto otherParams = selectionParams(1, 2);
    gui::SelectionScrollWindow other(dc.get(), dc.get(), otherParams, false);
    // Hidden, so that its quads stay out of the frames below.
    other.setVisible(false);
    fill(passive, 2);
    fill(other, 1);
    other.addListener(passive);

    passive.selectByPos(0, 1);
    auto markers = [&] {
        std::string text;
        for (guitest::Quad const & q : drawFrame()) {
            // Only quads at the cell of the selected element 1 count.
            if (q.rect != cell(1, 2)) continue;
            if (q.texture == textureNamed("font.dds")) text += "active ";
            if (q.texture == textureNamed("default_texture.dds")) text += "passive ";
        }
        return text;
    };
    EXPECT_FALSE(passive.isPassive());
    // As children (the passive one sits under the active one), then the
    // active marker on top, once for each window class.
    EXPECT_EQ(markers(), "active passive active active ");

    other.selectByPos(0, 0);
    // A choice in the window it listens to makes this window passive, but its own selection stays
    // at 1.
    EXPECT_TRUE(passive.isPassive());
    EXPECT_EQ(passive.getSelected(), 1);
    EXPECT_EQ(passive.passiveMarkerWindow().rect(), cell(1, 2));
    // The last marker drawn at the cell is now the passive image.
    EXPECT_EQ(markers(), "active passive active passive ");

    passive.selectByPos(0, 0);
    EXPECT_FALSE(passive.isPassive());
    // A fresh choice of its own ends the passive state, and the passive marker follows the new
    // selection.
    EXPECT_EQ(passive.passiveMarkerWindow().rect(), cell(0, 2));
}

TEST_F(SelectionWindows, SecondLookStandsInForTheSelectedElement) {
    auto params = selectionParams(1, 2);
    gui::SelectionScrollWindow2 window(dc.get(), dc.get(), params, false);
    std::vector<gui::Button *> looks;
    for (int i = 0; i < 3; ++i) {
        looks.push_back(element(&window));
        // Each element is added with a look, a second button that starts hidden.
        window.addElement(element(&window), looks.back());
    }
    // The one-argument adder keeps elements and looks in step.
    window.addElement(element(&window));
    EXPECT_EQ(window.lookOf(3), nullptr);
    for (gui::Button * look : looks) EXPECT_FALSE(look->visible());

    window.selectByPos(0, 1);
    EXPECT_FALSE(window.element(1)->visible());
    // Selecting hides element 1 and shows its look at the element's cell.
    EXPECT_TRUE(looks[1]->visible());
    EXPECT_EQ(looks[1]->rect(), cell(1, 2));
    // Clicking the look selects its element.
    window.unselect();
    EXPECT_TRUE(window.element(1)->visible());
    EXPECT_FALSE(looks[1]->visible());
    window.selectByPos(0, 1);
    click(cell(1, 2).position() + Point(2, 2));
    EXPECT_EQ(window.getSelected(), 1);

    // Off the page the look hides; back on it, it shows again.
    click(kRight);
    click(kRight);
    // The second right click is refused, because 2 + 2 already reaches the four elements.
    EXPECT_EQ(window.firstOnPage(), 2);
    // Element 1 is off the page, so its look is hidden too.
    EXPECT_FALSE(looks[1]->visible());
    EXPECT_EQ(shown(window), "2 3");
    click(kLeft);
    EXPECT_TRUE(looks[1]->visible());
    EXPECT_FALSE(window.element(1)->visible());
    EXPECT_EQ(looks[1]->rect(), cell(1, 2));
    click(kRight);
    // An element without a look stays on show when selected.
    window.selectByPos(0, 3);
    EXPECT_TRUE(window.element(3)->visible());
    // Element 3 has no look, so it stays on show in slot 1, at cell (120, 100).
    EXPECT_EQ(window.element(3)->rect(), cell(1, 2));
    click(kLeft);
    // Element 1 is no longer selected, so back on the page its look stays hidden.
    EXPECT_FALSE(looks[1]->visible());
    EXPECT_EQ(shown(window), "0 1");
    window.removeSelectedElement();
    window.swapSelectedElement(nullptr);
    EXPECT_EQ(window.elementCount(), 4);
    window.clearElements();
    // Clearing the elements drops their looks too.
    EXPECT_EQ(window.lookOf(0), nullptr);
}

}  // namespace
