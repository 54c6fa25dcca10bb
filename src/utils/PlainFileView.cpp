/*
 * Opens the file, checks its size, maps it whole as read-only and keeps only the view pointer and
 * size; any failure leaves the object without a view.
 */
#include "utils/PlainFileView.h"

#include <windows.h>

namespace utils {

PlainFileView::PlainFileView(char const * path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    // INVALID_FILE_SIZE can also be a real low half, so only a set last error counts as failure.
    if ((low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) || high != 0) {
        CloseHandle(file);  // unreadable, or too large for the size field
        return;
    }
    mSize = low;
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    CloseHandle(file);
    if (!mapping) return;
    mPointer = static_cast<char const *>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    CloseHandle(mapping);
}

PlainFileView::~PlainFileView() { release(); }

PlainFileView::PlainFileView(PlainFileView && other) noexcept : mSize(other.mSize), mPointer(other.mPointer) {
    other.mSize = 0;
    // Emptied so the source's destructor unmaps nothing.
    other.mPointer = nullptr;
}

PlainFileView & PlainFileView::operator=(PlainFileView && other) noexcept {
    if (this != &other) {
        // The current view goes first so it is not leaked.
        release();
        mSize = other.mSize;
        mPointer = other.mPointer;
        other.mSize = 0;
        other.mPointer = nullptr;
    }
    return *this;
}

void PlainFileView::release() {
    if (mPointer) UnmapViewOfFile(mPointer);
    mPointer = nullptr;
    mSize = 0;
}

}  // namespace utils
