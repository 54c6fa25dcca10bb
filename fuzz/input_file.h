#pragma once
// For targets whose reader opens a file by name: the input is written to a
// file of the process's own, removed at exit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzz_input {

struct TempFile {
    std::string path;
    ~TempFile() { std::remove(path.c_str()); }
};

// The path of the file now holding the input, or an empty string when it
// could not be written. `suffix` names the kind ("wav", "ogg", ...).
inline std::string writeFile(char const * suffix, std::uint8_t const * data, std::size_t size) {
    static TempFile const file{"/tmp/fuzz_input_" + std::to_string(getpid()) + "." + suffix};
    std::FILE * out = std::fopen(file.path.c_str(), "wb");
    if (!out) return std::string();
    bool const written = std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && written ? file.path : std::string();
}

}  // namespace fuzz_input
