/*
 * Provides a gtest fixture that registers a window class, creates one visible game window of it
 * and pumps its queue the way the game does, so injected input reaches CKeyboard and CMouse
 * through a real window procedure. The procedure forwards each message to the keyboard, when one
 * exists, then to the mouse, and always falls through to DefWindowProcA. The static current()
 * pointer is the only link from that procedure to the running fixture: SetUp sets it and TearDown
 * clears it. The recording listeners keep key events, typed text and mouse events for the tests to
 * compare.
 */
#pragma once
// A game window whose procedure hands every message to the keyboard and the
// mouse, with listeners that record what they are told.
#include <gtest/gtest.h>

#include "engine/input/Keyboard.h"
#include "engine/input/Mouse.h"

#include <windows.h>
#include "platform/testing.h"

#include <string>
#include <vector>

struct KeyEvent {
    int vk;
    bool pressed;
    bool operator==(KeyEvent const & o) const { return vk == o.vk && pressed == o.pressed; }
};

// Lets gtest print a mismatched KeyEvent as {vk down} or {vk up}.
inline std::ostream & operator<<(std::ostream & out, KeyEvent const & e) {
    return out << "{" << e.vk << (e.pressed ? " down}" : " up}");
}

class RecordingKeyboardListener : public IKeyboardListener {
public:
    void onKey(int virtualKey, bool pressed) override { keys.push_back({virtualKey, pressed}); }
    // The key argument is ignored and the text appended, so a sequence of characters reads as one
    // string.
    void onChar(int, std::wstring const & text) override { chars += text; }
    std::vector<KeyEvent> keys;
    std::wstring chars;
};

class RecordingMouseListener : public IMouseListener {
public:
    void onLeftButton(bool pressed) override { events.push_back(pressed ? "left down" : "left up"); }
    void onRightButton(bool pressed) override { events.push_back(pressed ? "right down" : "right up"); }
    void onMiddleButton(bool pressed) override { events.push_back(pressed ? "middle down" : "middle up"); }
    // Each move also stores its old and new coordinates as one four-element row, so a test can
    // check a move's values beside its place in events.
    void onMove(float const & oldX, float const & oldY, float const & newX, float const & newY) override {
        events.push_back("move");
        moves.push_back({oldX, oldY, newX, newY});
    }
    void onWheel(float const & oldValue, float const & newValue) override {
        events.push_back("wheel");
        wheels.push_back({oldValue, newValue});
    }
    std::vector<std::string> events;
    std::vector<std::vector<float>> moves;
    std::vector<std::vector<float>> wheels;
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::resetWindows();
        platform::testing::resetInput();
        // The pointer is set before CreateWindowA because window creation already sends messages
        // to proc; the keyboard is created afterwards, which is why proc checks it for null.
        current() = this;
        WNDCLASSA c = {};
        c.lpfnWndProc = &InputTest::proc;
        c.lpszClassName = "GameWindow";
        RegisterClassA(&c);
        window = CreateWindowA("GameWindow", "game", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 808, 628, nullptr,
                               nullptr, nullptr, nullptr);
        keyboard.reset(new CKeyboard);
        keyboard->setListener(&keyListener);
        mouse.setListener(&mouseListener);
    }
    void TearDown() override {
        platform::testing::resetWindows();
        platform::testing::resetInput();
        UnregisterClassA("GameWindow", nullptr);
        current() = nullptr;
    }

    // The game's loop, without its frame step.
    void pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    HWND window = nullptr;
    std::unique_ptr<CKeyboard> keyboard;
    CMouse mouse;
    RecordingKeyboardListener keyListener;
    RecordingMouseListener mouseListener;

private:
    static InputTest *& current() {
        static InputTest * test = nullptr;
        return test;
    }
    // A plain function pointer cannot carry the fixture, so the procedure looks it up through
    // current() and does nothing extra once TearDown has cleared it.
    static LRESULT CALLBACK proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        if (InputTest * t = current()) {
            if (t->keyboard) t->keyboard->onMsgProc(w, message, wParam, lParam);
            t->mouse.onMsgProc(w, message, wParam, lParam);
        }
        return DefWindowProcA(w, message, wParam, lParam);
    }
};
