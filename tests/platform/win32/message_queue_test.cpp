/*
 * Tests the emulated message queue. Sent messages run the window procedure immediately, while
 * posted ones wait for retrieval. Peek and get calls filter by window and message range. Posted
 * messages come before input, and WM_QUIT comes last. Waits can be fed by a hook or another
 * thread. Window destruction, activation, capture, hit testing, painting and
 * MsgWaitForMultipleObjects follow Win32 ordering. Tests create windows through the WindowTest
 * fixture, drive them with pump, and read the records through seen, only and messagesOf. Some
 * start threads with their own windows; posting to such a thread after it ends fails.
 */
#include "test_window.h"

#include <atomic>
#include <thread>

using MessageQueue = WindowTest;

TEST_F(MessageQueue, SentMessagesRunAtOncePostedOnesWhenRetrieved) {
    HWND w = create();
    // Clearing the record removes the creation messages so only the test's messages are compared.
    seen().clear();
    ASSERT_TRUE(PostMessageA(w, WM_USER + 1, 1, 0));
    EXPECT_EQ(SendMessageA(w, WM_USER + 2, 2, 0), 0);
    ASSERT_TRUE(PostMessageA(w, WM_USER + 3, 3, 0));
    // Only the sent one has arrived so far.
    EXPECT_EQ(messagesOf(w), std::vector<UINT>({WM_USER + 2}));
    // The two posted messages are retrieved; the sent one was handled already and is not counted
    // again.
    EXPECT_EQ(pump(), 2);
    EXPECT_EQ(messagesOf(w), std::vector<UINT>({WM_USER + 2, WM_USER + 1, WM_USER + 3}));
}

TEST_F(MessageQueue, SendMessageReturnsTheProceduresResult) {
    HWND w = create();
    handler() = [](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT * result) {
        if (message != WM_USER) return false;
        *result = static_cast<LRESULT>(wParam * 2);
        return true;
    };
    EXPECT_EQ(SendMessageA(w, WM_USER, 21, 0), 42);
    // An unknown window gets no procedure call and a result of 0.
    EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(0x4321), WM_USER, 21, 0), 0);
}

TEST_F(MessageQueue, PeekFiltersAndLeavesMessagesWithoutRemove) {
    HWND a = create();
    HWND b = create();
    PostMessageA(a, WM_USER + 1, 0, 0);
    PostMessageA(b, WM_USER + 2, 0, 0);
    PostMessageA(nullptr, WM_APP, 7, 0);  // a thread message
    MSG msg = {};
    // PM_NOREMOVE leaves b's message queued; it is retrieved again below.
    ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
    // The range filter picks the thread message even though it was posted last.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 7u);
    // The only window-less message was removed above, so filtering for those finds nothing.
    EXPECT_FALSE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // The remaining messages come in post order: a's, then b's left by the earlier peek.
    EXPECT_EQ(msg.hwnd, a);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, b);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessageA(&msg), 0);
}

TEST_F(MessageQueue, PostedMessagesComeBeforeInputAndQuitComesLast) {
    HWND w = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    platform::testing::injectMouseMove(w, 5, 5);
    // The quit request and the mouse move both come before WM_USER, yet WM_USER is retrieved
    // first.
    PostQuitMessage(3);
    PostMessageA(w, WM_USER, 0, 0);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_MOUSEMOVE));
    // WM_QUIT stays until it is removed, and any filter lets it through.
    ASSERT_TRUE(PeekMessageA(&msg, w, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    // GetMessage returns FALSE for WM_QUIT, and wParam carries the code 3.
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, GetMessageFailsForAWindowThatIsNoWindow) {
    MSG msg;
    // A handle that names no window fails with -1 and sets the error code.
    EXPECT_EQ(GetMessageA(&msg, reinterpret_cast<HWND>(0x5678), 0, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(MessageQueue, AWaitingLoopIsFedByTheHookAndEndsWhenTheWaitRunsOut) {
    HWND w = create();
    int calls = 0;
    // The hook runs each time the queue waits while empty; only the first run posts a message.
    platform::testing::setMessageWaitHook([&] {
        if (++calls == 1) PostMessageA(w, WM_USER, 0, 0);
    });
    platform::testing::setMessageWaitLimit(20);
    unsigned timeoutsBefore = platform::testing::messageWaitTimeouts();
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    // Nothing more comes: the wait runs out and the loop is told to quit.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    // One hook call per empty wait: two waits, two calls.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(platform::testing::messageWaitTimeouts(), timeoutsBefore + 1);
    EXPECT_TRUE(WaitMessage());  // runs out too, leaving a quit request
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(MessageQueue, AnotherThreadWakesAWaitingGetMessage) {
    HWND w = create();
    DWORD thread = GetWindowThreadProcessId(w, nullptr);
    // With no limit, GetMessage blocks until the other thread posts.
    platform::testing::setMessageWaitLimit(INFINITE);
    std::thread poster([thread] {
        // The delay makes the post arrive while GetMessage is already blocked.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostThreadMessageA(thread, WM_APP + 5, 9, 0);
    });
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    poster.join();
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 5));
    EXPECT_EQ(msg.hwnd, nullptr);

    // A thread's queue goes with the thread.
    DWORD workerId = 0;
    std::thread worker([&] {
        // Creating a window gives the worker thread its own queue, so the post inside it succeeds.
        HWND own = create(WS_POPUP);
        workerId = GetWindowThreadProcessId(own, nullptr);
        EXPECT_TRUE(PostThreadMessageA(workerId, WM_APP, 0, 0));
        DestroyWindow(own);
    });
    worker.join();
    ASSERT_NE(workerId, 0u);
    EXPECT_NE(workerId, thread);
    // After the worker ends, its id is rejected with ERROR_INVALID_THREAD_ID.
    EXPECT_FALSE(PostThreadMessageA(workerId, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

// A game's ticker thread posts to the window while the game is still
// starting, before its thread has read a message.
TEST_F(MessageQueue, AMessagePostedToANewWindowBeforeItsThreadReadsMessagesWaitsForIt) {
    std::atomic<HWND> made{nullptr};
    std::atomic<bool> posted{false};
    MSG got = {};
    std::thread game([&] {
        HWND own = create(WS_POPUP);
        made = own;
        while (!posted) std::this_thread::yield();
        if (PeekMessageA(&got, own, 0, 0, PM_REMOVE)) DispatchMessageA(&got);
        DestroyWindow(own);
    });
    while (!made) std::this_thread::yield();
    EXPECT_TRUE(PostMessageA(made, WM_APP + 7, 7, 0));
    posted = true;
    // Joining orders the game thread's write of got before the reads below.
    game.join();
    EXPECT_EQ(got.message, static_cast<UINT>(WM_APP + 7));
    EXPECT_EQ(got.wParam, 7u);
}

TEST_F(MessageQueue, DestroyingAWindowTellsItAndItsChildrenInOrderAndDropsItsMessages) {
    HWND parent = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND child = create(WS_CHILD | WS_VISIBLE, nullptr, parent, {0, 0, 10, 10});
    HWND owned = create(WS_POPUP, nullptr, parent, {0, 0, 10, 10});
    // For a popup created with a parent, GetParent returns that window.
    EXPECT_EQ(GetParent(owned), parent);
    PostMessageA(parent, WM_USER, 0, 0);
    PostMessageA(child, WM_USER, 0, 0);
    seen().clear();
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, UINT>> order;
    for (Seen const & s : seen())
        if (s.message == WM_DESTROY || s.message == WM_NCDESTROY) order.push_back({s.window, s.message});
    // The owned window is destroyed fully first. The parent's WM_DESTROY comes before the child's,
    // and the child's WM_NCDESTROY before the parent's.
    std::vector<std::pair<HWND, UINT>> const expected = {{owned, WM_DESTROY},  {owned, WM_NCDESTROY},
                                                         {parent, WM_DESTROY}, {child, WM_DESTROY},
                                                         {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(owned));
    // Activation and focus do not stay on destroyed windows.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    // Both posted messages were dropped with their windows, so nothing is retrieved.
    EXPECT_EQ(pump(), 0);
    EXPECT_FALSE(DestroyWindow(parent));
}

TEST_F(MessageQueue, CloseDestroysByDefaultAndAltF4Closes) {
    HWND w = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    platform::testing::injectKeyDown(w, VK_MENU);
    platform::testing::injectKeyDown(w, VK_F4);
    platform::testing::injectKeyUp(w, VK_F4);
    platform::testing::injectKeyUp(w, VK_MENU);
    pump();
    std::vector<Seen> keys = only(WM_SYSKEYDOWN);
    ASSERT_EQ(keys.size(), 2u);
    // Entry 0 is the Alt key-down itself.
    EXPECT_EQ(keys[1].wParam, static_cast<WPARAM>(VK_F4));
    ASSERT_EQ(only(WM_SYSCOMMAND).size(), 1u);
    // The default handling turns Alt+F4 into SC_CLOSE, then WM_CLOSE, which destroys the window by
    // default.
    EXPECT_EQ(only(WM_SYSCOMMAND)[0].wParam, static_cast<WPARAM>(SC_CLOSE));
    EXPECT_EQ(only(WM_CLOSE).size(), 1u);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(MessageQueue, FocusActivationAndCaptureAreAnnounced) {
    HWND a = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND b = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // The newest visible window becomes the foreground window.
    EXPECT_EQ(GetForegroundWindow(), b);
    seen().clear();
    EXPECT_TRUE(SetForegroundWindow(a));
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
    std::vector<Seen> activations = only(WM_ACTIVATE);
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[0].window, b);
    // The losing window is told before the winning one.
    EXPECT_EQ(LOWORD(activations[0].wParam), WA_INACTIVE);
    EXPECT_EQ(activations[1].window, a);
    EXPECT_EQ(LOWORD(activations[1].wParam), WA_ACTIVE);
    EXPECT_EQ(only(WM_KILLFOCUS).size(), 1u);
    EXPECT_EQ(only(WM_SETFOCUS).size(), 1u);

    // SetCapture returns the previous capture window.
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(SetCapture(b), a);
    EXPECT_EQ(GetCapture(), b);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    // One message goes to a when b takes capture, and one to b on release.
    EXPECT_EQ(only(WM_CAPTURECHANGED).size(), 2u);
}

TEST_F(MessageQueue, NonClientHitTestFindsTheFrameParts) {
    // The window spans (100,100) to (500,400) and has a menu, so the client area starts below the
    // caption and the menu bar.
    HWND w = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, CreateMenu(), nullptr, {100, 100, 500, 400});
    struct Case {
        int x, y;
        LRESULT expected;
    };
    Case const cases[] = {
        {300, 250, HTCLIENT}, {300, 110, HTCAPTION},   {300, 130, HTMENU},     {101, 250, HTLEFT},
        {498, 250, HTRIGHT},  {101, 101, HTTOPLEFT},   {498, 398, HTBOTTOMRIGHT}, {300, 399, HTBOTTOM},
        {50, 50, HTNOWHERE},
    };
    for (Case const & c : cases)
        EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.expected) << c.x << "," << c.y;
}

TEST_F(MessageQueue, UpdateWindowPaintsOnlyWhatIsOwed) {
    HWND w = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    seen().clear();
    UpdateWindow(w);
    // The first call painted the region owed from showing the window.
    UpdateWindow(w);  // the default handling settled it
    EXPECT_EQ(only(WM_PAINT).size(), 1u);
    InvalidateRect(w, nullptr, TRUE);
    // Invalidating creates a new debt, so exactly one more WM_PAINT follows.
    UpdateWindow(w);
    EXPECT_EQ(only(WM_PAINT).size(), 2u);
}

TEST_F(MessageQueue, MsgWaitEndsForAnObjectOrForMessagesOfTheAskedKinds) {
    // An auto-reset event, initially unsignaled; timeout 0 only polls.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLEVENTS), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(event);
    // The successful wait resets the event, so the next waits below time out on it.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLEVENTS), static_cast<DWORD>(WAIT_OBJECT_0));

    // A posted message is no key input.
    PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_KEY), static_cast<DWORD>(WAIT_TIMEOUT));
    // WAIT_OBJECT_0 plus the handle count (1) reports queue input.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_POSTMESSAGE), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    pump();
    HWND w = create(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    platform::testing::injectKeyDown(w, 'K');
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_MOUSE), static_cast<DWORD>(WAIT_TIMEOUT));
    // With zero handles, queue input is reported as WAIT_OBJECT_0; key input counts under
    // QS_ALLEVENTS but not under QS_MOUSE.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLEVENTS), static_cast<DWORD>(WAIT_OBJECT_0));
    pump();

    // A worker waiting on its event and its queue ends when told to quit.
    DWORD workerId = 0;
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    int rounds = 0;
    std::thread worker([&] {
        MSG msg;
        // This peek creates the worker's queue before its id is published, so the
        // PostThreadMessageA below cannot fail for a missing queue.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        workerId = GetCurrentThreadId();
        SetEvent(started);
        for (bool done = false; !done;) {
            DWORD result = MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLEVENTS);
            ++rounds;
            if (result == WAIT_OBJECT_0 + 1)
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) done = done || msg.message == WM_QUIT;
        }
    });
    ASSERT_EQ(WaitForSingleObject(started, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    SetEvent(event);
    EXPECT_TRUE(PostThreadMessageA(workerId, WM_QUIT, 0, 0));
    worker.join();
    // The event and the quit may be seen in one round or in several.
    EXPECT_GE(rounds, 1);
    HANDLE notAnObject = reinterpret_cast<HANDLE>(w);
    // A window handle is not a waitable object, so the wait fails.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &notAnObject, FALSE, 0, QS_ALLEVENTS), static_cast<DWORD>(WAIT_FAILED));
    CloseHandle(event);
    CloseHandle(started);
}
