/*
 * Walks a Win32 find search: construction fetches the first match into the find data, each
 * increment overwrites it with the next, and a null shared handle marks the end.
 */
#include "utils/DirectoryIterator.h"

#include <cstring>

namespace utils {

directory_iterator::directory_iterator() { std::memset(&mFindData, 0, sizeof(mFindData)); }

directory_iterator::directory_iterator(std::string const & pattern) : mPattern(pattern) {
    std::memset(&mFindData, 0, sizeof(mFindData));
    HANDLE handle = FindFirstFileA(mPattern.c_str(), &mFindData);
    if (handle != INVALID_HANDLE_VALUE) {
        // Only a successful search gets a handle, so a failed one compares equal to the end
        // iterator.
        mHandle.reset(handle, [](void * h) { FindClose(h); });
    }
}

std::string directory_iterator::operator*() const {
    if (!mHandle) return std::string();
    return std::string(mFindData.cFileName, strnlen(mFindData.cFileName, sizeof(mFindData.cFileName)));
}

directory_iterator & directory_iterator::operator++() {
    // Any failure ends the walk: staying put would repeat the same entry for ever.
    if (mHandle && !FindNextFileA(mHandle.get(), &mFindData)) mHandle.reset();
    return *this;
}

}  // namespace utils
