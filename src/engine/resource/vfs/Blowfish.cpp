/*
 * Builds the cipher's P and S tables from a key and applies them to 64-bit blocks. Both key
 * schedules start from kBlowfishInit and fold key bytes into P. They then call expand, which
 * overwrites P and S by repeatedly enciphering a running block under the partly built tables. One
 * of the two schedules must therefore run before any block is enciphered or deciphered.
 */
#include "engine/resource/vfs/Blowfish.h"

#include <cstring>

#include "engine/resource/vfs/BlowfishInit.h"

namespace vfs {
namespace {

// Bytes are little-endian: the bytes 01 02 03 04 load as 0x04030201.
std::uint32_t load(unsigned char const * p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void store(unsigned char * p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

} // namespace

void CBlowfish::setStandardKey(unsigned char const * key, std::size_t length) {
    std::memcpy(mS, kBlowfishInit + 18, sizeof mS);
    std::size_t j = 0;
    for (int i = 0; i < 18; ++i) {
        std::uint32_t w = 0;
        for (int k = 0; k < 4; ++k) {
            // Key bytes fill each word from its high byte and cycle; with a 3-byte key the bytes
            // used are 0, 1, 2, 0, 1, and so on.
            w = (w << 8) | key[j];
            j = (j + 1) % length;
        }
        mP[i] = kBlowfishInit[i] ^ w;
    }
    expand();
}

void CBlowfish::setVolumeKey(std::string const & material) {
    // The zeroing keeps P[16] and P[17] at zero, since the loop below stops at P[15].
    std::memset(mP, 0, sizeof mP);
    std::memcpy(mS, kBlowfishInit + 18, sizeof mS);
    for (std::size_t i = 0; i < 16; ++i) {
        std::uint32_t w = 0;
        for (std::size_t k = 4 * i; k < 4 * i + 4; ++k)
            w = (w << 8) | (k < material.size() ? static_cast<unsigned char>(material[k]) : 0u);
        mP[i] = kBlowfishInit[i] ^ w;
    }
    expand();
}

void CBlowfish::expand() {
    std::uint32_t l = 0, r = 0;
    // The running block l, r starts at zero and carries over from P into the S-boxes: 9
    // encipherments fill P and 512 fill the S-boxes.
    for (int i = 0; i < 18; i += 2) {
        encipher(l, r);
        mP[i] = l;
        mP[i + 1] = r;
    }
    for (auto & box : mS)
        for (int j = 0; j < 256; j += 2) {
            encipher(l, r);
            box[j] = l;
            box[j + 1] = r;
        }
}

void CBlowfish::encipher(std::uint32_t & l, std::uint32_t & r) const {
    std::uint32_t xl = l, xr = r;
    // Each pass does two rounds, for eight passes, and the halves come out swapped and masked with
    // P[17] and P[16].
    for (int i = 0; i < 16; i += 2) {
        xl ^= mP[i];
        xr ^= f(xl);
        xr ^= mP[i + 1];
        xl ^= f(xr);
    }
    l = xr ^ mP[17];
    r = xl ^ mP[16];
}

void CBlowfish::decipher(std::uint32_t & l, std::uint32_t & r) const {
    std::uint32_t xl = l, xr = r;
    // The rounds of encipher run backwards, from P[17] down to P[2], then P[0] and P[1] are
    // applied. This undoes encipher under the same tables.
    for (int i = 17; i > 1; i -= 2) {
        xl ^= mP[i];
        xr ^= f(xl);
        xr ^= mP[i - 1];
        xl ^= f(xr);
    }
    l = xr ^ mP[0];
    r = xl ^ mP[1];
}

void CBlowfish::encipherBlocks(unsigned char * data, std::size_t blocks) const {
    for (std::size_t b = 0; b < blocks; ++b, data += 8) {
        std::uint32_t l = load(data), r = load(data + 4);
        encipher(l, r);
        store(data, l);
        store(data + 4, r);
    }
}

void CBlowfish::decipherBlocks(unsigned char * data, std::size_t blocks) const {
    for (std::size_t b = 0; b < blocks; ++b, data += 8) {
        std::uint32_t l = load(data), r = load(data + 4);
        decipher(l, r);
        store(data, l);
        store(data + 4, r);
    }
}

} // namespace vfs
