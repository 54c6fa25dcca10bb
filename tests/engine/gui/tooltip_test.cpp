// Tooltips: the show delay, the text in the theme's look, placement at the
// snap point, and the slot and proxies that decide which one is shown.
#include "support/gui_fixture.h"

#include "engine/gui/Theme.h"
#include "engine/gui/TTFont.h"
#include "engine/gui/widgets/ToolTip.h"

#include <gtest/gtest.h>

namespace {

using gui::Point;
using gui::Rect;
using gui::ToolTip;
using gui::ToolTipProxy;
using guitest::GuiTest;
namespace tt = platform::testing::text;

// Each test gets an interface whose theme has font 0, which tooltips measure and draw their text
// with; the text-call log is cleared so that later checks see only the calls made by the test
// itself.
class ToolTips : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        makeInterface();
        auto theme = std::make_shared<gui::Theme>("t");
        theme->addTTFont(0, gui::TTFontParams());
        dc->setTheme(theme);
        tt::clearDrawTextCalls();
    }

    // Builds a tooltip with no parent and an empty rectangle, since its size and place come only
    // from updatePosition or the slot's snap point. With visible false it stays hidden until the
    // show delay has passed.
    std::unique_ptr<ToolTip> tip(std::wstring const & text, bool visible = true,
                                 gui::theme::ToolTipDesc const & desc = gui::theme::ToolTipDesc()) {
        auto t = std::make_unique<ToolTip>(nullptr, Rect(), *dc, desc, visible);
        t->setText(text);
        return t;
    }

    // Line height of font 0, the unit the expected frame heights are built from.
    int line() { return dc->getTTFont(0)->lineHeight(); }
    // Measures the text in a box of 1000 by 100, wide enough that nothing wraps, and returns only
    // the measured width.
    int width(std::wstring const & text) {
        Rect r(0, 0, 1000, 100);
        dc->getTTFont(0)->calcRect(text.data(), static_cast<int>(text.size()), r, 0);
        return r.w;
    }

};

TEST_F(ToolTips, HiddenTooltipShowsAfterHalfASecond) {
    auto late = tip(L"later", false);
    // Two updates, 499 ms and then 1 ms, bracket the 500 ms delay exactly: the tooltip is still
    // hidden one millisecond before it and shown at it.
    dc->update(499);
    EXPECT_FALSE(late->visible());
    dc->update(1);
    EXPECT_TRUE(late->visible());
    late.reset();
    dc->update(500);  // its timer went with it
}

// The flag bits read from the cases: 1 is left, 2 right, 4 above and 8 below of the snap point. An
// axis with neither bit set is centred on the point. The viewport is 320 by 240.
TEST_F(ToolTips, PlacedAtTheSnapPointByTheFlagsAndKeptInsideTheViewport) {
    auto t = tip(L"Tip");
    // These are the sizes of the default theme description, with no blank space.
    int const w = width(L"Tip") + 2, h = line() + 2;  // a one-pixel border on each side
    struct Case {
        int flags;
        Point snap;
        Rect placed;
    } const cases[] = {
        {5, Point(100, 100), Rect(100 - w, 100 - h, w, h)},          // left and above
        {10, Point(100, 100), Rect(100, 100, w, h)},                 // right and below
        {3 | 12, Point(100, 100), Rect(100, 100 - h, w, h)},         // right wins over left, above over below
        {0, Point(100, 100), Rect(100 - w / 2, 100 - h / 2, w, h)},  // centred
        {2, Point(315, 239), Rect(320 - w, 240 - h, w, h)},          // pushed back from the far edges
        {1 | 4, Point(3, 2), Rect(0, 0, w, h)},                      // and from the near ones
    };
    // One tooltip is moved through every case, so each placement must depend only on the flags and
    // the snap point, not on where the previous case left it.
    for (auto const & c : cases) {
        SCOPED_TRACE(c.flags);
        t->updatePosition(c.flags, c.snap);
        EXPECT_EQ(t->rect(), c.placed);
    }
}

TEST_F(ToolTips, FrameWiderThanTheViewportIsCutToIt) {
    gui::theme::ToolTipDesc wide;
    // A blank space of 200 pixels on each side makes the frame at least 400 wide, more than the
    // 320-pixel viewport.
    wide.blankSpaceSize = Point(200, 0);
    auto t = tip(L"Tip", true, wide);
    // Whether the tooltip is centred, left or right of the point, the frame is cut to the full
    // viewport width starting at x 0.
    for (int flags : {0, 1, 2}) {
        t->updatePosition(flags, Point(160, 100));
        EXPECT_EQ(t->rect().x, 0);
        EXPECT_EQ(t->rect().w, 320);
    }
}

TEST_F(ToolTips, LongTextWrapsAtHalfTheViewport) {
    auto t = tip(L"many words that together are far wider than half of the screen");
    t->updatePosition(0, Point(160, 120));
    // Half the 320-pixel viewport is 160, plus the one-pixel border on each side.
    EXPECT_LE(t->rect().w, 160 + 2);
    // At least three lines are expected, showing that the text was wrapped rather than cut.
    EXPECT_GE(t->rect().h, 3 * line());
}

TEST_F(ToolTips, DrawnAsAFrameWithTheTextInsideInTheThemeLook) {
    gui::theme::ToolTipDesc desc;
    desc.rectColor = gui::Color(0, 0, 1, 0.5f);
    desc.borderColor = gui::Color(1, 0, 0, 1);
    desc.borderSize = Point(2, 3);
    desc.blankSpaceSize = Point(4, 5);
    desc.textColor = gui::Color(0, 1, 0, 1);
    desc.textSpacing = 7;
    desc.alphaBlend = true;
    auto t = tip(L"one\ntwo", true, desc);
    t->updatePosition(10, Point(50, 40));
    // Each side adds border 2 plus blank 4, so the width grows by 12. Vertically each side adds 3
    // plus 5, so 16 in all, plus 7 of text spacing between the two lines.
    Rect const frame(50, 40, std::max(width(L"one"), width(L"two")) + 12, 2 * line() + 7 + 16);
    EXPECT_EQ(t->rect(), frame);
    t->draw(*rc);
    std::vector<guitest::GuiDraw> const draws = flushFrame();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_TRUE(draws[0].alphaBlend);
    EXPECT_EQ(draws[0].vertices.size(), 30u);  // both borders and the fill
    // The first vertex carries the opaque red border colour as ARGB. The last carries the fill
    // colour, whose alpha of 0.5 becomes 0x7F, so the fill is drawn after the borders.
    EXPECT_EQ(draws[0].colour(0), 0xFFFF0000u);
    EXPECT_EQ(draws[0].colour(29), 0x7F0000FFu);

    std::vector<tt::DrawTextCall> const text = drawnTexts();
    ASSERT_EQ(text.size(), 2u);
    // The text starts inside border and blank space: 2 + 4 = 6 from the left, 3 + 5 = 8 from the
    // top.
    EXPECT_EQ(text[0].rect.left, 50 + 6);
    EXPECT_EQ(text[0].rect.top, 40 + 8);
    // The second line is one line height plus the 7 pixels of text spacing below the first.
    EXPECT_EQ(text[1].rect.top, 40 + 8 + line() + 7);
    EXPECT_EQ(text[0].colour, 0xFF00FF00u);
    EXPECT_EQ(t->rect(), frame);  // back in place
}

TEST_F(ToolTips, SlotShowsOnlyItsOwnersTooltip) {
    gui::ToolTipSlot & slot = dc->tooltip();
    ToolTipProxy first = slot.acquire(5);
    ToolTipProxy second = slot.acquire(10);
    // The slot keeps the flags of the latest acquire, not those of its owner.
    EXPECT_EQ(slot.getFlags(), 10);

    first.reset(tip(L"first"));
    // Giving a proxy a tooltip makes that proxy the slot's owner.
    EXPECT_EQ(slot.getOwner(), &first);
    ToolTip * shown = first.get();
    EXPECT_EQ(slot.get(), shown);

    second.reset(tip(L"second"));
    // When another proxy takes the slot, the old owner loses its tooltip.
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(slot.get(), second.get());

    slot.setSnapPoint(Point(100, 100));
    // With flags 10, right and below, the frame's top left corner lands exactly on the snap point.
    EXPECT_EQ(second.get()->rect().position(), Point(100, 100));
    dc->draw();
    flushFrame();
    // Drawing the data context draws only the tooltip of the current owner.
    ASSERT_EQ(drawnTexts().size(), 1u);
    EXPECT_EQ(drawnTexts()[0].text, L"second");

    // Hiding keeps the proxy as owner with nothing to show.
    second.reset();
    EXPECT_EQ(slot.getOwner(), &second);
    EXPECT_EQ(slot.get(), nullptr);

    second.reset(tip(L"again"));
    // looseOwnership compares against the current owner, so a call for the first proxy leaves the
    // second's tooltip shown.
    slot.looseOwnership(&first);  // not the owner: nothing happens
    EXPECT_NE(slot.get(), nullptr);
    slot.looseOwnership(&second);
    EXPECT_EQ(slot.getOwner(), nullptr);
    // Losing ownership also empties the former owner's proxy.
    EXPECT_EQ(second.get(), nullptr);
}

TEST_F(ToolTips, DataContextDropsTheShownTooltip) {
    struct Case {
        char const * name;
        // Each case applies one action to the data context that is expected to clear both the slot
        // and the proxy.
        std::function<void(gui::DataContext &)> drop;
    } const cases[] = {
        {"hidden", [](gui::DataContext & d) { d.setVisible(false); }},
        {"lost focus", [](gui::DataContext & d) { d.onLostFocus(); }},
        {"new theme", [](gui::DataContext & d) { d.setTheme(d.getTheme()); }},
    };
    for (auto const & c : cases) {
        SCOPED_TRACE(c.name);
        ToolTipProxy proxy = dc->tooltip().acquire(5);
        proxy.reset(tip(L"x"));
        c.drop(*dc);
        EXPECT_EQ(proxy.get(), nullptr);
        EXPECT_EQ(dc->tooltip().get(), nullptr);
        // Makes the data context visible again, so that the next case does not start with it
        // hidden.
        dc->setVisible(true);
    }
}

TEST_F(ToolTips, CopiesTransferTheTooltipWithTheOwnership) {
    gui::ToolTipSlot & slot = dc->tooltip();
    ToolTipProxy owner = slot.acquire(5);
    owner.reset(tip(L"shown"));
    ToolTip * shown = owner.get();

    // Copying moves both the tooltip and the ownership to the new proxy, leaving the source empty.
    ToolTipProxy copy(owner);
    EXPECT_EQ(owner.get(), nullptr);
    EXPECT_EQ(copy.get(), shown);
    EXPECT_EQ(slot.getOwner(), &copy);

    ToolTipProxy assigned = slot.acquire(5);
    assigned.reset(tip(L"replaced"));  // takes the slot from the copy
    EXPECT_EQ(copy.get(), nullptr);
    // Assigning works the same way: the target becomes the owner and the source is emptied.
    copy = assigned;
    EXPECT_EQ(assigned.get(), nullptr);
    EXPECT_EQ(slot.getOwner(), &copy);
    // The tooltip prefixes its text with the tag for font 0 and a white colour tag.
    EXPECT_EQ(slot.get()->getText(), gui::TTFont::fontTag(0) + gui::TTFont::colorTag(gui::Color(1, 1, 1, 1)) + L"replaced");

    std::unique_ptr<ToolTip> released = copy.release();  // the owner gives up its tooltip
    EXPECT_EQ(released, nullptr);
    EXPECT_EQ(slot.getOwner(), nullptr);
}

TEST_F(ToolTips, ProxiesMayOutliveTheirDataContext) {
    ToolTipProxy owner = dc->tooltip().acquire(5);
    ToolTipProxy idle = dc->tooltip().acquire(5);
    owner.reset(tip(L"shown"));
    // Destroying the data context detaches every proxy acquired from it, whether or not it owned a
    // tooltip.
    dc.reset();
    EXPECT_EQ(owner.get(), nullptr);
    EXPECT_EQ(owner.slot(), nullptr);
    EXPECT_EQ(idle.slot(), nullptr);
    // A copy of a detached proxy is detached too.
    ToolTipProxy copy(idle);
    EXPECT_EQ(copy.slot(), nullptr);
}

}  // namespace
