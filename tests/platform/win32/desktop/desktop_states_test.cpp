// A game's window walked through its states as a player would: maximised,
// minimised and full screen over the window's own size and place, by the
// window manager's buttons, Alt+Enter (also twice at once), the device
// dialog, and moving and resizing the frame. After every step the window, the
// device and the pointer must agree with where the sequence should have left
// them. Without a window manager the test plays its part.
#include "desktop_app.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <random>
#include <sstream>
#include <thread>

namespace desktoptest {
namespace {

enum class Act {
    Maximise,
    Unmaximise,
    Minimise,
    Restore,
    AltEnter,
    AltEnterTwice,
    AltEnterTwenty,  // 50 ms apart; only where a test asks for it
    MaximiseInFullScreen,  // by the window manager, as a late answer would; only where a test asks for it
    AltEnterTwiceAnsweredLate,  // the window manager's answers held back a second; only where a test asks for it
    DialogMode,
    DialogCancel,
    DialogWindowed,  // a full-screen mode chosen, then Windowed, then OK
    Resize,
    Move
};

char const * nameOf(Act a) {
    switch (a) {
    case Act::Maximise: return "maximise";
    case Act::Unmaximise: return "unmaximise";
    case Act::Minimise: return "minimise";
    case Act::Restore: return "restore";
    case Act::AltEnter: return "Alt+Enter";
    case Act::AltEnterTwice: return "Alt+Enter twice";
    case Act::AltEnterTwenty: return "Alt+Enter twenty times";
    case Act::MaximiseInFullScreen: return "maximised by the window manager in full screen";
    case Act::AltEnterTwiceAnsweredLate: return "Alt+Enter twice, answered late";
    case Act::DialogMode: return "a mode in the device dialog";
    case Act::DialogCancel: return "the device dialog cancelled";
    case Act::DialogWindowed: return "a full-screen mode, then windowed, in the device dialog";
    case Act::Resize: return "resize";
    case Act::Move: return "move";
    }
    return "?";
}

struct Mode {
    UINT width, height;
    D3DFORMAT format;
    wchar_t const * formatName;
};

// The full-screen modes the device dialog steps through: two smaller than the
// screen (one of them 16-bit) and the screen's own, which the window manager
// shows full screen itself.
std::vector<Mode> modesOn(Display * display) {
    auto const w = static_cast<UINT>(DisplayWidth(display, DefaultScreen(display)));
    auto const h = static_cast<UINT>(DisplayHeight(display, DefaultScreen(display)));
    return {{640, 480, D3DFMT_R5G6B5, L"D3DFMT_R5G6B5"},
            {800, 600, D3DFMT_X8R8G8B8, L"D3DFMT_X8R8G8B8"},
            {w, h, D3DFMT_X8R8G8B8, L"D3DFMT_X8R8G8B8"}};
}

bool sameRect(RECT const & a, RECT const & b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string rectOf(RECT const & r) {
    std::ostringstream text;
    text << " " << r.right - r.left << "x" << r.bottom - r.top << " at " << r.left << "," << r.top;
    return text.str();
}

// Where a sequence should have left the window: states over its own record.
struct Model {
    SIZE own = {};    // client size
    POINT ownAt = {}; // the top-level window's place on the screen
    bool maximised = false;
    bool minimised = false;
    bool fullscreen = false;
    size_t mode = 2;  // Alt+Enter's full-screen mode
};

enum class Start { Normal, Maximised, Fullscreen };

bool isAt(Model const & m, Start s) {
    if (m.minimised) return false;
    switch (s) {
    case Start::Normal: return !m.fullscreen && !m.maximised;
    case Start::Maximised: return !m.fullscreen && m.maximised;
    case Start::Fullscreen: return m.fullscreen && !m.maximised;
    }
    return true;
}

// The next step towards the start: the states are left from the top down,
// and entered from the bottom up.
Act towards(Model const & m, Start s) {
    if (m.minimised) return Act::Restore;
    if (m.fullscreen && (s != Start::Fullscreen || m.maximised)) return Act::AltEnter;
    if (m.maximised != (s == Start::Maximised)) return m.maximised ? Act::Unmaximise : Act::Maximise;
    return Act::AltEnter;
}

class Walker;

// The own sizes and places resizes and moves go through in turn.
SIZE const kOwnSizes[] = {{640, 480}, {720, 540}};
POINT const kOwnPlaces[] = {{60, 50}, {180, 120}};

class WindowStates : public DesktopWindow {
protected:
    void SetUp() override {
        DesktopWindow::SetUp();
        if (HasFatalFailure()) return;
        t::clearResources();
        r::addAccelerators(113, {{FVIRTKEY | FALT, VK_RETURN, kToggleFullscreen}});
        r::addMenu(141, {{"&File", 0, 0, {{"E&xit", 40001, 0, {}}}}});
        r::addDialog(144, deviceSettingsTemplate());
        t::resetMessageBoxes();
        wm_ = windowManagerRunning();
        modes_ = modesOn(display_);
    }

    // Plays the sequences on one running game; false and a description of
    // the first step whose outcome broke a rule.
    bool walk(std::vector<std::vector<Act>> const & sequences, std::vector<Start> const & starts,
              std::string * failure, size_t mode = 2);

    std::vector<Act> available(Model const & m) const {
        if (m.minimised) return {Act::Restore};
        if (m.fullscreen)
            return {Act::AltEnter,   Act::AltEnterTwice, Act::Minimise,
                    Act::DialogMode, Act::DialogCancel,  Act::DialogWindowed};
        if (m.maximised)
            return {Act::Unmaximise, Act::Minimise,     Act::AltEnter,      Act::AltEnterTwice,
                    Act::DialogMode, Act::DialogCancel, Act::DialogWindowed};
        return {Act::Maximise,     Act::Minimise,       Act::AltEnter, Act::AltEnterTwice, Act::DialogMode,
                Act::DialogCancel, Act::DialogWindowed, Act::Resize,   Act::Move};
    }

    // Every ordered pair of actions from each start. Each pair is taken,
    // where one can be, from where the one before left the window, choosing
    // the one that leaves it where most of those still to come start: few
    // steps go to the starts.
    std::vector<std::vector<Act>> everyPair(std::vector<Start> * starts) {
        struct Pair {
            Start start;
            std::vector<Act> acts;
        };
        std::vector<Pair> left;
        for (Start s : {Start::Normal, Start::Maximised, Start::Fullscreen}) {
            Model m;
            m.maximised = s == Start::Maximised;
            m.fullscreen = s == Start::Fullscreen;
            for (Act first : available(m)) {
                Model after = m;
                play(after, {first});
                for (Act second : available(after)) left.push_back({s, {first, second}});
            }
        }
        std::vector<std::vector<Act>> pairs;
        Model at;
        while (!left.empty()) {
            size_t pick = 0;
            long most = -1;
            for (size_t i = 0; i < left.size(); ++i) {
                if (!isAt(at, left[i].start)) continue;
                Model after = at;
                play(after, left[i].acts);
                after.minimised = false;  // the restore on the way to the next
                long startingThere = 0;
                for (size_t j = 0; j < left.size(); ++j) startingThere += j != i && isAt(after, left[j].start);
                if (startingThere > most) {
                    most = startingThere;
                    pick = i;
                }
            }
            while (!isAt(at, left[pick].start)) play(at, {towards(at, left[pick].start)});
            play(at, left[pick].acts);
            pairs.push_back(left[pick].acts);
            starts->push_back(left[pick].start);
            left.erase(left.begin() + static_cast<long>(pick));
        }
        return pairs;
    }

    void play(Model & m, std::vector<Act> const & acts) const {
        std::vector<SIZE> ignored;
        for (Act a : acts) apply(m, a, &ignored);
    }

    std::vector<std::vector<Act>> randomWalks(unsigned seed, int count, int length, std::vector<Start> * starts) {
        std::mt19937 random(seed);
        std::vector<std::vector<Act>> walks;
        for (int i = 0; i < count; ++i) {
            Model m;
            std::vector<Act> walk;
            for (int j = 0; j < length; ++j) {
                std::vector<Act> const can = available(m);
                Act const a = can[random() % can.size()];
                play(m, {a});
                walk.push_back(a);
            }
            walks.push_back(walk);
            starts->push_back(Start::Normal);
        }
        return walks;
    }

    // The model after the action, and the back-buffer sizes of the device's
    // resets it brings, in order.
    void apply(Model & m, Act a, std::vector<SIZE> * resets) const {
        SIZE const windowed = m.maximised ? maxSize_ : m.own;
        SIZE const mode = sizeOf(m.mode);
        switch (a) {
        case Act::Maximise:
            m.maximised = true;
            resets->push_back(maxSize_);
            break;
        case Act::Unmaximise:
            m.maximised = false;
            resets->push_back(m.own);
            break;
        case Act::MaximiseInFullScreen: break;  // no state of the game's window
        case Act::Minimise: m.minimised = true; break;
        case Act::Restore: m.minimised = false; break;
        case Act::AltEnter:
            resets->push_back(m.fullscreen ? windowed : mode);
            m.fullscreen = !m.fullscreen;
            break;
        case Act::AltEnterTwice:
        case Act::AltEnterTwiceAnsweredLate:
        case Act::AltEnterTwenty:
            for (int i = 0; i < (a == Act::AltEnterTwenty ? 20 : 2); ++i)
                resets->push_back((m.fullscreen != (i % 2 == 1)) ? windowed : mode);
            break;
        case Act::DialogMode:
            if (m.fullscreen) resets->push_back(windowed);
            m.mode = (m.mode + 1) % modes_.size();
            m.fullscreen = true;
            resets->push_back(sizeOf(m.mode));
            break;
        case Act::DialogCancel:
            if (m.fullscreen) {
                resets->push_back(windowed);
                resets->push_back(mode);
            }
            break;
        case Act::DialogWindowed:
            // Full screen is left for the dialog; the new device is the
            // window's, at its own size and place. The mode touched stays the
            // one full screen takes.
            if (m.fullscreen) resets->push_back(windowed);
            m.mode = (m.mode + 1) % modes_.size();
            m.fullscreen = false;
            resets->push_back(windowed);
            break;
        case Act::Resize:
            m.own = sameSize(m.own, kOwnSizes[0]) ? kOwnSizes[1] : kOwnSizes[0];
            resets->push_back(m.own);
            break;
        case Act::Move:
            m.ownAt = m.ownAt.x == kOwnPlaces[0].x && m.ownAt.y == kOwnPlaces[0].y ? kOwnPlaces[1] : kOwnPlaces[0];
            break;
        }
    }

    // The screen's work area: the window manager's (_NET_WORKAREA, for the
    // desktop shown), or the whole screen where none says.
    RECT screenWorkArea() {
        RECT area = {0, 0, DisplayWidth(display_, DefaultScreen(display_)),
                     DisplayHeight(display_, DefaultScreen(display_))};
        std::vector<long> const current = rootCardinals("_NET_CURRENT_DESKTOP");
        size_t const desktop = current.empty() ? 0 : static_cast<size_t>(current[0]);
        std::vector<long> const areas = rootCardinals("_NET_WORKAREA");
        if (areas.size() >= 4 * (desktop + 1)) {
            long const * a = &areas[4 * desktop];
            area = {static_cast<LONG>(a[0]), static_cast<LONG>(a[1]), static_cast<LONG>(a[0] + a[2]),
                    static_cast<LONG>(a[1] + a[3])};
        }
        return area;
    }

    std::vector<long> rootCardinals(char const * name) { return cardinals(DefaultRootWindow(display_), name); }

    std::vector<long> cardinals(::Window w, char const * name) {
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char * data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(display_, w, XInternAtom(display_, name, False), 0, 64, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) == Success &&
            data && format == 32)
            values.assign(reinterpret_cast<long const *>(data), reinterpret_cast<long const *>(data) + count);
        if (data) XFree(data);
        return values;
    }

    // The work area the game's window is given by the layer, as a program
    // asks for it.
    static RECT layerWorkArea(HWND hwnd) {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
        return info.rcWork;
    }

    // The top-level window on the screen: the menu bar over the client area.
    RECT topLevelOnScreen() {
        XWindowAttributes a{};
        XGetWindowAttributes(display_, topLevel(), &a);
        POINT const at = rootPosition(topLevel());
        return {at.x, at.y, at.x + a.width, at.y + a.height};
    }

    // The rectangle the window's frame covers on the screen: the top-level
    // window with the decoration a window manager draws round it.
    RECT frameOnScreen() {
        RECT frame = topLevelOnScreen();
        std::vector<long> const extents = cardinals(topLevel(), "_NET_FRAME_EXTENTS");  // left, right, top, bottom
        if (extents.size() == 4) {
            frame.left -= static_cast<LONG>(extents[0]);
            frame.right += static_cast<LONG>(extents[1]);
            frame.top -= static_cast<LONG>(extents[2]);
            frame.bottom += static_cast<LONG>(extents[3]);
        }
        return frame;
    }

    SIZE sizeOf(size_t mode) const {
        return {static_cast<LONG>(modes_[mode].width), static_cast<LONG>(modes_[mode].height)};
    }

    // Walks limited by the environment where set (DESKTOP_STATE_WALKS).
    static int walksWanted(int fallback) {
        char const * text = std::getenv("DESKTOP_STATE_WALKS");
        return text && *text ? std::max(0, std::atoi(text)) : fallback;
    }

    bool wm_ = false;
    std::vector<Mode> modes_;
    SIZE maxSize_ = {};

    friend class Walker;
};

// Plays the steps from the game's own message loop, one check at a time, so
// that what the window manager and the device do comes between them as it
// would for a player.
class Walker {
public:
    Walker(WindowStates & test, DesktopApp & app) : test_(test), app_(app), display_(test.display_) {}

    enum class Phase { Idle, Acting, Waiting, Quiet, Done };

    std::vector<std::vector<Act>> sequences;
    std::vector<Start> starts;
    std::string failure;
    size_t stepsTaken = 0;
    size_t mode = 2;  // the full-screen mode at the start

    void tick() {
        if (phase_ == Phase::Done) return;
        auto const now = std::chrono::steady_clock::now();
        switch (phase_) {
        case Phase::Idle: begin(); break;
        case Phase::Acting: act(now); break;
        case Phase::Waiting: wait(now); break;
        case Phase::Quiet: quiet(now); break;
        case Phase::Done: break;
        }
    }

    bool done() const { return phase_ == Phase::Done; }

private:
    using Clock = std::chrono::steady_clock;

    void finish(std::string const & why) {
        t::desktop::holdStateAnswers(false);
        if (!why.empty() && failure.empty()) {
            std::ostringstream text;
            text << why << "\n  sequence " << sequence_ + 1 << " of " << sequences.size() << ":";
            if (sequence_ < sequences.size())
                for (Act a : sequences[sequence_]) text << " [" << nameOf(a) << "]";
            text << "\n  steps so far (the last is the failing one):";
            size_t const from = history_.size() > 12 ? history_.size() - 12 : 0;
            for (size_t i = from; i < history_.size(); ++i) text << " [" << history_[i] << "]";
            text << "\n  resets since the step:" << sizesOf(resetsSince()) << ", expected" << sizesOf(expected_);
            text << "\n  WM_SIZE since the step:";
            for (size_t i = sizesBefore_; i < app_.sizes.size(); ++i) {
                Message const & m = app_.sizes[i];
                char const * kinds[] = {"restored", "minimised", "maximised"};
                text << " " << (m.wParam < 3 ? kinds[m.wParam] : "?") << " " << LOWORD(m.lParam) << "x"
                     << HIWORD(m.lParam);
            }
            failure = text.str();
        }
        phase_ = Phase::Done;
        PostMessage(app_.hWnd, WM_CLOSE, 0, 0);
    }

    // The next step: on the way to the sequence's start, or the sequence's own.
    void begin() {
        if (!started_) {
            started_ = true;
            model_.own = kOwnSizes[0];
            model_.ownAt = test_.rootPosition(test_.topLevel());
            model_.mode = mode;
        }
        while (sequence_ < sequences.size()) {
            std::vector<Act> const & s = sequences[sequence_];
            if (inSequence_ == 0 && !atStart()) {
                start(towardsStart());
                return;
            }
            if (inSequence_ < s.size()) {
                Act const next = s[inSequence_++];
                std::vector<Act> const can = test_.available(model_);
                // Taken where Alt+Enter is.
                bool const asAltEnter = next == Act::AltEnterTwenty || next == Act::MaximiseInFullScreen ||
                                        next == Act::AltEnterTwiceAnsweredLate;
                Act const kind = asAltEnter ? Act::AltEnter : next;
                if (std::find(can.begin(), can.end(), kind) == can.end())
                    return finish(std::string("the walk cannot ") + nameOf(next) + " from where it is");
                start(next);
                return;
            }
            ++sequence_;
            inSequence_ = 0;
        }
        finish("");
    }

    bool atStart() const { return isAt(model_, starts[sequence_]); }
    Act towardsStart() const { return towards(model_, starts[sequence_]); }

    void start(Act a) {
        act_ = a;
        history_.push_back(nameOf(a));
        ++stepsTaken;
        resetsBefore_ = app_.restoredAt.size();
        sizesBefore_ = app_.sizes.size();
        expected_.clear();
        reaims_ = 0;
        lateAnswers_ = 0;
        resetsSeen_ = 0;
        if (a == Act::Maximise && test_.maxSize_.cx == 0 && !test_.wm_) {
            // Without a window manager the test maximises the window to the work area.
            RECT const work = test_.screenWorkArea();
            test_.maxSize_ = {work.right - work.left, work.bottom - work.top - menuBar()};
        }
        test_.apply(model_, a, &expected_);
        phase_ = Phase::Acting;
        actPart_ = 0;
        since_ = Clock::now();
    }

    int menuBar() {
        XWindowAttributes top{}, client{};
        XGetWindowAttributes(display_, test_.topLevel(), &top);
        XGetWindowAttributes(display_, test_.client_, &client);
        return top.height - client.height;
    }

    // Keys reach the window that has the focus: the pointer is put over the
    // window (without a window manager the focus follows it) and the window
    // manager's focus is awaited. The point is near the client area's corner,
    // inside it whichever state it is about to be in.
    bool readyForKeys() {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display_, test_.client_, &a) || a.map_state != IsViewable) return false;
        test_.moveTo(std::min(a.width, 200) / 2, std::min(a.height, 200) / 2);
        return test_.focused();
    }

    // Each press goes with its release in one request, so that a loaded
    // machine cannot hold the key down long enough to repeat.
    void altEnters(int times, int apart) {
        test_.key(XK_Alt_L, true);
        KeyCode const enter = XKeysymToKeycode(display_, XK_Return);
        for (int i = 0; i < times; ++i) {
            if (i) std::this_thread::sleep_for(std::chrono::milliseconds(apart));
            XTestFakeKeyEvent(display_, enter, True, CurrentTime);
            XTestFakeKeyEvent(display_, enter, False, CurrentTime);
            XFlush(display_);
        }
        test_.key(XK_Alt_L, false);
    }

    void sendState(bool add, char const * first, char const * second) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = test_.topLevel();
        event.xclient.message_type = XInternAtom(display_, "_NET_WM_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = add ? 1 : 0;
        event.xclient.data.l[1] = static_cast<long>(XInternAtom(display_, first, False));
        event.xclient.data.l[2] = second ? static_cast<long>(XInternAtom(display_, second, False)) : 0;
        event.xclient.data.l[3] = 2;
        XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(display_);
    }

    void setStateProperty(bool maximised) {
        Atom const state = XInternAtom(display_, "_NET_WM_STATE", False);
        Atom const both[2] = {XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                              XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
        XChangeProperty(display_, test_.topLevel(), state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char const *>(both), maximised ? 2 : 0);
        XFlush(display_);
    }

    // The device dialog, as the person answers it for the step.
    void dialog(Act a) {
        if (a == Act::DialogCancel) {
            t::scriptDialog([](t::DialogUser & user) { user.cancel(); });
        } else {
            Mode const m = test_.modes_[model_.mode];
            std::wstring const resolution = std::to_wstring(m.width) + L" by " + std::to_wstring(m.height);
            std::wstring const format = m.formatName;
            bool const windowed = a == Act::DialogWindowed;
            t::scriptDialog([format, resolution, windowed](t::DialogUser & user) {
                user.click(IDC_FULLSCREEN);
                user.select(IDC_ADAPTERFORMAT_COMBO, format);
                user.select(IDC_RESOLUTION_COMBO, resolution);
                if (windowed) user.click(IDC_WINDOW);
                user.confirm();
            });
        }
        PostMessage(app_.hWnd, WM_COMMAND, kChangeDevice, 0);
    }

    void act(Clock::time_point now) {
        if (now - since_ > std::chrono::seconds(10)) return finish(std::string("could not ") + nameOf(act_));
        bool const wm = test_.wm_;
        ::Window const top = test_.topLevel();
        switch (act_) {
        case Act::MaximiseInFullScreen:
            // A late answer: the state, and with a window manager its size.
            // The step is not done before the state has changed: the
            // layer's undoing of it is what the step watches.
            XSelectInput(display_, top, PropertyChangeMask);
            stateAwaited_ = true;
            if (wm)
                sendState(true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
            else
                setStateProperty(true);
            break;
        case Act::Maximise:
            if (wm) {
                sendState(true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
            } else {
                RECT const work = test_.screenWorkArea();
                setStateProperty(true);
                XMoveResizeWindow(display_, top, work.left, work.top, static_cast<unsigned>(work.right - work.left),
                                  static_cast<unsigned>(work.bottom - work.top));
                XFlush(display_);
            }
            break;
        case Act::Unmaximise:
            if (wm) {
                sendState(false, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
            } else if (actPart_ == 0) {
                setStateProperty(false);
                actPart_ = 1;
                return;
            } else {
                // As a window manager puts the window back where it was.
                if (IsZoomed(app_.hWnd)) return;
                XMoveResizeWindow(display_, top, model_.ownAt.x, model_.ownAt.y, static_cast<unsigned>(model_.own.cx),
                                  static_cast<unsigned>(model_.own.cy + menuBar()));
                XFlush(display_);
            }
            break;
        case Act::Minimise:
            if (wm)
                XIconifyWindow(display_, top, DefaultScreen(display_));
            else
                XUnmapWindow(display_, top);
            XFlush(display_);
            break;
        case Act::Restore:
            if (wm) {
                XEvent event{};
                event.xclient.type = ClientMessage;
                event.xclient.window = top;
                event.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
                event.xclient.format = 32;
                event.xclient.data.l[0] = 2;  // asked for by the person
                XSendEvent(display_, DefaultRootWindow(display_), False,
                           SubstructureRedirectMask | SubstructureNotifyMask, &event);
            } else {
                XMapWindow(display_, top);
            }
            XFlush(display_);
            break;
        case Act::AltEnter:
        case Act::AltEnterTwice:
            if (!readyForKeys()) return;
            altEnters(act_ == Act::AltEnter ? 1 : 2, 25);
            break;
        case Act::AltEnterTwiceAnsweredLate:
            // The window manager's answers wait till both presses have
            // reset the device, and for longer than the layer waits for a
            // size it asked for.
            if (actPart_ == 0) {
                if (!readyForKeys()) return;
                t::desktop::holdStateAnswers(true);
                altEnters(2, 25);
                actPart_ = 1;
                lastPress_ = now;
                return;
            }
            if (resetsSince().size() < 2 || now - lastPress_ < std::chrono::seconds(1)) return;
            t::desktop::holdStateAnswers(false);
            break;
        case Act::AltEnterTwenty:
            // One press a tick, 50 ms apart, while the game runs between them.
            if (actPart_ > 0 && now - lastPress_ < std::chrono::milliseconds(50)) return;
            if (!readyForKeys()) return;
            altEnters(1, 0);
            lastPress_ = now;
            since_ = now;  // each press has its own while to be taken
            if (++actPart_ < 20) return;
            break;
        case Act::DialogMode:
        case Act::DialogCancel:
        case Act::DialogWindowed: dialog(act_); break;
        case Act::Resize:
            XResizeWindow(display_, top, static_cast<unsigned>(model_.own.cx),
                          static_cast<unsigned>(model_.own.cy + menuBar()));
            XFlush(display_);
            break;
        case Act::Move:
            XMoveWindow(display_, top, model_.ownAt.x, model_.ownAt.y);
            XFlush(display_);
            break;
        }
        phase_ = Phase::Waiting;
        since_ = now;
    }

    std::vector<SIZE> resetsSince() const {
        return std::vector<SIZE>(app_.restoredAt.begin() + static_cast<long>(resetsBefore_), app_.restoredAt.end());
    }

    // What is wrong with the window now, or nothing.
    std::string wrong() {
        std::ostringstream why;
        HWND const hwnd = app_.hWnd;
        if (!hwnd) return "the game's window is gone";
        if (!t::messageBoxCalls().empty()) {
            std::wstring const shown = t::messageBoxCalls().front().text;
            std::string text;
            for (wchar_t c : shown) text += c < 128 ? static_cast<char>(c) : '?';
            return "a message box: " + text;
        }
        ::Window const top = test_.topLevel();
        XWindowAttributes shownTop{}, shown{};
        XGetWindowAttributes(display_, top, &shownTop);
        XGetWindowAttributes(display_, test_.client_, &shown);
        bool const maxV = test_.inWindowManagerState("_NET_WM_STATE_MAXIMIZED_VERT");
        bool const maxH = test_.inWindowManagerState("_NET_WM_STATE_MAXIMIZED_HORZ");
        bool const full = test_.inWindowManagerState("_NET_WM_STATE_FULLSCREEN");
        RECT client{};
        GetClientRect(hwnd, &client);
        SIZE const programs = {client.right, client.bottom};
        SIZE const screens = {shown.width, shown.height};
        if (model_.minimised) {
            if (!IsIconic(hwnd)) why << "the game's window is not minimised; ";
            if (shownTop.map_state == IsViewable) why << "the window still shows; ";
            return why.str();
        }
        if (shown.map_state != IsViewable) why << "the window does not show; ";
        if (IsIconic(hwnd)) why << "the game's window is minimised; ";
        SIZE const bb = {static_cast<LONG>(app_.backBufferDesc.Width), static_cast<LONG>(app_.backBufferDesc.Height)};
        if (!sameSize(bb, programs))
            why << "back buffer " << sizesOf({bb}) << " but client area" << sizesOf({programs}) << "; ";
        if (!sameSize(programs, screens))
            why << "client area" << sizesOf({programs}) << " but the screen shows" << sizesOf({screens}) << "; ";
        POINT origin = {0, 0};
        ClientToScreen(hwnd, &origin);
        POINT const shownAt = test_.rootPosition(test_.client_);
        if (origin.x != shownAt.x || origin.y != shownAt.y)
            why << "client area at " << origin.x << "," << origin.y << " but shown at " << shownAt.x << ","
                << shownAt.y << "; ";
        if (model_.fullscreen) {
            SIZE const mode = test_.sizeOf(model_.mode);
            if (app_.windowed) why << "the game is windowed; ";
            if (IsZoomed(hwnd)) why << "the game's window is maximised in full screen; ";
            if (!sameSize(screens, mode))
                why << "full screen at" << sizesOf({screens}) << ", not" << sizesOf({mode}) << "; ";
            if (shownAt.x != 0 || shownAt.y != 0) why << "full screen at " << shownAt.x << "," << shownAt.y << "; ";
            if (test_.wm_ && (maxV || maxH)) why << "maximised in full screen; ";
            bool const whole = mode.cx == DisplayWidth(display_, 0) && mode.cy == DisplayHeight(display_, 0);
            if (test_.wm_ && full != whole) why << (full ? "" : "not ") << "in the window manager's full screen; ";
            return why.str();
        }
        if (!app_.windowed) why << "the game is full screen; ";
        if (test_.wm_ && full) why << "in the window manager's full screen; ";
        if (model_.maximised) {
            if (!IsZoomed(hwnd)) why << "the game's window is not maximised; ";
            if (test_.wm_ && !(maxV && maxH)) why << "the window manager does not keep it maximised; ";
            if (test_.maxSize_.cx && !sameSize(screens, test_.maxSize_))
                why << "maximised at" << sizesOf({screens}) << ", not" << sizesOf({test_.maxSize_}) << "; ";
            // The frame fills the screen's work area, which is the one the
            // game is told of, and the client area is all of it but the
            // frame and the menu bar: the size learnt is no larger nor
            // smaller.
            RECT const work = test_.screenWorkArea();
            RECT const frame = test_.frameOnScreen();
            RECT const inside = test_.topLevelOnScreen();
            RECT const told = WindowStates::layerWorkArea(hwnd);
            if (!sameRect(frame, work))
                why << "maximised, the frame covers" << rectOf(frame) << ", not the work area" << rectOf(work) << "; ";
            if (shownAt.x != inside.left || screens.cx != inside.right - inside.left ||
                shownAt.y + screens.cy != inside.bottom)
                why << "maximised, the client area is not all the frame's inside" << rectOf(inside)
                    << " below the menu bar; ";
            if (!sameRect(told, work))
                why << "the game is told of the work area" << rectOf(told) << ", the screen's is" << rectOf(work)
                    << "; ";
            return why.str();
        }
        if (IsZoomed(hwnd)) why << "the game's window is maximised; ";
        if (test_.wm_ && (maxV || maxH)) why << "the window manager keeps it maximised; ";
        if (!sameSize(screens, model_.own))
            why << "at" << sizesOf({screens}) << ", not its own" << sizesOf({model_.own}) << "; ";
        POINT const at = test_.rootPosition(top);
        if (at.x != model_.ownAt.x || at.y != model_.ownAt.y)
            why << "at " << at.x << "," << at.y << ", not its own place " << model_.ownAt.x << "," << model_.ownAt.y
                << "; ";
        return why.str();
    }

    void wait(Clock::time_point now) {
        std::vector<SIZE> const resets = resetsSince();
        // Each reset the step brings has its own while to come: a loaded
        // machine takes long over each of many.
        if (resets.size() > resetsSeen_ && resets.size() <= expected_.size()) {
            resetsSeen_ = resets.size();
            since_ = now;
        }
        if (act_ == Act::Maximise && test_.maxSize_.cx == 0 && IsZoomed(app_.hWnd) &&
            test_.inWindowManagerState("_NET_WM_STATE_MAXIMIZED_VERT")) {
            // The window manager's maximised size, learnt the first time.
            XWindowAttributes shown{};
            XGetWindowAttributes(display_, test_.client_, &shown);
            RECT client{};
            GetClientRect(app_.hWnd, &client);
            // Not yet the size it had: a window manager may say it maximised
            // the window before it gives it the size.
            if (client.right == shown.width && client.bottom == shown.height &&
                !sameSize({shown.width, shown.height}, model_.own)) {
                test_.maxSize_ = {shown.width, shown.height};
                expected_ = {test_.maxSize_};
            }
        }
        if (stateAwaited_ && stateChanged()) stateAwaited_ = false;
        std::string const why = wrong();
        bool const settled = why.empty() && resets.size() == expected_.size() && !stateAwaited_;
        if (settled) {
            phase_ = Phase::Quiet;
            since_ = now;
            aimed_ = false;
            return;
        }
        std::string const after =
            "after " + std::string(nameOf(act_)) + (lateAnswers_ ? " and a late answer" : "") + ": ";
        // Resets are never taken back.
        if (resets.size() > expected_.size()) return finish(after + "another reset");
        if (now - since_ > std::chrono::seconds(10)) finish(after + why);
    }

    // Whether the top-level window's _NET_WM_STATE changed since the step.
    bool stateChanged() {
        ::Window const top = test_.topLevel();
        Atom const state = XInternAtom(display_, "_NET_WM_STATE", False);
        bool changed = false;
        XEvent event;
        while (XCheckTypedWindowEvent(display_, top, PropertyNotify, &event))
            changed = changed || event.xproperty.atom == state;
        if (changed) XSelectInput(display_, top, NoEventMask);
        return changed;
    }

    // A change that came after the step seemed done. Another reset is a
    // late answer taken for the person's doing. A window shown otherwise is
    // a window manager's late answer, which the layer puts right: it is
    // waited for as the step was, a few times over.
    bool changedSince(Clock::time_point now) {
        std::string const late = "after " + std::string(nameOf(act_)) + ", a moment later: ";
        if (resetsSince().size() > expected_.size()) {
            finish(late + "another reset");
            return true;
        }
        std::string const why = wrong();
        if (why.empty()) return false;
        if (++lateAnswers_ > 3) {
            finish(late + why);
        } else {
            phase_ = Phase::Waiting;
            since_ = now;
        }
        return true;
    }

    // The layer has nothing on its way, for long enough that a window
    // manager's straggler would have come. Meanwhile the pointer, put over a
    // point of the frame once nothing is on its way, reaches the game at
    // that point.
    void quiet(Clock::time_point now) {
        if (changedSince(now)) return;
        if (t::desktop::changing(app_.hWnd)) {
            since_ = now;
            aimed_ = false;  // again once the change is through
            return;
        }
        if (!model_.minimised) {
            if (aimed_ && reshapedSinceAimed()) {
                // The client area changed under the still pointer (a window
                // manager's late answer, which the layer undid) and the game
                // read the pointer through the change: it is put again.
                if (++reaims_ > 3)
                    return finish("after " + std::string(nameOf(act_)) + ": the client area keeps changing");
                aimed_ = false;
            }
            if (!aimed_) aim(now);
            if (!reached()) {
                if (now - aimedAt_ >= std::chrono::seconds(3)) finish(missed());
                return;
            }
        }
        if (now - since_ < std::chrono::milliseconds(300)) return;
        std::vector<SIZE> const resets = resetsSince();
        for (size_t i = 0; i < resets.size(); ++i)
            if (!sameSize(resets[i], expected_[i]))
                return finish("after " + std::string(nameOf(act_)) + ": resets at other sizes");
        phase_ = Phase::Idle;
    }

    void aim(Clock::time_point now) {
        XWindowAttributes shown{};
        XGetWindowAttributes(display_, test_.client_, &shown);
        target_ = {static_cast<LONG>(app_.backBufferDesc.Width) * 3 / 4 + static_cast<LONG>(stepsTaken % 7),
                   static_cast<LONG>(app_.backBufferDesc.Height) / 4 + static_cast<LONG>(stepsTaken % 5)};
        POINT const at = test_.rootPosition(test_.client_);
        int const x = at.x + static_cast<int>(target_.x * shown.width / static_cast<LONG>(app_.backBufferDesc.Width));
        int const y = at.y + static_cast<int>(target_.y * shown.height / static_cast<LONG>(app_.backBufferDesc.Height));
        // Over the point already, the pointer would not move: it comes from
        // beside it, so that the game is told of the point again.
        ::Window root, child;
        int rx = 0, ry = 0, wx, wy;
        unsigned mask;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rx, &ry, &wx, &wy, &mask);
        if (rx == x && ry == y) XTestFakeMotionEvent(display_, DefaultScreen(display_), x - 1, y, CurrentTime);
        XSelectInput(display_, test_.client_, StructureNotifyMask);
        XSync(display_, False);
        XEvent event;
        while (XCheckTypedWindowEvent(display_, test_.client_, ConfigureNotify, &event)) {
        }
        aimedShape_ = {shown.x, shown.y, shown.width, shown.height};
        app_.mouse.clear();
        XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
        XFlush(display_);
        aimed_ = true;
        aimedAt_ = now;
    }

    // Whether the client area took another place in its frame or another
    // size since the pointer was put over it, for however short a time.
    bool reshapedSinceAimed() {
        bool reshaped = false;
        XEvent event;
        while (XCheckTypedWindowEvent(display_, test_.client_, ConfigureNotify, &event)) {
            XConfigureEvent const & c = event.xconfigure;
            reshaped = reshaped || std::array<int, 4>{c.x, c.y, c.width, c.height} != aimedShape_;
        }
        return reshaped;
    }

    bool reached() const {
        for (Message const & m : app_.mouse)
            if (m.message == WM_MOUSEMOVE && xOf(m.lParam) == target_.x && yOf(m.lParam) == target_.y) return true;
        return false;
    }

    std::string missed() {
        std::ostringstream why;
        why << "after " << nameOf(act_) << ": the pointer over " << target_.x << "," << target_.y
            << " of the frame reached the game at";
        for (Message const & m : app_.mouse)
            if (m.message == WM_MOUSEMOVE) why << " " << xOf(m.lParam) << "," << yOf(m.lParam);
        ::Window root, child = None;
        int rx, ry, wx, wy;
        unsigned mask;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rx, &ry, &wx, &wy, &mask);
        why << " (the pointer at " << rx << "," << ry << " over window " << child << ", the game's top level is "
            << test_.topLevel() << ")";
        return why.str();
    }

    WindowStates & test_;
    DesktopApp & app_;
    Display * display_;
    Phase phase_ = Phase::Idle;
    bool started_ = false;
    size_t sequence_ = 0, inSequence_ = 0;
    Model model_;
    Act act_ = Act::Restore;
    int actPart_ = 0;
    Clock::time_point lastPress_;
    size_t resetsBefore_ = 0, sizesBefore_ = 0;
    std::vector<SIZE> expected_;
    std::vector<std::string> history_;
    POINT target_ = {};
    bool aimed_ = false;
    std::array<int, 4> aimedShape_ = {};  // the client area in its frame, when the pointer was put
    int reaims_ = 0;
    int lateAnswers_ = 0;
    size_t resetsSeen_ = 0;
    bool stateAwaited_ = false;  // a change of the window manager's state, before the step is done
    Clock::time_point aimedAt_;
    Clock::time_point since_ = Clock::now();
};

bool WindowStates::walk(std::vector<std::vector<Act>> const & sequences, std::vector<Start> const & starts,
                        std::string * failure, size_t mode) {
    DesktopApp app(static_cast<DWORD>(kOwnSizes[0].cx), static_cast<DWORD>(kOwnSizes[0].cy));
    EXPECT_NO_FATAL_FAILURE(start(app));
    if (HasFatalFailure()) return false;
    EXPECT_TRUE(app.useFullscreenMode(modes_[mode].width, modes_[mode].height, modes_[mode].format));
    Walker walker(*this, app);
    walker.mode = mode;
    walker.sequences = sequences;
    walker.starts = starts;
    // The window first shows at its own size.
    bool shown = false;
    // One tick in the queue at a time: posted messages go before the
    // keyboard's and the pointer's, which a steady stream of ticks would
    // hold back for as long as a loaded machine takes longer over each.
    std::atomic<bool> tickQueued{false};
    auto const tick = [&](DesktopApp & a) {
        if (!shown) {
            XWindowAttributes s{};
            RECT client{};
            GetClientRect(a.hWnd, &client);
            shown = XGetWindowAttributes(display_, client_, &s) && s.map_state == IsViewable &&
                    s.width == kOwnSizes[0].cx && s.height == kOwnSizes[0].cy && focused() &&
                    !t::desktop::changing(a.hWnd);
            return;
        }
        walker.tick();
    };
    app.onTick = [&](DesktopApp & a) {
        tick(a);
        tickQueued = false;
    };
    std::atomic<bool> running{true};
    HWND const hwnd = app.hWnd;
    std::thread ticker([&] {
        while (running) {
            if (!tickQueued.exchange(true)) PostMessage(hwnd, DesktopApp::kTick, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    app.Run();
    running = false;
    ticker.join();
    std::printf("%s: %zu steps\n", wm_ ? "under a window manager" : "without a window manager", walker.stepsTaken);
    if (!walker.failure.empty()) {
        *failure = walker.failure;
        return false;
    }
    if (!walker.done()) {
        *failure = "the walk did not end";
        return false;
    }
    return true;
}

TEST_F(WindowStates, EveryPairOfActionsFromEveryStateKeepsTheRules) {
    std::vector<Start> starts;
    std::vector<std::vector<Act>> const pairs = everyPair(&starts);
    std::string failure;
    EXPECT_TRUE(walk(pairs, starts, &failure)) << failure;
}

TEST_F(WindowStates, RandomWalksKeepTheRules) {
    unsigned const seed = 20261215;
    std::vector<Start> starts;
    std::vector<std::vector<Act>> const walks = randomWalks(seed, walksWanted(4), 8, &starts);
    std::string failure;
    EXPECT_TRUE(walk(walks, starts, &failure)) << "seed " << seed << ": " << failure;
}

// Alt+Enter pressed quickly, again and again, from a maximised window with
// a smaller 16-bit full-screen mode: every press toggles, every reset holds.
TEST_F(WindowStates, AltEnterPressedTwentyTimesQuicklyFromAMaximisedWindowResetsEachTime) {
    std::string failure;
    EXPECT_TRUE(walk({{Act::Maximise, Act::AltEnterTwenty, Act::Unmaximise}}, {Start::Normal}, &failure, 0))
        << failure;
}

// The window manager answers late while the window goes full screen and back
// to maximised: the state it shows on the way, at the full-screen mode's
// size, is not the window's, and the game resets only at the sizes it keeps.
TEST_F(WindowStates, AltEnterTwiceFromMaximisedAnsweredLateResetsOnlyAtTheSizesItKeeps) {
    if (!wm_) GTEST_SKIP() << "only a window manager answers late";
    std::string failure;
    EXPECT_TRUE(walk({{Act::Maximise, Act::AltEnterTwiceAnsweredLate, Act::Unmaximise}}, {Start::Normal}, &failure, 0))
        << failure;
}

// Minimised and restored in full screen, then back to the window: the window
// gets its own size and place, in a mode of the screen's size, a smaller
// 16-bit one, or a smaller 32-bit one.
TEST_F(WindowStates, MinimisedAndRestoredInFullScreenComesBackToItsOwnSizeAndPlace) {
    for (size_t mode : {2u, 0u, 1u}) {
        SCOPED_TRACE(sizesOf({sizeOf(mode)}));
        std::string failure;
        EXPECT_TRUE(walk({{Act::Move, Act::AltEnter, Act::Minimise, Act::Restore, Act::AltEnter}}, {Start::Normal},
                         &failure, mode))
            << failure;
    }
}

// Maximised, minimised and restored: no reset but at the maximised size, and
// none at all on the way back from minimised.
TEST_F(WindowStates, MaximisedMinimisedAndRestoredResetsOnlyAtTheSizesItShows) {
    std::string failure;
    EXPECT_TRUE(walk({{Act::Maximise, Act::Minimise, Act::Restore, Act::Unmaximise}}, {Start::Normal}, &failure))
        << failure;
}

// The device dialog opened in full screen and cancelled puts full screen back.
TEST_F(WindowStates, CancelInTheDeviceDialogFromFullScreenPutsFullScreenBack) {
    std::string failure;
    EXPECT_TRUE(walk({{Act::AltEnter, Act::DialogCancel, Act::AltEnter}}, {Start::Normal}, &failure, 0)) << failure;
}

// The window manager maximises a full-screen window (as a late answer to a
// maximise asked for just before a quick Alt+Enter does): the mode is the
// device's, the window stays full screen at it, and nothing is reset.
TEST_F(WindowStates, MaximisedByTheWindowManagerInFullScreenStaysFullScreenWithoutAReset) {
    std::string failure;
    EXPECT_TRUE(walk({{Act::Maximise, Act::AltEnter, Act::MaximiseInFullScreen, Act::AltEnter, Act::Unmaximise}},
                     {Start::Normal}, &failure, 0))
        << failure;
}

}  // namespace
}  // namespace desktoptest
