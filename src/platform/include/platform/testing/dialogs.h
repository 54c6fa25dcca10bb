#pragma once
// Scripted answers for the common dialogs and the folder browser, and a
// record of what each call asked. Without a scripted answer a dialog is
// cancelled. Answers are taken in order, one per call of the same kind.
#include "platform/win32/types.h"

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

// Forgets the script and the record of calls.
void resetDialogs();

}  // namespace testing
}  // namespace platform
