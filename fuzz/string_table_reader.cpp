// Reads arbitrary bytes as a string table, with and without the UTF-8 flag.
// Errors are fine; crashes, hangs and out-of-bounds reads are not.
#include "engine/text/StringTable.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    std::string const bytes(reinterpret_cast<char const *>(data), size);
    for (bool utf8 : {true, false}) {
        CStringTable table(utf8);
        std::istringstream in(bytes);
        try {
            table.read(in);
        } catch (std::runtime_error const &) {
        }
        std::ostringstream out;
        table.write(out, "\t=\t");
    }
    return 0;
}
