#pragma once
// Case-insensitive hashing and comparison of resource names. Only the ASCII
// letters fold; every other byte is compared as it is, whatever the C locale
// says, so a name finds its entry the same way on every machine.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace resource_names {

inline int foldAscii(int c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Samples every character of names up to 15 characters and about 16 of a
// longer one; bytes above 0x7F count as negative amounts.
inline std::uint32_t hash(char const * s, std::size_t n) {
    std::uint32_t h = 0xdeadbeefu;
    if (n == 0)
        return h;
    std::size_t const step = n / 16 + 1;
    for (std::size_t i = 0; i + step <= n; i += step)
        h += static_cast<std::uint32_t>(foldAscii(static_cast<signed char>(s[i])));
    return h;
}

// Eight bytes at a time: ASCII capitals get the 0x20 bit, every other byte
// (those above 0x7F included) stays as it is.
inline std::uint64_t foldWord(std::uint64_t w) {
    std::uint64_t const high = 0x8080808080808080ull;
    std::uint64_t const low7 = w & ~high;
    std::uint64_t const atLeastA = low7 + 0x3f3f3f3f3f3f3f3full;  // 0x80 - 'A'
    std::uint64_t const aboveZ = low7 + 0x2525252525252525ull;    // 0x80 - 'Z' - 1
    std::uint64_t const capital = atLeastA & ~aboveZ & ~w & high;
    return w | (capital >> 2);
}

// Up to eight bytes from p, zero-padded.
inline std::uint64_t loadWord(char const * p, std::size_t available) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, available < 8 ? available : 8);
    return w;
}

inline bool equal(std::string const & a, std::string const & b) {
    std::size_t const n = a.size();
    if (n != b.size())
        return false;
    for (std::size_t i = 0; i < n; i += 8) {
        if (foldWord(loadWord(a.data() + i, n - i)) != foldWord(loadWord(b.data() + i, n - i)))
            return false;
    }
    return true;
}

// The table's own hash. The sampled sum above gives one value to names that
// differ only in skipped characters or in the order of their characters
// ("tree_12.dds", "tree_21.dds"), which turns big caches of numbered names
// into long chains; this one mixes every byte.
inline std::size_t mix(std::string const & s) {
    std::size_t const n = s.size();
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
    for (std::size_t i = 0; i < n; i += 8) {
        h ^= foldWord(loadWord(s.data() + i, n - i));
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 29;
    return static_cast<std::size_t>(h);
}

struct Hash {
    std::size_t operator()(std::string const & s) const { return mix(s); }
};

struct Equal {
    bool operator()(std::string const & a, std::string const & b) const { return equal(a, b); }
};

}  // namespace resource_names
