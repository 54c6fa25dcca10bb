#pragma once
// Shared helpers of the binary data tests: a temporary directory of the
// test's own, a builder of little-endian record bytes, and file helpers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Removed with everything in it when the test ends.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brelix-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
        mPath = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TempDir(TempDir const &) = delete;
    TempDir & operator=(TempDir const &) = delete;

    std::string file(std::string const & name) const { return (mPath / name).string(); }

private:
    std::filesystem::path mPath;
};

// Record bytes in the file encodings.
class Bytes {
public:
    Bytes & i32(std::int32_t value) {
        auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) data.push_back(static_cast<char>(bits >> shift));
        return *this;
    }
    Bytes & u8(unsigned value) {
        data.push_back(static_cast<char>(value));
        return *this;
    }
    Bytes & f32(float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return i32(static_cast<std::int32_t>(bits));
    }
    Bytes & str(std::string const & text) {
        i32(static_cast<std::int32_t>(text.size()));
        data += text;
        return *this;
    }
    Bytes & raw(std::string const & bytes) {
        data += bytes;
        return *this;
    }

    std::string data;
};

inline void writeFile(std::string const & path, std::string const & bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(std::string const & path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A zlib stream of the payload, made by zlib itself.
inline std::string zlibCompress(std::string const & payload) {
    uLongf size = compressBound(static_cast<uLong>(payload.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<Bytef const *>(payload.data()),
             static_cast<uLong>(payload.size()));
    out.resize(size);
    return out;
}

// The payload of a compressed file, inflated by zlib itself.
inline std::string zlibInflate(std::string const & stream) {
    z_stream zip{};
    inflateInit(&zip);
    zip.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.data()));
    zip.avail_in = static_cast<uInt>(stream.size());
    std::string out;
    char buffer[4096];
    int result = Z_OK;
    while (result == Z_OK) {
        zip.next_out = reinterpret_cast<Bytef *>(buffer);
        zip.avail_out = sizeof buffer;
        result = inflate(&zip, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - zip.avail_out);
    }
    inflateEnd(&zip);
    EXPECT_EQ(result, Z_STREAM_END);
    return out;
}

// A data file of either kind holding the payload.
inline void writeDataFile(std::string const & path, std::string const & payload, bool compressed) {
    writeFile(path, compressed ? "BRc1" + zlibCompress(payload) : "BRL1" + payload);
}
