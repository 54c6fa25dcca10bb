#pragma once
// Vertex layouts shared by the 2D and primitive renderers, each with its
// flexible vertex format.
#include <d3d9.h>

struct SVertexXyzDiffuse {
    float x, y, z;
    D3DCOLOR diffuse;

    static DWORD const FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;
};

struct SVertexXyzDiffuseTex1 {
    float x, y, z;
    D3DCOLOR diffuse;
    float u, v;

    static DWORD const FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
};

// A pre-transformed vertex: x and y in pixels.
struct SVertexXyzRhwDiffuseTex1 {
    float x, y, z;
    float rhw;
    D3DCOLOR diffuse;
    float u, v;

    static DWORD const FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
};
