// Bitmap-font text widgets: the caller's text and number, wrapped text,
// the scrolling text with its buttons, the text button's captions and the
// label, read back from the frame's glyphs.
#include "support/widget_fixture.h"

#include "engine/gui/widgets/Button.h"
#include "engine/gui/widgets/ClipTextControl.h"
#include "engine/gui/widgets/NumberControl.h"
#include "engine/gui/widgets/ScrollTextControl.h"
#include "engine/gui/widgets/TextButton.h"
#include "engine/gui/widgets/TextControl.h"
#include "engine/gui/widgets/TextLabel.h"

#include <gtest/gtest.h>

namespace {

using gui::DataContext;
using gui::Point;
using gui::Rect;
using widgettest::WidgetTest;

// The colour TextControl and NumberControl use for their text.
DWORD const kYellow = 0xFFFFFF00u;
// By the numbers below, a glyph of this font is 9 pixels wide ("Go" measures 18) and 10 high, with
// a line step of 11.
DataContext::font_id const kFont = DataContext::font_menu;

class TextControls : public WidgetTest {
protected:
    // Params with only the rect set.
    gui::STextControlParams at(Rect const & r) {
        gui::STextControlParams p;
        p.rect = r;
        return p;
    }
    // The text of each line drawnText reports, in order.
    std::vector<std::wstring> texts() {
        std::vector<std::wstring> result;
        for (DrawnLine const & line : drawnText()) result.push_back(line.text);
        return result;
    }
};

TEST_F(TextControls, TextControlDrawsTheCallersCurrentTextInYellow) {
    std::wstring text = L"Hello";
    gui::TextControl control(dc.get(), dc.get(), text, at(Rect(10, 20, 100, 10)), kFont);
    std::vector<std::string> log;
    // A child window, to see whether the control draws its children.
    guitest::RecordingWindow child(&control, "child", log);
    guitest::RecordingWindow::drawn.clear();
    dc->draw();
    std::vector<DrawnLine> lines = drawnText();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, L"Hello");
    // Drawn at the rect's top-left corner.
    EXPECT_EQ(lines[0].x, 10);
    EXPECT_EQ(lines[0].y, 20);
    EXPECT_EQ(lines[0].colour, kYellow);
    EXPECT_EQ(guitest::RecordingWindow::drawn, std::vector<std::string>{"child"});

    // The control reads the caller's string at each draw, so the change shows without any call.
    text = L"Bye";
    dc->draw();
    EXPECT_EQ(texts(), std::vector<std::wstring>{L"Bye"});

    text.clear();  // neither the text nor the children
    guitest::RecordingWindow::drawn.clear();
    dc->draw();
    EXPECT_TRUE(texts().empty());
    EXPECT_TRUE(guitest::RecordingWindow::drawn.empty());
}

TEST_F(TextControls, NumberControlFollowsTheCallersInt) {
    int value = 42;
    // The int is read at each draw and shown in decimal with its sign.
    gui::NumberControl control(dc.get(), dc.get(), value, at(Rect(5, 5, 100, 10)), kFont);
    dc->draw();
    EXPECT_EQ(texts(), std::vector<std::wstring>{L"42"});
    value = -7;
    dc->draw();
    std::vector<DrawnLine> const lines = drawnText();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, L"-7");
    EXPECT_EQ(lines[0].colour, kYellow);
    control.setVisible(false);
    dc->draw();
    EXPECT_TRUE(texts().empty());
}

TEST_F(TextControls, ClipTextControlWrapsAtBlanksInsideItsBox) {
    std::wstring const text = L"one two three four";
    // 40 pixels hold four glyphs; 25 rows hold two lines of 10 and spacing 1.
    gui::ClipTextControl control(dc.get(), dc.get(), text, at(Rect(0, 0, 40, 25)), kFont);
    // "one two" is wider than four glyphs, so each word takes a line, and only two lines fit the
    // height, so "three" and "four" are not drawn.
    dc->draw();
    std::vector<DrawnLine> const lines = drawnText();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, L"one");
    EXPECT_EQ(lines[1].text, L"two");
    // The second line sits one line step of 11 below the top.
    EXPECT_EQ(lines[1].y, 11);
}

class ScrollText : public TextControls {
protected:
    // Twelve words, one a line in a window 40 wide; 55 high shows five lines.
    void SetUp() override {
        TextControls::SetUp();
        // Builds "w00 w01 … w09 w10 w11"; each word is three glyphs and two words do not fit in
        // 40, so each takes a line.
        for (int i = 0; i < 12; ++i) words += (i ? L" w" : L"w") + std::wstring(i < 10 ? L"0" : L"") + std::to_wstring(i);
        params.rect = Rect(10, 10, 40, 55);
        // Button rects are absolute: right of the text at x 60, at the top and at the bottom of
        // the 55 rows.
        params.upBtn->rect = Rect(60, 10, 10, 10);
        params.upBtn->images->still = gui::ImageDesc(Rect(0, 0, 8, 8), "a.dds");
        params.downBtn->rect = Rect(60, 55, 10, 10);
        params.downBtn->images->still = gui::ImageDesc(Rect(0, 0, 8, 8), "b.dds");
    }
    // Built from `params` as they stand, so a case can change them first.
    std::unique_ptr<gui::ScrollTextControl> control(std::wstring const & text) {
        return std::make_unique<gui::ScrollTextControl>(dc.get(), dc.get(), text, params, kFont);
    }
    std::wstring words;
    gui::SScrollTextControlParams params;
};

TEST_F(ScrollText, LineCounts) {
    // Empty text still counts one line. A word with no blank breaks after every fourth glyph, so
    // ten glyphs take 4, 4 and 2; a width narrower than one glyph still puts one character on each
    // line.
    struct Case {
        std::wstring text;
        int width;
        int lines;
    } const cases[] = {
        {L"", 40, 1},
        {L"w00", 40, 1},
        {L"w00 w01", 40, 2},
        {L"abcdefghij", 40, 3},  // no blank: broken after each fourth glyph
        {L"ab cdefghij", 40, 3},
        {L"abcd", 5, 4},        // narrower than a glyph: one character a line
        {L"abcd", 0, 4},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text.begin(), c.text.end()) << " in " << c.width);
        params.rect.w = c.width;
        EXPECT_EQ(control(c.text)->getTextLineCount(), c.lines);
    }
    params.rect.w = 40;
    // The twelve words take twelve lines.
    EXPECT_EQ(control(words)->getTextLineCount(), 12);
}

TEST_F(ScrollText, ScrollingStaysBetweenTheFirstLineAndTheLastPage) {
    auto c = control(words);
    // With twelve lines and five shown, the first line stays between 0 and 12 - 5 = 7.
    c->scrollToLine(10);
    EXPECT_EQ(c->getFirstLine(), 7);
    c->scrollToLine(3);
    EXPECT_EQ(c->getFirstLine(), 3);
    c->scrollToLine(-2);
    EXPECT_EQ(c->getFirstLine(), 0);

    // Points inside the down and up buttons.
    Point const down(62, 57), up(62, 12);
    for (int i = 0; i < 10; ++i) click(down);
    EXPECT_EQ(c->getFirstLine(), 7);  // the last five lines fill the window
    dc->draw();
    EXPECT_EQ(texts(), (std::vector<std::wstring>{L"w07", L"w08", L"w09", L"w10", L"w11"}));
    for (int i = 0; i < 10; ++i) click(up);
    EXPECT_EQ(c->getFirstLine(), 0);

    std::wstring const shortText = L"w00 w01";
    auto fits = control(shortText);
    // Text that fits keeps the first line at 0.
    fits->scrollToLine(5);
    EXPECT_EQ(fits->getFirstLine(), 0);
}

TEST_F(ScrollText, FirstLinesSkippedWithoutLosingCharacters) {
    std::wstring const text = L"abcdefghijkl";  // broken inside the word
    params.rect.h = 10;  // one line shown
    auto c = control(text);
    // The text breaks into "abcd", "efgh" and "ijkl", so skipping one line skips the four
    // characters broken off it.
    c->scrollToLine(1);
    dc->draw();
    std::vector<std::wstring> const shown = texts();
    EXPECT_EQ(shown, std::vector<std::wstring>{L"efgh"});
}

TEST_F(ScrollText, ButtonsArePlacedAbsolutelyAndDrawnEvenWithoutText) {
    std::wstring const empty;
    auto c = control(empty);
    ASSERT_NE(c->getUpButton(), nullptr);
    // The rects are those of the params as given, not moved by the control's own rect at (10, 10).
    EXPECT_EQ(c->getUpButton()->rect(), Rect(60, 10, 10, 10));
    EXPECT_EQ(c->getDownButton()->rect(), Rect(60, 55, 10, 10));
    EXPECT_TRUE(c->hasChild(c->getUpButton()));
    dc->draw();
    std::vector<std::string> images = drawnImages();
    // Sorted, since the order of the two buttons in the frame is not checked.
    std::sort(images.begin(), images.end());
    EXPECT_EQ(images, (std::vector<std::string>{"a.dds", "b.dds"}));
    // Empty text draws no line.
    EXPECT_TRUE(texts().empty());
    c->setVisible(false);
    dc->draw();
    // Hiding the control hides its buttons too.
    EXPECT_TRUE(drawnImages().empty());
}

TEST_F(ScrollText, HeldDownButtonRepeats) {
    auto c = control(words);
    mouse(Point(62, 57), 1);
    advance(700);
    mouse(Point(62, 57), 0);
    EXPECT_EQ(c->getFirstLine(), 2);  // the repeat at 700 ms and the release
}

TEST_F(ScrollText, SelectionChangeGoesBackToTheFirstLine) {
    // A notifier whose notify calls onSelect on each listener; the control is added as one.
    struct Selection : CAbstractNotifier<CSelectionObserver> {
        void notifyListener(CSelectionObserver & o) override { o.onSelect(); }
    } selection;
    auto c = control(words);
    selection.addListener(*c);
    c->scrollToLine(4);
    selection.notify();
    EXPECT_EQ(c->getFirstLine(), 0);
}

TEST_F(TextControls, TextButtonCaptionOfEachStateCentred) {
    // The three captions are for the still, over and pressed states.
    gui::TextButton button(dc.get(), Rect(20, 20, 60, 30), *dc, kFont, image("a.dds"), image("b.dds"),
                           image("default_texture.dds"), L"Go", L"Over", L"Down", true, false);
    dc->draw();
    std::vector<DrawnLine> lines = drawnText();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, L"Go");
    // Centred: "Go" is 18 wide, so x = 20 + 21 = 41 and y = 20 + 10 = 30; drawn in white.
    EXPECT_EQ(lines[0].x, 20 + (60 - 18) / 2);
    EXPECT_EQ(lines[0].y, 20 + (30 - 10) / 2);
    EXPECT_EQ(lines[0].colour, 0xFFFFFFFFu);

    mouse(Point(30, 30));
    dc->draw();
    lines = drawnText();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, L"Over");
    EXPECT_EQ(lines[0].x, 20 + (60 - 36) / 2);  // centred with the width of this caption

    mouse(Point(30, 30), 1);
    dc->draw();
    // Pressed, the third caption shows.
    EXPECT_EQ(texts(), std::vector<std::wstring>{L"Down"});
    mouse(Point(30, 30), 0);

    button.setOverString(L"a much longer caption");  // wider than the button: not moved
    dc->draw();
    lines = drawnText();
    ASSERT_EQ(lines.size(), 1u);
    // A caption wider than the button starts at the rect's left edge 20, not left of it.
    EXPECT_EQ(lines[0].x, 20);
}

TEST_F(TextControls, TextButtonStartsWithoutCaptions) {
    // Made with no captions and no images, it draws nothing until a caption is set.
    gui::TextButton button(dc.get(), Rect(20, 20, 60, 30), *dc, kFont, false);
    dc->draw();
    EXPECT_TRUE(texts().empty());
    button.setStillString(L"Now");
    dc->draw();
    EXPECT_EQ(texts(), std::vector<std::wstring>{L"Now"});
}

TEST_F(TextControls, LabelInItsOwnFontAndColourWithoutChildren) {
    gui::Font const & font = *dc->getFont(kFont);
    // A label with its own font and colour.
    gui::TextLabel label(dc.get(), L"Score", Rect(3, 4, 50, 10), font, gui::Color(0xFF0000FFu));
    std::vector<std::string> log;
    guitest::RecordingWindow child(&label, "child", log);
    guitest::RecordingWindow::drawn.clear();
    dc->draw();
    std::vector<DrawnLine> const lines = drawnText();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, L"Score");
    EXPECT_EQ(lines[0].x, 3);
    EXPECT_EQ(lines[0].colour, 0xFF0000FFu);
    // Its child window is never drawn.
    EXPECT_TRUE(guitest::RecordingWindow::drawn.empty());
}

}  // namespace
