#pragma once
// The program's own resources: what a resource script compiled into a
// Windows program supplies. A game (or the launcher) registers its icons,
// cursors, menus, accelerator tables, dialog templates and raw data such as
// "WAVE" sounds once at start; LoadIcon, LoadCursor, LoadMenu,
// LoadAccelerators, DialogBoxParam and FindResource then find them in the
// program module (GetModuleHandle(nullptr), or a null module where those
// calls take one). Registering a name again replaces the earlier resource.
#include "platform/win32/types.h"
#include "platform/win32/menu.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace resources {

// A resource name: a number (101) or a string ("WAVE", "MYMENU"), compared
// without regard to case; "#123" names the number 123.
struct Id {
    Id(int number) : isNumber(true), number(static_cast<WORD>(number)) {}
    Id(char const * name);
    bool isNumber;
    WORD number = 0;
    std::string text;
};

// A menu item; one with items of its own is a popup.
struct MenuItem {
    std::string text;
    UINT id = 0;
    UINT flags = 0;                 // MF_SEPARATOR, MF_GRAYED, MF_CHECKED...
    std::vector<MenuItem> items;
};

// One control of a dialog template. Positions and sizes are dialog units, as
// a resource script gives them.
struct DialogControl {
    std::string className;  // "BUTTON", "COMBOBOX", "STATIC", "EDIT"
    std::string text;       // UTF-8
    int id = 0;
    DWORD style = 0;        // WS_CHILD is implied; WS_VISIBLE as given
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD exStyle = 0;
};

struct Dialog {
    std::string caption;    // UTF-8
    DWORD style = 0;        // WS_POPUP, WS_CAPTION, WS_SYSMENU, DS_MODALFRAME...
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string fontFace;   // with fontSize, the font the dialog units derive from
    int fontSize = 0;       // points; 0: the system's dialog font
    std::vector<DialogControl> controls;
};

struct Image {
    int width = 32;
    int height = 32;
    int hotspotX = 0;  // cursors only
    int hotspotY = 0;
    // ARGB rows from the top; alpha 0 is transparent. Empty: all transparent.
    std::vector<uint32_t> pixels;
    // Black and white only (any colour but black is white), without a colour bitmap.
    bool monochrome = false;
    bool cursor = false;  // set by the registry
};

void addIcon(Id id, Image const & image = Image());
void addCursor(Id id, Image const & image = Image());
void addMenu(Id id, std::vector<MenuItem> const & items);
void addAccelerators(Id id, std::vector<ACCEL> const & entries);
void addDialog(Id id, Dialog const & dialog);
// Raw data of a type such as "WAVE" or RT_RCDATA; it stays readable for the
// life of the process, as a loaded module's data does.
void addData(Id type, Id name, std::vector<unsigned char> const & bytes);

}  // namespace resources
}  // namespace platform
