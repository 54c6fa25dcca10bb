// Top-level windows on the desktop with GTK 3. Each one is a toolkit window
// holding the window's menu bar and a drawing area that is its client area.
// The window manager keeps the window's state: after every round of toolkit
// events the toolkit window is brought in line with it, and what the person
// did (keys, mouse, focus, resizing, closing, menu choices) is collected while
// the toolkit dispatches and delivered afterwards, outside the toolkit's
// handlers, as the messages the system would send or queue.
#include <gtk/gtk.h>
#include <gdk/gdkx.h>

#include "windows.h"
#include "platform/testing/windows.h"
#include "dialogs/dialog_host.h"
#include "win32/desktop_internals.h"
#include "win32/desktop_windows.h"
#include "win32/window_internals.h"

#include <algorithm>
#include <cstdlib>

namespace platform {
namespace win32 {
namespace desktop {

using windows::manager;
using windows::Manager;

Desktop & desktop() {
    static Desktop * instance = new Desktop;  // outlives static destructors
    return *instance;
}

bool onDesktopThread() {
    DWORD const thread = desktop().thread.load();
    return thread != 0 && thread == GetCurrentThreadId();
}

DesktopWindow * findWindow(HWND hwnd) {
    for (auto & w : desktop().windows)
        if (w->hwnd == hwnd) return w.get();
    return nullptr;
}

void later(std::function<void()> work) { desktop().pending.push_back(std::move(work)); }

void wakeLoop(HWND hwnd) { PostMessageW(hwnd, WM_NULL, 0, 0); }

namespace {

std::atomic<bool> gShowUnderTest{false};
// A test's late answers of the window manager: the states held back.
bool gHoldStates = false;
std::vector<std::function<void()>> gHeldStates;

// ---- Window events -------------------------------------------------------------

gboolean onDelete(GtkWidget *, GdkEvent *, gpointer data) {
    HWND const hwnd = static_cast<DesktopWindow *>(data)->hwnd;
    // As the close box does: the window decides in its WM_CLOSE.
    later([hwnd] { PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); });
    return TRUE;
}

gboolean onFocus(GtkWidget *, GdkEventFocus * event, gpointer data) {
    HWND const hwnd = static_cast<DesktopWindow *>(data)->hwnd;
    bool const in = event->in != 0;
    desktop().focusMoved = true;
    later([hwnd, in] {
        if (!IsWindow(hwnd)) return;
        if (in) {
            if (GetActiveWindow() != hwnd) SetActiveWindow(hwnd);
            HWND const focus = GetFocus();
            if (!focus || !isWindowOrDescendant(hwnd, focus)) SetFocus(hwnd);
        } else if (GetActiveWindow() == hwnd) {
            SetActiveWindow(nullptr);
        }
    });
    return FALSE;
}

gboolean onConfigure(GtkWidget *, GdkEventConfigure *, gpointer data) {
    HWND const hwnd = static_cast<DesktopWindow *>(data)->hwnd;
    later([hwnd] { adopt(hwnd); });
    return FALSE;
}

void onAllocated(GtkWidget *, GdkRectangle *, gpointer data) {
    HWND const hwnd = static_cast<DesktopWindow *>(data)->hwnd;
    later([hwnd] { adopt(hwnd); });
}

gboolean onWindowState(GtkWidget *, GdkEventWindowState * event, gpointer data) {
    HWND const hwnd = static_cast<DesktopWindow *>(data)->hwnd;
    GdkWindowState const state = event->new_window_state;
    if (!(event->changed_mask & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED))) return FALSE;
    auto answer = [hwnd, state] { onStateChanged(hwnd, state); };
    if (gHoldStates)
        gHeldStates.push_back(answer);
    else
        later(answer);
    return FALSE;
}

// ---- Rounds of events ------------------------------------------------------------

void runPending() {
    Desktop & d = desktop();
    while (!d.pending.empty()) {
        std::vector<std::function<void()>> work;
        work.swap(d.pending);
        for (auto & item : work) item();
    }
}

// The application is active while one of its toolkit windows (its own or a
// dialog's) has the focus; WM_ACTIVATEAPP tells its windows when that changes.
void tellActivation() {
    Desktop & d = desktop();
    if (!d.focusMoved) return;
    d.focusMoved = false;
    bool active = false;
    GList * all = gtk_window_list_toplevels();
    for (GList * i = all; i; i = i->next)
        if (gtk_window_is_active(GTK_WINDOW(i->data))) active = true;
    g_list_free(all);
    if (active == d.appActive) return;
    d.appActive = active;
    std::vector<HWND> handles;
    for (auto & dw : d.windows) handles.push_back(dw->hwnd);
    for (HWND hwnd : handles)
        if (IsWindow(hwnd)) SendMessageW(hwnd, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// A window holding the capture hears of the pointer wherever it goes: the
// toolkit grabs the pointer for it.
void followCapture() {
    Desktop & d = desktop();
    HWND const capture = GetCapture();
    DesktopWindow * holder = nullptr;
    if (capture)
        for (auto & dw : d.windows)
            if (isWindowOrDescendant(dw->hwnd, capture)) holder = dw.get();
    HWND const wanted = holder ? holder->hwnd : nullptr;
    if (wanted == d.grabbed) return;
    GdkDisplay * display = gdk_display_get_default();
    GdkSeat * seat = display ? gdk_display_get_default_seat(display) : nullptr;
    if (!seat) return;
    if (d.grabbed) gdk_seat_ungrab(seat);
    d.grabbed = nullptr;
    GdkWindow * window = holder && gtk_widget_get_mapped(holder->area) ? gtk_widget_get_window(holder->area) : nullptr;
    if (window && gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr, nullptr, nullptr,
                                nullptr) == GDK_GRAB_SUCCESS)
        d.grabbed = wanted;
}

void afterEvents() {
    Desktop & d = desktop();
    // The toolkit hands on the display's events (the pointer's motion among
    // them) in a cycle of its frame clock. After some changes of a window's
    // size and place no cycle follows, and they stay held: frames are painted
    // straight into the client area, never through the toolkit, so nothing
    // else asks for one. For a while after the window is moved or resized,
    // every round does.
    gint64 const now = g_get_monotonic_time();
    for (auto & dw : d.windows)
        if (now < dw->flushUntil)
            if (GdkWindow * shown = gtk_widget_get_realized(dw->window) ? gtk_widget_get_window(dw->window) : nullptr)
                if (GdkFrameClock * clock = gdk_window_get_frame_clock(shown))
                    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_FLUSH_EVENTS);
    runPending();
    tellActivation();
    runPending();
    if (d.pointerDirty) applyPointer();
    followCapture();
    std::vector<HWND> handles;
    for (auto & dw : d.windows) handles.push_back(dw->hwnd);
    for (HWND hwnd : handles)
        if (DesktopWindow * dw = findWindow(hwnd)) follow(*dw);
}


}  // namespace

bool enabled() {
    if (testing::underTest() && !gShowUnderTest) return false;
    char const * x11 = std::getenv("DISPLAY");
    char const * wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(x11 && *x11) && !(wayland && *wayland)) return false;
    // The dialogs' host opens the toolkit on the display.
    return dialogs::desktopHost() != nullptr;
}

void windowCreated(HWND hwnd) {
    Desktop & d = desktop();
    if (d.thread && !onDesktopThread()) return;
    {
        Manager & m = manager();
        std::lock_guard<std::mutex> guard(m.lock);
        windows::Window * w = windows::find(m, hwnd);
        if (!w || w->foreign || (w->style & WS_CHILD) || !w->windowClass || w->windowClass->name == L"#32770")
            return;
    }
    if (!enabled()) return;
    d.thread = GetCurrentThreadId();
    takeMonitors();
    auto owned = std::make_unique<DesktopWindow>();
    DesktopWindow & dw = *owned;
    dw.hwnd = hwnd;
    dw.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(dw.window);
    // Its place is its own top-left corner, wherever a window manager puts its decoration.
    gtk_window_set_gravity(GTK_WINDOW(dw.window), GDK_GRAVITY_STATIC);
    dw.box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(dw.window), dw.box);
    dw.area = gtk_drawing_area_new();
    gtk_widget_set_can_focus(dw.area, TRUE);
    gtk_widget_set_app_paintable(dw.area, TRUE);
    gtk_widget_add_events(dw.area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                       GDK_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
    gtk_box_pack_end(GTK_BOX(dw.box), dw.area, TRUE, TRUE, 0);
    gtk_widget_show(dw.box);
    gtk_widget_show(dw.area);
    g_signal_connect(dw.window, "delete-event", G_CALLBACK(onDelete), &dw);
    g_signal_connect(dw.window, "key-press-event", G_CALLBACK(onKey), &dw);
    g_signal_connect(dw.window, "key-release-event", G_CALLBACK(onKey), &dw);
    g_signal_connect(dw.window, "focus-in-event", G_CALLBACK(onFocus), &dw);
    g_signal_connect(dw.window, "focus-out-event", G_CALLBACK(onFocus), &dw);
    g_signal_connect(dw.window, "configure-event", G_CALLBACK(onConfigure), &dw);
    g_signal_connect(dw.window, "window-state-event", G_CALLBACK(onWindowState), &dw);
    g_signal_connect(dw.area, "realize", G_CALLBACK(onRealized), &dw);
    g_signal_connect(dw.area, "size-allocate", G_CALLBACK(onAllocated), &dw);
    g_signal_connect(dw.area, "draw", G_CALLBACK(onDraw), &dw);
    g_signal_connect(dw.area, "motion-notify-event", G_CALLBACK(onMotion), &dw);
    g_signal_connect(dw.area, "button-press-event", G_CALLBACK(onButton), &dw);
    g_signal_connect(dw.area, "button-release-event", G_CALLBACK(onButton), &dw);
    g_signal_connect(dw.area, "scroll-event", G_CALLBACK(onScroll), &dw);
    applyIcon(dw.window, hwnd);
    d.windows.push_back(std::move(owned));
    ++d.count;
    d.pointerDirty = true;
    follow(dw);
}

void windowDestroyed(HWND hwnd) {
    if (!onDesktopThread()) return;
    Desktop & d = desktop();
    for (auto it = d.windows.begin(); it != d.windows.end(); ++it) {
        DesktopWindow & dw = **it;
        if (dw.hwnd != hwnd) continue;
        if (dw.settleTimer) g_source_remove(dw.settleTimer);
        if (dw.awaitTimer) g_source_remove(dw.awaitTimer);
        if (dw.target) cairo_surface_destroy(dw.target);  // before its window goes
        gtk_widget_destroy(dw.window);
        g_object_unref(dw.window);
        if (dw.frame) cairo_surface_destroy(dw.frame);
        d.windows.erase(it);
        --d.count;
        if (d.grabbed == hwnd) {
            d.grabbed = nullptr;
            if (GdkSeat * seat = gdk_display_get_default_seat(gdk_display_get_default())) gdk_seat_ungrab(seat);
        }
        // Let the toolkit take the window off the screen.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return;
    }
}

void pump() {
    Desktop & d = desktop();
    if (!onDesktopThread() || d.pumping) return;
    d.pumping = true;
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    afterEvents();
    d.pumping = false;
}

bool ownsWindows() { return onDesktopThread() && desktop().count > 0; }

void waitForEvents(DWORD milliseconds) {
    Desktop & d = desktop();
    if (!onDesktopThread() || d.pumping) {
        Sleep(milliseconds == INFINITE ? 10 : std::min<DWORD>(milliseconds, 10));
        return;
    }
    d.pumping = true;
    if (d.pending.empty()) {
        if (milliseconds == INFINITE) {
            g_main_context_iteration(nullptr, TRUE);
        } else {
            guint const timer = g_timeout_add(milliseconds, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
            g_main_context_iteration(nullptr, TRUE);
            GSource * source = g_main_context_find_source_by_id(nullptr, timer);
            if (source) g_source_destroy(source);
        }
    }
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    afterEvents();
    d.pumping = false;
}

void wake(DWORD threadId) {
    if (threadId != 0 && threadId == desktop().thread.load()) g_main_context_wakeup(nullptr);
}

void * toolkitWindowOf(HWND hwnd) {
    if (!onDesktopThread()) return nullptr;
    DesktopWindow * dw = findWindow(hwnd);
    return dw ? dw->window : nullptr;
}

}  // namespace desktop
}  // namespace win32

namespace testing {
namespace desktop {

void showWindows(bool show) { win32::desktop::gShowUnderTest = show; }

unsigned long nativeWindowOf(HWND hwnd) {
    if (!win32::desktop::onDesktopThread()) return 0;
    win32::desktop::DesktopWindow * dw = win32::desktop::findWindow(hwnd);
    if (!dw) return 0;
    gtk_widget_realize(dw->area);
    GdkWindow * window = gtk_widget_get_window(dw->area);
    if (!window || !GDK_IS_X11_WINDOW(window)) return 0;
    gdk_window_ensure_native(window);
    return gdk_x11_window_get_xid(window);
}

bool changing(HWND hwnd) {
    if (!win32::desktop::onDesktopThread()) return false;
    win32::desktop::DesktopWindow * dw = win32::desktop::findWindow(hwnd);
    return dw && win32::desktop::changing(*dw);
}

void holdStateAnswers(bool hold) {
    if (!win32::desktop::onDesktopThread()) return;
    win32::desktop::gHoldStates = hold;
    if (hold) return;
    for (auto & answer : win32::desktop::gHeldStates) win32::desktop::later(answer);
    win32::desktop::gHeldStates.clear();
}

}  // namespace desktop
}  // namespace testing
}  // namespace platform
