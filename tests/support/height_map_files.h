#pragma once
// Height-map files for the tests: written through the engine's writer, or
// byte by byte for layouts the writer does not produce.
#include "brelix/magic_file.h"
#include "engine/terrain/HeightMap16.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace terraintest {

// Little-endian payload bytes after the four-byte magic.
class Payload {
public:
    Payload & i32(std::int32_t value) {
        std::uint32_t const bits = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
        return *this;
    }
    Payload & f32(float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return i32(static_cast<std::int32_t>(bits));
    }
    Payload & u16(std::uint16_t value) {
        bytes.push_back(static_cast<char>(value & 0xff));
        bytes.push_back(static_cast<char>(value >> 8));
        return *this;
    }
    // Version, signedness, size, corners (z up) and the extra value; version
    // 2 adds the two extra floats.
    Payload & header(int version, int width, int height, int signedness = 0) {
        i32(version).i32(signedness).i32(width).i32(height);
        f32(0).f32(0).f32(0).f32(static_cast<float>(width)).f32(static_cast<float>(height)).f32(100);
        i32(7);
        if (version == 2) f32(3.5f).f32(250.0f);
        return *this;
    }
    // A plain binary data file.
    void save(std::string const & path) const {
        std::ofstream out(path, std::ios::binary);
        out << "BRL1" << bytes;
    }

    std::string bytes;
};

// A map of width x height samples, value(c, r) each, its box (0, 0, 0) to
// (extentX, extentZ, heightScale) in the file's z-up frame.
inline std::unique_ptr<SHeightMap16Desc> makeMap(unsigned width, unsigned height,
                                                 std::function<std::uint16_t(unsigned, unsigned)> value,
                                                 float extentX, float extentZ, float heightScale) {
    std::unique_ptr<SHeightMap16Desc> desc = SHeightMap16Desc::create(width, height);
    for (unsigned r = 0; r < height; ++r)
        for (unsigned c = 0; c < width; ++c) desc->heights[c + r * width] = value(c, r);
    desc->minCorner = D3DXVECTOR3(0, 0, 0);
    desc->maxCorner = D3DXVECTOR3(extentX, extentZ, heightScale);
    return desc;
}

inline void writeMap(std::string const & path, SHeightMap16Desc const & desc, int type = brelix::plain_file) {
    SHeightMap16Writer(brelix::open_output_file(path, type)).write(desc);
}

inline std::unique_ptr<SHeightMap16Desc> readMap(std::string const & path) {
    return SHeightMap16Reader(brelix::open_input_file(path)).read();
}

}  // namespace terraintest
