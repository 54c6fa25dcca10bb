// Check boxes: clicking selects or toggles, check listeners hear changes
// only, the check mark is the over image, radio groups, the shortcut key.
#include "support/widget_fixture.h"

#include "engine/gui/Selectable.h"
#include "engine/gui/widgets/CheckBox.h"

#include <gtest/gtest.h>

namespace {

using gui::CheckBox;
using gui::ImageDesc;
using gui::Point;
using gui::Rect;
using widgettest::Calls;
using widgettest::WidgetTest;

class CheckBoxes : public WidgetTest {
protected:
    // Builds from a ui::UIButton record whose three 16 by 16 images are the still, check mark and
    // pressed ones; `toggles` decides whether a click on a checked box clears it.
    std::unique_ptr<CheckBox> box(bool toggles, Rect const & r = Rect(20, 20, 20, 20)) {
        ui::UIButton const c(ImageDesc(Rect(0, 0, 16, 16), "a.dds"), ImageDesc(Rect(0, 0, 16, 16), "b.dds"),
                             ImageDesc(Rect(0, 0, 16, 16), "default_texture.dds"), Rect());
        auto b = std::make_unique<CheckBox>(dc.get(), r, *dc, c, true, toggles);
        b->registerOnCheckListener(checks.target());
        return b;
    }
    // Reaches select through the gui::Selectable base of the box.
    static gui::Selectable & selectable(CheckBox & b) { return b; }
    // Inside the default rect, which spans 20 to 40 on both axes.
    Point const in{25, 25};
    Calls checks;
};

TEST_F(CheckBoxes, ClicksSelectAndToggle) {
    // heard lists what check listeners got; each click plays the sound even when it changes
    // nothing.
    struct Case {
        bool toggles;
        int clicks;
        std::vector<int> heard;
        bool selected;
    } const cases[] = {
        {true, 1, {1}, true},
        {true, 2, {1, 0}, false},
        {true, 3, {1, 0, 1}, true},
        {false, 1, {1}, true},
        {false, 3, {1}, true},  // cannot be cleared by clicking
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(testing::Message() << c.toggles << " " << c.clicks);
        checks.got.clear();
        sounds.played.clear();
        auto b = box(c.toggles);
        for (int i = 0; i < c.clicks; ++i) click(in);
        // A box that does not toggle hears only the first click, because check listeners hear
        // changes only.
        EXPECT_EQ(checks.got, c.heard);
        EXPECT_EQ(b->selected(), c.selected);
        EXPECT_EQ(sounds.played.size(), static_cast<size_t>(c.clicks));
    }
}

TEST_F(CheckBoxes, CheckMarkIsTheOverImageAndHoverChangesNothing) {
    auto b = box(true);
    mouse(in);
    dc->draw();
    // Hovering an unchecked box leaves the still image alone.
    EXPECT_EQ(drawnImages(), std::vector<std::string>{"a.dds"});
    click(in);
    dc->draw();
    // A checked box draws the check mark over the still image.
    EXPECT_EQ(drawnImages(), (std::vector<std::string>{"a.dds", "b.dds"}));
    mouse(in, 1);
    dc->draw();
    // While pressed, the pressed image takes the check mark's place.
    EXPECT_EQ(drawnImages(), (std::vector<std::string>{"a.dds", "default_texture.dds"}));
    mouse(Point(200, 200), 1);
    mouse(Point(200, 200), 0);  // released outside: still checked
    EXPECT_TRUE(b->selected());
    b->enable(false);
    dc->draw();
    // Disabled, the checked box draws the pressed image over the still one.
    EXPECT_EQ(drawnImages(), (std::vector<std::string>{"a.dds", "default_texture.dds"}));
    click(in);
    EXPECT_TRUE(b->selected());  // disabled: the click changes nothing
}

TEST_F(CheckBoxes, RadioGroupKeepsOneSelected) {
    auto first = box(false, Rect(0, 0, 20, 20));
    auto second = box(false, Rect(30, 0, 20, 20));
    gui::RadioGroup group;
    first->setGroup(&group);  // the first member is selected
    second->setGroup(&group);
    EXPECT_TRUE(first->selected());
    checks.got.clear();
    // Inside the second box, which spans x 30 to 50.
    click(Point(35, 5));
    EXPECT_TRUE(second->selected());
    EXPECT_FALSE(first->selected());
    EXPECT_EQ(checks.got, (std::vector<int>{0, 1}));  // the first one cleared before the second one's change is told
    // Selecting the box that is already selected notifies nobody.
    selectable(*second).select(true);
    EXPECT_EQ(checks.got.size(), 2u);
}

TEST_F(CheckBoxes, ShortcutAndTooltipAreSetByTheGameNotTheRecord) {
    ui::UIButton c(ImageDesc(Rect(0, 0, 16, 16), "a.dds"), Rect());
    c.shortcut = "#65";
    c.tooltip = L"ignored";
    CheckBox b(dc.get(), Rect(20, 20, 20, 20), *dc, c, true, true);
    // The record's shortcut and tooltip are left unused.
    EXPECT_EQ(b.getShortcut(), 0);
    EXPECT_EQ(b.getToolTip(), L"");
    b.registerOnCheckListener(checks.target());
    b.setShortcut('A');
    std::vector<std::string> log;
    guitest::RecordingWindow behind(dc.get(), "behind", log);
    dc->processKeyboard('A');
    // The check listener hears 1, and the window behind still gets the key.
    EXPECT_EQ(checks.got, std::vector<int>{1});
    EXPECT_EQ(log, std::vector<std::string>{"behind:10"});  // not consumed

    b.setToolTip(L"Sound on");
    guiLines();
    mouse(in);
    EXPECT_NE(dc->tooltip().get(), nullptr);
    // Hiding the hovered box takes its tooltip away.
    b.setVisible(false);
    EXPECT_EQ(dc->tooltip().get(), nullptr);
    b.setVisible(true);
    click(in);
    mouse(Point(200, 200));
    std::vector<std::string> const lines = guiLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "CheckBox.OnMouseEnter");
    // The click line may sit among others, so only its presence is checked.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "CheckBox.OnClick"), lines.end());
    EXPECT_EQ(lines.back(), "CheckBox.OnMouseLeave");
}

TEST_F(CheckBoxes, CheckListenerDestroyingTheBox) {
    auto b = box(true);
    Calls later;
    // Runs after `checks`, which hears 1 first.
    b->registerOnCheckListener(gui::Target1<int>([&](int) { b.reset(); }));
    b->registerOnCheckListener(later.target());
    click(in);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(checks.got, std::vector<int>{1});
    // The later listener never hears the change on the freed box.
    EXPECT_TRUE(later.got.empty());
}

}  // namespace
