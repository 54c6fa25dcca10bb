// Buttons configured by ui::UIButton records: the visual base (images from
// the record or the theme, the label, dimming), and the advanced button's
// double clicks, auto-repeat, shortcut texts and disabled state.
#include "support/widget_fixture.h"

#include "engine/gui/TTFont.h"
#include "engine/gui/widgets/Button.h"
#include "engine/gui/widgets/ButtonAdvanced.h"
#include "engine/gui/widgets/CheckBox.h"
#include "engine/gui/widgets/EditBox.h"
#include "engine/gui/widgets/TTStaticText.h"

#include <gtest/gtest.h>

namespace {

using gui::ButtonAdvanced;
using gui::ImageDesc;
using gui::Point;
using gui::Rect;
using widgettest::Calls;
using widgettest::WidgetTest;
namespace tt = platform::testing::text;

class AdvancedButtons : public WidgetTest {
protected:
    // Background a.dds, over b.dds, pressed default_texture.dds.
    ui::UIButton config() {
        return ui::UIButton(ImageDesc(Rect(0, 0, 16, 16), "a.dds"), ImageDesc(Rect(0, 0, 16, 16), "b.dds"),
                            ImageDesc(Rect(0, 0, 16, 16), "default_texture.dds"), Rect());
    }
    // Every button built here reports its clicks to the fixture's listener, with auto-dimming on
    // unless asked otherwise.
    std::unique_ptr<ButtonAdvanced> button(ui::UIButton const & c, bool autoDim = true) {
        auto b = std::make_unique<ButtonAdvanced>(dc.get(), Rect(20, 20, 40, 20), *dc, c, autoDim);
        b->registerOnClickListener(clicks.target());
        return b;
    }
    // Inside the button's area of 20..60 by 20..40.
    Point const in{30, 25};
    Calls clicks;
};

TEST_F(AdvancedButtons, ShortcutTexts) {
    struct Case {
        char const * text;
        int key;
    } const cases[] = {
        {"", 0}, {"#13", 13}, {"#32", 32}, {"A", 'A'}, {"a", 'A'}, {"z", 'Z'}, {"1", '1'}, {"#", 0}, {"#x", 0},
    };
    // "#" followed by digits gives a decimal key code, and letters are upper-cased. A "#" with no
    // number gives 0.
    for (Case const & c : cases) EXPECT_EQ(gui::shortcutKeyCode(c.text), c.key) << c.text;

    std::vector<std::string> log;
    guitest::RecordingWindow behind(dc.get(), "behind", log);
    ui::UIButton withKey = config();
    withKey.shortcut = "q";
    // Created after the recording window, so it sits in front of it.
    auto b = button(withKey);  // in front: keys reach it first
    EXPECT_EQ(b->getShortcut(), 'Q');
    dc->processKeyboard('Q');
    EXPECT_EQ(clicks.got, std::vector<int>{1});
    // The shortcut consumes the key, so the window behind never sees it.
    EXPECT_TRUE(log.empty());  // consumed
    dc->processKeyboard('q');  // the numeric pad's 1, not the letter
    EXPECT_EQ(clicks.got.size(), 1u);
    EXPECT_EQ(log, std::vector<std::string>{"behind:10"});
}

TEST_F(AdvancedButtons, DoubleClickWithClickListenersOnlyCallsThemTwice) {
    auto b = button(config());
    // Discards earlier log lines, so that the counts below cover only this click pair.
    guiLines();
    click(in);
    dc->update(100);
    click(in);
    // With no double-click listener, the second click of a double click goes to the click
    // listener.
    EXPECT_EQ(clicks.got, (std::vector<int>{0, 0}));
    std::vector<std::string> lines = guiLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ButtonAdvanced.OnDoubleClick"), lines.end());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ButtonAdvanced.OnClick"), 1);
    // The first click starts the double-click timer and the second stops it.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[DEBUG] starting dblclick timer"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[DEBUG] stopping dblclick timer"), 1);

    Calls doubles;
    b->registerOnDoubleclickListener(doubles.target());
    click(in);
    // Steps of 100 ms up to 7000 ms let the double-click window expire, so the next click starts a
    // new one.
    advance(7000, 100);  // the window closes
    click(in);
    EXPECT_EQ(clicks.got.size(), 4u);
    EXPECT_TRUE(doubles.got.empty());
    dc->update(6000);
    click(in);  // within the time: a double click, for both double-click listeners
    EXPECT_EQ(clicks.got.size(), 5u);
    EXPECT_EQ(doubles.got.size(), 1u);
    // Every one of the five clicks plays a sound, the double click included.
    EXPECT_EQ(sounds.played.size(), 5u);
}

TEST_F(AdvancedButtons, DoubleClickListenerOfItsOwnOnly) {
    // Here the double-click listener is registered before the click listener.
    auto b = std::make_unique<ButtonAdvanced>(dc.get(), Rect(20, 20, 40, 20), *dc, config(), true);
    Calls doubles;
    b->registerOnDoubleclickListener(doubles.target());
    b->registerOnClickListener(clicks.target());
    click(in);
    click(in, 2);
    // The second press, sent with count 2, reaches only the double-click listener.
    EXPECT_EQ(clicks.got, std::vector<int>{0});
    EXPECT_EQ(doubles.got, std::vector<int>{0});
}

TEST_F(AdvancedButtons, RepeatsAlternateBetweenClickAndDoubleClick) {
    ui::UIButton c = config();
    c.autoRepeat = true;
    c.repeatDelay = 300;
    c.repeatSpeed = 100;
    auto b = button(c);
    // Double clicks are logged as -1, so the order of click and double-click calls shows in one
    // list.
    b->registerOnDoubleclickListener(gui::Target1<int>([this](int) { clicks.got.push_back(-1); }));
    guiLines();
    mouse(in, 1);
    advance(600);  // repeats at 400, 500, 600
    // The press itself clicks. Repeats then come every 100 ms after the 300 ms delay, and they
    // take turns between click and double click.
    EXPECT_EQ(clicks.got, (std::vector<int>{1, 1, -1, 1}));
    mouse(in, 0);
    advance(1000);
    std::vector<std::string> const lines = guiLines();
    // No repeat follows the release: three events in all, even after another second.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ButtonAdvanced.onRepeatEvent"), 3);
}

TEST_F(AdvancedButtons, DefaultRepeatComesEightSecondsAfterThePress) {
    ui::UIButton c = config();
    c.autoRepeat = true;
    auto b = button(c);
    mouse(in, 1);
    // 7990 ms in steps of 10 ms gives no repeat. The next 10 ms reach 8000 ms, when the default
    // repeat comes.
    advance(7990, 10);
    EXPECT_TRUE(clicks.got.empty());
    dc->update(10);
    EXPECT_EQ(clicks.got, std::vector<int>{1});
    mouse(in, 0);
}

TEST_F(AdvancedButtons, DisabledButtonShowsDimmedPressedImageAndDoesNothing) {
    auto b = button(config());
    b->enable(false);
    EXPECT_FALSE(b->isEnabled());
    mouse(in, 1);
    // A disabled button still captures the mouse while it is held, and releases the capture on
    // button up.
    EXPECT_EQ(dc->getCaptureWindow(), b.get());
    mouse(in, 0);
    EXPECT_EQ(dc->getCaptureWindow(), nullptr);
    // The config has no shortcut, so its key code is 0, and the disabled button ignores that key
    // too.
    dc->processKeyboard(0);
    EXPECT_TRUE(clicks.got.empty());
    EXPECT_TRUE(sounds.played.empty());

    dc->draw();
    std::vector<guitest::GuiDraw> const frame = flushFrame();
    ASSERT_EQ(frame.size(), 2u);  // background, then the pressed image
    EXPECT_EQ(frame[1].texture, textureNamed("default_texture.dds"));
    EXPECT_TRUE(frame[1].alphaBlend);
    // Dimming halves the RGB channels of the pressed image and keeps full alpha.
    EXPECT_EQ(frame[1].colour(0), 0xFF7F7F7Fu);
    b->setAutoDim(false);
    dc->draw();
    EXPECT_EQ(flushFrame()[1].colour(0), 0xFFFFFFFFu);
}

TEST_F(AdvancedButtons, DisabledWhileHeldStopsRepeatingAtTheRelease) {
    ui::UIButton c = config();
    c.autoRepeat = true;
    c.repeatDelay = 100;
    c.repeatSpeed = 100;
    auto b = button(c);
    mouse(in, 1);
    // Repeats come at 200 ms, so one has already run before the button is disabled.
    advance(250);
    b->enable(false);
    mouse(in, 0);
    guiLines();
    advance(1000);
    std::vector<std::string> const lines = guiLines();
    // Disabling while the button is held stops any further repeat once it is released.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ButtonAdvanced.onRepeatEvent"), 0);
}

TEST_F(AdvancedButtons, ImagesOfEachStateAndTheThemeDefaults) {
    // The theme supplies the over image, because the record sets none.
    theme->defaultButtonModifier.over = ImageDesc(Rect(0, 0, 8, 8), "font.dds");
    dc->setTheme(theme);
    ui::UIButton plain(ImageDesc(Rect(0, 0, 16, 16), "a.dds"), Rect());
    plain.modifier->pressed = ImageDesc(Rect(0, 0, 8, 8), "b.dds");
    auto b = button(plain);
    dc->draw();
    EXPECT_EQ(drawnImages(), std::vector<std::string>{"a.dds"});
    mouse(in);
    dc->draw();
    // The background is always drawn first, with the state's image on top of it.
    EXPECT_EQ(drawnImages(), (std::vector<std::string>{"a.dds", "font.dds"}));  // the theme's over image
    mouse(in, 1);
    dc->draw();
    // The record's own pressed image is used in place of any theme default.
    EXPECT_EQ(drawnImages(), (std::vector<std::string>{"a.dds", "b.dds"}));
    mouse(in, 0);
    b->setVisible(false);
    dc->draw();
    EXPECT_TRUE(drawnImages().empty());
}

TEST_F(AdvancedButtons, RecordRectangleOfSizeZeroTakesTheWidgets) {
    auto b = button(config());
    // A record rectangle of zero size is replaced by the widget's rectangle.
    EXPECT_EQ(b->getConfig().rect, Rect(20, 20, 40, 20));
    ui::UIButton placed = config();
    placed.rect = Rect(1, 2, 3, 4);
    auto c = button(placed);
    EXPECT_EQ(c->getConfig().rect, Rect(1, 2, 3, 4));
    // A non-zero record rectangle is kept in the record, but the widget keeps its own place.
    EXPECT_EQ(c->rect(), Rect(20, 20, 40, 20));
}

TEST_F(AdvancedButtons, LabelInTheRecordsFontAndColourDrawnOnce) {
    ui::UIButton c = config();
    c.text = L"OK";
    c.textColor = gui::Color(0xFF00FF00u);
    auto b = button(c);
    ASSERT_NE(b->getLabel(), nullptr);
    // The label is prefixed with the tag for font 0 and the record's colour tag.
    EXPECT_EQ(b->getLabel()->getText(), gui::TTFont::fontTag(0) + gui::TTFont::colorTag(c.textColor) + L"OK");
    // The label spans the whole button, centred on a single line.
    EXPECT_EQ(b->getLabel()->rect(), b->rect());
    EXPECT_EQ(b->getLabel()->getFormat(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    tt::clearDrawTextCalls();
    dc->draw();
    flushFrame();
    std::vector<tt::DrawTextCall> const texts = drawnTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, L"OK");
    EXPECT_EQ(texts[0].colour, 0xFF00FF00u);

    b->setText(L"");
    // Setting empty text removes the label altogether.
    EXPECT_EQ(b->getLabel(), nullptr);
    tt::clearDrawTextCalls();
    dc->draw();
    flushFrame();
    EXPECT_TRUE(drawnTexts().empty());
}

TEST_F(AdvancedButtons, HeightZeroTakesTheTextHeightPlusFour) {
    ui::UIButton c = config();
    c.text = L"Tall";
    auto b = std::make_unique<ButtonAdvanced>(dc.get(), Rect(20, 20, 40, 0), *dc, c, true);
    int const line = dc->getTTFont(0)->lineHeight();
    // A height of 0 becomes the line height of font 0 plus 4.
    EXPECT_EQ(b->rect(), Rect(20, 20, 40, line + 4));
}

TEST_F(AdvancedButtons, TooltipFromTheRecordHiddenWithTheButton) {
    ui::UIButton c = config();
    c.tooltip = L"Help";
    auto b = button(c);
    EXPECT_EQ(b->getToolTip(), L"Help");
    guiLines();
    mouse(in);
    // Hovering over the button shows its tooltip in the data context's slot.
    EXPECT_NE(dc->tooltip().get(), nullptr);
    b->setVisible(false);
    EXPECT_EQ(dc->tooltip().get(), nullptr);
    b->setVisible(true);
    b->setToolTip(L"");
    EXPECT_EQ(b->getToolTip(), L"");
    mouse(Point(200, 200));
    // With the tooltip cleared, entering and leaving log only those two events.
    EXPECT_EQ(guiLines(), (std::vector<std::string>{"ButtonAdvanced.OnMouseEnter", "ButtonAdvanced.OnMouseLeave"}));
}

TEST_F(AdvancedButtons, DestroyedWhileItsDoubleClickTimerRuns) {
    auto b = button(config());
    click(in);
    b.reset();
    // Eight seconds pass after the button is gone; its double-click timer adds no further call.
    advance(8000, 1000);
    EXPECT_EQ(clicks.got.size(), 1u);
}

}  // namespace

namespace {

TEST_F(AdvancedButtons, WidgetsOutliveTheirDataContext) {
    ui::UIButton c = config();
    c.autoRepeat = true;
    c.text = L"Go";
    c.tooltip = L"tip";
    auto advanced = button(c);
    auto plain = std::make_unique<gui::Button>(dc.get(), Rect(100, 100, 20, 20), *dc, true);
    auto check = std::make_unique<gui::CheckBox>(dc.get(), Rect(150, 100, 20, 20), *dc, c, true, true);
    auto edit = std::make_unique<gui::EditBox>(dc.get(), Rect(200, 100, 20, 20), *dc, c, 5, true);
    // The data context is destroyed while timers, mouse capture and a shown tooltip are all
    // active, and the widgets are destroyed afterwards. The test passes if that order completes.
    click(in);         // the double-click timer runs
    mouse(in, 1);      // the repeat delay runs, the tooltip is shown
    mouse(Point(105, 105), 0);
    mouse(Point(105, 105), 1);
    dc.reset();
    advanced.reset();
    plain.reset();
    check.reset();
    edit.reset();
}

}  // namespace
