// Top-level windows on a desktop: the window shows with its client size and
// menu bar, presented frames show in it, and what a person does there through
// the X server arrives as the messages a game handles.
#include "desktop_fixture.h"

namespace desktoptest {
namespace {

// open(320, 240) asks for a 320x240 client area, and GetClientRect reports it from 0,0, so right
// and bottom are its width and height.
TEST_F(DesktopWindow, ShowsWithItsClientSizeBelowItsMenuBar) {
    open(320, 240);
    RECT client;
    GetClientRect(window_, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    // The menu bar sits above the client area in the same top-level window.
    XWindowAttributes top;
    // topLevel() is the X window that holds both the menu bar and the client. It has the same
    // width, and a height above 240 means the extra rows hold the menu bar.
    ASSERT_TRUE(XGetWindowAttributes(display_, topLevel(), &top));
    EXPECT_EQ(top.width, 320);
    EXPECT_GT(top.height, 240);
    // The window manager's screen coordinates are the display's.
    POINT origin = {0, 0};
    // ClientToScreen of the client origin must agree with onScreen(0, 0) in both coordinates. A
    // frame offset counted on one side only would show up here as a mismatch.
    ClientToScreen(window_, &origin);
    POINT const real = onScreen(0, 0);
    EXPECT_EQ(origin.x, real.x);
    EXPECT_EQ(origin.y, real.y);
}

TEST_F(DesktopWindow, KeysArriveWithVirtualKeysRepeatAndCharacters) {
    open(200, 150);
    // The key is pressed and held, so the wait below can see the server's repeats before the
    // release is sent.
    key(XK_a, true);
    // Held, the key repeats: the server's auto-repeat.
    ASSERT_TRUE(pumpUntil([&] { return all(WM_KEYDOWN).size() >= 2; }));
    key(XK_a, false);
    key(XK_F2, true);
    key(XK_F2, false);
    key(XK_Shift_L, true);
    key(XK_Shift_L, false);
    // Three key-ups, one each for A, F2 and Shift, mark that every press has been recorded. At
    // least four key-downs then exist: the first A, a repeat, F2 and Shift.
    ASSERT_TRUE(pumpUntil([&] { return all(WM_KEYUP).size() == 3; }));
    std::vector<Message> downs = all(WM_KEYDOWN);
    ASSERT_GE(downs.size(), 4u);
    // The repeats of the held key, then the others.
    downs.erase(downs.begin() + 2, downs.end() - 2);
    // The virtual key of a letter is its capital, so XK_a gives 'A' here, while WM_CHAR below
    // gives lowercase 'a'.
    EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(downs[0].lParam & 0xFFFF, 1);           // repeat count
    EXPECT_EQ((downs[0].lParam >> 30) & 1, 0);       // was up
    EXPECT_EQ(downs[1].wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ((downs[1].lParam >> 30) & 1, 1);       // was down already
    EXPECT_EQ(downs[2].wParam, static_cast<WPARAM>(VK_F2));
    EXPECT_EQ(downs[3].wParam, static_cast<WPARAM>(VK_SHIFT));
    std::vector<Message> ups = all(WM_KEYUP);
    EXPECT_EQ(ups[0].wParam, static_cast<WPARAM>('A'));
    // lParam is cast to DWORD first, so shifting bit 31 down is an unsigned shift. Bits 30 and 31
    // both set give 3.
    EXPECT_EQ((static_cast<DWORD>(ups[0].lParam) >> 30) & 3, 3u);  // was down, going up
    std::vector<Message> chars = all(WM_CHAR);
    // The repeats of the held key also type characters, so at least two WM_CHAR arrive. The first
    // is lowercase because Shift was not down yet.
    ASSERT_GE(chars.size(), 2u);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('a'));

    // Alt+Enter is a system key, with the context bit.
    gMessages.clear();
    key(XK_Alt_L, true);
    key(XK_Return, true);
    key(XK_Return, false);
    key(XK_Alt_L, false);
    // With Alt held, both the Alt press and the Return press arrive as WM_SYSKEYDOWN. A count of
    // two ends the wait.
    ASSERT_TRUE(pumpUntil([&] { return all(WM_SYSKEYDOWN).size() == 2; }));
    std::vector<Message> system = all(WM_SYSKEYDOWN);
    EXPECT_EQ(system[0].wParam, static_cast<WPARAM>(VK_MENU));
    EXPECT_EQ(system[1].wParam, static_cast<WPARAM>(VK_RETURN));
    // Bit 29 of lParam is the context code. It is set for Return because Alt is down at that
    // moment.
    EXPECT_EQ((system[1].lParam >> 29) & 1, 1);
}

TEST_F(DesktopWindow, ShiftedKeysKeepTheirOwnVirtualKeyAndTypeTheShiftedCharacter) {
    open(200, 150);
    // Each case pairs a key symbol with the virtual key it must keep and the character it must
    // type under Shift. For example, XK_1 stays '1' as a virtual key but types '!'.
    struct Case {
        KeySym key;
        WPARAM virtualKey;
        WPARAM character;
    } const cases[] = {
        {XK_1, '1', '!'},
        {XK_slash, VK_OEM_2, '?'},
        {XK_comma, VK_OEM_COMMA, '<'},
        {XK_apostrophe, VK_OEM_7, '"'},
    };
    key(XK_Shift_L, true);
    // Shift is pressed once for all cases and its key-down is awaited, so every key below is
    // pressed with Shift already down.
    ASSERT_TRUE(pumpUntil([&] { return received(WM_KEYDOWN); }));
    for (Case const & c : cases) {
        SCOPED_TRACE(XKeysymToString(c.key));
        // The messages are cleared for each case, so the previous key's WM_KEYUP cannot end this
        // case's wait.
        gMessages.clear();
        key(c.key, true);
        key(c.key, false);
        ASSERT_TRUE(pumpUntil([&] { return received(WM_KEYUP); }));
        std::vector<Message> downs = all(WM_KEYDOWN);
        // Whatever Shift's own repeats, one press of the key.
        downs.erase(std::remove_if(downs.begin(), downs.end(), [](Message const & m) { return m.wParam == VK_SHIFT; }),
                    downs.end());
        // Exactly one key-down must remain once Shift's are removed; a second would mean the key
        // repeated or arrived twice.
        ASSERT_EQ(downs.size(), 1u);
        EXPECT_EQ(downs[0].wParam, c.virtualKey);
        // The key-up carries the same unshifted virtual key as the key-down.
        EXPECT_EQ(all(WM_KEYUP)[0].wParam, c.virtualKey);
        std::vector<Message> const chars = all(WM_CHAR);
        ASSERT_EQ(chars.size(), 1u);
        // WM_CHAR gives the shifted character: for example '?' for XK_slash, whose virtual key
        // stays VK_OEM_2.
        EXPECT_EQ(chars[0].wParam, c.character);
    }
    // Shift is released at the end. The wait's result is not checked; it only gives the release
    // time to arrive before the test ends.
    key(XK_Shift_L, false);
    pumpUntil([&] { return received(WM_KEYUP); });
}

// Keys beyond the letters, as a game reads them: the keypad with Num Lock on
// and off, its operators, the punctuation keys and Print Screen, which the
// system keeps to itself until it is released.
TEST_F(DesktopWindow, KeypadPunctuationAndPrintScreenArriveAsTheirVirtualKeys) {
    open(200, 150);
    // This is the modifier bit bound to Num Lock. Zero would leave no bit to read the lock state
    // from, so the test stops there.
    unsigned int const numLockMask = XkbKeysymToModifiers(display_, XK_Num_Lock);
    ASSERT_NE(numLockMask, 0u);
    // Num Lock is read from the core keyboard's locked modifiers, which is the state a Num Lock
    // press toggles.
    auto numLock = [&] {
        XkbStateRec state{};
        XkbGetState(display_, XkbUseCoreKbd, &state);
        return (state.locked_mods & numLockMask) != 0;
    };
    // The starting state is kept so the last step can put Num Lock back as the test found it.
    bool const numLockWas = numLock();
    auto setNumLock = [&](bool on) {
        // A press toggles the lock, so pressing when the state already matches would turn it the
        // wrong way.
        if (numLock() == on) return;
        gMessages.clear();
        key(XK_Num_Lock, true);
        key(XK_Num_Lock, false);
        // The Num Lock key-up is awaited here, so the next case's clear removes all of Num Lock's
        // messages instead of mixing them into the case.
        ASSERT_TRUE(pumpUntil([&] { return received(WM_KEYUP); }));
    };
    // The same keypad key gives different results by lock state: XK_KP_Insert is VK_NUMPAD0 typing
    // '0' with Num Lock on, and VK_INSERT typing nothing with it off. Operators and punctuation
    // are only tried with Num Lock off.
    struct Case {
        KeySym key;  // the key's symbol without Num Lock
        bool numLock;
        WPARAM virtualKey;
        WPARAM character;  // 0: none
        // This is false only for XK_Print. Its case expects no WM_KEYDOWN at all, but still a
        // WM_KEYUP with VK_SNAPSHOT.
        bool pressHeard;
    } const cases[] = {
        {XK_KP_Insert, true, VK_NUMPAD0, '0', true},
        {XK_KP_Begin, true, VK_NUMPAD5, '5', true},
        {XK_KP_Prior, true, VK_NUMPAD9, '9', true},
        {XK_KP_Delete, true, VK_DECIMAL, '.', true},
        {XK_KP_Insert, false, VK_INSERT, 0, true},
        {XK_KP_Begin, false, VK_CLEAR, 0, true},
        {XK_KP_Prior, false, VK_PRIOR, 0, true},
        {XK_KP_Delete, false, VK_DELETE, 0, true},
        {XK_KP_Add, false, VK_ADD, '+', true},
        {XK_KP_Subtract, false, VK_SUBTRACT, '-', true},
        {XK_KP_Multiply, false, VK_MULTIPLY, '*', true},
        {XK_KP_Divide, false, VK_DIVIDE, '/', true},
        {XK_KP_Enter, false, VK_RETURN, '\r', true},
        {XK_semicolon, false, VK_OEM_1, ';', true},
        {XK_equal, false, VK_OEM_PLUS, '=', true},
        {XK_comma, false, VK_OEM_COMMA, ',', true},
        {XK_minus, false, VK_OEM_MINUS, '-', true},
        {XK_period, false, VK_OEM_PERIOD, '.', true},
        {XK_slash, false, VK_OEM_2, '/', true},
        {XK_grave, false, VK_OEM_3, '`', true},
        {XK_bracketleft, false, VK_OEM_4, '[', true},
        {XK_backslash, false, VK_OEM_5, '\\', true},
        {XK_bracketright, false, VK_OEM_6, ']', true},
        {XK_apostrophe, false, VK_OEM_7, '\'', true},
        {XK_Print, false, VK_SNAPSHOT, 0, false},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(std::string(XKeysymToString(c.key)) + (c.numLock ? " with Num Lock" : ""));
        // The lock is set before the clear, so Num Lock's own key messages are not counted in this
        // case.
        setNumLock(c.numLock);
        gMessages.clear();
        key(c.key, true);
        key(c.key, false);
        ASSERT_TRUE(pumpUntil([&] { return received(WM_KEYUP); }));
        std::vector<Message> const downs = all(WM_KEYDOWN);
        // Print Screen must give no key-down; every other key must give exactly one.
        ASSERT_EQ(downs.size(), c.pressHeard ? 1u : 0u);
        if (c.pressHeard) EXPECT_EQ(downs[0].wParam, c.virtualKey);
        // The key-up always carries the virtual key, Print Screen included, so it is checked
        // whatever pressHeard says.
        EXPECT_EQ(all(WM_KEYUP)[0].wParam, c.virtualKey);
        std::vector<Message> const chars = all(WM_CHAR);
        // Keys with no character, such as VK_CLEAR or VK_SNAPSHOT, must type nothing. Keypad Enter
        // types '\r'.
        ASSERT_EQ(chars.size(), c.character ? 1u : 0u);
        if (c.character) EXPECT_EQ(chars[0].wParam, c.character);
    }
    // The lock is put back as it was found, so the state does not carry on past this test.
    setNumLock(numLockWas);
}

TEST_F(DesktopWindow, MouseArrivesAtClientPositions) {
    open(240, 180);
    // The wait keeps pumping until the last WM_MOUSEMOVE is at 30,40, since moves made on the way
    // there may arrive first.
    moveTo(30, 40);
    ASSERT_TRUE(pumpUntil([&] {
        std::vector<Message> moves = all(WM_MOUSEMOVE);
        return !moves.empty() && xOf(moves.back().lParam) == 30 && yOf(moves.back().lParam) == 40;
    }));
    POINT cursor;
    // GetCursorPos gives screen coordinates, which must match client 30,40 after translation by
    // onScreen.
    GetCursorPos(&cursor);
    POINT const real = onScreen(30, 40);
    EXPECT_EQ(cursor.x, real.x);
    EXPECT_EQ(cursor.y, real.y);
    // The pointer coming over the window also made the window set its cursor.
    EXPECT_TRUE(received(WM_SETCURSOR));

    struct Case {
        unsigned int button;
        UINT down, up;
        WPARAM held;
    };
    // X buttons 1, 3 and 2 are left, right and middle. Each case pairs one of them with the Win32
    // down and up messages and the MK_ flag it should set.
    for (Case const c : {Case{1, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON}, Case{3, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON},
                         Case{2, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON}}) {
        gMessages.clear();
        button(c.button, true);
        button(c.button, false);
        // This waits for the release; the down is then already recorded, because the press was
        // sent first.
        ASSERT_TRUE(pumpUntil([&] { return received(c.up); })) << "button " << c.button;
        std::vector<Message> downs = all(c.down);
        ASSERT_EQ(downs.size(), 1u);
        EXPECT_EQ(xOf(downs[0].lParam), 30);
        EXPECT_EQ(yOf(downs[0].lParam), 40);
        // The button's own MK_ flag is set in the down's wParam and clear in the up's.
        EXPECT_EQ(downs[0].wParam & c.held, c.held);
        EXPECT_EQ(all(c.up)[0].wParam & c.held, 0u);
    }

    // The wheel: one notch each way, at the pointer's screen position.
    gMessages.clear();
    // X buttons 4 and 5 are the wheel's up and down notches, and each press and release pair makes
    // one notch.
    button(4, true);
    button(4, false);
    button(5, true);
    button(5, false);
    ASSERT_TRUE(pumpUntil([&] { return all(WM_MOUSEWHEEL).size() == 2; }));
    std::vector<Message> wheel = all(WM_MOUSEWHEEL);
    // The wheel distance is the signed high word of wParam: +WHEEL_DELTA (120) for up,
    // -WHEEL_DELTA for down.
    EXPECT_EQ(static_cast<SHORT>(HIWORD(wheel[0].wParam)), WHEEL_DELTA);
    EXPECT_EQ(static_cast<SHORT>(HIWORD(wheel[1].wParam)), -WHEEL_DELTA);
    // Unlike the button messages, WM_MOUSEWHEEL's lParam is in screen coordinates, so it is
    // compared with real, the screen point of client 30,40.
    EXPECT_EQ(xOf(wheel[0].lParam), real.x);
    EXPECT_EQ(yOf(wheel[0].lParam), real.y);

    // Captured, the window hears of the pointer beyond its client area.
    SetCapture(window_);
    pumpUntil([] { return true; });  // the loop takes the pointer for the window
    // The messages are cleared after capture is taken, so only moves made under capture are
    // checked.
    gMessages.clear();
    // Client 260,200 lies outside the 240x180 client area; only capture lets a move there reach
    // the window.
    moveTo(260, 200);
    ASSERT_TRUE(pumpUntil([&] {
        std::vector<Message> moves = all(WM_MOUSEMOVE);
        return !moves.empty() && xOf(moves.back().lParam) == 260;
    }));
    // Capture is released so it does not outlast the test.
    ReleaseCapture();
}

TEST_F(DesktopWindow, PointerMovesAndStaysInItsClipRectangle) {
    open(200, 200);
    POINT target = onScreen(50, 60);
    // SetCursorPos takes screen coordinates, so client 50,60 is first turned into screen ones.
    SetCursorPos(target.x, target.y);
    ::Window root, child;
    int rx = 0, ry = 0, wx, wy;
    unsigned int mask;
    // The pointer is read back from the X root window until it reaches the target; rx and ry are
    // root coordinates.
    ASSERT_TRUE(pumpUntil([&] {
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rx, &ry, &wx, &wy, &mask);
        return rx == target.x && ry == target.y;
    }));
    POINT const corner = onScreen(0, 0);
    // The clip covers client 20,20 to 100,100, given in screen coordinates as ClipCursor takes
    // them.
    RECT clip = {corner.x + 20, corner.y + 20, corner.x + 100, corner.y + 100};
    ClipCursor(&clip);
    // Client 150,150 lies beyond the clip on both axes.
    moveTo(150, 150);
    ASSERT_TRUE(pumpUntil([&] {
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rx, &ry, &wx, &wy, &mask);
        std::vector<Message> moves = all(WM_MOUSEMOVE);
        // RECT right and bottom are exclusive, so the pointer stops at right-1, bottom-1, which is
        // client 99,99; the last WM_MOUSEMOVE reports x 99.
        return rx == clip.right - 1 && ry == clip.bottom - 1 && !moves.empty() && xOf(moves.back().lParam) == 99;
    }));
    // The clip is released so it does not hold the pointer in later tests.
    ClipCursor(nullptr);
}

TEST_F(DesktopWindow, ResizeReachesTheWindowAndItsClientRect) {
    open(200, 150);
    XWindowAttributes top;
    ASSERT_TRUE(XGetWindowAttributes(display_, topLevel(), &top));
    // The menu bar's height is the top-level window's extra height over the 150-pixel client.
    int const menuBar = top.height - 150;
    // Resizing the top-level from outside to 300 by 220 plus the menu bar asks for a 300x220
    // client, as a person dragging the frame would.
    XResizeWindow(display_, topLevel(), 300, 220 + menuBar);
    ASSERT_TRUE(pumpUntil([&] { return received(WM_EXITSIZEMOVE); }));
    // Positions are stored one-based so that 0 means not seen. enter takes the first
    // WM_ENTERSIZEMOVE; size and exit take the last WM_SIZE and WM_EXITSIZEMOVE.
    size_t enter = 0, size = 0, exit = 0;
    for (size_t i = 0; i < gMessages.size(); ++i) {
        if (gMessages[i].message == WM_ENTERSIZEMOVE && !enter) enter = i + 1;
        if (gMessages[i].message == WM_SIZE) size = i + 1;
        if (gMessages[i].message == WM_EXITSIZEMOVE) exit = i + 1;
    }
    ASSERT_TRUE(enter && size && exit);
    // An outside resize must read as a drag: enter, then size, then exit.
    EXPECT_LT(enter, size);
    EXPECT_LT(size, exit);
    // The last WM_SIZE packs the width in lParam's low word and the height in its high word.
    EXPECT_EQ(gMessages[size - 1].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    EXPECT_EQ(LOWORD(gMessages[size - 1].lParam), 300);
    EXPECT_EQ(HIWORD(gMessages[size - 1].lParam), 220);
    RECT client;
    GetClientRect(window_, &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 220);

    // The program's own resize reaches the display.
    gMessages.clear();
    RECT rect = {0, 0, 260, 190};
    // AdjustWindowRect, told there is a menu, turns the wanted 260x190 client into the outer size
    // that SetWindowPos takes.
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, TRUE);
    SetWindowPos(window_, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER);
    // The wait lasts until the client's X window itself shows 260x190 on the display.
    ASSERT_TRUE(pumpUntil([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(display_, client_, &a) && a.width == 260 && a.height == 190;
    }));
    EXPECT_FALSE(received(WM_ENTERSIZEMOVE));  // nobody dragged
}

// The least size the program gives in WM_GETMINMAXINFO holds on the desktop
// too: a frame made smaller from outside comes back to it.
TEST_F(DesktopWindow, AFrameMadeSmallerThanTheProgramAllowsKeepsItsLeastSize) {
    // The least client size of 240x180 is turned into an outer size, the form that
    // WM_GETMINMAXINFO's track sizes use.
    RECT least = {0, 0, 240, 180};
    AdjustWindowRect(&least, WS_OVERLAPPEDWINDOW, TRUE);
    // It is set before open, so the limit is in place when the window is made.
    gMinTrackSize = {least.right - least.left, least.bottom - least.top};
    open(300, 220);
    XWindowAttributes top;
    ASSERT_TRUE(XGetWindowAttributes(display_, topLevel(), &top));
    int const menuBar = top.height - 220;
    // This asks for a 100x80 client, well under the least 240x180.
    XResizeWindow(display_, topLevel(), 100, 80 + menuBar);
    // The flush sends the resize request to the server before the pumping starts.
    XFlush(display_);
    RECT client{};
    XWindowAttributes shown{};
    EXPECT_TRUE(pumpUntil([&] {
        GetClientRect(window_, &client);
        XGetWindowAttributes(display_, client_, &shown);
        // Both the program's client rectangle and the X window on screen must come back to
        // 240x180.
        return client.right == 240 && client.bottom == 180 && shown.width == 240 && shown.height == 180;
    })) << "the client rectangle is " << client.right << "x" << client.bottom << ", the screen shows " << shown.width
        << "x" << shown.height;
    // No WM_SIZE on the way may report a size below the least.
    for (Message const & m : all(WM_SIZE)) {
        EXPECT_GE(LOWORD(m.lParam), 240);
        EXPECT_GE(HIWORD(m.lParam), 180);
    }
}

// Maximised and restored from outside the program, the window goes back to
// its own size and place, for the program and on the screen.
TEST_F(DesktopWindow, MaximisedFromOutsideAndRestoredGoesBackToItsSizeAndPlace) {
    open(200, 150);
    RECT before;
    // The outer rectangle before maximising, to compare with after the restore.
    GetWindowRect(window_, &before);
    POINT const corner = onScreen(0, 0);
    XWindowAttributes top;
    ASSERT_TRUE(XGetWindowAttributes(display_, topLevel(), &top));
    // The top-level's size and root position are saved so the restore can hand them back.
    POINT const topAt = rootPosition(topLevel());
    maximiseFromOutside(true);
    ASSERT_TRUE(pumpUntil([&] {
        RECT client;
        // A client wider than 400 shows that the maximised size, not just the state, has reached
        // the program.
        return IsZoomed(window_) && GetClientRect(window_, &client) && client.right > 400;
    }));
    // The messages are cleared so the WM_SIZE count below covers only the restore.
    gMessages.clear();
    // The restore gives back the saved top-level size and position, as a window manager does when
    // it unmaximises.
    maximiseFromOutside(false, top, topAt);
    RECT after = {};
    POINT shownAt = {};
    XWindowAttributes shown{};
    // The wait needs everything at once: not zoomed, the client X window at 200x150 at its old
    // corner, and the same outer rectangle. The EXPECTs below then show which part failed.
    EXPECT_TRUE(pumpUntil([&] {
        GetWindowRect(window_, &after);
        shownAt = onScreen(0, 0);
        return !IsZoomed(window_) && XGetWindowAttributes(display_, client_, &shown) && shown.width == 200 &&
               shown.height == 150 && shownAt.x == corner.x && shownAt.y == corner.y && after.left == before.left &&
               after.top == before.top && after.right == before.right && after.bottom == before.bottom;
    }));
    EXPECT_FALSE(IsZoomed(window_));
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(shown.width, 200);
    EXPECT_EQ(shown.height, 150);
    EXPECT_EQ(shownAt.x, corner.x);
    EXPECT_EQ(shownAt.y, corner.y);
    // One restore, with the size it had: no drag of the frame on the way.
    std::vector<Message> const sizes = all(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    EXPECT_EQ(LOWORD(sizes[0].lParam), 200);
    EXPECT_EQ(HIWORD(sizes[0].lParam), 150);
    EXPECT_FALSE(received(WM_ENTERSIZEMOVE));
}

// A window manager may show a window at its maximised size before it says it
// maximised it (here the test plays one that does): that size is no place to
// restore to, and restored, the window goes back to its own size and place
// at once, in one WM_SIZE.
TEST_F(DesktopWindow, MaximisedSizeShownBeforeTheStateStillRestoresToTheWindowsOwnSize) {
    // The test sets _NET_WM_STATE and moves the top-level itself, as a window manager would, so a
    // running one would interfere.
    if (windowManagerRunning()) GTEST_SKIP() << "the test plays the window manager";
    open(200, 150);
    RECT before;
    GetWindowRect(window_, &before);
    XWindowAttributes top;
    ASSERT_TRUE(XGetWindowAttributes(display_, topLevel(), &top));
    POINT const topAt = rootPosition(topLevel());
    // The top-level is given the whole display's size before any maximised state is set.
    XMoveResizeWindow(display_, topLevel(), 0, 0, static_cast<unsigned>(DisplayWidth(display_, 0)),
                      static_cast<unsigned>(DisplayHeight(display_, 0)));
    XFlush(display_);
    RECT client;
    // Taken for the person's drag, so far.
    ASSERT_TRUE(pumpUntil([&] {
        // Until the state arrives, the size change is taken as a drag: WM_ENTERSIZEMOVE arrives
        // and the client grows wider than 400.
        return received(WM_ENTERSIZEMOVE) && GetClientRect(window_, &client) && client.right > 400;
    }));
    // Only now does the maximised state follow the size.
    maximiseFromOutside(true);
    ASSERT_TRUE(pumpUntil([&] { return IsZoomed(window_) && GetClientRect(window_, &client) && client.right > 400; }));
    // The messages are cleared so only the restore's messages count.
    gMessages.clear();
    Atom const state = XInternAtom(display_, "_NET_WM_STATE", False);
    // Replacing _NET_WM_STATE with an empty list of atoms clears the maximised state; this is how
    // the restore is announced here.
    XChangeProperty(display_, topLevel(), state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
    XFlush(display_);
    // Once it leaves the zoomed state, the program's rectangle must already be back to before,
    // before the X window has shrunk.
    ASSERT_TRUE(pumpUntil([&] { return !IsZoomed(window_); }));
    RECT after;
    GetWindowRect(window_, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    // The toolkit window follows.
    XMoveResizeWindow(display_, topLevel(), topAt.x, topAt.y, static_cast<unsigned>(top.width),
                      static_cast<unsigned>(top.height));
    XFlush(display_);
    XWindowAttributes shown{};
    // The wait also needs WM_EXITSIZEMOVE, which ends the drag that began when the full size
    // showed before the state.
    EXPECT_TRUE(pumpUntil([&] {
        return XGetWindowAttributes(display_, client_, &shown) && shown.width == 200 && shown.height == 150 &&
               received(WM_EXITSIZEMOVE);
    }));
    std::vector<Message> const sizes = all(WM_SIZE);
    // Exactly one WM_SIZE after the clear, SIZE_RESTORED at 200x150: the full-display size seen
    // before the state is not where the restore goes.
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    EXPECT_EQ(LOWORD(sizes[0].lParam), 200);
    EXPECT_EQ(HIWORD(sizes[0].lParam), 150);
}

TEST_F(DesktopWindow, MenuChoiceSendsItsCommand) {
    open(200, 150);
    // The menu bar's first item, then its first entry, with the keyboard the toolkit's menus take.
    XWindowAttributes top;
    ASSERT_TRUE(XGetWindowAttributes(display_, topLevel(), &top));
    // The menu bar's height is the top-level's extra height over the 150-pixel client.
    int const menuBar = top.height - 150;
    // Client x 15, half the menu bar's height above the client's top, lies in the menu bar near
    // its left end, where the first item is.
    POINT const file = onScreen(15, -menuBar / 2);
    // The X server puts the pointer straight at that screen point before the click.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), file.x, file.y, CurrentTime);
    button(1, true);
    button(1, false);
    // The click opens the menu, and WM_ENTERMENULOOP shows that the program knows it.
    ASSERT_TRUE(pumpUntil([&] { return received(WM_ENTERMENULOOP); }));
    // Down then Return choose the first entry of the opened menu.
    key(XK_Down, true);
    key(XK_Down, false);
    key(XK_Return, true);
    key(XK_Return, false);
    ASSERT_TRUE(pumpUntil([&] { return received(WM_COMMAND); }));
    std::vector<Message> commands = all(WM_COMMAND);
    // The command id in wParam's low word must be 40003.
    EXPECT_EQ(LOWORD(commands[0].wParam), 40003);
    // The menu loop has also ended after the choice.
    EXPECT_TRUE(received(WM_EXITMENULOOP));
}

TEST_F(DesktopWindow, IdleLoopWaitsForThePersonWithoutQuitting) {
    open(120, 90);
    // The wait limit is lowered to 100, so the delay given to the motion below outlasts it four
    // times.
    t::setMessageWaitLimit(100);
    unsigned const before = t::messageWaitTimeouts();
    // The server holds the motion back longer than the wait limit.
    POINT const p = onScreen(10, 10);
    // The last argument is a delay in milliseconds before the server makes the motion: 400 here.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), p.x, p.y, 400);
    XFlush(display_);
    MSG msg;
    BOOL got;
    // This is a plain game loop. GetMessageA blocks, and the loop stops on WM_MOUSEMOVE or when
    // GetMessageA returns 0 or -1.
    do {
        got = GetMessageA(&msg, nullptr, 0, 0);
        if (got > 0) DispatchMessageA(&msg);
    } while (got > 0 && msg.message != WM_MOUSEMOVE);
    // Ending on WM_MOUSEMOVE means GetMessageA kept waiting past the limit instead of returning 0
    // or -1.
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_MOUSEMOVE));
    // The timeout count must be the same after the long wait as before it.
    EXPECT_EQ(t::messageWaitTimeouts(), before);
    // The limit is set back to 5000 so later tests in the process do not run with 100.
    t::setMessageWaitLimit(5000);
}

TEST_F(DesktopWindow, ClosingTheWindowEndsTheLoop) {
    open(120, 90);
    // A WM_PROTOCOLS message carrying WM_DELETE_WINDOW is the close request a window manager sends
    // when a person closes the window.
    Atom const protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
    Atom const deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = topLevel();
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    // It is sent with no event mask, so it reaches the client that made the window, as a window
    // manager's would.
    XSendEvent(display_, topLevel(), False, NoEventMask, &event);
    XFlush(display_);
    MSG msg;
    // GetMessageA returns 0 on WM_QUIT, which ends the loop with msg holding it. loops caps the
    // loop at 10000 rounds if no quit comes.
    int loops = 0;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0 && ++loops < 10000) DispatchMessageA(&msg);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    // The close request must have arrived as WM_CLOSE, and the window must be gone once the loop
    // ends.
    EXPECT_TRUE(received(WM_CLOSE));
    EXPECT_FALSE(IsWindow(window_));
}

// _NET_WM_ICON of a top-level X window: the first image's width, height and ARGB pixels.
std::vector<unsigned long> netWmIcon(Display * display, ::Window window) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char * data = nullptr;
    std::vector<unsigned long> icon;
    // This asks for up to 1<<20 32-bit items of type CARDINAL and does not delete the property, so
    // reading it leaves it in place.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success && data && format == 32) {
        // Xlib hands format-32 data back as an array of C long, so the values are read as unsigned
        // long even where long is 64 bits.
        auto const * values = reinterpret_cast<unsigned long const *>(data);
        // Values 0 and 1 are the first image's width and height, and its pixels need width*height
        // more; 32x32 takes 1026 values. A shorter property gives an empty result.
        if (count >= 2 && values[0] * values[1] + 2 <= count)
            icon.assign(values, values + 2 + values[0] * values[1]);
    }
    // data is freed whether or not it held a usable icon.
    if (data) XFree(data);
    return icon;
}

// The two size values are skipped. Alpha is bits 24 to 31 of each ARGB value, and any nonzero
// alpha counts as opaque.
bool anyOpaque(std::vector<unsigned long> const & icon) {
    for (size_t i = 2; i < icon.size(); ++i)
        if ((icon[i] >> 24) & 0xFF) return true;
    return false;
}

// The title bar shows the window's icon: its class's, the one WM_SETICON
// gives it, and the system's application icon for a class icon with nothing
// to see in it.
TEST_F(DesktopWindow, TitleBarIconIsTheWindowsIcon) {
    r::Image red;
    // Opaque ARGB: alpha 0xFF with full red, and full blue for the copy below.
    red.pixels.assign(32 * 32, 0xFFFF0000u);
    r::Image blue = red;
    blue.pixels.assign(32 * 32, 0xFF0000FFu);
    // These ids are the ones LoadIconA below asks for through MAKEINTRESOURCEA.
    r::addIcon(201, red);
    r::addIcon(202, r::Image());  // registered without a picture
    r::addIcon(203, blue);
    HINSTANCE const program = GetModuleHandleA(nullptr);
    struct Case {
        char const * className;
        int classIcon;
        uint32_t expected;  // 0: any visible picture
    };
    // There are two window classes. The red class icon has its first pixel checked; for the empty
    // one, any visible picture passes.
    for (Case const c : {Case{"Icon Test Red", 201, 0xFFFF0000u}, Case{"Icon Test Blank", 202, 0}}) {
        SCOPED_TRACE(c.className);
        WNDCLASSA wc{};
        wc.lpfnWndProc = recordingProc;
        // LoadIconA must find even the empty icon, so each class has an hIcon.
        wc.hIcon = LoadIconA(program, MAKEINTRESOURCEA(c.classIcon));
        ASSERT_NE(wc.hIcon, nullptr);
        wc.lpszClassName = c.className;
        RegisterClassA(&wc);
        window_ = CreateWindowA(c.className, "Icon test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 150, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        // client_ is taken from the new window, since this test makes its windows itself.
        client_ = t::desktop::nativeWindowOf(window_);
        std::vector<unsigned long> icon;
        EXPECT_TRUE(pumpUntil([&] {
            // The property is polled until the window has set it.
            icon = netWmIcon(display_, topLevel());
            return !icon.empty();
        }));
        ASSERT_GT(icon.size(), 2u);
        EXPECT_TRUE(anyOpaque(icon));
        if (c.expected) {
            // The width must be 32 and the first pixel exactly red. The mask keeps 32 bits, since
            // unsigned long can be wider.
            EXPECT_EQ(icon[0], 32u);
            EXPECT_EQ(icon[2] & 0xFFFFFFFFu, c.expected);
        }
        if (c.classIcon == 201) {
            // The program's own icon for the window replaces its class's.
            SendMessageA(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIconA(program, MAKEINTRESOURCEA(203))));
            // The property is polled until its first pixel turns blue, the icon that WM_SETICON
            // set.
            EXPECT_TRUE(pumpUntil([&] {
                icon = netWmIcon(display_, topLevel());
                return icon.size() > 2 && (icon[2] & 0xFFFFFFFFu) == 0xFF0000FFu;
            }));
        }
        // Each window is destroyed and cleared in its case, so the next class gets its own window
        // in window_.
        DestroyWindow(window_);
        window_ = nullptr;
    }
}

// Over the window the pointer is its class cursor (the arrow), not the
// screen's own pointer, also where no window manager gives windows one.
TEST_F(DesktopWindow, PointerOverTheWindowIsTheArrow) {
    int event, error;
    ASSERT_TRUE(XFixesQueryExtension(display_, &event, &error));
    // The lambda returns the cursor image's pixels followed by its width and height, so pointers
    // of other sizes compare unequal. It is empty if XFixes gives no image.
    auto shownPointer = [&] {
        std::vector<unsigned long> pixels;
        if (XFixesCursorImage * image = XFixesGetCursorImage(display_)) {
            pixels.assign(image->pixels, image->pixels + image->width * image->height);
            pixels.push_back(image->width);
            pixels.push_back(image->height);
            XFree(image);
        }
        return pixels;
    };
    // Far from the window: the screen's own pointer.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), 1200, 1000, CurrentTime);
    // XSync waits until the server has moved the pointer, so the image read next is the screen's
    // own pointer.
    XSync(display_, False);
    std::vector<unsigned long> const screens = shownPointer();
    open(200, 150);
    moveTo(100, 75);
    std::vector<unsigned long> overWindow;
    EXPECT_TRUE(pumpUntil([&] {
        overWindow = shownPointer();
        // The shown pointer is polled until it differs from the screen's own.
        return !overWindow.empty() && overWindow != screens;
    }));
    EXPECT_NE(overWindow, screens);
    bool visible = false;
    // The loop stops two short of the end, so the width and height are not read as pixels. Any
    // nonzero alpha byte makes the pointer visible.
    for (size_t i = 0; i + 2 < overWindow.size(); ++i) visible = visible || (overWindow[i] >> 24);
    EXPECT_TRUE(visible);
}

// The top-level X window whose title is the text, 0 when none is shown.
::Window shownWindowTitled(Display * display, std::string const & title) {
    ::Window root, parent, found = 0;
    ::Window * children = nullptr;
    unsigned int count = 0;
    // Only the root's direct children are searched, and the search stops at the first match.
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count && !found; ++i) {
        XTextProperty text{};
        // When WM_NAME is set, its text is compared and then freed.
        if (XGetWMName(display, children[i], &text) && text.value) {
            XWindowAttributes a{};
            // An exact title match and a viewable map state are both needed, so a box not yet
            // shown is not found.
            if (title == reinterpret_cast<char const *>(text.value) && XGetWindowAttributes(display, children[i], &a) &&
                a.map_state == IsViewable)
                found = children[i];
            XFree(text.value);
        }
    }
    // The child list from XQueryTree is freed on the way out.
    if (children) XFree(children);
    return found;
}

// A message box that asks for an icon shows its picture beside the text:
// the same text with MB_ICONERROR takes a wider box than without.
TEST_F(DesktopWindow, MessageBoxShowsItsIcon) {
    // Message boxes are shown on the desktop for this test and switched off again at its end.
    t::showDialogsOnDesktop(true);
    auto shownWidth = [&](UINT type, char const * shot) {
        int width = 0;
        // MessageBoxA blocks this thread until the box closes, so a second thread plays the
        // person: it finds the box, measures it and closes it.
        std::thread person([&] {
            // The thread opens its own display connection instead of sharing display_ with the
            // blocked thread.
            Display * own = XOpenDisplay(nullptr);
            auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            ::Window box = 0;
            // It polls every 100 ms for up to 5 seconds; width stays 0 if no box appears.
            while (!box && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                box = shownWindowTitled(own, "Box test");
            }
            if (box) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));  // laid out and drawn
                XWindowAttributes a{};
                XGetWindowAttributes(own, box, &a);
                width = a.width;
                // Pictures are only written when DESKTOP_TEST_SHOTS names a directory.
                if (char const * dir = std::getenv("DESKTOP_TEST_SHOTS")) {
                    if (XImage * image = XGetImage(own, box, 0, 0, static_cast<unsigned>(a.width),
                                                   static_cast<unsigned>(a.height), AllPlanes, ZPixmap)) {
                        // A plain PPM for a person to look at.
                        std::string const path = std::string(dir) + "/" + shot;
                        if (FILE * f = std::fopen(path.c_str(), "wb")) {
                            // The P6 header holds the width, the height and 255 as the largest
                            // sample; three bytes per pixel follow.
                            std::fprintf(f, "P6 %d %d 255\n", a.width, a.height);
                            for (int y = 0; y < a.height; ++y)
                                for (int x = 0; x < a.width; ++x) {
                                    unsigned long const p = XGetPixel(image, x, y);
                                    // Red, green and blue are taken from bits 16-23, 8-15 and 0-7
                                    // of each pixel.
                                    unsigned char const rgb[3] = {static_cast<unsigned char>(p >> 16),
                                                                  static_cast<unsigned char>(p >> 8),
                                                                  static_cast<unsigned char>(p)};
                                    std::fwrite(rgb, 1, 3, f);
                                }
                            std::fclose(f);
                        }
                        XDestroyImage(image);
                    }
                }
                // The box is closed with the same WM_DELETE_WINDOW request a window manager sends,
                // and MessageBoxA must answer it with IDOK.
                XEvent event{};
                event.xclient.type = ClientMessage;
                event.xclient.window = box;
                event.xclient.message_type = XInternAtom(own, "WM_PROTOCOLS", False);
                event.xclient.format = 32;
                event.xclient.data.l[0] = static_cast<long>(XInternAtom(own, "WM_DELETE_WINDOW", False));
                event.xclient.data.l[1] = CurrentTime;
                XSendEvent(own, box, False, NoEventMask, &event);
                XFlush(own);
            }
            // The thread's connection is closed on every path, found or not.
            XCloseDisplay(own);
        });
        EXPECT_EQ(MessageBoxA(nullptr, "The file was not found.", "Box test", type), IDOK);
        // The join makes sure width is written before it is returned.
        person.join();
        return width;
    };
    // The text and title stay the same, first without and then with the error icon. The first box
    // must have been found, and the second must be wider.
    int const plain = shownWidth(MB_OK, "message_box_plain.ppm");
    int const error = shownWidth(MB_OK | MB_ICONERROR, "message_box_error.ppm");
    t::showDialogsOnDesktop(false);
    EXPECT_GT(plain, 0);
    EXPECT_GT(error, plain);
}

// Pixels of the client area as the screen shows them, as 0xRRGGBB.
std::vector<uint32_t> shownPixels(Display * display, POINT corner, int width, int height) {
    std::vector<uint32_t> pixels;
    // The image is taken from the root window at the client's screen corner, so it is what the
    // screen shows there, whatever window is on top.
    XImage * image = XGetImage(display, DefaultRootWindow(display), corner.x, corner.y, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), AllPlanes, ZPixmap);
    // On failure the result is empty, which never equals a full expected frame.
    if (!image) return pixels;
    // Pixels go row by row with the top byte dropped, so only 0xRRGGBB is compared.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

// A frame of four quadrants in known colours inside a one-pixel white frame,
// presented through each backend, is what the screen shows.
TEST_F(DesktopWindow, PresentedFrameIsWhatTheScreenShows) {
    int const width = 160, height = 120;
    open(width, height);
    IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // Red, green, blue and yellow fill the top-left, top-right, bottom-left and bottom-right
    // quadrants.
    D3DCOLOR const colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    std::vector<uint32_t> expected;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool const edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            // The quadrant index is (x >= w/2) + 2*(y >= h/2). For 160x120, x=100,y=10 gives 1
            // (green) and x=10,y=100 gives 2 (blue); the outermost pixels are white.
            expected.push_back(edge ? 0xFFFFFFu : colours[(x >= width / 2) + 2 * (y >= height / 2)]);
        }
    for (auto backend : {t::d3d9::BackendChoice::Reference, t::d3d9::BackendChoice::OpenGL}) {
        bool const gl = backend == t::d3d9::BackendChoice::OpenGL;
        // OpenGL is skipped, with the reason printed, when it is unavailable; the reference
        // backend always runs.
        if (gl && !t::d3d9::openGLUnavailableReason().empty()) {
            std::printf("no OpenGL here (%s): the reference backend only\n", t::d3d9::openGLUnavailableReason().c_str());
            continue;
        }
        SCOPED_TRACE(gl ? "OpenGL" : "reference");
        // The choice is set before CreateDevice so the device is made on it, which backendOf then
        // confirms.
        t::d3d9::setBackendChoice(backend);
        D3DPRESENT_PARAMETERS pp{};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.hDeviceWindow = window_;
        IDirect3DDevice9 * device = nullptr;
        // Windowed with BackBufferWidth left at 0, the back buffer takes the client width, 160.
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
                  D3D_OK);
        EXPECT_EQ(pp.BackBufferWidth, static_cast<UINT>(width));
        EXPECT_EQ(t::d3d9::backendOf(device), gl ? t::d3d9::BackendKind::OpenGL : t::d3d9::BackendKind::Reference);
        // A black frame is presented first, so the checked frame must replace one already on
        // screen.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x000000, 1.0f, 0);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        // The whole buffer is cleared white; the quadrant clears below leave a one-pixel edge of
        // it.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFF, 1.0f, 0);
        for (int q = 0; q < 4; ++q) {
            int const qx = q % 2, qy = q / 2;
            // Each quadrant is clipped to 1..w-1 and 1..h-1, and D3DRECT's x2 and y2 are
            // exclusive. So q=3 gives {80,60,159,119}, filling up to 158,118 and leaving column
            // 159 and row 119 white.
            D3DRECT rect = {std::max(1, qx * width / 2), std::max(1, qy * height / 2),
                            std::min(width - 1, (qx + 1) * width / 2), std::min(height - 1, (qy + 1) * height / 2)};
            device->Clear(1, &rect, D3DCLEAR_TARGET, colours[q], 1.0f, 0);
        }
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        std::vector<uint32_t> shown;
        // The screen is polled until it matches exactly; if it never does, the count of wrong
        // pixels below shows how far off it was.
        EXPECT_TRUE(pumpUntil([&] {
            shown = shownPixels(display_, onScreen(0, 0), width, height);
            return shown == expected;
        }));
        ASSERT_EQ(shown.size(), expected.size());
        int wrong = 0;
        for (size_t i = 0; i < shown.size(); ++i) wrong += shown[i] != expected[i];
        EXPECT_EQ(wrong, 0);
        device->Release();
    }
    // Automatic is restored so the backend choice does not carry on into later tests.
    t::d3d9::setBackendChoice(t::d3d9::BackendChoice::Automatic);
    d3d->Release();
}

// The display modes are the screen's (1280x1024 on the test's display): its
// own first, none larger; full screen in its own mode, the window covers it.
TEST_F(DesktopWindow, DisplayModesAreTheMonitorsAndItsOwnFillsIt) {
    open(160, 120);
    Display * shown = display_;
    int const screenWidth = DisplayWidth(shown, DefaultScreen(shown));
    int const screenHeight = DisplayHeight(shown, DefaultScreen(shown));
    IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DDISPLAYMODE current{};
    // The adapter's current mode must be the screen's size.
    ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &current), D3D_OK);
    EXPECT_EQ(static_cast<int>(current.Width), screenWidth);
    EXPECT_EQ(static_cast<int>(current.Height), screenHeight);
    UINT const count = d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
    // More than one mode must be offered.
    ASSERT_GT(count, 1u);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        ASSERT_EQ(d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, i, &mode), D3D_OK);
        // The first enumerated mode is the screen's own, and no mode may be larger than the screen
        // on either axis.
        if (i == 0) {
            EXPECT_EQ(static_cast<int>(mode.Width), screenWidth);
            EXPECT_EQ(static_cast<int>(mode.Height), screenHeight);
        }
        EXPECT_LE(static_cast<int>(mode.Width), screenWidth) << "mode " << i;
        EXPECT_LE(static_cast<int>(mode.Height), screenHeight) << "mode " << i;
    }

    D3DPRESENT_PARAMETERS pp{};
    // The device goes full screen at the current mode's size.
    pp.Windowed = FALSE;
    pp.BackBufferWidth = current.Width;
    pp.BackBufferHeight = current.Height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window_;
    IDirect3DDevice9 * device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF00, 1.0f, 0);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    XWindowAttributes a{};
    POINT corner = {-1, -1};
    EXPECT_TRUE(pumpUntil([&] {
        corner = onScreen(0, 0);
        // The client's X window must cover the whole screen starting at 0,0.
        return XGetWindowAttributes(display_, client_, &a) && a.width == screenWidth && a.height == screenHeight &&
               corner.x == 0 && corner.y == 0;
    })) << a.width << "x" << a.height << " at " << corner.x << "," << corner.y;
    std::vector<uint32_t> const pixels = shownPixels(display_, {0, 0}, screenWidth, screenHeight);
    // Every shown pixel must be the green clear colour. std::count's result is compared as long.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x00FF00u), static_cast<long>(pixels.size()));
    device->Release();
    d3d->Release();
}

// A full-screen window shown larger than its mode (a window manager, here
// another program, stretched it, and keeps doing so when the layer asks for
// the mode's size again) shows the frame stretched over it; the window keeps
// the mode's size, and the pointer is read through the stretch, also inside
// a clip to the window as a game sets it.
TEST_F(DesktopWindow, StretchedFullScreenWindowReadsThePointerThroughTheStretch) {
    open(160, 120);
    int const screenWidth = DisplayWidth(display_, DefaultScreen(display_));
    int const screenHeight = DisplayHeight(display_, DefaultScreen(display_));
    // Undecorated, as a game makes its window for full screen.
    SetWindowLong(window_, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
    // With the menu removed, the client is the whole window.
    SetMenu(window_, nullptr);
    IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = FALSE;
    // 800x600 is the full-screen mode asked for, smaller than the screen.
    pp.BackBufferWidth = 800;
    pp.BackBufferHeight = 600;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window_;
    IDirect3DDevice9 * device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    XWindowAttributes a{};
    // The wait lasts until the client's X window takes the mode's 800x600 size.
    ASSERT_TRUE(pumpUntil([&] {
        return XGetWindowAttributes(display_, client_, &a) && a.width == 800 && a.height == 600;
    })) << a.width << "x" << a.height;
    RECT bounds;
    GetWindowRect(window_, &bounds);
    // The clip is the window's own rectangle in the program's coordinates, as a game sets it.
    ClipCursor(&bounds);
    gMessages.clear();
    // This is true while the client X window covers the whole screen.
    auto stretched = [&] {
        return XGetWindowAttributes(display_, client_, &a) && a.width == screenWidth && a.height == screenHeight;
    };
    bool kept = false;
    // Up to eight times, the test plays the window manager: it stretches the top-level to the
    // screen, waits until that shows, then watches. kept means no shrink back came.
    for (int insisted = 0; insisted < 8 && !kept; ++insisted) {
        XMoveResizeWindow(display_, topLevel(), 0, 0, static_cast<unsigned>(screenWidth),
                          static_cast<unsigned>(screenHeight));
        XFlush(display_);
        ASSERT_TRUE(pumpUntil(stretched)) << a.width << "x" << a.height;
        // pumpUntil is given a limit of 1500 ms here; a false result means the window stayed
        // stretched that long.
        kept = !pumpUntil([&] { return !stretched(); }, std::chrono::milliseconds(1500));
    }
    ASSERT_TRUE(kept) << "the layer never let the window stay stretched";
    POINT const pointed = {screenWidth - 10, screenHeight / 2};
    // The screen point is scaled into the 800x600 client, rounding down. On 1280x1024, 1270,512
    // gives 1270*800/1280 = 793 and 512*600/1024 = 300.
    POINT const expected = {pointed.x * 800 / screenWidth, pointed.y * 600 / screenHeight};
    // The pointer goes to the screen point near the right edge, then clicks there.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), pointed.x, pointed.y, CurrentTime);
    button(1, true);
    button(1, false);
    ASSERT_TRUE(pumpUntil([&] { return received(WM_LBUTTONUP); }));
    // The last move and the press must both report the scaled point, not the screen one.
    for (UINT message : {WM_MOUSEMOVE, WM_LBUTTONDOWN}) {
        std::vector<Message> const seen = all(message);
        ASSERT_FALSE(seen.empty()) << message;
        EXPECT_EQ(xOf(seen.back().lParam), expected.x) << message;
        EXPECT_EQ(yOf(seen.back().lParam), expected.y) << message;
    }
    ::Window root, child;
    int rx = 0, ry = 0, wx, wy;
    unsigned int mask;
    // The X pointer must stay where it was put: the clip, set in the 800x600 rectangle, must not
    // pull it back on the larger stretched window.
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rx, &ry, &wx, &wy, &mask);
    EXPECT_EQ(rx, pointed.x);
    EXPECT_EQ(ry, pointed.y);
    RECT client;
    GetClientRect(window_, &client);
    // The program still sees the mode's size, and no WM_SIZE arrived after the clear.
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    EXPECT_FALSE(received(WM_SIZE));
    ClipCursor(nullptr);
    device->Release();
    d3d->Release();
}

}  // namespace
}  // namespace desktoptest
