/*
 * Estimates texture memory by mapping a format to its block edge and block size, then summing the
 * blocks of every mip level. Uncompressed formats use one-texel blocks, the DXT formats 4 by 4
 * blocks.
 */
#include "engine/resource/TextureMemory.h"

namespace {

// A level smaller than one block still takes a whole block.
UINT atLeastOne(UINT v) { return v > 1 ? v : 1; }

}  // namespace

TextureBlockSize textureBlockSize(DWORD format) {
    switch (format) {
    case D3DFMT_R8G8B8:
        return {1, 3};
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_A2B10G10R10: case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8: case D3DFMT_G16R16: case D3DFMT_A2R10G10B10: case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8: case D3DFMT_V16U16: case D3DFMT_A2W10V10U10:
        return {1, 4};
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2: case D3DFMT_X4R4G4B4: case D3DFMT_A8P8: case D3DFMT_A8L8: case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
        return {1, 2};
    case D3DFMT_R3G3B2: case D3DFMT_A8: case D3DFMT_P8: case D3DFMT_L8: case D3DFMT_A4L4:
        return {1, 1};
    case D3DFMT_A16B16G16R16:
        return {1, 8};
    case D3DFMT_DXT1:
        return {4, 8};
    case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5:
        return {4, 16};
    default:
        // Any format not listed estimates to 0 bytes.
        return {0, 0};
    }
}

unsigned estimateTextureMemory(DWORD format, UINT width, UINT height, DWORD levels) {
    TextureBlockSize const block = textureBlockSize(format);
    if (block.bytes == 0 || levels == 0) return 0;
    unsigned total = 0;
    for (DWORD level = 0; level < levels; ++level) {
        // Shifting a 32-bit value by 32 or more is undefined, so deeper levels count as width 0,
        // then one block. DXT1 8 by 8 with 4 levels: 2 by 2 blocks of 8 bytes give 32, then 8, 8
        // and 8, 56 in all.
        UINT const w = level < 32 ? (width >> level) / block.texels : 0;
        UINT const h = level < 32 ? (height >> level) / block.texels : 0;
        total += atLeastOne(w) * atLeastOne(h) * block.bytes;
    }
    return total;
}

unsigned estimateTextureMemory(IDirect3DTexture9 * texture) {
    if (texture == nullptr) return 0;
    D3DSURFACE_DESC desc;
    // A texture whose first level cannot be described counts as 0 bytes.
    if (FAILED(texture->GetLevelDesc(0, &desc))) return 0;
    return estimateTextureMemory(desc.Format, desc.Width, desc.Height, texture->GetLevelCount());
}
