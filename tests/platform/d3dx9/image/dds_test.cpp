/*
 * Builds DDS files from ddsHeader followed by raw level bytes and reads them back. The tests check
 * the format, each level's size, pitch and bytes, the order of cube faces and what info reports.
 * Cases cover DXT blocks, cube maps, uncompressed layouts told apart by their masks and flags, the
 * extended header, and mip counts too large for the image. A final test writes a cube map and a
 * DXT image with writeImage and requires that reading the file back returns every level unchanged.
 */
#include "support/image_builders.h"

#include <numeric>

using namespace image_test;

namespace {

// Returns n bytes counting up from start, so each level's contents are distinct and easy to
// compare.
std::vector<std::uint8_t> counting(std::size_t n, std::uint8_t start) {
    std::vector<std::uint8_t> v(n);
    std::iota(v.begin(), v.end(), start);
    return v;
}

}  // namespace

TEST(DdsReader, KeepsDxtBlocksOfEveryMipLevel) {
    // 8 x 8 DXT5: 4, 1, 1 and 1 blocks of 16 bytes for the four levels.
    Bytes file = ddsHeader(8, 8, 4, fourCC(format::DXT5));
    // The 8 x 8 level spans 2 x 2 blocks of 16 bytes, so it takes 64 bytes; the 4 x 4, 2 x 2 and 1
    // x 1 levels each fit in one block.
    std::vector<std::vector<std::uint8_t>> levels = {counting(64, 0), counting(16, 100), counting(16, 150),
                                                     counting(16, 200)};
    for (auto const & l : levels) file.append(l);

    Image const image = read(file.data);
    EXPECT_EQ(image.format, format::DXT5);
    EXPECT_FALSE(image.isCube());
    ASSERT_EQ(image.levelCount, 4u);
    std::uint32_t const sides[] = {8, 4, 2, 1};
    for (std::uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(image.level(0, i).width, sides[i]);
        EXPECT_EQ(image.level(0, i).height, sides[i]);
        // At 8 texels wide a row of blocks is two 16-byte blocks, so 32; every smaller level is
        // one block wide.
        EXPECT_EQ(image.level(0, i).pitch, i == 0 ? 32u : 16u);  // one row of blocks
        EXPECT_EQ(image.level(0, i).bytes, levels[i]);
    }

    ImageInfo const i = info(file.data);
    EXPECT_EQ(i.width, 8u);
    EXPECT_EQ(i.mipLevels, 4u);
    EXPECT_EQ(i.format, format::DXT5);
    EXPECT_EQ(i.resourceType, ResourceType::Texture);
    EXPECT_EQ(i.fileFormat, FileFormat::DDS);
}

TEST(DdsReader, CubeMapsHoldSixFacesInOrder) {
    Bytes file = ddsHeader(2, 2, 2, argb32(), ddsCubeAllFaces);
    for (std::uint32_t face = 0; face < 6; ++face) {
        // Each face stores its whole chain before the next face begins: four 2 x 2 texels, then
        // the 1 x 1 level.
        for (int texel = 0; texel < 4; ++texel) file.u32(0xff000000 | face);
        file.u32(0x80000000 | face);  // the 1 x 1 level
    }
    Image const image = read(file.data);
    EXPECT_TRUE(image.isCube());
    // Six faces of two levels each make 12 levels.
    ASSERT_EQ(image.levels.size(), 12u);
    for (std::uint32_t face = 0; face < 6; ++face) {
        EXPECT_EQ(toArgb(image.format, image.level(face, 0)), std::vector<std::uint32_t>(4, 0xff000000 | face));
        EXPECT_EQ(toArgb(image.format, image.level(face, 1)), std::vector<std::uint32_t>(1, 0x80000000 | face));
    }
    EXPECT_EQ(info(file.data).resourceType, ResourceType::CubeTexture);
    EXPECT_EQ(info(file.data).mipLevels, 2u);
}

TEST(DdsReader, UncompressedLayoutsAreRecognisedByTheirMasks) {
    struct Case {
        char const * name;
        DdsPixelFormat pf;
        Format expected;
    };
    Case const cases[] = {
        {"A8R8G8B8", argb32(), format::A8R8G8B8},
        {"X8R8G8B8", {ddsRgb, 0, 32, 0xff0000, 0xff00, 0xff, 0}, format::X8R8G8B8},
        {"alpha mask without its flag", {ddsRgb, 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000}, format::X8R8G8B8},
        {"A8B8G8R8", {ddsRgb | ddsAlphaPixels, 0, 32, 0xff, 0xff00, 0xff0000, 0xff000000}, format::A8B8G8R8},
        {"R8G8B8", {ddsRgb, 0, 24, 0xff0000, 0xff00, 0xff, 0}, format::R8G8B8},
        {"R5G6B5", {ddsRgb, 0, 16, 0xf800, 0x7e0, 0x1f, 0}, format::R5G6B5},
        {"A1R5G5B5", {ddsRgb | ddsAlphaPixels, 0, 16, 0x7c00, 0x3e0, 0x1f, 0x8000}, format::A1R5G5B5},
        {"X1R5G5B5", {ddsRgb, 0, 16, 0x7c00, 0x3e0, 0x1f, 0}, format::X1R5G5B5},
        {"A4R4G4B4", {ddsRgb | ddsAlphaPixels, 0, 16, 0xf00, 0xf0, 0xf, 0xf000}, format::A4R4G4B4},
        {"L8", {ddsLuminance, 0, 8, 0xff, 0, 0, 0}, format::L8},
        {"A8L8", {ddsLuminance | ddsAlphaPixels, 0, 16, 0xff, 0, 0, 0xff00}, format::A8L8},
        {"A8", {ddsAlpha, 0, 8, 0, 0, 0, 0xff}, format::A8},
        {"numbered format", {ddsFourCC, 36, 0, 0, 0, 0, 0}, format::A16B16G16R16},
        {"DXT1", fourCC(format::DXT1), format::DXT1},
        {"DXT3", fourCC(format::DXT3), format::DXT3},
    };
    // Each file carries exactly one 4 x 4 level of the expected format, so a matching byte count
    // also shows the reader took the right size per texel.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = ddsHeader(4, 4, 1, c.pf);
        file.zeros(static_cast<std::size_t>(levelSize(c.expected, 4, 4)));
        Image const image = read(file.data);
        EXPECT_EQ(image.format, c.expected);
        EXPECT_EQ(image.levels.at(0).bytes.size(), levelSize(c.expected, 4, 4));
    }
}

TEST(DdsReader, ExtendedHeaderWithA2DFormat) {
    Bytes file = ddsHeader(4, 4, 1, fourCC(makeFourCC('D', 'X', '1', '0')));
    file.u32(77).u32(3).u32(0).u32(1).u32(0);  // BC3, 2D, no flags, one element
    file.append(counting(16, 7));
    Image const image = read(file.data);
    EXPECT_EQ(image.format, format::DXT5);
    EXPECT_EQ(image.levels.at(0).bytes, counting(16, 7));
}

TEST(DdsReader, AMipCountBeyondTheFullChainStopsAtOneByOne) {
    // A 2 x 1 image has only two levels, 2 x 1 and 1 x 1. The three texels are 1 and 2 for level 0
    // and 3 for level 1, and the remaining seven requested levels are not read.
    Bytes file = ddsHeader(2, 1, 9, argb32());
    file.u32(1).u32(2).u32(3);
    Image const image = read(file.data);
    EXPECT_EQ(image.levelCount, 2u);
    EXPECT_EQ(toArgb(image.format, image.level(0, 1)), std::vector<std::uint32_t>{3});
}

TEST(DdsWriter, RoundTripsMipChainsCubeMapsAndBlocks) {
    // A cube map with a generated chain, in a 16-bit format with odd sizes of rows.
    Image cube;
    cube.format = format::A4R4G4B4;
    cube.width = cube.height = 4;
    cube.faces = 6;
    for (std::uint32_t face = 0; face < 6; ++face)
        cube.levels.push_back(fromArgb(cube.format, pattern(4, 4, false).data(), 4, 4));
    // With 0, the chain here runs down to 1 x 1: 4, 2 and 1 give 3 levels per face.
    generateMips(cube, 0);
    ASSERT_EQ(cube.levelCount, 3u);

    Image blocks;
    blocks.format = format::DXT1;
    blocks.width = 12;
    blocks.height = 4;
    blocks.levelCount = 4;
    for (std::uint32_t i = 0; i < 4; ++i) {
        // The levels are 12 x 4, 6 x 2, 3 x 1 and 1 x 1, which is 3, 2, 1 and 1 blocks of 8 bytes,
        // each numbered from i * 40.
        Level l = makeLevel(format::DXT1, std::max(1u, 12u >> i), std::max(1u, 4u >> i));
        std::iota(l.bytes.begin(), l.bytes.end(), static_cast<std::uint8_t>(i * 40));
        blocks.levels.push_back(l);
    }

    // Each image is written, read back, and compared field by field and level by level on the raw
    // bytes.
    for (Image const * original : {&cube, &blocks}) {
        std::vector<std::uint8_t> const file = writeImage(*original, FileFormat::DDS);
        Image const back = read(file);
        EXPECT_EQ(back.format, original->format);
        EXPECT_EQ(back.width, original->width);
        EXPECT_EQ(back.height, original->height);
        EXPECT_EQ(back.faces, original->faces);
        EXPECT_EQ(back.levelCount, original->levelCount);
        ASSERT_EQ(back.levels.size(), original->levels.size());
        for (std::size_t i = 0; i < back.levels.size(); ++i) EXPECT_EQ(back.levels[i].bytes, original->levels[i].bytes);
    }
}
