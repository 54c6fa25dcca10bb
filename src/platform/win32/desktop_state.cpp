// The desktop windows' state: the toolkit window follows the window
// manager's state of its window, and what the person does to the toolkit
// window (moving, resizing, minimising, maximising) becomes the window's.
#include "win32/desktop_internals.h"
#include "win32/utf8.h"
#include "win32/window_internals.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <mutex>

namespace platform {
namespace win32 {
namespace desktop {

using windows::manager;
using windows::Manager;

// ---- State of the window manager ---------------------------------------------

bool snapshot(HWND hwnd, Snapshot * s) {
    Manager & m = manager();
    std::lock_guard<std::mutex> guard(m.lock);
    windows::Window * w = windows::find(m, hwnd);
    if (!w) return false;
    s->style = w->style;
    s->restoreToMaximized = w->restoreToMaximized;
    s->rect = w->rect;
    s->client = windows::clientSize(*w);
    s->menu = w->menu;
    s->clientOrigin = windows::clientOrigin(m, *w);
    s->frame = windows::frameOf(*w);
    return true;
}

// What the toolkit window already shows, taken as shown.
void remember(DesktopWindow & dw) {
    Snapshot s;
    if (!dw.known || !snapshot(dw.hwnd, &s)) return;
    dw.style = s.style;
    dw.client = s.client;
    dw.clientOrigin = s.clientOrigin;
}

// ---- From the window manager to the toolkit ------------------------------------

static GdkWindow * shownToplevel(DesktopWindow & dw) {
    return gtk_widget_get_realized(dw.window) ? gtk_widget_get_window(dw.window) : nullptr;
}

void moveToplevel(DesktopWindow & dw, int x, int y) {
    if (GdkWindow * shown = shownToplevel(dw)) gdk_window_move(shown, x, y);
    gtk_window_move(GTK_WINDOW(dw.window), x, y);
}

void resizeToplevel(DesktopWindow & dw, int width, int height) {
    if (GdkWindow * shown = shownToplevel(dw)) gdk_window_resize(shown, width, height);
    gtk_window_resize(GTK_WINDOW(dw.window), width, height);
}

namespace {

gint64 const kAwaitLimit = 500 * 1000;  // microseconds
// A window manager answers a change of state after its own round trips; a
// loaded machine may take a while.
gint64 const kStateAwaitLimit = 2000 * 1000;

// The drag of a frame has no end event on X11: it ends when the place and size have
// stayed still this long.
guint const kSizeMoveSettle = 250;

}  // namespace

static gboolean onAwaitOver(gpointer data) {
    HWND const hwnd = static_cast<HWND>(data);
    if (DesktopWindow * dw = findWindow(hwnd)) {
        dw->awaitTimer = 0;
        later([hwnd] { adopt(hwnd); });
    }
    return G_SOURCE_REMOVE;
}

// When the waits run out, what the toolkit shows then is taken: its last
// report may have come while they held, and no other may follow.
static void lookAgainAfterWaiting(DesktopWindow & dw, gint64 limit = kAwaitLimit) {
    if (dw.awaitTimer) g_source_remove(dw.awaitTimer);
    dw.awaitTimer = g_timeout_add(static_cast<guint>(limit / 1000) + 10, onAwaitOver, dw.hwnd);
}

static void expect(DesktopWindow & dw, DesktopWindow::Awaited & awaited, LONG x, LONG y) {
    gint64 const now = g_get_monotonic_time();
    awaited = {true, x, y, now + kAwaitLimit};
    dw.flushUntil = now + 2 * kAwaitLimit;
    lookAgainAfterWaiting(dw);
}

// A state's answer came: the size and place awaited with it may follow the
// answer, however long the answer took.
static void awaitFromNow(DesktopWindow & dw) {
    if (!dw.awaitedSize.pending && !dw.awaitedPlace.pending) return;
    gint64 const now = g_get_monotonic_time();
    for (DesktopWindow::Awaited * awaited : {&dw.awaitedSize, &dw.awaitedPlace})
        if (awaited->pending) awaited->until = std::max(awaited->until, now + kAwaitLimit);
    dw.flushUntil = std::max(dw.flushUntil, now + 2 * kAwaitLimit);
    lookAgainAfterWaiting(dw);
}

void await(DesktopWindow & dw, SIZE client) { expect(dw, dw.awaitedSize, client.cx, client.cy); }

void awaitPlace(DesktopWindow & dw, POINT clientOrigin) { expect(dw, dw.awaitedPlace, clientOrigin.x, clientOrigin.y); }

// Whether a value is still awaited, the toolkit reporting this one now.
static bool stillAwaited(DesktopWindow::Awaited & awaited, LONG x, LONG y, gint64 now) {
    if (awaited.pending && ((x == awaited.x && y == awaited.y) || now > awaited.until)) awaited.pending = false;
    return awaited.pending;
}

// Whether the toolkit's report of the client area is still the old one.
static bool stale(DesktopWindow & dw, POINT origin, SIZE client) {
    gint64 const now = g_get_monotonic_time();
    bool const size = stillAwaited(dw.awaitedSize, client.cx, client.cy, now);
    bool const place = stillAwaited(dw.awaitedPlace, origin.x, origin.y, now);
    return size || place;
}

// Whether a window manager runs on the display (a window manager that keeps
// states maximises windows); elsewhere than on X11 one always does.
static bool windowManagerRuns(GtkWidget * window) {
    GdkScreen * screen = gtk_widget_get_screen(window);
    if (!GDK_IS_X11_SCREEN(screen)) return true;
    return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT"));
}

// ---- States asked of the window manager -----------------------------------------

namespace {

// Whether a request for the state is still unanswered; one that waited too
// long is given up.
bool unanswered(DesktopWindow::Asked & asked, gint64 now) {
    if (asked.pending && now > asked.until) asked.pending = false;
    return asked.pending;
}

// Whether the state is to be asked for now: it differs from what was asked
// last, and no request is under way.
bool toAsk(DesktopWindow::Asked & asked, bool value) {
    if (unanswered(asked, g_get_monotonic_time()) || asked.value == value) return false;
    asked.value = value;
    return true;
}

void asked(DesktopWindow & dw, DesktopWindow::Asked & asked, bool answerComes) {
    asked.pending = answerComes;
    if (!answerComes) return;
    asked.until = g_get_monotonic_time() + kStateAwaitLimit;
    lookAgainAfterWaiting(dw, kStateAwaitLimit);
}

// The toolkit shows the state: false when that is the person's doing, not the
// answer to a request or a report on its way there.
bool answers(DesktopWindow::Asked & asked, bool shown) {
    if (unanswered(asked, g_get_monotonic_time())) {
        if (shown == asked.value) asked.pending = false;
        return true;
    }
    if (shown == asked.value) return true;
    asked.value = shown;
    return false;
}

bool shownIconified(GtkWidget * window) {
    GdkWindow * shown = gtk_widget_get_realized(window) ? gtk_widget_get_window(window) : nullptr;
    return shown && (gdk_window_get_state(shown) & GDK_WINDOW_STATE_ICONIFIED);
}

}  // namespace

// The window manager's states of the window that the window's state asks
// for: never maximised in a full-screen mode.
static bool iconicWanted(Snapshot const & s) { return (s.style & WS_MINIMIZE) != 0; }

static bool zoomedWanted(DesktopWindow const & dw, Snapshot const & s) {
    return !dw.fullscreen && ((s.style & WS_MAXIMIZE) || (iconicWanted(s) && s.restoreToMaximized));
}

bool changing(DesktopWindow & dw) {
    gint64 const now = g_get_monotonic_time();
    bool const states = unanswered(dw.iconic, now) || unanswered(dw.zoomed, now);
    return states || (dw.awaitedSize.pending && now <= dw.awaitedSize.until) ||
           (dw.awaitedPlace.pending && now <= dw.awaitedPlace.until) || dw.inSizeMove;
}

// The least client size the program allows (WM_GETMINMAXINFO), for a
// window of that frame.
static SIZE leastClient(HWND hwnd, Snapshot const & s) {
    MINMAXINFO const limits = trackingLimits(hwnd);
    return {std::max<LONG>(1, limits.ptMinTrackSize.x - s.frame.left - s.frame.right),
            std::max<LONG>(1, limits.ptMinTrackSize.y - s.frame.top - s.frame.bottom)};
}

// A window manager keeps the person's drag to the program's least size; the
// toolkit window's menu bar is not part of the frame.
void tellLeastSize(DesktopWindow & dw, Snapshot const & s) {
    dw.leastSizeOwed = false;
    GdkGeometry hints = {};
    if (s.style & WS_THICKFRAME) {
        SIZE const least = leastClient(dw.hwnd, s);
        hints.min_width = least.cx;
        hints.min_height = least.cy + menuBarHeight(dw);
    }
    gtk_window_set_geometry_hints(GTK_WINDOW(dw.window), nullptr, &hints, GDK_HINT_MIN_SIZE);
}

namespace {

// The program maximised the window (or gave it back its maximised style, as
// after a full-screen mode). A window manager restores a window to the place
// it had when it was maximised: it is first given the window's own place,
// the one a restore puts the window. Without one the toolkit window takes the
// maximised rectangle itself. Until the toolkit shows the maximised size and
// place, what it reports is on the way there.
void maximizeOnDesktop(DesktopWindow & dw, Snapshot const & s) {
    GtkWindow * window = GTK_WINDOW(dw.window);
    int const menuBar = menuBarHeight(dw);
    if (windowManagerRuns(dw.window)) {
        RECT normal = s.rect;
        {
            Manager & m = manager();
            std::lock_guard<std::mutex> guard(m.lock);
            if (windows::Window * w = windows::find(m, dw.hwnd)) normal = w->normalRect;
        }
        int const x = normal.left + s.frame.left, y = normal.top + s.frame.top - menuBar;
        int const cx = std::max<int>(1, normal.right - normal.left - s.frame.left - s.frame.right);
        int const cy = std::max<int>(1, normal.bottom - normal.top - s.frame.top - s.frame.bottom) + menuBar;
        // At once, ahead of the request to maximise.
        moveToplevel(dw, x, y);
        resizeToplevel(dw, cx, cy);
        gtk_window_maximize(window);
    } else if (!(s.style & WS_MINIMIZE)) {
        moveToplevel(dw, s.clientOrigin.x, s.clientOrigin.y - menuBar);
        resizeToplevel(dw, std::max<int>(1, s.client.cx), std::max<int>(1, s.client.cy) + menuBar);
    }
    if (s.style & WS_MINIMIZE) return;
    await(dw, s.client);
    awaitPlace(dw, s.clientOrigin);
}

}  // namespace

void askStates(DesktopWindow & dw, Snapshot const & s) {
    GtkWindow * window = GTK_WINDOW(dw.window);
    bool const minimized = iconicWanted(s);
    bool const zoomed = zoomedWanted(dw, s);
    // Without a window manager nobody answers, but for a window the toolkit
    // shows iconified (unmapped), which it maps again itself.
    bool const managed = windowManagerRuns(dw.window);
    if (toAsk(dw.iconic, minimized)) {
        bool const answerComes = managed || (!minimized && shownIconified(dw.window));
        if (minimized)
            gtk_window_iconify(window);
        else
            gtk_window_deiconify(window);
        asked(dw, dw.iconic, answerComes);
    }
    if (toAsk(dw.zoomed, zoomed)) {
        if (zoomed)
            maximizeOnDesktop(dw, s);
        else
            gtk_window_unmaximize(window);
        asked(dw, dw.zoomed, managed);
    }
}

void follow(DesktopWindow & dw) {
    Snapshot s;
    if (!snapshot(dw.hwnd, &s)) return;
    GtkWindow * window = GTK_WINDOW(dw.window);
    std::wstring const text = windowText(dw.hwnd);
    if (!dw.known || text != dw.text) {
        gtk_window_set_title(window, validText(narrow(text)).c_str());
        dw.text = text;
    }
    HMENU const menu = (s.style & WS_CHILD) ? nullptr : s.menu;
    bool const menuChanged = !dw.known || menu != dw.menu;
    if (menuChanged) showMenu(dw, menu);
    bool const minimized = (s.style & WS_MINIMIZE) != 0;
    bool const maximized = (s.style & WS_MAXIMIZE) != 0;
    bool const styleChanged = !dw.known || s.style != dw.style;
    bool const frameChanged = (styleChanged || menuChanged) && !dw.fullscreen;
    if (frameChanged) {
        gtk_window_set_decorated(window, (s.style & WS_CAPTION) == WS_CAPTION ? TRUE : FALSE);
        gtk_window_set_resizable(window, (s.style & WS_THICKFRAME) ? TRUE : FALSE);
    }
    bool const placed = !minimized && !maximized && !dw.fullscreen;
    bool const sized = placed && (!dw.known || menuChanged || s.client.cx != dw.client.cx || s.client.cy != dw.client.cy);
    if (sized) {
        int const cx = std::max<int>(1, s.client.cx), cy = std::max<int>(1, s.client.cy);
        // A window the person cannot resize takes its content's size.
        bool const resizable = (s.style & WS_THICKFRAME) != 0;
        gtk_widget_set_size_request(dw.area, resizable ? 1 : cx, resizable ? 1 : cy);
        resizeToplevel(dw, cx, cy + menuBarHeight(dw));
        await(dw, {cx, cy});
    }
    // The client area goes where the window's frame puts it: the toolkit's
    // menu bar and the window manager's decoration are not the frame's size.
    if (placed && (!dw.known || menuChanged || s.clientOrigin.x != dw.clientOrigin.x ||
                   s.clientOrigin.y != dw.clientOrigin.y)) {
        moveToplevel(dw, s.clientOrigin.x, s.clientOrigin.y - menuBarHeight(dw));
        awaitPlace(dw, s.clientOrigin);
    }
    askStates(dw, s);
    if (frameChanged) {
        if (dw.awaitedSize.pending)
            dw.leastSizeOwed = true;
        else
            tellLeastSize(dw, s);
    }
    bool const visible = (s.style & WS_VISIBLE) != 0;
    if (visible != dw.visible || !dw.known) {
        if (visible)
            gtk_widget_show(dw.window);
        else
            gtk_widget_hide(dw.window);
    }
    dw.style = s.style;
    dw.client = s.client;
    dw.clientOrigin = s.clientOrigin;
    dw.visible = visible;
    dw.known = true;
}

// ---- From the toolkit to the window manager ------------------------------------

static gboolean onSettled(gpointer data) {
    HWND const hwnd = static_cast<HWND>(data);
    if (DesktopWindow * dw = findWindow(hwnd)) {
        dw->settleTimer = 0;
        later([hwnd] {
            DesktopWindow * w = findWindow(hwnd);
            if (!w || !w->inSizeMove) return;
            w->inSizeMove = false;
            SendMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);
            wakeLoop(hwnd);
        });
    }
    return G_SOURCE_REMOVE;
}

namespace {

// Whether the toolkit has laid the client area out at the toplevel's size,
// below the menu bar: a window manager's new size reaches the toplevel first,
// and the client area read before the toolkit lays it out again is the old
// size at the new place.
bool laidOut(DesktopWindow & dw) {
    GdkWindow * top = gtk_widget_get_window(dw.window);
    if (!top || !GDK_IS_X11_WINDOW(top)) return true;
    GtkAllocation area = {}, menuBar = {};
    gtk_widget_get_allocation(dw.area, &area);
    // A menu bar just shown has no place yet.
    bool const withMenu = dw.menuBar && gtk_widget_get_visible(dw.menuBar);
    if (withMenu) gtk_widget_get_allocation(dw.menuBar, &menuBar);
    if (withMenu && (menuBar.x != 0 || menuBar.y != 0 || menuBar.width != area.width)) return false;
    return area.x == 0 && area.y == menuBar.height && area.width == gdk_window_get_width(top) &&
           area.y + area.height == gdk_window_get_height(top);
}

// Where the toolkit has the client area on the screen; false before it is laid out.
bool shownClient(DesktopWindow & dw, POINT * origin, SIZE * client) {
    if (!gtk_widget_get_realized(dw.area)) return false;
    gint x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(dw.area), &x, &y);
    *origin = {x, y};
    *client = {gtk_widget_get_allocated_width(dw.area), gtk_widget_get_allocated_height(dw.area)};
    return client->cx > 1 || client->cy > 1;
}

// The client area where the toplevel is now, below the menu bar, whether or
// not the toolkit has laid it out there.
bool toplevelClient(DesktopWindow & dw, POINT * origin, SIZE * client) {
    GdkWindow * top = gtk_widget_get_realized(dw.window) ? gtk_widget_get_window(dw.window) : nullptr;
    if (!top) return false;
    gint x = 0, y = 0;
    gdk_window_get_origin(top, &x, &y);
    int const menuBar = menuBarHeight(dw);
    *origin = {x, y + menuBar};
    *client = {gdk_window_get_width(top), std::max(1, gdk_window_get_height(top) - menuBar)};
    return true;
}

RECT windowRectOf(Snapshot const & s, POINT origin, SIZE client) {
    return {origin.x - s.frame.left, origin.y - s.frame.top, origin.x + client.cx + s.frame.right,
            origin.y + client.cy + s.frame.bottom};
}

}  // namespace

void adopt(HWND hwnd) {
    DesktopWindow * dw = findWindow(hwnd);
    POINT origin;
    SIZE client;
    if (!dw || !shownClient(*dw, &origin, &client)) return;
    // While a state is on its way, the toolkit's sizes are too.
    gint64 const now = g_get_monotonic_time();
    bool old = stale(*dw, origin, client) || unanswered(dw->iconic, now) || unanswered(dw->zoomed, now);
    Snapshot s;
    if (!snapshot(hwnd, &s)) return;
    // A state the program gave the window and the window manager has not
    // yet been asked for: what the toolkit shows is of the state before.
    old = old || dw->iconic.value != iconicWanted(s) || dw->zoomed.value != zoomedWanted(*dw, s);
    // Maximised, the window has no size but the window manager's: the old
    // layout's at the maximised place is none of its own.
    old = old || ((s.style & WS_MAXIMIZE) && !laidOut(*dw));
    if (dw->leastSizeOwed && !dw->awaitedSize.pending && !dw->fullscreen) tellLeastSize(*dw, s);
    if (old || (s.style & WS_MINIMIZE)) return;
    // A full-screen window keeps the mode's size and place. A window manager
    // that answers a quick change late may give the toolkit window another:
    // the mode's is asked for again, a few times. Whatever it makes of the
    // window then, the frame shows stretched to it, and the pointer is read
    // through the stretch.
    if (dw->fullscreen) {
        bool const elsewhere = client.cx != dw->mode.cx || client.cy != dw->mode.cy || origin.x != dw->modeAt.x ||
                               origin.y != dw->modeAt.y;
        if (elsewhere && dw->modeAsks < 3) {
            ++dw->modeAsks;
            moveToplevel(*dw, dw->modeAt.x, dw->modeAt.y);
            resizeToplevel(*dw, static_cast<int>(dw->mode.cx), static_cast<int>(dw->mode.cy));
            await(*dw, dw->mode);
            awaitPlace(*dw, dw->modeAt);
        }
        return;
    }
    // The program placed the window since the toolkit was last told: its
    // place wins, and the toolkit's report is of the old one.
    if (s.client.cx != dw->client.cx || s.client.cy != dw->client.cy || s.clientOrigin.x != dw->clientOrigin.x ||
        s.clientOrigin.y != dw->clientOrigin.y) {
        follow(*dw);
        return;
    }
    bool resized = client.cx != s.client.cx || client.cy != s.client.cy;
    bool const moved = origin.x != s.clientOrigin.x || origin.y != s.clientOrigin.y;
    if (!resized && !moved) return;
    // A frame made smaller than the program allows (where no window manager
    // keeps to the toolkit's hints) goes back to the least size, as the
    // system's own drag stops there.
    if (resized && (s.style & WS_THICKFRAME) && !(s.style & WS_MAXIMIZE)) {
        SIZE const least = leastClient(hwnd, s);
        if (client.cx < least.cx || client.cy < least.cy) {
            client = {std::max(client.cx, least.cx), std::max(client.cy, least.cy)};
            resizeToplevel(*dw, client.cx, client.cy + menuBarHeight(*dw));
            await(*dw, client);
            resized = client.cx != s.client.cx || client.cy != s.client.cy;
            if (!resized && !moved) return;
        }
    }
    // The person's move or resize is a move-size loop, as the system's drag
    // of the frame is: the program takes the window's new place at its end.
    bool const dragged = (resized || moved) && !(s.style & WS_MAXIMIZE);
    if (dragged) {
        if (!dw->inSizeMove) {
            dw->inSizeMove = true;
            {
                Manager & m = manager();
                std::lock_guard<std::mutex> guard(m.lock);
                if (windows::Window * w = windows::find(m, hwnd)) dw->sizeMoveFrom = w->normalRect;
            }
            SendMessageW(hwnd, WM_ENTERSIZEMOVE, 0, 0);
        }
        if (dw->settleTimer) g_source_remove(dw->settleTimer);
        dw->settleTimer = g_timeout_add(kSizeMoveSettle, onSettled, hwnd);
    }
    {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        windows::Window * w = windows::find(m, hwnd);
        if (!w) return;
        RECT const r = windowRectOf(s, origin, client);
        w->rect = r;
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normalRect = r;
        if (w->style & WS_MAXIMIZE) w->maximizedRect = r;
    }
    windows::reportPlacement(hwnd, moved);
    if (DesktopWindow * again = findWindow(hwnd)) remember(*again);
}

namespace {

// Maximised on the desktop, the window takes the size the toolkit window has,
// not one of its own: a size in between would reach the program as a resize.
// A drag the window manager's maximised size began is no place to restore to.
void maximize(HWND hwnd, Snapshot const & s) {
    DesktopWindow * dw = findWindow(hwnd);
    POINT origin;
    SIZE client;
    bool const shown = dw && ((laidOut(*dw) && shownClient(*dw, &origin, &client)) ||
                              toplevelClient(*dw, &origin, &client));
    windows::maximizeTo(hwnd, shown ? windowRectOf(s, origin, client) : s.rect);
    if ((dw = findWindow(hwnd)) && dw->inSizeMove) {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        if (windows::Window * w = windows::find(m, hwnd)) w->normalRect = dw->sizeMoveFrom;
    }
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);  // shown and active, as maximised
}

}  // namespace

void onStateChanged(HWND hwnd, GdkWindowState state) {
    DesktopWindow * dw = findWindow(hwnd);
    Snapshot s;
    if (!dw || !snapshot(hwnd, &s)) return;
    takeMonitors();
    bool const iconified = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    bool const maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    // Answers to what the layer asked for, and reports on their way there,
    // are not the person's doing: the window has that state already.
    bool const wasAsked = dw->iconic.pending || dw->zoomed.pending;
    bool const minimizedByPerson = !answers(dw->iconic, iconified);
    bool const zoomedByPerson = !answers(dw->zoomed, maximized);
    if (wasAsked && !dw->iconic.pending && !dw->zoomed.pending) awaitFromNow(*dw);
    // A new state may come with a new size: a full-screen window asks for the
    // mode's again after it.
    dw->modeAsks = 0;
    bool const wasIconic = (s.style & WS_MINIMIZE) != 0;
    bool placeOnItsWay = false;
    if (minimizedByPerson && iconified && !wasIconic) {
        ShowWindow(hwnd, SW_MINIMIZE);
    } else if (minimizedByPerson && !iconified && wasIconic) {
        // Back to the state below: the full-screen mode, maximised where it
        // was, or the window's own size and place.
        ShowWindow(hwnd, SW_RESTORE);
        placeOnItsWay = true;
    }
    // A full-screen mode is the device's: the window manager's maximised
    // state is no state of the window then, and is asked away again.
    if (zoomedByPerson && !dw->fullscreen && !iconified && snapshot(hwnd, &s)) {
        bool const zoomed = (s.style & WS_MAXIMIZE) != 0;
        if (maximized && !zoomed) {
            maximize(hwnd, s);
        } else if (!maximized && zoomed) {
            ShowWindow(hwnd, SW_RESTORE);
            placeOnItsWay = true;
        }
    }
    if ((dw = findWindow(hwnd))) {
        remember(*dw);
        // The window manager brings back the size and place the window had;
        // until it reports them, the toolkit's are still those of the state
        // it left (maximised, or minimised where nothing shows), not the
        // person's doing.
        if (placeOnItsWay) {
            await(*dw, dw->client);
            awaitPlace(*dw, dw->clientOrigin);
        }
    }
    adopt(hwnd);
    wakeLoop(hwnd);
}

}  // namespace desktop
}  // namespace win32
}  // namespace platform
