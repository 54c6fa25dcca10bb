/*
 * Implements the root of the window tree. It routes mouse and keyboard input, tracks the capture,
 * hover and modal windows, drives timers, and owns the fonts, theme and tooltip. Each routing pass
 * is bracketed by a DataContextRouting guard. Windows reported by window_gone events are kept in
 * departedWindows until the outermost pass ends, and the walks check departed() before touching a
 * window again. Timer starts and stops are queued and applied by updateTimerQueue() around each
 * update(). Input goes to the front of the modal stack, or to the context itself when the stack is
 * empty.
 */
#include "engine/gui/DataContext.h"

#include "engine/gui/Font.h"
#include "engine/gui/RenderContext.h"
#include "engine/gui/Theme.h"
#include "engine/gui/Timer.h"
#include "engine/gui/TTFont.h"
#include "engine/gui/widgets/ToolTip.h"
#include "engine/lua/LuaHeaders.h"
#include "engine/lua/LuaRecord.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace gui {

namespace {

bool sameTimer(std::weak_ptr<Timer> const & a, std::weak_ptr<Timer> const & b) {
    // Neither pointer orders before the other by owner, so both share one control block. This
    // still holds after the timer dies, when lock() would give null for both.
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

// Marks the time an event is routed: windows that go away meanwhile are
// remembered, so nothing of them is touched again and none of them is kept
// as capture or hover window.
class DataContextRouting {
public:
    // event: the event now routed, or null to keep the one routed already.
    DataContextRouting(DataContext & dc_, Event * event) : dc(dc_), previous(dc_.routedEvent) {
        // Only the outermost guard clears the departed list, on entry and on exit, so nested
        // passes still see windows that went away earlier in the same outer pass.
        if (dc.routingDepth++ == 0) dc.departedWindows.clear();
        if (event) dc.routedEvent = event;
    }
    ~DataContextRouting() {
        dc.routedEvent = previous;
        if (--dc.routingDepth == 0) dc.departedWindows.clear();
    }

private:
    DataContext & dc;
    Event * previous;
};

DataContext::DataContext(Rect const & r, RenderContext & rc)
    : Window(nullptr, true),
      tooltipSlot(std::make_unique<ToolTipSlot>()),
      captureWindow(nullptr),
      hoverWindow(nullptr),
      renderContext(&rc),
      timersPaused(false),
      clock(0),
      routedEvent(nullptr),
      routingDepth(0) {
    setRect(r);
}

DataContext::~DataContext() {
    ttFonts.clear();
    for (auto & font : fonts) font.reset();
    activeTimers.clear();
    timerRequests.clear();
    modalWindows.clear();
    tooltipSlot.reset();
    theme.reset();
}

// ---------------------------------------------------------------- routing

Window * DataContext::activeRoot() { return modalWindows.empty() ? this : modalWindows.front(); }

bool DataContext::departed(Window * w) const {
    return w && std::find(departedWindows.begin(), departedWindows.end(), w) != departedWindows.end();
}

void DataContext::processMouse(Point const & point, int buttons) {
    resumeTimers();  // input means the focus is back
    if (!visible()) return;

    // The capturing window gets the raw sample first. If it handles the sample and survives,
    // capture passes to the target it left. Capture ends, and hover clears, when that target is
    // null or has departed.
    if (captureWindow) {
        Event event = Event::mouseSample(point, buttons, captureWindow);
        DataContextRouting routing(*this, &event);
        Window * const capture = captureWindow;
        if (capture->onEvent(event) && !departed(capture)) {
            captureWindow = departed(event.target) ? nullptr : event.target;
            if (!captureWindow) hoverWindow = nullptr;
        }
    }

    {
        // The hover event starts with the old hover window as target, and findWindowAt overwrites
        // it with the deepest hit window. Only a change sends a leave to the old window and then
        // an enter to the new one, each bubbling up through the parents. When nothing under the
        // active root is hit, hoverWindow is left as it was.
        Event event = Event::hoverChange(point, false, hoverWindow);
        DataContextRouting routing(*this, &event);
        if (findWindowAt(activeRoot(), event) && event.target != hoverWindow) {
            if (hoverWindow) sendEventUp(hoverWindow, event);
            hoverWindow = departed(event.target) ? nullptr : event.target;
            if (hoverWindow) {
                event.entered = true;
                sendEventUp(hoverWindow, event);
            }
        }
    }

    // While a window holds capture, the rest of the tree does not see the sample.
    if (captureWindow) return;
    Event event = Event::mouseSample(point, buttons, nullptr);
    DataContextRouting routing(*this, &event);
    dispatchMouseEvent(activeRoot(), event);
}

void DataContext::processKeyboard(int key, int) {
    resumeTimers();  // input means the focus is back
    if (!visible()) return;
    Event event = Event::keyDown(key);
    DataContextRouting routing(*this, &event);
    dispatchKeyEvent(activeRoot(), event);
}

void DataContext::keyPressed(int key, wchar_t character) {
    resumeTimers();  // input means the focus is back
    if (!visible()) return;
    Event event = Event::characterTyped(key, character);
    DataContextRouting routing(*this, &event);
    dispatchKeyEvent(activeRoot(), event);
}

bool DataContext::findWindowAt(Window * w, Event & event) {
    // A missed window hides all its children. The first visible child in childWindows order that
    // is hit wins; otherwise the window itself becomes the target.
    if (!w->mouseHits(event.point)) return false;
    for (Window * child : w->childWindows())
        if (child->visible() && findWindowAt(child, event)) return true;
    event.target = w;
    return true;
}

bool DataContext::sendEventUp(Window * w, Event & event) {
    // The guard keeps the departed list in place across handlers even when this is called outside
    // a routing pass.
    DataContextRouting routing(*this, nullptr);
    while (w) {
        // Climbing stops at the first window that handles the event, or as soon as the window or
        // its parent has departed, so nothing past a departed window is read.
        if (w->onEvent(event)) return true;
        if (departed(w)) return false;
        Window * const up = w->parent();
        if (departed(up)) return false;
        w = up;
    }
    return false;
}

bool DataContext::dispatchMouseEvent(Window * w, Event & event) {
    if (!w->visible()) return false;
    // Each window sees the event before its children. A handled event moves capture to the target
    // the handler left, unless that target has departed.
    bool const handled = w->onEvent(event);
    if (handled) captureWindow = departed(event.target) ? nullptr : event.target;
    if (departed(w)) return handled;
    // The children as they are now: handlers may add, remove or destroy
    // windows while the walk goes on.
    std::vector<Window *> const children(w->childWindows().begin(), w->childWindows().end());
    for (Window * child : children) {
        if (departed(child)) continue;
        // Each child starts with no target, so the target from earlier is not taken as one the
        // child set. If the child sets none, the earlier target comes back unless it has departed.
        Window * const remembered = event.target;
        event.target = nullptr;
        bool const result = dispatchMouseEvent(child, event);
        if (!event.target && !departed(remembered)) event.target = remembered;
        // The first child that handles the event ends the walk; otherwise the parent's own result
        // is returned.
        if (result) return true;
    }
    return handled;
}

bool DataContext::dispatchKeyEvent(Window * w, Event & event) {
    if (!w->visible()) return false;
    // Keys go depth-first, parent before children, and stop at the first window that handles them
    // or at a departed one.
    if (w->onEvent(event)) return true;
    if (departed(w)) return false;
    std::vector<Window *> const children(w->childWindows().begin(), w->childWindows().end());
    for (Window * child : children) {
        if (departed(child)) continue;
        if (dispatchKeyEvent(child, event)) return true;
    }
    return false;
}

bool DataContext::onEvent(Event & event) {
    // Only window_gone is handled here; every other event is reported as unhandled.
    if (event.type != Event::window_gone) return false;
    Window * const gone = event.window;
    // A gone event that names no window is swallowed without any bookkeeping.
    if (!gone) return true;
    DataContextRouting routing(*this, nullptr);
    // Only what the departing window is or holds lets go of it.
    auto leaving = [gone](Window * w) { return w && (w == gone || gone->hasChild(w)); };
    // The target of the event being routed is cleared when it is the departing window or one of
    // its children, so the walks above do not go on with it.
    if (routedEvent && leaving(routedEvent->target)) routedEvent->target = nullptr;
    if (leaving(captureWindow)) captureWindow = nullptr;
    // Every stack entry equal to the departing window is removed, whereas removeModal erases only
    // the first.
    modalWindows.remove(gone);
    if (leaving(hoverWindow)) {
        Window * const hovered = hoverWindow;
        hoverWindow = nullptr;
        // The departing window is still whole while it is told; what goes
        // away meanwhile is not climbed through.
        Event leave = Event::hoverChange(hovered->rect().position(), false, hovered);
        sendEventUp(hovered, leave);
    }
    // The window is recorded last, so the leave sent above still reaches it and its parents.
    departedWindows.push_back(gone);
    return true;
}

// ---------------------------------------------------------------- modal stack

void DataContext::pushModal(Window * window) {
    // The newest modal window goes to the front, which is where activeRoot() sends input; a null
    // window is ignored.
    if (window) modalWindows.push_front(window);
}

void DataContext::popModal() {
    // Popping an empty stack does nothing.
    if (!modalWindows.empty()) modalWindows.pop_front();
}

void DataContext::removeModal(Window * window) {
    auto it = std::find(modalWindows.begin(), modalWindows.end(), window);
    if (it != modalWindows.end()) modalWindows.erase(it);
}

// ---------------------------------------------------------------- visibility and focus

void DataContext::setVisible(bool visible) {
    // Showing and hiding both reset capture and hover; hiding also takes the tooltip from its
    // owner.
    captureWindow = nullptr;
    hoverWindow = nullptr;
    if (!visible) tooltipSlot->giveOwnership(nullptr);
    Window::setVisible(visible);
}

void DataContext::onLostFocus() {
    // Timers keep their state: a widget waiting for its timer still gets it
    // once input comes back.
    timersPaused = true;
    tooltipSlot->giveOwnership(nullptr);
    captureWindow = nullptr;
    hoverWindow = nullptr;
}

void DataContext::draw(RenderContext & rc) {
    if (!visible()) return;
    // The tooltip is drawn after the whole window tree.
    Window::draw(rc);
    tooltipSlot->draw(rc);
}

// ---------------------------------------------------------------- timers

bool DataContext::isActive(std::weak_ptr<Timer> const & timer) const {
    // Pending requests are checked newest first, so the latest queued start or stop decides before
    // the active set is consulted.
    for (auto it = timerRequests.rbegin(); it != timerRequests.rend(); ++it)
        if (sameTimer(it->timer, timer)) return it->start;
    // The active set is keyed by raw pointer. The stored weak pointer must still be alive and own
    // this very timer, so a new timer at a dead one's address does not count.
    auto const entry = activeTimers.find(timer.lock().get());
    return entry != activeTimers.end() && !entry->second.expired() && sameTimer(entry->second, timer);
}

void DataContext::startTimer(std::shared_ptr<Timer> & timer, bool restart) {
    if (!timer) return;
    // The restart happens even when the timer is already active or queued; only the start request
    // is skipped then.
    if (restart) timer->restart();
    if (isActive(timer)) return;
    timerRequests.push_back(TimerRequest{true, timer});
}

void DataContext::stopTimer(std::shared_ptr<Timer> & timer) {
    if (!timer) return;
    // Stops are always queued; applying a stop for a timer that is not active finds nothing to
    // erase.
    timerRequests.push_back(TimerRequest{false, timer});
}

void DataContext::updateTimerQueue() {
    while (!timerRequests.empty()) {
        TimerRequest const request = timerRequests.front();
        timerRequests.pop_front();
        if (request.start) {
            // A start for a timer that has died in the meantime is dropped, and a repeated start
            // overwrites the same entry.
            if (std::shared_ptr<Timer> timer = request.timer.lock()) activeTimers[timer.get()] = request.timer;
            continue;
        }
        // A stop names its own timer: a timer that took over the address of
        // a dead one is not stopped by the dead one's removal.
        for (auto it = activeTimers.begin(); it != activeTimers.end(); ++it) {
            if (sameTimer(it->second, request.timer)) {
                activeTimers.erase(it);
                break;
            }
        }
    }
}

void DataContext::update(int milliseconds) {
    // The clock advances on every call, even while the timers are paused.
    clock += milliseconds;
    // Requests queued since the last update are applied before the timers advance, and those
    // queued by timer events are applied afterwards, so activeTimers never changes during the
    // loop.
    updateTimerQueue();
    if (!timersPaused) {
        for (auto & entry : activeTimers) {
            Timer * const timer = entry.second.lock().get();
            if (timer) {
                timer->advance(milliseconds);
                // A timer fires its pending events one at a time until none are left or fireEvent
                // returns false.
                while (timer->getPendingEvents() > 0)
                    if (!timer->fireEvent()) break;
            }
            // A timer that died, even during its own events, is queued for removal rather than
            // erased in the middle of the loop.
            if (entry.second.expired()) timerRequests.push_back(TimerRequest{false, entry.second});
        }
    }
    updateTimerQueue();
}

// ---------------------------------------------------------------- sound and coordinates

void DataContext::playSound(CResourceId const & id) { notify(id); }

namespace {

// Each product truncated toward zero.
Point scaled(Point const & p, float fx, float fy) {
    // For example, (3, 5) with factor 1.5 gives (4, 7), since 4.5 and 7.5 are truncated.
    return Point(static_cast<int>(static_cast<float>(p.x) * fx), static_cast<int>(static_cast<float>(p.y) * fy));
}

Rect scaled(Rect const & r, float fx, float fy) {
    // Size is scaled on its own, so the far edge may truncate differently from the scaled position
    // plus the scaled size.
    return Rect(scaled(r.position(), fx, fy), scaled(r.size(), fx, fy));
}

}  // namespace

Point DataContext::logicalToPhysical(Point const & p) const {
    return scaled(p, renderContext->logicalToPhysicalX(), renderContext->logicalToPhysicalY());
}

Rect DataContext::logicalToPhysical(Rect const & r) const {
    return scaled(r, renderContext->logicalToPhysicalX(), renderContext->logicalToPhysicalY());
}

Point DataContext::physicalToLogical(Point const & p) const {
    return scaled(p, renderContext->physicalToLogicalX(), renderContext->physicalToLogicalY());
}

Rect DataContext::physicalToLogical(Rect const & r) const {
    return scaled(r, renderContext->physicalToLogicalX(), renderContext->physicalToLogicalY());
}

// ---------------------------------------------------------------- fonts and theme

TTFont * DataContext::getTTFont(int fontId) const {
    auto const it = ttFonts.find(fontId);
    return it == ttFonts.end() ? nullptr : it->second.get();
}

Font * DataContext::getFont(font_id slot) const {
    // A slot outside 0 to font_slots - 1 gives null here, whereas setFont throws for it.
    if (slot < 0 || slot >= font_slots) return nullptr;
    return fonts[slot].get();
}

void DataContext::setFont(int slot, std::unique_ptr<Font> font) {
    if (slot < 0 || slot >= font_slots)
        throw std::out_of_range("gui::DataContext::setFont: no font slot " + std::to_string(slot));
    // The font previously in the slot is released by the assignment, and a null font empties the
    // slot.
    fonts[slot] = std::move(font);
}

void DataContext::setTheme(std::shared_ptr<Theme> fresh) {
    theme = std::move(fresh);
    tooltipSlot->giveOwnership(nullptr);

    D3DVIEWPORT9 vp{};
    renderContext->getDevice().GetViewport(&vp);
    Rect const & logical = renderContext->viewport();
    float const qx = static_cast<float>(vp.Width) / static_cast<float>(logical.w);
    float const qy = static_cast<float>(vp.Height) / static_cast<float>(logical.h);
    // The smaller of the two viewport-to-logical ratios is rounded up to a tenth. For example,
    // 1920x1080 over 1280x720 gives 1.5, and a ratio of 1.43 also becomes 1.5.
    float const scale = std::ceil(10.0f * std::min(qx, qy)) * 0.1f;

    // Text queued with the old fonts keeps them alive until it is drawn.
    ttFonts.clear();
    // Without a theme the truetype map stays empty, so getTTFont returns null for every id.
    if (!theme) return;
    for (auto const & entry : theme->ttFonts) {
        if (ttFonts.count(entry.first)) continue;  // the first font of an id stays
        int const height = calc_font_height(entry.second.logical_height, scale);
        ttFonts[entry.first] = std::make_shared<TTFont>(renderContext->getDevice(), entry.second, -height,
                                                        calc_logical_pixel_factor());
    }
}

void DataContext::loadFromLua(luabind::object & table, RenderContext & rc) {
    // The theme is converted first, so a bad one changes nothing.
    lua_record::requireTable(table, "the script's result");
    auto fresh =
        std::make_shared<Theme>(lua_record::as<Theme>(lua_record::field(table, "theme"), "field `theme'", "a Theme"));
    luabind::object const messages = lua_record::field(table, "fontMessages");
    // fontMessages is optional: any value that is not userdata leaves the messages slot unchanged.
    if (luabind::type(messages) == LUA_TUSERDATA) {
        // Anything but a font factory leaves the slot as it is.
        if (auto factory = luabind::object_cast_nothrow<FontFactory *>(messages))
            if (*factory) setFont(font_messages, (*factory)->createFont(rc));
    }
    // The new messages font is already in its slot when the theme and the truetype fonts switch.
    setTheme(std::move(fresh));
}

void DataContext::onLostDevice() {
    // Only the truetype fonts are told of the device loss and reset; the font slots are not
    // touched here.
    for (auto & entry : ttFonts) entry.second->onLostDevice();
}

void DataContext::onResetDevice() {
    for (auto & entry : ttFonts) entry.second->onResetDevice();
}

// ---------------------------------------------------------------- modal window

ModalWindow::ModalWindow(DataContext & dc, Window * parent) : Window(parent, true), dataContext(&dc) {
    // A new modal window covers the whole context and goes on top of the modal stack at once.
    setGlobalRect(dc.rect());
    dc.pushModal(this);
}

ModalWindow::~ModalWindow() {
    // The base setVisible is called directly, so the stack is not changed a second time while the
    // window is destroyed.
    if (visible()) dataContext->removeModal(this);
    Window::setVisible(false);
}

void ModalWindow::setVisible(bool visible) {
    // A repeated show or hide changes nothing, so a window shown twice is not pushed twice.
    if (visible == this->visible()) return;
    if (visible)
        dataContext->pushModal(this);
    else
        dataContext->removeModal(this);
    Window::setVisible(visible);
}

}  // namespace gui
