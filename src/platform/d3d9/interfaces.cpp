// Interface identifiers. Only their distinctness matters to the layer.
#include <d3d9.h>

// The identifier COM gives IUnknown, defined here beside the layer's own.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Each use puts n in the first field and the last byte over a shared base, so distinct n of at
// most 255 give distinct identifiers.
#define PLATFORM_D3D9_IID(name, n) \
    const IID name = {0x5d3d9000u + (n), 0x7a1e, 0x4c0b, {0x9e, 0x11, 0x5a, 0x3d, 0x39, 0x00, 0x00, (n)}}

PLATFORM_D3D9_IID(IID_IDirect3D9, 1);
PLATFORM_D3D9_IID(IID_IDirect3DDevice9, 2);
PLATFORM_D3D9_IID(IID_IDirect3DResource9, 3);
PLATFORM_D3D9_IID(IID_IDirect3DBaseTexture9, 4);
PLATFORM_D3D9_IID(IID_IDirect3DTexture9, 5);
PLATFORM_D3D9_IID(IID_IDirect3DCubeTexture9, 6);
PLATFORM_D3D9_IID(IID_IDirect3DSurface9, 7);
PLATFORM_D3D9_IID(IID_IDirect3DVertexBuffer9, 8);
PLATFORM_D3D9_IID(IID_IDirect3DIndexBuffer9, 9);
PLATFORM_D3D9_IID(IID_IDirect3DVertexDeclaration9, 10);
PLATFORM_D3D9_IID(IID_IDirect3DVertexShader9, 11);
PLATFORM_D3D9_IID(IID_IDirect3DPixelShader9, 12);
PLATFORM_D3D9_IID(IID_IDirect3DStateBlock9, 13);
