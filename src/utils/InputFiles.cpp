/*
 * Opens files through the platform descriptor call, then hands the descriptor to a C stream or to
 * the buffer of an ifstream.
 */
#include "utils/InputFiles.h"

#include <windows.h>

#include <ext/stdio_filebuf.h>
#include <unistd.h>

namespace utils {

std::FILE * open_for_reading(std::string const & path) {
    int const fd = platform::win32::openFileDescriptor(path);
    if (fd < 0) return nullptr;
    std::FILE * const file = fdopen(fd, "rb");
    // Closed here, since no stream took the descriptor.
    if (!file) close(fd);
    return file;
}

bool open_for_reading(std::ifstream & stream, std::string const & path, std::ios::openmode mode) {
    if (stream.is_open()) {
        stream.setstate(std::ios::failbit);
        return false;
    }
    int const fd = platform::win32::openFileDescriptor(path);
    if (fd >= 0) {
        // The stream's own buffer takes over the opened file.
        __gnu_cxx::stdio_filebuf<char> opened(fd, mode | std::ios::in);
        if (opened.is_open()) {
            // The swap moves the open file into the stream's buffer; the local buffer leaves
            // holding the stream's former, closed state.
            stream.rdbuf()->swap(opened);
        } else {
            close(fd);
        }
    }
    if (!stream.is_open()) {
        stream.setstate(std::ios::failbit);
        return false;
    }
    stream.clear();
    return true;
}

}  // namespace utils
