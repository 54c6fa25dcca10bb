// The standard controls of dialogs: buttons (push, check box, radio, group
// box), combo boxes, statics and edit fields. Each keeps its state behind a
// pointer in its window's extra bytes, freed when the window goes.
#include "dialogs/dialog_host.h"

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace dialogs {

namespace {

// `check` holds BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
struct ButtonState {
    UINT check = BST_UNCHECKED;
};

struct ComboItem {
    std::wstring text;
    LPARAM data = 0;
};

// `selection` indexes `items`, or is -1 when nothing is selected.
struct ComboState {
    std::vector<ComboItem> items;
    int selection = -1;
};

// Null until WM_NCCREATE and again after WM_NCDESTROY, which the window procedures use to fall
// back to DefWindowProcW.
template <class State>
State * stateOf(HWND window) {
    return reinterpret_cast<State *>(GetWindowLongPtrW(window, 0));
}

// Allocates the state on WM_NCCREATE and frees it on WM_NCDESTROY, then zeroes the slot so that
// messages arriving after destruction find null instead of freed memory. The return value is
// always 0 and is ignored.
template <class State>
LRESULT keepState(HWND window, UINT message) {
    if (message == WM_NCCREATE) {
        SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(new State));
    } else if (message == WM_NCDESTROY) {
        delete stateOf<State>(window);
        SetWindowLongPtrW(window, 0, 0);
    }
    return 0;
}

// Sends WM_COMMAND with the control's ID in the low word, the notification code in the high word
// and the control's handle in lParam; a control without a parent notifies nobody.
void notifyParent(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (!parent) return;
    WPARAM command = MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), code);
    SendMessageW(parent, WM_COMMAND, command, reinterpret_cast<LPARAM>(control));
}

DWORD styleOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }

// The radio buttons of the group around the button: from the control that
// starts the group (WS_GROUP) to the one before the next group.
void clearOtherRadios(HWND button) {
    // Relies on dialogControls giving the controls in tab order. A button not in that list changes
    // nothing, and only auto radio buttons are unchecked; plain BS_RADIOBUTTON controls in the
    // group keep their state.
    HWND dialog = GetParent(button);
    std::vector<HWND> controls = dialogControls(dialog);
    auto at = std::find(controls.begin(), controls.end(), button);
    if (at == controls.end()) return;
    auto first = at;
    while (first != controls.begin() && !(styleOf(*first) & WS_GROUP)) --first;
    for (auto it = first; it != controls.end(); ++it) {
        if (it != first && (styleOf(*it) & WS_GROUP)) break;
        if (*it != button && (styleOf(*it) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessageW(*it, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// keepState runs first so that the state already exists while WM_NCCREATE is handled here.
LRESULT CALLBACK buttonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    keepState<ButtonState>(window, message);
    ButtonState * state = stateOf<ButtonState>(window);
    if (!state) return DefWindowProcW(window, message, wParam, lParam);
    DWORD const type = styleOf(window) & BS_TYPEMASK;
    // Push buttons, default push buttons and group boxes carry no check state: reads give
    // unchecked and BM_SETCHECK is ignored.
    bool const checkable = type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_GROUPBOX;
    switch (message) {
    case BM_GETCHECK:
        return checkable ? state->check : BST_UNCHECKED;
    case BM_SETCHECK:
        if (checkable) {
            UINT check = static_cast<UINT>(wParam);
            bool threeState = type == BS_3STATE || type == BS_AUTO3STATE;
            // On a two-state button an indeterminate request becomes checked; other values keep
            // only their low two bits, so 5 becomes BST_CHECKED.
            state->check = check == BST_INDETERMINATE && !threeState ? BST_CHECKED : (check & 3);
        }
        return 0;
    case BM_GETSTATE:
        return checkable ? state->check : 0;
    case BM_SETSTYLE: {
        // Replaces only the low 16 button-style bits and keeps the window-style bits above them.
        LONG style = static_cast<LONG>((styleOf(window) & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFFu));
        SetWindowLongW(window, GWL_STYLE, style);
        return 0;
    }
    case BM_CLICK:
        // A click reaches only a button a person can click.
        if (type == BS_GROUPBOX || !IsWindowEnabled(window) || !IsWindowVisible(window)) return 0;
        if (type == BS_AUTOCHECKBOX) {
            // Any state other than checked, indeterminate included, becomes checked.
            state->check = state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        } else if (type == BS_AUTO3STATE) {
            // Cycles unchecked, checked, indeterminate and back to unchecked.
            state->check = (state->check + 1) % 3;
        } else if (type == BS_AUTORADIOBUTTON) {
            state->check = BST_CHECKED;
            clearOtherRadios(window);
        }
        // Every clickable button notifies, push buttons and non-auto boxes included, even when its
        // state did not change.
        notifyParent(window, BN_CLICKED);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Compares character by character after towupper; when one string is a prefix of the other, the
// shorter sorts first, so "ab" comes before "ABC".
int compareNoCase(std::wstring const & a, std::wstring const & b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto x = std::towupper(static_cast<wint_t>(a[i])), y = std::towupper(static_cast<wint_t>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool startsWithNoCase(std::wstring const & text, std::wstring const & prefix) {
    return text.size() >= prefix.size() && compareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

// Searches after the start index and wraps around, as the list does.
LRESULT find(ComboState const & combo, WPARAM start, wchar_t const * text, bool exact) {
    if (!text) return CB_ERR;
    int const count = static_cast<int>(combo.items.size());
    int const from = static_cast<int>(static_cast<INT_PTR>(start));
    for (int n = 0; n < count; ++n) {
        // A start of -1, or any index out of range, begins at item 0. With 4 items and a start of
        // 2 the search visits 3, 0, 1 and then 2. An empty list never enters the loop, so there is
        // no modulo by zero.
        int i = ((from < 0 || from >= count ? -1 : from) + 1 + n) % count;
        std::wstring const & item = combo.items[static_cast<size_t>(i)].text;
        if (exact ? compareNoCase(item, text) == 0 : startsWithNoCase(item, text)) return i;
    }
    return CB_ERR;
}

bool validIndex(ComboState const & combo, WPARAM index) {
    // Reading the index as INT_PTR first makes -1 and other negative values invalid rather than
    // huge.
    return static_cast<INT_PTR>(index) >= 0 && static_cast<size_t>(index) < combo.items.size();
}

LRESULT CALLBACK comboProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    keepState<ComboState>(window, message);
    ComboState * combo = stateOf<ComboState>(window);
    if (!combo) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        // A null string is stored as an empty one.
        std::wstring text = lParam ? reinterpret_cast<wchar_t const *>(lParam) : L"";
        size_t at = combo->items.size();
        if (message == CB_INSERTSTRING) {
            // Inserting at an index keeps the place even in a sorted list.
            INT_PTR index = static_cast<INT_PTR>(wParam);
            // An index equal to the count, or any negative index, appends at the end; a larger
            // index fails.
            if (index > static_cast<INT_PTR>(combo->items.size())) return CB_ERR;
            if (index >= 0) at = static_cast<size_t>(index);
        } else if (styleOf(window) & CBS_SORT) {
            at = 0;
            while (at < combo->items.size() && compareNoCase(combo->items[at].text, text) <= 0) ++at;
        }
        combo->items.insert(combo->items.begin() + static_cast<long>(at), ComboItem{text, 0});
        // Moves the selection along so it stays on the same item after an insert at or before it.
        if (combo->selection >= static_cast<int>(at)) ++combo->selection;
        return static_cast<LRESULT>(at);
    }
    case CB_DELETESTRING: {
        if (!validIndex(*combo, wParam)) return CB_ERR;
        int index = static_cast<int>(wParam);
        combo->items.erase(combo->items.begin() + index);
        // Deleting the selected item clears the selection; deleting one before it shifts the
        // selection down.
        if (combo->selection == index) combo->selection = -1;
        else if (combo->selection > index) --combo->selection;
        // Returns the number of items left.
        return static_cast<LRESULT>(combo->items.size());
    }
    case CB_RESETCONTENT:
        combo->items.clear();
        combo->selection = -1;
        return CB_OKAY;
    case CB_GETCOUNT:
        return static_cast<LRESULT>(combo->items.size());
    case CB_GETCURSEL:
        return combo->selection;
    case CB_SETCURSEL:
        // An index outside the list clears the selection.
        if (!validIndex(*combo, wParam)) {
            combo->selection = -1;
            return CB_ERR;
        }
        combo->selection = static_cast<int>(wParam);
        return combo->selection;
    case CB_GETLBTEXT: {
        if (!validIndex(*combo, wParam)) return CB_ERR;
        std::wstring const & text = combo->items[wParam].text;
        // The caller's buffer must hold the length plus the NUL; with a null buffer only the
        // length is returned.
        if (lParam) std::copy(text.c_str(), text.c_str() + text.size() + 1, reinterpret_cast<wchar_t *>(lParam));
        return static_cast<LRESULT>(text.size());
    }
    case CB_GETLBTEXTLEN:
        return validIndex(*combo, wParam) ? static_cast<LRESULT>(combo->items[wParam].text.size()) : CB_ERR;
    case CB_GETITEMDATA:
        return validIndex(*combo, wParam) ? combo->items[wParam].data : CB_ERR;
    case CB_SETITEMDATA:
        if (!validIndex(*combo, wParam)) return CB_ERR;
        combo->items[wParam].data = lParam;
        return CB_OKAY;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return find(*combo, wParam, reinterpret_cast<wchar_t const *>(lParam), message == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
        LRESULT index = find(*combo, wParam, reinterpret_cast<wchar_t const *>(lParam), false);
        if (index != CB_ERR) combo->selection = static_cast<int>(index);
        return index;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        // A drop-down list shows the selected entry.
        std::wstring text = combo->selection >= 0 ? combo->items[static_cast<size_t>(combo->selection)].text : L"";
        if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
        if (wParam == 0 || !lParam) return 0;
        // Truncates to wParam - 1 characters plus a NUL. With wParam 4 and "Hello", "Hel" is
        // written and 3 is returned.
        size_t count = std::min(text.size(), static_cast<size_t>(wParam) - 1);
        auto * out = reinterpret_cast<wchar_t *>(lParam);
        std::copy(text.begin(), text.begin() + static_cast<long>(count), out);
        out[count] = 0;
        return static_cast<LRESULT>(count);
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Statics and edits keep no state of their own, so their classes get no extra bytes.
LRESULT CALLBACK staticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK editProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// Every other class field stays zero.
void registerClass(wchar_t const * name, WNDPROC proc, int extra) {
    WNDCLASSW c = {};
    c.lpfnWndProc = proc;
    c.cbWndExtra = extra;
    c.lpszClassName = name;
    RegisterClassW(&c);  // fails harmlessly when the class is there already
}

}  // namespace

// call_once makes the registration run once per process, even when several threads call this;
// later calls do nothing.
void registerControlClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        registerClass(L"BUTTON", buttonProc, sizeof(LONG_PTR));
        registerClass(L"COMBOBOX", comboProc, sizeof(LONG_PTR));
        registerClass(L"STATIC", staticProc, 0);
        registerClass(L"EDIT", editProc, 0);
    });
}

// The kind comes from the window procedure, so a control whose procedure has been replaced reports
// Other. Any button style that is not a check box, radio button or group box counts as a push
// button.
ControlKind controlKind(HWND control) {
    WNDPROC proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
    if (proc == comboProc) return ControlKind::ComboBox;
    if (proc == staticProc) return ControlKind::Static;
    if (proc == editProc) return ControlKind::Edit;
    if (proc != buttonProc) return ControlKind::Other;
    switch (styleOf(control) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
        return ControlKind::CheckBox;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return ControlKind::RadioButton;
    case BS_GROUPBOX:
        return ControlKind::GroupBox;
    default:
        return ControlKind::PushButton;
    }
}

std::wstring controlText(HWND control) {
    LRESULT length = SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
    // A negative length is treated as 0, and the buffer gets one extra slot for the NUL.
    std::vector<wchar_t> buffer(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, 0);
    LRESULT n = SendMessageW(control, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    return std::wstring(buffer.data(), static_cast<size_t>(std::max<LRESULT>(n, 0)));
}

std::vector<std::wstring> comboItems(HWND combo) {
    std::vector<std::wstring> items;
    LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        std::vector<wchar_t> buffer(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, 0);
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer.data()));
        // Each item is read up to its first NUL.
        items.emplace_back(buffer.data());
    }
    return items;
}

int comboSelection(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

}  // namespace dialogs
}  // namespace platform
