// The dialog manager: dialog boxes made from the program's templates, their
// default handling, the calls on their items, and the modal run through a
// host.
#include "dialogs/dialog_host.h"
#include "platform/testing/dialogs.h"
#include "win32/resource_internals.h"
#include "win32/utf8.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace dialogs {

namespace {

using win32::widen;

// The dialog window's extra bytes: the message result, the procedure and the
// user value a program may use, then the manager's own state.
int const kStateOffset = DWLP_USER + static_cast<int>(sizeof(LONG_PTR));
// The manager's own pointer sits in the extra bytes right after DWLP_USER, so a program's
// SetWindowLongPtr on DWLP_USER never overwrites it; the class reserves exactly one more LONG_PTR
// for it.
int const kDialogExtra = kStateOffset + static_cast<int>(sizeof(LONG_PTR));

// Per-dialog state, allocated in runDialog and owned by the window: it is deleted on WM_NCDESTROY,
// after which stateOf returns null and the dialog counts as ended.
struct DialogState {
    bool ended = false;
    INT_PTR result = 0;
    // Pixels per dialog unit (average character width, character height); replaced by the template
    // font's measurement before any control is placed.
    SIZE baseUnits = {6, 13};
    // The controls in template order; GetDlgItem and every lookup by id search this list, so only
    // controls made from the template are found.
    std::vector<HWND> controls;
};

// Null for any window not made by this manager, including destroyed ones, so callers can treat
// null as "no dialog" without a separate check.
DialogState * stateOf(HWND dialog) {
    if (!isDialog(dialog)) return nullptr;
    return reinterpret_cast<DialogState *>(GetWindowLongPtrW(dialog, kStateOffset));
}

// Messages whose answer is the dialog procedure's return value itself; for
// the others it is the DWLP_MSGRESULT the procedure set.
bool answersDirectly(UINT message) {
    return message == WM_INITDIALOG || message == WM_QUERYDRAGICON || (message >= 0x0132 && message <= 0x0138);
}

// Every message goes to the program's procedure first; only when it returns zero does the default
// handling below run.
LRESULT CALLBACK dialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCDESTROY) {
        // The state is freed before the procedure sees WM_NCDESTROY, so from here on dialogEnded
        // reports true and GetDlgItem finds nothing.
        delete reinterpret_cast<DialogState *>(GetWindowLongPtrW(dialog, kStateOffset));
        SetWindowLongPtrW(dialog, kStateOffset, 0);
    }
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
    if (proc) {
        // Cleared before each call so a result left over from an earlier message is not returned
        // for one the procedure handled without setting it.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(dialog, message, wParam, lParam);
        if (handled) return answersDirectly(message) ? handled : GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
    }
    switch (message) {
    case WM_CLOSE:
        // The close box and Alt+F4 cancel, as Escape does.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        // Posted rather than sent: the cancel command is handled by the next pumpMessages, after
        // WM_CLOSE itself has returned.
        return 0;
    case WM_INITDIALOG:
    case WM_COMMAND:
        // These two are answered with zero without DefWindowProc, so an unhandled command does
        // nothing rather than reaching generic window handling.
        return 0;
    default:
        return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

// Registered once per process, together with the control classes, before the first dialog is
// created; later calls do nothing.
void registerDialogClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSW c = {};
        c.lpfnWndProc = dialogWindowProc;
        c.cbWndExtra = kDialogExtra;
        c.lpszClassName = L"#32770";
        RegisterClassW(&c);
        registerControlClasses();
    });
}

// Dialog units follow the template's font: a quarter of the average
// character width across, an eighth of the character height down.
SIZE baseUnitsOf(std::string const & face, int points) {
    SIZE units = {6, 13};
    // Without a device context the fallback {6, 13} units are used.
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return units;
    // A negative height asks for that character height; for example 8 points at 96 pixels per inch
    // gives MulDiv(8, 96, 72) = 11, so -11. A template without a size is taken as 8 points.
    int const height = -MulDiv(points > 0 ? points : 8, GetDeviceCaps(dc, LOGPIXELSY), 72);
    std::wstring const wideFace = widen(face.empty() ? "MS Shell Dlg" : face.c_str());
    HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, wideFace.c_str());
    if (font) {
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICW metrics = {};
        SIZE extent = {};
        static wchar_t const letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        if (GetTextMetricsW(dc, &metrics) && GetTextExtentPoint32W(dc, letters, 52, &extent) && extent.cx > 0 &&
            metrics.tmHeight > 0) {
            // The 52 letters' width divided by 26 is twice the average width, and adding one
            // before halving rounds it; for example an extent of 364 gives (14 + 1) / 2 = 7.
            units.cx = (extent.cx / 26 + 1) / 2;
            units.cy = metrics.tmHeight;
        }
        SelectObject(dc, old);
        DeleteObject(font);
    }
    DeleteDC(dc);
    return units;
}

// Right and bottom are computed from x + cx rather than by adding a rounded width, so neighbouring
// controls that share an edge in dialog units also share it in pixels; with units {6, 13}, x = 10
// and cx = 5 give left 15, right 22.
RECT toPixels(SIZE units, int x, int y, int cx, int cy) {
    RECT r;
    r.left = MulDiv(x, units.cx, 4);
    r.top = MulDiv(y, units.cy, 8);
    r.right = MulDiv(x + cx, units.cx, 4);
    r.bottom = MulDiv(y + cy, units.cy, 8);
    return r;
}

std::string nameText(win32::ResourceName const & name) {
    // A numbered template is recorded as "#" and its number, for example "#101".
    return name.isNumber ? "#" + std::to_string(name.number) : name.text;
}

// ---- The scripts of the tests

struct Scripts {
    std::mutex lock;
    // Waiting scripts, first in first out: each modal run under the headless host takes the front
    // one, and a run with none left has no script.
    std::deque<std::function<void(testing::DialogUser &)>> scripts;
    // Every call to runDialog is recorded, failures with -1 included; calls rejected for a null
    // template name are not.
    std::vector<testing::DialogBoxCall> calls;
    // Set only through showDialogsOnDesktop and cleared by resetDialogBoxes; while false, a
    // program under test gets the headless host.
    bool onDesktop = false;
};

Scripts & scripts() {
    static Scripts * instance = new Scripts;  // outlives static destructors
    return *instance;
}

class HeadlessHost : public DialogHost {
public:
    void runModal(HWND dialog) override {
        // Messages posted while the dialog was made and initialised are handled before the script
        // runs, so the script sees the controls as the procedure left them.
        pumpMessages(dialog);
        std::function<void(testing::DialogUser &)> script;
        {
            Scripts & s = scripts();
            std::lock_guard<std::mutex> guard(s.lock);
            if (!s.scripts.empty()) {
                script = s.scripts.front();
                s.scripts.pop_front();
            }
        }
        // A dialog that ended during the pump keeps its script from running, but the script is
        // still used up.
        if (script && !dialogEnded(dialog)) {
            testing::DialogUser user(dialog);
            script(user);
        }
        // Nobody is there to go on: the dialog is cancelled as Escape would.
        if (!dialogEnded(dialog)) {
            tellWithoutDesktop(controlText(dialog), L"there is no display to show this dialog on; it is cancelled.");
            // If the procedure ignores IDCANCEL, or a disabled Cancel button stops it, the dialog
            // is still ended below with IDCANCEL, so a headless run always returns.
            userCancel(dialog);
        }
        if (!dialogEnded(dialog)) forceEnd(dialog, IDCANCEL);
    }

    int messageBox(HWND, std::wstring const &, std::wstring const &, UINT type) override {
        // No box is shown; the answer is whatever Enter would have chosen.
        return defaultMessageBoxAnswer(type);
    }
};

// Builds the dialog from its template, runs it modally on the desktop or headless host, tears it
// down and returns EndDialog's result, or -1 when the template is missing or a window cannot be
// created.
INT_PTR runDialog(HINSTANCE instance, win32::ResourceName const & name, HWND owner, DLGPROC proc, LPARAM param) {
    testing::DialogBoxCall call;
    call.templateName = nameText(name);
    call.hasOwner = owner != nullptr;
    // Every exit goes through this so the record holds the final result; it copies the call as it
    // stands, so fields filled later are filled only for later exits.
    auto record = [&call](INT_PTR result) {
        call.result = result;
        Scripts & s = scripts();
        std::lock_guard<std::mutex> guard(s.lock);
        s.calls.push_back(call);
        return result;
    };

    win32::DialogTemplate dialogTemplate;
    if (!win32::findDialogTemplate(instance, name, &dialogTemplate)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return record(-1);
    }
    registerDialogClass();
    call.caption = widen(dialogTemplate.caption.c_str());

    SIZE const units = baseUnitsOf(dialogTemplate.fontFace, dialogTemplate.fontSize);
    // WS_VISIBLE is dropped so the dialog shows only after WM_INITDIALOG, and WS_CHILD so it is a
    // top-level window with the owner as owner.
    DWORD const style = dialogTemplate.style & ~static_cast<DWORD>(WS_VISIBLE | WS_CHILD);
    DWORD const exStyle =
        dialogTemplate.exStyle | ((dialogTemplate.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    RECT frame = toPixels(units, 0, 0, dialogTemplate.cx, dialogTemplate.cy);
    // The template gives the client size; this grows it by the frame and caption so the client
    // area comes out at the template's size.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int const width = frame.right - frame.left, height = frame.bottom - frame.top;
    // The template position is in dialog units relative to the owner's client area; without an
    // owner it is taken as screen coordinates.
    POINT origin = {MulDiv(dialogTemplate.x, units.cx, 4), MulDiv(dialogTemplate.y, units.cy, 8)};
    if (dialogTemplate.style & DS_CENTER) {
        origin = {(GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2};
    } else if (owner) {
        ClientToScreen(owner, &origin);
    }

    HWND dialog = CreateWindowExW(exStyle, L"#32770", call.caption.c_str(), style, origin.x, origin.y, width,
                                  height, owner, nullptr, instance, nullptr);
    if (!dialog) return record(-1);
    auto * state = new DialogState;
    state->baseUnits = units;
    // Stored before the controls are made, so a failure below can rely on DestroyWindow to free
    // the state through WM_NCDESTROY.
    SetWindowLongPtrW(dialog, kStateOffset, reinterpret_cast<LONG_PTR>(state));

    for (win32::DialogControlTemplate const & c : dialogTemplate.controls) {
        RECT r = toPixels(units, c.x, c.y, c.cx, c.cy);
        std::wstring const className = widen(c.className.c_str());
        std::wstring const text = widen(c.text.c_str());
        // WS_CHILD is forced; a control is visible only if its template style has WS_VISIBLE.
        HWND control = CreateWindowExW(c.exStyle, className.c_str(), text.c_str(), c.style | WS_CHILD, r.left, r.top,
                                       r.right - r.left, r.bottom - r.top, dialog,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
        if (!control) {
            DestroyWindow(dialog);
            return record(-1);
        }
        state->controls.push_back(control);
    }

    // The owner is disabled only if it was enabled, and re-enabled later only in that case, so an
    // owner disabled beforehand stays disabled.
    bool const ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);

    // The procedure is attached only now, so it sees no messages from the controls' creation;
    // WM_INITDIALOG is the first it gets.
    SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    HWND firstTabStop = nullptr;
    for (HWND control : state->controls)
        if ((GetWindowLongW(control, GWL_STYLE) & (WS_TABSTOP | WS_VISIBLE)) == (WS_TABSTOP | WS_VISIBLE) &&
            IsWindowEnabled(control)) {
            firstTabStop = control;
            break;
        }
    // WM_INITDIALOG gets the first visible, enabled tab stop in template order; a nonzero return
    // gives it the focus, and with no such control the focus is left alone.
    if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), param) && firstTabStop)
        SetFocus(firstTabStop);

    // A procedure that calls EndDialog in WM_INITDIALOG keeps the dialog from being shown or run
    // at all.
    if (!dialogEnded(dialog)) {
        ShowWindow(dialog, SW_SHOW);
        DialogHost * desktop = personsDesktop();
        // The fallback host is made once and shared by every dialog run without a desktop.
        static HeadlessHost headless;
        (desktop ? *desktop : static_cast<DialogHost &>(headless)).runModal(dialog);
    }

    INT_PTR result = 0;
    // The result must be read before DestroyWindow, since destruction frees the state that holds
    // it.
    dialogEnded(dialog, &result);
    // The owner is enabled again before the dialog is destroyed so it can take the activation that
    // the dialog gives up.
    if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    DestroyWindow(dialog);
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    return record(result);
}

}  // namespace

bool isDialog(HWND window) {
    if (!window || !IsWindow(window)) return false;
    // A dialog is recognised by its window procedure, so only windows of the class registered here
    // qualify.
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == dialogWindowProc;
}

bool dialogEnded(HWND dialog, INT_PTR * result) {
    DialogState * state = stateOf(dialog);
    // A window that is not (or no longer) a dialog counts as ended so that waiting loops stop;
    // result is left untouched then.
    if (!state) return true;
    if (result) *result = state->result;
    return state->ended;
}

std::vector<HWND> dialogControls(HWND dialog) {
    DialogState * state = stateOf(dialog);
    return state ? state->controls : std::vector<HWND>();
}

// Goes through EndDialog, so the dialog's procedure is not consulted.
void forceEnd(HWND dialog, INT_PTR result) { EndDialog(dialog, result); }

void pumpMessages(HWND dialog) {
    MSG msg;
    // Messages for every window of the calling thread are dispatched, not only the dialog's; the
    // loop stops as soon as the dialog ends and leaves the rest queued.
    while (!dialogEnded(dialog) && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            forceEnd(dialog, IDCANCEL);
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool userSelect(HWND combo, int index) {
    if (!IsWindow(combo) || controlKind(combo) != ControlKind::ComboBox || !IsWindowEnabled(combo) ||
        !IsWindowVisible(combo))
        return false;
    // The index is checked against the combo box's current count; for example with 3 entries only
    // 0, 1 and 2 are accepted.
    if (index < 0 || index >= static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0))) return false;
    // CB_SETCURSEL itself sends no notification, so CBN_SELCHANGE is sent to the parent by hand
    // just below, as a person's choice would produce.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    HWND parent = GetParent(combo);
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(combo)), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    pumpMessages(parent);
    return true;
}

bool userClick(HWND button) {
    // Anything other than a push button, check box or radio button is refused, group boxes
    // included.
    ControlKind kind = IsWindow(button) ? controlKind(button) : ControlKind::Other;
    if (kind != ControlKind::PushButton && kind != ControlKind::CheckBox && kind != ControlKind::RadioButton)
        return false;
    if (!IsWindowEnabled(button) || !IsWindowVisible(button)) return false;
    HWND parent = GetParent(button);
    // BM_CLICK leaves it to the button control to change its check state and send BN_CLICKED to
    // its parent; the dialog is then pumped so posted follow-ups run.
    SendMessageW(button, BM_CLICK, 0, 0);
    pumpMessages(parent);
    return true;
}

bool userType(HWND edit, std::wstring const & text) {
    if (!IsWindow(edit) || controlKind(edit) != ControlKind::Edit || !IsWindowEnabled(edit) ||
        !IsWindowVisible(edit) || (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY))
        return false;
    // The whole text is replaced at once, as if the person had typed the final content, and a
    // single EN_CHANGE follows.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    HWND parent = GetParent(edit);
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(edit)), EN_CHANGE),
                 reinterpret_cast<LPARAM>(edit));
    pumpMessages(parent);
    return true;
}

void userCancel(HWND dialog) {
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    // A disabled Cancel button cannot be pressed with Escape either.
    if (cancel && !IsWindowEnabled(cancel)) return;
    // With no Cancel button the command is still sent, with a null control handle, as the default
    // Escape handling would send it.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
    pumpMessages(dialog);
}

void userConfirm(HWND dialog) {
    int id = IDOK;
    // The first BS_DEFPUSHBUTTON in template order wins; without one the command is IDOK even if
    // no control has that id.
    for (HWND control : dialogControls(dialog))
        if (controlKind(control) == ControlKind::PushButton &&
            (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            id = GetDlgCtrlID(control);
            break;
        }
    HWND button = GetDlgItem(dialog, id);
    // A disabled default button blocks Enter entirely; a missing one does not.
    if (button && !IsWindowEnabled(button)) return;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
    pumpMessages(dialog);
}

DialogHost * personsDesktop() {
    bool onDesktop;
    {
        Scripts & s = scripts();
        std::lock_guard<std::mutex> guard(s.lock);
        onDesktop = s.onDesktop;
    }
    // Under test the desktop is used only after showDialogsOnDesktop(true); otherwise dialogs run
    // headless even when a display exists.
    if (testing::underTest() && !onDesktop) return nullptr;
    return desktopHost();
}

bool showMessageBoxOnDesktop(HWND owner, std::wstring const & text, std::wstring const & caption, UINT type,
                             int * answer) {
    DialogHost * desktop = personsDesktop();
    if (!desktop) return false;
    *answer = desktop->messageBox(owner, text, caption, type);
    return true;
}

void tellWithoutDesktop(std::wstring const & caption, std::wstring const & text) {
    // Under test nothing is written, so test output stays free of these lines.
    if (testing::underTest()) return;
    std::string const line = win32::narrow(caption) + ": " + win32::narrow(text) + "\n";
    // One line of the form "caption: text", converted with narrow.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void resetDialogBoxes() {
    Scripts & s = scripts();
    std::lock_guard<std::mutex> guard(s.lock);
    s.scripts.clear();
    s.calls.clear();
    // The desktop choice is reset too, so each test starts headless.
    s.onDesktop = false;
}

int defaultMessageBoxAnswer(UINT type) {
    static int const buttons[][3] = {
        {IDOK, IDOK, IDOK},      {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
    };
    // The box type picks the row and the default-button bits the column; for example
    // MB_YESNOCANCEL with MB_DEFBUTTON2 gives row 3, column 1, and so IDNO. Unknown types fall
    // back to row 0 and unknown defaults to the first button.
    UINT kind = type & MB_TYPEMASK;
    UINT button = (type & MB_DEFMASK) >> 8;
    if (kind > 6) kind = 0;
    if (button > 2) button = 0;
    return buttons[kind][button];
}

}  // namespace dialogs

namespace testing {

namespace {
bool gUnderTest = false;
}

bool markUnderTest() {
    gUnderTest = true;
    return true;
}

bool underTest() { return gUnderTest; }

HWND DialogUser::control(int id) const { return GetDlgItem(dialog_, id); }

std::wstring DialogUser::caption() const { return dialogs::controlText(dialog_); }

bool DialogUser::exists(int id) const { return control(id) != nullptr; }

bool DialogUser::enabled(int id) const {
    HWND c = control(id);
    return c && IsWindowEnabled(c);
}

bool DialogUser::visible(int id) const {
    HWND c = control(id);
    return c && IsWindowVisible(c);
}

std::wstring DialogUser::text(int id) const {
    HWND c = control(id);
    return c ? dialogs::controlText(c) : std::wstring();
}

std::vector<std::wstring> DialogUser::items(int id) const {
    HWND c = control(id);
    return c ? dialogs::comboItems(c) : std::vector<std::wstring>();
}

int DialogUser::selection(int id) const {
    HWND c = control(id);
    return c ? dialogs::comboSelection(c) : -1;
}

LPARAM DialogUser::itemData(int id, int index) const {
    // Sent to the control without checking that it exists; SendDlgItemMessageW gives 0 for a
    // missing id.
    return SendDlgItemMessageW(dialog_, id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

UINT DialogUser::checkState(int id) const { return IsDlgButtonChecked(dialog_, id); }

bool DialogUser::select(int id, int index) { return dialogs::userSelect(control(id), index); }

bool DialogUser::select(int id, std::wstring const & entry) {
    std::vector<std::wstring> entries = items(id);
    auto it = std::find(entries.begin(), entries.end(), entry);
    // With duplicate entries the first match is chosen; an entry not in the list selects nothing
    // and gives false.
    return it != entries.end() && select(id, static_cast<int>(it - entries.begin()));
}

bool DialogUser::click(int id) { return dialogs::userClick(control(id)); }

bool DialogUser::type(int id, std::wstring const & text) { return dialogs::userType(control(id), text); }

void DialogUser::cancel() { dialogs::userCancel(dialog_); }

void DialogUser::confirm() { dialogs::userConfirm(dialog_); }

bool DialogUser::ended() const { return dialogs::dialogEnded(dialog_); }

INT_PTR DialogUser::result() const {
    INT_PTR result = 0;
    dialogs::dialogEnded(dialog_, &result);
    return result;
}

void scriptDialog(std::function<void(DialogUser &)> script) {
    dialogs::Scripts & s = dialogs::scripts();
    std::lock_guard<std::mutex> guard(s.lock);
    s.scripts.push_back(std::move(script));
}

std::vector<DialogBoxCall> dialogBoxCalls() {
    dialogs::Scripts & s = dialogs::scripts();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.calls;
}

void showDialogsOnDesktop(bool show) {
    dialogs::Scripts & s = dialogs::scripts();
    std::lock_guard<std::mutex> guard(s.lock);
    s.onDesktop = show;
}

}  // namespace testing
}  // namespace platform

// ---- The calls --------------------------------------------------------------

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    if (!templateName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // The template name may be a string or an integer resource; resourceName tells them apart, and
    // the ANSI and wide entries differ only in that conversion.
    return platform::dialogs::runDialog(instance, platform::win32::resourceName(templateName), owner, proc, param);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    if (!templateName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return platform::dialogs::runDialog(instance, platform::win32::resourceName(templateName), owner, proc, param);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    platform::dialogs::DialogState * state = platform::dialogs::stateOf(dialog);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Only marks the dialog; the window stays until runDialog destroys it after the host's loop
    // notices the end.
    state->ended = true;
    state->result = result;
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
    // Only dialogs made here have controls to search; with duplicate ids the first in template
    // order is returned.
    for (HWND control : platform::dialogs::dialogControls(dialog))
        if (GetDlgCtrlID(control) == id) return control;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND control) { return static_cast<int>(GetWindowLongPtrW(control, GWLP_ID)); }

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextA(item, text) : FALSE;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // The caller's buffer is emptied when the item is missing, so it never holds stale text.
        if (text && size > 0) text[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(item, text, size));
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        if (text && size > 0) text[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, text, size));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    SendMessageW(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    bool found = false;
    for (HWND control : platform::dialogs::dialogControls(dialog)) {
        int id = GetDlgCtrlID(control);
        // Every control whose id lies in the range is set, whatever its kind; ids outside it are
        // left alone.
        if (id < firstId || id > lastId) continue;
        SendMessageW(control, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
        found = found || id == checkId;
    }
    // TRUE only when checkId lies in the range and names one of the dialog's controls.
    return found ? TRUE : FALSE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    platform::dialogs::DialogState * state = platform::dialogs::stateOf(dialog);
    if (!state || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = platform::dialogs::toPixels(state->baseUnits, rect->left, rect->top, rect->right - rect->left,
                                        rect->bottom - rect->top);
    return TRUE;
}

LONG GetDialogBaseUnits() {
    // Measured once for the default face at 8 points and reused by every later call.
    static SIZE const units = platform::dialogs::baseUnitsOf("", 8);
    return MAKELONG(units.cx, units.cy);
}
