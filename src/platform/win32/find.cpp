/*
 * Emulates FindFirstFileA, FindNextFileA and FindClose over a POSIX directory. FindFirstFileA
 * splits the path into a directory and a wildcard pattern, then reads every matching entry at once
 * into a Search object. It sorts them with "." and ".." first and the rest by case-insensitive
 * name, returns the first entry and registers the Search as a handle. FindNextFileA hands out the
 * rest of that snapshot in order, so later changes to the directory are not seen. FindClose
 * releases the handle through CloseHandle.
 */
#include "windows.h"
#include "win32/file_internals.h"
#include "win32/error_internals.h"
#include "win32/handle_internals.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace files = platform::win32::files;

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// '*' matches any run of characters, '?' exactly one; letters compare
// without regard to ASCII case.
bool wildMatch(std::string const & pattern, std::string const & name) {
    // On a mismatch the loop backtracks to the last '*' and lets it swallow one more name
    // character; only the most recent star is retried. Example: "a*c" against "abc" records the
    // star at p=1, fails 'c' against 'b', retries with n=2 and then matches.
    size_t p = 0, n = 0;
    size_t starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool patternMatches(std::string const & pattern, std::string const & name) {
    // These two patterns accept every name without running the matcher.
    if (pattern == "*" || pattern == "*.*") return true;
    if (wildMatch(pattern, name)) return true;
    // "readme.*" also finds "readme", as on Windows.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0) {
        return wildMatch(pattern.substr(0, pattern.size() - 2), name);
    }
    return false;
}

// Orders "." before ".." before everything else; other names compare with files::lessNoCase.
bool entryOrder(WIN32_FIND_DATAA const & a, WIN32_FIND_DATAA const & b) {
    std::string an = a.cFileName, bn = b.cFileName;
    auto rank = [](std::string const & s) { return s == "." ? 0 : s == ".." ? 1 : 2; };
    if (rank(an) != rank(bn)) return rank(an) < rank(bn);
    return files::lessNoCase(an, bn);
}

struct Search : platform::win32::KernelObject {
    // entries is the sorted snapshot; next indexes the entry FindNextFileA returns next.
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

}  // namespace

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
    if (!files::checkPath(fileName, true)) return INVALID_HANDLE_VALUE;
    if (!findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string const text = fileName;
    size_t cut = text.find_last_of("\\/");
    // Without a separator the search is in "."; a separator at index 0 means the root. Example:
    // "logs\*.txt" gives directory "logs" and pattern "*.txt".
    std::string directory = cut == std::string::npos ? std::string(".") : cut == 0 ? std::string("/") : text.substr(0, cut);
    std::string pattern = cut == std::string::npos ? text : text.substr(cut + 1);
    // A path ending in a separator leaves no pattern and finds nothing.
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    std::string host = platform::win32::hostPath(directory);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        int err = errno;
        SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : platform::win32::errorFromErrno(err));
        return INVALID_HANDLE_VALUE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DIR * dir = opendir(host.c_str());
    if (!dir) {
        platform::win32::setLastErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<Search>();
    while (dirent * entry = readdir(dir)) {
        std::string name = entry->d_name;
        // cFileName holds MAX_PATH characters including the terminator, so longer names are
        // skipped rather than truncated.
        if (name.size() >= MAX_PATH || !patternMatches(pattern, name)) continue;
        // Avoids a doubled slash when host is the root "/".
        std::string full = host + (host.back() == '/' ? "" : "/") + name;
        struct stat info;
        // stat follows links, and lstat still describes a link whose target is missing; an entry
        // that both fail on is dropped.
        if (stat(full.c_str(), &info) != 0 && lstat(full.c_str(), &info) != 0) continue;  // gone meanwhile
        WIN32_FIND_DATAA data;
        std::memset(&data, 0, sizeof(data));
        data.dwFileAttributes = files::attributesOf(info);
        data.ftCreationTime = files::fileTimeOf(info.st_ctim);
        data.ftLastAccessTime = files::fileTimeOf(info.st_atim);
        data.ftLastWriteTime = files::fileTimeOf(info.st_mtim);
        // Directories keep the zero size left by the memset.
        if (!S_ISDIR(info.st_mode)) {
            uint64_t size = static_cast<uint64_t>(info.st_size);
            data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
            data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
        }
        std::memcpy(data.cFileName, name.c_str(), name.size() + 1);
        search->entries.push_back(data);
    }
    closedir(dir);
    if (search->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::sort(search->entries.begin(), search->entries.end(), entryOrder);
    *findData = search->entries[0];
    // Entry 0 has already been returned here.
    search->next = 1;
    SetLastError(ERROR_SUCCESS);
    return platform::win32::openHandle(search);
}

BOOL FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findData) {
    std::shared_ptr<Search> search = platform::win32::objectAs<Search>(findFile);
    if (!search) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Past the end, every further call fails with ERROR_NO_MORE_FILES.
    if (search->next >= search->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *findData = search->entries[search->next++];
    return TRUE;
}

BOOL FindClose(HANDLE findFile) {
    // The type check keeps FindClose from closing a handle of another kind.
    if (!platform::win32::objectAs<Search>(findFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(findFile);
}
