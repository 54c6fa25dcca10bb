/*
 * Checks the emulated keyboard against Win32 behaviour: character translation through ToUnicodeEx
 * for two layouts, scan code and virtual key mapping in both directions, the lParam bits of
 * injected key messages, key state that follows retrieved messages, and layout switching through
 * WM_INPUTLANGCHANGEREQUEST. The translation tests build their own 256-byte key state in charsOf
 * and need no window. The other tests create a window through the WindowTest fixture, inject keys,
 * call pump to retrieve and dispatch them, and then read the recorded messages. Injection must
 * come before pump, because GetKeyState and translation only see keys once their messages are
 * retrieved.
 */
#include "test_window.h"

namespace {

// Layout handles that the layout-specific mapping calls take, and that GetKeyboardLayout,
// LoadKeyboardLayoutA and ActivateKeyboardLayout are expected to return.
HKL const kUs = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04090409));
HKL const kGerman = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04070407));

// Translates one key without touching the thread's key state. Each held key gets the down bit
// 0x80, and the scan code comes from the same layout as the translation. A zero result (no
// character) or a negative one (dead key) becomes an empty string. Example: charsOf('A',
// {VK_SHIFT}, kUs) sets only state[VK_SHIFT] to 0x80 and expects "A".
std::wstring charsOf(UINT vk, std::initializer_list<int> held, HKL layout, bool capsLock = false) {
    BYTE state[256] = {};
    for (int key : held) state[key] = 0x80;
    // The |= keeps the down bit in case VK_CAPITAL is also listed in held.
    if (capsLock) state[VK_CAPITAL] |= 1;
    wchar_t buffer[16];
    // The return value is the number of UTF-16 units written into buffer, so it sizes the
    // resulting string.
    int n = ToUnicodeEx(vk, MapVirtualKeyExA(vk, MAPVK_VK_TO_VSC, layout), state, buffer, 16, 0, layout);
    return n > 0 ? std::wstring(buffer, static_cast<size_t>(n)) : std::wstring();
}

}  // namespace

using Keyboard = WindowTest;

// Only the listed keys are set for each case. Right Shift alone must shift a letter, so
// translation cannot rely on the generic VK_SHIFT byte. Caps Lock inverts Shift for letters but
// leaves digits and OEM keys alone. Ctrl turns letters and a bracket into control codes, and keys
// with no character give an empty string.
TEST_F(Keyboard, UsLayoutCharactersFollowShiftCapsLockAndCtrl) {
    struct Case {
        UINT vk;
        std::initializer_list<int> held;
        bool caps;
        wchar_t const * expected;
    };
    Case const cases[] = {
        {'A', {}, false, L"a"},
        {'A', {VK_SHIFT}, false, L"A"},
        {'A', {VK_RSHIFT}, false, L"A"},
        {'A', {}, true, L"A"},
        {'A', {VK_SHIFT}, true, L"a"},
        {'1', {}, true, L"1"},  // Caps Lock leaves digits alone
        {'1', {VK_SHIFT}, false, L"!"},
        {'0', {VK_SHIFT}, false, L")"},
        {VK_OEM_1, {}, false, L";"},
        {VK_OEM_1, {VK_SHIFT}, true, L":"},
        {VK_OEM_7, {VK_SHIFT}, false, L"\""},
        {VK_OEM_2, {}, false, L"/"},
        {VK_OEM_PLUS, {VK_SHIFT}, false, L"+"},
        {VK_SPACE, {VK_SHIFT}, false, L" "},
        {VK_RETURN, {}, false, L"\r"},
        {VK_BACK, {}, false, L"\b"},
        {VK_NUMPAD7, {}, false, L"7"},
        {'C', {VK_CONTROL}, false, L"\x03"},
        {VK_OEM_4, {VK_CONTROL}, false, L"\x1b"},
        {'1', {VK_CONTROL}, false, L""},
        {'E', {VK_CONTROL, VK_MENU}, false, L""},  // no AltGr characters on this layout
        {VK_F1, {}, false, L""},
        {VK_SHIFT, {VK_SHIFT}, false, L""},
    };
    // The loop has no index, so the streamed vk and caps values identify a failing case.
    for (Case const & c : cases)
        EXPECT_EQ(charsOf(c.vk, c.held, kUs, c.caps), c.expected) << "vk " << c.vk << " caps " << c.caps;
}

// Umlauts follow Caps Lock as letters do, while ß is unchanged by it. Ctrl+Alt acts as AltGr
// whether given as the generic keys or the right-hand ones. The numpad decimal key gives a comma.
TEST_F(Keyboard, GermanLayoutHasItsOwnCharactersAndKeys) {
    struct Case {
        UINT vk;
        std::initializer_list<int> held;
        bool caps;
        wchar_t const * expected;
    };
    Case const cases[] = {
        {VK_OEM_7, {}, false, L"\u00e4"},
        {VK_OEM_7, {}, true, L"\u00c4"},  // Caps Lock reaches the umlauts
        {VK_OEM_3, {VK_SHIFT}, false, L"\u00d6"},
        {VK_OEM_4, {}, true, L"\u00df"},
        {'3', {VK_SHIFT}, false, L"\u00a7"},
        {'7', {VK_SHIFT}, false, L"/"},
        {'E', {VK_CONTROL, VK_MENU}, false, L"\u20ac"},
        {'Q', {VK_RCONTROL, VK_RMENU}, false, L"@"},
        {'8', {VK_CONTROL, VK_MENU}, false, L"["},
        {VK_DECIMAL, {}, false, L","},
        {'Y', {}, false, L"y"},
    };
    for (Case const & c : cases)
        EXPECT_EQ(charsOf(c.vk, c.held, kGerman, c.caps), c.expected) << "vk " << c.vk;
    // The Y and Z keys trade places; the OEM keys sit elsewhere.
    EXPECT_EQ(MapVirtualKeyExA('Z', MAPVK_VK_TO_VSC, kUs), 0x2Cu);
    EXPECT_EQ(MapVirtualKeyExA('Z', MAPVK_VK_TO_VSC, kGerman), 0x15u);
    // Scan code 0x28 gives VK_OEM_7 on both layouts, yet the first table shows that key producing
    // ä on kGerman.
    EXPECT_EQ(MapVirtualKeyExA(0x28, MAPVK_VSC_TO_VK, kGerman), static_cast<UINT>(VK_OEM_7));
    EXPECT_EQ(MapVirtualKeyExA(0x28, MAPVK_VSC_TO_VK, kUs), static_cast<UINT>(VK_OEM_7));
    EXPECT_EQ(MapVirtualKeyExA(0x27, MAPVK_VSC_TO_VK, kGerman), static_cast<UINT>(VK_OEM_3));
}

// Uses the thread's current layout. VSC_TO_VK folds right Shift (0x36) into VK_SHIFT, while
// VSC_TO_VK_EX keeps the side. VK_TO_VSC_EX puts the 0xE0 prefix in the high byte, giving 0xE01D
// for right Ctrl. An unmapped scan code gives 0.
TEST_F(Keyboard, ScanCodesAndVirtualKeysMapBothWays) {
    EXPECT_EQ(MapVirtualKeyA('A', MAPVK_VK_TO_VSC), 0x1Eu);
    EXPECT_EQ(MapVirtualKeyA(0x1E, MAPVK_VSC_TO_VK), static_cast<UINT>('A'));
    EXPECT_EQ(MapVirtualKeyA(VK_SHIFT, MAPVK_VK_TO_VSC), 0x2Au);
    EXPECT_EQ(MapVirtualKeyA(0x36, MAPVK_VSC_TO_VK), static_cast<UINT>(VK_SHIFT));
    EXPECT_EQ(MapVirtualKeyA(0x36, MAPVK_VSC_TO_VK_EX), static_cast<UINT>(VK_RSHIFT));
    EXPECT_EQ(MapVirtualKeyA(VK_RCONTROL, MAPVK_VK_TO_VSC_EX), 0xE01Du);
    EXPECT_EQ(MapVirtualKeyA(VK_LEFT, MAPVK_VK_TO_VSC), 0x4Bu);
    // VK_TO_CHAR yields the unshifted character, and for letters that is the upper-case code.
    EXPECT_EQ(MapVirtualKeyA('A', MAPVK_VK_TO_CHAR), static_cast<UINT>('A'));
    EXPECT_EQ(MapVirtualKeyA(VK_OEM_COMMA, MAPVK_VK_TO_CHAR), static_cast<UINT>(','));
    EXPECT_EQ(MapVirtualKeyA(0x7F, MAPVK_VSC_TO_VK), 0u);
}

// Each expected lParam follows the standard key-message layout: bits 0-15 repeat count, 16-23 scan
// code, 24 extended key, 29 Alt held, 30 key already down, 31 key being released. Example:
// 0x401E0001 has bit 30 set, scan code 0x1E and a repeat count of 1.
TEST_F(Keyboard, InjectedKeysCarryRepeatScanAndSystemBits) {
    HWND w = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    using namespace platform::testing;
    // A count of 2 yields three WM_KEYDOWN messages in the table: the first press, then two
    // repeats that carry bit 30.
    injectKeyDown(w, 'A', 2);
    injectKeyUp(w, 'A');
    // Its key-up is never injected; the left arrow shows up only through its extended bit 24, as
    // in 0x014B0001.
    injectKeyDown(w, VK_LEFT);
    // With Alt down, the following X also becomes WM_SYSKEYDOWN with bit 29 set (0x202D0001). Its
    // key-up carries bits 29, 30 and 31 (0xE02D0001).
    injectKeyDown(w, VK_MENU);
    injectKeyDown(w, 'X');
    injectKeyUp(w, 'X');
    injectKeyUp(w, VK_MENU);
    // F10 alone is a system key, so it gives WM_SYSKEYDOWN without the Alt bit (0x00440001).
    injectKeyPress(w, VK_F10);
    injectKeyDown(w, VK_CONTROL);
    // Alt pressed after Ctrl arrives as WM_KEYDOWN with bit 29 clear (0x00380001).
    injectKeyDown(w, VK_MENU);  // AltGr: plain key messages
    pump();

    struct Expected {
        UINT message;
        WPARAM vk;
        DWORD lParam;
    };
    Expected const expected[] = {
        {WM_KEYDOWN, 'A', 0x001E0001},    {WM_KEYDOWN, 'A', 0x401E0001},       {WM_KEYDOWN, 'A', 0x401E0001},
        {WM_KEYUP, 'A', 0xC01E0001},      {WM_KEYDOWN, VK_LEFT, 0x014B0001},   {WM_SYSKEYDOWN, VK_MENU, 0x20380001},
        {WM_SYSKEYDOWN, 'X', 0x202D0001}, {WM_SYSKEYUP, 'X', 0xE02D0001},      {WM_SYSKEYUP, VK_MENU, 0xE0380001},
        {WM_SYSKEYDOWN, VK_F10, 0x00440001}, {WM_SYSKEYUP, VK_F10, 0xC0440001}, {WM_KEYDOWN, VK_CONTROL, 0x001D0001},
        {WM_KEYDOWN, VK_MENU, 0x00380001},
    };
    std::vector<Seen> keys;
    for (Seen const & s : seen())
        if (s.message >= WM_KEYDOWN && s.message <= WM_SYSKEYUP && s.message != WM_CHAR && s.message != WM_SYSCHAR &&
            s.message != WM_DEADCHAR)
            keys.push_back(s);
    // ASSERT stops the test before the loop could index past the end of expected.
    ASSERT_EQ(keys.size(), sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].message, expected[i].message) << i;
        EXPECT_EQ(keys[i].wParam, expected[i].vk) << i;
        // Only the low 32 bits are compared, since LPARAM can be wider than DWORD.
        EXPECT_EQ(static_cast<DWORD>(keys[i].lParam), expected[i].lParam) << std::hex << i;
    }
    // Each repeat becomes a character; the system key a system character.
    EXPECT_EQ(only(WM_CHAR).size(), 3u);
    ASSERT_EQ(only(WM_SYSCHAR).size(), 1u);
    // Shift was not held, so Alt+X translates to a lower-case system character.
    EXPECT_EQ(only(WM_SYSCHAR)[0].wParam, static_cast<WPARAM>('x'));
}

TEST_F(Keyboard, KeyStateFollowsRetrievedMessagesAndLockKeysToggle) {
    HWND w = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    using namespace platform::testing;
    injectKeyDown(w, VK_LSHIFT);
    // GetAsyncKeyState sees the injection at once; a negative value means the high "down" bit is
    // set.
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // not retrieved yet
    pump();
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    // Left Shift sets both the generic and the left byte but not the right one.
    EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
    EXPECT_GE(GetKeyState(VK_RSHIFT), 0);
    injectKeyUp(w, VK_LSHIFT);
    injectKeyPress(w, VK_CAPITAL);
    pump();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    // GetKeyboardState agrees: the byte is 1, meaning toggle bit set and down bit clear.
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);  // up, toggled on
    BYTE state[256];
    ASSERT_TRUE(GetKeyboardState(state));
    EXPECT_EQ(state[VK_CAPITAL], 1);
    injectKeyDown(w, VK_CAPITAL, 3);  // repeats do not toggle again
    pump();
    // The first of the four key-downs turned Caps Lock off. If each of the four had toggled, the
    // bit would be back on.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
    injectKeyUp(w, VK_CAPITAL);

    // Translation uses the retrieved state: Caps Lock is off again.
    seen().clear();
    injectKeyPress(w, 'B');
    injectKeyDown(w, VK_SHIFT);
    injectKeyPress(w, 'B');
    injectKeyUp(w, VK_SHIFT);
    pump();
    std::vector<Seen> chars = only(WM_CHAR);
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('b'));
    // Only Shift makes the second B upper case, which confirms Caps Lock really is off in the
    // retrieved state.
    EXPECT_EQ(chars[1].wParam, static_cast<WPARAM>('B'));
}

TEST_F(Keyboard, LanguageChangeRequestSwitchesTheLayoutThroughTheDefaultHandling) {
    HWND w = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_EQ(GetKeyboardLayout(0), kUs);
    HKL list[4];
    // A null buffer asks only for the count, which is two installed layouts.
    EXPECT_EQ(GetKeyboardLayoutList(0, nullptr), 2);
    ASSERT_EQ(GetKeyboardLayoutList(4, list), 2);
    EXPECT_EQ(LoadKeyboardLayoutA("00000407", 0), kGerman);
    // An identifier that is not installed loads nothing.
    EXPECT_EQ(LoadKeyboardLayoutA("00000411", 0), nullptr);

    // The request goes through the window's default handling, which activates the layout and
    // produces WM_INPUTLANGCHANGE carrying the new handle in lParam.
    platform::testing::injectInputLanguageChange(w, kGerman);
    pump();
    ASSERT_EQ(only(WM_INPUTLANGCHANGEREQUEST).size(), 1u);
    std::vector<Seen> changes = only(WM_INPUTLANGCHANGE);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].lParam, reinterpret_cast<LPARAM>(kGerman));
    EXPECT_EQ(GetKeyboardLayout(0), kGerman);

    // A window that turns the request down keeps the layout.
    handler() = [](HWND, UINT message, WPARAM, LPARAM, LRESULT * result) {
        *result = 0;
        return message == WM_INPUTLANGCHANGEREQUEST;
    };
    platform::testing::injectInputLanguageChange(w, kUs);
    pump();
    EXPECT_EQ(GetKeyboardLayout(0), kGerman);
    // Clearing the handler restores the default handling for the rest of the test.
    handler() = nullptr;

    seen().clear();
    // HKL_NEXT cycles between the two layouts and returns the previous one. No pump follows, so
    // the WM_INPUTLANGCHANGE counted below must have been sent directly.
    EXPECT_EQ(ActivateKeyboardLayout(reinterpret_cast<HKL>(HKL_NEXT), 0), kGerman);
    EXPECT_EQ(GetKeyboardLayout(0), kUs);
    EXPECT_EQ(only(WM_INPUTLANGCHANGE).size(), 1u);
    // A layout outside the installed list cannot be activated.
    EXPECT_EQ(ActivateKeyboardLayout(reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04110411)), 0), nullptr);
}
