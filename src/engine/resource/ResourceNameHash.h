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

inline bool equal(std::string const & a, std::string const & b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(static_cast<signed char>(a[i])) != foldAscii(static_cast<signed char>(b[i])))
            return false;
    }
    return true;
}

struct Hash {
    std::size_t operator()(std::string const & s) const { return hash(s.data(), std::strlen(s.c_str())); }
};

struct Equal {
    bool operator()(std::string const & a, std::string const & b) const { return equal(a, b); }
};

} // namespace resource_names
