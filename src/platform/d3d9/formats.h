#pragma once
// Memory layout of Direct3D formats.
#include <d3d9.h>

#include <vector>

namespace platform {
namespace d3d9 {

struct FormatInfo {
    bool known = false;
    UINT blockSize = 1;    // texels per block edge: 4 for the DXT formats
    UINT blockBytes = 0;   // bytes per texel, or per block
    UINT depthBits = 0;
    UINT stencilBits = 0;
};

FormatInfo formatInfo(D3DFORMAT format);
bool isDepthFormat(D3DFORMAT format);
bool isCompressedFormat(D3DFORMAT format);
// Bytes of one row of texels (of blocks for DXT), rounded up to whole DWORDs
// for the uncompressed formats; wide enough for any width.
UINT64 rowPitch(D3DFORMAT format, UINT width);
// Rows of texels (of blocks for DXT).
UINT rowCount(D3DFORMAT format, UINT height);
// What a surface of the multisample type keeps for each pixel in video
// memory: every sample (a non-maskable type has at least two).
UINT samplesPerPixel(D3DMULTISAMPLE_TYPE type);
// The colour in the layout of the format; false when the format has no
// colour layout the device can write.
bool packColor(D3DFORMAT format, D3DCOLOR color, std::vector<BYTE> & texel);
// A row of texels as opaque X8R8G8B8, each channel widened to eight bits;
// false (and nothing written) when the format has no colour layout the device reads.
bool unpackOpaqueRow(D3DFORMAT format, BYTE const * texels, UINT width, DWORD * out);
// The display format a back-buffer format is shown in (alpha dropped).
D3DFORMAT displayFormatOf(D3DFORMAT backBufferFormat);
// Size in bytes of one element of a vertex declaration.
UINT declTypeSize(BYTE type);
// The elements a flexible vertex format stands for, with the end marker.
std::vector<D3DVERTEXELEMENT9> elementsFromFvf(DWORD fvf);
// Vertices that primitives of a type use; 0 for an unknown type.
UINT verticesForPrimitives(D3DPRIMITIVETYPE type, UINT primitiveCount);

}  // namespace d3d9
}  // namespace platform
