// Keyboard layouts (US English and German), the characters of keys, scan
// codes and the key state.
#include "windows.h"
#include "platform/testing/windows.h"
#include "win32/input_internals.h"
#include "win32/resource_internals.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Both words of each value carry the same number, the form LoadKeyboardLayoutA builds as (language
// << 16) | language.
HKL const kUnitedStates = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04090409));
HKL const kGerman = reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04070407));
// Marks scan codes of E0-prefixed keys; MAPVK_VK_TO_VSC and scanCodeOf strip it to the low byte,
// while scanCodeOf reports it separately.
UINT const kExtended = 0xE000;

// The characters of one key: alone, with Shift, with AltGr (Ctrl+Alt), and
// whether Caps Lock swaps the first two.
struct KeyChars {
    // The key is found by this virtual key; when several entries share it, characterOf keeps the
    // last.
    UINT vk;
    wchar_t normal;
    wchar_t shifted;
    // Used only while Ctrl and Alt are both down; 0 means no character.
    wchar_t altGr;
    // When set, Caps Lock inverts Shift for this key; letter keys ignore it because characterOf
    // handles A to Z before reaching the table.
    bool caps;
};

std::vector<KeyChars> const & charsOf(HKL layout) {
    static std::vector<KeyChars> const us = {
        {'0', L'0', L')', 0, false},       {'1', L'1', L'!', 0, false},       {'2', L'2', L'@', 0, false},
        {'3', L'3', L'#', 0, false},       {'4', L'4', L'$', 0, false},       {'5', L'5', L'%', 0, false},
        {'6', L'6', L'^', 0, false},       {'7', L'7', L'&', 0, false},       {'8', L'8', L'*', 0, false},
        {'9', L'9', L'(', 0, false},       {VK_OEM_1, L';', L':', 0, false},  {VK_OEM_PLUS, L'=', L'+', 0, false},
        {VK_OEM_COMMA, L',', L'<', 0, false}, {VK_OEM_MINUS, L'-', L'_', 0, false},
        {VK_OEM_PERIOD, L'.', L'>', 0, false}, {VK_OEM_2, L'/', L'?', 0, false}, {VK_OEM_3, L'`', L'~', 0, false},
        {VK_OEM_4, L'[', L'{', 0, false},  {VK_OEM_5, L'\\', L'|', 0, false}, {VK_OEM_6, L']', L'}', 0, false},
        {VK_OEM_7, L'\'', L'"', 0, false}, {VK_OEM_102, L'\\', L'|', 0, false},
    };
    static std::vector<KeyChars> const german = {
        {'0', L'0', L'=', L'}', false},      {'1', L'1', L'!', 0, false},         {'2', L'2', L'"', L'\u00B2', false},
        {'3', L'3', L'\u00A7', L'\u00B3', false}, {'4', L'4', L'$', 0, false},     {'5', L'5', L'%', 0, false},
        {'6', L'6', L'&', 0, false},         {'7', L'7', L'/', L'{', false},      {'8', L'8', L'(', L'[', false},
        {'9', L'9', L')', L']', false},      {'Q', 0, 0, L'@', true},             {'E', 0, 0, L'\u20AC', true},
        {'M', 0, 0, L'\u00B5', true},        {VK_OEM_1, L'\u00FC', L'\u00DC', 0, true},
        {VK_OEM_3, L'\u00F6', L'\u00D6', 0, true}, {VK_OEM_7, L'\u00E4', L'\u00C4', 0, true},
        {VK_OEM_4, L'\u00DF', L'?', L'\\', false}, {VK_OEM_PLUS, L'+', L'*', L'~', false},
        {VK_OEM_2, L'#', L'\'', 0, false},   {VK_OEM_COMMA, L',', L';', 0, false},
        {VK_OEM_PERIOD, L'.', L':', 0, false}, {VK_OEM_MINUS, L'-', L'_', 0, false},
        {VK_OEM_5, L'^', L'\u00B0', 0, false}, {VK_OEM_102, L'<', L'>', L'|', false},
    };
    // Any layout other than German gets the US table.
    return layout == kGerman ? german : us;
}

struct ScanEntry {
    UINT scan;  // with kExtended for the E0 keys
    UINT vk;    // the specific key for Shift, Ctrl and Alt
};

std::vector<ScanEntry> const & scansOf(HKL layout) {
    // Scan codes both layouts share; each layout then appends the codes of its own punctuation
    // keys.
    static std::vector<ScanEntry> const common = [] {
        std::vector<ScanEntry> t = {
            {0x01, VK_ESCAPE}, {0x0E, VK_BACK},    {0x0F, VK_TAB},     {0x1C, VK_RETURN},  {0x1D, VK_LCONTROL},
            {0x2A, VK_LSHIFT}, {0x36, VK_RSHIFT},  {0x37, VK_MULTIPLY}, {0x38, VK_LMENU},  {0x39, VK_SPACE},
            {0x3A, VK_CAPITAL}, {0x45, VK_NUMLOCK}, {0x46, VK_SCROLL},  {0x47, VK_NUMPAD7}, {0x48, VK_NUMPAD8},
            {0x49, VK_NUMPAD9}, {0x4A, VK_SUBTRACT}, {0x4B, VK_NUMPAD4}, {0x4C, VK_NUMPAD5}, {0x4D, VK_NUMPAD6},
            {0x4E, VK_ADD},    {0x4F, VK_NUMPAD1}, {0x50, VK_NUMPAD2}, {0x51, VK_NUMPAD3}, {0x52, VK_NUMPAD0},
            {0x53, VK_DECIMAL}, {0x57, VK_F11},    {0x58, VK_F12},
            {kExtended | 0x1D, VK_RCONTROL}, {kExtended | 0x38, VK_RMENU}, {kExtended | 0x35, VK_DIVIDE},
            {kExtended | 0x47, VK_HOME}, {kExtended | 0x48, VK_UP}, {kExtended | 0x49, VK_PRIOR},
            {kExtended | 0x4B, VK_LEFT}, {kExtended | 0x4D, VK_RIGHT}, {kExtended | 0x4F, VK_END},
            {kExtended | 0x50, VK_DOWN}, {kExtended | 0x51, VK_NEXT}, {kExtended | 0x52, VK_INSERT},
            {kExtended | 0x53, VK_DELETE}, {kExtended | 0x5B, VK_LWIN}, {kExtended | 0x5C, VK_RWIN},
            {kExtended | 0x5D, VK_APPS}, {kExtended | 0x37, VK_SNAPSHOT},
        };
        // Digits 1 to 9 sit at scan codes 0x02 to 0x0A, and 0 follows at 0x0B.
        for (UINT i = 0; i < 9; ++i) t.push_back({0x02 + i, '1' + i});
        t.push_back({0x0B, '0'});
        // F1 to F10 take 0x3B to 0x44; F11 and F12 are listed above at 0x57 and 0x58.
        for (UINT i = 0; i < 10; ++i) t.push_back({0x3B + i, VK_F1 + i});
        char const * rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
        UINT starts[] = {0x10, 0x1E, 0x2C};
        // Each letter row runs up from its start code, so Q is 0x10, A is 0x1E and Z is 0x2C.
        for (int r = 0; r < 3; ++r)
            for (UINT i = 0; rows[r][i]; ++i) t.push_back({starts[r] + i, static_cast<UINT>(rows[r][i])});
        t.push_back({0x33, VK_OEM_COMMA});
        t.push_back({0x34, VK_OEM_PERIOD});
        t.push_back({0x56, VK_OEM_102});
        return t;
    }();
    static std::vector<ScanEntry> const us = [] {
        std::vector<ScanEntry> t = common;
        std::vector<ScanEntry> own = {{0x0C, VK_OEM_MINUS}, {0x0D, VK_OEM_PLUS}, {0x1A, VK_OEM_4}, {0x1B, VK_OEM_6},
                                      {0x27, VK_OEM_1},     {0x28, VK_OEM_7},    {0x29, VK_OEM_3}, {0x2B, VK_OEM_5},
                                      {0x35, VK_OEM_2}};
        t.insert(t.end(), own.begin(), own.end());
        return t;
    }();
    static std::vector<ScanEntry> const german = [] {
        std::vector<ScanEntry> t = common;
        // The Y and Z keys trade places.
        for (ScanEntry & e : t) {
            if (e.scan == 0x15) e.vk = 'Z';
            else if (e.scan == 0x2C) e.vk = 'Y';
        }
        // Same scan codes as the US extras, but bound to the keys the German board has there.
        std::vector<ScanEntry> own = {{0x0C, VK_OEM_4}, {0x0D, VK_OEM_6}, {0x1A, VK_OEM_1}, {0x1B, VK_OEM_PLUS},
                                      {0x27, VK_OEM_3}, {0x28, VK_OEM_7}, {0x29, VK_OEM_5}, {0x2B, VK_OEM_2},
                                      {0x35, VK_OEM_MINUS}};
        t.insert(t.end(), own.begin(), own.end());
        return t;
    }();
    // Any layout other than German gets the US table.
    return layout == kGerman ? german : us;
}

bool installed(HKL layout) { return layout == kUnitedStates || layout == kGerman; }

// A generic modifier stands for its left key, so a scan lookup of VK_SHIFT returns 0x2A.
UINT specificOf(UINT vk) {
    switch (vk) {
    case VK_SHIFT: return VK_LSHIFT;
    case VK_CONTROL: return VK_LCONTROL;
    case VK_MENU: return VK_LMENU;
    default: return vk;
    }
}

// The inverse of specificOf for MAPVK_VSC_TO_VK: both sides of a modifier report the generic key.
UINT genericOf(UINT vk) {
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}

// In both arrays bit 0x80 means down; in retrieved, bit 1 is the toggle that Caps Lock and the
// other locks use. layout is one value shared by every thread.
struct KeyboardState {
    std::mutex lock;
    BYTE retrieved[256] = {};  // as the thread's messages say
    BYTE pressed[256] = {};    // as the keys are pressed
    HKL layout = kUnitedStates;
};

KeyboardState & keyboard() {
    // Never deleted, so the state outlives static destructors.
    static KeyboardState * instance = new KeyboardState;
    return *instance;
}

// A modifier counts as down when its generic, left or right entry is.
bool down(BYTE const * state, UINT a, UINT b, UINT c) { return ((state[a] | state[b] | state[c]) & 0x80) != 0; }

wchar_t characterOf(UINT vk, BYTE const * state, HKL layout) {
    bool shift = down(state, VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    bool ctrl = down(state, VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    bool alt = down(state, VK_MENU, VK_LMENU, VK_RMENU);
    bool caps = (state[VK_CAPITAL] & 1) != 0;
    KeyChars const * entry = nullptr;
    for (KeyChars const & k : charsOf(layout))
        if (k.vk == vk) entry = &k;

    // Ctrl+Alt is tested first and works as AltGr: it yields the entry's AltGr character or
    // nothing, even for letters and Enter.
    if (ctrl && alt) return entry ? entry->altGr : 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives the control code 1 to 26; Ctrl+C gives 3.
        if (ctrl) return static_cast<wchar_t>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other: with both active, 'A' yields 'a'.
        return static_cast<wchar_t>(shift != caps ? vk : vk - 'A' + 'a');
    }
    switch (vk) {
    case VK_BACK: return ctrl ? 0x7F : L'\b';
    case VK_TAB: return ctrl ? 0 : L'\t';
    case VK_RETURN: return ctrl ? L'\n' : L'\r';
    case VK_ESCAPE: return 0x1B;
    case VK_SPACE: return L' ';
    case VK_CANCEL: return ctrl ? 0x03 : 0;
    case VK_MULTIPLY: return L'*';
    case VK_ADD: return L'+';
    case VK_SUBTRACT: return L'-';
    case VK_DIVIDE: return L'/';
    // German writes the decimal separator as a comma.
    case VK_DECIMAL: return layout == kGerman ? L',' : L'.';
    default: break;
    }
    // Numpad digits give digits whatever the Num Lock toggle is.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<wchar_t>(L'0' + (vk - VK_NUMPAD0));
    // Ctrl with any other key gives nothing, except the US bracket and backslash keys, which give
    // 0x1B to 0x1D.
    if (ctrl) {
        if (layout == kUnitedStates) {
            if (vk == VK_OEM_4) return 0x1B;
            if (vk == VK_OEM_5) return 0x1C;
            if (vk == VK_OEM_6) return 0x1D;
        }
        return 0;
    }
    if (!entry) return 0;
    bool upper = shift;
    // Only entries marked caps react to Caps Lock, so German ü becomes Ü but the digits do not
    // change.
    if (entry->caps && caps) upper = !upper;
    return upper ? entry->shifted : entry->normal;
}

UINT scanFor(UINT vk, HKL layout) {
    UINT specific = specificOf(vk);
    // Returns the first entry for the key, or 0 when the layout has no scan code for it.
    for (ScanEntry const & e : scansOf(layout))
        if (e.vk == specific) return e.scan;
    return 0;
}

// scan must include kExtended to find the E0 keys; specific chooses between VK_LSHIFT and VK_SHIFT
// style results.
UINT vkFor(UINT scan, HKL layout, bool specific) {
    for (ScanEntry const & e : scansOf(layout))
        if (e.scan == scan) return specific ? e.vk : genericOf(e.vk);
    return 0;
}

}  // namespace

SHORT GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    KeyboardState & k = keyboard();
    std::lock_guard<std::mutex> guard(k.lock);
    BYTE b = k.retrieved[virtualKey];
    // Reports the retrieved state: 0x8000 while down, plus the toggle in bit 0. Keys outside 0 to
    // 255 read as 0.
    return static_cast<SHORT>(((b & 0x80) ? 0x8000 : 0) | (b & 1));
}

SHORT GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    KeyboardState & k = keyboard();
    std::lock_guard<std::mutex> guard(k.lock);
    // Reads the pressed array, which carries no toggle, so only 0x8000 or 0 comes back.
    return static_cast<SHORT>((k.pressed[virtualKey] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(PBYTE keyState) {
    if (!keyState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    KeyboardState & k = keyboard();
    std::lock_guard<std::mutex> guard(k.lock);
    // The caller's buffer must hold 256 bytes.
    std::memcpy(keyState, k.retrieved, 256);
    return TRUE;
}

BOOL SetKeyboardState(PBYTE keyState) {
    if (!keyState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    KeyboardState & k = keyboard();
    std::lock_guard<std::mutex> guard(k.lock);
    // Replaces the retrieved state wholesale, toggles included; the pressed array is left alone.
    std::memcpy(k.retrieved, keyState, 256);
    return TRUE;
}

// The thread argument is ignored because one layout serves every thread.
HKL GetKeyboardLayout(DWORD) {
    KeyboardState & k = keyboard();
    std::lock_guard<std::mutex> guard(k.lock);
    return k.layout;
}

int GetKeyboardLayoutList(int size, HKL * list) {
    HKL const layouts[] = {kUnitedStates, kGerman};
    int count = 2;
    // Size 0 asks only for the count; a smaller nonzero size fails with ERROR_INSUFFICIENT_BUFFER.
    if (size == 0) return count;
    if (!list || size < count) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (int i = 0; i < count; ++i) list[i] = layouts[i];
    return count;
}

HKL LoadKeyboardLayoutA(LPCSTR id, UINT flags) {
    // The id must be exactly 8 characters, all of them hex digits, as strtoul must consume the
    // whole string.
    if (!id || std::strlen(id) != 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    char * end = nullptr;
    unsigned long language = std::strtoul(id, &end, 16);
    if (*end) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only the low four digits count, and they fill both words: "00000407" yields 0x04070407, the
    // German value.
    language &= 0xFFFF;
    HKL layout = reinterpret_cast<HKL>(static_cast<uintptr_t>((language << 16) | language));
    if (!installed(layout)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (flags & KLF_ACTIVATE) ActivateKeyboardLayout(layout, 0);
    return layout;
}

HKL ActivateKeyboardLayout(HKL layout, UINT) {
    HKL old = GetKeyboardLayout(0);
    // With two layouts, both next and previous select the layout that is not active.
    if (layout == reinterpret_cast<HKL>(HKL_NEXT) || layout == reinterpret_cast<HKL>(HKL_PREV))
        layout = old == kUnitedStates ? kGerman : kUnitedStates;  // two layouts: either way is the other one
    // The message goes to the focus window, else the active window; with neither, the layout still
    // changes silently.
    HWND window = GetFocus();
    if (!window) window = GetActiveWindow();
    if (!platform::win32::activateKeyboardLayoutFor(window, layout)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return old;
}

int ToUnicodeEx(UINT virtualKey, UINT scanCode, BYTE const * keyState, LPWSTR buffer, int size, UINT, HKL layout) {
    // A scan code with 0x8000 set is a key release and produces nothing, as do uninstalled
    // layouts.
    if (!keyState || !buffer || size <= 0 || virtualKey > 255 || (scanCode & 0x8000) || !installed(layout)) return 0;
    wchar_t c = characterOf(virtualKey, keyState, layout);
    if (!c) return 0;
    // At most one character is written; the terminator follows only when the buffer has room, and
    // the result is 1 or 0.
    buffer[0] = c;
    if (size > 1) buffer[1] = 0;
    return 1;
}

int ToUnicode(UINT virtualKey, UINT scanCode, BYTE const * keyState, LPWSTR buffer, int size, UINT flags) {
    return ToUnicodeEx(virtualKey, scanCode, keyState, buffer, size, flags, GetKeyboardLayout(0));
}

UINT MapVirtualKeyExA(UINT code, UINT mapType, HKL layout) {
    // An uninstalled layout falls back to the active one.
    if (!installed(layout)) layout = GetKeyboardLayout(0);
    switch (mapType) {
    case MAPVK_VK_TO_VSC: return scanFor(code, layout) & 0xFF;
    case MAPVK_VK_TO_VSC_EX: return scanFor(code, layout);
    case MAPVK_VSC_TO_VK: return vkFor(code, layout, false);
    case MAPVK_VSC_TO_VK_EX: return vkFor(code, layout, true);
    case MAPVK_VK_TO_CHAR: {
        // Maps with no modifiers or locks; letters report their uppercase code instead of the
        // lowercase character characterOf returns.
        BYTE none[256] = {};
        wchar_t c = characterOf(code, none, layout);
        if (code >= 'A' && code <= 'Z') c = static_cast<wchar_t>(code);
        return static_cast<UINT>(c);
    }
    default: return 0;
    }
}

UINT MapVirtualKeyA(UINT code, UINT mapType) { return MapVirtualKeyExA(code, mapType, GetKeyboardLayout(0)); }

namespace platform {
namespace win32 {

void applyRetrievedInput(UINT message, WPARAM wParam, LPARAM, UINT specificKey) {
    KeyboardState & k = keyboard();
    std::lock_guard<std::mutex> guard(k.lock);
    // The toggle flips only on an up-to-down change, so auto-repeated key-downs do not flip Caps
    // Lock again.
    auto press = [&](UINT vk) {
        if (vk > 255) return;
        if (!(k.retrieved[vk] & 0x80)) k.retrieved[vk] ^= 1;  // each press flips the toggle
        k.retrieved[vk] |= 0x80;
    };
    auto release = [&](UINT vk) {
        if (vk <= 255) k.retrieved[vk] &= 0x7F;
    };
    // wParam carries the generic key; specificKey adds its left or right variant, for example
    // VK_SHIFT together with VK_RSHIFT.
    UINT vk = static_cast<UINT>(wParam & 0xFF);
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        press(vk);
        if (specificKey && specificKey != vk) press(specificKey);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        release(vk);
        if (specificKey && specificKey != vk) release(specificKey);
        break;
    case WM_LBUTTONDOWN: press(VK_LBUTTON); break;
    case WM_LBUTTONUP: release(VK_LBUTTON); break;
    case WM_RBUTTONDOWN: press(VK_RBUTTON); break;
    case WM_RBUTTONUP: release(VK_RBUTTON); break;
    case WM_MBUTTONDOWN: press(VK_MBUTTON); break;
    case WM_MBUTTONUP: release(VK_MBUTTON); break;
    default: break;
    }
}

UINT scanCodeOf(UINT virtualKey, bool * extended) {
    // Uses the active layout.
    UINT scan = scanFor(virtualKey, GetKeyboardLayout(0));
    if (extended) *extended = (scan & kExtended) == kExtended;
    return scan & 0xFF;
}

bool asyncKeyDown(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return false;
    KeyboardState & k = keyboard();
    std::lock_guard<std::mutex> guard(k.lock);
    return (k.pressed[virtualKey] & 0x80) != 0;
}

// Touches only the pressed array, leaving what GetKeyState reports unchanged.
void setAsyncKey(int virtualKey, bool isDown) {
    if (virtualKey < 0 || virtualKey > 255) return;
    KeyboardState & k = keyboard();
    std::lock_guard<std::mutex> guard(k.lock);
    if (isDown)
        k.pressed[virtualKey] |= 0x80;
    else
        k.pressed[virtualKey] &= 0x7F;
}

bool activateKeyboardLayoutFor(HWND window, HKL layout) {
    if (!installed(layout)) return false;
    bool changed;
    {
        KeyboardState & k = keyboard();
        std::lock_guard<std::mutex> guard(k.lock);
        changed = k.layout != layout;
        // The lock is released before the message is sent, so a window procedure that calls
        // GetKeyboardLayout does not deadlock.
        k.layout = layout;
    }
    // Both layouts use the Western character set (0).
    if (changed && window && IsWindow(window)) SendMessageA(window, WM_INPUTLANGCHANGE, 0, reinterpret_cast<LPARAM>(layout));
    return true;
}

// Clears both arrays, all toggles included, and restores the US layout without sending
// WM_INPUTLANGCHANGE.
void resetKeyboard() {
    KeyboardState & k = keyboard();
    std::lock_guard<std::mutex> guard(k.lock);
    std::memset(k.retrieved, 0, sizeof(k.retrieved));
    std::memset(k.pressed, 0, sizeof(k.pressed));
    k.layout = kUnitedStates;
}

}  // namespace win32

namespace testing {

void resetInput() {
    win32::resetKeyboard();
    win32::resetPointer();
    win32::resetAccessibility();
}

}  // namespace testing
}  // namespace platform
