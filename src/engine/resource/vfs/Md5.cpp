/*
 * Computes the MD5 digest of a byte range and formats it as lower-case hex. md5Hex passes each
 * full 64-byte block of the input to transform. It then builds one or two padded tail blocks,
 * holding the leftover bytes, a 0x80 marker and the 64-bit bit count, and passes those to
 * transform as well. transform folds each block into a four-word state that starts from the
 * standard initial values, and the digest is that state read out byte by byte, low byte of each
 * word first.
 */
#include "engine/resource/vfs/Md5.h"

#include <cstdint>
#include <cstring>

namespace vfs {
namespace {

// floor(|sin(i + 1)| * 2^32)
std::uint32_t const kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee,
    0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
    0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa,
    0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
    0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05,
    0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039,
    0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation amounts per round; step i rotates by kShift[i / 16][i % 4].
int const kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n always comes from kShift and so lies in 4..23, which keeps both shifts below 32.
std::uint32_t rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void transform(std::uint32_t state[4], unsigned char const block[64]) {
    std::uint32_t x[16];
    // Message words are assembled little-endian byte by byte, so the result does not depend on the
    // host's byte order.
    for (int i = 0; i < 16; ++i)
        x[i] = std::uint32_t(block[4 * i]) | std::uint32_t(block[4 * i + 1]) << 8 |
               std::uint32_t(block[4 * i + 2]) << 16 | std::uint32_t(block[4 * i + 3]) << 24;
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        // Steps 0-15, 16-31, 32-47 and 48-63 each use their own mixing function and word order;
        // for example step 17 reads word (5*17+1) % 16 = 6.
        int const round = i / 16;
        std::uint32_t f;
        int k;
        switch (round) {
        case 0: f = (b & c) | (~b & d); k = i; break;
        case 1: f = (b & d) | (c & ~d); k = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
        }
        // Only b gets a new value; a, c and d take the old d, b and c, rotating the roles of the
        // four registers.
        std::uint32_t const t = d;
        d = c;
        c = b;
        b = b + rotl(a + f + kSine[i] + x[k], kShift[round][i % 4]);
        a = t;
    }
    // The block's result is added to the running state rather than replacing it, which chains each
    // block onto the ones before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

std::string md5Hex(char const * data, int length) {
    std::uint32_t state[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    // A negative length is hashed as empty input.
    std::size_t const n = length > 0 ? std::size_t(length) : 0;
    auto const * bytes = reinterpret_cast<unsigned char const *>(data);

    std::size_t done = 0;
    // Written as n - done so the unsigned comparison cannot wrap; done never exceeds n.
    for (; n - done >= 64; done += 64)
        transform(state, bytes + done);

    // Tail: the rest of the data, 0x80, zeros, and the bit count little-endian.
    unsigned char tail[128] = {};
    std::size_t const rest = n - done;
    if (rest)
        std::memcpy(tail, bytes + done, rest);
    tail[rest] = 0x80;
    // The marker and the 8-byte count must fit after the leftover bytes. With rest 55 one block is
    // enough: 0x80 goes at 55 and the count at 56..63. With rest 60 a 128-byte tail is needed,
    // with the count at 120..127.
    std::size_t const tailLength = rest < 56 ? 64 : 128;
    // The length in bits, modulo 2^64, written least significant byte first.
    std::uint64_t const bits = std::uint64_t(n) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailLength - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    for (std::size_t off = 0; off < tailLength; off += 64)
        transform(state, tail + off);

    static char const digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(32);
    // Each state word gives four bytes, low byte first, and each byte gives two hex digits, for 32
    // digits in all.
    for (std::uint32_t word : state)
        for (int i = 0; i < 4; ++i) {
            unsigned const byte = (word >> (8 * i)) & 0xff;
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
    return hex;
}

} // namespace vfs
