#pragma once
#include <string>

namespace vfs {

// MD5 digest of the bytes as 32 lower-case hexadecimal digits.
std::string md5Hex(char const * data, int length);

} // namespace vfs
