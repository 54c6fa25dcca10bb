#pragma once
// 16-bit height-map files: the in-memory record, its resampling and
// flipping, and the reader and writer of the binary data file layout
// (version 2; version 1 lacks the two extra floats).
#include "brelix/binary_reader.h"
#include "brelix/binary_writer.h"

#include <d3dx9math.h>

#include <cstdint>
#include <memory>
#include <vector>

struct SHeightMap16Desc {
    // The map's box in the file's frame, whose third component is vertical.
    D3DXVECTOR3 minCorner{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 maxCorner{0.0f, 0.0f, 0.0f};
    // Carried through reading, writing and resampling unchanged.
    std::uint32_t extraValue = 0;
    float extraFloat1 = 10.0f;
    float extraFloat2 = 1000.0f;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // width * height values, row-major (column + row * width).
    std::vector<std::uint16_t> heights;

    // A record with room for width * height heights (zero).
    static std::unique_ptr<SHeightMap16Desc> create(unsigned width, unsigned height);
    // Sample (c, r) = trunc(65535 * (offset + scale * values[c + r * rowStride])),
    // clamped to 0..65535; corners and extra values are left at their defaults.
    static std::unique_ptr<SHeightMap16Desc> createFromFloats(unsigned width, unsigned height, unsigned rowStride,
                                                              float const * values, float offset, float scale);

    std::uint16_t at(unsigned col, unsigned row) const { return heights[col + row * std::size_t(width)]; }

    // A new record of the given size, each sample the 3x3-weighted sum
    // (0.05 0.1 0.05 / 0.1 0.4 0.1 / 0.05 0.1 0.05) of the source samples
    // around its source position; neighbours outside the source add nothing.
    std::unique_ptr<SHeightMap16Desc> resample(unsigned newWidth, unsigned newHeight) const;
    // Column c swapped with column width - 1 - c in every row.
    void flipHorizontal();
    // Row r swapped with row height - 1 - r.
    void flipVertical();
    // Frees the heights.
    void destroy();
};

class SHeightMap16Reader : private brelix::binary_reader {
public:
    // Takes over the stream, positioned at the payload.
    explicit SHeightMap16Reader(std::unique_ptr<brelix::input_stream> stream);
    ~SHeightMap16Reader() override;
    SHeightMap16Reader(SHeightMap16Reader const &) = delete;
    SHeightMap16Reader & operator=(SHeightMap16Reader const &) = delete;

    // Reads one map; the stream is closed afterwards, whatever happened. An
    // unsupported version, a signed map or a size that is not positive or
    // not backed by the data is a std::runtime_error; the stream layer's
    // errors pass through.
    std::unique_ptr<SHeightMap16Desc> read();

private:
    std::unique_ptr<brelix::input_stream> mStream;
};

class SHeightMap16Writer : private brelix::binary_writer {
public:
    // Takes over the stream (see brelix::open_output_file).
    explicit SHeightMap16Writer(std::unique_ptr<brelix::output_stream> stream);
    ~SHeightMap16Writer() override;
    SHeightMap16Writer(SHeightMap16Writer const &) = delete;
    SHeightMap16Writer & operator=(SHeightMap16Writer const &) = delete;

    // Writes the map as version 2 and finishes the stream, which reports
    // what went wrong.
    void write(SHeightMap16Desc const & desc);

private:
    std::unique_ptr<brelix::output_stream> mStream;
};
