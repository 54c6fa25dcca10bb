// Menus, popup menus and accelerator tables.
#include "windows.h"
#include "platform/testing/windows.h"
#include "win32/menu_internals.h"
#include "win32/resource_internals.h"

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One entry of a menu. A popup entry keeps its child menu in submenu and leaves id at 0; any other
// entry keeps its command in id.
struct MenuItem {
    UINT flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_GRAYED, MF_DISABLED...
    UINT_PTR id = 0;
    std::string text;
    HMENU submenu = nullptr;
};

// popup is true for CreatePopupMenu and template submenus, and false for CreateMenu and loaded
// top-level menus.
struct Menu {
    bool popup = false;
    std::vector<MenuItem> items;
};

// Holds all menu and accelerator state of the process behind one mutex. Handles are map keys
// handed out from counters that only grow by 4, so a destroyed handle is not handed out again and
// then fails every lookup.
struct Menus {
    std::mutex lock;
    std::map<uintptr_t, Menu> menus;
    uintptr_t nextMenu = 0x20010;
    std::map<uintptr_t, std::vector<ACCEL>> tables;
    uintptr_t nextTable = 0x40010;
    // popupScript holds the choices TrackPopupMenu takes in order; popupCalls records every
    // TrackPopupMenu call on a known menu.
    std::deque<UINT> popupScript;
    std::vector<platform::testing::PopupMenuCall> popupCalls;
};

// Allocated once and never deleted, so it stays usable while static objects of other files are
// being destroyed.
Menus & menus() {
    static Menus * instance = new Menus;
    return *instance;
}

// The item bits kept from a caller's flags; lookup bits such as MF_BYPOSITION are dropped before
// an item is stored.
UINT const kStateFlags = MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP | MF_MENUBARBREAK |
                         MF_MENUBREAK | MF_DEFAULT;

// Gives null for handles never issued or already destroyed. The caller must hold m.lock.
Menu * findMenu(Menus & m, HMENU handle) {
    auto it = m.menus.find(reinterpret_cast<uintptr_t>(handle));
    return it == m.menus.end() ? nullptr : &it->second;
}

// operator[] creates the map entry, so the new menu starts with no items.
HMENU newMenu(Menus & m, bool popup) {
    uintptr_t handle = m.nextMenu;
    m.nextMenu += 4;
    m.menus[handle].popup = popup;
    return reinterpret_cast<HMENU>(handle);
}

// The item by position, or by command searching submenus depth first.
MenuItem * findItem(Menus & m, HMENU handle, UINT item, UINT flags, int depth = 0) {
    // The depth limit ends the search when submenus form a cycle, which AppendMenuA allows since a
    // menu may be appended as its own popup.
    Menu * menu = findMenu(m, handle);
    if (!menu || depth > 32) return nullptr;
    // A position lookup only looks at this menu, never its submenus; an index past the end gives
    // null.
    if (flags & MF_BYPOSITION) return item < menu->items.size() ? &menu->items[item] : nullptr;
    for (MenuItem & i : menu->items) {
        // Separators and popups never match by command, so a popup's unset id of 0 cannot be
        // found. Example: searching command 40 where item 0 is a popup holding 40 returns that
        // inner item before item 1 of the top menu is looked at.
        if (!(i.flags & (MF_POPUP | MF_SEPARATOR)) && i.id == item) return &i;
        if (i.flags & MF_POPUP)
            if (MenuItem * found = findItem(m, i.submenu, item, flags, depth + 1)) return found;
    }
    return nullptr;
}

HMENU buildMenu(Menus & m, std::vector<platform::win32::MenuTemplateItem> const & items, bool popup) {
    // Nested template items become popup submenus, built recursively with their own handles. The
    // caller must hold m.lock.
    HMENU handle = newMenu(m, popup);
    for (auto const & t : items) {
        MenuItem item;
        item.text = t.text;
        // MF_POPUP from the template is ignored; only having child items makes an entry a popup.
        item.flags = t.flags & kStateFlags & ~static_cast<UINT>(MF_POPUP);
        if (!t.items.empty()) {
            item.flags |= MF_POPUP;
            item.submenu = buildMenu(m, t.items, true);
        } else {
            item.id = t.id;
        }
        findMenu(m, handle)->items.push_back(item);
    }
    return handle;
}

// Erases the menu and every menu reachable through its popups.
void destroyMenu(Menus & m, HMENU handle, int depth) {
    Menu * menu = findMenu(m, handle);
    if (!menu || depth > 32) return;
    // Submenu handles are copied out first because erasing the map entry frees menu and its items.
    std::vector<HMENU> submenus;
    for (MenuItem const & i : menu->items)
        if (i.flags & MF_POPUP) submenus.push_back(i.submenu);
    m.menus.erase(reinterpret_cast<uintptr_t>(handle));
    // A submenu that was already erased, because it is shared or part of a cycle, is simply not
    // found, so each menu is erased once.
    for (HMENU s : submenus) destroyMenu(m, s, depth + 1);
}

template <class Char>
HMENU loadMenu(HINSTANCE instance, Char const * name) {
    // A null name fails with ERROR_INVALID_PARAMETER before any resource lookup.
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<platform::win32::MenuTemplateItem> items;
    if (!platform::win32::findMenuTemplate(instance, platform::win32::resourceName(name), &items)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    Menus & m = menus();
    // The template lookup runs before the lock is taken; only building the menus needs it.
    std::lock_guard<std::mutex> guard(m.lock);
    return buildMenu(m, items, false);
}

template <class Char>
HACCEL loadAccelerators(HINSTANCE instance, Char const * name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<ACCEL> entries;
    if (!platform::win32::findAcceleratorTemplate(instance, platform::win32::resourceName(name), &entries)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // There is no lock here because CreateAcceleratorTableA takes m.lock itself and std::mutex is
    // not recursive. An empty template fails there with ERROR_INVALID_PARAMETER.
    return CreateAcceleratorTableA(entries.data(), static_cast<int>(entries.size()));
}

// Virtual-key entries need WM_KEYDOWN or WM_SYSKEYDOWN, the low byte of wParam equal to key, and
// Shift, Ctrl and Alt exactly as the entry asks. Character entries need WM_CHAR or WM_SYSCHAR,
// wParam equal to key, and only Alt has to agree. Example: FVIRTKEY|FCONTROL with key 'S' matches
// WM_KEYDOWN 'S' with Ctrl down and Shift and Alt up.
bool accelMatches(ACCEL const & a, MSG const & msg) {
    bool alt;
    bool keyMessage = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    bool charMessage = msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
    // For system messages Alt comes from bit 29 of lParam, the context bit; other messages read
    // the current state of VK_MENU.
    if (msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSCHAR)
        alt = (msg.lParam & (1 << 29)) != 0;
    else
        alt = GetKeyState(VK_MENU) < 0;
    if (a.fVirt & FVIRTKEY) {
        if (!keyMessage || a.key != (msg.wParam & 0xFF)) return false;
        bool shift = GetKeyState(VK_SHIFT) < 0;
        bool ctrl = GetKeyState(VK_CONTROL) < 0;
        return shift == ((a.fVirt & FSHIFT) != 0) && ctrl == ((a.fVirt & FCONTROL) != 0) &&
               alt == ((a.fVirt & FALT) != 0);
    }
    return charMessage && a.key == msg.wParam && alt == ((a.fVirt & FALT) != 0);
}

// Entries are copied under the lock and matched after it is released, because sending WM_COMMAND
// runs a window procedure that may call back into these menu functions.
int translateAccelerator(HWND window, HACCEL table, LPMSG msg) {
    if (!msg) return 0;
    std::vector<ACCEL> entries;
    {
        Menus & m = menus();
        std::lock_guard<std::mutex> guard(m.lock);
        auto it = m.tables.find(reinterpret_cast<uintptr_t>(table));
        if (it == m.tables.end()) {
            SetLastError(ERROR_INVALID_ACCEL_HANDLE);
            return 0;
        }
        entries = it->second;
    }
    // The first matching entry wins. The window is checked only once an entry matches, so an
    // invalid window with no match still returns 0 without an error code.
    for (ACCEL const & a : entries) {
        if (!accelMatches(a, *msg)) continue;
        if (!IsWindow(window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // A high word of 1 in wParam marks the command as coming from an accelerator.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

}  // namespace

namespace platform {
namespace win32 {
// Takes m.lock, so it must not be called while that lock is held.
bool isMenu(HMENU handle) {
    Menus & m = menus();
    std::lock_guard<std::mutex> guard(m.lock);
    return findMenu(m, handle) != nullptr;
}
}  // namespace win32
}  // namespace platform

HMENU CreateMenu() {
    Menus & m = menus();
    std::lock_guard<std::mutex> guard(m.lock);
    return newMenu(m, false);
}

HMENU CreatePopupMenu() {
    Menus & m = menus();
    std::lock_guard<std::mutex> guard(m.lock);
    return newMenu(m, true);
}

// Destroying a menu also destroys all of its submenus, even ones still appended to another menu.
BOOL DestroyMenu(HMENU handle) {
    Menus & m = menus();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!findMenu(m, handle)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    destroyMenu(m, handle, 0);
    return TRUE;
}

BOOL AppendMenuA(HMENU handle, UINT flags, UINT_PTR item, LPCSTR text) {
    Menus & m = menus();
    std::lock_guard<std::mutex> guard(m.lock);
    Menu * menu = findMenu(m, handle);
    // For a popup, item must be a live menu handle; it is stored as the submenu handle and not
    // copied.
    if (!menu || ((flags & MF_POPUP) && !findMenu(m, reinterpret_cast<HMENU>(item)))) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    MenuItem i;
    i.flags = flags & kStateFlags;
    if (flags & MF_POPUP)
        i.submenu = reinterpret_cast<HMENU>(item);
    else
        i.id = item;
    // Separators keep no text, and a null text leaves the text empty.
    if (text && !(flags & MF_SEPARATOR)) i.text = text;
    menu->items.push_back(i);
    return TRUE;
}

int GetMenuItemCount(HMENU handle) {
    Menus & m = menus();
    std::lock_guard<std::mutex> guard(m.lock);
    Menu * menu = findMenu(m, handle);
    if (!menu) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return static_cast<int>(menu->items.size());
}

UINT GetMenuItemID(HMENU handle, int position) {
    Menus & m = menus();
    std::lock_guard<std::mutex> guard(m.lock);
    Menu * menu = findMenu(m, handle);
    // Gives -1 (all bits set) for an invalid handle, a position out of range or a popup.
    if (!menu || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return static_cast<UINT>(-1);
    MenuItem const & i = menu->items[static_cast<size_t>(position)];
    return (i.flags & MF_POPUP) ? static_cast<UINT>(-1) : static_cast<UINT>(i.id);
}

HMENU GetSubMenu(HMENU handle, int position) {
    Menus & m = menus();
    std::lock_guard<std::mutex> guard(m.lock);
    Menu * menu = findMenu(m, handle);
    // Gives null for a bad position or for a command entry.
    if (!menu || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return nullptr;
    MenuItem const & i = menu->items[static_cast<size_t>(position)];
    return (i.flags & MF_POPUP) ? i.submenu : nullptr;
}

UINT GetMenuState(HMENU handle, UINT item, UINT flags) {
    Menus & m = menus();
    std::lock_guard<std::mutex> guard(m.lock);
    // flags choose position or command lookup, as in findItem.
    MenuItem * i = findItem(m, handle, item, flags);
    if (!i) return static_cast<UINT>(-1);
    // For a popup, the item count of its submenu goes in bits 8 and up, above the low byte of its
    // flags. Example: a grayed popup with three items gives (3 << 8) | MF_GRAYED = 0x301.
    if (i->flags & MF_POPUP) {
        Menu * sub = findMenu(m, i->submenu);
        UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
        return (count << 8) | (i->flags & 0xFF);
    }
    return i->flags;
}

int GetMenuStringA(HMENU handle, UINT item, LPSTR text, int size, UINT flags) {
    Menus & m = menus();
    std::lock_guard<std::mutex> guard(m.lock);
    MenuItem * i = findItem(m, handle, item, flags);
    if (!i) return 0;
    // Without a buffer, the length of the text without its terminator is returned.
    if (!text || size <= 0) return static_cast<int>(i->text.size());
    // The copy is cut to size - 1 characters to leave room for the terminator. Example: "Open"
    // with size 3 stores "Op" and returns 2.
    size_t count = std::min(i->text.size(), static_cast<size_t>(size - 1));
    std::memcpy(text, i->text.data(), count);
    text[count] = 0;
    return static_cast<int>(count);
}

DWORD CheckMenuItem(HMENU handle, UINT item, UINT check) {
    Menus & m = menus();
    std::lock_guard<std::mutex> guard(m.lock);
    // check serves both as the lookup mode, through MF_BYPOSITION, and as the new state.
    MenuItem * i = findItem(m, handle, item, check);
    if (!i) return static_cast<DWORD>(-1);
    // Returns the previous MF_CHECKED bit (0 or MF_CHECKED), or -1 when no item is found.
    DWORD old = i->flags & MF_CHECKED;
    i->flags = (i->flags & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
    return old;
}

BOOL EnableMenuItem(HMENU handle, UINT item, UINT enable) {
    Menus & m = menus();
    std::lock_guard<std::mutex> guard(m.lock);
    MenuItem * i = findItem(m, handle, item, enable);
    if (!i) return -1;
    // Only the grayed and disabled bits are replaced. MF_ENABLED has neither bit, so passing it
    // clears both. The old bits are returned.
    UINT const mask = MF_GRAYED | MF_DISABLED;
    BOOL old = static_cast<BOOL>(i->flags & mask);
    i->flags = (i->flags & ~mask) | (enable & mask);
    return old;
}

BOOL TrackPopupMenu(HMENU handle, UINT flags, int x, int y, int, HWND window, RECT const *) {
    // When no choice is scripted, choice stays 0, which stands for a dismissed menu.
    UINT choice = 0;
    {
        Menus & m = menus();
        std::lock_guard<std::mutex> guard(m.lock);
        if (!findMenu(m, handle)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        // Scripted choices are consumed first in, first out, one per call on a valid menu.
        if (!m.popupScript.empty()) {
            choice = m.popupScript.front();
            m.popupScript.pop_front();
        }
        // Recorded while the lock is held; the notification below is posted only after the lock is
        // released.
        m.popupCalls.push_back({handle, flags, x, y, window});
    }
    // With TPM_RETURNCMD the chosen command, or 0, is returned and nothing is posted.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(choice);
    // A high word of 0 in wParam marks a menu as the source of WM_COMMAND.
    if (choice && !(flags & TPM_NONOTIFY)) PostMessageA(window, WM_COMMAND, MAKEWPARAM(choice, 0), 0);
    return choice ? TRUE : FALSE;
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) { return loadMenu(instance, name); }
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) { return loadMenu(instance, name); }

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) { return loadAccelerators(instance, name); }
HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) { return loadAccelerators(instance, name); }

// Copies count entries into a new table, so the caller's array can be freed afterwards.
HACCEL CreateAcceleratorTableA(LPACCEL entries, int count) {
    if (!entries || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Menus & m = menus();
    std::lock_guard<std::mutex> guard(m.lock);
    uintptr_t handle = m.nextTable;
    m.nextTable += 4;
    m.tables[handle].assign(entries, entries + count);
    return reinterpret_cast<HACCEL>(handle);
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    Menus & m = menus();
    std::lock_guard<std::mutex> guard(m.lock);
    // erase returns the number of entries removed, so 0 means the handle was unknown or already
    // destroyed.
    if (!m.tables.erase(reinterpret_cast<uintptr_t>(table))) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return FALSE;
    }
    return TRUE;
}

int TranslateAcceleratorA(HWND window, HACCEL table, LPMSG msg) { return translateAccelerator(window, table, msg); }
int TranslateAcceleratorW(HWND window, HACCEL table, LPMSG msg) { return translateAccelerator(window, table, msg); }

namespace platform {
namespace testing {

// Queues the command the next TrackPopupMenu call returns; 0 makes that call behave as a dismissed
// menu.
void scriptPopupMenuChoice(UINT item) {
    Menus & m = menus();
    std::lock_guard<std::mutex> guard(m.lock);
    m.popupScript.push_back(item);
}

// Returns a copy, so callers may read it while other threads keep tracking menus.
std::vector<PopupMenuCall> popupMenuCalls() {
    Menus & m = menus();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.popupCalls;
}

// Menus and accelerator tables stay; only the script and the record are emptied.
void resetPopupMenus() {
    Menus & m = menus();
    std::lock_guard<std::mutex> guard(m.lock);
    m.popupScript.clear();
    m.popupCalls.clear();
}

}  // namespace testing
}  // namespace platform
