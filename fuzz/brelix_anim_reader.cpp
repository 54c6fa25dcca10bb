// Reads arbitrary bytes as an animation set. The first byte chooses a plain
// or a compressed payload; the rest is the payload. Errors are fine;
// crashes, hangs, out-of-bounds reads and unchecked allocations are not.
#include "brelix/anim_reader.h"
#include "brelix/errors.h"
#include "brelix/zlib_streams.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

class memory_stream : public brelix::input_stream {
public:
    memory_stream(std::uint8_t const * data, std::size_t size) : mData(data), mSize(size) {}
    void read(void * buffer, unsigned size, unsigned * done) override {
        std::size_t const take = std::min<std::size_t>(size, mSize - mPosition);
        if (take == 0) throw brelix::EIoEof();
        std::memcpy(buffer, mData + mPosition, take);
        mPosition += take;
        if (done) *done = static_cast<unsigned>(take);
    }
    std::uint64_t max_bytes_left() const override { return mSize - mPosition; }

private:
    std::uint8_t const * mData;
    std::size_t mSize;
    std::size_t mPosition = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const * data, std::size_t size) {
    if (size == 0) return 0;
    try {
        std::unique_ptr<brelix::input_stream> stream(new memory_stream(data + 1, size - 1));
        if (data[0] & 1) stream.reset(new brelix::zlib_input_stream(std::move(stream)));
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
