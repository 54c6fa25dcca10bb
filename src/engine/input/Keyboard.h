#pragma once
// Turns the window's key messages into key and character events for one
// listener, and keeps the state of every key for polling.
#include "engine/app/MsgProc.h"

#include <string>

class IKeyboardListener {
public:
    virtual ~IKeyboardListener() = 0;
    // Once per press (auto-repeat is not reported) and once per release.
    virtual void onKey(int virtualKey, bool pressed) = 0;
    // The characters of a press in the current keyboard layout.
    virtual void onChar(int virtualKey, std::wstring const & text) = 0;
};

inline IKeyboardListener::~IKeyboardListener() {}

class CKeyboard : public IMsgProc {
public:
    CKeyboard();
    CKeyboard(CKeyboard const &) = default;
    CKeyboard & operator=(CKeyboard const &) = default;

    // System keys (anything pressed with Alt, F10) are reported as VK_MENU.
    // The layout follows WM_INPUTLANGCHANGE; a change request only is logged,
    // since the window procedure may turn it down.
    void onMsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // Not owned; null stops the events.
    void setListener(IKeyboardListener * listener) const { mListener = listener; }
    bool isKeyPressed(int virtualKey) const;

private:
    void keyDown(int virtualKey, LPARAM lParam);
    void keyUp(int virtualKey);

    // Per virtual key: 0x80 while down; bit 0 is the toggle of Caps Lock,
    // Num Lock and Scroll Lock, as ToUnicodeEx reads it.
    unsigned char mKeyState[256];
    HKL mLayout;
    mutable IKeyboardListener * mListener;
};
