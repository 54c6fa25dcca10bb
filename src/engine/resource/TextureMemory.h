#pragma once
// The estimated byte size of a texture's surfaces, counted for the texture
// statistics: every mip level's blocks times the bytes per block of the
// format (4 x 4 texel blocks for the compressed formats).
#include <d3d9.h>

// format is a Direct3D format code; one this estimate does not know counts
// as 0 bytes. Level i measures (width >> i) by (height >> i), at least one
// block each way.
unsigned estimateTextureMemory(DWORD format, UINT width, UINT height, DWORD levels);

// The same for a texture: its level count and the size and format of its
// first level. A null texture counts as 0 bytes.
unsigned estimateTextureMemory(IDirect3DTexture9 * texture);

// Texels along a block's edge and bytes per block; {0, 0} for a format the
// estimate does not know.
struct TextureBlockSize {
    UINT texels;
    UINT bytes;
};
TextureBlockSize textureBlockSize(DWORD format);
