// DDS: 2D textures and cube maps with their mip chains; DXT blocks are kept
// as they are. Volume textures and texture arrays are refused.
#include "d3dx9/image/codec.h"

#include <algorithm>

namespace platform {
namespace d3dx9 {
namespace image {

namespace {

std::uint32_t const magic = makeFourCC('D', 'D', 'S', ' ');
// The header size excludes the 4-byte magic, so the fixed header ends at byte 128.
std::uint32_t const headerSize = 124;
std::uint32_t const pixelFormatSize = 32;

// Header flags
std::uint32_t const flagCaps = 0x1, flagHeight = 0x2, flagWidth = 0x4, flagPitch = 0x8;
// These flag values are used only by write; parse ignores the flags field.
std::uint32_t const flagPixelFormat = 0x1000, flagMipCount = 0x20000, flagLinearSize = 0x80000;
// Pixel format flags
std::uint32_t const pfAlphaPixels = 0x1, pfAlpha = 0x2, pfFourCC = 0x4, pfRgb = 0x40, pfLuminance = 0x20000;
// Caps
std::uint32_t const capsComplex = 0x8, capsTexture = 0x1000, capsMipmap = 0x400000;
// caps2AllFaces holds one bit for each of the six cube faces.
std::uint32_t const caps2Cubemap = 0x200, caps2AllFaces = 0xfc00, caps2Volume = 0x200000;

// This code in the pixel format marks a 20-byte extended header after the fixed one.
std::uint32_t const dx10 = makeFourCC('D', 'X', '1', '0');

// The DXGI formats of the extended header that have a plain equivalent.
struct DxgiFormat {
    std::uint32_t dxgi;
    Format format;
};
// Parse searches this table linearly. A DXGI number not listed makes parse fail.
DxgiFormat const dxgiFormats[] = {
    {71, format::DXT1},     {72, format::DXT1},     {74, format::DXT3},     {75, format::DXT3},
    {77, format::DXT5},     {78, format::DXT5},     {28, format::A8B8G8R8}, {29, format::A8B8G8R8},
    {87, format::A8R8G8B8}, {91, format::A8R8G8B8}, {88, format::X8R8G8B8}, {93, format::X8R8G8B8},
    {85, format::R5G6B5},   {86, format::A1R5G5B5}, {115, format::A4R4G4B4}, {24, format::A2B10G10R10},
    {11, format::A16B16G16R16}, {35, format::G16R16}, {61, format::L8},    {65, format::A8},
};

// The result of parse. dataOffset is where level data begins, and faces is either 1 or 6.
struct Layout {
    Format format = format::Unknown;
    std::uint32_t width = 0, height = 0;
    std::uint32_t faces = 1;
    std::uint32_t levels = 1;
    std::size_t dataOffset = 0;
};

// Returns the code itself as the Format, so the DXT constants must equal their four-character
// codes. Any code not accepted throws, with the message showing each byte from the lowest up and
// non-printable bytes as '?'.
Format formatOfFourCC(ByteReader const & in, std::uint32_t fourCC) {
    switch (fourCC) {
    case format::DXT1:
    case format::DXT2:
    case format::DXT3:
    case format::DXT4:
    case format::DXT5:
        return fourCC;
    default:
        break;
    }
    // Some writers store a plain format's number in place of a code.
    if (fourCC < 256 && isConvertible(fourCC)) return fourCC;
    std::string code;
    for (int i = 0; i < 4; ++i) {
        char const c = static_cast<char>((fourCC >> (8 * i)) & 0xff);
        code += (c >= 32 && c < 127) ? c : '?';
    }
    in.fail("pixel format '" + code + "' is not supported");
}

// Reads the fixed header and, when it is flagged, the extended one. It then settles on the format,
// face count and level count, and checks that all level data is present, so read can copy without
// further bounds checks. Every refusal throws through ByteReader::fail.
Layout parse(std::uint8_t const * data, std::size_t size) {
    ByteReader in(data, size, "DDS");
    if (size < 4 || in.u32() != magic) in.fail("not a DDS file");
    if (in.u32() != headerSize) in.fail("bad header size");
    in.u32();  // flags: writers disagree on them; the fields themselves are checked
    std::uint32_t const height = in.u32();
    std::uint32_t const width = in.u32();
    in.u32();  // pitch or linear size: rows are read tightly packed
    std::uint32_t const depth = in.u32();
    std::uint32_t const mipCount = in.u32();
    // This skips eleven reserved 32-bit words.
    in.skip(11 * 4);
    if (in.u32() != pixelFormatSize) in.fail("bad pixel format size");
    std::uint32_t const pfFlags = in.u32();
    std::uint32_t const fourCC = in.u32();
    Masks masks;
    masks.bits = in.u32();
    masks.r = in.u32();
    masks.g = in.u32();
    masks.b = in.u32();
    masks.a = in.u32();
    in.u32();  // caps: the level count and caps2 say what the file holds
    std::uint32_t const caps2 = in.u32();
    // This skips the three words after caps2.
    in.skip(3 * 4);

    Layout layout;
    layout.width = width;
    layout.height = height;
    checkDimensions("DDS", width, height);
    // A volume flag with a depth of 0 or 1 is read as an ordinary 2D texture.
    if ((caps2 & caps2Volume) && depth > 1) in.fail("volume textures are not supported");
    if (caps2 & caps2Cubemap) {
        if ((caps2 & caps2AllFaces) != caps2AllFaces) in.fail("a cube map without all six faces is not supported");
        layout.faces = 6;
    }

    if ((pfFlags & pfFourCC) && fourCC == dx10) {
        std::uint32_t const dxgi = in.u32();
        std::uint32_t const dimension = in.u32();
        std::uint32_t const misc = in.u32();
        std::uint32_t const arraySize = in.u32();
        in.u32();
        if (dimension != 3) in.fail("only 2D textures are supported in an extended header");
        if (arraySize != 1) in.fail("texture arrays are not supported");
        // With an extended header, the face count comes from its misc field and overrides what
        // caps2 set.
        layout.faces = (misc & 0x4) ? 6 : 1;
        for (DxgiFormat const & d : dxgiFormats)
            if (d.dxgi == dxgi) layout.format = d.format;
        if (layout.format == format::Unknown) in.fail("DXGI format " + std::to_string(dxgi) + " is not supported");
    } else if (pfFlags & pfFourCC) {
        layout.format = formatOfFourCC(in, fourCC);
    } else if (pfFlags & (pfRgb | pfLuminance | pfAlpha)) {
        // The alpha mask counts only when an alpha flag is set; otherwise a stray mask is cleared
        // before matching.
        if (!(pfFlags & (pfAlphaPixels | pfAlpha))) masks.a = 0;
        // For luminance, the r mask stands for luminance, as Masks defines. An alpha-only layout
        // clears all colour masks.
        if (pfFlags & pfLuminance) {
            masks.luminance = true;
            masks.g = masks.b = 0;
        } else if (!(pfFlags & pfRgb)) {
            masks.r = masks.g = masks.b = 0;
        }
        layout.format = formatOfMasks(masks);
        if (layout.format == format::Unknown) in.fail("pixel masks are not supported");
    } else {
        in.fail("pixel format is not supported");
    }
    // This check runs after the format is known, so it covers cube maps from both caps2 and the
    // extended header.
    if (layout.faces == 6 && width != height) in.fail("cube map faces are not square");

    // A mip count of 0 is read as 1, and counts beyond a full chain are clamped to fullMipCount.
    layout.levels = std::min(std::max(mipCount, 1u), fullMipCount(width, height));
    layout.dataOffset = in.position();

    std::uint64_t needed = 0;
    // Each level halves both sides but keeps them at least 1. For example, an 8x4 texture at level
    // 3 is 1x1, since 4 >> 3 = 0 is raised to 1.
    for (std::uint32_t i = 0; i < layout.levels; ++i)
        needed += levelSize(layout.format, std::max(1u, width >> i), std::max(1u, height >> i));
    needed *= layout.faces;
    // The sum is in 64 bits, so a huge level chain cannot wrap past this check.
    if (needed > in.remaining()) in.fail("data ends before the last level");
    return layout;
}

// Compressed formats and A16B16G16R16 are written as a four-character code equal to the format
// value. Other formats need masks from masksOf, and formats without masks cannot be saved.
bool pixelFormatOf(Format f, std::uint32_t & pfFlags, std::uint32_t & fourCC, Masks & masks) {
    if (isCompressed(f) || f == format::A16B16G16R16) {
        pfFlags = pfFourCC;
        fourCC = f;
        return true;
    }
    if (!masksOf(f, masks)) return false;
    if (masks.luminance)
        pfFlags = pfLuminance;
    else if (!masks.r && !masks.g && !masks.b)
        pfFlags = pfAlpha;
    else
        pfFlags = pfRgb;
    // The alpha-pixels flag is added to luminance and RGB layouts with an alpha mask. An
    // alpha-only layout keeps just its alpha flag.
    if (masks.a && pfFlags != pfAlpha) pfFlags |= pfAlphaPixels;
    return true;
}

class DdsCodec : public Codec {
public:
    FileFormat fileFormat() const override { return FileFormat::DDS; }
    char const * name() const override { return "DDS"; }

    bool recognises(std::uint8_t const * data, std::size_t size) const override {
        // Only the magic is tested; a header error surfaces later, from parse.
        return size >= 4 && loadU32(data) == magic;
    }

    ImageInfo readInfo(std::uint8_t const * data, std::size_t size) const override {
        Layout const layout = parse(data, size);
        ImageInfo info;
        info.width = layout.width;
        info.height = layout.height;
        info.mipLevels = layout.levels;
        info.format = layout.format;
        info.resourceType = layout.faces == 6 ? ResourceType::CubeTexture : ResourceType::Texture;
        info.fileFormat = FileFormat::DDS;
        return info;
    }

    // The size limit is not used, as each level's bytes are present in the file, which parse has
    // checked. Levels are stored face by face: every level of face 0, then every level of face 1,
    // and so on.
    Image read(std::uint8_t const * data, std::size_t size, SizeLimit) const override {
        Layout const layout = parse(data, size);
        Image image;
        image.format = layout.format;
        image.width = layout.width;
        image.height = layout.height;
        image.faces = layout.faces;
        image.levelCount = layout.levels;
        std::uint8_t const * p = data + layout.dataOffset;
        for (std::uint32_t face = 0; face < layout.faces; ++face) {
            for (std::uint32_t i = 0; i < layout.levels; ++i) {
                Level level = makeLevel(layout.format, std::max(1u, layout.width >> i), std::max(1u, layout.height >> i));
                std::copy(p, p + level.bytes.size(), level.bytes.begin());
                p += level.bytes.size();
                image.levels.push_back(std::move(level));
            }
        }
        return image;
    }

    // The header mirrors the fields parse reads. Level data is written in the order of
    // image.levels, which for a cube map must be face by face as read produces it.
    std::vector<std::uint8_t> write(Image const & image) const override {
        std::uint32_t pfFlags = 0, fourCC = 0;
        Masks masks;
        if (!pixelFormatOf(image.format, pfFlags, fourCC, masks))
            throw ImageError("DDS: pixel format " + std::to_string(image.format) + " cannot be saved");
        bool const compressed = isCompressed(image.format);
        bool const mipmapped = image.levelCount > 1;

        ByteWriter out;
        out.u32(magic);
        out.u32(headerSize);
        out.u32(flagCaps | flagHeight | flagWidth | flagPixelFormat | (compressed ? flagLinearSize : flagPitch) |
                (mipmapped ? flagMipCount : 0));
        out.u32(image.height);
        out.u32(image.width);
        // For compressed data this field holds the byte size of the top level; otherwise it holds
        // the top level's row pitch.
        out.u32(compressed ? static_cast<std::uint32_t>(levelSize(image.format, image.width, image.height))
                           : rowPitch(image.format, image.width));
        out.u32(0);
        out.u32(image.levelCount);
        out.zeros(11 * 4);
        out.u32(pixelFormatSize);
        out.u32(pfFlags);
        out.u32(fourCC);
        out.u32(compressed ? 0 : masks.bits);
        out.u32(masks.r);
        out.u32(masks.g);
        out.u32(masks.b);
        out.u32(masks.a);
        // The complex cap is set for mipmapped and cube images alike; the mipmap cap only when
        // there is more than one level.
        out.u32(capsTexture | (mipmapped || image.isCube() ? capsComplex : 0) | (mipmapped ? capsMipmap : 0));
        out.u32(image.isCube() ? caps2Cubemap | caps2AllFaces : 0);
        out.zeros(3 * 4);
        for (Level const & level : image.levels) {
            std::uint32_t const rowBytes = rowPitch(image.format, level.width);
            std::uint32_t const rows = rowCount(image.format, level.height);
            // Level rows are written packed to rowBytes and drop any pitch padding, so each
            // level's pitch must cover a full row and its bytes must cover every row.
            if (level.pitch < rowBytes || level.bytes.size() < static_cast<std::uint64_t>(level.pitch) * rows)
                throw ImageError("DDS: level data is smaller than its size");
            for (std::uint32_t y = 0; y < rows; ++y)
                out.append(level.bytes.data() + static_cast<std::size_t>(y) * level.pitch, rowBytes);
        }
        return std::move(out.bytes);
    }
};

}  // namespace

// A single static instance, created on first use and shared by every caller.
Codec const & ddsCodec() {
    static DdsCodec const codec;
    return codec;
}

}  // namespace image
}  // namespace d3dx9
}  // namespace platform
