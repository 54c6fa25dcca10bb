// Opens arbitrary bytes as a WAVE file and reads all of its data. A file that
// does not open is fine; crashes, hangs and out-of-bounds reads are not.
#include "engine/sound/wave_file.h"

#include "temp_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

fuzz_temp::TempFile const & tempFile() {
    static fuzz_temp::TempFile const file("wave_file", ".wav");
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    if (!tempFile().write(data, size)) return 0;

    directsound::wave_file wave;
    if (!wave.open(tempFile().path())) return 0;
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
