#pragma once
// Menus as the window manager sees them; not for the engine.
#include "platform/win32/menu.h"

namespace platform {
namespace win32 {

bool isMenu(HMENU menu);

}  // namespace win32
}  // namespace platform
