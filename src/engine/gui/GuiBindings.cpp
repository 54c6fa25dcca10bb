/*
 * Registers the GUI's C++ types with Lua through luabind, so that configuration scripts can build
 * points, colours, fonts, themes and render-context settings. Types go either into the "gui" table
 * (module(L, "gui")) or into the global table (module(L)). bindGuiConfig chains the basic types,
 * the window type, the font factories, the TrueType font parameters, the theme descriptors and the
 * theme, then adds the render-context parameters; bindFontIds and bindWidgetParams are separate
 * entry points. Classes that name bases are registered after those bases.
 */
#include "engine/gui/GuiBindings.h"

#include "engine/gui/DataContext.h"
#include "engine/gui/Font.h"
#include "engine/gui/RenderContext.h"
#include "engine/gui/Selectable.h"
#include "engine/gui/Target.h"
#include "engine/gui/Theme.h"
#include "engine/gui/TTFont.h"
#include "engine/gui/widgets/AnimatedImage.h"
#include "engine/gui/widgets/DynamicContentPicture.h"
#include "engine/gui/widgets/GridWindow.h"
#include "engine/gui/widgets/MultibuttonDialog.h"
#include "engine/gui/widgets/PassiveSelectionScrollWindow.h"
#include "engine/gui/widgets/ScrollBar.h"
#include "engine/gui/widgets/ScrollCounter.h"
#include "engine/gui/widgets/ScrollTextControl.h"
#include "engine/gui/widgets/TextControl.h"
#include "engine/gui/Window.h"
#include "engine/lua/LuaHeaders.h"

#include <luabind/dependency_policy.hpp>

namespace gui {

namespace {

// Carries the "FontIds" constants into Lua.
struct FontIds {};

// ColorI keeps its channels behind accessors, so each Lua property goes through a free getter and
// setter that take the colour as their first argument.
std::uint8_t colorIR(ColorI const & c) { return c.r(); }
std::uint8_t colorIG(ColorI const & c) { return c.g(); }
std::uint8_t colorIB(ColorI const & c) { return c.b(); }
std::uint8_t colorIA(ColorI const & c) { return c.a(); }
void setColorIR(ColorI & c, std::uint8_t v) { c.setR(v); }
void setColorIG(ColorI & c, std::uint8_t v) { c.setG(v); }
void setColorIB(ColorI & c, std::uint8_t v) { c.setB(v); }
void setColorIA(ColorI & c, std::uint8_t v) { c.setA(v); }

// "widths": an array of arrays of three numbers x, y, width.
luabind::object glyphBoxes(VariableWidthFontParams const & params, lua_State * L) {
    // A fresh table is built on every read, so a script that edits an entry of the result changes
    // only that copy; widths change only when a whole table is assigned.
    luabind::object table = luabind::newtable(L);
    int index = 1;
    for (GlyphBox const & box : params.widths) {
        luabind::object entry = luabind::newtable(L);
        entry[1] = box.x;
        entry[2] = box.y;
        entry[3] = box.width;
        table[index++] = entry;
    }
    return table;
}

void setGlyphBoxes(VariableWidthFontParams & params, luabind::object const & table) {
    std::vector<GlyphBox> boxes;
    // Reads entries 1, 2, 3 and so on until the first nil, so anything after a hole is ignored;
    // {{0, 0, 8}, {8, 0, 6}} gives two boxes.
    for (int i = 1; luabind::type(table[i]) != LUA_TNIL; ++i) {
        luabind::object const entry = table[i];
        boxes.push_back(GlyphBox{luabind::object_cast<int>(entry[1]), luabind::object_cast<int>(entry[2]),
                                 luabind::object_cast<int>(entry[3])});
    }
    // The boxes are collected apart and swapped in only at the end, so a field that object_cast
    // cannot turn into an int throws before this point and the old widths stay as they were.
    params.widths.swap(boxes);
}

// These return references into the Theme rather than copies. With dependency(result, _1) in
// bindTheme, the Theme stays alive while Lua holds one of them, and scripts edit its descriptors
// in place. Because they are bound without setters, the descriptors themselves cannot be replaced
// from Lua.
theme::ToolTipDesc & themeToolTip(Theme & t) { return *t.toolTip; }
theme::RectangleDesc & themeRect(Theme & t) { return *t.rect; }
theme::MouseCursors & themeCursors(Theme & t) { return *t.mouseCursors; }

}  // namespace

// FontIds has no members and no constructor and only carries the constants, so scripts read
// gui.FontIds.font_menu and the others, the slot numbers 0 to 4 that DataContext::setFont accepts.
void bindFontIds(lua_State * L) {
    using namespace luabind;
    module(L, "gui")[
        class_<FontIds>("FontIds")
            .enum_("constants")[
                value("font_menu", DataContext::font_menu),
                value("font_menu_small", DataContext::font_menu_small),
                value("font_menu_small_light", DataContext::font_menu_small_light),
                value("font_tooltip", DataContext::font_tooltip),
                value("font_messages", DataContext::font_messages)
            ]
    ];
}

// Color and ColorI each take either four channels or one 32-bit value. ColorPoint names Point and
// Color as bases, which are registered earlier in the same call, so their fields reach it.
// RadioGroup is registered without a constructor, so Lua can hold one made in C++ but cannot
// create one.
void bindBasicTypes(lua_State * L) {
    using namespace luabind;
    module(L, "gui")[
        class_<Point>("Point")
            .def(constructor<int, int>())
            .def_readwrite("x", &Point::x)
            .def_readwrite("y", &Point::y),
        class_<Rect>("Rect")
            .def(constructor<int, int, int, int>())
            .def_readwrite("x", &Rect::x)
            .def_readwrite("y", &Rect::y)
            .def_readwrite("w", &Rect::w)
            .def_readwrite("h", &Rect::h),
        class_<Color>("Color")
            .def(constructor<float, float, float, float>())
            .def(constructor<std::uint32_t>())
            .def_readwrite("r", &Color::r)
            .def_readwrite("g", &Color::g)
            .def_readwrite("b", &Color::b)
            .def_readwrite("a", &Color::a),
        class_<ColorI>("ColorI")
            .def(constructor<std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t>())
            .def(constructor<std::uint32_t>())
            .property("r", &colorIR, &setColorIR)
            .property("g", &colorIG, &setColorIG)
            .property("b", &colorIB, &setColorIB)
            .property("a", &colorIA, &setColorIA),
        class_<ColorPoint, bases<Point, Color>>("ColorPoint")
            .def(constructor<>())
            .def(constructor<Point const &, Color const &>()),
        class_<Target1<int>>("OnMouseClick")
            .def(constructor<>()),
        class_<ImageDesc>("Image")
            .def(constructor<>())
            .def(constructor<Rect const &, std::string const &>())
            .def(constructor<std::string const &>())
            .def_readwrite("texture", &ImageDesc::texture)
            .def_readwrite("rect", &ImageDesc::rect),
        class_<RadioGroup>("RadioGroup")
    ];
    // Window goes into the same "gui" table through a second module call.
    bindWindowTypes(L);
}

void bindWindowTypes(lua_State * L) {
    using namespace luabind;
    // Window is exposed by name only, with no constructor or members.
    module(L, "gui")[class_<Window>("Window")];
}

// These names go into the global table. FontFactory has no constructor and stays abstract in Lua.
// FixedWidthFont and VariableWidthFont are the factories: each is built with a name and filled
// through the parameter fields it inherits, and through bases<FontFactory, ...> it is accepted
// wherever a FontFactory is expected. Each base comes before its derived class in this call.
void bindFontFactories(lua_State * L) {
    using namespace luabind;
    module(L)[
        class_<FontFactory>("FontFactory"),
        class_<FixedWidthFontParams>("FixedWidthFontParams")
            .def(constructor<std::string const &>())
            .def_readwrite("name", &FixedWidthFontParams::name)
            .def_readwrite("texture", &FixedWidthFontParams::texture)
            .def_readwrite("cellSize", &FixedWidthFontParams::cellSize)
            .def_readwrite("symbolSize", &FixedWidthFontParams::symbolSize)
            .def_readwrite("firstSymbol", &FixedWidthFontParams::firstSymbol)
            .def_readwrite("symbols", &FixedWidthFontParams::symbols),
        class_<VariableWidthFontParams>("VariableWidthFontParams")
            .def(constructor<std::string const &>())
            .def_readwrite("name", &VariableWidthFontParams::name)
            .def_readwrite("texture", &VariableWidthFontParams::texture)
            .def_readwrite("height", &VariableWidthFontParams::height)
            .def_readwrite("firstSymbol", &VariableWidthFontParams::firstSymbol)
            .def_readwrite("offset", &VariableWidthFontParams::offset)
            .def_readwrite("shrink", &VariableWidthFontParams::shrink)
            .property("widths", &glyphBoxes, &setGlyphBoxes),
        class_<FixedWidthFontFactory, bases<FontFactory, FixedWidthFontParams>>("FixedWidthFont")
            .def(constructor<std::string const &>()),
        class_<VariableWidthFontFactory, bases<FontFactory, VariableWidthFontParams>>("VariableWidthFont")
            .def(constructor<std::string const &>())
    ];
}

// The C++ TTFontParams appears in Lua as gui.TTFontDesc, with a default constructor and four
// writable fields.
void bindTTFontParams(lua_State * L) {
    using namespace luabind;
    module(L, "gui")[
        class_<TTFontParams>("TTFontDesc")
            .def(constructor<>())
            .def_readwrite("logical_height", &TTFontParams::logical_height)
            .def_readwrite("weight", &TTFontParams::weight)
            .def_readwrite("italic", &TTFontParams::italic)
            .def_readwrite("face_name", &TTFontParams::face_name)
    ];
}

// These are also global. The MouseCursors constants put cursor kinds and cursor states in one
// table, and "default" maps to default_cursor because default is a C++ keyword.
void bindThemeDescriptors(lua_State * L) {
    using namespace luabind;
    using theme::MouseCursors;
    module(L)[
        class_<theme::ToolTipDesc>("ToolTipDesc")
            .def(constructor<>())
            .def_readwrite("rectColor", &theme::ToolTipDesc::rectColor)
            .def_readwrite("borderColor", &theme::ToolTipDesc::borderColor)
            .def_readwrite("borderSize", &theme::ToolTipDesc::borderSize)
            .def_readwrite("textColor", &theme::ToolTipDesc::textColor)
            .def_readwrite("textSpacing", &theme::ToolTipDesc::textSpacing)
            .def_readwrite("alphaBlend", &theme::ToolTipDesc::alphaBlend)
            .def_readwrite("blankSpaceSize", &theme::ToolTipDesc::blankSpaceSize)
            .def_readwrite("font", &theme::ToolTipDesc::font),
        class_<theme::RectangleDesc>("RectangleDesc")
            .def(constructor<>())
            .def_readwrite("borderColor", &theme::RectangleDesc::borderColor)
            .def_readwrite("rectColor", &theme::RectangleDesc::rectColor)
            .def_readwrite("borderSize", &theme::RectangleDesc::borderSize),
        class_<MouseCursors>("MouseCursors")
            .def(constructor<>())
            .def_readwrite("tex_suffix", &MouseCursors::tex_suffix)
            .def("addCursor", &MouseCursors::addCursor)
            .def("addStateSuffix", &MouseCursors::addStateSuffix)
            .enum_("constants")[
                value("none", MouseCursors::none),
                value("default", MouseCursors::default_cursor),
                value("select", MouseCursors::select),
                value("move", MouseCursors::move),
                value("target", MouseCursors::target),
                value("target_area", MouseCursors::target_area),
                value("target_friend", MouseCursors::target_friend),
                value("target_enemy", MouseCursors::target_enemy),
                value("state_default", MouseCursors::state_default),
                value("state_cover_heavy", MouseCursors::state_cover_heavy),
                value("state_cover_negative", MouseCursors::state_cover_negative),
                value("state_impossible", MouseCursors::state_impossible)
            ],
        class_<theme::MouseCursorDesc>("MouseCursorDesc")
            .def(constructor<>())
            .def_readwrite("texture", &theme::MouseCursorDesc::texture)
            .def_readwrite("hotspot", &theme::MouseCursorDesc::hotspot)
    ];
}

// A Theme is built from a string. toolTip, rect and mouseCursors are read-only properties that
// reach the descriptors in place, and addTTFont and setAsDefaultTheme are callable as methods.
void bindTheme(lua_State * L) {
    using namespace luabind;
    module(L)[
        class_<Theme>("Theme")
            .def(constructor<std::string const &>())
            .property("toolTip", &themeToolTip, dependency(result, _1))
            .property("rect", &themeRect, dependency(result, _1))
            .property("mouseCursors", &themeCursors, dependency(result, _1))
            .def_readwrite("defaultButtonModifier", &Theme::defaultButtonModifier)
            .def("setAsDefaultTheme", &Theme::setAsDefaultTheme)
            .def("addTTFont", &Theme::addTTFont)
    ];
}

// Runs the binders in a fixed sequence, with the descriptor classes before Theme, then registers
// RenderContext::InitParams globally as RenderContexParams with a default constructor and writable
// fields.
void bindGuiConfig(lua_State * L) {
    bindBasicTypes(L);
    bindFontFactories(L);
    bindTTFontParams(L);
    bindThemeDescriptors(L);
    bindTheme(L);
    using namespace luabind;
    using Params = RenderContext::InitParams;
    module(L)[
        class_<Params>("RenderContexParams")
            .def(constructor<>())
            .def_readwrite("colorRectEffect", &Params::colorRectEffect)
            .def_readwrite("imageRectEffect", &Params::imageRectEffect)
            .def_readwrite("font1Effect", &Params::font1Effect)
            .def_readwrite("lineEffect", &Params::lineEffect)
            .def_readwrite("viewport", &Params::viewport)
            .def_readwrite("colorRectVerts", &Params::colorRectVerts)
            .def_readwrite("imageRectVerts", &Params::imageRectVerts)
            .def_readwrite("font1Verts", &Params::font1Verts)
            .def_readwrite("lineVerts", &Params::lineVerts)
            .def_readwrite("atlasDesc", &Params::atlasDesc)
    ];
}

// Each widget's parameter record registers itself through its own static bind. No function here
// calls this or bindFontIds.
void bindWidgetParams(lua_State * L) {
    SAnimatedImageParams::bind(L);
    SDynamicContentPictureParams::bind(L);
    SMultibuttonDialogParams::bind(L);
    SScrollCounterParams::bind(L);
    // Bases before the records derived from them.
    SScrollWindowParams::bind(L);
    SSelectionScrollWindowParams::bind(L);
    SPassiveSelectionScrollWindowParams::bind(L);
    SScrollBarParams::bind(L);
    SGridWindowParams::bind(L);
    STextControlParams::bind(L);
    SScrollTextControlParams::bind(L);
}

}  // namespace gui
