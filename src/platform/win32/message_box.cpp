// Message boxes: shown to a person on a desktop, else answered from the
// tests' script; recorded either way.
#include "windows.h"
#include "platform/testing/windows.h"
#include "win32/utf8.h"
#include "dialogs/dialog_host.h"

#include <deque>
#include <mutex>

namespace {

struct MessageBoxes {
    std::mutex lock;
    std::deque<int> script;
    std::vector<platform::testing::MessageBoxCall> calls;
};

MessageBoxes & boxes() {
    static MessageBoxes * instance = new MessageBoxes;
    return *instance;
}

// The lock is taken only after the desktop call returns. Without a desktop, tellWithoutDesktop
// gets the text, and a scripted answer, if there is one, replaces the default from
// defaultMessageBoxAnswer.
int show(HWND owner, std::wstring const & text, std::wstring const & caption, UINT type) {
    // On a desktop a person answers (the box may run while others open).
    int answer = platform::dialogs::defaultMessageBoxAnswer(type);
    bool const answered = platform::dialogs::showMessageBoxOnDesktop(owner, text, caption, type, &answer);
    if (!answered) platform::dialogs::tellWithoutDesktop(caption, text);
    MessageBoxes & b = boxes();
    std::lock_guard<std::mutex> guard(b.lock);
    if (!answered && !b.script.empty()) {
        answer = b.script.front();
        b.script.pop_front();
    }
    // Every box is recorded, whoever answered it, together with the answer returned.
    b.calls.push_back({owner, text, caption, type, answer});
    return answer;
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // A null text becomes empty and a null caption becomes "Error", as in MessageBoxW.
    return show(owner, platform::win32::widen(text ? text : ""), platform::win32::widen(caption ? caption : "Error"),
                type);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return show(owner, text ? text : L"", caption ? caption : L"Error", type);
}

namespace platform {
namespace testing {

// Answers are used in order, one per box shown without a desktop.
void scriptMessageBoxAnswer(int answer) {
    MessageBoxes & b = boxes();
    std::lock_guard<std::mutex> guard(b.lock);
    b.script.push_back(answer);
}

std::vector<MessageBoxCall> messageBoxCalls() {
    MessageBoxes & b = boxes();
    std::lock_guard<std::mutex> guard(b.lock);
    return b.calls;
}

void resetMessageBoxes() {
    MessageBoxes & b = boxes();
    std::lock_guard<std::mutex> guard(b.lock);
    b.script.clear();
    b.calls.clear();
}

}  // namespace testing
}  // namespace platform
