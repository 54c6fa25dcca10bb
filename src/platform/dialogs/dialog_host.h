#pragma once
// Inside the dialog manager: the dialogs it made, what a person does to
// their controls, and the hosts that run a modal dialog.
//
// A person's actions reach the dialog code the same way on every host: the
// control changes as a click or a choice would change it, its parent is sent
// the notification, and the messages that posted in turn are dispatched
// before the action returns.
#include <windows.h>

#include <string>
#include <vector>

namespace platform {
namespace dialogs {

// ---- Dialogs the manager made

// The classes of the standard controls ("BUTTON", "COMBOBOX", "STATIC",
// "EDIT"), registered on first use.
void registerControlClasses();

bool isDialog(HWND window);
// Whether EndDialog was called, and with what result.
bool dialogEnded(HWND dialog, INT_PTR * result = nullptr);
// The controls in template order.
std::vector<HWND> dialogControls(HWND dialog);
// Ends the dialog from outside its code (a host that cannot go on).
void forceEnd(HWND dialog, INT_PTR result);
// Dispatches what the calling thread's queue holds; WM_QUIT ends the dialog
// with IDCANCEL and is posted again for the loop outside the dialog.
void pumpMessages(HWND dialog);

// The kind of a control, from its class and style.
enum class ControlKind { Other, PushButton, CheckBox, RadioButton, GroupBox, ComboBox, Static, Edit };
ControlKind controlKind(HWND control);
std::wstring controlText(HWND control);
std::vector<std::wstring> comboItems(HWND combo);
int comboSelection(HWND combo);

// ---- A person's actions; false (and nothing happens) when the control is
// missing, hidden or disabled, or the entry does not exist.

bool userSelect(HWND combo, int index);
bool userClick(HWND button);
bool userType(HWND edit, std::wstring const & text);
// Escape or the close box: IDCANCEL, as the default dialog handling sends it.
void userCancel(HWND dialog);
// Enter: the default push button's command, IDOK without one.
void userConfirm(HWND dialog);

// ---- Hosts

class DialogHost {
public:
    virtual ~DialogHost() = default;
    // Runs the made and initialised dialog until it ends.
    virtual void runModal(HWND dialog) = 0;
    virtual int messageBox(HWND owner, std::wstring const & text, std::wstring const & caption, UINT type) = 0;
};

// The desktop host, or null when there is no display to show dialogs on
// (gtk_host.cpp).
DialogHost * desktopHost();
// The desktop host when the program runs for a person; under test (or
// without a display) null, and dialogs run headless.
DialogHost * personsDesktop();
// Shows a message box to the person on a desktop; false when there is none.
bool showMessageBoxOnDesktop(HWND owner, std::wstring const & text, std::wstring const & caption, UINT type,
                             int * answer);

// Forgets the scripts of the tests and the record of dialog boxes.
void resetDialogBoxes();

// Without a desktop, a program that is not under test tells what nobody
// could see on its standard error.
void tellWithoutDesktop(std::wstring const & caption, std::wstring const & text);

// The default answer of a message box: what Enter would choose.
int defaultMessageBoxAnswer(UINT type);

// A label's UTF-8 text with its mnemonic marked the toolkit's way: Windows
// marks it with '&' ("&&" is a plain '&'), GTK with '_' (gtk_host.cpp).
std::string gtkMnemonic(std::string const & text);

}  // namespace dialogs
}  // namespace platform
