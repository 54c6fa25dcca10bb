// Text arguments of messages sent from one character size to a window whose
// procedure has the other: UTF-8 on the narrow side, wide text on the other.
#include "windows.h"
#include "win32/message_internals.h"
#include "win32/utf8.h"
#include "win32/window_internals.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace win32 {

namespace {

// How a message's text travels: TextIn carries a string in lParam to the target, TextOut and
// ItemTextOut fill a caller's buffer, and the two Length kinds report a size in the caller's
// characters.
enum class Kind { None, TextIn, TextOut, TextLength, ItemTextOut, ItemTextLength };

Kind kindOf(UINT message) {
    switch (message) {
    case WM_SETTEXT:
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING:
        return Kind::TextIn;
    case WM_GETTEXT: return Kind::TextOut;
    case WM_GETTEXTLENGTH: return Kind::TextLength;
    case CB_GETLBTEXT: return Kind::ItemTextOut;
    case CB_GETLBTEXTLEN: return Kind::ItemTextLength;
    default: return Kind::None;
    }
}

// A text as the target's procedure gives it, converted to wide text. The
// length message comes first; the text message fills a buffer of that size.
bool fetch(HWND window, bool targetUnicode, UINT lengthMessage, UINT textMessage, WPARAM index, bool item,
           SendFunction send, std::wstring * text) {
    // For a combo item both messages take the item index in wParam; for window text the length
    // message takes 0 and the text message takes the buffer capacity.
    LRESULT length = send(window, lengthMessage, item ? index : 0, 0);
    // A negative reply, such as CB_ERR for a bad item index, ends the fetch with no text.
    if (length < 0) return false;
    // One more element than the reported length leaves room for the terminator: a length of 5
    // gives a 6-element buffer.
    size_t const size = static_cast<size_t>(length) + 1;
    WPARAM const textWParam = item ? index : static_cast<WPARAM>(size);
    if (targetUnicode) {
        std::vector<wchar_t> buffer(size, 0);
        LRESULT n = send(window, textMessage, textWParam, reinterpret_cast<LPARAM>(buffer.data()));
        // A negative reply gives no text; otherwise at most size - 1 elements are kept, so a count
        // larger than the buffer cannot read past it.
        if (n < 0) return false;
        *text = std::wstring(buffer.data(), std::min(static_cast<size_t>(n), size - 1));
    } else {
        // A narrow target gives UTF-8 bytes, which are widened once they are in.
        std::vector<char> buffer(size, 0);
        LRESULT n = send(window, textMessage, textWParam, reinterpret_cast<LPARAM>(buffer.data()));
        if (n < 0) return false;
        *text = widen(std::string(buffer.data(), std::min(static_cast<size_t>(n), size - 1)).c_str());
    }
    return true;
}

// Copies into the caller's buffer of its own character size; a capacity of 0
// means the caller sized it from the length message.
template <class Char>
LRESULT deliver(std::basic_string<Char> const & text, LPARAM buffer, size_t capacity) {
    auto * out = reinterpret_cast<Char *>(buffer);
    if (!out) return 0;
    size_t count = text.size();
    // Keeps room for the terminator: a capacity of 4 copies at most 3 characters and returns 3.
    if (capacity) {
        count = std::min(count, capacity - 1);
    }
    std::copy(text.begin(), text.begin() + static_cast<long>(count), out);
    out[count] = 0;
    return static_cast<LRESULT>(count);
}

LRESULT callerLength(std::wstring const & text, bool callerUnicode) {
    return static_cast<LRESULT>(callerUnicode ? text.size() : narrow(text).size());
}

}  // namespace

LRESULT sendWithTextOf(bool callerUnicode, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       SendFunction send) {
    Kind const kind = kindOf(message);
    WindowTarget target;
    // Messages with no text, windows without a known target, and callers of the target's own
    // character size go straight through.
    if (kind == Kind::None || !windowTarget(window, &target) || target.unicode == callerUnicode)
        return send(window, message, wParam, lParam);

    std::wstring text;
    switch (kind) {
    case Kind::TextIn: {
        // A null string has nothing to convert.
        if (!lParam) return send(window, message, wParam, lParam);
        if (callerUnicode) {
            std::string const n = narrow(reinterpret_cast<wchar_t const *>(lParam));
            // The converted copy lives until send returns, for as long as the target can read it.
            return send(window, message, wParam, reinterpret_cast<LPARAM>(n.c_str()));
        }
        std::wstring const w = widen(reinterpret_cast<char const *>(lParam));
        return send(window, message, wParam, reinterpret_cast<LPARAM>(w.c_str()));
    }
    case Kind::TextOut:
        // wParam is the caller's capacity in its own characters; 0 leaves the buffer untouched and
        // returns 0.
        if (wParam == 0) return 0;
        if (!fetch(window, target.unicode, WM_GETTEXTLENGTH, WM_GETTEXT, 0, false, send, &text)) return 0;
        // The text is converted before it is cut to fit, so the capacity counts the caller's
        // units: a wide "é" needs a narrow caller's capacity of 3, two bytes for the character and
        // one for the terminator.
        return callerUnicode ? deliver(text, lParam, wParam) : deliver(narrow(text), lParam, wParam);
    case Kind::TextLength:
        if (!fetch(window, target.unicode, WM_GETTEXTLENGTH, WM_GETTEXT, 0, false, send, &text)) return 0;
        // The length is counted after conversion: a one-character wide "é" reports 2 to a narrow
        // caller.
        return callerLength(text, callerUnicode);
    case Kind::ItemTextOut:
        // Item failures answer CB_ERR, as combo box messages do, while window text failures answer
        // 0.
        if (!fetch(window, target.unicode, CB_GETLBTEXTLEN, CB_GETLBTEXT, wParam, true, send, &text)) return CB_ERR;
        // CB_GETLBTEXT carries no capacity, so a capacity of 0 copies the whole converted text.
        return callerUnicode ? deliver(text, lParam, 0) : deliver(narrow(text), lParam, 0);
    case Kind::ItemTextLength:
        if (!fetch(window, target.unicode, CB_GETLBTEXTLEN, CB_GETLBTEXT, wParam, true, send, &text)) return CB_ERR;
        return callerLength(text, callerUnicode);
    case Kind::None: break;
    }
    return send(window, message, wParam, lParam);
}

}  // namespace win32
}  // namespace platform
