#pragma once
// File-system queries over the Win32 calls, so paths take '\' and '/' alike.
#include <string>

namespace utils {

// True when the attributes can be read and carry the directory bit.
bool is_directory(std::string const & path);
// False only when the attributes fail with file not found, path not found,
// invalid parameter or invalid name; a path that cannot be read for another
// reason (access denied) still exists.
bool path_exists(std::string const & path);
// Creates the directory and any missing parents. False for an empty path, a
// path that exists (or cannot be examined) and when the final creation fails.
bool create_directories(std::string const & path);
// True when the file was deleted.
bool delete_file(std::string const & path);

}  // namespace utils
