// The compressed forms ("tzip", "bzip"). After the 16-byte header comes a
// DWORD with the size of the whole uncompressed file (header included), then
// blocks of at most 32 KB of output: WORD uncompressed size, WORD size of the
// rest of the block, the signature "CK" and one raw deflate stream. Each
// block's deflate history continues from the output of the blocks before it.
#include "d3dx9/xfile/lexer.h"

#include <zlib.h>

#include <algorithm>

namespace platform {
namespace xfile {
namespace {

constexpr size_t kBlockLimit = 32768;
constexpr size_t kHeaderSize = 16;

[[noreturn]] void fail(std::string const & what) { throw Error(ErrorKind::BadCompression, what); }

uint32_t word(unsigned char const * p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }

class Inflater {
public:
    Inflater() {
        if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) fail("cannot start the decompressor");
    }
    ~Inflater() { inflateEnd(&z_); }
    Inflater(Inflater const &) = delete;
    Inflater & operator=(Inflater const &) = delete;

    // Inflates one block onto the end of `out`, with the last 32 KB of `out` as its history.
    void block(unsigned char const * in, size_t inSize, size_t outSize, std::vector<unsigned char> & out) {
        if (inflateReset(&z_) != Z_OK) fail("cannot reset the decompressor");
        size_t history = std::min(out.size(), kBlockLimit);
        if (history > 0 && inflateSetDictionary(&z_, out.data() + out.size() - history, static_cast<uInt>(history)) != Z_OK)
            fail("cannot carry the history into the next block");
        size_t start = out.size();
        out.resize(start + outSize);
        z_.next_in = const_cast<Bytef *>(in);
        z_.avail_in = static_cast<uInt>(inSize);
        z_.next_out = out.data() + start;
        z_.avail_out = static_cast<uInt>(outSize);
        int rc = inflate(&z_, Z_FINISH);
        if (rc != Z_STREAM_END) fail("a compressed block is damaged");
        if (z_.avail_out != 0) fail("a compressed block is shorter than it says");
    }

private:
    z_stream z_{};
};

}  // namespace

std::vector<unsigned char> inflateBlocks(unsigned char const * bytes, size_t size) {
    if (size < 4) fail("missing the uncompressed size");
    uint32_t total = word(bytes) | (word(bytes + 2) << 16);
    size_t pos = 4;
    std::vector<unsigned char> out;
    Inflater inflater;
    while (pos < size) {
        if (size - pos < 4) fail("truncated block header");
        size_t outSize = word(bytes + pos);
        size_t inSize = word(bytes + pos + 2);
        pos += 4;
        if (outSize == 0 || outSize > kBlockLimit) fail("a block claims more than 32 KB");
        if (inSize < 2 || inSize > size - pos) fail("a block runs past the end of the file");
        if (bytes[pos] != 'C' || bytes[pos + 1] != 'K') fail("a block lacks its signature");
        // The declared size bounds what the whole file may grow to.
        if (out.size() + kHeaderSize + outSize > total) fail("the blocks hold more than the file size says");
        inflater.block(bytes + pos + 2, inSize - 2, outSize, out);
        pos += inSize;
    }
    if (out.size() + kHeaderSize != total) fail("the blocks hold less than the file size says");
    return out;
}

}  // namespace xfile
}  // namespace platform
