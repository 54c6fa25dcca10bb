// The desktop windows' menu bars: the window's menu as toolkit menus, whose
// choices come back as the window's commands.
#include "windows.h"
#include "dialogs/dialog_host.h"
#include "win32/desktop_internals.h"

#include <algorithm>

namespace platform {
namespace win32 {
namespace desktop {

// ---- Menus -------------------------------------------------------------------

std::string validText(std::string const & text) {
    // g_utf8_make_valid replaces any invalid byte sequences so the toolkit's labels accept the
    // text; its result is copied into the returned string and freed with g_free.
    gchar * valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = valid;
    g_free(valid);
    return out;
}

namespace {

// What a leaf item posts when chosen: the window and the command id. One is made per leaf item and
// deleted by the signal's destroy notify.
struct ItemData {
    HWND hwnd;
    UINT id;
};

void onMenuItem(GtkMenuItem *, gpointer data) {
    // The data is copied by value, so the deferred work does not depend on the item's data
    // outliving the handler.
    ItemData const item = *static_cast<ItemData *>(data);
    // Posted, not sent: the low word is the id and the high word is 0, as for a command chosen
    // from a menu.
    later([item] { PostMessageW(item.hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(item.id), 0), 0); });
}

void onMenuShown(GtkWidget *, gpointer data) {
    HWND const hwnd = static_cast<HWND>(data);
    // Connected only to the bar's own submenus (see fillMenu's top), so nested submenus do not add
    // enter and exit pairs of their own.
    later([hwnd] { SendMessageW(hwnd, WM_ENTERMENULOOP, FALSE, 0); });
}

void onMenuHidden(GtkWidget *, gpointer data) {
    HWND const hwnd = static_cast<HWND>(data);
    later([hwnd] {
        SendMessageW(hwnd, WM_EXITMENULOOP, FALSE, 0);
        // After the exit, wakeLoop lets the program's loop, paused by the menu, look at its queue
        // again.
        wakeLoop(hwnd);
    });
}

// Recurses into submenus. Once depth reaches 8, the loop body no longer runs, so the submenu at
// that depth stays empty.
void fillMenu(GtkWidget * shell, HMENU menu, HWND hwnd, bool top, int depth) {
    int const count = GetMenuItemCount(menu);
    for (int i = 0; i < count && depth < 8; ++i) {
        UINT const state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
            gtk_menu_shell_append(GTK_MENU_SHELL(shell), gtk_separator_menu_item_new());
            continue;
        }
        // The first call, with no buffer, gives the length. For "Open\tCtrl+O" it is 11: the
        // buffer holds 12 for the terminating null, then it is cut back to 11. A negative length
        // is treated as 0.
        int const length = GetMenuStringA(menu, static_cast<UINT>(i), nullptr, 0, MF_BYPOSITION);
        std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
        GetMenuStringA(menu, static_cast<UINT>(i), &text[0], length + 1, MF_BYPOSITION);
        text.resize(static_cast<size_t>(std::max(length, 0)));
        text = validText(text);
        // "Change device...\tF2": the key is shown at the right.
        std::string shortcut;
        // Only the first tab splits the text; everything after it becomes the shortcut label.
        size_t const tab = text.find('\t');
        if (tab != std::string::npos) {
            shortcut = text.substr(tab + 1);
            text.resize(tab);
        }
        GtkWidget * item = gtk_menu_item_new();
        GtkWidget * row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
        GtkWidget * label = gtk_label_new_with_mnemonic(dialogs::gtkMnemonic(text).c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
        if (!shortcut.empty()) {
            GtkWidget * keys = gtk_label_new(shortcut.c_str());
            gtk_style_context_add_class(gtk_widget_get_style_context(keys), "accelerator");
            gtk_box_pack_end(GTK_BOX(row), keys, FALSE, FALSE, 0);
        }
        gtk_container_add(GTK_CONTAINER(item), row);
        // Either grayed or disabled makes the item insensitive.
        gtk_widget_set_sensitive(item, (state & (MF_GRAYED | MF_DISABLED)) ? FALSE : TRUE);
        // An item with a submenu gets no activate handler; only leaf items post commands.
        if (HMENU sub = GetSubMenu(menu, i)) {
            GtkWidget * submenu = gtk_menu_new();
            fillMenu(submenu, sub, hwnd, false, depth + 1);
            if (top) {
                g_signal_connect(submenu, "show", G_CALLBACK(onMenuShown), hwnd);
                g_signal_connect(submenu, "hide", G_CALLBACK(onMenuHidden), hwnd);
            }
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
        } else {
            auto * data = new ItemData{hwnd, GetMenuItemID(menu, i)};
            g_signal_connect_data(item, "activate", G_CALLBACK(onMenuItem), data,
                                  [](gpointer p, GClosure *) { delete static_cast<ItemData *>(p); },
                                  GConnectFlags(0));
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
    }
}

}  // namespace

int menuBarHeight(DesktopWindow & dw) {
    if (!dw.menuBar || !gtk_widget_get_visible(dw.menuBar)) return 0;
    int natural = 0;
    gtk_widget_get_preferred_height(dw.menuBar, nullptr, &natural);
    return natural;
}

void showMenu(DesktopWindow & dw, HMENU menu) {
    if (dw.menuBar) {
        gtk_widget_destroy(dw.menuBar);
        dw.menuBar = nullptr;
    }
    dw.menu = menu;
    // dw.menu keeps the menu even while no bar is shown (in a full-screen mode, or when the menu
    // is null).
    if (!menu || dw.fullscreen) return;
    dw.menuBar = gtk_menu_bar_new();
    fillMenu(dw.menuBar, menu, dw.hwnd, true, 0);
    gtk_box_pack_start(GTK_BOX(dw.box), dw.menuBar, FALSE, FALSE, 0);
    // Moved to position 0 so the bar sits above whatever the box already holds.
    gtk_box_reorder_child(GTK_BOX(dw.box), dw.menuBar, 0);
    gtk_widget_show_all(dw.menuBar);
}

}  // namespace desktop
}  // namespace win32
}  // namespace platform
