// The edit box: selected by a click, typed into while selected, the length
// limit, backspace and Enter, the caret in the label, its listeners, and
// radio groups of edit boxes.
#include "support/widget_fixture.h"

#include "engine/gui/Selectable.h"
#include "engine/gui/TTFont.h"
#include "engine/gui/widgets/EditBox.h"
#include "engine/gui/widgets/TTStaticText.h"

#include <gtest/gtest.h>

namespace {

using gui::EditBox;
using gui::ImageDesc;
using gui::Point;
using gui::Rect;
using widgettest::Calls;
using widgettest::WidgetTest;

class EditBoxes : public WidgetTest {
protected:
    // The label text of the record is whatever `label` holds when the box is built; the typing
    // cases show that a negative maxLength sets no limit and 0 allows nothing.
    std::unique_ptr<EditBox> box(int maxLength, Rect const & r = Rect(20, 20, 80, 20)) {
        ui::UIButton c(ImageDesc(Rect(0, 0, 16, 16), "a.dds"), ImageDesc(Rect(0, 0, 16, 16), "b.dds"),
                       ImageDesc(Rect(0, 0, 16, 16), "default_texture.dds"), Rect());
        c.text = label;
        return std::make_unique<EditBox>(dc.get(), r, *dc, c, maxLength, true);
    }
    void type(std::wstring const & keys) {
        // Each character goes to the data context as both arguments of keyPressed.
        for (wchar_t c : keys) dc->keyPressed(c, c);
    }
    // The label's text without the font and colour tags.
    static std::wstring shown(EditBox const & b) {
        // A box with no label reports "(none)", which no check expects.
        if (!b.getLabel()) return L"(none)";
        std::wstring const prefix = gui::TTFont::fontTag(0) + gui::TTFont::colorTag(gui::Color(1, 1, 1, 1));
        std::wstring const & all = b.getLabel()->getText();
        // The prefix is the tag of font 0 followed by the tag of white; text without it is
        // returned whole.
        return all.rfind(prefix, 0) == 0 ? all.substr(prefix.size()) : all;
    }
    std::wstring label;
    Point const in{30, 25};
};

TEST_F(EditBoxes, TypingWithinTheLengthLimit) {
    // Backspace removes the last character and does nothing on empty text; at the limit it frees
    // room, so "abc", backspace, "d" gives "abd" within three.
    struct Case {
        int maxLength;
        std::wstring keys;
        std::wstring text;
    } const cases[] = {
        {2, L"abc", L"ab"},
        {0, L"abc", L""},
        {-1, L"a long text that goes on", L"a long text that goes on"},
        {5, L"ab\bc", L"ac"},
        {5, L"\b\ba", L"a"},
        {5, L"a\tb", L"a\tb"},   // control characters but 8 and 13 are text
        {5, L"ab\rc", L"abc"},   // Enter types nothing
        {3, L"abc\bd", L"abd"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxLength << " " << std::string(c.keys.begin(), c.keys.end()));
        auto b = box(c.maxLength);
        click(in);
        type(c.keys);
        EXPECT_EQ(b->getText(), c.text);
        // While selected, the label shows the text followed by the caret.
        EXPECT_EQ(shown(*b), c.text + L"_");
    }
}

TEST_F(EditBoxes, TakesNothingUntilClickedAndShowsTheRecordsTextFirst) {
    label = L"Name";
    auto b = box(10);
    EXPECT_EQ(b->getText(), L"");
    // Before it is selected, the label shows the record's text, not the empty box text.
    EXPECT_EQ(shown(*b), L"Name");
    // Typing before the click is dropped.
    type(L"x");
    EXPECT_EQ(b->getText(), L"");
    click(in);
    EXPECT_TRUE(b->selected());
    EXPECT_EQ(sounds.played, std::vector<std::string>{"menu_click"});
    // Once selected, the record's text gives way to the caret alone.
    EXPECT_EQ(shown(*b), L"_");
    type(L"Jo");
    static_cast<gui::Selectable &>(*b).select(false);
    EXPECT_EQ(shown(*b), L"Jo");  // the caret goes with the selection
    type(L"e");
    // Deselected, it takes no more keys.
    EXPECT_EQ(b->getText(), L"Jo");
}

TEST_F(EditBoxes, ListenersOfSelectionTextAndEnter) {
    auto b = box(10);
    Calls selectedHeard, changed, finished;
    std::vector<bool> stateSeen;
    b->registerOnSelectedListener(selectedHeard.target());
    // Reads the state from inside the listener.
    b->registerOnSelectedListener(gui::Target1<int>([&](int) { stateSeen.push_back(b->selected()); }));
    b->registerOnTextChangedListener(changed.target());
    b->registerOnFinishedListener(finished.target());

    click(in);
    EXPECT_EQ(selectedHeard.got, std::vector<int>{1});
    EXPECT_EQ(stateSeen, std::vector<bool>{false});  // before the change
    EXPECT_TRUE(changed.got.empty());                // the caret is no text change
    // 'h' and 'i' are a change each; Enter tells the finished listeners with 1 and adds no change.
    type(L"hi\r");
    EXPECT_EQ(changed.got.size(), 2u);
    EXPECT_EQ(finished.got, std::vector<int>{1});
    EXPECT_TRUE(b->selected());  // Enter leaves it selected
    // Setting the same text tells no one; a new text tells once and is shown with the caret.
    b->setText(L"hi");
    EXPECT_EQ(changed.got.size(), 2u);
    b->setText(L"ho");
    EXPECT_EQ(changed.got.size(), 3u);
    EXPECT_EQ(shown(*b), L"ho_");
    click(in);  // already selected
    EXPECT_EQ(selectedHeard.got.size(), 1u);
    b->select(false);
    // Deselecting tells the selected listeners 0 and removes the caret without a text change.
    EXPECT_EQ(selectedHeard.got, (std::vector<int>{1, 0}));
    EXPECT_EQ(changed.got.size(), 3u);
}

TEST_F(EditBoxes, RadioGroupMovesTheInputToTheClickedBox) {
    auto first = box(10, Rect(0, 0, 50, 20));
    auto second = box(10, Rect(0, 30, 50, 20));
    gui::RadioGroup group;
    first->setGroup(&group);  // the first member is selected
    second->setGroup(&group);
    Calls firstHeard, secondHeard;
    first->registerOnSelectedListener(firstHeard.target());
    second->registerOnSelectedListener(secondHeard.target());
    // The first box, selected on joining, takes the 'a'.
    type(L"a");
    // Inside the second box, which spans y 30 to 50.
    click(Point(5, 35));
    type(L"b");
    EXPECT_EQ(first->getText(), L"a");
    EXPECT_EQ(second->getText(), L"b");
    EXPECT_EQ(shown(*first), L"a");
    EXPECT_EQ(shown(*second), L"b_");
    // Each box hears only its own change.
    EXPECT_EQ(firstHeard.got, std::vector<int>{0});
    EXPECT_EQ(secondHeard.got, std::vector<int>{1});
}

TEST_F(EditBoxes, SelectedBoxDrawsTheOverImageAndIgnoresKeys) {
    auto b = box(10);
    b->setShortcut('E');
    EXPECT_EQ(b->getShortcut(), 'E');
    // The shortcut is stored, but the key does not select the box.
    dc->processKeyboard('E');
    EXPECT_FALSE(b->selected());
    dc->draw();
    EXPECT_EQ(drawnImages(), std::vector<std::string>{"a.dds"});
    click(in);
    // The pointer moves away so that hovering plays no part in the drawing.
    mouse(Point(200, 200));
    dc->draw();
    // Selected, the box draws the over image on top of the still one.
    EXPECT_EQ(drawnImages(), (std::vector<std::string>{"a.dds", "b.dds"}));
    b->enable(false);
    dc->draw();
    // Disabled, the pressed image takes the over image's place.
    EXPECT_EQ(drawnImages(), (std::vector<std::string>{"a.dds", "default_texture.dds"}));
}

TEST_F(EditBoxes, DisabledBoxCannotBeSelectedByClicking) {
    auto b = box(10);
    b->enable(false);
    click(in);
    EXPECT_FALSE(b->selected());
    // No sound either.
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(EditBoxes, TooltipAndHoverLines) {
    auto b = box(10);
    b->setToolTip(L"Your name");
    EXPECT_EQ(b->getToolTip(), L"Your name");
    guiLines();
    mouse(in);
    EXPECT_NE(dc->tooltip().get(), nullptr);
    b->setVisible(false);
    EXPECT_EQ(dc->tooltip().get(), nullptr);
    b->setVisible(true);
    mouse(Point(200, 200));
    // Hovering writes only these two lines.
    EXPECT_EQ(guiLines(), (std::vector<std::string>{"EditBox.OnMouseEnter", "EditBox.OnMouseLeave"}));
    click(in);
    // A click writes no click line, only mouse enter and leave lines.
    for (std::string const & line : guiLines()) EXPECT_EQ(line.rfind("EditBox.OnMouse", 0), 0u) << line;
}

TEST_F(EditBoxes, CharacterReachesEveryBoxAndListenerMayDestroyItsBox) {
    std::vector<std::string> log;
    // Built before the box, so it lies behind it.
    guitest::RecordingWindow behind(dc.get(), "behind", log);
    auto b = box(10);  // in front: characters reach it first
    click(in);
    // Registered after the click, so only the typed 'x' can fire it.
    b->registerOnTextChangedListener(gui::Target1<int>([&](int) { b.reset(); }));
    type(L"x");
    EXPECT_EQ(b, nullptr);
    // The 'x' still reaches the window behind after its listener freed the box.
    EXPECT_EQ(std::count(log.begin(), log.end(), "behind:11"), 1);
}

}  // namespace
