#pragma once
// The shell's folder browser. Like the common dialogs it is answered from a
// script that tests fill (platform/testing/dialogs.h); cancelled by default.
#include "windows.h"

#pragma pack(push, 1)
struct SHITEMID {
    USHORT cb;  // size of this item including cb; 0 ends the list
    BYTE abID[1];
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
#pragma pack(pop)
typedef ITEMIDLIST * LPITEMIDLIST;
typedef ITEMIDLIST const * LPCITEMIDLIST;
typedef ITEMIDLIST * PIDLIST_ABSOLUTE;
typedef ITEMIDLIST const * PCIDLIST_ABSOLUTE;

typedef int (CALLBACK * BFFCALLBACK)(HWND, UINT, LPARAM, LPARAM);

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_EDITBOX 0x00000010
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)

struct BROWSEINFOA {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    LPSTR pszDisplayName;  // out: the chosen folder's name, MAX_PATH characters
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
typedef BROWSEINFOA * LPBROWSEINFOA;

// The chosen folder as an item list to free with CoTaskMemFree, or null.
PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA bi);
// Writes the folder's path into a buffer of MAX_PATH characters; FALSE when
// the list is not a folder path or the path does not fit.
BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR path);

LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID memory);
