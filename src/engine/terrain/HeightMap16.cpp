/*
 * Defines SHeightMap16Desc, a width x height grid of 16-bit heights stored row by row, along with
 * corners and extra values. Heights can be made from floats, smoothed into a new size, or
 * mirrored. The reader parses a version 1 or 2 record and the writer always writes version 2. Each
 * takes ownership of its stream and uses it up on the first call, so a second call throws. Heights
 * move in chunks through a fixed byte buffer, low byte first.
 */
#include "engine/terrain/HeightMap16.h"

#include "brelix/errors.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// Heights moved per stream request, and the most room reserved ahead of the
// data actually read.
constexpr unsigned chunkValues = 16384;
// This is 1,048,576 values, or 2 MiB of heights.
constexpr std::size_t maxReserve = 1u << 20;

// version, signedness, width, height, two corners, extra value
constexpr unsigned headerBytesV1 = 4 * 4 + 6 * 4 + 4;
// The two extra floats are present only in version 2.
constexpr unsigned extraFloatBytes = 2 * 4;

std::string sizeText(long long width, long long height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

// ---------------------------------------------------------------- record

std::unique_ptr<SHeightMap16Desc> SHeightMap16Desc::create(unsigned width, unsigned height) {
    std::unique_ptr<SHeightMap16Desc> desc(new SHeightMap16Desc);
    desc->width = width;
    desc->height = height;
    // All heights start at 0.
    desc->heights.assign(std::size_t(width) * height, 0);
    return desc;
}

std::unique_ptr<SHeightMap16Desc> SHeightMap16Desc::createFromFloats(unsigned width, unsigned height,
                                                                     unsigned rowStride, float const * values,
                                                                     float offset, float scale) {
    std::unique_ptr<SHeightMap16Desc> desc = create(width, height);
    for (unsigned r = 0; r < height; ++r) {
        for (unsigned c = 0; c < width; ++c) {
            // rowStride lets source rows be longer than width. For example, with offset 0 and
            // scale 0.5, a value of 1 gives 32767.5, which is stored as 32767.
            float const value = 65535.0f * (offset + scale * values[c + std::size_t(r) * rowStride]);
            // Out-of-range values would wrap; NaN counts as the floor.
            std::uint16_t sample = 0;
            // Both comparisons are false for NaN, which therefore stays at 0.
            if (value >= 65535.0f)
                sample = 65535;
            else if (value > 0.0f)
                sample = static_cast<std::uint16_t>(value);
            desc->heights[c + std::size_t(r) * width] = sample;
        }
    }
    return desc;
}

std::unique_ptr<SHeightMap16Desc> SHeightMap16Desc::resample(unsigned newWidth, unsigned newHeight) const {
    std::unique_ptr<SHeightMap16Desc> out = create(newWidth, newHeight);
    // The corners and extra values are copied unchanged; only the heights are resampled.
    out->minCorner = minCorner;
    out->maxCorner = maxCorner;
    out->extraValue = extraValue;
    out->extraFloat1 = extraFloat1;
    out->extraFloat2 = extraFloat2;
    // The kernel 0.05 0.1 0.05 / 0.1 0.4 0.1 / 0.05 0.1 0.05 in twentieths,
    // so that the sum is exact before it is truncated.
    static int const kernel[3][3] = {{1, 2, 1}, {2, 8, 2}, {1, 2, 1}};
    for (unsigned i = 0; i < newHeight; ++i) {
        // This is the source row under the centre of the new row; for example, with height 512 and
        // newHeight 256, i = 10 gives 10.5 * 2 = 21.
        long long const sr = static_cast<long long>((i + 0.5) * height / newHeight);
        for (unsigned j = 0; j < newWidth; ++j) {
            long long const sc = static_cast<long long>((j + 0.5) * width / newWidth);
            std::uint64_t sum = 0;
            for (int dr = -1; dr <= 1; ++dr) {
                long long const r = sr + dr;
                if (r < 0 || r >= height) continue;
                for (int dc = -1; dc <= 1; ++dc) {
                    long long const c = sc + dc;
                    if (c < 0 || c >= width) continue;
                    // Interior weights total 20, so a flat area of height h sums to 20h and comes
                    // back as h.
                    sum += std::uint64_t(kernel[dr + 1][dc + 1]) * at(unsigned(c), unsigned(r));
                }
            }
            // The sum is at most 20 * 65535, so after the division it fits 16 bits.
            out->heights[j + std::size_t(i) * newWidth] = static_cast<std::uint16_t>(sum / 20);
        }
    }
    return out;
}

void SHeightMap16Desc::flipHorizontal() {
    for (unsigned r = 0; r < height; ++r) {
        auto const row = heights.begin() + std::size_t(r) * width;
        // Mirrors the columns inside each row.
        std::reverse(row, row + width);
    }
}

void SHeightMap16Desc::flipVertical() {
    // Rows swap in pairs from the outside in; the middle row of an odd height stays where it is.
    for (unsigned r = 0; r < height / 2; ++r) {
        auto const top = heights.begin() + std::size_t(r) * width;
        auto const bottom = heights.begin() + std::size_t(height - 1 - r) * width;
        std::swap_ranges(top, top + width, bottom);
    }
}

void SHeightMap16Desc::destroy() {
    heights.clear();
    // Releases the storage that clear alone would keep.
    heights.shrink_to_fit();
}

// ---------------------------------------------------------------- reader

SHeightMap16Reader::SHeightMap16Reader(std::unique_ptr<brelix::input_stream> stream)
    : brelix::binary_reader(stream.get()), mStream(std::move(stream)) {
    // The base is given the raw pointer before mStream takes ownership, while the parameter still
    // holds the stream.
    if (!mStream) brelix::throw_brelix_error("SHeightMap16Reader: no input stream");
}

SHeightMap16Reader::~SHeightMap16Reader() = default;

std::unique_ptr<SHeightMap16Desc> SHeightMap16Reader::read() {
    if (!mStream) brelix::throw_brelix_error("SHeightMap16Reader: the stream was used up by an earlier read");
    // Held here so that the stream goes whatever happens below.
    std::unique_ptr<brelix::input_stream> const stream = std::move(mStream);

    std::uint32_t const version = static_cast<std::uint32_t>(read_int());
    if (version != 1 && version != 2)
        throw std::runtime_error("SHeightMap16Reader: Height-map version " + std::to_string(version >> 8 & 255) + "." +
                                 std::to_string(version & 255) + " unsupported. Requires " + "0" + "." + "2");
    // The second integer must be 0, which marks unsigned heights.
    if (read_int() != 0) throw std::runtime_error("SHeightMap16Reader: requires unsigned 16bit heightmap");

    int const width = read_int();
    int const height = read_int();
    if (width <= 0 || height <= 0)
        throw std::runtime_error("SHeightMap16Reader: invalid height-map size " + sizeText(width, height));
    // The product is computed in 64 bits, so no width and height within int can overflow it.
    std::uint64_t const count = std::uint64_t(width) * std::uint64_t(height);
    // Nothing is allocated for samples the stream cannot deliver.
    std::uint64_t const rest = (headerBytesV1 - 16) + (version == 2 ? extraFloatBytes : 0) + count * 2;
    if (rest > stream->max_bytes_left())
        throw std::runtime_error("SHeightMap16Reader: height-map size " + sizeText(width, height) +
                                 " exceeds the file's data");

    std::unique_ptr<SHeightMap16Desc> desc(new SHeightMap16Desc);
    desc->width = static_cast<std::uint32_t>(width);
    desc->height = static_cast<std::uint32_t>(height);
    desc->minCorner.x = read_float();
    desc->minCorner.y = read_float();
    desc->minCorner.z = read_float();
    desc->maxCorner.x = read_float();
    desc->maxCorner.y = read_float();
    desc->maxCorner.z = read_float();
    desc->extraValue = static_cast<std::uint32_t>(read_int());
    if (version == 2) {
        desc->extraFloat1 = read_float();
        desc->extraFloat2 = read_float();
    } else {
        // Version 1 holds no extra floats, so these fixed defaults stand in.
        desc->extraFloat1 = 10.0f;
        desc->extraFloat2 = 1000.0f;
    }

    // Grown as the data arrives: a stream that cannot tell its size still
    // backs every byte reserved.
    desc->heights.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, maxReserve)));
    unsigned char bytes[chunkValues * 2];
    std::uint64_t left = count;
    while (left > 0) {
        unsigned const take = static_cast<unsigned>(std::min<std::uint64_t>(left, chunkValues));
        // Each request reads at most 16384 values, which is 32768 bytes.
        read_exact(bytes, take * 2);
        for (unsigned i = 0; i < take; ++i)
            desc->heights.push_back(static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
        left -= take;
    }
    return desc;
}

// ---------------------------------------------------------------- writer

SHeightMap16Writer::SHeightMap16Writer(std::unique_ptr<brelix::output_stream> stream)
    : brelix::binary_writer(stream.get()), mStream(std::move(stream)) {
    if (!mStream) brelix::throw_brelix_error("SHeightMap16Writer: no output stream");
}

SHeightMap16Writer::~SHeightMap16Writer() = default;

void SHeightMap16Writer::write(SHeightMap16Desc const & desc) {
    if (!mStream) brelix::throw_brelix_error("SHeightMap16Writer: the stream was used up by an earlier write");
    // Checked before the stream is taken, so a rejected record leaves the writer usable. The sizes
    // must fit the int that write_int takes.
    if (desc.width > 0x7fffffffu || desc.height > 0x7fffffffu ||
        desc.heights.size() != std::size_t(desc.width) * desc.height)
        throw std::runtime_error("SHeightMap16Writer: the heights do not match the size " +
                                 sizeText(desc.width, desc.height));
    std::unique_ptr<brelix::output_stream> const stream = std::move(mStream);

    // The version is always 2, followed by 0 for unsigned heights.
    write_int(2);
    write_int(0);
    write_int(static_cast<int>(desc.width));
    write_int(static_cast<int>(desc.height));
    write_float(desc.minCorner.x);
    write_float(desc.minCorner.y);
    write_float(desc.minCorner.z);
    write_float(desc.maxCorner.x);
    write_float(desc.maxCorner.y);
    write_float(desc.maxCorner.z);
    write_int(static_cast<int>(desc.extraValue));
    write_float(desc.extraFloat1);
    write_float(desc.extraFloat2);

    unsigned char bytes[chunkValues * 2];
    std::size_t done = 0;
    while (done < desc.heights.size()) {
        unsigned const take = static_cast<unsigned>(std::min<std::size_t>(desc.heights.size() - done, chunkValues));
        for (unsigned i = 0; i < take; ++i) {
            std::uint16_t const value = desc.heights[done + i];
            // Low byte first, the order the reader expects.
            bytes[2 * i] = static_cast<unsigned char>(value & 0xff);
            bytes[2 * i + 1] = static_cast<unsigned char>(value >> 8);
        }
        write_exact(bytes, take * 2);
        done += take;
    }
    // finish is reached only after every sample has been written without a throw.
    stream->finish();
}
