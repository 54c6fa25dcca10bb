#pragma once
// The device front: every call is checked as the runtime checks it,
// resources have real memory, a backend renders, and observers (the frame
// log) are told every call, state change and draw.
#include "d3d9/backend.h"
#include "d3d9/device_state.h"
#include "d3d9/observer.h"
#include "d3d9/resources.h"
#include "platform/testing/d3d9.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace platform {
namespace d3d9 {

class Direct3D;

class Device final : public IDirect3DDevice9 {
public:
    // parameters: already completed by Direct3D::completePresentParameters.
    Device(Direct3D * d3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
           D3DCAPS9 const & caps, D3DPRESENT_PARAMETERS const & parameters);
    // Makes the swap chain and takes the display mode; the caller releases a
    // device that fails to start.
    HRESULT start();

    HRESULT QueryInterface(REFIID riid, void ** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT EvictManagedResources() override;
    HRESULT GetDirect3D(IDirect3D9 ** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9 * caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE * mode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS * parameters) override;
    HRESULT SetCursorProperties(UINT xHotSpot, UINT yHotSpot, IDirect3DSurface9 * cursorBitmap) override;
    void SetCursorPosition(int x, int y, DWORD flags) override;
    BOOL ShowCursor(BOOL show) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS * presentationParameters) override;
    HRESULT Present(const RECT * sourceRect, const RECT * destRect, HWND destWindowOverride,
                    const void * dirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9 ** surface) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9 ** texture, HANDLE * sharedHandle) override;
    HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9 ** cubeTexture, HANDLE * sharedHandle) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9 ** vertexBuffer, HANDLE * sharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9 ** indexBuffer, HANDLE * sharedHandle) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               DWORD multisampleQuality, BOOL lockable, IDirect3DSurface9 ** surface,
                               HANDLE * sharedHandle) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD multisampleQuality, BOOL discard, IDirect3DSurface9 ** surface,
                                      HANDLE * sharedHandle) override;
    HRESULT UpdateSurface(IDirect3DSurface9 * sourceSurface, const RECT * sourceRect,
                          IDirect3DSurface9 * destinationSurface, const POINT * destPoint) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9 * renderTarget, IDirect3DSurface9 * destSurface) override;
    HRESULT StretchRect(IDirect3DSurface9 * sourceSurface, const RECT * sourceRect, IDirect3DSurface9 * destSurface,
                        const RECT * destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9 ** surface, HANDLE * sharedHandle) override;
    HRESULT SetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9 * renderTarget) override;
    HRESULT GetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9 ** renderTarget) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9 * newZStencil) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9 ** zStencilSurface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT * rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX * matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX * matrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX * matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9 * viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9 * viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9 * material) override;
    HRESULT GetMaterial(D3DMATERIAL9 * material) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD * value) override;
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9 ** stateBlock) override;
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(IDirect3DStateBlock9 ** stateBlock) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9 ** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9 * texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD * value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD * value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetScissorRect(const RECT * rect) override;
    HRESULT GetScissorRect(RECT * rect) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex, UINT minVertexIndex,
                                 UINT numVertices, UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount, const void * vertexStreamZeroData,
                            UINT vertexStreamZeroStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex, UINT numVertices,
                                   UINT primitiveCount, const void * indexData, D3DFORMAT indexDataFormat,
                                   const void * vertexStreamZeroData, UINT vertexStreamZeroStride) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9 * vertexElements,
                                    IDirect3DVertexDeclaration9 ** declaration) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9 * declaration) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9 ** declaration) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD * fvf) override;
    HRESULT CreateVertexShader(const DWORD * function, IDirect3DVertexShader9 ** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9 * shader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9 ** shader) override;
    HRESULT SetVertexShaderConstantF(UINT startRegister, const float * constantData, UINT vector4fCount) override;
    HRESULT GetVertexShaderConstantF(UINT startRegister, float * constantData, UINT vector4fCount) override;
    HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9 * streamData, UINT offsetInBytes,
                            UINT stride) override;
    HRESULT GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9 ** streamData, UINT * offsetInBytes,
                            UINT * stride) override;
    HRESULT SetStreamSourceFreq(UINT streamNumber, UINT setting) override;
    HRESULT GetStreamSourceFreq(UINT streamNumber, UINT * setting) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9 * indexData) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9 ** indexData) override;
    HRESULT CreatePixelShader(const DWORD * function, IDirect3DPixelShader9 ** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9 * shader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9 ** shader) override;
    HRESULT SetPixelShaderConstantF(UINT startRegister, const float * constantData, UINT vector4fCount) override;
    HRESULT GetPixelShaderConstantF(UINT startRegister, float * constantData, UINT vector4fCount) override;

    // Layer-internal.
    void registerObject(Counted * object) { objects_.insert(object); }
    void unregisterObject(Counted * object) { objects_.erase(object); }
    size_t liveObjectCount() const;
    size_t resetBlockingObjectCount() const;
    // The video memory managed resources hold now.
    UINT64 managedVideoBytes() const;
    void lose();
    void makeResettable();
    testing::d3d9::CursorState const & cursor() const { return cursor_; }
    D3DCAPS9 const & caps() const { return caps_; }
    HRESULT captureInto(StateBlock & block);
    HRESULT applyFrom(StateBlock & block);
    Backend & backend() { return *backend_; }

private:
    enum class Loss { None, Lost, NotReset };

    ~Device();
    testing::d3d9::AdapterDescription const & adapterDescription() const;
    HWND presentWindow(HWND override) const;
    // A full-screen mode the display no longer has (a smaller screen, its
    // monitor split) loses the device: the Reset that follows takes the
    // mode the display has now.
    void loseModeTheDisplayDropped();
    // The largest width and height of a surface in video memory: the
    // adapter's limit, and the backend's own.
    UINT maxSurfaceSize();
    // Whether a surface of that size can be kept in the pool: system memory
    // takes any, video memory what the device renders to.
    bool fitsVideoMemory(D3DPOOL pool, UINT width, UINT height);
    bool ours(Counted const * object) const { return object && object->owner() == this; }
    // Whether back buffers (and the depth buffer) of these completed
    // parameters can be had, before any is made: D3DERR_OUTOFVIDEOMEMORY
    // when one is larger than the device renders to or than a resource may
    // be, or when all of them together do not fit in video memory.
    // CreateDevice and Reset ask it.
    HRESULT swapChainFits(D3DPRESENT_PARAMETERS const & parameters);
    // The video memory a new swap chain can have: the adapter's, less the
    // default-pool resources that stay beside it (managed ones give way).
    UINT64 videoBytesForSwapChain() const;
    HRESULT createSwapChain();
    void releaseSwapChain();
    void resetState();
    // What the default pool (the swap chain too) takes of video memory;
    // managed resources fill what it leaves.
    UINT64 defaultPoolBytes() const;
    // Gives back managed resources' shares of video memory, least recently
    // used first, until all that is held fits the adapter's; the shares of
    // those used at `keepFrom` or later stay. False, giving back nothing,
    // when those and the default pool alone do not fit.
    bool giveWay(UINT64 keepFrom);
    static constexpr UINT64 kKeepNone = ~UINT64(0);
    // A managed resource is made or used (already noted in its share): it
    // takes its share of video memory back, where giving way makes room.
    bool bringIn(Counted & resource);
    void evict(Counted & resource);
    // The managed resources a draw reads are used now, and come back into
    // video memory where room allows; false when some did not.
    bool useManaged(DrawCall const & call);
    // Calls f with each resource a draw reads: the textures bound, the
    // vertex buffers of its streams, its index buffer.
    template <class F>
    void forEachRead(DrawCall const & call, F f);
    bool textureFormatSupported(DWORD usage, D3DFORMAT format, D3DRESOURCETYPE type) const;
    HRESULT checkResourcePool(D3DPOOL pool, DWORD usage) const;
    // What every resource creation does once its arguments are checked: too
    // many bytes is out of memory, then a scripted failure, then the object,
    // which a full video memory refuses in the default pool.
    template <class Interface, class Make>
    HRESULT create(testing::d3d9::Op op, UINT64 bytes, D3DPOOL pool, Interface ** result, Make make);
    // A vertex or pixel shader of checked tokens, which the backend may refuse.
    template <class Made, class Interface>
    HRESULT createShader(std::vector<DWORD> tokens, Interface ** shader);
    void updateDisplayMode();
    VertexDeclaration * declarationForFvf(DWORD fvf);
    // Tells observers of a call. While a state block records, the calls that
    // go into it (and the others of the device's own state) are not told.
    void report(Call const & call, bool evenWhileRecording = false) {
        if (observed() && (evenWhileRecording || !recording_))
            tellObservers([&](Observer & o) { o.called(*this, call); });
    }
    HRESULT reported(Call const & call) {
        report(call);
        return call.result;
    }
    // The one point every state change goes through: into the block being
    // recorded, or into the device's own state with observers told.
    void apply(StateChange const & change);
    void applyToDevice(StateChange const & change);
    HRESULT set(StateChange const & change, Call const & call) {
        apply(change);
        report(call);
        return D3D_OK;
    }
    // The draw calls share their checks. call: what the application asked.
    HRESULT draw(testing::d3d9::Op op, DrawCall & call, Span<int64_t> args);
    // The vertices [lo, hi) of the indices (or those of the draw) against
    // every stream the declaration reads; fills in what the draw reads.
    HRESULT checkVertices(DrawCall & call, UINT64 lo, UINT64 hi);
    DrawCall drawCall(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount);
    // Shader constants, vertex or pixel: registers of four floats.
    HRESULT setConstants(testing::d3d9::Op op, UINT startRegister, const float * data, UINT count);
    HRESULT getConstants(std::vector<float> const & constants, UINT startRegister, float * data, UINT count);
    // Bulk changes (a state block applied, a reset).
    void replaced() {
        if (observed()) tellObservers([&](Observer & o) { o.replaced(*this); });
    }

    ULONG refs_ = 1;
    // Made first and dropped last: every resource may tell it something.
    std::unique_ptr<Backend> backend_;
    Direct3D * d3d_;
    UINT adapter_;
    D3DDEVTYPE type_;
    HWND focusWindow_;
    DWORD behaviorFlags_;
    D3DCAPS9 caps_;
    D3DPRESENT_PARAMETERS parameters_;
    std::vector<Surface *> backBuffers_;
    Surface * autoDepthStencil_ = nullptr;
    static constexpr UINT kMaxRenderTargets = 4;
    Surface * renderTargets_[kMaxRenderTargets] = {};
    Surface * depthStencil_ = nullptr;
    DeviceState state_;
    bool recording_ = false;
    DeviceState recordState_;
    StateMask recordMask_;
    std::map<DWORD, VertexDeclaration *> fvfDeclarations_;
    std::set<Counted *> objects_;
    // Rises with each managed resource made and each draw: when resources were last used.
    UINT64 useCount_ = 0;
    Loss loss_ = Loss::None;
    unsigned displayChangesSeen_ = 0;  // by the full-screen mode
    bool inScene_ = false;
    testing::d3d9::CursorState cursor_;
};

Device * deviceOf(IDirect3DDevice9 * device);

// Hands an object out with a reference for the caller (null stays null).
template <class T>
void handOut(T * object, T ** result) {
    if (object) object->AddRef();
    *result = object;
}

}  // namespace d3d9
}  // namespace platform
