/*
 * Wraps the ANSI common dialogs for opening or saving a file, browsing for a folder and choosing a
 * colour, each shown modally without an owner. Each object holds its inputs and, after a confirmed
 * dialog, the user's choice. When the dialog is cancelled or fails, the stored values stay as they
 * were. Colours are kept as COLORREF and converted on demand to and from the Direct3D byte order.
 */
#include "utils/Dialogs.h"

#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Sizes the buffers for the full path and the file name. A choice longer than 511 characters does
// not fit.
DWORD const pathBufferSize = 512;

std::string withBackslashes(std::string text) {
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// Swaps the red and blue bytes and keeps the rest.
unsigned long swapRedBlue(unsigned long colour) {
    // 0xFF112233 becomes 0xFF332211. The swap is its own inverse, so the getter and the setter
    // share it.
    return (colour & 0xFF00FF00ul) | ((colour & 0xFFul) << 16) | ((colour >> 16) & 0xFFul);
}

}  // namespace

CMyFileOpenDialog::CMyFileOpenDialog() : mOpen(true) {}

CMyFileOpenDialog::CMyFileOpenDialog(std::string const & title, std::string const & filter, bool open)
    : mTitle(title), mFilter(filter), mOpen(open) {}

void CMyFileOpenDialog::init(std::string const & title, std::string const & filter, bool open) {
    mTitle = title;
    mFilter = filter;
    mOpen = open;
}

void CMyFileOpenDialog::setInitialDir(std::string const & dir) {
    mFullName = withBackslashes(dir);
    mFileName = mFullName;
}

void CMyFileOpenDialog::setFileName(std::string const & name) { mFileName = withBackslashes(name); }

bool CMyFileOpenDialog::ask() {
    std::vector<char> file(pathBufferSize, '\0');
    std::vector<char> fileTitle(pathBufferSize, '\0');
    // An initial text longer than the buffer is cut to fit rather than overrun it.
    std::string const & initial = mFullName.empty() ? mFileName : mFullName;
    // At most 511 bytes are copied, so the zero-filled buffer keeps a terminating NUL.
    size_t length = std::min(initial.size(), static_cast<size_t>(pathBufferSize - 1));
    std::memcpy(file.data(), initial.data(), length);
    // The list of pairs ends with an empty string, whether or not the caller
    // ended the last pattern with its NUL.
    std::string filter = mFilter + '\0';

    OPENFILENAMEA ofn;
    std::memset(&ofn, 0, sizeof(ofn));
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = nullptr;
    // An empty filter passes no list at all, rather than a list made only of the terminator.
    ofn.lpstrFilter = mFilter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = pathBufferSize;
    ofn.lpstrFileTitle = fileTitle.data();
    ofn.nMaxFileTitle = pathBufferSize;
    ofn.lpstrTitle = mTitle.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | (mOpen ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);

    BOOL confirmed = mOpen ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
    if (!confirmed) return false;
    // strnlen is bounded by the buffer size, so a buffer with no terminator is never read past its
    // end.
    mFullName.assign(file.data(), strnlen(file.data(), file.size()));
    mFileName.assign(fileTitle.data(), strnlen(fileTitle.data(), fileTitle.size()));
    return true;
}

CMyDirectorySelector::CMyDirectorySelector(std::string const & title, std::string const & directory)
    : mDirectory(directory), mTitle(title) {}

bool CMyDirectorySelector::select() {
    char displayName[MAX_PATH] = {};
    BROWSEINFOA info;
    std::memset(&info, 0, sizeof(info));
    info.hwndOwner = nullptr;
    info.pidlRoot = nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = mTitle.c_str();
    info.ulFlags = 0;

    // A null result means the user cancelled, and mDirectory is left unchanged.
    PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&info);
    if (!list) return false;
    char path[MAX_PATH] = {};
    bool found = SHGetPathFromIDListA(list, path) != FALSE;
    // The ID list is freed whether or not it had a file-system path. A folder without one leaves
    // mDirectory unchanged.
    CoTaskMemFree(list);
    if (!found) return false;
    mDirectory.assign(path, strnlen(path, sizeof(path)));
    return true;
}

CMyColorSelector::CMyColorSelector(unsigned long colour) : mColor(colour) {}

bool CMyColorSelector::select() {
    COLORREF customColors[16] = {};  // not kept between calls; black to start with
    CHOOSECOLORA cc;
    std::memset(&cc, 0, sizeof(cc));
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = nullptr;
    cc.rgbResult = static_cast<COLORREF>(mColor);
    cc.lpCustColors = customColors;
    // CC_RGBINIT makes the dialog open on mColor.
    cc.Flags = CC_FULLOPEN | CC_ANYCOLOR | CC_RGBINIT;
    if (!ChooseColorA(&cc)) return false;
    mColor = cc.rgbResult;
    return true;
}

unsigned long CMyColorSelector::getDxColor() const { return swapRedBlue(mColor); }

void CMyColorSelector::setDxColor(unsigned long argb) { mColor = swapRedBlue(argb); }
