#pragma once
// The block cipher of volumes: 16 rounds over 64-bit blocks, one table set
// (18 P words, four S-boxes of 256 words) built once per key.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vfs {

class CBlowfish {
public:
    // The published key schedule over 1 to 72 key bytes, cycled over all 18 P words.
    void setStandardKey(unsigned char const * key, std::size_t length);

    // The volume schedule: 64 characters of key material form P[0] to P[15]
    // (first character in the high byte); P[16] and P[17] start at zero
    // instead of their initial values. Volumes on disk depend on this.
    void setVolumeKey(std::string const & material);

    void encipher(std::uint32_t & l, std::uint32_t & r) const;
    void decipher(std::uint32_t & l, std::uint32_t & r) const;

    // Whole 8-byte blocks in place, each block on its own; the two words
    // of a block are little-endian (bytes 0-3 and 4-7).
    void encipherBlocks(unsigned char * data, std::size_t blocks) const;
    void decipherBlocks(unsigned char * data, std::size_t blocks) const;

private:
    std::uint32_t f(std::uint32_t x) const {
        return ((mS[0][x >> 24] + mS[1][(x >> 16) & 255]) ^ mS[2][(x >> 8) & 255]) + mS[3][x & 255];
    }
    void expand();

    std::uint32_t mP[18];
    std::uint32_t mS[4][256];
};

} // namespace vfs
