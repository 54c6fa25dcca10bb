/*
 * Run-length codes byte vectors, and CCompressedVector keeps one such vector either compressed or
 * not. compress turns each run of up to 255 equal bytes, and every lone escape byte, into an
 * escape triple, and copies other lone bytes as they are. decompress and elementAt both walk the
 * stream through nextToken; elementAt stops at the token that covers the index.
 * CCompressedVector's flag decides which methods may run: compress and decompress toggle it and
 * refuse the wrong state, elementAt reads either form, and elementAtWritable works only on
 * uncompressed bytes.
 */
#include "utils/RleCompression.h"

#include <stdexcept>

namespace rle_compression {

namespace {

unsigned char const kEscape = 0x0F;
// The longest run one triple can hold, since its count is a single byte; 300 equal bytes become a
// 255 triple followed by a 45 triple.
std::size_t const kMaxRun = 255;

// One token of the compressed stream: count copies of value.
struct Token {
    std::size_t count;
    unsigned char value;
};

// Reads the token at pos and moves past it.
Token nextToken(std::vector<unsigned char> const & data, std::size_t & pos) {
    unsigned char const b = data[pos];
    if (b != kEscape) {
        ++pos;
        return {1, b};
    }
    // A triple needs the escape, count and value bytes, so an escape among the last two bytes
    // throws instead of reading past the end.
    if (data.size() - pos < 3) throw std::runtime_error("Compressed data ends inside a run");
    Token const t{data[pos + 1], data[pos + 2]};
    pos += 3;
    return t;
}

}  // namespace

std::vector<unsigned char> compress(std::vector<unsigned char> const & data) {
    std::vector<unsigned char> out;
    std::size_t i = 0;
    while (i < data.size()) {
        unsigned char const v = data[i];
        std::size_t j = i + 1;
        while (j < data.size() && data[j] == v && j - i < kMaxRun) ++j;
        std::size_t const run = j - i;
        // Example: {5,5,5,7,0x0F} gives {0x0F,3,5, 7, 0x0F,1,0x0F}. A lone escape byte is written
        // as a triple because the decoder always reads an escape as the start of one.
        if (run >= 2 || v == kEscape) {
            out.push_back(kEscape);
            out.push_back(static_cast<unsigned char>(run));
            out.push_back(v);
        } else {
            out.push_back(v);
        }
        i = j;
    }
    return out;
}

std::vector<unsigned char> decompress(std::vector<unsigned char> const & data) {
    std::vector<unsigned char> out;
    std::size_t pos = 0;
    while (pos < data.size()) {
        Token const t = nextToken(data, pos);
        out.insert(out.end(), t.count, t.value);
    }
    return out;
}

unsigned char elementAt(std::vector<unsigned char> const & compressedData, std::size_t index) {
    std::size_t pos = 0;
    std::size_t covered = 0;  // uncompressed positions before the next token
    while (pos < compressedData.size()) {
        Token const t = nextToken(compressedData, pos);
        covered += t.count;
        // With the stream above, index 3 passes the first token (covered 3) and lands in the 7
        // (covered 4). Each call starts at the front, so the cost grows with the index.
        if (index < covered) return t.value;
    }
    throw std::runtime_error("Index out of bounds");
}

CCompressedVector::CCompressedVector() : mCompressed(false) {}

CCompressedVector::CCompressedVector(std::vector<unsigned char> const & data) : mCompressed(false), mData(data) {}

void CCompressedVector::compress() {
    if (mCompressed) throw std::runtime_error("Attempt to compress compressed data");
    mData = rle_compression::compress(mData);
    mCompressed = true;
}

// Compresses the given bytes whatever the flag was, and replaces the stored data.
void CCompressedVector::compress(std::vector<unsigned char> const & data) {
    mData = rle_compression::compress(data);
    mCompressed = true;
}

void CCompressedVector::decompress() {
    if (!mCompressed) throw std::runtime_error("Attempt to decompress uncompressed data");
    mData = rle_compression::decompress(mData);
    mCompressed = false;
}

std::vector<unsigned char> CCompressedVector::getDecompressedData() const {
    if (!mCompressed) throw std::runtime_error("Attempt to decompress uncompressed data");
    return rle_compression::decompress(mData);
}

unsigned char CCompressedVector::elementAt(std::size_t index) const {
    if (mCompressed) return rle_compression::elementAt(mData, index);
    if (index >= mData.size()) throw std::runtime_error("Index out of bounds");
    return mData[index];
}

unsigned char & CCompressedVector::elementAtWritable(std::size_t index) {
    if (mCompressed) throw std::runtime_error("Non const access to compressed array");
    if (index >= mData.size()) throw std::runtime_error("Index out of bounds");
    return mData[index];
}

}  // namespace rle_compression
