#pragma once
// The estimated byte size of a texture's surfaces, counted for the texture
// statistics: every mip level's blocks times the bytes per block of the
// format (4 x 4 texel blocks for the compressed formats).
#include <windows.h>

// format is a Direct3D format code; one this estimate does not know counts
// as 0 bytes. Level i measures (width >> i) by (height >> i), at least one
// block each way.
unsigned estimateTextureMemory(DWORD format, UINT width, UINT height, DWORD levels);
