#pragma once
// D3DX shader helpers: parameter handles and descriptions, macros for the
// effect preprocessor, and the shader profile a device supports.
#include "d3dx9core.h"

// A parameter, technique, pass or annotation: either a handle an effect
// gave out, or the object's name as a string.
typedef LPCSTR D3DXHANDLE;
typedef D3DXHANDLE * LPD3DXHANDLE;

// A preprocessor definition; an array of them ends with a null Name.
struct D3DXMACRO {
    LPCSTR Name;
    LPCSTR Definition;
};
typedef D3DXMACRO * LPD3DXMACRO;

// Include handlers are not supported: #include is resolved against the
// directory of the including file.
struct ID3DXInclude;
typedef ID3DXInclude * LPD3DXINCLUDE;

// Compile flags the engine passes.
#define D3DXSHADER_PARTIALPRECISION (1 << 5)

enum D3DXPARAMETER_CLASS : DWORD {
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5
};

enum D3DXPARAMETER_TYPE : DWORD {
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
    D3DXPT_STRING = 4,
    D3DXPT_TEXTURE = 5,
    D3DXPT_TEXTURE1D = 6,
    D3DXPT_TEXTURE2D = 7,
    D3DXPT_TEXTURE3D = 8,
    D3DXPT_TEXTURECUBE = 9,
    D3DXPT_SAMPLER = 10,
    D3DXPT_SAMPLER1D = 11,
    D3DXPT_SAMPLER2D = 12,
    D3DXPT_SAMPLER3D = 13,
    D3DXPT_SAMPLERCUBE = 14,
    D3DXPT_PIXELSHADER = 15,
    D3DXPT_VERTEXSHADER = 16
};

// The highest pixel shader profile of the device ("ps_1_1" .. "ps_3_0",
// "ps_2_a", "ps_2_b"); null when it has no pixel shaders.
LPCSTR WINAPI D3DXGetPixelShaderProfile(LPDIRECT3DDEVICE9 device);
