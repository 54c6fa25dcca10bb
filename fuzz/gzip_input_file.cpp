// Reads arbitrary bytes as a gzip file through CGzipInputFile: byte by byte
// for a while, then in blocks, then seeking back to the start and forward
// again. Damaged or plain data is fine; crashes, hangs and reads out of
// bounds are not. The amount inflated is bounded, so a small file that
// stands for a huge one costs no more than a large one.
#include "engine/resource/vfs/GzipInputFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "input_file.h"

namespace {

int const kLimit = 1 << 20;

// Reads up to the limit in blocks; the bytes read.
int readBlocks(CGzipInputFile & file) {
    static char buffer[4096];
    int total = 0;
    while (total < kLimit) {
        int const n = file.read(buffer, sizeof buffer);
        if (n < 0 || n > static_cast<int>(sizeof buffer)) {
            if (n > static_cast<int>(sizeof buffer)) std::abort();
            break;
        }
        if (n == 0) break;
        total += n;
    }
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    std::string const path = fuzz_input::writeFile("gz", data, size);
    if (path.empty()) return 0;
    CGzipInputFile file(path.c_str());
    if (!file.isOpen()) return 0;
    int first = 0;
    for (; first < 64; ++first) {
        int const c = file.get();
        if (c < -1 || c > 255) std::abort();
        if (c == -1) break;
    }
    int const rest = readBlocks(file);
    // Back to the start: the same bytes come again.
    if (file.seek(0, SEEK_SET) == 0) {
        int again = 0;
        while (again < first && file.get() >= 0) ++again;
        if (again != first && first < 64) std::abort();
        long const ahead = file.seek(rest / 2, SEEK_CUR);
        if (ahead >= 0) readBlocks(file);
    }
    if (file.seek(0, SEEK_END) != -1) std::abort();  // no seeking from the end
    file.close();
    if (file.isOpen()) std::abort();
    return 0;
}
