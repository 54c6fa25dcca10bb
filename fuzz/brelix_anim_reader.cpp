// Reads arbitrary bytes as an animation set. The first byte chooses a plain
// or a compressed payload; the rest is the payload. Errors are fine;
// crashes, hangs, out-of-bounds reads and unchecked allocations are not.
#include "brelix_fuzz.h"
#include "brelix/anim_reader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    if (size == 0) return 0;
    try {
        std::unique_ptr<brelix::input_stream> stream = brelix_fuzz::payloadStream(data, size);
        brelix::anim_reader reader(std::move(stream));
        reader.verbose = false;
        brelix::anim_character_set set;
        reader.read_set(set);
        // Whatever was read must be walkable.
        for (auto const & character : set.characters()) {
            character.second->count_bundles();
            for (auto const & hierarchy : character.second->hierarchies())
                for (std::size_t i = 0; i < hierarchy->nodes().size(); ++i)
                    hierarchy->subtree_size(static_cast<int>(i));
        }
    } catch (std::runtime_error const &) {
    }
    return 0;
}
