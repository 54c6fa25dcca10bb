#pragma once
// Scripted answers for the common dialogs and the folder browser, and a
// record of what each call asked. Without a scripted answer a dialog is
// cancelled. Answers are taken in order, one per call of the same kind.
#include "platform/win32/types.h"
#include "platform/testing/under_test.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace testing {

struct FileDialogCall {
    bool save = false;          // GetSaveFileName rather than GetOpenFileName
    bool hasOwner = false;
    std::string title;          // "" when lpstrTitle is null
    std::string filter;         // each string followed by its NUL; the closing NUL of the list left out
    DWORD filterIndex = 0;
    std::string initialFile;    // the text of lpstrFile on entry
    std::string initialDir;
    std::string defaultExtension;
    DWORD flags = 0;
    DWORD maxFile = 0;
    DWORD maxFileTitle = 0;
};

struct ColorDialogCall {
    bool hasOwner = false;
    COLORREF initial = 0;
    DWORD flags = 0;
    std::vector<COLORREF> customColors;  // the sixteen the caller passed
};

struct FolderDialogCall {
    bool hasOwner = false;
    bool hasRoot = false;
    std::string title;
    UINT flags = 0;
};

// The next file dialog confirms with this path.
void scriptFileDialogAnswer(std::string const & path);
// The next colour chooser confirms with this colour.
void scriptColorDialogAnswer(COLORREF colour);
// The next folder browser confirms with this folder.
void scriptFolderDialogAnswer(std::string const & path);
// The next dialog of the kind is cancelled (the default once the script runs out).
void scriptFileDialogCancel();
void scriptColorDialogCancel();
void scriptFolderDialogCancel();

std::vector<FileDialogCall> fileDialogCalls();
std::vector<ColorDialogCall> colorDialogCalls();
std::vector<FolderDialogCall> folderDialogCalls();

// ---- Dialog boxes --------------------------------------------------------
// Under test a modal dialog box runs its real code with nobody in front of
// it: once initialised it runs the next script given here, which plays the
// person. A dialog still open after its script, or without one, is cancelled
// as Escape would cancel it.

// The person in front of a dialog. Each action changes the control as a
// person's click, choice or typing would, sends the notification and lets
// the dialog handle what that posted before it returns; it is refused (false,
// nothing happens) for a missing, hidden or disabled control or a missing entry.
class DialogUser {
public:
    explicit DialogUser(HWND dialog) : dialog_(dialog) {}

    HWND dialog() const { return dialog_; }
    HWND control(int id) const;
    std::wstring caption() const;
    bool exists(int id) const;
    bool enabled(int id) const;
    bool visible(int id) const;
    // A combo box's text is its selected entry.
    std::wstring text(int id) const;
    std::vector<std::wstring> items(int id) const;
    int selection(int id) const;  // -1: none
    LPARAM itemData(int id, int index) const;
    UINT checkState(int id) const;  // BST_CHECKED...

    bool select(int id, int index);
    bool select(int id, std::wstring const & entry);
    bool click(int id);
    bool type(int id, std::wstring const & text);
    void cancel();   // Escape
    void confirm();  // Enter

    bool ended() const;
    INT_PTR result() const;

private:
    HWND dialog_;
};

// The next modal dialog box runs this script.
void scriptDialog(std::function<void(DialogUser &)> script);

struct DialogBoxCall {
    std::string templateName;  // "#144" for a number
    bool hasOwner = false;
    std::wstring caption;
    INT_PTR result = 0;
};
std::vector<DialogBoxCall> dialogBoxCalls();

// Dialog boxes and message boxes go to the desktop (a display and the
// toolkit) although the program is under test: for the desktop host's own test.
void showDialogsOnDesktop(bool show);

namespace desktop {
// Whether the desktop host could open a display.
bool available();
// Called from the desktop's loop once a dialog is shown and settled.
void whenShown(std::function<void(HWND dialog)> callback);
// The toolkit's widget of the control is clicked, as the mouse would click
// it; false when it is not shown or does not take input.
bool click(HWND dialog, int id);
// The toolkit's drop-down list of the control chooses the entry.
bool choose(HWND dialog, int id, int index);
// The text the widget shows (id 0: the window's title).
std::wstring shownText(HWND dialog, int id);
// Writes a picture of the dialog's window (PNG).
bool saveScreenshot(HWND dialog, std::string const & path);
}  // namespace desktop

// Forgets the scripts and the record of calls.
void resetDialogs();

}  // namespace testing
}  // namespace platform
