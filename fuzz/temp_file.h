#pragma once
// Fuzz targets whose reader opens a path: each input is written to one file
// per process and target, removed at exit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzz_temp {

class TempFile {
public:
    // /tmp/fuzz_<name>_<pid><extension>
    TempFile(std::string const & name, std::string const & extension)
        : mPath("/tmp/fuzz_" + name + "_" + std::to_string(getpid()) + extension) {}
    ~TempFile() { std::remove(mPath.c_str()); }
    TempFile(TempFile const &) = delete;
    TempFile & operator=(TempFile const &) = delete;

    std::string const & path() const { return mPath; }
    // Replaces the file's content; false when it cannot be written.
    bool write(std::uint8_t const * data, std::size_t size) const {
        std::FILE * file = std::fopen(mPath.c_str(), "wb");
        if (!file) return false;
        bool const whole = std::fwrite(data, 1, size, file) == size;
        return std::fclose(file) == 0 && whole;
    }

private:
    std::string mPath;
};

}  // namespace fuzz_temp
