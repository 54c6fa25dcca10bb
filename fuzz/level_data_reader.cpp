// Reads arbitrary bytes as a level-data payload. The first byte chooses a
// plain or a compressed payload; the rest is the payload. Errors are fine;
// crashes, hangs, out-of-bounds reads and unchecked allocations are not.
#include "brelix_fuzz.h"
#include "engine/resource/LevelData.h"
#include "engine/resource/LevelDataReader.h"

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    // The clip reader reports its progress on standard output.
    static bool const quiet = (std::cout.setstate(std::ios::badbit), true);
    (void)quiet;
    if (size == 0) return 0;
    data::CLevelData * level = new data::CLevelData;
    try {
        std::unique_ptr<brelix::input_stream> stream = brelix_fuzz::payloadStream(data, size);
        CLevelDataReader reader(std::move(stream));
        reader.read(*level);
    } catch (std::runtime_error const &) {
    }
    // Whatever was read must be walkable.
    level->recordCount();
    for (auto const & record : level->list1)
        for (auto const & tag : record.tags) (void)tag.size();
    level->getAnimations().count_bundles();
    level->release();
    return 0;
}
