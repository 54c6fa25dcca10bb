#pragma once
// D3DX core objects: the byte buffer that D3DX calls hand back (compiler
// messages, adjacency, materials).
#include "d3d9.h"

extern const IID IID_ID3DXBuffer;

struct ID3DXBuffer : public IUnknown {
    virtual LPVOID GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;

protected:
    ~ID3DXBuffer() = default;
};
typedef ID3DXBuffer * LPD3DXBUFFER;

// A zero-filled buffer of numBytes bytes.
HRESULT WINAPI D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER * buffer);
