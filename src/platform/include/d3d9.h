/*
 * Declares the Direct3D 9 entry point, interfaces, flags and result codes that the engine compiles
 * against, as pure virtual COM-style structs implemented behind them by the layer's reference
 * device. Control starts at Direct3DCreate9, whose IDirect3D9 enumerates adapters, checks formats
 * and creates an IDirect3DDevice9. That device creates the resources, shaders, declarations and
 * state blocks, and each of those leads back to it through GetDevice. Lifetime runs through
 * IUnknown reference counting rather than delete, since every interface's destructor is protected.
 * Resource data moves through Lock and Unlock pairs, and drawing runs between BeginScene and
 * EndScene.
 */
#pragma once
// Direct3D 9: the interfaces the engine calls, served by the layer's
// reference device (real memory, real reference counts, a frame log).
#include "objbase.h"
#include "d3d9types.h"
#include "d3d9caps.h"

// The value callers pass as Direct3DCreate9's sdkVersion, declared at the end of this header.
#define D3D_SDK_VERSION 32
// Index of the primary adapter for IDirect3D9's adapter parameters; valid indices run from 0 to
// GetAdapterCount() minus one.
#define D3DADAPTER_DEFAULT 0
// A bit for GetAdapterIdentifier's flags argument.
#define D3DENUM_WHQL_LEVEL 0x00000002L
// A bit for SetCursorPosition's flags argument.
#define D3DCURSOR_IMMEDIATE_UPDATE 0x00000001L

// Behaviour flags of CreateDevice.
#define D3DCREATE_FPU_PRESERVE 0x00000002L
// Each behaviour flag is a separate bit, so flags combine with OR; for example
// HARDWARE_VERTEXPROCESSING | PUREDEVICE gives 0x40 | 0x10 = 0x50.
#define D3DCREATE_MULTITHREADED 0x00000004L
#define D3DCREATE_PUREDEVICE 0x00000010L
// The three vertex-processing flags are distinct bits; as in standard Direct3D 9, a CreateDevice
// call names exactly one of them.
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080L
#define D3DCREATE_DISABLE_DRIVER_MANAGEMENT 0x00000100L
#define D3DCREATE_ADAPTERGROUP_DEVICE 0x00000200L

// Result codes.
#define _FACD3D 0x876
// Builds a failure code with the severity bit set, the facility in bits 16 to 26 and the code in
// the low 16 bits; for example 2156 (0x86C) gives 0x88760000 | 0x86C = 0x8876086C, and FAILED()
// holds for every code built this way.
#define MAKE_D3DHRESULT(code) MAKE_HRESULT(1, _FACD3D, code)
// Severity 0 makes a success status, so SUCCEEDED() holds even though the value is not D3D_OK.
#define MAKE_D3DSTATUS(code) MAKE_HRESULT(0, _FACD3D, code)
// Equal to S_OK, so comparing against either, or testing with SUCCEEDED(), gives the same answer.
#define D3D_OK S_OK
#define D3DERR_WRONGTEXTUREFORMAT MAKE_D3DHRESULT(2072)
#define D3DERR_UNSUPPORTEDCOLOROPERATION MAKE_D3DHRESULT(2073)
#define D3DERR_UNSUPPORTEDCOLORARG MAKE_D3DHRESULT(2074)
#define D3DERR_UNSUPPORTEDALPHAOPERATION MAKE_D3DHRESULT(2075)
#define D3DERR_UNSUPPORTEDALPHAARG MAKE_D3DHRESULT(2076)
#define D3DERR_TOOMANYOPERATIONS MAKE_D3DHRESULT(2077)
#define D3DERR_CONFLICTINGTEXTUREFILTER MAKE_D3DHRESULT(2078)
#define D3DERR_UNSUPPORTEDFACTORVALUE MAKE_D3DHRESULT(2079)
#define D3DERR_CONFLICTINGRENDERSTATE MAKE_D3DHRESULT(2081)
#define D3DERR_UNSUPPORTEDTEXTUREFILTER MAKE_D3DHRESULT(2082)
#define D3DERR_CONFLICTINGTEXTUREPALETTE MAKE_D3DHRESULT(2086)
#define D3DERR_DRIVERINTERNALERROR MAKE_D3DHRESULT(2087)
#define D3DERR_NOTFOUND MAKE_D3DHRESULT(2150)
#define D3DERR_MOREDATA MAKE_D3DHRESULT(2151)
// With D3DERR_DEVICENOTRESET, what TestCooperativeLevel reports while the device is unusable;
// drawing waits until it returns D3D_OK again.
#define D3DERR_DEVICELOST MAKE_D3DHRESULT(2152)
#define D3DERR_DEVICENOTRESET MAKE_D3DHRESULT(2153)
#define D3DERR_NOTAVAILABLE MAKE_D3DHRESULT(2154)
// Same facility as the rest despite the lower code: 380 is 0x17C, giving 0x8876017C.
#define D3DERR_OUTOFVIDEOMEMORY MAKE_D3DHRESULT(380)
#define D3DERR_INVALIDDEVICE MAKE_D3DHRESULT(2155)
#define D3DERR_INVALIDCALL MAKE_D3DHRESULT(2156)
#define D3DERR_DRIVERINVALIDCALL MAKE_D3DHRESULT(2157)
// 540 is 0x21C, giving 0x8876021C.
#define D3DERR_WASSTILLDRAWING MAKE_D3DHRESULT(540)
// A success status: 2159 is 0x86F, giving 0x0876086F, so SUCCEEDED() passes while an equality test
// against D3D_OK fails.
#define D3DOK_NOAUTOGEN MAKE_D3DSTATUS(2159)

// Forward declarations let the interfaces below name one another before their definitions, for
// example IDirect3D9::CreateDevice returning IDirect3DDevice9 and IDirect3DResource9::GetDevice
// pointing back to it.
struct IDirect3D9;
struct IDirect3DDevice9;
struct IDirect3DResource9;
struct IDirect3DBaseTexture9;
struct IDirect3DTexture9;
struct IDirect3DCubeTexture9;
struct IDirect3DSurface9;
struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
struct IDirect3DVertexDeclaration9;
struct IDirect3DVertexShader9;
struct IDirect3DPixelShader9;
struct IDirect3DStateBlock9;

// Declared extern so that every includer refers to a single definition; these identifiers are
// passed as the REFIID of QueryInterface or GetContainer.
extern const IID IID_IDirect3D9;
extern const IID IID_IDirect3DDevice9;
extern const IID IID_IDirect3DResource9;
extern const IID IID_IDirect3DBaseTexture9;
extern const IID IID_IDirect3DTexture9;
extern const IID IID_IDirect3DCubeTexture9;
extern const IID IID_IDirect3DSurface9;
extern const IID IID_IDirect3DVertexBuffer9;
extern const IID IID_IDirect3DIndexBuffer9;
extern const IID IID_IDirect3DVertexDeclaration9;
extern const IID IID_IDirect3DVertexShader9;
extern const IID IID_IDirect3DPixelShader9;
extern const IID IID_IDirect3DStateBlock9;

// The root object handed out by Direct3DCreate9: it answers questions about adapters and formats
// and creates devices.
struct IDirect3D9 : public IUnknown {
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9 * identifier) = 0;
    virtual UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
    // mode indexes 0 to GetAdapterModeCount(adapter, format) minus one, and the same format must
    // be used for both calls.
    virtual HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE * displayMode) = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE * mode) = 0;
    // Like the other Check methods, it answers through its HRESULT: D3D_OK when the combination is
    // supported, an error code otherwise.
    virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) = 0;
    virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
    virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat,
                                               BOOL windowed, D3DMULTISAMPLE_TYPE type, DWORD * qualityLevels) = 0;
    virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9 * caps) = 0;
    virtual HMONITOR GetAdapterMonitor(UINT adapter) = 0;
    // presentationParameters is not const because, as in standard Direct3D 9, the call may write
    // resolved values back into it.
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS * presentationParameters,
                                 IDirect3DDevice9 ** returnedDevice) = 0;

protected:
    // Protected so that no caller can delete through an interface pointer; the object goes away
    // only through Release.
    ~IDirect3D9() = default;
};

struct IDirect3DResource9 : public IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9 ** device) = 0;
    // Returns the priority that was in effect before the call.
    virtual DWORD SetPriority(DWORD priority) = 0;
    virtual DWORD GetPriority() = 0;
    virtual void PreLoad() = 0;
    virtual D3DRESOURCETYPE GetType() = 0;

protected:
    ~IDirect3DResource9() = default;
};

// The common base of 2D and cube textures, which lets IDirect3DDevice9::SetTexture and GetTexture
// take either kind.
struct IDirect3DBaseTexture9 : public IDirect3DResource9 {
    // Returns the previous LOD.
    virtual DWORD SetLOD(DWORD lod) = 0;
    virtual DWORD GetLOD() = 0;
    virtual DWORD GetLevelCount() = 0;
    virtual HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filterType) = 0;
    virtual D3DTEXTUREFILTERTYPE GetAutoGenFilterType() = 0;
    virtual void GenerateMipSubLevels() = 0;

protected:
    ~IDirect3DBaseTexture9() = default;
};

struct IDirect3DTexture9 : public IDirect3DBaseTexture9 {
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC * desc) = 0;
    virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9 ** surface) = 0;
    // A null rect locks the whole level; each successful lock is paired with UnlockRect on the
    // same level.
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT * lockedRect, const RECT * rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;
    virtual HRESULT AddDirtyRect(const RECT * dirtyRect) = 0;

protected:
    ~IDirect3DTexture9() = default;
};

struct IDirect3DCubeTexture9 : public IDirect3DBaseTexture9 {
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC * desc) = 0;
    // Addresses one face at one mip level; the lock calls below take the same pair.
    virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9 ** surface) = 0;
    virtual HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT * lockedRect, const RECT * rect,
                             DWORD flags) = 0;
    virtual HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) = 0;
    virtual HRESULT AddDirtyRect(D3DCUBEMAP_FACES face, const RECT * dirtyRect) = 0;

protected:
    ~IDirect3DCubeTexture9() = default;
};

struct IDirect3DSurface9 : public IDirect3DResource9 {
    // Passing an interface identifier asks for the object that owns the surface, such as the
    // texture it came from.
    virtual HRESULT GetContainer(REFIID riid, void ** container) = 0;
    virtual HRESULT GetDesc(D3DSURFACE_DESC * desc) = 0;
    virtual HRESULT LockRect(D3DLOCKED_RECT * lockedRect, const RECT * rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;

protected:
    ~IDirect3DSurface9() = default;
};

struct IDirect3DVertexBuffer9 : public IDirect3DResource9 {
    // As in standard Direct3D 9, offset 0 with size 0 locks the whole buffer; Unlock ends the lock
    // before the buffer is drawn from.
    virtual HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void ** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC * desc) = 0;

protected:
    ~IDirect3DVertexBuffer9() = default;
};

struct IDirect3DIndexBuffer9 : public IDirect3DResource9 {
    virtual HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void ** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC * desc) = 0;

protected:
    ~IDirect3DIndexBuffer9() = default;
};

struct IDirect3DVertexDeclaration9 : public IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9 ** device) = 0;
    // As in standard Direct3D 9, a null elements pointer asks only for the count in numElements,
    // so callers can size their array first.
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9 * elements, UINT * numElements) = 0;

protected:
    ~IDirect3DVertexDeclaration9() = default;
};

struct IDirect3DVertexShader9 : public IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9 ** device) = 0;
    // A null data pointer returns the byte size in sizeOfData, for a second call with a buffer of
    // that size.
    virtual HRESULT GetFunction(void * data, UINT * sizeOfData) = 0;

protected:
    ~IDirect3DVertexShader9() = default;
};

struct IDirect3DPixelShader9 : public IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9 ** device) = 0;
    virtual HRESULT GetFunction(void * data, UINT * sizeOfData) = 0;

protected:
    ~IDirect3DPixelShader9() = default;
};

struct IDirect3DStateBlock9 : public IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9 ** device) = 0;
    // Capture records the device's current values for the states the block covers; Apply writes
    // them back to the device.
    virtual HRESULT Capture() = 0;
    virtual HRESULT Apply() = 0;

protected:
    ~IDirect3DStateBlock9() = default;
};

// The device object: it creates every resource and shader type above, holds the bound pipeline
// state, and carries out clears, draws and Present.
struct IDirect3DDevice9 : public IUnknown {
    // Start of the lost-device cycle: when this reports D3DERR_DEVICENOTRESET, default-pool
    // resources and D3DX objects are released or given OnLostDevice, then Reset is called, then
    // OnResetDevice.
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual UINT GetAvailableTextureMem() = 0;
    virtual HRESULT EvictManagedResources() = 0;
    virtual HRESULT GetDirect3D(IDirect3D9 ** d3d) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS9 * caps) = 0;
    virtual HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE * mode) = 0;
    virtual HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS * parameters) = 0;
    virtual HRESULT SetCursorProperties(UINT xHotSpot, UINT yHotSpot, IDirect3DSurface9 * cursorBitmap) = 0;
    virtual void SetCursorPosition(int x, int y, DWORD flags) = 0;
    virtual BOOL ShowCursor(BOOL show) = 0;
    // Standard Direct3D 9 fails Reset while default-pool resources created on the device are still
    // alive, so they are freed first.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS * presentationParameters) = 0;
    virtual HRESULT Present(const RECT * sourceRect, const RECT * destRect, HWND destWindowOverride,
                            const void * dirtyRegion) = 0;
    virtual HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                  IDirect3DSurface9 ** surface) = 0;
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9 ** texture, HANDLE * sharedHandle) = 0;
    virtual HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture9 ** cubeTexture, HANDLE * sharedHandle) = 0;
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9 ** vertexBuffer, HANDLE * sharedHandle) = 0;
    virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9 ** indexBuffer, HANDLE * sharedHandle) = 0;
    virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                       DWORD multisampleQuality, BOOL lockable, IDirect3DSurface9 ** surface,
                                       HANDLE * sharedHandle) = 0;
    virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, DWORD multisampleQuality,
                                              BOOL discard, IDirect3DSurface9 ** surface, HANDLE * sharedHandle) = 0;
    virtual HRESULT UpdateSurface(IDirect3DSurface9 * sourceSurface, const RECT * sourceRect,
                                  IDirect3DSurface9 * destinationSurface, const POINT * destPoint) = 0;
    virtual HRESULT GetRenderTargetData(IDirect3DSurface9 * renderTarget, IDirect3DSurface9 * destSurface) = 0;
    virtual HRESULT StretchRect(IDirect3DSurface9 * sourceSurface, const RECT * sourceRect,
                                IDirect3DSurface9 * destSurface, const RECT * destRect,
                                D3DTEXTUREFILTERTYPE filter) = 0;
    virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9 ** surface, HANDLE * sharedHandle) = 0;
    virtual HRESULT SetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9 * renderTarget) = 0;
    virtual HRESULT GetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9 ** renderTarget) = 0;
    virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9 * newZStencil) = 0;
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9 ** zStencilSurface) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // count 0 with null rects clears the whole viewport; flags choose which of target, depth and
    // stencil take color, z and stencil.
    virtual HRESULT Clear(DWORD count, const D3DRECT * rects, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX * matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX * matrix) = 0;
    virtual HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX * matrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT9 * viewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT9 * viewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL9 * material) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL9 * material) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD * value) = 0;
    virtual HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9 ** stateBlock) = 0;
    virtual HRESULT BeginStateBlock() = 0;
    virtual HRESULT EndStateBlock(IDirect3DStateBlock9 ** stateBlock) = 0;
    virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9 ** texture) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9 * texture) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD * value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD * value) = 0;
    virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
    virtual HRESULT SetScissorRect(const RECT * rect) = 0;
    virtual HRESULT GetScissorRect(RECT * rect) = 0;
    // primitiveCount counts primitives, not vertices: 2 triangles read 6 vertices in a list but 4
    // in a strip.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) = 0;
    // baseVertexIndex is added to each fetched index; minVertexIndex and numVertices bound the
    // range those indices reach.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex, UINT minVertexIndex,
                                         UINT numVertices, UINT startIndex, UINT primitiveCount) = 0;
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount,
                                    const void * vertexStreamZeroData, UINT vertexStreamZeroStride) = 0;
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertices,
                                           UINT primitiveCount, const void * indexData, D3DFORMAT indexDataFormat,
                                           const void * vertexStreamZeroData, UINT vertexStreamZeroStride) = 0;
    virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9 * vertexElements,
                                            IDirect3DVertexDeclaration9 ** declaration) = 0;
    virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9 * declaration) = 0;
    virtual HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9 ** declaration) = 0;
    virtual HRESULT SetFVF(DWORD fvf) = 0;
    virtual HRESULT GetFVF(DWORD * fvf) = 0;
    virtual HRESULT CreateVertexShader(const DWORD * function, IDirect3DVertexShader9 ** shader) = 0;
    virtual HRESULT SetVertexShader(IDirect3DVertexShader9 * shader) = 0;
    virtual HRESULT GetVertexShader(IDirect3DVertexShader9 ** shader) = 0;
    // Counts are float4 registers: a 4x4 matrix at startRegister 8 with vector4fCount 4 reads 16
    // floats and fills registers 8 to 11.
    virtual HRESULT SetVertexShaderConstantF(UINT startRegister, const float * constantData,
                                             UINT vector4fCount) = 0;
    virtual HRESULT GetVertexShaderConstantF(UINT startRegister, float * constantData, UINT vector4fCount) = 0;
    // offsetInBytes is where the first vertex starts in the buffer and stride is the byte step
    // between vertices.
    virtual HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9 * streamData, UINT offsetInBytes,
                                    UINT stride) = 0;
    virtual HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9 ** streamData, UINT * offsetInBytes,
                                    UINT * stride) = 0;
    virtual HRESULT SetStreamSourceFreq(UINT streamNumber, UINT setting) = 0;
    virtual HRESULT GetStreamSourceFreq(UINT streamNumber, UINT * setting) = 0;
    virtual HRESULT SetIndices(IDirect3DIndexBuffer9 * indexData) = 0;
    virtual HRESULT GetIndices(IDirect3DIndexBuffer9 ** indexData) = 0;
    virtual HRESULT CreatePixelShader(const DWORD * function, IDirect3DPixelShader9 ** shader) = 0;
    virtual HRESULT SetPixelShader(IDirect3DPixelShader9 * shader) = 0;
    virtual HRESULT GetPixelShader(IDirect3DPixelShader9 ** shader) = 0;
    virtual HRESULT SetPixelShaderConstantF(UINT startRegister, const float * constantData,
                                            UINT vector4fCount) = 0;
    virtual HRESULT GetPixelShaderConstantF(UINT startRegister, float * constantData, UINT vector4fCount) = 0;

protected:
    ~IDirect3DDevice9() = default;
};

// Stream frequency settings of instanced drawing.
#define D3DSTREAMSOURCE_INDEXEDDATA (1u << 30)
// These flags take the top two bits, leaving the low 30 bits for a count OR'd into
// SetStreamSourceFreq's setting, for example D3DSTREAMSOURCE_INDEXEDDATA | 100 = 0x40000064.
#define D3DSTREAMSOURCE_INSTANCEDATA (2u << 30)

// Pointer aliases under the usual Direct3D 9 names, interchangeable with the plain pointer types.
typedef IDirect3D9 * LPDIRECT3D9;
typedef IDirect3DDevice9 * LPDIRECT3DDEVICE9;
typedef IDirect3DResource9 * LPDIRECT3DRESOURCE9;
typedef IDirect3DBaseTexture9 * LPDIRECT3DBASETEXTURE9;
typedef IDirect3DTexture9 * LPDIRECT3DTEXTURE9;
typedef IDirect3DCubeTexture9 * LPDIRECT3DCUBETEXTURE9;
typedef IDirect3DSurface9 * LPDIRECT3DSURFACE9;
typedef IDirect3DVertexBuffer9 * LPDIRECT3DVERTEXBUFFER9;
typedef IDirect3DIndexBuffer9 * LPDIRECT3DINDEXBUFFER9;
typedef IDirect3DVertexDeclaration9 * LPDIRECT3DVERTEXDECLARATION9;
typedef IDirect3DVertexShader9 * LPDIRECT3DVERTEXSHADER9;
typedef IDirect3DPixelShader9 * LPDIRECT3DPIXELSHADER9;
typedef IDirect3DStateBlock9 * LPDIRECT3DSTATEBLOCK9;

// Callers pass D3D_SDK_VERSION; the returned IDirect3D9 is released when no longer needed.
IDirect3D9 * WINAPI Direct3DCreate9(UINT sdkVersion);
