#pragma once
// Run-length compression of byte vectors. 0x0F is the escape byte: 0x0F, n, v
// stands for n copies of v; any other byte stands for itself.
#include <cstddef>
#include <vector>

namespace rle_compression {

std::vector<unsigned char> compress(std::vector<unsigned char> const & data);
// Throws std::runtime_error on a run cut short by the end of the data.
std::vector<unsigned char> decompress(std::vector<unsigned char> const & data);
// The byte at index of the uncompressed sequence, read from the compressed
// stream. Throws std::runtime_error "Index out of bounds" past its end.
unsigned char elementAt(std::vector<unsigned char> const & compressedData, std::size_t index);

// A byte vector kept compressed or not.
class CCompressedVector {
public:
    CCompressedVector();
    explicit CCompressedVector(std::vector<unsigned char> const & data);

    std::vector<unsigned char> const & getData() const { return mData; }
    // Replaces the stored bytes; the compressed flag stays as it is.
    void setData(std::vector<unsigned char> const & data) { mData = data; }

    void compress();
    void compress(std::vector<unsigned char> const & data);
    void decompress();
    std::vector<unsigned char> getDecompressedData() const;

    unsigned char elementAt(std::size_t index) const;
    unsigned char & elementAtWritable(std::size_t index);

private:
    bool mCompressed;
    std::vector<unsigned char> mData;
};

}  // namespace rle_compression
