/*
 * Brings Windows-style paths to the host file system: it checks names for characters Windows
 * rejects, converts wide paths to UTF-8, maps errno and stat results to Windows errors, attributes
 * and file times, and resolves a path's case against what exists. hostPath turns backslashes into
 * slashes, then fixes each component's case from a directory listing until a component matches
 * nothing. The name comparisons in files fold ASCII case only.
 */
#include "windows.h"
#include "win32/file_internals.h"
#include "win32/error_internals.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace win32 {

namespace files {

namespace {
// Only ASCII letters fold; the bytes of multi-byte UTF-8 sequences compare exactly, so names that
// differ in non-ASCII case stay distinct.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool forbiddenInName(unsigned char c) {
    // No drive letters or alternate streams here, so ':' is never valid.
    return c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|' || c == ':';
}
}  // namespace

bool equalsNoCase(std::string const & a, std::string const & b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

// Orders as if both were lower-cased, with a shorter prefix first: "abc" < "ABD" and "ab" < "Abc".
// Only on a case-insensitive tie does the plain byte compare decide, putting "ABC" before "abc"
// because upper-case bytes are smaller.
bool lessNoCase(std::string const & a, std::string const & b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(lowerAscii(a[i]));
        unsigned char cb = static_cast<unsigned char>(lowerAscii(b[i]));
        if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;  // a stable order for names that differ only in case
}

// A null path is invalid and an empty one is not found. The first loop finds where the last
// component starts after either separator, so with wildcards allowed "dir\*.txt" passes but
// "d*r\a.txt" fails with ERROR_INVALID_NAME.
bool checkPath(char const * path, bool wildcardsInLastComponent) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    size_t length = std::strlen(path);
    size_t lastStart = 0;
    for (size_t i = 0; i < length; ++i) {
        if (path[i] == '\\' || path[i] == '/') lastStart = i + 1;
    }
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        bool wildcard = c == '*' || c == '?';
        if (forbiddenInName(c) || (wildcard && !(wildcardsInLastComponent && i >= lastStart))) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
    }
    return true;
}

// Each wide character becomes one to four UTF-8 bytes chosen by its value, e.g. 0xE9 gives 0xC3
// 0xA9. Surrogate values and anything above 0x10FFFF are refused, and out is left holding whatever
// was converted before that point.
bool narrowPath(wchar_t const * path, std::string & out) {
    out.clear();
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    for (; *path; ++path) {
        uint32_t c = static_cast<uint32_t>(*path);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return true;
}

// For ENOENT the parent of host decides the code: if it is an existing directory, only the last
// component is missing (ERROR_FILE_NOT_FOUND), otherwise ERROR_PATH_NOT_FOUND. Trailing slashes
// are trimmed first, so "/a/b/" checks "/a". A name with no slash is always file-not-found, and a
// cut at 0 checks "/". The code set is also returned.
DWORD setLastErrorForPath(std::string const & host, int err) {
    DWORD code = errorFromErrno(err);
    if (err == ENOENT) {
        // Windows tells a missing directory on the way from a missing file.
        std::string parent = host;
        while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
        size_t cut = parent.find_last_of('/');
        if (cut == std::string::npos) {
            code = ERROR_FILE_NOT_FOUND;
        } else {
            parent = cut == 0 ? std::string("/") : parent.substr(0, cut);
            struct stat st;
            code = (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? ERROR_FILE_NOT_FOUND
                                                                            : ERROR_PATH_NOT_FOUND;
        }
    }
    SetLastError(code);
    return code;
}

// Directories report only the directory flag, whatever their mode bits.
DWORD attributesOf(struct stat const & st) {
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    // A file nobody may write stands for the read-only attribute.
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return FILE_ATTRIBUTE_READONLY;
    return FILE_ATTRIBUTE_NORMAL;
}

FILETIME fileTimeOf(struct timespec const & t) {
    // 100-nanosecond ticks since 1601-01-01.
    uint64_t const epochDifference = 116444736000000000ull;
    // With tv_sec 1 and tv_nsec 250 this gives the offset plus 10000002 ticks, which are then
    // split into two 32-bit halves.
    uint64_t ticks = epochDifference + static_cast<uint64_t>(t.tv_sec) * 10000000ull +
                     static_cast<uint64_t>(t.tv_nsec) / 100u;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

}  // namespace files

// A path that already exists, or that fails for a reason other than a missing component, comes
// back with only its separators changed. Otherwise each component is tried exactly, then by a
// case-insensitive scan of its directory, where the byte-wise smallest of several matches wins so
// the choice repeats. With "/data/README" on disk, "/Data/readme" resolves to it. After the first
// component that matches nothing, the rest is appended as written.
std::string hostPath(std::string const & path) {
    std::string written = path;
    for (char & c : written) {
        if (c == '\\') c = '/';
    }
    if (written.empty()) return written;
    struct stat st;
    if (lstat(written.c_str(), &st) == 0) return written;
    if (errno != ENOENT && errno != ENOTDIR) return written;  // e.g. access denied: keep its error

    bool absolute = written[0] == '/';
    bool trailing = written.back() == '/';
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits on '/' and drops empty parts, so "a//b" yields two parts; absolute and trailing put
    // back the outer slashes.
    while (start <= written.size()) {
        size_t end = written.find('/', start);
        if (end == std::string::npos) end = written.size();
        if (end > start) parts.push_back(written.substr(start, end - start));
        start = end + 1;
    }

    std::string resolved = absolute ? "/" : "";
    bool matching = true;
    for (std::string const & part : parts) {
        // While nothing is resolved yet, a relative path lists the current directory.
        std::string directory = resolved.empty() ? std::string(".") : resolved;
        std::string candidate = resolved;
        if (!candidate.empty() && candidate.back() != '/') candidate += '/';
        std::string exact = candidate + part;
        // "." and ".." are kept literally, and a component whose exact case exists skips the
        // directory scan.
        if (!matching || part == "." || part == ".." || lstat(exact.c_str(), &st) == 0) {
            resolved = exact;
            continue;
        }
        std::string best;
        if (DIR * dir = opendir(directory.c_str())) {
            while (dirent * entry = readdir(dir)) {
                std::string name = entry->d_name;
                if (files::equalsNoCase(name, part) && (best.empty() || name < best)) best = name;
            }
            closedir(dir);
        }
        if (best.empty()) {
            matching = false;  // the rest does not exist in any case: keep it as written
            resolved = exact;
        } else {
            resolved = candidate + best;
        }
    }
    if (trailing && resolved.back() != '/') resolved += '/';
    return resolved;
}

}  // namespace win32
}  // namespace platform
