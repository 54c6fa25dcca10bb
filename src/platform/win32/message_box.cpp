// Message boxes: recorded and answered from the tests' script.
#include "windows.h"
#include "platform/testing/windows.h"
#include "win32/utf8.h"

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

// What pressing Enter would choose: the default button of the box.
int defaultAnswer(UINT type) {
    static int const buttons[][3] = {
        {IDOK, IDOK, IDOK},          {IDOK, IDCANCEL, IDCANCEL},     {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL},     {IDYES, IDNO, IDNO},            {IDRETRY, IDCANCEL, IDCANCEL},
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
    };
    UINT kind = type & MB_TYPEMASK;
    UINT button = (type & MB_DEFMASK) >> 8;
    if (kind > 6) kind = 0;
    if (button > 2) button = 0;
    return buttons[kind][button];
}

int show(HWND owner, std::wstring const & text, std::wstring const & caption, UINT type) {
    MessageBoxes & b = boxes();
    std::lock_guard<std::mutex> guard(b.lock);
    int answer = defaultAnswer(type);
    if (!b.script.empty()) {
        answer = b.script.front();
        b.script.pop_front();
    }
    b.calls.push_back({owner, text, caption, type, answer});
    return answer;
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return show(owner, platform::win32::widen(text ? text : ""), platform::win32::widen(caption ? caption : "Error"),
                type);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return show(owner, text ? text : L"", caption ? caption : L"Error", type);
}

namespace platform {
namespace testing {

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
