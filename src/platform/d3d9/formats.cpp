/*
 * Describes how Direct3D 9 formats lie in memory and converts data between layouts. formatInfo's
 * table of block edge, bytes per texel or block, and depth and stencil bits drives the depth,
 * compressed, pitch and row-count queries. packColor writes a D3DCOLOR as one texel of a format,
 * and unpackOpaqueRow reads a row of texels back as opaque X8R8G8B8. elementsFromFvf turns a
 * flexible vertex format into packed stream-0 declaration elements sized by declTypeSize.
 * verticesForPrimitives counts the vertices a draw reads. None of the functions keep state, so
 * they can be called in any order.
 */
#include "d3d9/formats.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace d3d9 {

// Unlisted formats come back with known false and blockBytes 0, which makes rowPitch return 0 for
// them; blockSize stays 1 except in the DXT cases.
FormatInfo formatInfo(D3DFORMAT format) {
    FormatInfo info;
    info.known = true;
    switch (format) {
    case D3DFMT_R3G3B2: case D3DFMT_A8: case D3DFMT_P8: case D3DFMT_L8: case D3DFMT_A4L4:
        info.blockBytes = 1;
        break;
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2: case D3DFMT_X4R4G4B4: case D3DFMT_A8P8: case D3DFMT_A8L8: case D3DFMT_V8U8:
    case D3DFMT_L6V5U5: case D3DFMT_L16: case D3DFMT_R16F: case D3DFMT_INDEX16: case D3DFMT_CxV8U8:
    case D3DFMT_UYVY: case D3DFMT_YUY2: case D3DFMT_R8G8_B8G8: case D3DFMT_G8R8_G8B8:
        info.blockBytes = 2;
        break;
    case D3DFMT_R8G8B8:
        info.blockBytes = 3;
        break;
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_A2B10G10R10: case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8: case D3DFMT_G16R16: case D3DFMT_A2R10G10B10: case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8: case D3DFMT_V16U16: case D3DFMT_A2W10V10U10: case D3DFMT_G16R16F:
    case D3DFMT_R32F: case D3DFMT_INDEX32: case D3DFMT_MULTI2_ARGB8:
        info.blockBytes = 4;
        break;
    case D3DFMT_A16B16G16R16: case D3DFMT_Q16W16V16U16: case D3DFMT_A16B16G16R16F: case D3DFMT_G32R32F:
        info.blockBytes = 8;
        break;
    case D3DFMT_A32B32G32R32F:
        info.blockBytes = 16;
        break;
    // For DXT, blockBytes counts one 4x4 block rather than one texel.
    case D3DFMT_DXT1:
        info.blockSize = 4;
        info.blockBytes = 8;
        break;
    case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5:
        info.blockSize = 4;
        info.blockBytes = 16;
        break;
    case D3DFMT_D16_LOCKABLE: case D3DFMT_D16:
        info.blockBytes = 2;
        info.depthBits = 16;
        break;
    case D3DFMT_D15S1:
        info.blockBytes = 2;
        info.depthBits = 15;
        info.stencilBits = 1;
        break;
    case D3DFMT_D32:
        info.blockBytes = 4;
        info.depthBits = 32;
        break;
    case D3DFMT_D32F_LOCKABLE:
        info.blockBytes = 4;
        info.depthBits = 32;
        break;
    case D3DFMT_D24S8: case D3DFMT_D24FS8:
        info.blockBytes = 4;
        info.depthBits = 24;
        info.stencilBits = 8;
        break;
    case D3DFMT_D24X8:
        info.blockBytes = 4;
        info.depthBits = 24;
        break;
    case D3DFMT_D24X4S4:
        info.blockBytes = 4;
        info.depthBits = 24;
        info.stencilBits = 4;
        break;
    default:
        info.known = false;
        break;
    }
    return info;
}

// Only the depth cases set depthBits, so unknown formats count as not depth.
bool isDepthFormat(D3DFORMAT format) { return formatInfo(format).depthBits > 0; }

bool isCompressedFormat(D3DFORMAT format) { return formatInfo(format).blockSize > 1; }

UINT64 rowPitch(D3DFORMAT format, UINT width) {
    FormatInfo info = formatInfo(format);
    // Compressed widths count blocks, with at least one: width 5 in DXT5 is (5+3)/4 = 2 blocks of
    // 16, giving 32 bytes, and width 0 still gives 16.
    if (info.blockSize > 1) return std::max<UINT64>(1, (static_cast<UINT64>(width) + 3) / 4) * info.blockBytes;
    // Uncompressed rows round up to whole DWORDs: width 5 in R8G8B8 is 15 bytes, padded to 16. The
    // 64-bit product cannot overflow for any UINT width.
    return (static_cast<UINT64>(width) * info.blockBytes + 3) & ~UINT64(3);
}

UINT rowCount(D3DFORMAT format, UINT height) {
    // Compressed heights count block rows: height 6 gives (6+3)/4 = 2, and 0 gives 1.
    return isCompressedFormat(format) ? std::max(1u, (height + 3) / 4) : height;
}

UINT samplesPerPixel(D3DMULTISAMPLE_TYPE type) {
    if (type == D3DMULTISAMPLE_NONE) return 1;
    if (type == D3DMULTISAMPLE_NONMASKABLE) return 2;
    // For the numbered types the enum value is the sample count, capped here at 16.
    return std::min<UINT>(type, D3DMULTISAMPLE_16_SAMPLES);
}

namespace {
// Rescales an 8-bit channel to `bits` bits, rounding to nearest: 200 at 5 bits is (200*31+127)/255
// = 6327/255 = 24.
DWORD channel(D3DCOLOR color, int shift, int bits) {
    DWORD value = (color >> shift) & 0xff;
    return (value * ((1u << bits) - 1) + 127) / 255;
}
template <class T>
void put(std::vector<BYTE> & texel, T value) {
    // The vector is resized to exactly sizeof(T), so whatever it held before is replaced by the
    // value's bytes in host order.
    texel.resize(sizeof(T));
    std::memcpy(texel.data(), &value, sizeof(T));
}
}  // namespace

bool packColor(D3DFORMAT format, D3DCOLOR color, std::vector<BYTE> & texel) {
    // Splits the ARGB D3DCOLOR into its channels for the formats that reorder them.
    DWORD a8 = color >> 24, r8 = (color >> 16) & 0xff, g8 = (color >> 8) & 0xff, b8 = color & 0xff;
    switch (format) {
    case D3DFMT_A8R8G8B8: put<DWORD>(texel, color); return true;
    case D3DFMT_X8R8G8B8: put<DWORD>(texel, color | 0xff000000u); return true;
    case D3DFMT_A8B8G8R8: put<DWORD>(texel, (a8 << 24) | (b8 << 16) | (g8 << 8) | r8); return true;
    case D3DFMT_X8B8G8R8: put<DWORD>(texel, 0xff000000u | (b8 << 16) | (g8 << 8) | r8); return true;
    case D3DFMT_R8G8B8:
        // Stored as blue, green, red, the order unpackOpaqueRow reads back from t[0], t[1], t[2].
        texel = {static_cast<BYTE>(b8), static_cast<BYTE>(g8), static_cast<BYTE>(r8)};
        return true;
    case D3DFMT_R5G6B5:
        put<WORD>(texel, static_cast<WORD>((channel(color, 16, 5) << 11) | (channel(color, 8, 6) << 5) |
                                           channel(color, 0, 5)));
        return true;
    case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: {
        // A1R5G5B5's single alpha bit is set for alpha of 128 or more; X1R5G5B5 always sets it.
        DWORD a = format == D3DFMT_X1R5G5B5 ? 1 : (a8 >= 128 ? 1 : 0);
        put<WORD>(texel, static_cast<WORD>((a << 15) | (channel(color, 16, 5) << 10) | (channel(color, 8, 5) << 5) |
                                           channel(color, 0, 5)));
        return true;
    }
    case D3DFMT_A4R4G4B4: case D3DFMT_X4R4G4B4: {
        // X4R4G4B4 fills its unused nibble with 15; A4R4G4B4 rounds alpha to four bits.
        DWORD a = format == D3DFMT_X4R4G4B4 ? 15 : channel(color, 24, 4);
        put<WORD>(texel, static_cast<WORD>((a << 12) | (channel(color, 16, 4) << 8) | (channel(color, 8, 4) << 4) |
                                           channel(color, 0, 4)));
        return true;
    }
    case D3DFMT_A2R10G10B10:
        // Alpha keeps two bits: 255 becomes (255*3+127)/255 = 3.
        put<DWORD>(texel, (channel(color, 24, 2) << 30) | (channel(color, 16, 10) << 20) |
                              (channel(color, 8, 10) << 10) | channel(color, 0, 10));
        return true;
    case D3DFMT_A2B10G10R10:
        // Like A2R10G10B10 with red and blue swapped: red, taken from shift 16, goes to the low
        // ten bits.
        put<DWORD>(texel, (channel(color, 24, 2) << 30) | (channel(color, 0, 10) << 20) |
                              (channel(color, 8, 10) << 10) | channel(color, 16, 10));
        return true;
    case D3DFMT_A8: texel = {static_cast<BYTE>(a8)}; return true;
    // Luminance is taken from red alone; green and blue are dropped.
    case D3DFMT_L8: texel = {static_cast<BYTE>(r8)}; return true;
    // Only red is kept, scaled to 0..1.
    case D3DFMT_R32F: put<float>(texel, r8 / 255.0f); return true;
    case D3DFMT_A32B32G32R32F: {
        // Four floats in memory order red, green, blue, alpha, each scaled to 0..1.
        float rgba[4] = {r8 / 255.0f, g8 / 255.0f, b8 / 255.0f, a8 / 255.0f};
        texel.resize(sizeof(rgba));
        std::memcpy(texel.data(), rgba, sizeof(rgba));
        return true;
    }
    default:
        // Depth, compressed and other unlisted formats leave texel untouched.
        return false;
    }
}

namespace {
// A channel of `bits` bits at `shift`, widened to eight bits with rounding.
DWORD widened(DWORD texel, int shift, int bits) {
    // Reverses channel's rounding: 24 at 5 bits becomes (24*255+15)/31 = 197, so 200 packed and
    // unpacked comes back as 197.
    DWORD max = (1u << bits) - 1;
    return (((texel >> shift) & max) * 255 + max / 2) / max;
}
template <class T>
T texelAt(BYTE const * texels, UINT x) {
    T value;
    // Copying rather than casting lets texels sit at any alignment.
    std::memcpy(&value, texels + static_cast<size_t>(x) * sizeof(T), sizeof(T));
    return value;
}
// Packed texels whose red, green and blue lie at the given shifts and widths.
template <class T>
void widenRow(BYTE const * texels, UINT width, DWORD * out, int r, int g, int b, int bits, int greenBits) {
    for (UINT x = 0; x < width; ++x) {
        DWORD t = texelAt<T>(texels, x);
        // Alpha is never read, so every output is opaque. Green has its own width so that R5G6B5
        // can share this routine.
        out[x] = 0xFF000000u | (widened(t, r, bits) << 16) | (widened(t, g, greenBits) << 8) | widened(t, b, bits);
    }
}
}  // namespace

bool unpackOpaqueRow(D3DFORMAT format, BYTE const * texels, UINT width, DWORD * out) {
    switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8:
        // out must hold width DWORDs and must not overlap texels, because memcpy is used. The
        // alpha byte is then forced to 0xFF.
        std::memcpy(out, texels, static_cast<size_t>(width) * 4);
        for (UINT x = 0; x < width; ++x) out[x] |= 0xFF000000u;
        return true;
    case D3DFMT_A8B8G8R8: case D3DFMT_X8B8G8R8:
        for (UINT x = 0; x < width; ++x) {
            DWORD t = texelAt<DWORD>(texels, x);
            // Swaps bytes 0 and 2, turning ABGR into ARGB.
            out[x] = 0xFF000000u | ((t & 0xFF) << 16) | (t & 0xFF00) | ((t >> 16) & 0xFF);
        }
        return true;
    case D3DFMT_R8G8B8:
        for (UINT x = 0; x < width; ++x) {
            BYTE const * t = texels + static_cast<size_t>(x) * 3;
            out[x] = 0xFF000000u | (DWORD(t[2]) << 16) | (DWORD(t[1]) << 8) | t[0];
        }
        return true;
    // The arguments are the red, green and blue shifts, then the red and blue width and the green
    // width: R5G6B5 has red at 11, green (6 bits) at 5 and blue at 0.
    case D3DFMT_R5G6B5: widenRow<WORD>(texels, width, out, 11, 5, 0, 5, 6); return true;
    case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: widenRow<WORD>(texels, width, out, 10, 5, 0, 5, 5); return true;
    case D3DFMT_X4R4G4B4: case D3DFMT_A4R4G4B4: widenRow<WORD>(texels, width, out, 8, 4, 0, 4, 4); return true;
    case D3DFMT_A2R10G10B10: widenRow<DWORD>(texels, width, out, 20, 10, 0, 10, 10); return true;
    // Red sits in the low bits here, so its shift is 0 and blue's is 20.
    case D3DFMT_A2B10G10R10: widenRow<DWORD>(texels, width, out, 0, 10, 20, 10, 10); return true;
    // For these formats nothing is written to out.
    default: return false;
    }
}

// Only the three alpha back-buffer formats change; every other format, including unknown ones,
// comes back unchanged.
D3DFORMAT displayFormatOf(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8: return D3DFMT_X8R8G8B8;
    case D3DFMT_A1R5G5B5: return D3DFMT_X1R5G5B5;
    case D3DFMT_A4R4G4B4: return D3DFMT_X4R4G4B4;
    default: return format;
    }
}

UINT declTypeSize(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    case D3DDECLTYPE_D3DCOLOR: case D3DDECLTYPE_UBYTE4: case D3DDECLTYPE_SHORT2: case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2N: case D3DDECLTYPE_USHORT2N: case D3DDECLTYPE_UDEC3: case D3DDECLTYPE_DEC3N:
    case D3DDECLTYPE_FLOAT16_2:
        return 4;
    case D3DDECLTYPE_SHORT4: case D3DDECLTYPE_SHORT4N: case D3DDECLTYPE_USHORT4N: case D3DDECLTYPE_FLOAT16_4:
        return 8;
    default:
        // Unknown types, such as the end marker's D3DDECLTYPE_UNUSED, have size 0 and so add no
        // offset.
        return 0;
    }
}

std::vector<D3DVERTEXELEMENT9> elementsFromFvf(DWORD fvf) {
    std::vector<D3DVERTEXELEMENT9> elements;
    WORD offset = 0;
    // Each element goes on stream 0 at the running offset, which then advances by its size, so
    // elements are packed in the order they are added.
    auto add = [&](BYTE type, BYTE usage, BYTE usageIndex) {
        elements.push_back({0, offset, type, D3DDECLMETHOD_DEFAULT, usage, usageIndex});
        offset = static_cast<WORD>(offset + declTypeSize(type));
    };
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    int betas = 0;
    switch (position) {
    case D3DFVF_XYZ: add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0); break;
    case D3DFVF_XYZRHW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0); break;
    case D3DFVF_XYZW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0); break;
    case D3DFVF_XYZB1: case D3DFVF_XYZB2: case D3DFVF_XYZB3: case D3DFVF_XYZB4: case D3DFVF_XYZB5:
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        // XYZRHW is 4 and XYZB1..XYZB5 are 6..14 in steps of 2, so this gives 1 to 5 betas.
        betas = static_cast<int>((position - D3DFVF_XYZRHW) / 2);   // XYZB1 (6) holds one beta
        break;
    default: break;
    }
    if (betas > 0) {
        // With either LASTBETA flag, the last beta holds blend indices instead of a weight,
        // leaving one fewer weight.
        bool lastIsIndices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
        int weights = lastIsIndices ? betas - 1 : betas;
        // This table is indexed by a weight count from 1 to 4; entry 0 is never read because the
        // weights > 0 check guards it.
        static const BYTE weightTypes[] = {D3DDECLTYPE_FLOAT1, D3DDECLTYPE_FLOAT1, D3DDECLTYPE_FLOAT2,
                                           D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4};
        if (weights > 4) {
            // Five plain weights have no declaration type; keep the bytes as floats.
            add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BLENDWEIGHT, 0);
            add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_BLENDWEIGHT, 1);
        } else if (weights > 0) {
            add(weightTypes[weights], D3DDECLUSAGE_BLENDWEIGHT, 0);
        }
        if (lastIsIndices) {
            // UBYTE4 is chosen when its flag is set; otherwise D3DCOLOR is used.
            add((fvf & D3DFVF_LASTBETA_UBYTE4) ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR,
                D3DDECLUSAGE_BLENDINDICES, 0);
        }
    }
    // The order is normal, point size, diffuse, specular, then texture sets, so offsets follow it:
    // XYZ|DIFFUSE|TEX1 puts position at 0, colour at 12 and texcoord 0 at 16.
    if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    DWORD texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // At most eight sets are read, because their two-bit sizes fill bits 16 to 31.
    for (DWORD i = 0; i < texCount && i < 8; ++i) {
        DWORD size = (fvf >> (16 + 2 * i)) & 3;
        // Size code 0 (TEXTUREFORMAT2) and any code not listed here mean two floats.
        BYTE type = size == D3DFVF_TEXTUREFORMAT1   ? D3DDECLTYPE_FLOAT1
                    : size == D3DFVF_TEXTUREFORMAT3 ? D3DDECLTYPE_FLOAT3
                    : size == D3DFVF_TEXTUREFORMAT4 ? D3DDECLTYPE_FLOAT4
                                                    : D3DDECLTYPE_FLOAT2;
        add(type, D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(i));
    }
    // The list always ends with the marker; a caller that wants only the real elements must drop
    // the last entry.
    elements.push_back(D3DVERTEXELEMENT9 D3DDECL_END());
    return elements;
}

// Strips and fans add one vertex per primitive after the first: 10 triangles use 12 vertices as a
// strip and 30 as a list. An unknown type gives 0.
UINT verticesForPrimitives(D3DPRIMITIVETYPE type, UINT count) {
    switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return count * 2;
    case D3DPT_LINESTRIP: return count + 1;
    case D3DPT_TRIANGLELIST: return count * 3;
    case D3DPT_TRIANGLESTRIP: case D3DPT_TRIANGLEFAN: return count + 2;
    default: return 0;
    }
}

}  // namespace d3d9
}  // namespace platform
