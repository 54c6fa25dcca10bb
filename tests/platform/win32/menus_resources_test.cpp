/*
 * Tests the emulated resource and shell calls. These cover menus and accelerators built from a
 * resource registry, popup menus and message boxes answered from a script, icons, cursors, raw
 * data resources, accessibility settings, and the pointer's show counter and clip. The Resources
 * fixture clears the registry and the recorded script calls, then registers menu 141 and
 * accelerator table 113, so every test starts from the same registry. TearDown clears the registry
 * again before the window fixture shuts down. Key tests run through pumpWithAccelerators, which
 * gives TranslateAcceleratorA the first look at each message.
 */
#include "test_window.h"
#include "win32/resource_internals.h"

#include <cstring>

namespace {

class Resources : public WindowTest {
protected:
    void SetUp() override {
        // The window fixture is set up first; the resets that follow keep calls and script answers
        // from an earlier test out of this one.
        WindowTest::SetUp();
        platform::testing::clearResources();
        platform::testing::resetMessageBoxes();
        platform::testing::resetPopupMenus();
        // Each item is text, command id, flags and children. The two top-level entries have no
        // command and own submenus, so GetMenuItemID on them gives -1.
        platform::resources::addMenu(141, {
            {"&File", 0, 0, {{"&Change device...\tF2", 40002, 0, {}}, {"", 0, MF_SEPARATOR, {}}, {"E&xit", 40001, 0, {}}}},
            {"&View", 0, 0, {{"&Stats", 40010, MF_CHECKED, {}}, {"&Wireframe", 40011, MF_GRAYED, {}}}},
        });
        // Each entry is flags, key and command. The last entry lacks FVIRTKEY, so it matches the
        // character 'q' rather than a virtual key.
        platform::resources::addAccelerators(113, {
            {FVIRTKEY | FNOINVERT, VK_F2, 40002},
            {FVIRTKEY | FALT | FNOINVERT, VK_RETURN, 40003},
            {FVIRTKEY | FCONTROL | FNOINVERT, 'S', 40010},
            {FNOINVERT, 'q', 40001},
        });
    }
    void TearDown() override {
        // The registry is emptied before the base teardown so registered items do not outlive the
        // fixture.
        platform::testing::clearResources();
        WindowTest::TearDown();
    }

    // Collects the command ids, taken from the low word of wParam, in the order the WM_COMMAND
    // messages were recorded.
    static std::vector<WORD> commands() {
        std::vector<WORD> result;
        for (Seen const & s : only(WM_COMMAND)) result.push_back(LOWORD(s.wParam));
        return result;
    }

    // The usual loop: accelerators first, then translation and dispatch.
    static void pumpWithAccelerators(HWND window, HACCEL table) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Skipping translation and dispatch means a key that made a command produces no
            // WM_CHAR and never reaches the window procedure.
            if (TranslateAcceleratorA(window, table, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
};

}  // namespace

TEST_F(Resources, MenuFromTheRegistryKeepsItsItemsAndStates) {
    HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCE(141));
    ASSERT_NE(bar, nullptr);
    // The "#141" string form with the program's module handle finds the same menu.
    EXPECT_EQ(LoadMenuA(GetModuleHandleA(nullptr), "#141") != nullptr, true);
    EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCE(142)), nullptr);
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuItemID(file, 2), 40001u);
    // Position 1 is the empty separator entry from SetUp.
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    char text[32];
    // 20 is the length of "&Change device...\tF2" without its terminator. The search by command
    // reaches into the File submenu.
    EXPECT_EQ(GetMenuStringA(bar, 40002, text, 32, MF_BYCOMMAND), 20);
    EXPECT_STREQ(text, "&Change device...\tF2");

    // By command the submenus are searched; each call reports the state before it.
    EXPECT_EQ(CheckMenuItem(bar, 40010, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(bar, 40010, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(bar, 40010, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    // EnableMenuItem also returns the earlier state: grayed first, then enabled.
    EXPECT_EQ(EnableMenuItem(bar, 40011, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(bar, 40011, MF_BYCOMMAND | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
    // An unknown command, or a position beyond the two items, gives -1.
    EXPECT_EQ(CheckMenuItem(bar, 49999, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(-1));
    EXPECT_EQ(EnableMenuItem(bar, 7, MF_BYPOSITION | MF_GRAYED), -1);

    HWND w = create(WS_OVERLAPPEDWINDOW, bar);
    EXPECT_EQ(GetMenu(w), bar);
    // The menu is detached first so the window never holds a destroyed menu.
    ASSERT_TRUE(SetMenu(w, nullptr));
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_EQ(GetMenuItemCount(file), -1);  // submenus go with their menu
    // Destroying the same handle twice fails, and the dead handle cannot be attached to a window.
    EXPECT_FALSE(DestroyMenu(bar));
    EXPECT_FALSE(SetMenu(w, bar));
}

TEST_F(Resources, PopupMenusAnswerFromTheScript) {
    HWND w = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HMENU popup = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(popup, MF_STRING, 5, "Five"));
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 10, 20, 0, w, nullptr), 0);  // dismissed
    // Each scripted choice answers one call only, so the third call needs its own script.
    platform::testing::scriptPopupMenuChoice(5);
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 10, 20, 0, w, nullptr), 5);
    platform::testing::scriptPopupMenuChoice(5);
    // Without TPM_RETURNCMD the call returns nonzero and posts WM_COMMAND to the window instead of
    // returning the id.
    EXPECT_TRUE(TrackPopupMenu(popup, TPM_LEFTALIGN, 30, 40, 0, w, nullptr));
    EXPECT_TRUE(commands().empty());  // posted, not sent
    pump();
    EXPECT_EQ(commands(), std::vector<WORD>({5}));
    auto calls = platform::testing::popupMenuCalls();
    // The dismissed call is recorded too, which is why there are three entries.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].x, 30);
    EXPECT_EQ(calls[2].window, w);
}

TEST_F(Resources, AcceleratorsTurnMatchingKeysIntoCommands) {
    HWND w = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HACCEL table = LoadAcceleratorsA(nullptr, MAKEINTRESOURCE(113));
    ASSERT_NE(table, nullptr);
    using platform::testing::injectKeyDown;
    using platform::testing::injectKeyUp;
    using platform::testing::injectKeyPress;

    injectKeyPress(w, VK_F2);                 // 40002
    injectKeyPress(w, 'S');                   // no Ctrl: an 's' character, no command
    injectKeyDown(w, VK_CONTROL);
    injectKeyPress(w, 'S');                   // 40010
    injectKeyUp(w, VK_CONTROL);
    injectKeyDown(w, VK_MENU);
    injectKeyPress(w, VK_RETURN);             // 40003, from a system key
    injectKeyUp(w, VK_MENU);
    injectKeyPress(w, 'Q');                   // the character 'q': 40001
    injectKeyDown(w, VK_SHIFT);
    injectKeyPress(w, VK_F2);                 // Shift is not in the entry
    injectKeyUp(w, VK_SHIFT);
    // Every injected key goes through the accelerator table before translation.
    pumpWithAccelerators(w, table);

    EXPECT_EQ(commands(), std::vector<WORD>({40002, 40010, 40003, 40001}));
    // A high word of 1 marks each WM_COMMAND as coming from an accelerator.
    for (Seen const & s : only(WM_COMMAND)) EXPECT_EQ(HIWORD(s.wParam), 1);
    // The keys that made commands never reached the window.
    std::vector<Seen> chars = only(WM_CHAR);
    // Only the unmatched plain S made a character. Shift+F2 matched nothing, but F2 has no
    // character.
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('s'));

    EXPECT_TRUE(DestroyAcceleratorTable(table));
    // Fields in order: window, message, wParam, lParam, time, point.
    MSG msg = {w, WM_KEYDOWN, VK_F2, 0, 0, {0, 0}};
    EXPECT_EQ(TranslateAcceleratorA(w, table, &msg), 0);
    // A destroyed table is rejected with ERROR_INVALID_ACCEL_HANDLE rather than matched.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCEL_HANDLE));
}

TEST_F(Resources, IconsAndCursorsComeFromTheSystemOrTheProgram) {
    // Only size and hotspot X are set; the test reads back height and hotspot X through iconImage.
    platform::resources::Image image;
    image.width = 16;
    image.height = 24;
    image.hotspotX = 3;
    platform::resources::addIcon(101, image);
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(101));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCE(101)), nullptr);  // not a system icon
    // The wide call with the same id returns the same handle, so loading twice does not create a
    // new icon.
    EXPECT_EQ(LoadIconW(GetModuleHandleA(nullptr), MAKEINTRESOURCEW(101)), icon);
    platform::win32::IconImage loaded;
    ASSERT_TRUE(platform::win32::iconImage(icon, &loaded));
    EXPECT_EQ(loaded.height, 24);
    EXPECT_EQ(loaded.hotspotX, 3);

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    // Each system cursor id maps to one shared handle, and different ids map to different handles.
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    EXPECT_NE(LoadCursorA(nullptr, IDC_WAIT), arrow);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
    EXPECT_EQ(LoadCursorA(GetModuleHandleA(nullptr), "NOSUCHCURSOR"), nullptr);
    // A missing name sets ERROR_RESOURCE_NAME_NOT_FOUND.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(Resources, DataResourcesAreFoundByTypeAndName) {
    // Twelve bytes, so SizeofResource must report 12.
    std::vector<unsigned char> const wave = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    platform::resources::addData("WAVE", "click", wave);
    // Numeric id 7 is later found through the "#7" string form with a null module.
    platform::resources::addData(RT_RCDATA, 7, {1, 2, 3});
    HMODULE self = GetModuleHandleA(nullptr);

    HRSRC found = FindResourceA(self, "CLICK", "wave");  // names ignore case
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SizeofResource(self, found), wave.size());
    HGLOBAL data = LoadResource(self, found);
    ASSERT_NE(data, nullptr);
    auto const * bytes = static_cast<unsigned char const *>(LockResource(data));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes, wave.data(), wave.size()), 0);

    EXPECT_NE(FindResourceA(nullptr, "#7", RT_RCDATA), nullptr);
    // "WAV" is not a prefix match for "WAVE"; a missing type is reported before the name is
    // checked.
    EXPECT_EQ(FindResourceA(self, "click", "WAV"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(FindResourceA(self, "clack", "WAVE"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // Resources are found only through this program's module, not through another loaded library.
    EXPECT_EQ(FindResourceA(LoadLibraryA("kernel32.dll"), "click", "WAVE"), nullptr);
    // A pointer that FindResourceA never returned is rejected.
    EXPECT_EQ(LoadResource(self, reinterpret_cast<HRSRC>(&data)), nullptr);
    EXPECT_EQ(LockResource(nullptr), nullptr);

    // Data already locked stays readable after the registry forgets it.
    platform::testing::clearResources();
    EXPECT_EQ(FindResourceA(self, "click", "WAVE"), nullptr);
    // Byte 8 is the 'W' of "WAVE" in the array registered above.
    EXPECT_EQ(bytes[8], 'W');
}

TEST_F(Resources, MessageBoxesAreRecordedAndAnsweredFromTheScript) {
    // With nothing scripted, a box with only an OK button answers IDOK.
    EXPECT_EQ(MessageBoxA(nullptr, "Could not reset the Direct3D device.", "D3D9 Application", MB_ICONERROR), IDOK);
    // The scripted answer is used by the next call only.
    platform::testing::scriptMessageBoxAnswer(IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Save?", "Game", MB_YESNO), IDNO);
    // The unscripted answers are the default buttons: IDCANCEL as the second button here, IDYES as
    // the first one in the next call.
    EXPECT_EQ(MessageBoxW(nullptr, L"Retry?", L"Game", MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "Quit?", "Game", MB_YESNOCANCEL), IDYES);

    auto calls = platform::testing::messageBoxCalls();
    ASSERT_EQ(calls.size(), 4u);
    // ANSI arguments are recorded as wide strings.
    EXPECT_EQ(calls[0].text, L"Could not reset the Direct3D device.");
    EXPECT_EQ(calls[0].caption, L"D3D9 Application");
    EXPECT_EQ(calls[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(calls[1].answer, IDNO);
    EXPECT_EQ(calls[2].caption, L"Game");
}

TEST_F(Resources, AccessibilitySettingsRoundTripAndCheckTheirSizes) {
    // cbSize is filled in first, since the calls below check it.
    STICKYKEYS sticky = {sizeof(STICKYKEYS), 0};
    TOGGLEKEYS toggle = {sizeof(TOGGLEKEYS), 0};
    FILTERKEYS filter = {sizeof(FILTERKEYS), 0, 0, 0, 0, 0};
    static_assert(sizeof(STICKYKEYS) == 8 && sizeof(TOGGLEKEYS) == 8 && sizeof(FILTERKEYS) == 24, "Windows sizes");
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSTICKYKEYS, sizeof(sticky), &sticky, 0));
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETTOGGLEKEYS, sizeof(toggle), &toggle, 0));
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETFILTERKEYS, sizeof(filter), &filter, 0));
    // Off, with their hot keys on.
    EXPECT_EQ(sticky.dwFlags & (SKF_STICKYKEYSON | SKF_HOTKEYACTIVE), static_cast<DWORD>(SKF_HOTKEYACTIVE));
    EXPECT_EQ(toggle.dwFlags & (TKF_TOGGLEKEYSON | TKF_HOTKEYACTIVE), static_cast<DWORD>(TKF_HOTKEYACTIVE));
    EXPECT_EQ(filter.dwFlags & (FKF_FILTERKEYSON | FKF_HOTKEYACTIVE), static_cast<DWORD>(FKF_HOTKEYACTIVE));

    STICKYKEYS off = sticky;
    off.dwFlags &= ~static_cast<DWORD>(SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY);
    // The flags round-trip unchanged through set and get.
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETSTICKYKEYS, sizeof(off), &off, 0));
    STICKYKEYS now = {sizeof(STICKYKEYS), 0};
    SystemParametersInfoA(SPI_GETSTICKYKEYS, sizeof(now), &now, 0);
    EXPECT_EQ(now.dwFlags, off.dwFlags);

    FILTERKEYS wrong = filter;
    wrong.cbSize = 20;
    // A cbSize of 20, a uiParam of 4, or a null pointer each make the call fail.
    EXPECT_FALSE(SystemParametersInfoA(SPI_SETFILTERKEYS, sizeof(wrong), &wrong, 0));
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETTOGGLEKEYS, 4, &toggle, 0));
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETSTICKYKEYS, sizeof(sticky), nullptr, 0));
    // Only the last call's error is checked: ERROR_INVALID_PARAMETER.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Resources, ThePointerCountsItsShowsAndStaysInsideItsClip) {
    // The counter starts at 0; each hide lowers it and each show raises it, and the new value is
    // returned.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(platform::testing::cursorState().showCount, -1);

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    EXPECT_EQ(GetCursor(), arrow);
    // SetCursor returns the previous cursor.
    EXPECT_EQ(SetCursor(nullptr), arrow);
    EXPECT_EQ(GetCursor(), nullptr);

    ASSERT_TRUE(SetCursorPos(5000, -10));  // kept on the screen
    POINT p;
    GetCursorPos(&p);
    // A position of 5000 becomes the screen width minus 1, and -10 becomes 0.
    EXPECT_EQ(p.x, GetSystemMetrics(SM_CXSCREEN) - 1);
    EXPECT_EQ(p.y, 0);
    RECT clip = {100, 100, 200, 150};
    ASSERT_TRUE(ClipCursor(&clip));
    GetCursorPos(&p);
    // Setting a clip moves the pointer inside it. The right and bottom edges are exclusive, so
    // (width-1, 0) becomes (199, 100).
    EXPECT_EQ(p.x, 199);
    EXPECT_EQ(p.y, 100);
    SetCursorPos(0, 1000);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 100);
    // Later moves are clamped too: (0, 1000) becomes (100, 149).
    EXPECT_EQ(p.y, 149);
    RECT now;
    GetClipCursor(&now);
    EXPECT_EQ(now.right, 200);
    ASSERT_TRUE(ClipCursor(nullptr));
    EXPECT_FALSE(platform::testing::cursorState().clipped);

    // The default handling sets the class cursor over the client area.
    HWND w = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Clearing the cursor first means the arrow can only come back through the WM_SETCURSOR
    // handling.
    SetCursor(nullptr);
    EXPECT_TRUE(SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_EQ(GetCursor(), arrow);
}
