#pragma once
// The look of an interface as a script describes it: the tooltip's colours,
// border and font, plain rectangles, mouse cursors with per-state texture
// variants, the default button look changes, and the TrueType fonts by id.
#include "engine/gui/TTFont.h"
#include "engine/gui/Types.h"
#include "engine/gui/widgets/UIButton.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct lua_State;

namespace gui {
namespace theme {

// Lua "ToolTipDesc".
struct ToolTipDesc {
    bool alphaBlend = false;
    Color rectColor{0, 0, 0, 0};      // the background
    Color borderColor{1, 1, 1, 1};
    Point borderSize{1, 1};
    Color textColor{1, 1, 1, 1};
    int textSpacing = 1;              // pixels between the lines of the text
    int font = 0;                     // a TrueType font id
    Point blankSpaceSize{0, 0};       // between border and text
};

// Lua "RectangleDesc".
struct RectangleDesc {
    Color borderColor;
    Color rectColor;
    Point borderSize;
};

// Lua "MouseCursorDesc".
struct MouseCursorDesc {
    std::string texture;
    Point hotspot;

    MouseCursorDesc() : texture("default_texture.dds") {}
    MouseCursorDesc(std::string const & texture_, Point const & hotspot_) : texture(texture_), hotspot(hotspot_) {}
};

// Lua "MouseCursors".
struct MouseCursors {
    enum CursorId {
        none = 0,
        default_cursor = 1,  // Lua "default"
        select = 2,
        move = 3,
        target = 4,
        target_area = 5,
        target_friend = 6,
        target_enemy = 7
    };
    enum CursorState { state_default = 0, state_cover_heavy = 1, state_cover_negative = 2, state_impossible = 3 };

    std::map<int, MouseCursorDesc> cursors;
    std::map<int, std::string> stateSuffixes;
    std::string tex_suffix;  // appended to every cursor texture name

    // Set or replace.
    void addCursor(int cursorId, MouseCursorDesc const & desc) { cursors[cursorId] = desc; }
    void addStateSuffix(int state, std::string const & suffix) { stateSuffixes[state] = suffix; }
};

}  // namespace theme

// Lua "Theme". Copies are deep.
class Theme {
public:
    explicit Theme(std::string const & name = std::string());
    Theme(Theme const & other);
    Theme & operator=(Theme const & other);
    ~Theme();

    // Appended in order; the data context keeps the first font of an id.
    void addTTFont(int fontId, TTFontParams const & params);
    // A copy becomes the process-wide default theme, owned by the library
    // and deleted at exit; set and read on the game's main thread only.
    // Tests replace it with a theme of their own.
    void setAsDefaultTheme();
    // The default theme set last, or null.
    static Theme const * defaultTheme();

    // The cursor's texture with the state's suffix and the texture suffix;
    // "default_texture.dds" at (0, 0) for a cursor without entry.
    theme::MouseCursorDesc mouseCursor(MouseCursor const & cursor) const;

    std::string name;
    std::unique_ptr<theme::ToolTipDesc> toolTip;
    std::unique_ptr<theme::RectangleDesc> rect;
    std::unique_ptr<theme::MouseCursors> mouseCursors;
    ui::UIButtonStateModifier defaultButtonModifier;
    std::vector<std::pair<int, TTFontParams>> ttFonts;
};

}  // namespace gui
