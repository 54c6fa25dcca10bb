// BMP: palettised (1, 4 and 8 bits) and direct-colour (16, 24 and 32 bits,
// plain or with bit fields) bitmaps, bottom-up or top-down. Palettised
// images come out as X8R8G8B8, since textures carry no palette.
#include "d3dx9/image/codec.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace d3dx9 {
namespace image {

namespace {

// The file header before the info header is always this long. It is also the distance added to the
// header size to find the palette and the pixel data that follows.
std::uint32_t const fileHeaderSize = 14;
std::uint32_t const coreHeaderSize = 12;
std::uint32_t const infoHeaderSize = 40;
std::uint32_t const v4HeaderSize = 108;
// Values of the header's compression field. Parse refuses any other value.
std::uint32_t const plainRgb = 0, bitFields = 3, alphaBitFields = 6;

// The result of parse, shared by readInfo and read. paletteSize counts entries, not bytes.
// paletteEntryBytes is 3 for the 12-byte core header and 4 for every longer header.
struct Header {
    std::uint32_t dataOffset = 0;
    std::uint32_t headerSize = 0;
    std::uint32_t width = 0, height = 0;
    bool topDown = false;
    std::uint32_t bits = 0;
    std::uint32_t compression = plainRgb;
    std::uint32_t paletteSize = 0;  // entries
    std::size_t paletteOffset = 0;
    std::uint32_t paletteEntryBytes = 4;
    Format format = format::Unknown;
};

// Only these header sizes are accepted, from the 12-byte core header up to the 124-byte one; any
// other size makes parse fail.
bool knownHeaderSize(std::uint32_t size) {
    return size == coreHeaderSize || size == infoHeaderSize || size == 52 || size == 56 || size == 64 ||
           size == v4HeaderSize || size == 124;
}

// Every failure throws through ByteReader::fail, so a returned Header has known dimensions, a
// supported bit depth and compression, and a chosen output format. The reader is left just after
// the fields read, not at the palette or the pixel data.
Header parse(ByteReader & in) {
    Header h;
    // If the first byte is wrong, the second is not read; either way fail throws.
    if (in.u8() != 'B' || in.u8() != 'M') in.fail("not a BMP file");
    in.u32();  // file size: often wrong, the data offset and sizes are checked instead
    in.u32();
    h.dataOffset = in.u32();
    h.headerSize = in.u32();
    if (!knownHeaderSize(h.headerSize)) in.fail("unknown header size " + std::to_string(h.headerSize));

    std::int64_t width, height;
    Masks masks;
    // The core header has unsigned 16-bit sides and no compression field, so its images are never
    // top-down and always stay plainRgb.
    if (h.headerSize == coreHeaderSize) {
        width = in.u16();
        height = in.u16();
        in.u16();
        h.bits = in.u16();
        h.paletteEntryBytes = 3;
    } else {
        // The longer headers have signed 32-bit sides; a negative height marks rows stored top row
        // first.
        width = in.i32();
        height = in.i32();
        in.u16();  // planes
        h.bits = in.u16();
        h.compression = in.u32();
        in.skip(3 * 4);  // image size, resolution
        h.paletteSize = in.u32();
        in.u32();  // important colours
        if (h.compression == bitFields || h.compression == alphaBitFields) {
            // The masks sit inside the longer headers and follow the short one.
            masks.r = in.u32();
            masks.g = in.u32();
            masks.b = in.u32();
            if (h.compression == alphaBitFields || h.headerSize >= 56) masks.a = in.u32();
        }
    }
    // The sides are held in 64 bits, so negating the most negative 32-bit height cannot overflow;
    // checkDimensions then rejects the result if it is too large.
    if (height < 0) {
        h.topDown = true;
        height = -height;
    }
    if (width < 0) in.fail("negative width");
    checkDimensions("BMP", static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
    h.width = static_cast<std::uint32_t>(width);
    h.height = static_cast<std::uint32_t>(height);
    // The palette starts at the later of where reading stopped and the header's end. For example,
    // a 40-byte header with bit fields ends reading at 66, past 14 + 40 = 54. A 108-byte header
    // ends reading at 70 but its end is at 122.
    h.paletteOffset = std::max<std::size_t>(in.position(), fileHeaderSize + h.headerSize);

    bool const masked = h.compression == bitFields || h.compression == alphaBitFields;
    if (h.compression != plainRgb && !masked)
        in.fail("compression " + std::to_string(h.compression) + " is not supported");
    switch (h.bits) {
    case 1:
    case 4:
    case 8:
        if (masked) in.fail("bit fields on a palettised image");
        // A palette count of 0 or more than 2^bits means the full 2^bits entries. For example, an
        // 8-bit image with count 0 reads 256 entries.
        if (h.paletteSize == 0 || h.paletteSize > (1u << h.bits)) h.paletteSize = 1u << h.bits;
        h.format = format::X8R8G8B8;
        break;
    case 16:
    case 24:
    case 32:
        if (!masked) {
            // Plain 32-bit pixels are read as X8R8G8B8, so their fourth byte is not treated as
            // alpha.
            h.format = h.bits == 16 ? format::X1R5G5B5 : h.bits == 24 ? format::R8G8B8 : format::X8R8G8B8;
        } else {
            masks.bits = h.bits;
            h.format = formatOfMasks(masks);
            if (h.format == format::Unknown) in.fail("bit field masks are not supported");
        }
        // Direct-colour images carry no palette here, so read skips any palette the header counts.
        h.paletteSize = 0;
        break;
    default:
        in.fail(std::to_string(h.bits) + " bits per pixel are not supported");
    }
    return h;
}

// Rows are padded to a multiple of 4 bytes. For example, 3 pixels at 24 bits take 72 bits, so (72
// + 31) / 32 * 4 = 12 bytes. The product is formed in 64 bits so that width times bits cannot
// wrap.
std::uint32_t stride(Header const & h) { return static_cast<std::uint32_t>((static_cast<std::uint64_t>(h.width) * h.bits + 31) / 32 * 4); }

class BmpCodec : public Codec {
public:
    FileFormat fileFormat() const override { return FileFormat::BMP; }
    char const * name() const override { return "BMP"; }

    bool recognises(std::uint8_t const * data, std::size_t size) const override {
        return size >= 2 && data[0] == 'B' && data[1] == 'M';
    }

    // Only the headers are parsed; the palette and pixel data are not checked.
    ImageInfo readInfo(std::uint8_t const * data, std::size_t size) const override {
        ByteReader in(data, size, "BMP");
        Header const h = parse(in);
        ImageInfo info;
        info.width = h.width;
        info.height = h.height;
        info.format = h.format;
        info.fileFormat = FileFormat::BMP;
        return info;
    }

    // The size limit is not used, since a BMP holds every pixel it describes. Parse runs again, so
    // a malformed header fails here as it does in readInfo.
    Image read(std::uint8_t const * data, std::size_t size, SizeLimit) const override {
        ByteReader in(data, size, "BMP");
        Header const h = parse(in);

        std::vector<std::uint32_t> palette;
        if (h.paletteSize) {
            in.seek(h.paletteOffset);
            for (std::uint32_t i = 0; i < h.paletteSize; ++i) {
                std::uint8_t const * e = in.take(h.paletteEntryBytes);
                // Entries are stored blue, green, red, then an optional unused byte; each one
                // becomes an opaque ARGB value.
                palette.push_back(0xff000000u | (e[2] << 16) | (e[1] << 8) | e[0]);
            }
        }
        std::uint32_t const rowBytes = stride(h);
        in.seek(h.dataOffset);
        // The check is done in 64 bits before take, which gives this more specific message in
        // place of take's own.
        if (static_cast<std::uint64_t>(rowBytes) * h.height > in.remaining()) in.fail("data ends before the last row");
        std::uint8_t const * pixels = in.take(static_cast<std::size_t>(rowBytes) * h.height);

        Image image;
        image.format = h.format;
        image.width = h.width;
        image.height = h.height;
        Level level = makeLevel(h.format, h.width, h.height);
        for (std::uint32_t y = 0; y < h.height; ++y) {
            // Bottom-up files store the last row first, so output row y comes from file row height
            // - 1 - y.
            std::uint8_t const * from = pixels + static_cast<std::size_t>(h.topDown ? y : h.height - 1 - y) * rowBytes;
            std::uint8_t * to = level.bytes.data() + static_cast<std::size_t>(y) * level.pitch;
            if (h.bits >= 16) {
                // Direct-colour rows are copied byte for byte, since the formats chosen in parse
                // keep the file's own byte order.
                std::memcpy(to, from, level.pitch);
                continue;
            }
            for (std::uint32_t x = 0; x < h.width; ++x) {
                std::uint32_t const bit = x * h.bits;
                // Indices are packed from the high bits of each byte. For example, at 4 bits, x =
                // 3 gives bit 12, which is byte 1 shifted by 8 - 4 - 4 = 0, so the low nibble.
                std::uint32_t const index = (from[bit / 8] >> (8 - h.bits - bit % 8)) & ((1u << h.bits) - 1);
                // Indices past the palette's end become opaque black rather than reading outside
                // it.
                storeU32(to + 4 * x, index < palette.size() ? palette[index] : 0xff000000u);
            }
        }
        image.levels.push_back(std::move(level));
        return image;
    }

    // 24 bits without alpha; 32 bits with bit fields and an alpha mask with it.
    std::vector<std::uint8_t> write(Image const & image) const override {
        Level const & top = image.levels.at(0);
        std::vector<std::uint32_t> const pixels = firstPicture(image);
        bool const alpha = hasAlpha(image.format);
        // Images with alpha are written as 32 bits with bit fields and the 108-byte header. All
        // others are written as 24 bits with the 40-byte header and no palette.
        std::uint32_t const bits = alpha ? 32 : 24;
        std::uint32_t const headerSize = alpha ? v4HeaderSize : infoHeaderSize;
        std::uint32_t const rowBytes = (top.width * bits + 31) / 32 * 4;
        std::uint32_t const dataSize = rowBytes * top.height;

        ByteWriter out;
        out.u8('B');
        out.u8('M');
        out.u32(fileHeaderSize + headerSize + dataSize);
        out.u32(0);
        // The pixel data follows the header directly, since no palette is written.
        out.u32(fileHeaderSize + headerSize);
        out.u32(headerSize);
        out.u32(top.width);
        out.u32(top.height);  // bottom-up, as most readers expect
        out.u16(1);
        out.u16(bits);
        out.u32(alpha ? bitFields : plainRgb);
        out.u32(dataSize);
        out.u32(2835);  // 72 dpi
        out.u32(2835);
        out.u32(0);
        out.u32(0);
        // The V4 tail is four masks (16 bytes), the colour space tag (4 bytes), 36 bytes of
        // endpoints and 12 bytes of gamma. Added to 40, that gives 108 bytes.
        if (alpha) {
            out.u32(0x00ff0000);
            out.u32(0x0000ff00);
            out.u32(0x000000ff);
            out.u32(0xff000000);
            out.u32(makeFourCC('B', 'G', 'R', 's'));  // sRGB colour space
            out.zeros(36 + 12);
        }
        out.bytes.reserve(out.bytes.size() + dataSize);
        // Rows are written last first, matching the positive height written above.
        for (std::uint32_t y = top.height; y-- > 0;) {
            std::uint32_t const * row = pixels.data() + static_cast<std::size_t>(y) * top.width;
            for (std::uint32_t x = 0; x < top.width; ++x) {
                // Each pixel is written as blue, green, red and, with alpha, the alpha byte.
                out.u8(row[x]);
                out.u8(row[x] >> 8);
                out.u8(row[x] >> 16);
                if (alpha) out.u8(row[x] >> 24);
            }
            // This pads each row to its stride. For example, 3 pixels at 24 bits take 9 bytes, so
            // 12 - 9 = 3 zero bytes.
            out.zeros(rowBytes - top.width * bits / 8);
        }
        return std::move(out.bytes);
    }
};

}  // namespace

// A single static instance, created on first use and shared by every caller.
Codec const & bmpCodec() {
    static BmpCodec const codec;
    return codec;
}

}  // namespace image
}  // namespace d3dx9
}  // namespace platform
