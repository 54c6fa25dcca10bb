/*
 * Provides a gtest fixture that registers a window class named TestWindow in SetUp and unregisters
 * it in TearDown. The class's procedure appends each message it receives to a shared list, then
 * passes the message to an optional per-test handler and finally to DefWindowProcA. Tests create
 * windows with create, drive them, and read the list back through seen, messagesOf or only.
 * Clearing seen between steps limits a check to the messages that one call produced. The list and
 * the handler are function-local statics, so SetUp must reset them for each test.
 */
#pragma once
// A window class whose procedure records every message it gets, for the
// window manager's tests.
#include <gtest/gtest.h>

#include <windows.h>
#include "platform/testing.h"

#include <functional>
#include <vector>

struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class WindowTest : public ::testing::Test {
protected:
    // Resets the platform's windows, input, message wait hook and wait limit before registering
    // the class, so that no window, queued message or handler from an earlier test reaches this
    // one.
    void SetUp() override {
        platform::testing::resetWindows();
        platform::testing::resetInput();
        platform::testing::setMessageWaitHook(nullptr);
        platform::testing::setMessageWaitLimit(2000);
        seen().clear();
        handler() = nullptr;
        WNDCLASSA c = {};
        c.lpfnWndProc = &WindowTest::proc;
        c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        c.lpszClassName = "TestWindow";
        RegisterClassA(&c);
    }
    void TearDown() override {
        platform::testing::resetWindows();
        platform::testing::setMessageWaitHook(nullptr);
        UnregisterClassA("TestWindow", nullptr);
    }

    // The rectangle gives screen corners, which are turned into a position and a size; the default
    // places a 400 by 300 window at 10, 20.
    static HWND create(DWORD style = WS_OVERLAPPEDWINDOW, HMENU menu = nullptr, HWND parent = nullptr,
                       RECT r = {10, 20, 410, 320}, DWORD exStyle = 0) {
        return CreateWindowExA(exStyle, "TestWindow", "test", style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, parent, menu, nullptr, nullptr);
    }

    // The messages seen, optionally only those of one kind.
    static std::vector<Seen> & seen() {
        static std::vector<Seen> messages;
        return messages;
    }
    // Keeps the order in which the messages were received, for sequence checks on one window.
    static std::vector<UINT> messagesOf(HWND window) {
        std::vector<UINT> result;
        for (Seen const & s : seen())
            if (s.window == window) result.push_back(s.message);
        return result;
    }
    static std::vector<Seen> only(UINT message) {
        std::vector<Seen> result;
        for (Seen const & s : seen())
            if (s.message == message) result.push_back(s);
        return result;
    }
    // Runs before the default handling; returning true ends the message there.
    static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT *)> & handler() {
        static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT *)> h;
        return h;
    }
    // Dispatches everything queued for the thread; returns how many messages.
    static int pump() {
        MSG msg;
        int count = 0;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // PeekMessageA with PM_REMOVE has already taken WM_QUIT off the queue, but the loop
            // stops here without counting it.
            if (msg.message == WM_QUIT) break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            ++count;
        }
        return count;
    }

private:
    // Records the message before anything else, so messages that the handler consumes still appear
    // in seen; if the handler returns true without writing result, the procedure returns 0.
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        seen().push_back({window, message, wParam, lParam});
        LRESULT result = 0;
        if (handler() && handler()(window, message, wParam, lParam, &result)) return result;
        return DefWindowProcA(window, message, wParam, lParam);
    }
};
