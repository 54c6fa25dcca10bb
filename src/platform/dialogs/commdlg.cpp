/*
 * Provides the ANSI open, save and colour dialogs without showing any window. Each call checks the
 * caller's structure, copies its inputs into a call record and passes that to the dialogs layer's
 * answer functions. When the answer is confirmed, its text or colour is written back into the
 * caller's structure. Every call first resets a per-thread error code and sets it on failure;
 * CommDlgExtendedError returns that code, so a cancelled dialog leaves it at zero.
 */
#include "commdlg.h"
#include "dialogs/script.h"

#include <cstring>
#include <string>

namespace {

// thread_local keeps one thread's failure from showing up in another thread's
// CommDlgExtendedError.
thread_local DWORD extendedError = 0;

// Copies a list of NUL-terminated strings that ends at an empty string. Each string keeps its NUL
// and the final one is dropped, so "Text\0*.txt\0\0" becomes "Text\0*.txt\0". A null list gives an
// empty string.
std::string listText(LPCSTR list) {
    std::string text;
    if (!list) return text;
    while (*list) {
        size_t length = std::strlen(list);
        text.append(list, length + 1);
        list += length + 1;
    }
    return text;
}

// Reads at most `capacity` characters, so a buffer with no NUL inside it is not read past its end.
std::string boundedText(LPCSTR text, DWORD capacity) {
    if (!text) return std::string();
    size_t length = 0;
    while (length < capacity && text[length]) ++length;
    return std::string(text, length);
}

// Puts the needed size, capped at 0xFFFF, into the first two bytes of the file buffer when the
// buffer can hold them; memcpy is used because the char buffer may not be aligned for a WORD.
BOOL tooSmall(LPOPENFILENAMEA ofn, size_t needed) {
    extendedError = FNERR_BUFFERTOOSMALL;
    if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
        WORD size = needed > 0xFFFF ? 0xFFFF : static_cast<WORD>(needed);
        std::memcpy(ofn->lpstrFile, &size, sizeof(size));
    }
    return FALSE;
}

BOOL fileDialog(LPOPENFILENAMEA ofn, bool save) {
    extendedError = 0;
    if (!ofn) {
        extendedError = CDERR_INITIALIZATION;
        return FALSE;
    }
    if (ofn->lStructSize != sizeof(OPENFILENAMEA)) {
        extendedError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    platform::testing::FileDialogCall call;
    call.save = save;
    call.hasOwner = ofn->hwndOwner != nullptr;
    call.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    call.filter = listText(ofn->lpstrFilter);
    call.filterIndex = ofn->nFilterIndex;
    call.initialFile = boundedText(ofn->lpstrFile, ofn->nMaxFile);
    call.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
    call.defaultExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    call.flags = ofn->Flags;
    call.maxFile = ofn->nMaxFile;
    call.maxFileTitle = ofn->nMaxFileTitle;
    platform::dialogs::Answer answer = platform::dialogs::answerFileDialog(call);
    if (!answer.confirmed) return FALSE;

    std::string const & path = answer.text;
    // The file name starts after the last '\' or '/'. For "C:\dir\a.txt", nameStart is 7, the name
    // is "a.txt" and nFileExtension becomes 9.
    size_t cut = path.find_last_of("\\/");
    size_t nameStart = cut == std::string::npos ? 0 : cut + 1;
    std::string name = path.substr(nameStart);
    // The path has to fit with its NUL. Paths over 0xFFFF characters are refused because the
    // offsets written back are WORDs.
    if (!ofn->lpstrFile || path.size() + 1 > ofn->nMaxFile || path.size() > 0xFFFF) return tooSmall(ofn, path.size() + 1);
    // A title buffer that is too small is also reported with the full path's size.
    if (ofn->lpstrFileTitle && name.size() + 1 > ofn->nMaxFileTitle) return tooSmall(ofn, path.size() + 1);

    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    if (ofn->lpstrFileTitle) std::memcpy(ofn->lpstrFileTitle, name.c_str(), name.size() + 1);
    size_t dot = name.find_last_of('.');
    ofn->nFileOffset = static_cast<WORD>(nameStart);
    ofn->nFileExtension = dot == std::string::npos ? 0 : static_cast<WORD>(nameStart + dot + 1);
    return TRUE;
}

}  // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return fileDialog(ofn, false); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return fileDialog(ofn, true); }

BOOL ChooseColorA(LPCHOOSECOLORA cc) {
    extendedError = 0;
    if (!cc || !cc->lpCustColors) {
        extendedError = CDERR_INITIALIZATION;
        return FALSE;
    }
    if (cc->lStructSize != sizeof(CHOOSECOLORA)) {
        extendedError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    platform::testing::ColorDialogCall call;
    call.hasOwner = cc->hwndOwner != nullptr;
    call.initial = cc->rgbResult;
    call.flags = cc->Flags;
    // Exactly 16 custom colours are read, which is why a null lpCustColors is refused above; they
    // are not written back.
    call.customColors.assign(cc->lpCustColors, cc->lpCustColors + 16);
    platform::dialogs::Answer answer = platform::dialogs::answerColorDialog(call);
    if (!answer.confirmed) return FALSE;
    // Only the low 24 bits of the answer are kept, so its top byte is always zero.
    cc->rgbResult = answer.colour & 0x00FFFFFFu;
    return TRUE;
}

DWORD CommDlgExtendedError() { return extendedError; }
