// Opens arbitrary bytes as a binary data file and reads records out of it,
// the bytes themselves choosing which reads. Errors are fine; crashes, hangs,
// out-of-bounds reads and unchecked allocations are not.
#include "brelix/binary_reader.h"
#include "brelix/magic_file.h"
#include "input_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    std::string const path = fuzz_input::writeFile("bin", data, size);
    if (path.empty()) return 0;

    try {
        brelix::probe_file_type(path);
    } catch (std::runtime_error const &) {
    }
    try {
        std::unique_ptr<brelix::input_stream> stream = brelix::open_input_file(path);
        brelix::binary_reader reader(stream.get());
        std::vector<int> ints;
        std::vector<float> floats;
        std::vector<std::string> strings;
        for (int step = 0; step < 256; ++step) {
            switch (reader.read_byte() % 6) {
            case 0: reader.read_int(); break;
            case 1: reader.read_float(); break;
            case 2: reader.read_string(); break;
            case 3: reader.read_array(ints, reader.read_count(4)); break;
            case 4: reader.read_array(floats, reader.read_count(4)); break;
            default: reader.read_array(strings, reader.read_count(4)); break;
            }
        }
    } catch (std::runtime_error const &) {
    }
    return 0;
}
