#pragma once
// Files the engine reads opened as the platform's file calls open them, for
// readers that go through the C or C++ library: a path that is not a regular
// file (a FIFO, a device, a kernel file such as /proc/self/status) fails at
// once, with the last error ERROR_CANT_ACCESS_FILE, instead of blocking or
// reading as empty. Paths take '\' and '/' alike and are matched without
// regard to case where they do not exist as written.
#include <cstdio>
#include <fstream>
#include <string>

namespace utils {

// The file for binary reading; null on failure.
std::FILE * open_for_reading(std::string const & path);
// Opens the stream on the file with the mode (plus input) as its own open
// would; on failure the stream is left closed with its failure bit set.
bool open_for_reading(std::ifstream & stream, std::string const & path, std::ios::openmode mode = std::ios::in);

}  // namespace utils
