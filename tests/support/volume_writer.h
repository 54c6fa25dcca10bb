#pragma once
// Test-side helpers: a volume writer (table text, one gap byte, one zlib
// stream per file; enciphered through CBlowOFStream when keyed) and a
// scratch working directory, since opening a volume writes debug.log there.
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/resource/vfs/BlowOFStream.h"

namespace vfs_test {

inline std::string deflateBytes(std::string const & data, int level = Z_DEFAULT_COMPRESSION) {
    uLongf length = compressBound(static_cast<uLong>(data.size()));
    std::string out(length, '\0');
    if (compress2(reinterpret_cast<Bytef *>(&out[0]), &length, reinterpret_cast<Bytef const *>(data.data()),
                  static_cast<uLong>(data.size()), level) != Z_OK)
        throw std::runtime_error("compress failed");
    out.resize(length);
    return out;
}

class VolumeWriter {
public:
    explicit VolumeWriter(std::string lineEnd = "\n") : mEnd(std::move(lineEnd)) {}

    VolumeWriter & dir(std::string const & name) {
        mTable += ">" + name + mEnd;
        return *this;
    }
    VolumeWriter & up() {
        mTable += "<" + mEnd;
        return *this;
    }
    VolumeWriter & file(std::string const & name, std::string const & content) {
        return entry(name, std::to_string(content.size()), deflateBytes(content));
    }
    // A file entry with the sizes and stored bytes as given.
    VolumeWriter & entry(std::string const & name, std::string const & unpackedLine, std::string const & stored) {
        mTable += unpackedLine + mEnd + std::to_string(stored.size()) + mEnd + name + mEnd;
        mData += stored;
        return *this;
    }
    VolumeWriter & line(std::string const & text) {
        mTable += text + mEnd;
        return *this;
    }

    std::string table() const { return mTable + "|"; }
    std::string bytes() const { return table() + '\x5a' + mData; }

    // Plain volumes are written byte for byte (any length); keyed ones
    // through the enciphering stream, which pads the last block.
    void write(std::string const & path, std::string const & key = std::string()) const {
        writeBytes(path, bytes(), key);
    }

    static void writeBytes(std::string const & path, std::string const & bytes, std::string const & key) {
        if (key.empty()) {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            return;
        }
        vfs::CBlowOFStream out;
        out.open(path.c_str(), std::ios::out | std::ios::trunc);
        out.setKey(key);
        for (char c : bytes)
            out.put(static_cast<unsigned char>(c));
        out.close();
    }

private:
    std::string mEnd;
    std::string mTable;
    std::string mData;
};

inline std::string readText(std::string const & path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string asText(std::vector<unsigned char> const & bytes) { return std::string(bytes.begin(), bytes.end()); }

// Runs a test in a fresh temporary directory and removes it afterwards.
class ScratchDirectory {
public:
    ScratchDirectory() : mPrevious(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vfs_test_XXXXXX").string();
        if (!mkdtemp(&pattern[0]))
            throw std::runtime_error("mkdtemp failed");
        mPath = pattern;
        std::filesystem::current_path(mPath);
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(mPrevious, ignored);
        std::filesystem::remove_all(mPath, ignored);
    }
    std::filesystem::path const & path() const { return mPath; }

private:
    std::filesystem::path mPrevious;
    std::filesystem::path mPath;
};

} // namespace vfs_test
