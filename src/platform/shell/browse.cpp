/*
 * Stands in for the shell's folder browser: SHBrowseForFolderA records its call, asks
 * platform::dialogs::answerFolderDialog, and on confirmation returns a one-item list holding the
 * chosen path, which SHGetPathFromIDListA reads back. The list is a 16-bit size, the tag and the
 * NUL-ended path, then a zero size; it is allocated with CoTaskMemAlloc, which here wraps malloc.
 */
#include "shlobj.h"
#include "dialogs/script.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Our item lists hold one item: a tag and the folder's path with its NUL.
char const pathTag[4] = {'P', 'A', 'T', 'H'};
// Size field plus tag: for "C:\a" the item is 6 + 4 + 1 = 11 bytes, 13 with the ending zero size.
size_t const itemHeader = sizeof(USHORT) + sizeof(pathTag);

}  // namespace

LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }
void CoTaskMemFree(LPVOID memory) { std::free(memory); }

PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA bi) {
    if (!bi) return nullptr;
    platform::testing::FolderDialogCall call;
    call.hasOwner = bi->hwndOwner != nullptr;
    call.hasRoot = bi->pidlRoot != nullptr;
    call.title = bi->lpszTitle ? bi->lpszTitle : "";
    call.flags = bi->ulFlags;
    platform::dialogs::Answer answer = platform::dialogs::answerFolderDialog(call);
    if (!answer.confirmed) return nullptr;

    std::string const & path = answer.text;
    size_t itemSize = itemHeader + path.size() + 1;
    // The item size has to fit its 16-bit field.
    if (itemSize > 0xFFFF) return nullptr;
    BYTE * list = static_cast<BYTE *>(CoTaskMemAlloc(itemSize + sizeof(USHORT)));
    if (!list) return nullptr;
    USHORT cb = static_cast<USHORT>(itemSize);
    USHORT end = 0;
    std::memcpy(list, &cb, sizeof(cb));
    std::memcpy(list + sizeof(USHORT), pathTag, sizeof(pathTag));
    std::memcpy(list + itemHeader, path.c_str(), path.size() + 1);
    std::memcpy(list + itemSize, &end, sizeof(end));

    if (bi->pszDisplayName) {
        std::string trimmed = path;
        while (trimmed.size() > 1 && (trimmed.back() == '\\' || trimmed.back() == '/')) trimmed.pop_back();
        // The last component once trailing separators are dropped: "C:\Games\" gives "Games",
        // while a lone "\" stays.
        size_t cut = trimmed.find_last_of("\\/");
        std::string name = cut == std::string::npos || trimmed.size() == 1 ? trimmed : trimmed.substr(cut + 1);
        if (name.size() >= MAX_PATH) name.resize(MAX_PATH - 1);
        std::memcpy(bi->pszDisplayName, name.c_str(), name.size() + 1);
    }
    return reinterpret_cast<PIDLIST_ABSOLUTE>(list);
}

BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR path) {
    if (!pidl || !path) return FALSE;
    path[0] = '\0';
    BYTE const * bytes = reinterpret_cast<BYTE const *>(pidl);
    USHORT cb = 0;
    std::memcpy(&cb, bytes, sizeof(cb));
    // Anything without the tag and room for at least a NUL is refused, leaving path empty.
    if (cb <= itemHeader || std::memcmp(bytes + sizeof(USHORT), pathTag, sizeof(pathTag)) != 0) return FALSE;
    char const * text = reinterpret_cast<char const *>(bytes + itemHeader);
    size_t length = cb - itemHeader - 1;
    // The path must end at the item's last byte and fit a MAX_PATH buffer.
    if (text[length] != '\0' || length >= MAX_PATH) return FALSE;
    std::memcpy(path, text, length + 1);
    return TRUE;
}
