// Plain records of the interface: themes and their cursors, HUD
// configuration records, selectables in radio groups.
#include "engine/gui/Selectable.h"
#include "engine/gui/Theme.h"
#include "engine/gui/UIConfig.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using gui::ImageDesc;
using gui::Rect;
using gui::Theme;
using gui::theme::MouseCursorDesc;
using gui::theme::MouseCursors;

// A cursor texture is the registered name, then the state's suffix if one is registered, then
// tex_suffix; a cursor with no description falls back to default_texture with a zero hotspot.
TEST(Theme, CursorTexturesCarryStateAndTextureSuffixes) {
    Theme theme("t");
    theme.mouseCursors->addCursor(MouseCursors::target, MouseCursorDesc("cur_target", gui::Point(3, 4)));
    theme.mouseCursors->addCursor(MouseCursors::move, MouseCursorDesc("first", gui::Point()));
    // A second description for move replaces the first.
    theme.mouseCursors->addCursor(MouseCursors::move, MouseCursorDesc("cur_move", gui::Point(1, 1)));
    theme.mouseCursors->addStateSuffix(MouseCursors::state_impossible, "_no");
    theme.mouseCursors->tex_suffix = ".dds";
    struct Case {
        int cursor, state;
        char const * texture;
        gui::Point hotspot;
    } const cases[] = {
        {MouseCursors::target, MouseCursors::state_impossible, "cur_target_no.dds", {3, 4}},
        {MouseCursors::target, MouseCursors::state_cover_heavy, "cur_target.dds", {3, 4}},
        {MouseCursors::move, MouseCursors::state_default, "cur_move.dds", {1, 1}},  // the second description
        {MouseCursors::select, MouseCursors::state_impossible, "default_texture.dds", {0, 0}},
    };
    for (auto const & c : cases) {
        MouseCursorDesc const d = theme.mouseCursor(gui::MouseCursor(c.cursor, c.state));
        EXPECT_EQ(d.texture, c.texture);
        EXPECT_EQ(d.hotspot, c.hotspot);
    }
}

// Checks a new theme's tooltip defaults, then copy construction and assignment: members reached
// through -> are still duplicated, so a change to a copy never reaches its source.
TEST(Theme, NewThemeLooksPlainAndCopiesAreIndependent) {
    Theme theme("main");
    gui::theme::ToolTipDesc const & tip = *theme.toolTip;
    EXPECT_FALSE(tip.alphaBlend);
    EXPECT_EQ(tip.rectColor, gui::Color(0, 0, 0, 0));
    EXPECT_EQ(tip.borderColor, gui::Color(1, 1, 1, 1));
    EXPECT_EQ(tip.borderSize, gui::Point(1, 1));
    EXPECT_EQ(tip.textColor, gui::Color(1, 1, 1, 1));
    EXPECT_EQ(tip.textSpacing, 1);
    EXPECT_EQ(tip.font, 0);
    EXPECT_EQ(tip.blankSpaceSize, gui::Point(0, 0));

    // Fonts and the default button modifier travel with the copy.
    theme.addTTFont(2, gui::TTFontParams());
    theme.defaultButtonModifier.over = ImageDesc("over");
    Theme copy(theme);
    copy.toolTip->textColor = gui::Color(1, 0, 0, 1);
    copy.mouseCursors->tex_suffix = ".tga";
    copy.rect->borderSize = gui::Point(9, 9);
    EXPECT_EQ(theme.toolTip->textColor, gui::Color(1, 1, 1, 1));
    EXPECT_EQ(theme.mouseCursors->tex_suffix, "");
    EXPECT_NE(theme.rect->borderSize, gui::Point(9, 9));
    EXPECT_EQ(copy.name, "main");
    EXPECT_EQ(copy.ttFonts.size(), 1u);
    EXPECT_EQ(copy.defaultButtonModifier.over, ImageDesc("over"));

    Theme assigned("other");
    assigned = copy;
    EXPECT_EQ(assigned.toolTip->textColor, gui::Color(1, 0, 0, 1));
    // Assignment gives the target its own tooltip object instead of sharing the source's.
    EXPECT_NE(assigned.toolTip.get(), copy.toolTip.get());

    // The default theme is a copy taken at this call, so renaming the source afterwards leaves it
    // named "main".
    theme.setAsDefaultTheme();
    theme.name = "changed";
    ASSERT_NE(Theme::defaultTheme(), nullptr);
    EXPECT_EQ(Theme::defaultTheme()->name, "main");
}

// A button made from one image takes that image's rectangle; a plain button gets the defaults
// below and a non-null modifier.
TEST(HudRecords, ButtonsTakeTheirRectangleAndShareTheirModifier) {
    ImageDesc const background(Rect(1, 2, 30, 40), "bg.dds");
    EXPECT_EQ(ui::UIButton(background).rect, Rect(1, 2, 30, 40));
    ui::UIButton plain;
    EXPECT_EQ(plain.font, 0);
    EXPECT_EQ(plain.textColor, gui::Color(1, 1, 1, 1));
    EXPECT_EQ(plain.repeatDelay, 5000);
    EXPECT_EQ(plain.repeatSpeed, 3000);
    EXPECT_EQ(plain.doubleClickTime, 7000);
    EXPECT_FALSE(plain.autoRepeat);
    ASSERT_NE(plain.modifier, nullptr);

    ui::UIButton const three(background, ImageDesc("over"), ImageDesc("pressed"), Rect(0, 0, 5, 5));
    EXPECT_EQ(three.modifier->over, ImageDesc("over"));
    EXPECT_EQ(three.modifier->pressed, ImageDesc("pressed"));
    EXPECT_EQ(three.rect, Rect(0, 0, 5, 5));
    // Unlike a theme, a copied button shares its modifier, so a change made through the copy shows
    // in the original.
    ui::UIButton copy = three;
    copy.modifier->over = ImageDesc("changed");
    EXPECT_EQ(three.modifier->over, ImageDesc("changed"));
}

// Each embedded record is paired with a pointer to it; copying or assigning a panel must re-aim
// every pointer at the new panel's own records, including nested pairs such as images, and not at
// the source's.
TEST(HudRecords, CopiesAimTheirPointersAtTheirOwnEmbeddedRecords) {
    ui::UICCommandPanel panel;
    // Seven buttons give seven distinct targets, so no two pairs share a record.
    std::set<ui::UICTristateButton *> const distinct = {panel.move.pointer,  panel.attack.pointer,
                                                         panel.attackGround.pointer, panel.hold.pointer,
                                                         panel.stop.pointer, panel.stopShoot.pointer,
                                                         panel.patrol.pointer};
    EXPECT_EQ(distinct.size(), 7u);
    EXPECT_EQ(panel.stop.pointer, &panel.stop.record);
    panel.stop.pointer->rect = Rect(1, 2, 3, 4);
    // -> on a pair goes through its pointer, so these writes land in panel.stop.record.
    panel.stop->images->still = ImageDesc("still");

    // Made on the heap so its address differs from panel's, which exposes any pointer still aimed
    // at the source.
    auto copy = std::make_unique<ui::UICCommandPanel>(panel);
    EXPECT_EQ(copy->stop.pointer, &copy->stop.record);
    EXPECT_EQ(copy->stop->images.pointer, &copy->stop->images.record);
    EXPECT_EQ(copy->stop->rect, Rect(1, 2, 3, 4));
    EXPECT_EQ(copy->stop->images->still, ImageDesc("still"));

    ui::UICInfoPanel info;
    info.spAbilities2->toolTip = L"ability";
    ui::UICInfoPanel assigned;
    assigned = info;
    EXPECT_EQ(assigned.spAbilities2.pointer, &assigned.spAbilities2.record);
    EXPECT_EQ(assigned.spAbilities2->toolTip, L"ability");
    ui::UICIndicatorPanel indicators;
    // Copy construction one level deeper: indicatorItem's own pair indicator1 must be re-aimed
    // too.
    ui::UICIndicatorPanel const indicatorsCopy(indicators);
    EXPECT_EQ(indicatorsCopy.indicatorItem->indicator1.pointer, &indicatorsCopy.indicatorItem->indicator1.record);
}

// Map panel defaults, then ownership of the panel's named images.
TEST(HudRecords, PanelsOwnTheirImagesAndKeepTheFirstOfAName) {
    ui::UICMapPanel panel;
    EXPECT_EQ(panel.nearCameraColor, gui::Color(1, 1, 1, 1));
    EXPECT_EQ(panel.farCameraColor, gui::Color(1, 1, 1, 1));
    EXPECT_EQ(panel.mapBackgroundColor, gui::Color(1, 1, 1, 1));
    EXPECT_FALSE(panel.alphaBlendCameraPoly);
    EXPECT_EQ(panel.cameraLower, 5.0f);

    ImageDesc * first = new ImageDesc("first");
    panel.addImage(L"icon", first);
    panel.addImage(L"icon", new ImageDesc("second"));  // freed, not kept
    ASSERT_EQ(panel.images.size(), 1u);
    // The stored pointer is exactly the first one passed in.
    EXPECT_EQ(panel.images.at(L"icon"), first);

    // A copy holds its own clone of each image, equal in value but at another address.
    ui::UICMapPanel copy(panel);
    ASSERT_EQ(copy.images.size(), 1u);
    EXPECT_NE(copy.images.at(L"icon"), first);
    EXPECT_EQ(*copy.images.at(L"icon"), ImageDesc("first"));
    ui::UICMapPanel other;
    other.addImage(L"other", new ImageDesc("x"));
    // Assignment drops the target's existing images and takes clones of the source's.
    other = copy;
    EXPECT_EQ(other.images.count(L"other"), 0u);
    EXPECT_EQ(*other.images.at(L"icon"), ImageDesc("first"));
}

// A selectable that notes its selection changes.
class Option : public gui::Selectable {
public:
    // selected() is read before the base class applies the value, so only a real change against
    // the old state is recorded.
    void select(bool value) override {
        if (value != selected()) changes.push_back(value);
        gui::Selectable::select(value);
    }
    // Each change in order, with true meaning it became selected.
    std::vector<bool> changes;
};

// The steps move the selection through three members and through the empty selection, checking the
// selected member and the count after each step.
TEST(RadioGroup, AtMostOneMemberIsSelected) {
    gui::RadioGroup group;
    Option a, b, c;
    a.setGroup(&group);
    b.setGroup(&group);
    c.setGroup(&group);
    EXPECT_EQ(group.size(), 3u);
    EXPECT_EQ(group.selected(), &a);  // the first to join

    // Without wrap, next stays on the last member and selects nothing from an empty selection;
    // with wrap, next from c returns to a, and from no selection next wrap picks the first member
    // and prev wrap picks the last.
    struct Step {
        char const * action;
        Option * selected;
    } const steps[] = {
        {"next", &b},   {"next", &c},       {"next", &c},  {"next wrap", &a}, {"prev wrap", &c},
        {"prev", &b},   {"select a", &a},   {"none", nullptr}, {"next", nullptr}, {"next wrap", &a},
        {"none", nullptr}, {"prev wrap", &c},
    };
    for (Step const & s : steps) {
        std::string const action = s.action;
        if (action == "next") group.selectNext(false);
        if (action == "next wrap") group.selectNext(true);
        if (action == "prev") group.selectPrev(false);
        if (action == "prev wrap") group.selectPrev(true);
        if (action == "select a") a.select(true);
        if (action == "none") group.unselectAll();
        EXPECT_EQ(group.selected(), s.selected) << action;
        // Each bool adds as 0 or 1, so this is the number of members selected.
        int selectedCount = a.selected() + b.selected() + c.selected();
        EXPECT_LE(selectedCount, 1) << action;
    }

    // Joining a group with a selection leaves the newcomer as it is; joining
    // one without selects it.
    Option d, e;
    d.setGroup(&group);
    EXPECT_FALSE(d.selected());
    group.unselectAll();
    e.setGroup(&group);
    EXPECT_TRUE(e.selected());
    gui::RadioGroup().selectNext(true);  // an empty group does nothing
}

TEST(RadioGroup, MembersAndGroupsLetGoOfEachOther) {
    Option a, b;
    auto group = std::make_unique<gui::RadioGroup>();
    a.setGroup(group.get());
    b.setGroup(group.get());
    {
        gui::RadioGroup copy(*group);  // its end must not take the members from the original
        EXPECT_EQ(copy.size(), 2u);
    }
    // The original still holds a after the copy's destructor has run.
    EXPECT_EQ(a.getGroup(), group.get());
    b.select(true);
    // Selecting b through the member itself still deselects a.
    EXPECT_FALSE(a.selected());

    {
        Option leaving;
        leaving.setGroup(group.get());
    }
    // The member that went out of scope has left the group, which is back to two.
    EXPECT_EQ(group->size(), 2u);

    // Destroying the group clears each member's group but keeps its selection state.
    group.reset();
    EXPECT_EQ(a.getGroup(), nullptr);
    EXPECT_FALSE(a.selected());
    EXPECT_TRUE(b.selected());
    a.select(true);  // no group any more: both stay selected
    EXPECT_TRUE(b.selected());
}

}  // namespace
