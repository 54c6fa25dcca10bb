#pragma once
// The program's resources as the menu, dialog and pointer code finds them; not
// for the engine.
#include "platform/win32/resources.h"

#include <string>
#include <vector>

namespace platform {
namespace win32 {

// A resource name: a number or an upper-case string.
struct ResourceName {
    bool isNumber = true;
    WORD number = 0;
    std::string text;
    bool operator<(ResourceName const & other) const {
        if (isNumber != other.isNumber) return isNumber;
        return isNumber ? number < other.number : text < other.text;
    }
    bool operator==(ResourceName const & other) const {
        return isNumber == other.isNumber && (isNumber ? number == other.number : text == other.text);
    }
};
ResourceName resourceName(LPCSTR name);
ResourceName resourceName(LPCWSTR name);
// Whether the module holds the program's resources (a null module does).
bool isProgramModule(HMODULE module);

// Menu and dialog templates as the resource registry keeps them.
typedef resources::MenuItem MenuTemplateItem;
typedef resources::DialogControl DialogControlTemplate;
typedef resources::Dialog DialogTemplate;
typedef resources::Image IconImage;
bool findMenuTemplate(HMODULE module, ResourceName const & name, std::vector<MenuTemplateItem> * items);
bool findDialogTemplate(HMODULE module, ResourceName const & name, DialogTemplate * dialog);
bool findAcceleratorTemplate(HMODULE module, ResourceName const & name, std::vector<ACCEL> * entries);
// The image behind an icon or cursor handle.
bool iconImage(HICON icon, IconImage * image);
// The pointer moved (input from the tests); the confinement is not applied.
void setPointerPosition(POINT screen);
// The pointer at (0, 0), free, shown, with the arrow.
void resetPointer();

}  // namespace win32
}  // namespace platform
