/*
 * Tests window geometry with the WindowTest fixture, starting with the frame each style, extended
 * style and menu adds, and how client and screen coordinates follow that frame. Further tests
 * cover style, menu and placement changes and the WM_MOVE and WM_SIZE messages they send, as well
 * as minimise, maximise and restore. Others check frame dragging bounded by WM_GETMINMAXINFO,
 * child placement, window text, extra window bytes, class lifetime and system metrics for a set of
 * monitors. Most tests clear seen just before the step they check, then read only the messages
 * that step produced.
 */
#include "test_window.h"

namespace {

// Width and height of a rectangle given by its corners.
LONG width(RECT const & r) { return r.right - r.left; }
LONG height(RECT const & r) { return r.bottom - r.top; }

}  // namespace

using WindowGeometry = WindowTest;

TEST_F(WindowGeometry, ClientRectangleIsWhatAdjustWindowRectAsksFor) {
    struct Case {
        DWORD style;
        DWORD exStyle;
        bool menu;
        RECT frame;  // what AdjustWindowRectEx adds on each side
    };
    // The frames combine a caption of 20 (16 for a tool window), a menu bar of 20, a thick frame
    // of 4 per side, a dialog frame of 3, a border of 1, a static edge of 1 and a client edge of
    // 2. For example, WS_OVERLAPPEDWINDOW with a menu gives 4 + 20 + 20 = 44 on top.
    Case const cases[] = {
        {WS_OVERLAPPEDWINDOW, 0, false, {4, 24, 4, 4}},
        {WS_OVERLAPPEDWINDOW, 0, true, {4, 44, 4, 4}},
        {WS_OVERLAPPEDWINDOW | WS_VISIBLE, WS_EX_CLIENTEDGE, true, {6, 46, 6, 6}},
        {WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 0, false, {3, 23, 3, 3}},
        {WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 0, true, {3, 43, 3, 3}},
        {WS_POPUP | WS_SYSMENU | WS_VISIBLE, 0, false, {0, 0, 0, 0}},
        {WS_POPUP | WS_SYSMENU | WS_VISIBLE, 0, true, {0, 20, 0, 0}},
        {WS_POPUP | WS_BORDER, 0, false, {1, 1, 1, 1}},
        {WS_POPUP | WS_THICKFRAME, WS_EX_STATICEDGE, false, {5, 5, 5, 5}},
        {WS_POPUP, WS_EX_DLGMODALFRAME, true, {3, 23, 3, 3}},
        {WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, false, {3, 19, 3, 3}},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.style << " ex " << c.exStyle << " menu " << c.menu);
        RECT r = {0, 0, 400, 300};
        // AdjustWindowRectEx grows the 400 by 300 client rectangle outward by the frame; for
        // example, {4, 24, 4, 4} gives {-4, -24, 404, 304}.
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, c.exStyle));
        EXPECT_EQ(r.left, -c.frame.left);
        EXPECT_EQ(r.top, -c.frame.top);
        EXPECT_EQ(r.right, 400 + c.frame.right);
        EXPECT_EQ(r.bottom, 300 + c.frame.bottom);

        HMENU menu = c.menu ? CreateMenu() : nullptr;
        // Creating a window of the adjusted size at 50, 60 must give back exactly the 400 by 300
        // client area, as with a 408 by 328 window for the first case.
        HWND w = CreateWindowExA(c.exStyle, "TestWindow", "", c.style, 50, 60, width(r), height(r), nullptr, menu,
                                 nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        RECT client, window;
        ASSERT_TRUE(GetClientRect(w, &client));
        ASSERT_TRUE(GetWindowRect(w, &window));
        EXPECT_EQ(client.left, 0);
        EXPECT_EQ(client.top, 0);
        EXPECT_EQ(client.right, 400);
        EXPECT_EQ(client.bottom, 300);
        EXPECT_EQ(window.left, 50);
        EXPECT_EQ(width(window), width(r));
        POINT origin = {0, 0};
        ASSERT_TRUE(ClientToScreen(w, &origin));
        // The client origin sits inside the window corner by the frame's left and top: 54, 84 for
        // the first case.
        EXPECT_EQ(origin.x, 50 + c.frame.left);
        EXPECT_EQ(origin.y, 60 + c.frame.top);
        ASSERT_TRUE(ScreenToClient(w, &origin));
        EXPECT_EQ(origin.x, 0);
        EXPECT_EQ(origin.y, 0);
        EXPECT_TRUE(DestroyWindow(w));
        if (menu) {
            EXPECT_EQ(GetMenuItemCount(menu), -1);  // destroyed with its window
        }
    }
}

TEST_F(WindowGeometry, OverlappedWindowsAlwaysHaveACaptionAndDefaultPlacement) {
    HWND w = CreateWindowA("TestWindow", "t", WS_OVERLAPPED, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // WS_OVERLAPPED is zero, yet the window still gets WS_CAPTION added.
    EXPECT_EQ(GetWindowLongA(w, GWL_STYLE) & WS_CAPTION, static_cast<LONG>(WS_CAPTION));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_GT(width(r), 0);
    EXPECT_GT(height(r), 0);
    RECT client;
    GetClientRect(w, &client);
    // With a caption but no thick frame, the client height is the window height less a 3-pixel
    // frame top and bottom and the 20-pixel caption.
    EXPECT_EQ(client.bottom, height(r) - 2 * 3 - 20);
}

TEST_F(WindowGeometry, TheFrameFollowsStyleAndMenuChanges) {
    HMENU menu = CreateMenu();
    HWND w = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, menu);
    RECT before;
    GetClientRect(w, &before);
    // Cleared after creation, so only messages from the menu and style changes below are counted.
    seen().clear();

    // Detaching the menu gives its height to the client area at once.
    ASSERT_TRUE(SetMenu(w, nullptr));
    EXPECT_EQ(GetMenu(w), nullptr);
    RECT after;
    GetClientRect(w, &after);
    EXPECT_EQ(after.bottom, before.bottom + GetSystemMetrics(SM_CYMENU));
    std::vector<Seen> sizes = only(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    // WM_SIZE carries the new client height in the high word of lParam.
    EXPECT_EQ(HIWORD(sizes[0].lParam), after.bottom);

    // A borderless popup style: the client area is the whole window.
    SetWindowLongA(w, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
    // The stored style is exactly the three flags given, with nothing added for the popup.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)), 0x90080000u);
    RECT window, client;
    GetWindowRect(w, &window);
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, width(window));
    EXPECT_EQ(client.bottom, height(window));
    ASSERT_TRUE(SetMenu(w, menu));
    GetClientRect(w, &client);
    // Reattaching the menu takes its 20-pixel bar from the client area.
    EXPECT_EQ(client.bottom, height(window) - 20);
}

TEST_F(WindowGeometry, PlacementSendsMoveAndSizeOnlyForWhatChanged) {
    // A frameless popup, so client and window coincide, and WM_MOVE and WM_SIZE report the
    // window's own position and size.
    HWND w = create(WS_POPUP | WS_VISIBLE, nullptr, nullptr, {0, 0, 200, 100});
    seen().clear();
    // SWP_NOSIZE with a changed position sends only WM_MOVE, and HWND_TOPMOST sets WS_EX_TOPMOST.
    ASSERT_TRUE(SetWindowPos(w, HWND_TOPMOST, 30, 40, 0, 0, SWP_NOSIZE));
    EXPECT_EQ(messagesOf(w), std::vector<UINT>({WM_MOVE}));
    EXPECT_TRUE(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // MAKELPARAM packs x in the low word and y in the high word.
    EXPECT_EQ(only(WM_MOVE)[0].lParam, MAKELPARAM(30, 40));

    seen().clear();
    ASSERT_TRUE(SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 300, 150, SWP_NOMOVE));
    EXPECT_EQ(messagesOf(w), std::vector<UINT>({WM_SIZE}));
    EXPECT_FALSE(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(only(WM_SIZE)[0].lParam, MAKELPARAM(300, 150));

    seen().clear();
    // Moving to the place and size the window already has sends no messages at all.
    ASSERT_TRUE(MoveWindow(w, 30, 40, 300, 150, TRUE));
    EXPECT_TRUE(seen().empty());
    // An unknown handle fails with ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_FALSE(SetWindowPos(reinterpret_cast<HWND>(0x1234), nullptr, 0, 0, 0, 0, SWP_NOSIZE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowGeometry, MinimiseMaximiseAndRestoreReportTheirSizeKinds) {
    HWND w = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    RECT normal;
    GetWindowRect(w, &normal);
    // A visible window created this way becomes active and takes the focus.
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetFocus(), w);

    seen().clear();
    // Minimising sends one WM_SIZE with SIZE_MINIMIZED, leaves a zero-width client area and clears
    // the active window.
    EXPECT_TRUE(ShowWindow(w, SW_MINIMIZE));
    EXPECT_TRUE(IsIconic(w));
    ASSERT_EQ(only(WM_SIZE).size(), 1u);
    EXPECT_EQ(only(WM_SIZE)[0].wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 0);
    EXPECT_EQ(GetActiveWindow(), nullptr);

    seen().clear();
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsIconic(w));
    ASSERT_EQ(only(WM_SIZE).size(), 1u);
    EXPECT_EQ(only(WM_SIZE)[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    RECT restored;
    GetWindowRect(w, &restored);
    // Restoring puts back the rectangle saved before minimising and makes the window active again.
    EXPECT_EQ(restored.left, normal.left);
    EXPECT_EQ(restored.bottom, normal.bottom);
    EXPECT_EQ(GetActiveWindow(), w);

    seen().clear();
    // Sent through the procedure, where the null handler lets DefWindowProcA carry out
    // SC_MAXIMIZE.
    SendMessageA(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(w));
    ASSERT_EQ(only(WM_SIZE).size(), 1u);
    EXPECT_EQ(only(WM_SIZE)[0].wParam, static_cast<WPARAM>(SIZE_MAXIMIZED));
    RECT maximised;
    GetWindowRect(w, &maximised);
    // A maximised window has exactly the size given by SM_CXMAXIMIZED and SM_CYMAXIMIZED.
    EXPECT_EQ(width(maximised), GetSystemMetrics(SM_CXMAXIMIZED));
    EXPECT_EQ(height(maximised), GetSystemMetrics(SM_CYMAXIMIZED));
    ShowWindow(w, SW_SHOWNORMAL);
    GetWindowRect(w, &restored);
    EXPECT_EQ(restored.right, normal.right);
}

// A window minimised from maximised comes back maximised, and back from that
// to its own size and place.
TEST_F(WindowGeometry, AWindowMinimisedFromMaximisedIsRestoredMaximised) {
    HWND w = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    RECT normal, maximised, back;
    GetWindowRect(w, &normal);
    ShowWindow(w, SW_MAXIMIZE);
    GetWindowRect(w, &maximised);
    ShowWindow(w, SW_MINIMIZE);
    // IsZoomed reports false while the window is minimised, even though it was maximised.
    EXPECT_FALSE(IsZoomed(w));

    seen().clear();
    ShowWindow(w, SW_RESTORE);
    EXPECT_TRUE(IsZoomed(w));
    ASSERT_EQ(only(WM_SIZE).size(), 1u);
    EXPECT_EQ(only(WM_SIZE)[0].wParam, static_cast<WPARAM>(SIZE_MAXIMIZED));
    GetWindowRect(w, &back);
    EXPECT_EQ(width(back), width(maximised));
    EXPECT_EQ(height(back), height(maximised));

    // A second restore leaves the maximised state and brings back the rectangle saved before
    // maximising.
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(w));
    GetWindowRect(w, &back);
    EXPECT_EQ(back.left, normal.left);
    EXPECT_EQ(back.top, normal.top);
    EXPECT_EQ(back.right, normal.right);
    EXPECT_EQ(back.bottom, normal.bottom);
}

TEST_F(WindowGeometry, DraggingTheFrameIsBracketedAndHonoursTheMinimumTrackingSize) {
    HWND w = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Answers WM_GETMINMAXINFO itself and returns 0, so any drag is held to at least 100 by 100.
    handler() = [](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT * result) {
        if (message != WM_GETMINMAXINFO) return false;
        reinterpret_cast<MINMAXINFO *>(lParam)->ptMinTrackSize = {100, 100};
        *result = 0;
        return true;
    };
    seen().clear();
    // The target rectangle is 45 wide and 395 tall, so the width is raised to the 100 minimum
    // while the height is kept.
    platform::testing::dragWindowFrame(w, {5, 5, 50, 400});
    std::vector<UINT> messages = messagesOf(w);
    // Only the bracketing messages have fixed places; what comes between them may vary, as long as
    // it includes exactly one WM_SIZE.
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(messages.front(), static_cast<UINT>(WM_ENTERSIZEMOVE));
    EXPECT_EQ(messages.back(), static_cast<UINT>(WM_EXITSIZEMOVE));
    ASSERT_EQ(only(WM_SIZE).size(), 1u);
    EXPECT_EQ(only(WM_SIZE)[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(width(r), 100);
    EXPECT_EQ(height(r), 395);
}

TEST_F(WindowGeometry, ChildWindowsArePlacedInTheirParentsClientArea) {
    HWND parent = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // For a child, the menu argument is its ID, read back with GWL_ID, and the rectangle is in the
    // parent's client coordinates.
    HWND child = create(WS_CHILD | WS_VISIBLE, reinterpret_cast<HMENU>(7), parent, {10, 10, 60, 40});
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_EQ(GetWindowLongA(child, GWL_ID), 7);
    EXPECT_TRUE(IsChild(parent, child));
    POINT parentOrigin = {0, 0}, childOrigin = {0, 0};
    ClientToScreen(parent, &parentOrigin);
    ClientToScreen(child, &childOrigin);
    EXPECT_EQ(childOrigin.x, parentOrigin.x + 10);
    EXPECT_EQ(childOrigin.y, parentOrigin.y + 10);
    // WS_CHILD with no parent fails with ERROR_TLW_WITH_WSCHILD.
    EXPECT_EQ(CreateWindowA("TestWindow", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
    ShowWindow(parent, SW_HIDE);
    // Hiding the parent makes IsWindowVisible report the child as hidden too.
    EXPECT_FALSE(IsWindowVisible(child));
}

TEST_F(WindowGeometry, LongValuesAndTextRoundTrip) {
    WNDCLASSW c = {};
    c.lpfnWndProc = DefWindowProcW;
    // Sixteen extra bytes per window, addressed by byte offsets through GetWindowLong and
    // SetWindowLong.
    c.cbWndExtra = 16;
    c.lpszClassName = L"WideWindow";
    ASSERT_NE(RegisterClassW(&c), 0);
    // A second registration of the same name fails with ERROR_CLASS_ALREADY_EXISTS.
    EXPECT_EQ(RegisterClassW(&c), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    // Class names match without regard to case.
    HWND w = CreateWindowW(L"widewindow", L"caf\u00e9 \u20ac", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
    ASSERT_NE(w, nullptr);
    wchar_t wide[16];
    // Lengths exclude the terminator: six wide characters, or nine UTF-8 bytes, since é takes two
    // bytes and € takes three.
    EXPECT_EQ(GetWindowTextW(w, wide, 16), 6);
    EXPECT_EQ(std::wstring(wide), L"caf\u00e9 \u20ac");
    char narrow[32];
    EXPECT_EQ(GetWindowTextA(w, narrow, 32), 9);  // UTF-8
    EXPECT_EQ(std::string(narrow), "caf\xc3\xa9 \xe2\x82\xac");
    // A 3-character buffer holds two characters and the terminator.
    EXPECT_EQ(GetWindowTextW(w, wide, 3), 2);
    EXPECT_EQ(std::wstring(wide), L"ca");
    ASSERT_TRUE(SetWindowTextA(w, "plain"));
    EXPECT_EQ(GetWindowTextLengthA(w), 5);

    // An 8-byte value at offset 8 fills bytes 8 to 15 of the 16, and the call returns the previous
    // value, 0.
    EXPECT_EQ(SetWindowLongPtrA(w, 8, 0x1122334455667788), 0);
    EXPECT_EQ(GetWindowLongPtrA(w, 8), 0x1122334455667788);
    // A 4-byte read at offset 13 would end past byte 16, so it fails with ERROR_INVALID_INDEX.
    EXPECT_EQ(GetWindowLongA(w, 13), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    // GWLP_USERDATA is a slot separate from the extra bytes.
    SetWindowLongPtrA(w, GWLP_USERDATA, 42);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), 42);

    // A class cannot be unregistered while a window of it exists; after DestroyWindow it can be,
    // and its name is then unknown to CreateWindowW.
    EXPECT_FALSE(UnregisterClassW(L"WideWindow", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassW(L"WideWindow", nullptr));
    EXPECT_EQ(CreateWindowW(L"WideWindow", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(WindowGeometry, ClassCursorIsTheOneRegistered) {
    HWND w = create();
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    // Both the 32-bit and the pointer-sized class reads return the arrow cursor that SetUp
    // registered.
    EXPECT_EQ(reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(GetClassLongA(w, GCL_HCURSOR))), arrow);
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrA(w, GCLP_HCURSOR)), arrow);
}

TEST_F(WindowGeometry, SystemMetricsDescribeThePrimaryMonitorAndFrames) {
    // Sets up a primary 1024 by 768 monitor whose second rectangle is 738 tall, and a second 800
    // by 600 monitor to its left.
    platform::testing::setMonitors({{{0, 0, 1024, 768}, {0, 0, 1024, 738}, true},
                                    {{-800, 0, 0, 600}, {-800, 0, 0, 600}, false}});
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    // The virtual screen spans both monitors, from -800 to 1024, so it is 1824 wide.
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -800);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1824);
    // The maximised height follows the primary monitor's 738-tall second rectangle.
    EXPECT_EQ(GetSystemMetrics(SM_CYMAXIMIZED), 738);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 20);
    EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 4);
    // An unknown index gives 0.
    EXPECT_EQ(GetSystemMetrics(12345), 0);
    // Undoes setMonitors so later tests do not see these monitors.
    platform::testing::resetMonitors();
}
