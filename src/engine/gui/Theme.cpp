/*
 * Builds, copies and looks up the parts of a theme. The three descriptor records sit behind
 * unique_ptr, so the copy constructor allocates fresh ones while assignment copies into the ones
 * this theme already has. setAsDefaultTheme stores such a deep copy in startup::defaultTheme,
 * which defaultTheme reads.
 */
#include "engine/gui/Theme.h"

#include "engine/StartupRegistrations.h"

namespace gui {

Theme::Theme(std::string const & name_)
    : name(name_),
      toolTip(std::make_unique<theme::ToolTipDesc>()),
      rect(std::make_unique<theme::RectangleDesc>()),
      mouseCursors(std::make_unique<theme::MouseCursors>()) {}

Theme::Theme(Theme const & other)
    : name(other.name),
      toolTip(std::make_unique<theme::ToolTipDesc>(*other.toolTip)),
      rect(std::make_unique<theme::RectangleDesc>(*other.rect)),
      mouseCursors(std::make_unique<theme::MouseCursors>(*other.mouseCursors)),
      defaultButtonModifier(other.defaultButtonModifier),
      ttFonts(other.ttFonts) {}

// Assigning into the existing records keeps their addresses, so a pointer taken to this theme's
// toolTip, rect or mouseCursors stays valid.
Theme & Theme::operator=(Theme const & other) {
    if (this != &other) {
        name = other.name;
        *toolTip = *other.toolTip;
        *rect = *other.rect;
        *mouseCursors = *other.mouseCursors;
        defaultButtonModifier = other.defaultButtonModifier;
        ttFonts = other.ttFonts;
    }
    return *this;
}

Theme::~Theme() = default;

void Theme::addTTFont(int fontId, TTFontParams const & params) { ttFonts.emplace_back(fontId, params); }

// Replacing the stored theme deletes the previous default, so a pointer returned by an earlier
// defaultTheme call no longer refers to a live theme.
void Theme::setAsDefaultTheme() { startup::defaultTheme = std::make_unique<Theme>(*this); }

Theme const * Theme::defaultTheme() { return startup::defaultTheme.get(); }

// Example: texture "arrow", state suffix "_busy" and tex_suffix ".dds" give "arrow_busy.dds". A
// state without a suffix gives "arrow.dds", and a cursor id without an entry skips both suffixes.
theme::MouseCursorDesc Theme::mouseCursor(MouseCursor const & cursor) const {
    auto const entry = mouseCursors->cursors.find(cursor.cursor);
    if (entry == mouseCursors->cursors.end()) return theme::MouseCursorDesc("default_texture.dds", Point(0, 0));
    std::string texture = entry->second.texture;
    auto const suffix = mouseCursors->stateSuffixes.find(cursor.state);
    if (suffix != mouseCursors->stateSuffixes.end()) texture += suffix->second;
    texture += mouseCursors->tex_suffix;
    return theme::MouseCursorDesc(texture, entry->second.hotspot);
}

}  // namespace gui
