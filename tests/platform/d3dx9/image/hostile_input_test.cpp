/*
 * Feeds the image readers malformed, truncated and oversized DDS, TGA, BMP, PNG and JPG data and
 * expects an ImageError rather than a result. TGA, BMP and PNG headers are assembled here byte by
 * byte, and DDS headers come from the support builders. The cut-short PNG and JPG inputs are valid
 * files from writeImage with their tails dropped. The tests cover full reads, header-only reads
 * through readImageInfo, every prefix of valid files under the sanitizers, and a caller's size
 * limit on JPG reads.
 */
#include "support/image_builders.h"

#include <zlib.h>

#include <string>

using namespace image_test;

namespace {

// Writes the 18 header bytes in order: ID length, colour-map type 0, image type, five zero
// colour-map bytes, a zero x and y origin, 16-bit width and height, bit depth, and descriptor
// 0x20, which in TGA marks rows stored top to bottom. No image ID bytes are written, so a nonzero
// idLength promises data that only the caller can append.
Bytes tgaHeader(std::uint32_t type, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                std::uint32_t idLength = 0) {
    Bytes b;
    b.u8(idLength).u8(0).u8(type).zeros(5).u16(0).u16(0).u16(width).u16(height).u8(depth).u8(0x20);
    return b;
}

// Writes a 14-byte file header and a 40-byte info header, 54 bytes in all, which matches the
// default offset. headerSize only sets the size field and the same 40 bytes are always written, so
// a value such as 20 makes the field disagree with the layout. Width and height go through u32, so
// negative values keep their two's-complement bits.
Bytes bmpHeader(std::int32_t width, std::int32_t height, std::uint32_t bits, std::uint32_t compression = 0,
                std::uint32_t offset = 54, std::uint32_t headerSize = 40, std::uint32_t colours = 0) {
    Bytes b;
    b.u8('B').u8('M').u32(0).u32(0).u32(offset).u32(headerSize).u32(width).u32(height).u16(1).u16(bits);
    b.u32(compression).u32(0).u32(0).u32(0).u32(colours).u32(0);
    return b;
}

// A PNG signature and an IHDR chunk with a correct checksum.
Bytes pngHeader(std::uint32_t width, std::uint32_t height) {
    Bytes b;
    b.append({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
    Bytes chunk;
    chunk.append({'I', 'H', 'D', 'R'});
    // PNG stores integers big-endian, most significant byte first.
    for (std::uint32_t v : {width, height}) chunk.append({std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
    // Bit depth 8 and colour type 6 (RGB with alpha), then zero compression, filter and interlace
    // methods.
    chunk.append({8, 6, 0, 0, 0});
    // The length 13 comes first, but the CRC covers only the type and data, which is why the chunk
    // is built apart from the length.
    b.append({0, 0, 0, 13}).append(chunk.data);
    std::uint32_t const crc = static_cast<std::uint32_t>(crc32(0, chunk.data.data(), static_cast<uInt>(chunk.data.size())));
    b.append({std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8), std::uint8_t(crc)});
    return b;
}

// The file is taken by value, so the caller's vector stays whole. keep is meant to be below the
// size; otherwise resize would pad with zeros.
std::vector<std::uint8_t> truncated(std::vector<std::uint8_t> file, std::size_t keep) {
    file.resize(keep);
    return file;
}

// A solid 64 x 64 picture. The cases call this again just to get the size, so they assume equal
// output on each call.
std::vector<std::uint8_t> validPng() {
    std::vector<std::uint32_t> const pixels(64 * 64, 0xff204080);
    return writeImage(singleLevelOf(format::X8R8G8B8, pixels, 64, 64), FileFormat::PNG);
}

std::vector<std::uint8_t> validJpg() {
    return writeImage(singleLevelOf(format::X8R8G8B8, pattern(64, 64, true), 64, 64), FileFormat::JPG);
}

}  // namespace

// Every case must throw ImageError from readImage. A case that returns, or throws another type,
// fails under its SCOPED_TRACE name while the loop goes on.
TEST(HostileImages, BadFilesFailWithAnImageError) {
    struct Case {
        char const * name;
        std::vector<std::uint8_t> file;
    };
    // 0x200000 is the DDS volume bit. Byte 24 is the depth field: 4 magic bytes come first, then
    // size, flags, height, width and pitch at 4 bytes each. Four slices of 4 x 4 x 4 bytes are
    // appended below, so the data length is right and only the volume layout is left to refuse.
    Bytes volume = ddsHeader(4, 4, 1, argb32(), 0x200000);
    volume.data[24] = 4;  // depth
    // The extended header follows the main header as five 32-bit fields, and the fourth of these
    // is the array size, here 4.
    Bytes badDx10 = ddsHeader(4, 4, 1, fourCC(makeFourCC('D', 'X', '1', '0')));
    badDx10.u32(77).u32(3).u32(0).u32(4).u32(0);  // an array of four
    // Byte 4 is the header size field, which the DDS format fixes at 124.
    Bytes badHeaderSize = ddsHeader(4, 4, 1, argb32());
    badHeaderSize.data[4] = 200;

    // Some sizes traced. A 4 x 4 argb32 level needs 64 bytes, so 63 is one short. Three levels
    // need 64 + 16 + 4 = 84 but get 80. 0x200 | 0x7c00 sets the cube bit and five of the six face
    // bits, while 96 bytes would hold six 2 x 2 faces. A 2 x 2 24-bit BMP pads rows to 8 bytes and
    // needs 16. TGA packet 0x87 is a run of 8 pixels, and 0x0f is a raw packet of 16 with one
    // pixel given. The palette case places its pixels 1024 bytes on but supplies 100.
    Case const cases[] = {
        {"empty", {}},
        {"unknown content", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"DDS magic only", {'D', 'D', 'S', ' '}},
        {"DDS header cut short", truncated(ddsHeader(4, 4, 1, argb32()).data, 60)},
        {"DDS header size field", badHeaderSize.data},
        {"DDS zero width", ddsHeader(0, 4, 1, argb32()).zeros(64).data},
        {"DDS absurd width", ddsHeader(0x7fffffff, 4, 1, argb32()).zeros(64).data},
        {"DDS huge image without data", ddsHeader(16384, 16384, 15, fourCC(format::DXT5)).zeros(100).data},
        {"DDS data one byte short", ddsHeader(4, 4, 1, argb32()).zeros(63).data},
        {"DDS missing mip level", ddsHeader(4, 4, 3, argb32()).zeros(64 + 16).data},
        {"DDS cube with five faces", ddsHeader(2, 2, 1, argb32(), 0x200 | 0x7c00).zeros(96).data},
        {"DDS cube not square", ddsHeader(4, 2, 1, argb32(), ddsCubeAllFaces).zeros(6 * 32).data},
        {"DDS volume", volume.zeros(4 * 64).data},
        {"DDS unknown code", ddsHeader(4, 4, 1, fourCC(makeFourCC('A', 'T', 'I', '2'))).zeros(64).data},
        {"DDS unknown masks", ddsHeader(4, 4, 1, {0x40, 0, 32, 0xff, 0xff, 0xff, 0}).zeros(64).data},
        {"DDS no pixel format kind", ddsHeader(4, 4, 1, {0, 0, 32, 0, 0, 0, 0}).zeros(64).data},
        {"DDS extended header array", badDx10.zeros(64).data},
        {"DDS extended header cut short", ddsHeader(4, 4, 1, fourCC(makeFourCC('D', 'X', '1', '0'))).u32(77).data},
        {"TGA header cut short", truncated(tgaHeader(2, 4, 4, 32).data, 12)},
        {"TGA pixels cut short", tgaHeader(2, 4, 4, 32).zeros(63).data},
        {"TGA largest size without data", tgaHeader(2, 65535, 65535, 32).zeros(64).data},
        {"TGA runs without data", tgaHeader(10, 16384, 16384, 32).u8(0xff).u32(0).data},
        {"TGA runs cut short", tgaHeader(10, 4, 4, 32).u8(0x87).u32(1).u8(0x05).u32(2).data},
        {"TGA raw packet cut short", tgaHeader(10, 4, 4, 32).u8(0x0f).u32(1).data},
        {"TGA image ID past the end", tgaHeader(2, 1, 1, 32, 200).u32(0).data},
        {"TGA colour-mapped", tgaHeader(1, 2, 2, 8).zeros(4).data},
        {"BMP header cut short", truncated(bmpHeader(2, 2, 24).data, 20)},
        {"BMP unknown header size", bmpHeader(2, 2, 24, 0, 54, 20).zeros(16).data},
        {"BMP pixels cut short", bmpHeader(2, 2, 24).zeros(15).data},
        {"BMP offset past the end", bmpHeader(1, 1, 24, 0, 100000).zeros(4).data},
        {"BMP absurd width", bmpHeader(0x40000000, 1, 24).zeros(16).data},
        {"BMP negative width", bmpHeader(-4, 1, 24).zeros(16).data},
        {"BMP most negative height", bmpHeader(1, static_cast<std::int32_t>(0x80000000u), 24).zeros(16).data},
        {"BMP zero height", bmpHeader(1, 0, 24).zeros(16).data},
        {"BMP odd bit count", bmpHeader(2, 2, 7).zeros(16).data},
        {"BMP run-length compressed", bmpHeader(2, 2, 8, 1, 54 + 1024).zeros(1024 + 16).data},
        {"BMP palette cut short", bmpHeader(2, 2, 8, 0, 54 + 1024).zeros(100).data},
        {"BMP unknown bit fields", bmpHeader(2, 1, 16, 3, 66).u32(0x1).u32(0x2).u32(0x4).zeros(4).data},
        {"PNG signature only", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}},
        {"PNG cut in the header", truncated(validPng(), 20)},
        {"PNG cut in the pixels", truncated(validPng(), validPng().size() - 20)},
        {"PNG zero width", pngHeader(0, 4).data},
        {"PNG absurd size", pngHeader(1u << 30, 1u << 30).data},
        {"PNG large size with little data", pngHeader(16384, 16384).append({0, 0, 0, 64, 'I', 'D', 'A', 'T'}).zeros(68).data},
        {"JPG start marker only", {0xff, 0xd8, 0xff}},
        {"JPG cut in the header", truncated(validJpg(), 100)},
        {"JPG cut in the pixels", truncated(validJpg(), validJpg().size() * 2 / 3)},
        {"JPG pixels cut by the end marker", Bytes{truncated(validJpg(), validJpg().size() * 2 / 3)}.append({0xff, 0xd9}).data},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(readImage(c.file.data(), c.file.size()), ImageError);
    }
}

// Most of these files stop at the header with no pixel data, so a refusal here has to come from
// the size and layout checks. Among them are a zero-width TGA, a colour-mapped TGA, and a BMP
// whose 24-bit rows would need 3 GiB each.
TEST(HostileImages, HeaderOnlyReadsRefuseWhatTheFullReadRefuses) {
    // Sizes and layouts are checked when only the description is asked for.
    std::vector<std::vector<std::uint8_t>> const files = {
        ddsHeader(0x7fffffff, 4, 1, argb32()).data,
        ddsHeader(16384, 16384, 1, fourCC(format::DXT5)).zeros(16).data,
        tgaHeader(2, 0, 4, 32).data,
        tgaHeader(1, 2, 2, 8).zeros(4).data,
        bmpHeader(0x40000000, 1, 24).data,
        pngHeader(1u << 30, 4).data,
        {0xff, 0xd8, 0xff},
    };
    // The files have no names, so the index identifies a failing entry.
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(readImageInfo(files[i].data(), files[i].size()), ImageError);
    }
}

TEST(HostileImages, ReadersNeverReadPastTheData) {
    // Every prefix of valid files either reads or fails cleanly; the sanitizers
    // watch the reads. Each prefix is a copy, so an over-read leaves the buffer.
    Bytes dds = ddsHeader(8, 8, 4, fourCC(format::DXT1));
    // An 8 x 8 DXT1 level is 2 x 2 blocks of 8 bytes, and the 4 x 4, 2 x 2 and 1 x 1 levels take
    // one block each: 32 + 8 + 8 + 8 bytes, exactly the data the four-level header promises.
    dds.zeros(32 + 8 + 8 + 8);
    std::vector<std::vector<std::uint8_t>> const files = {
        dds.data,
        writeImage(singleLevelOf(format::A8R8G8B8, pattern(5, 3, false), 5, 3), FileFormat::TGA),
        writeImage(singleLevelOf(format::A8R8G8B8, pattern(5, 3, false), 5, 3), FileFormat::BMP),
        writeImage(singleLevelOf(format::X8R8G8B8, pattern(5, 3, true), 5, 3), FileFormat::BMP),
        writeImage(singleLevelOf(format::A8R8G8B8, pattern(9, 7, false), 9, 7), FileFormat::PNG),
        writeImage(singleLevelOf(format::X8R8G8B8, pattern(9, 7, true), 9, 7), FileFormat::JPG),
    };
    for (auto const & file : files) {
        // keep stops one short of the size, so each whole file is read only below, where it must
        // succeed. That shows each file is valid, so the failures on prefixes do not come from a
        // reader that refuses everything.
        for (std::size_t keep = 0; keep < file.size(); ++keep) {
            std::vector<std::uint8_t> const prefix(file.begin(), file.begin() + keep);
            // Only ImageError is caught; any other exception escapes and fails the test.
            try {
                readImage(prefix.data(), prefix.size());
            } catch (ImageError const &) {
            }
        }
        EXPECT_NO_THROW(readImage(file.data(), file.size()));
    }
}

// arithmeticJpg yields a small file whose header names the given size. SizeLimit holds the largest
// width and height the caller accepts, and a refused read must say "larger than" in its message.
TEST(HostileImages, JpgLargerThanTheCallerTakesIsRefusedBeforeDecoding) {
    struct Case {
        char const * name;
        std::uint32_t width, height;
        SizeLimit limit;
        bool reads;
    };
    Case const cases[] = {
        {"at the limit", 64, 16, {64, 16}, true},
        {"wider than the limit", 65, 16, {64, 16}, false},
        {"taller than the limit", 64, 17, {64, 16}, false},
        // 106 bytes for a gigabyte of pixels: refused at once on a device of 4096.
        {"the largest any header names", 16384, 16384, {4096, 4096}, false},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> const file = arithmeticJpg(c.width, c.height);
        // Confirms that the header really names the requested size before the limit is tested.
        EXPECT_EQ(info(file).width, c.width);
        if (!c.reads) {
            try {
                readImage(file.data(), file.size(), c.limit);
                // Reached only if the read returned, which is a failure for these cases.
                ADD_FAILURE() << "read";
            } catch (ImageError const & e) {
                EXPECT_NE(std::string(e.what()).find("larger than"), std::string::npos) << e.what();
            }
            continue;
        }
        Image const image = readImage(file.data(), file.size(), c.limit);
        ASSERT_EQ(image.levels.size(), 1u);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        // One level at four bytes a texel gives 64 x 16 x 4 = 4096 bytes at the limit; the product
        // is formed in std::size_t.
        EXPECT_EQ(image.levels[0].bytes.size(), std::size_t{c.width} * c.height * 4);
    }
}
