// The interface as scripts describe it: the gui value types and constants,
// font factories, themes and render parameters, and the HUD records of
// module "ui", read back by the engine.
#include "support/gui_fixture.h"
#include "support/lua_script.h"

#include "engine/gui/Font.h"
#include "engine/gui/Theme.h"
#include "engine/gui/UIConfig.h"
#include "engine/lua/LuaConfig.h"
#include "engine/lua/LuaError.h"

#include <gtest/gtest.h>

namespace {

using gui::Rect;
using guitest::GuiTest;

// Each test runs script text against the gui fixture, with the Lua state nested inside the gui
// setup.
class GuiLua : public GuiTest, protected lua_script::Scripted {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The HUD records are the game's to register, once per process.
        static bool const bound = (CLuaConfig::registerBindings(&ui::bindUIConfig), true);
        (void)bound;
        // Attached last, after the gui base and the binding registration; TearDown undoes these
        // two steps in reverse order, detaching the state before the gui base goes down.
        attachState();
    }
    void TearDown() override {
        detachState();
        GuiTest::TearDown();
    }
};

// Each value type is built in script and one field read back, which checks the constructor
// overloads and the exposed constants.
TEST_F(GuiLua, ValueTypesAndConstantsOfModuleGui) {
    EXPECT_EQ(value<int>("gui.Rect(1, 2, 3, 4).w"), 3);
    EXPECT_EQ(value<int>("gui.FontIds.font_tooltip"), 3);
    EXPECT_EQ(value<int>("gui.FontIds.font_messages"), 4);
    EXPECT_EQ(value<int>("gui.Point(5, 6).y"), 6);
    // A packed colour becomes floats in 0..1, so the 0xFF byte in the green position reads as
    // exactly 1.0.
    EXPECT_EQ(value<float>("gui.Color(0xFF00FF00).g"), 1.0f);
    EXPECT_EQ(value<float>("gui.Color(0.5, 0, 0, 1).r"), 0.5f);
    EXPECT_EQ(value<int>("gui.ColorI(1, 2, 3, 4).a"), 4);
    // A packed ColorI takes red from the second-highest byte: 0x11223344 gives r = 0x22.
    EXPECT_EQ(value<int>("gui.ColorI(0x11223344).r"), 0x22);
    // ColorPoint exposes the point's x and the colour's g directly on itself.
    run("cp = gui.ColorPoint(gui.Point(1, 2), gui.Color(0, 1, 0, 1))");
    EXPECT_EQ(value<int>("cp.x"), 1);
    EXPECT_EQ(value<float>("cp.g"), 1.0f);
    gui::ImageDesc const atlas = value<gui::ImageDesc>("gui.Image('button')");
    // An image made from a name alone carries the rectangle (0, 0, -1, 0), not an empty one.
    EXPECT_EQ(atlas.rect, Rect(0, 0, -1, 0));
    EXPECT_EQ(value<gui::ImageDesc>("gui.Image(gui.Rect(1, 2, 3, 4), 'a.dds')"), gui::ImageDesc(Rect(1, 2, 3, 4), "a.dds"));
    EXPECT_EQ(value<gui::ImageDesc>("gui.Image()").texture, "");
    // OnMouseClick must accept a call with no arguments.
    EXPECT_NO_THROW(eval("gui.OnMouseClick()"));
    EXPECT_EQ(value<int>("MouseCursors.target_enemy"), 7);
    EXPECT_EQ(value<int>("MouseCursors.state_impossible"), 3);
    // Concatenating with an empty string turns the number into text, so the plain theme's tooltip
    // border width is compared as "1".
    EXPECT_EQ(value<std::string>("Theme('plain').toolTip.borderSize.x .. ''"), "1");
    EXPECT_EQ(value<int>("gui.TTFontDesc().weight"), FW_NORMAL);
}

TEST_F(GuiLua, RenderContextFromItsLuaParameters) {
    // The render parameters are built by a function called in place, so the table holds a finished
    // object; colorRectVerts is left unset so that its default can be checked.
    luabind::object table = eval(
        "{ render = (function() local r = RenderContexParams(); r.viewport = gui.Rect(0, 0, 640, 480);"
        " r.lineVerts = 50; r.imageRectEffect = 'image.fx'; return r end)() }");
    std::unique_ptr<gui::RenderContext> made = gui::RenderContext::createFromLua(table, *device);
    EXPECT_EQ(made->getParams().viewport, Rect(0, 0, 640, 480));
    EXPECT_EQ(made->getParams().lineVerts, 50);
    // The script never set this field, so this is the default of 100.
    EXPECT_EQ(made->getParams().colorRectVerts, 100);
    EXPECT_EQ(made->getParams().imageRectEffect, "image.fx");
    EXPECT_FLOAT_EQ(made->logicalToPhysicalX(), 0.5f);
    // A render field that is not a parameters object must raise ELuaError instead of producing a
    // context.
    luabind::object bad = eval("{ render = 5 }");
    EXPECT_THROW(gui::RenderContext::createFromLua(bad, *device), ELuaError);
}

// The interface script as the game runs it: executed, its result popped and
// read. Whatever is wrong with it is the script's error, never a crash.
TEST_F(GuiLua, AnInterfaceScriptThatGivesNoUsableRecordIsTheScriptsError) {
    // Prefix for the cases that fill in only the viewport before returning the parameters.
    std::string const renderWith = "local r = RenderContexParams(); r.viewport = ";
    struct Case {
        char const * reader;  // "render" or "data"
        std::string script;
        // '%' stands for the script path and is replaced in the loop; only this prefix is
        // compared, so a parse or execution message may go on with Lua's own text.
        std::string problem;  // what the error says after the script's name
    };
    // The cases fail at each stage in turn: parsing an unclosed call, executing a string assigned
    // to the numeric lineVerts, and reading a result that is missing, has the wrong type, or has a
    // viewport with zero width or height (640 by 0 is rejected as well as 0 by 0).
    Case const cases[] = {
        {"render", "", "Error while reading `%': the script's result is nothing, not a table"},
        {"render", "return { render = RenderContexParams(", "Error while parsing `%': "},
        {"render", "return 5", "Error while reading `%': the script's result is a number, not a table"},
        {"render", "return {}", "Error while reading `%': field `render' is nil, not a RenderContexParams"},
        {"render", "return { render = 5 }",
         "Error while reading `%': field `render' is a number, not a RenderContexParams"},
        {"render", "return { render = gui.Rect(0, 0, 64, 64) }",
         "Error while reading `%': field `render' is a Rect, not a RenderContexParams"},
        {"render", "local r = RenderContexParams(); r.lineVerts = 'many'; return { render = r }",
         "Error while executing `%': "},
        {"render", renderWith + "gui.Rect(0, 0, 0, 0); return { render = r }",
         "Error while reading `%': field `render' has an empty viewport (0 x 0); the interface needs a width and "
         "a height"},
        {"render", renderWith + "gui.Rect(0, 0, 640, 0); return { render = r }",
         "Error while reading `%': field `render' has an empty viewport (640 x 0); the interface needs a width and "
         "a height"},
        {"data", "", "Error while reading `%': the script's result is nothing, not a table"},
        {"data", "return 'theme'", "Error while reading `%': the script's result is a string, not a table"},
        {"data", "return { fontMessages = 1 }", "Error while reading `%': field `theme' is nil, not a Theme"},
        {"data", "return { theme = 5 }", "Error while reading `%': field `theme' is a number, not a Theme"},
        {"data", "return { theme = RenderContexParams() }",
         "Error while reading `%': field `theme' is a RenderContexParams, not a Theme"},
    };
    // Set up once; every case reuses this interface and the one config instance.
    makeInterface();
    CLuaConfig * const config = CLuaConfig::createInstance();
    for (Case const & c : cases) {
        SCOPED_TRACE(c.script);
        std::string const path = "scripts/interface.lua";
        // The same path is overwritten for each case, so each run executes only that case's text.
        writeFile(path, c.script);
        std::string expected = c.problem;
        // For example "Error while reading `%': ..." becomes "Error while reading
        // `scripts/interface.lua': ...".
        expected.replace(expected.find('%'), 1, path);
        // Stack height before the case, restored after the try block, so values left by a failed
        // exec or pop do not pile up across cases.
        int const top = lua_gettop(L);
        try {
            config->exec("!" + path);
            luabind::object table = config->pop();
            // The reader field decides which parser gets the popped table: the render-context
            // factory or the data context.
            if (std::string(c.reader) == "render")
                gui::RenderContext::createFromLua(table, *device);
            else
                dc->loadFromLua(table, *rc);
            // Getting here means the broken script was accepted.
            ADD_FAILURE() << "read without an error";
        } catch (ELuaError const & e) {
            EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected);
        }
        lua_settop(L, top);
    }
    // No case got far enough to install a theme, and the failed loads did not install one either.
    EXPECT_EQ(dc->getTheme(), nullptr);  // nothing was installed
}

// A full interface table is loaded: a theme with tooltip, rect, button modifier, cursor and
// TrueType font settings, plus a fixed-width font factory for the messages slot.
TEST_F(GuiLua, InterfaceDescriptionFillsTheDataContext) {
    makeInterface();
    run(R"lua(
        theme = Theme("main")
        theme.toolTip.textSpacing = 3
        theme.toolTip.textColor = gui.Color(1, 0, 0, 1)
        theme.rect.borderSize = gui.Point(2, 2)
        theme.defaultButtonModifier.over = gui.Image("hover")
        local cursor = MouseCursorDesc()
        cursor.texture = "cur_target"
        cursor.hotspot = gui.Point(4, 5)
        theme.mouseCursors:addCursor(MouseCursors.target, cursor)
        theme.mouseCursors:addStateSuffix(MouseCursors.state_impossible, "_no")
        theme.mouseCursors.tex_suffix = ".dds"
        local font = gui.TTFontDesc()
        font.logical_height = 18
        font.face_name = "DejaVu Sans"
        theme:addTTFont(gui.FontIds.font_tooltip, font)
        messages = FixedWidthFont("messages")
        messages.texture = "font.dds"
        messages.symbolSize = gui.Point(16, 16)
        messages.cellSize = gui.Point(14, 16)
        messages.firstSymbol = 32
        messages.symbols = 96
        interface = { theme = theme, fontMessages = messages }
    )lua");
    luabind::object table = eval("interface");
    dc->loadFromLua(table, *rc);
    run("theme.toolTip.textSpacing = 9");  // the data context holds its own copy

    std::shared_ptr<gui::Theme> theme = dc->getTheme();
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->name, "main");
    EXPECT_EQ(theme->toolTip->textSpacing, 3);
    EXPECT_EQ(theme->toolTip->textColor, gui::Color(1, 0, 0, 1));
    EXPECT_EQ(theme->rect->borderSize, gui::Point(2, 2));
    EXPECT_EQ(theme->defaultButtonModifier.over, gui::ImageDesc("hover"));
    gui::theme::MouseCursorDesc const cursor =
        theme->mouseCursor(gui::MouseCursor(gui::theme::MouseCursors::target, gui::theme::MouseCursors::state_impossible));
    // The texture name, the state suffix and the texture suffix are joined: "cur_target" + "_no" +
    // ".dds".
    EXPECT_EQ(cursor.texture, "cur_target_no.dds");
    EXPECT_EQ(cursor.hotspot, gui::Point(4, 5));
    ASSERT_NE(dc->getTTFont(gui::DataContext::font_tooltip), nullptr);
    // The stored height is the negated result of calc_font_height for the script's logical_height
    // of 18.
    EXPECT_EQ(dc->getTTFont(gui::DataContext::font_tooltip)->getHeight(), -gui::calc_font_height(18));
    gui::Font * messages = dc->getFont(gui::DataContext::font_messages);
    ASSERT_NE(messages, nullptr);
    // There is one glyph for each symbol declared, since symbols = 96.
    EXPECT_EQ(messages->getGlyphs().size(), 96u);

    // A table whose theme is no theme changes nothing.
    luabind::object bad = eval("{ theme = 5, fontMessages = messages }");
    EXPECT_THROW(dc->loadFromLua(bad, *rc), ELuaError);
    // The same shared theme object and font pointer remain after the throw.
    EXPECT_EQ(dc->getTheme(), theme);
    EXPECT_EQ(dc->getFont(gui::DataContext::font_messages), messages);
    // Without a font factory the slot stays.
    luabind::object noFont = eval("{ theme = theme, fontMessages = gui.Point(1, 1) }");
    dc->loadFromLua(noFont, *rc);
    EXPECT_EQ(dc->getFont(gui::DataContext::font_messages), messages);
    // The theme was still loaded again, so it now copies the textSpacing of 9 that the script set
    // after the first load.
    EXPECT_EQ(dc->getTheme()->toolTip->textSpacing, 9);
}

// Each entry of widths is a Lua array of three numbers, and the third one becomes the glyph's
// width in C++.
TEST_F(GuiLua, VariableWidthGlyphBoxesAreArraysOfThreeNumbers) {
    run(R"lua(
        vw = VariableWidthFont("small")
        vw.widths = { { 10, 20, 12 }, { 0, 0, 5 } }
        vw.height = 16
    )lua");
    gui::VariableWidthFontFactory * factory = value<gui::VariableWidthFontFactory *>("vw");
    ASSERT_EQ(factory->widths.size(), 2u);
    EXPECT_EQ(factory->widths[0].width, 12);
    // Lua indexes from 1, so widths[2][3] is the 5 of the second box.
    EXPECT_EQ(value<int>("vw.widths[2][3]"), 5);
    EXPECT_EQ(value<std::string>("vw.name"), "small");
    // A box holding something other than a number is refused with std::runtime_error when it is
    // assigned.
    EXPECT_THROW(run("vw.widths = { { 1, 'x', 3 } }"), std::runtime_error);
}

// Records made in script are read through pointers to the same objects, so field assignments in
// Lua must land in the engine records and not in copies.
TEST_F(GuiLua, HudRecordsAreFilledInPlaceThroughTheirPointers) {
    run(R"lua(
        panel = ui.UICommandPanel()
        panel.stop.rect = gui.Rect(1, 2, 3, 4)
        panel.stop.images.still = gui.Image("stop")
        panel.rect = gui.Rect(0, 0, 100, 50)
        panel:addImage(lng_res("icon"), gui.Image("first"))
        panel:addImage(lng_res("icon"), gui.Image("second"))
        map = ui.UIMapPanel()
        button = ui.Button(gui.Image(gui.Rect(5, 6, 30, 40), "bg.dds"), gui.Image("over"), gui.Image("pressed"), gui.Rect(0, 0, 9, 9))
        button.modifier.over = gui.Image("hover")
        button.autoRepeat = true
        text = ui.TextButtonParams()
        text.rect = gui.Rect(7, 7, 7, 7)
        info = ui.UIInfoPanel()
        info.spAbilities3.images.full = gui.Image("full")
        info.btnPlace4.rect = gui.Rect(4, 4, 4, 4)
        indicators = ui.UIIndicatorPanel()
        indicators.indicatorItem.indicator2.orient = 1
    )lua");
    ui::UICCommandPanel * panel = value<ui::UICCommandPanel *>("panel");
    // In C++ a nested record is reached through its record member, once for each level of nesting.
    EXPECT_EQ(panel->stop.record.rect, Rect(1, 2, 3, 4));
    EXPECT_EQ(panel->stop.record.images.record.still, gui::ImageDesc("stop"));
    EXPECT_EQ(panel->rect, Rect(0, 0, 100, 50));
    // Two images under one name leave a single entry, and it is the first one.
    ASSERT_EQ(panel->images.size(), 1u);
    EXPECT_EQ(panel->images.begin()->second->texture, "first");

    ui::UICMapPanel * map = value<ui::UICMapPanel *>("map");
    // These are the defaults of a fresh map panel, read both from C++ and from the script.
    EXPECT_EQ(map->cameraLower, 5.0f);
    EXPECT_EQ(value<float>("map.nearCameraColor.a"), 1.0f);
    EXPECT_FALSE(value<bool>("map.alphaBlendCameraPoly"));

    ui::UIButton * button = value<ui::UIButton *>("button");
    // over was replaced after construction; pressed is still the image passed to the constructor.
    EXPECT_EQ(button->modifier->over, gui::ImageDesc("hover"));
    EXPECT_EQ(button->modifier->pressed, gui::ImageDesc("pressed"));
    EXPECT_TRUE(button->autoRepeat);
    // With only a background image, the button takes that image's rectangle, so its height is 40.
    EXPECT_EQ(value<int>("ui.Button(gui.Image(gui.Rect(5, 6, 30, 40), 'bg.dds')).rect.h"), 40);
    // In script, doubleClickTime reads as a valid object holding nil, although the C++ record
    // gives the field a value.
    EXPECT_TRUE(eval("button.doubleClickTime").is_valid());
    EXPECT_EQ(luabind::type(eval("button.doubleClickTime")), LUA_TNIL);

    EXPECT_EQ(value<ui::STextButtonParams *>("text")->rect, Rect(7, 7, 7, 7));
    ui::UICInfoPanel * info = value<ui::UICInfoPanel *>("info");
    EXPECT_EQ(info->spAbilities3.record.images.record.full, gui::ImageDesc("full"));
    EXPECT_EQ(info->btnPlace4.record.rect, Rect(4, 4, 4, 4));
    EXPECT_EQ(value<ui::UICIndicatorPanel *>("indicators")->indicatorItem.record.indicator2.record.orient, 1);
}

}  // namespace
