#include "engine/resource/TextureMemory.h"

namespace {

// Direct3D format codes (stored as such in texture files).
constexpr DWORD fourCC(char a, char b, char c, char d) {
    return static_cast<DWORD>(static_cast<unsigned char>(a)) | (static_cast<DWORD>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<DWORD>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<DWORD>(static_cast<unsigned char>(d)) << 24);
}

struct BlockSize {
    UINT texels;  // edge of a block
    UINT bytes;   // per block
};

BlockSize blockSizeOf(DWORD format) {
    switch (format) {
    case 20:  // R8G8B8
        return {1, 3};
    case 21: case 22: case 31: case 32: case 33: case 34: case 35:  // A8R8G8B8 ... A2R10G10B10
    case 62: case 63: case 64: case 67:                             // X8L8V8U8, Q8W8V8U8, V16U16, A2W10V10U10
        return {1, 4};
    case 23: case 24: case 25: case 26: case 29: case 30:  // R5G6B5 ... X4R4G4B4
    case 40: case 51: case 60: case 61:                    // A8P8, A8L8, V8U8, L6V5U5
        return {1, 2};
    case 27: case 28: case 41: case 50: case 52:  // R3G3B2, A8, P8, L8, A4L4
        return {1, 1};
    case 36:  // A16B16G16R16
        return {1, 8};
    default:
        break;
    }
    if (format == fourCC('D', 'X', 'T', '1')) return {4, 8};
    if (format == fourCC('D', 'X', 'T', '2') || format == fourCC('D', 'X', 'T', '3') ||
        format == fourCC('D', 'X', 'T', '4') || format == fourCC('D', 'X', 'T', '5'))
        return {4, 16};
    return {0, 0};
}

UINT atLeastOne(UINT v) { return v > 1 ? v : 1; }

}  // namespace

unsigned estimateTextureMemory(DWORD format, UINT width, UINT height, DWORD levels) {
    BlockSize const block = blockSizeOf(format);
    if (block.bytes == 0 || levels == 0) return 0;
    unsigned total = 0;
    for (DWORD level = 0; level < levels; ++level) {
        UINT const w = level < 32 ? (width >> level) / block.texels : 0;
        UINT const h = level < 32 ? (height >> level) / block.texels : 0;
        total += atLeastOne(w) * atLeastOne(h) * block.bytes;
    }
    return total;
}
