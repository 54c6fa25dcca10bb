/*
 * Keeps a 256-entry key state table in the form ToUnicodeEx reads and turns window key messages
 * into onKey and onChar calls for one listener. keyDown and keyUp drop repeated presses and flip
 * the lock-key toggles, and keyDown turns each press into text with the current layout.
 */
#include "engine/input/Keyboard.h"

#include "engine/console/Console.h"

#include <cstdint>
#include <cstring>
#include <sstream>

namespace {

std::string hex(uintptr_t value) {
    std::ostringstream out;
    out << std::hex << value;
    return out.str();
}

bool isLockKey(int virtualKey) {
    return virtualKey == VK_CAPITAL || virtualKey == VK_NUMLOCK || virtualKey == VK_SCROLL;
}

}  // namespace

CKeyboard::CKeyboard() : mLayout(GetKeyboardLayout(0)), mListener(nullptr) {
    // The low bit from GetKeyState is the current toggle, so lock keys that are already on start
    // with bit 0 set.
    std::memset(mKeyState, 0, sizeof(mKeyState));
    // The lock keys may already be on when the game starts.
    for (int key : {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL}) mKeyState[key] = (GetKeyState(key) & 1) ? 1 : 0;
}

bool CKeyboard::isKeyPressed(int virtualKey) const {
    return virtualKey >= 0 && virtualKey < 256 && (mKeyState[virtualKey] & 0x80) != 0;
}

void CKeyboard::onMsgProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSKEYDOWN:
        keyDown(VK_MENU, lParam);
        break;
    case WM_SYSKEYUP:
        keyUp(VK_MENU);
        break;
    case WM_KEYDOWN:
        // Codes at 256 or above would index past the state table.
        if (wParam < 256) keyDown(static_cast<int>(wParam), lParam);
        break;
    case WM_KEYUP:
        if (wParam < 256) keyUp(static_cast<int>(wParam));
        break;
    case WM_INPUTLANGCHANGEREQUEST:
        con::getChannel("debug") << "WM_INPUTLANGCHANGEREQUEST: " << hex(wParam) << ", "
                                 << hex(static_cast<uintptr_t>(lParam)) << con::endl;
        break;
    case WM_INPUTLANGCHANGE:
        con::getChannel("debug") << "WM_INPUTLANGCHANGE: " << hex(wParam) << ", "
                                 << hex(static_cast<uintptr_t>(lParam)) << con::endl;
        mLayout = reinterpret_cast<HKL>(lParam);
        break;
    default:
        break;
    }
}

void CKeyboard::keyDown(int virtualKey, LPARAM lParam) {
    unsigned char & state = mKeyState[virtualKey];
    if (state & 0x80) return;  // auto-repeat
    if (isLockKey(virtualKey)) state ^= 1;
    if (mListener) {
        mListener->onKey(virtualKey, true);
        wchar_t buffer[16];
        UINT scanCode = static_cast<UINT>((lParam >> 16) & 0xFF);
        // The pressed key's own 0x80 bit is set only after this call, while held modifiers already
        // have theirs set. The scan code is bits 16 to 23 of lParam, so 0x001E0001 gives 0x1E.
        int count = ToUnicodeEx(static_cast<UINT>(virtualKey), scanCode, mKeyState, buffer, 16, 0, mLayout);
        // mListener is checked again because onKey may have called setListener(nullptr); a count
        // that is not positive sends no text.
        if (count > 0 && mListener) mListener->onChar(virtualKey, std::wstring(buffer, static_cast<size_t>(count)));
    }
    state |= 0x80;
}

void CKeyboard::keyUp(int virtualKey) {
    unsigned char & state = mKeyState[virtualKey];
    if (state & 0x80) {
        if (mListener) mListener->onKey(virtualKey, false);
    } else if (virtualKey == VK_SNAPSHOT && mListener) {
        // Print Screen sends no key-down message.
        mListener->onKey(VK_SNAPSHOT, false);
    }
    // Keeps only the toggle bit, so a locked Caps Lock that is held goes from 0x81 to 0x01.
    state &= 0x01;
}
