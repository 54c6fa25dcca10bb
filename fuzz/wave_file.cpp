// Opens arbitrary bytes as a WAVE file and reads all of its data. A file that
// does not open is fine; crashes, hangs and out-of-bounds reads are not.
#include "engine/sound/wave_file.h"
#include "input_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    std::string const path = fuzz_input::writeFile("wav", data, size);
    if (path.empty()) return 0;

    directsound::wave_file wave;
    if (!wave.open(path)) return 0;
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
