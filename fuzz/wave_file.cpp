// Opens arbitrary bytes as a WAVE file and reads all of its data. A file that
// does not open is fine; crashes, hangs and out-of-bounds reads are not.
#include "engine/sound/wave_file.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One file per process, removed at exit.
struct TempFile {
    std::string path = "/tmp/fuzz_wave_file_" + std::to_string(getpid()) + ".wav";
    ~TempFile() { std::remove(path.c_str()); }
};

std::string const & tempPath() {
    static TempFile const file;
    return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    std::FILE * file = std::fopen(tempPath().c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    directsound::wave_file wave;
    if (!wave.open(tempPath())) return 0;
    if (!wave.get_format()) std::abort();  // an open file always has a format
    std::vector<BYTE> buffer(4096);
    DWORD total = 0;
    for (;;) {
        long const n = wave.read(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n <= 0) break;
        total += static_cast<DWORD>(n);
        if (total > wave.get_size()) std::abort();  // never more than the data holds
    }
    wave.reset_file();
    return 0;
}
