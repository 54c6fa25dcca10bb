// The mouse pointer: its shape, display counter, position and confinement.
#include "windows.h"
#include "platform/testing/windows.h"
#include "win32/desktop_windows.h"
#include "win32/monitor_internals.h"
#include "win32/resource_internals.h"

#include <algorithm>
#include <mutex>

namespace {

// One lock guards every field. The started flag is set only once the arrow has been stored,
// whether by start or by resetPointer.
struct Pointer {
    std::mutex lock;
    bool started = false;
    HCURSOR cursor = nullptr;
    int showCount = 0;
    POINT position = {0, 0};
    bool clipped = false;
    RECT clip = {};
};

// The instance is allocated once and never deleted, so it stays usable from any thread, even while
// static objects are being destroyed.
Pointer & pointer() {
    static Pointer * instance = new Pointer;
    return *instance;
}

// The arrow is the shape until a program sets another; it is loaded on
// first use, outside the pointer's lock.
void start(Pointer & p) {
    // The flag is checked under the lock, then the arrow is loaded with the lock released. Two
    // threads may both load it.
    bool needed;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        needed = !p.started;
    }
    if (!needed) return;
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    std::lock_guard<std::mutex> guard(p.lock);
    // The check is repeated because another thread, or resetPointer, may have set the shape while
    // the lock was free. Only the first store counts.
    if (!p.started) {
        p.started = true;
        p.cursor = arrow;
    }
}

// When the pointer is not clipped, it is bounded by the virtual screen.
RECT bounds(Pointer const & p) { return p.clipped ? p.clip : platform::win32::virtualScreen(); }

// Each axis is clamped to the range from left to right-1. An axis with no width is left alone. For
// example, with r = {0,0,1920,1080}, the point (2000,-5) becomes (1919,0).
POINT confine(POINT pt, RECT const & r) {
    if (r.right > r.left) pt.x = std::min(std::max(pt.x, r.left), r.right - 1);
    if (r.bottom > r.top) pt.y = std::min(std::max(pt.y, r.top), r.bottom - 1);
    return pt;
}

}  // namespace

HCURSOR SetCursor(HCURSOR cursor) {
    Pointer & p = pointer();
    start(p);
    // A null handle is accepted and stored. A non-null handle must be one that iconImage
    // recognises.
    if (cursor && !platform::win32::iconImage(cursor, nullptr)) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return nullptr;
    }
    HCURSOR old;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        old = p.cursor;
        p.cursor = cursor;
    }
    // The desktop hears of a change only when the shape actually differs.
    if (old != cursor) platform::win32::desktop::pointerChanged();
    return old;
}

HCURSOR GetCursor() {
    Pointer & p = pointer();
    start(p);
    std::lock_guard<std::mutex> guard(p.lock);
    return p.cursor;
}

int ShowCursor(BOOL show) {
    Pointer & p = pointer();
    int count;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        // The counter has no bound and may go negative. Starting from 0, FALSE gives -1 and a
        // notification, and a second FALSE gives -2 and none.
        p.showCount += show ? 1 : -1;
        count = p.showCount;
    }
    // Only crossing zero changes what the person sees.
    if (count == 0 || count == -1) platform::win32::desktop::pointerChanged();
    return count;
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Pointer & p = pointer();
    std::lock_guard<std::mutex> guard(p.lock);
    *point = p.position;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    Pointer & p = pointer();
    POINT position;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        // The requested point is confined to the clip or the screen before it is stored and sent
        // to the desktop outside the lock.
        position = p.position = confine({x, y}, bounds(p));
    }
    platform::win32::desktop::movePointer(position);
    return TRUE;
}

namespace {

// A null rect ends clipping. Any other rect is intersected with the virtual screen first. For
// example, the screen {0,0,1920,1080} and the rect {-100,50,500,2000} give {0,50,500,1080}.
BOOL clipCursor(RECT const * rect) {
    Pointer & p = pointer();
    std::lock_guard<std::mutex> guard(p.lock);
    if (!rect) {
        p.clipped = false;
        return TRUE;
    }
    RECT screen = platform::win32::virtualScreen();
    RECT r = {std::max(rect->left, screen.left), std::max(rect->top, screen.top), std::min(rect->right, screen.right),
              std::min(rect->bottom, screen.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) r = *rect;  // off every monitor: kept as asked
    p.clipped = true;
    p.clip = r;
    // The stored position is pulled inside the new clip at once.
    p.position = confine(p.position, r);
    return TRUE;
}

}  // namespace

BOOL ClipCursor(RECT const * rect) {
    BOOL const done = clipCursor(rect);
    // The desktop is notified after the lock is released, whether clipping was set or ended.
    platform::win32::desktop::pointerChanged();
    return done;
}

BOOL GetClipCursor(LPRECT rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Pointer & p = pointer();
    std::lock_guard<std::mutex> guard(p.lock);
    *rect = bounds(p);
    return TRUE;
}

namespace platform {
namespace win32 {

// Unlike SetCursorPos, this stores the point exactly as given, with no confining and no
// notification.
void setPointerPosition(POINT screen) {
    Pointer & p = pointer();
    std::lock_guard<std::mutex> guard(p.lock);
    p.position = screen;
}

// The arrow is loaded before the lock is taken. The old clip rect stays in place but is ignored
// because clipped is false.
void resetPointer() {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    Pointer & p = pointer();
    std::lock_guard<std::mutex> guard(p.lock);
    p.started = true;
    p.cursor = arrow;
    p.showCount = 0;
    p.position = {0, 0};
    p.clipped = false;
}

}  // namespace win32

namespace testing {

CursorState cursorState() {
    Pointer & p = pointer();
    start(p);
    std::lock_guard<std::mutex> guard(p.lock);
    // When there is no clip, an all-zero rect is reported.
    return {p.cursor, p.showCount, p.position, p.clipped, p.clipped ? p.clip : RECT{0, 0, 0, 0}};
}

}  // namespace testing
}  // namespace platform
