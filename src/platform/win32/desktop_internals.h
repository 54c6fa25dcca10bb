#pragma once
// What the desktop windows' files share: each window's toolkit window and
// what it shows, the thread's rounds of toolkit events, and the calls between
// the jobs (state, menus, input, pointer and icons, painting). Only the files
// that include GTK include this.
#include <gtk/gtk.h>
#include <cairo.h>

#include "windows.h"
#include "win32/window_manager.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace win32 {
namespace desktop {

struct DesktopWindow {
    HWND hwnd = nullptr;
    GtkWidget * window = nullptr;
    GtkWidget * box = nullptr;
    GtkWidget * menuBar = nullptr;
    GtkWidget * area = nullptr;
    // What the toolkit window shows of the window's state.
    bool known = false;
    DWORD style = 0;
    SIZE client = {};
    POINT clientOrigin = {};  // on the screen
    std::wstring text;
    HMENU menu = nullptr;
    bool visible = false;
    // A client size and place (its origin on the screen) the program asked
    // for, each until the toolkit window has it (or a while has passed):
    // what the toolkit reports before is its old state, not the person's doing.
    struct Awaited {
        bool pending = false;
        LONG x = 0, y = 0;
        gint64 until = 0;
    };
    Awaited awaitedSize, awaitedPlace;
    guint awaitTimer = 0;  // looks again when the waits have run out
    gint64 flushUntil = 0;  // the toolkit's held events are asked for till then
    // The minimised and maximised states as last asked of the window manager
    // (or taken from it, when the person changed them there). One request of
    // each is under way at a time, so that its answer is told apart from the
    // person's doing; what the program wants meanwhile is asked for once the
    // answer has come, or the wait for it has run out.
    struct Asked {
        bool value = false;
        bool pending = false;
        gint64 until = 0;
    };
    Asked iconic, zoomed;
    // The person's drag of the frame, and the place a restore put the window
    // when it began: a window manager may show a window at its maximised
    // size before it says it maximised it.
    bool inSizeMove = false;
    RECT sizeMoveFrom = {};
    guint settleTimer = 0;
    // The least size the program allows, still to be told: it waits for the
    // size the program asked for, since a window manager enlarges a window
    // smaller than it, and that answer may come after the asked-for size's.
    bool leastSizeOwed = false;
    // A device's full-screen mode, of that size; the place a restore puts the
    // window is kept through it.
    bool fullscreen = false;
    SIZE mode = {};
    POINT modeAt = {};   // the monitor's corner
    int modeAsks = 0;    // times the mode's size and place were asked again
    RECT restorePlace = {};
    // The last frame presented.
    cairo_surface_t * frame = nullptr;
    cairo_surface_t * target = nullptr;  // the client area's window, drawn into
    UINT refreshes = 0;                  // per presented frame; 0: not paced
    // The pointer the client area's window has.
    bool pointerSet = false;
    bool pointerHidden = false;
    HCURSOR pointer = nullptr;
};

struct Desktop {
    std::atomic<DWORD> thread{0};
    std::atomic<int> count{0};
    std::vector<std::unique_ptr<DesktopWindow>> windows;
    std::vector<std::function<void()>> pending;
    bool pumping = false;
    bool focusMoved = false;
    bool appActive = false;
    std::atomic<bool> pointerDirty{false};
    double wheel = 0;  // smooth scrolling, gathered into notches
    HWND grabbed = nullptr;  // the window whose capture holds the real pointer
};

Desktop & desktop();
bool onDesktopThread();
DesktopWindow * findWindow(HWND hwnd);
// Work for after the toolkit's round of events, outside its handlers.
void later(std::function<void()> work);
// What the toolkit delivers by sending can come while the program's loop
// waits in GetMessage, paused by the very messages that now resume it (a
// drag of the frame, a menu): a queued WM_NULL lets the loop look again, as
// the end of the system's modal loop would.
void wakeLoop(HWND hwnd);
// Whether the program's windows show on a desktop (a display, and not under
// test unless a test asks); opens the toolkit.
bool enabled();

// ---- State (desktop_state.cpp) -------------------------------------------------

struct Snapshot {
    DWORD style = 0;
    bool restoreToMaximized = false;  // minimised from maximised
    RECT rect = {};  // screen coordinates
    SIZE client = {};
    HMENU menu = nullptr;
    POINT clientOrigin = {};
    windows::Frame frame = {};
};
bool snapshot(HWND hwnd, Snapshot * s);
// What the toolkit window already shows, taken as shown.
void remember(DesktopWindow & dw);
// The program asked for this client size, or for the client area at this
// place on the screen: the toolkit's reports of another are its old state
// until it has it.
void await(DesktopWindow & dw, SIZE client);
void awaitPlace(DesktopWindow & dw, POINT clientOrigin);
// Asks for the toolkit window's place (its top-left corner) or size, on the
// display at once as well as through the toolkit: the toolkit asks again
// only for what differs from what it asked last, and the display may have
// been asked for another since.
void moveToplevel(DesktopWindow & dw, int x, int y);
void resizeToplevel(DesktopWindow & dw, int width, int height);
// The toolkit window follows the window manager's state of its window.
void follow(DesktopWindow & dw);
// Asks the toolkit window for the window's minimised and maximised states
// (never maximised in a full-screen mode), one request at a time.
void askStates(DesktopWindow & dw, Snapshot const & s);
// Whether a state or place the program asked for is still on its way.
bool changing(DesktopWindow & dw);
// The client area's place and size on the screen become the window's.
void adopt(HWND hwnd);
// The toolkit window was minimised, maximised or restored.
void onStateChanged(HWND hwnd, GdkWindowState state);
// The least client size the program allows, for the window manager.
void tellLeastSize(DesktopWindow & dw, Snapshot const & s);

// ---- Menus (desktop_menus.cpp) -------------------------------------------------

std::string validText(std::string const & text);
int menuBarHeight(DesktopWindow & dw);
void showMenu(DesktopWindow & dw, HMENU menu);

// ---- Icons and the pointer (desktop_pointer.cpp) -------------------------------

void applyPointer();
// The toolkit's client area shows the window's client area stretched to its
// own size (the same size, unless a window manager had its way): a point the
// toolkit reports there (its window's coordinates) is this point of the
// window's client area, and a point of the client area shows there (screen
// coordinates).
POINT clientPoint(DesktopWindow & dw, double x, double y);
POINT shownPoint(DesktopWindow & dw, POINT client);
// Puts the real pointer where the point of the window's client area shows.
void warpTo(DesktopWindow & dw, POINT client);

// ---- Keys and the mouse (desktop_input.cpp) ------------------------------------

gboolean onKey(GtkWidget *, GdkEventKey * event, gpointer data);
gboolean onMotion(GtkWidget *, GdkEventMotion * event, gpointer data);
gboolean onButton(GtkWidget * widget, GdkEventButton * event, gpointer data);
gboolean onScroll(GtkWidget *, GdkEventScroll * event, gpointer data);

// ---- Monitors (desktop_monitor.cpp) --------------------------------------------

// The monitors the program is told of (their areas, work areas and which is
// primary) become the display's, as they are now: a window the program
// maximises, or places by the work area, stays on the screen there is. Taken
// when a window is made, when the window manager changes a window's state
// (the work area matters then) and when the display's monitors change.
void takeMonitors();

// The monitor the toolkit window shows on (the one with the most of it, else
// the nearest); while it shows nowhere, the primary monitor (or the first):
// its area, zero only on a display without monitors, and its refresh rate
// (60 Hz, the common rate, where the display does not say).
struct ShownMonitor {
    GdkRectangle area = {};
    int refreshMillihertz = 60000;
};
ShownMonitor monitorOf(GtkWidget * window);

// ---- Painting (desktop_present.cpp) --------------------------------------------

void onRealized(GtkWidget * widget, gpointer);
gboolean onDraw(GtkWidget * widget, cairo_t * cr, gpointer data);

}  // namespace desktop
}  // namespace win32
}  // namespace platform
