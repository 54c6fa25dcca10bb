#pragma once
#include <string>

namespace vfs {

// The one rule for every path looked up in a volume: leading separators
// dropped, runs of '/' and '\' made one '/', "seg/.." pairs resolved
// (leading "." and ".." segments and the last segment are kept as they are).
// Letter case is kept.
std::string normalisePath(std::string const & path);

// ASCII-only lower case, whatever the C locale says.
std::string lowerCase(std::string text);

} // namespace vfs
