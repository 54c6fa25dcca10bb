/*
 * Thin wrappers over the Win32 attribute, directory and delete calls; one shared test decides
 * which error codes mean a path is simply not there, and create_directories walks up to the first
 * existing parent before creating each level on the way back down.
 */
#include "utils/FileSystem.h"

#include <windows.h>

namespace utils {

namespace {
bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_PARAMETER ||
           error == ERROR_INVALID_NAME;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }
}  // namespace

bool is_directory(std::string const & path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool path_exists(std::string const & path) {
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    return !isMissing(GetLastError());
}

bool create_directories(std::string const & path) {
    // "a\b\" names the directory "a\b".
    std::string directory = path;
    while (directory.size() > 1 && isSeparator(directory.back())) directory.pop_back();
    // Reached only for an empty input, since the loop keeps at least one character.
    if (directory.empty()) return false;
    if (GetFileAttributesA(directory.c_str()) != INVALID_FILE_ATTRIBUTES || !isMissing(GetLastError())) return false;
    size_t cut = directory.find_last_of("\\/");
    // Parents come first; their result is ignored, since an existing parent reports false.
    if (cut != std::string::npos) create_directories(directory.substr(0, cut));
    return CreateDirectoryA(directory.c_str(), nullptr) != FALSE;
}

bool delete_file(std::string const & path) { return DeleteFileA(path.c_str()) != FALSE; }

}  // namespace utils
