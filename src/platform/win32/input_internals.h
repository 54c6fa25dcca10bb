#pragma once
// The keyboard state and layouts as the message layer drives them; not for the
// engine.
#include "platform/win32/input.h"

namespace platform {
namespace win32 {

// A key message was retrieved: the thread's key state follows it. The
// specific key (VK_LSHIFT...) is noted along with the generic one.
void applyRetrievedInput(UINT message, WPARAM wParam, LPARAM lParam, UINT specificKey);
// Scan code and extended-key flag of a virtual key in the current layout.
UINT scanCodeOf(UINT virtualKey, bool * extended);
// Key state of the keys as pressed (the injection side).
bool asyncKeyDown(int virtualKey);
void setAsyncKey(int virtualKey, bool down);
// Switches to an installed layout and, when it changed, tells the window
// with WM_INPUTLANGCHANGE. False for a layout that is not installed.
bool activateKeyboardLayoutFor(HWND window, HKL layout);
// Back to the start: keys up, locks off, US layout, default accessibility.
void resetKeyboard();
void resetAccessibility();

}  // namespace win32
}  // namespace platform
