// Height-map files, their resampling and flipping, and the height grid's
// ground queries and normals.
#include "support/height_map_files.h"
#include "support/temp_dir.h"

#include "brelix/errors.h"
#include "engine/terrain/HeightMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using terraintest::Payload;

// A grid of 5 x 3 samples (a 4 x 2 record plus the repeated column and row)
// over 10 x 6 world units, one world unit per raw unit: sample (c, r) holds
// 100 + 10 c + 1000 r and sits at world (2c + 1, 2r + 1).
CHeightMap stepMap() {
    // Samples are stored row-major at c + r * width, the layout the loader reads.
    std::unique_ptr<SHeightMap16Desc> desc = SHeightMap16Desc::create(4, 2);
    for (unsigned r = 0; r < 2; ++r)
        for (unsigned c = 0; c < 4; ++c) desc->heights[c + r * 4] = static_cast<std::uint16_t>(100 + 10 * c + 1000 * r);
    desc->maxCorner = D3DXVECTOR3(10, 65535, 6);
    CHeightMap map;
    map.loadHeightMapFromRaw16(*desc);
    return map;
}

// A grid loaded from width x height samples of value(c, r), cells of one
// world unit, heights in raw units.
CHeightMap gridOf(unsigned width, unsigned height, std::function<std::uint16_t(unsigned, unsigned)> value) {
    std::unique_ptr<SHeightMap16Desc> desc = SHeightMap16Desc::create(width, height);
    for (unsigned r = 0; r < height; ++r)
        for (unsigned c = 0; c < width; ++c) desc->heights[c + r * width] = value(c, r);
    // A span of width + 1 by height + 1 world units over the loaded grid, which is width + 1 by
    // height + 1 samples, gives cells of one unit.
    desc->maxCorner = D3DXVECTOR3(float(width + 1), 65535, float(height + 1));
    CHeightMap map;
    map.loadHeightMapFromRaw16(*desc);
    return map;
}

// Each test gets its own temporary directory, and path() joins a file name onto it, map.raw by
// default.
class HeightMapFile : public ::testing::Test {
protected:
    std::string path(std::string const & name = "map.raw") const { return dir / name; }
    TempDir dir;
};

TEST_F(HeightMapFile, BadHeadersAreClearErrors) {
    struct Case {
        char const * what;
        Payload payload;
        char const * message;
    };
    // Each case is saved over the same file and read back, and the exact message is compared, so
    // the reader's wording is part of what is tested. Versions are reported as high byte dot low
    // byte: 3 is 0.3 and 258 (1 * 256 + 2) is 1.2.
    Case const cases[] = {
        {"version 3", Payload().header(3, 2, 2),
         "SHeightMap16Reader: Height-map version 0.3 unsupported. Requires 0.2"},
        {"version 258", Payload().header(258, 2, 2),
         "SHeightMap16Reader: Height-map version 1.2 unsupported. Requires 0.2"},
        {"signed", Payload().header(2, 2, 2, 1), "SHeightMap16Reader: requires unsigned 16bit heightmap"},
        {"no columns", Payload().header(2, 0, 5), "SHeightMap16Reader: invalid height-map size 0x5"},
        {"negative rows", Payload().header(2, 5, -1), "SHeightMap16Reader: invalid height-map size 5x-1"},
        // 65536 * 65536 overflows 32 bits to 0.
        {"product past 32 bits", Payload().header(2, 65536, 65536),
         "SHeightMap16Reader: height-map size 65536x65536 exceeds the file's data"},
        {"too few samples", Payload().header(2, 2, 2).u16(1).u16(2).u16(3),
         "SHeightMap16Reader: height-map size 2x2 exceeds the file's data"},
        {"version 2 without its extra floats",
         Payload().i32(2).i32(0).i32(1).i32(1).f32(0).f32(0).f32(0).f32(1).f32(1).f32(1).i32(7).u16(1),
         "SHeightMap16Reader: height-map size 1x1 exceeds the file's data"},
    };
    // In the last case the header ends after the extra value. The two missing floats leave only
    // two bytes where eight bytes of floats and a two-byte sample are needed, so it fails as a
    // size past the data.
    for (Case const & c : cases) {
        c.payload.save(path());
        try {
            terraintest::readMap(path());
            // This is reached only when the read returned. An exception that is not a
            // std::runtime_error would escape the loop and fail the test uncaught.
            ADD_FAILURE() << c.what << ": no error";
        } catch (std::runtime_error const & e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
    }
}

TEST_F(HeightMapFile, AHeaderCutShortIsAnEndOfData) {
    // Version 2, a zero and width 4, then nothing. The header ends before its height, which
    // surfaces as an end-of-data error rather than a size message.
    Payload().i32(2).i32(0).i32(4).save(path());
    EXPECT_THROW(terraintest::readMap(path()), brelix::EIoEof);
}

TEST_F(HeightMapFile, Version2RoundTripsPlainAndCompressed) {
    // Values up to 2 * 30000 + 7 = 60007 exercise the upper part of the 16-bit range.
    std::unique_ptr<SHeightMap16Desc> map =
        terraintest::makeMap(3, 2, [](unsigned c, unsigned r) { return std::uint16_t(c * 30000 + r * 7); }, 9, 6, 300);
    map->minCorner = D3DXVECTOR3(-1, -2, -3);
    map->extraValue = 0xdeadbeef;
    map->extraFloat1 = 4.25f;
    map->extraFloat2 = -8.0f;
    // Both file types are read back by the same readMap call with no type given, so the reader
    // tells them apart on its own.
    for (int type : {brelix::plain_file, brelix::compressed_file}) {
        terraintest::writeMap(path(), *map, type);
        std::unique_ptr<SHeightMap16Desc> back = terraintest::readMap(path());
        EXPECT_EQ(back->width, 3u);
        EXPECT_EQ(back->height, 2u);
        EXPECT_EQ(back->heights, map->heights);
        EXPECT_EQ(back->minCorner, map->minCorner);
        EXPECT_EQ(back->maxCorner, map->maxCorner);
        EXPECT_EQ(back->extraValue, 0xdeadbeefu);
        EXPECT_EQ(back->extraFloat1, 4.25f);
        EXPECT_EQ(back->extraFloat2, -8.0f);
    }
}

TEST_F(HeightMapFile, Version1ReadsDefaultExtrasAndIsWrittenBackAsVersion2) {
    Payload v1;
    // A version 1 file carries no extra value or floats, so the values checked below are the
    // reader's defaults.
    v1.header(1, 2, 1).u16(65535).u16(3);
    v1.save(path("v1.raw"));
    std::unique_ptr<SHeightMap16Desc> map = terraintest::readMap(path("v1.raw"));
    EXPECT_EQ(map->heights, (std::vector<std::uint16_t>{65535, 3}));
    EXPECT_EQ(map->extraValue, 7u);
    EXPECT_EQ(map->extraFloat1, 10.0f);
    EXPECT_EQ(map->extraFloat2, 1000.0f);

    // Written with no type argument, the output is compared byte for byte with a hand-built
    // version 2 payload.
    terraintest::writeMap(path("v2.raw"), *map);
    Payload v2;
    // A version 2 file holds, in order, the version, a zero, width, height, minimum corner,
    // maximum corner, extra value, the two extra floats, then the samples row by row. The maximum
    // corner (2, 1, 100) is what reading the version 1 file produced.
    v2.i32(2).i32(0).i32(2).i32(1).f32(0).f32(0).f32(0).f32(2).f32(1).f32(100).i32(7).f32(10).f32(1000);
    v2.u16(65535).u16(3);
    // The written file starts with the four bytes BRL1 ahead of the payload.
    EXPECT_EQ(readAll(path("v2.raw")), "BRL1" + v2.bytes);
}

TEST(HeightMapRecord, FloatsAreScaledAndClampedTo16Bits) {
    // Rows of three values and a fourth that the stride skips.
    float const values[] = {0.5f, -1.0f, 2.0f, 99.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 0.1f, 99.0f};
    // Width 3, height 2, a stride of 4 floats per row, offset 0 and scale 1. Each value becomes
    // value * 65535, truncated and clamped to 0..65535: 0.5 gives 32767, 0.1 gives 6553, -1 and
    // NaN give 0, and 2 gives 65535.
    std::unique_ptr<SHeightMap16Desc> map = SHeightMap16Desc::createFromFloats(3, 2, 4, values, 0.0f, 1.0f);
    EXPECT_EQ(map->heights, (std::vector<std::uint16_t>{32767, 0, 65535, 65535, 0, 6553}));
    // 0.25 * 65535 = 16383.75, and truncation gives 16383.
    map = SHeightMap16Desc::createFromFloats(1, 1, 1, values, 0.5f, -0.5f);  // 0.5 - 0.25
    EXPECT_EQ(map->heights, (std::vector<std::uint16_t>{16383}));
}

TEST(HeightMapRecord, ResamplingSmoothsWithTheKernelAndDropsMissingNeighbours) {
    std::unique_ptr<SHeightMap16Desc> flat =
        terraintest::makeMap(4, 4, [](unsigned, unsigned) { return 1000; }, 4, 4, 1);
    flat->extraValue = 5;
    // Resampling at the same size still filters. Neighbours past the edge add nothing and are not
    // reweighted, so a flat 1000 keeps 80% on an edge and 65% in a corner. Those figures fit a 3 x
    // 3 kernel of 0.4 at the centre, 0.1 on the sides and 0.05 at the corners.
    std::unique_ptr<SHeightMap16Desc> same = flat->resample(4, 4);
    EXPECT_EQ(same->heights, (std::vector<std::uint16_t>{650, 800, 800, 650,  //
                                                         800, 1000, 1000, 800,  //
                                                         800, 1000, 1000, 800,  //
                                                         650, 800, 800, 650}));
    // The extra value and the corners carry over to the resampled record.
    EXPECT_EQ(same->extraValue, 5u);
    EXPECT_EQ(same->maxCorner, flat->maxCorner);

    // Source samples c + 4 r; target (0, 0) centres on source (1, 1), target (1, 1) on (3, 3).
    std::unique_ptr<SHeightMap16Desc> ramp =
        terraintest::makeMap(4, 4, [](unsigned c, unsigned r) { return std::uint16_t(c + 4 * r); }, 4, 4, 1);
    std::unique_ptr<SHeightMap16Desc> half = ramp->resample(2, 2);
    ASSERT_EQ(half->heights.size(), 4u);
    // Source (1, 1) has all eight neighbours, and the ramp is symmetric about it, so the result is
    // its own value 5.
    EXPECT_EQ(half->heights[0], 5);
    // Around source (3, 3) = 15, only (2, 2) = 10, (3, 2) = 11 and (2, 3) = 14 exist. With the
    // weights above, 0.4 * 15 + 0.1 * (11 + 14) + 0.05 * 10 = 9.
    EXPECT_EQ(half->heights[3], 9);
}

TEST(HeightMapRecord, FlipsMirrorRowsAndColumns) {
    std::unique_ptr<SHeightMap16Desc> map =
        terraintest::makeMap(3, 2, [](unsigned c, unsigned r) { return std::uint16_t(c + 10 * r); }, 1, 1, 1);
    // Each row is reversed in place.
    map->flipHorizontal();
    EXPECT_EQ(map->heights, (std::vector<std::uint16_t>{2, 1, 0, 12, 11, 10}));
    // The rows swap order, and the columns keep the horizontal flip.
    map->flipVertical();
    EXPECT_EQ(map->heights, (std::vector<std::uint16_t>{12, 11, 10, 2, 1, 0}));
    map->destroy();
    EXPECT_TRUE(map->heights.empty());
}

TEST(HeightGrid, ALoadedRecordGainsARepeatedColumnAndRow) {
    CHeightMap map = gridOf(2, 2, [](unsigned c, unsigned r) { return std::uint16_t(1 + c + 2 * r); });
    ASSERT_EQ(map.width(), 3u);
    ASSERT_EQ(map.height(), 3u);
    std::uint16_t const expected[3][3] = {{1, 2, 2}, {3, 4, 4}, {3, 4, 4}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(map.getHeightRaw(c, r), expected[r][c]) << c << "," << r;
    // getHeight gives the raw sample over 65535. getHeightDif gives the first sample's value less
    // the second's: (4 - 1) / 65535.
    EXPECT_FLOAT_EQ(map.getHeight(1, 1), 4.0f / 65535.0f);
    EXPECT_FLOAT_EQ(map.getHeightDif(1, 1, 0, 0), 3.0f / 65535.0f);
    // size() is the maximum corner that gridOf set, width + 1 by height + 1.
    EXPECT_EQ(map.size(), D3DXVECTOR3(3, 65535, 3));
    EXPECT_FALSE(map.empty());
    EXPECT_TRUE(CHeightMap().empty());
}

TEST(HeightGrid, ImageBytesBecomeSamples) {
    unsigned char const pixels[] = {255, 9, 9, 0, 9, 9, 99, 99,  // row 0, then padding
                                    0, 9, 9, 255, 9, 9, 99, 99};
    CHeightMap map;
    // Width 2, height 2, 3 bytes per pixel, 8 bytes per row. Only the first byte of each pixel is
    // read, so 255 becomes 65535 and 0 stays 0. The last two bytes of each row are skipped.
    map.loadHeightMapFromRGB(2, 2, 3, 8, pixels);
    ASSERT_EQ(map.width(), 3u);
    std::uint16_t const expected[3][3] = {{65535, 0, 0}, {0, 65535, 65535}, {0, 65535, 65535}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(map.getHeightRaw(c, r), expected[r][c]) << c << "," << r;
}

TEST(HeightGrid, ProjectDownInterpolatesInsideAndRefusesHalfACellOutside) {
    CHeightMap const map = stepMap();
    struct Case {
        float x, z;
        bool inside;
        float height;
    };
    // Sample (c, r) sits at world (2c + 1, 2r + 1), so x = 2 lies halfway between 100 and 110, and
    // z = 2 halfway between 100 and 1100. Accepted points run from just above x = -1 to the
    // repeated last column. At x = -0.9, which is 0.95 of a cell before column 0, the first cell's
    // slope gives 100 - 0.95 * 10 = 90.5.
    Case const cases[] = {
        {1, 1, true, 100},      // on sample (0, 0)
        {3, 1, true, 110},      // on sample (1, 0)
        {2, 1, true, 105},      // between columns
        {1, 2, true, 600},      // between rows
        {0, 1, true, 95},       // half a cell before the first sample extrapolates
        {-0.9f, 1, true, 90.5f},
        {-1, 1, false, 0},      // half a cell below x = 0
        {10, 1, true, 130},     // x = size.x: the repeated last column
        {11, 1, false, 0},      // half a cell beyond
        {1, 6, true, 1100},     // z = size.z
        {1, 7, false, 0},
        {1, -1, false, 0},
        {std::numeric_limits<float>::quiet_NaN(), 1, false, 0},
        {1e30f, 1, false, 0},
    };
    for (Case const & c : cases) {
        // The input height of -5 lies below the ground. Only y is replaced, and x and z must come
        // back unchanged.
        D3DXVECTOR3 const in(c.x, -5, c.z);
        D3DXVECTOR3 out(0, 0, 0);
        bool const inside = map.projectDown(in, out);
        EXPECT_EQ(inside, c.inside) << c.x << "," << c.z;
        if (c.inside) {
            EXPECT_NEAR(out.y, c.height, 0.01f) << c.x << "," << c.z;
            EXPECT_EQ(out.x, c.x);
            EXPECT_EQ(out.z, c.z);
        } else if (!std::isnan(c.x)) {
            EXPECT_EQ(out, in) << c.x << "," << c.z;
        }
    }
}

TEST(HeightGrid, ProjectDownBoundClampsToTheEdgesAndExtrapolatesOneCellAtMost) {
    CHeightMap const map = stepMap();
    struct Case {
        float x, z;
        float height;
    };
    // projectDownBound succeeds on a loaded map, and beyond the last column or row it takes the
    // edge sample. Before the first column only the fractional part of the cell position (x - 1) /
    // 2 is used. x = -0.5 is -0.75, giving 100 - 0.75 * 10 = 92.5. x = -1 is -1.0, fraction 0,
    // giving 100. x = -1000 is -500.5, giving 95.
    Case const cases[] = {
        {1, 1, 100},        // inside, as projectDown
        {2, 2, 605},        // (100 + 110 + 1100 + 1110) / 4 at the middle of a cell
        {1000, 1, 130},     // far beyond the last column: the edge sample
        {1, 1000, 1100},    // far beyond the last row
        {-0.5f, 1, 92.5f},  // within one cell before the first column
        {-1, 1, 100},       // fraction 0 again
        {-1000, 1, 95},     // far before: the fraction of the cell the point falls in
    };
    for (Case const & c : cases) {
        D3DXVECTOR3 out;
        ASSERT_TRUE(map.projectDownBound(D3DXVECTOR3(c.x, 0, c.z), out));
        EXPECT_NEAR(out.y, c.height, 0.01f) << c.x << "," << c.z;
        // x and z are compared with a tolerance here, unlike the exact equality in projectDown.
        EXPECT_NEAR(out.x, c.x, 1e-3f);
        EXPECT_NEAR(out.z, c.z, 1e-3f);
    }
    D3DXVECTOR3 out;
    EXPECT_FALSE(CHeightMap().projectDownBound(D3DXVECTOR3(0, 0, 0), out));
}

TEST(HeightGrid, FlatGroundHasUprightNormalsEverywhere) {
    CHeightMap map = gridOf(4, 3, [](unsigned, unsigned) { return 5000; });
    map.generateNormals(4, 100, 4, 4);
    // Every grid position is checked, borders and corners included.
    for (unsigned r = 0; r < map.height(); ++r) {
        for (unsigned c = 0; c < map.width(); ++c) {
            D3DXVECTOR3 n;
            map.getNormal(c, r, n);
            EXPECT_NEAR(n.x, 0, 1e-6f);
            EXPECT_NEAR(n.y, 1, 1e-6f);
            EXPECT_NEAR(n.z, 0, 1e-6f);
        }
    }
}

TEST(HeightGrid, SlopesLeanTheNormalDownhillWithTheVerticalHalved) {
    // One world unit between samples, rising one unit per column: 45 degrees.
    CHeightMap map = gridOf(5, 5, [](unsigned c, unsigned) { return std::uint16_t(1000 * c); });
    // A height scale of 65.535 turns raw 1000 into one world unit, which matches the one unit
    // between samples. Halving the vertical of the 45-degree normal gives the unnormalised (-1,
    // 0.5, 0).
    map.generateNormals(5, 65.535f, 5, 5);
    D3DXVECTOR3 n;
    map.getNormal(2, 2, n);
    D3DXVECTOR3 expected(-1, 0.5f, 0);
    D3DXVec3Normalize(&expected, &expected);
    EXPECT_NEAR(n.x, expected.x, 1e-4f);
    EXPECT_NEAR(n.y, expected.y, 1e-4f);
    EXPECT_NEAR(n.z, 0, 1e-4f);
}

TEST(HeightGrid, NormalsAreKeptInImageRowOrder) {
    // Sample rows 0 to 2 are flat; from row 2 on the ground rises with z.
    CHeightMap map = gridOf(5, 5, [](unsigned, unsigned r) { return std::uint16_t(r >= 2 ? 1000 * (r - 2) : 0); });
    // The six rows match the loaded grid of 5 + 1 sample rows.
    map.generateNormals(6, 65.535f, 6, 6);
    // Grid of 6 rows: sample row r is stored at row 5 - r.
    D3DXVECTOR3 flat, slope;
    map.getNormal(2, 5 - 1, flat);
    map.getNormal(2, 5 - 3, slope);
    EXPECT_NEAR(flat.y, 1, 1e-6f);
    // The rows rising with z lean the normal toward -z and leave x at zero.
    EXPECT_NEAR(slope.x, 0, 1e-4f);
    EXPECT_LT(slope.z, -0.5f);
    // Borders repeat their interior neighbours; corners the diagonal one.
    D3DXVECTOR3 border, inner;
    map.getNormal(0, 2, border);
    map.getNormal(1, 2, inner);
    EXPECT_EQ(border, inner);
    map.getNormal(5, 5, border);
    map.getNormal(4, 4, inner);
    EXPECT_EQ(border, inner);
}

TEST(HeightGrid, TinyGridsStayFlatShaded) {
    CHeightMap map = gridOf(1, 1, [](unsigned, unsigned) { return 40000; });
    // A 1 x 1 record loads as 2 x 2, so there is no interior sample to take a slope from, and (1,
    // 1) stays exactly upright.
    map.generateNormals(1, 10, 1, 1);
    D3DXVECTOR3 n;
    map.getNormal(1, 1, n);
    EXPECT_EQ(n, D3DXVECTOR3(0, 1, 0));
}

TEST(HeightGrid, ARecordWithoutItsHeightsIsRefused) {
    // Width and height are set, but heights stays empty, so the sizes claim samples that the
    // record does not hold.
    SHeightMap16Desc desc;
    desc.width = 4;
    desc.height = 4;
    CHeightMap map;
    EXPECT_THROW(map.loadHeightMapFromRaw16(desc), std::runtime_error);
}

}  // namespace
