#pragma once
// Image files for the D3DX texture loaders and savers, independent of the
// device: a neutral image model (format, size, faces, mip levels), readers
// and writers for DDS, TGA, BMP, PNG and JPG, format conversion through
// A8R8G8B8, DXT decompression, mip generation and resizing.
//
// Every reader meets bad input with ImageError; dimensions are bounded and
// sizes are checked against the data before anything is allocated.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace d3dx9 {
namespace image {

class ImageError : public std::runtime_error {
public:
    explicit ImageError(std::string const & message) : std::runtime_error(message) {}
};

// Pixel formats carry the numeric values of D3DFORMAT.
typedef std::uint32_t Format;

constexpr Format makeFourCC(char a, char b, char c, char d) {
    return static_cast<Format>(static_cast<unsigned char>(a)) |
           (static_cast<Format>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<Format>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<Format>(static_cast<unsigned char>(d)) << 24);
}

namespace format {
constexpr Format Unknown = 0;
constexpr Format R8G8B8 = 20;
constexpr Format A8R8G8B8 = 21;
constexpr Format X8R8G8B8 = 22;
constexpr Format R5G6B5 = 23;
constexpr Format X1R5G5B5 = 24;
constexpr Format A1R5G5B5 = 25;
constexpr Format A4R4G4B4 = 26;
constexpr Format R3G3B2 = 27;
constexpr Format A8 = 28;
constexpr Format A8R3G3B2 = 29;
constexpr Format X4R4G4B4 = 30;
constexpr Format A2B10G10R10 = 31;
constexpr Format A8B8G8R8 = 32;
constexpr Format X8B8G8R8 = 33;
constexpr Format G16R16 = 34;
constexpr Format A2R10G10B10 = 35;
constexpr Format A16B16G16R16 = 36;
constexpr Format P8 = 41;
constexpr Format L8 = 50;
constexpr Format A8L8 = 51;
constexpr Format A4L4 = 52;
constexpr Format L16 = 81;
constexpr Format DXT1 = makeFourCC('D', 'X', 'T', '1');
constexpr Format DXT2 = makeFourCC('D', 'X', 'T', '2');
constexpr Format DXT3 = makeFourCC('D', 'X', 'T', '3');
constexpr Format DXT4 = makeFourCC('D', 'X', 'T', '4');
constexpr Format DXT5 = makeFourCC('D', 'X', 'T', '5');
}  // namespace format

// D3DXIMAGE_FILEFORMAT values.
enum class FileFormat : std::uint32_t { BMP = 0, JPG = 1, TGA = 2, PNG = 3, DDS = 4, PPM = 5, DIB = 6, HDR = 7, PFM = 8 };

// D3DRESOURCETYPE values of the resources an image file can describe.
enum class ResourceType : std::uint32_t { Texture = 3, VolumeTexture = 4, CubeTexture = 5 };

// Largest width or height any reader accepts.
constexpr std::uint32_t maxDimension = 16384;

// The largest picture a caller takes, side by side.
struct SizeLimit {
    std::uint32_t width = maxDimension;
    std::uint32_t height = maxDimension;
};

// What D3DXIMAGE_INFO reports.
struct ImageInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 1;
    std::uint32_t mipLevels = 1;
    Format format = format::Unknown;
    ResourceType resourceType = ResourceType::Texture;
    FileFormat fileFormat = FileFormat::BMP;
};

// One mip level of one face. Rows run top to bottom; for DXT formats a row
// is a row of 4x4 blocks.
struct Level {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pitch = 0;
    std::vector<std::uint8_t> bytes;  // pitch * rowCount(format, height)
};

struct Image {
    Format format = format::Unknown;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t faces = 1;       // 6 for a cube map: +X, -X, +Y, -Y, +Z, -Z
    std::uint32_t levelCount = 1;  // mip levels of each face
    std::vector<Level> levels;     // face-major: levels[face * levelCount + level]

    bool isCube() const { return faces == 6; }
    Level & level(std::uint32_t face, std::uint32_t index) { return levels[face * levelCount + index]; }
    Level const & level(std::uint32_t face, std::uint32_t index) const { return levels[face * levelCount + index]; }
};

// --- formats ---------------------------------------------------------------

bool isCompressed(Format f);
// Formats that convert to and from A8R8G8B8 (every known format but P8).
bool isConvertible(Format f);
// Bits per pixel of an uncompressed format; 0 for compressed and unknown ones.
std::uint32_t bitsPerPixel(Format f);
bool hasAlpha(Format f);
// Bytes of one row (one block row for DXT) and the number of rows.
std::uint32_t rowPitch(Format f, std::uint32_t width);
std::uint32_t rowCount(Format f, std::uint32_t height);
std::uint64_t levelSize(Format f, std::uint32_t width, std::uint32_t height);
// A zero-filled level of the given size.
Level makeLevel(Format f, std::uint32_t width, std::uint32_t height);
// Length of a full mip chain down to 1x1.
std::uint32_t fullMipCount(std::uint32_t width, std::uint32_t height);

// --- files -----------------------------------------------------------------

// The file format told by the content; ImageError when no reader knows it.
FileFormat detectFormat(std::uint8_t const * data, std::size_t size);
// Reads only as much as the description needs.
ImageInfo readImageInfo(std::uint8_t const * data, std::size_t size);
// A JPG picture larger than the limit is refused before it is decoded: its
// arithmetic-coded data can stand for any size in a few bytes. The other
// formats hold data in proportion to their pixels and are read whole.
Image readImage(std::uint8_t const * data, std::size_t size, SizeLimit limit = SizeLimit());
// DDS keeps every face and level; the other formats hold one picture, level
// 0 of face 0, converted to what the file format stores.
std::vector<std::uint8_t> writeImage(Image const & image, FileFormat fileFormat);

// --- pixels ----------------------------------------------------------------

// Pixels of a level as A8R8G8B8 values, row after row (width * height).
// DXT levels are decompressed; fromArgb compresses them.
std::vector<std::uint32_t> toArgb(Format f, Level const & level);
Level fromArgb(Format f, std::uint32_t const * pixels, std::uint32_t width, std::uint32_t height);
// Every level of every face in another format.
Image convert(Image const & image, Format to);

// The resampling filters, with D3DX_FILTER values.
enum class Filter : std::uint32_t { None = 1, Point = 2, Linear = 3, Triangle = 4, Box = 5 };

// Resizes A8R8G8B8 pixels. None copies into the top-left corner (the rest is
// zero) and crops; Point takes the nearest texel; Linear, Triangle and Box
// average the source texels each target texel covers.
std::vector<std::uint32_t> resize(std::uint32_t const * pixels, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t newWidth, std::uint32_t newHeight, Filter filter);
// Halves A8R8G8B8 pixels with a 2x2 box; a side of 1 stays 1.
std::vector<std::uint32_t> halve(std::uint32_t const * pixels, std::uint32_t width, std::uint32_t height);
// Rebuilds levels 1.. of every face from level 0 with a box filter, to
// levelCount levels (0: the full chain).
void generateMips(Image & image, std::uint32_t levelCount);

}  // namespace image
}  // namespace d3dx9
}  // namespace platform
