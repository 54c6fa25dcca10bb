#include "d3d9/device.h"
#include "d3d9/direct3d.h"
#include "d3d9/formats.h"
#include "d3d9/hooks.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace d3d9 {

using testing::d3d9::Call;

namespace {

// Larger requests are refused as out of memory instead of being attempted.
constexpr UINT64 kMaxResourceBytes = 1ull << 30;
constexpr UINT kMaxSurfaceEdge = 65536;

UINT64 surfaceBytes(D3DFORMAT format, UINT width, UINT height) {
    return static_cast<UINT64>(rowPitch(format, width)) * rowCount(format, height);
}

UINT64 chainBytes(D3DFORMAT format, UINT width, UINT height, UINT levels) {
    UINT64 total = 0;
    for (UINT i = 0; i < levels || levels == 0; ++i) {
        total += surfaceBytes(format, width, height);
        if (width == 1 && height == 1) break;
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
    return total;
}

template <class T>
void handOut(T * object, T ** result) {
    if (object) object->AddRef();
    *result = object;
}

int64_t ptr(void const * object) { return testing::d3d9::objectArg(object); }

}  // namespace

Device * deviceOf(IDirect3DDevice9 * device) { return dynamic_cast<Device *>(device); }

Device::Device(Direct3D * d3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
               D3DCAPS9 const & caps, D3DPRESENT_PARAMETERS const & parameters)
    : d3d_(d3d),
      adapter_(adapter),
      type_(type),
      focusWindow_(focusWindow),
      behaviorFlags_(behaviorFlags),
      caps_(caps),
      parameters_(parameters) {
    d3d_->AddRef();
    cursor_.visible = false;
    resetState();
    createSwapChain();
    updateDisplayMode();
}

Device::~Device() {
    unbindAll(recordState_);
    unbindAll(state_);
    releaseSwapChain();
    for (auto & entry : fvfDeclarations_) entry.second->unbind();
    fvfDeclarations_.clear();
    if (!parameters_.Windowed) d3d_->setFullscreenMode(adapter_, nullptr);
    d3d_->Release();
}

testing::d3d9::AdapterDescription const & Device::adapterDescription() const { return d3d_->adapter(adapter_); }

void Device::updateDisplayMode() {
    if (parameters_.Windowed) {
        d3d_->setFullscreenMode(adapter_, nullptr);
        return;
    }
    D3DDISPLAYMODE mode{parameters_.BackBufferWidth, parameters_.BackBufferHeight,
                        parameters_.FullScreen_RefreshRateInHz, displayFormatOf(parameters_.BackBufferFormat)};
    if (mode.RefreshRate == 0) {
        for (auto const & m : adapterDescription().modes)
            if (m.Format == mode.Format && m.Width == mode.Width && m.Height == mode.Height)
                mode.RefreshRate = std::max(mode.RefreshRate, m.RefreshRate);
    }
    d3d_->setFullscreenMode(adapter_, &mode);
}

void Device::createSwapChain() {
    D3DSURFACE_DESC desc{parameters_.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                         parameters_.MultiSampleType, parameters_.MultiSampleQuality, parameters_.BackBufferWidth,
                         parameters_.BackBufferHeight};
    bool lockable = (parameters_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    for (UINT i = 0; i < parameters_.BackBufferCount; ++i)
        backBuffers_.push_back(new Surface(this, desc, lockable, nullptr, nullptr, false));
    if (parameters_.EnableAutoDepthStencil) {
        D3DSURFACE_DESC depth = desc;
        depth.Format = parameters_.AutoDepthStencilFormat;
        depth.Usage = D3DUSAGE_DEPTHSTENCIL;
        bool lockableDepth = depth.Format == D3DFMT_D16_LOCKABLE || depth.Format == D3DFMT_D32F_LOCKABLE;
        autoDepthStencil_ = new Surface(this, depth, lockableDepth, nullptr, nullptr, false);
    }
    assignBound(renderTargets_[0], backBuffers_[0]);
    assignBound(depthStencil_, autoDepthStencil_);
    state_.viewport = {0, 0, parameters_.BackBufferWidth, parameters_.BackBufferHeight, 0.0f, 1.0f};
    state_.scissor = {0, 0, static_cast<LONG>(parameters_.BackBufferWidth),
                      static_cast<LONG>(parameters_.BackBufferHeight)};
}

void Device::releaseSwapChain() {
    for (auto & target : renderTargets_) assignBound(target, static_cast<Surface *>(nullptr));
    assignBound(depthStencil_, static_cast<Surface *>(nullptr));
    for (Surface * buffer : backBuffers_) buffer->unbind();
    backBuffers_.clear();
    if (autoDepthStencil_) autoDepthStencil_->unbind();
    autoDepthStencil_ = nullptr;
}

void Device::resetState() {
    unbindAll(state_);
    state_.setDefaults(parameters_.EnableAutoDepthStencil != FALSE);
    unbindAll(recordState_);
    recording_ = false;
    inScene_ = false;
}

// ---------------------------------------------------------------- IUnknown

HRESULT Device::QueryInterface(REFIID riid, void ** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirect3DDevice9) {
        AddRef();
        *object = static_cast<IDirect3DDevice9 *>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG Device::AddRef() { return ++refs_; }

ULONG Device::Release() {
    if (refs_ == 0) return 0;
    ULONG remaining = --refs_;
    if (remaining == 0) delete this;
    return remaining;
}

// ---------------------------------------------------------------- logging

void Device::log(char const * call, HRESULT result, std::initializer_list<int64_t> args, std::vector<float> values) {
    if (!logging() || recording_) return;
    testing::d3d9::CallRecord record;
    record.device = this;
    record.call = call;
    record.result = result;
    record.args = args;
    record.values = std::move(values);
    d3d9::record(std::move(record));
}

HRESULT Device::logged(char const * call, HRESULT result, std::initializer_list<int64_t> args) {
    log(call, result, args);
    return result;
}

// ---------------------------------------------------------------- device status

HRESULT Device::TestCooperativeLevel() {
    HRESULT scripted = scriptedResult(Call::TestCooperativeLevel);
    if (scripted == D3DERR_DEVICELOST) loss_ = Loss::Lost;
    if (scripted == D3DERR_DEVICENOTRESET) loss_ = Loss::NotReset;
    if (FAILED(scripted)) return scripted;
    switch (loss_) {
    case Loss::Lost: return D3DERR_DEVICELOST;
    case Loss::NotReset: return D3DERR_DEVICENOTRESET;
    default: return D3D_OK;
    }
}

void Device::lose() {
    loss_ = Loss::Lost;
    inScene_ = false;
}

void Device::makeResettable() {
    if (loss_ == Loss::Lost) loss_ = Loss::NotReset;
}

UINT64 Device::videoBytesInUse() const {
    UINT64 total = 0;
    for (Counted * object : objects_) total += object->videoBytes();
    return total;
}

bool Device::fitsVideoMemory(UINT64 bytes) const {
    return videoBytesInUse() + bytes <= adapterDescription().videoMemoryBytes;
}

UINT Device::GetAvailableTextureMem() {
    UINT64 budget = adapterDescription().videoMemoryBytes;
    UINT64 used = videoBytesInUse();
    UINT64 available = used >= budget ? 0 : budget - used;
    // Reported to the nearest megabyte.
    available = (available + (1u << 19)) >> 20 << 20;
    return static_cast<UINT>(std::min<UINT64>(available, 0xFFFFFFFFu));
}

HRESULT Device::EvictManagedResources() { return D3D_OK; }

HRESULT Device::GetDirect3D(IDirect3D9 ** d3d) {
    if (!d3d) return D3DERR_INVALIDCALL;
    handOut<IDirect3D9>(d3d_, d3d);
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9 * caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = caps_;
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE * mode) {
    if (swapChain != 0 || !mode) return D3DERR_INVALIDCALL;
    return d3d_->GetAdapterDisplayMode(adapter_, mode);
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS * parameters) {
    if (!parameters) return D3DERR_INVALIDCALL;
    *parameters = {adapter_, type_, focusWindow_, behaviorFlags_};
    return D3D_OK;
}

size_t Device::liveObjectCount() const {
    size_t n = 0;
    for (Counted * object : objects_)
        if (object->externalCount() > 0) ++n;
    return n;
}

size_t Device::resetBlockingObjectCount() const {
    size_t n = 0;
    for (Counted * object : objects_)
        if (object->externalCount() > 0 && object->blocksReset()) ++n;
    return n;
}

// ---------------------------------------------------------------- cursor

HRESULT Device::SetCursorProperties(UINT xHotSpot, UINT yHotSpot, IDirect3DSurface9 * cursorBitmap) {
    auto * surface = static_cast<Surface *>(cursorBitmap);
    if (!surface || surface->desc().Format != D3DFMT_A8R8G8B8 || xHotSpot >= surface->desc().Width ||
        yHotSpot >= surface->desc().Height)
        return logged("SetCursorProperties", D3DERR_INVALIDCALL, {xHotSpot, yHotSpot, ptr(cursorBitmap)});
    UINT width = surface->desc().Width, height = surface->desc().Height;
    cursor_.hotSpotX = xHotSpot;
    cursor_.hotSpotY = yHotSpot;
    cursor_.width = width;
    cursor_.height = height;
    cursor_.pixels.assign(static_cast<size_t>(width) * height, 0);
    for (UINT y = 0; y < height; ++y)
        std::memcpy(&cursor_.pixels[static_cast<size_t>(y) * width], surface->bits() + static_cast<size_t>(y) * surface->pitch(),
                    width * sizeof(DWORD));
    if (logging()) {
        testing::d3d9::CallRecord record;
        record.device = this;
        record.call = "SetCursorProperties";
        record.args = {xHotSpot, yHotSpot, width, height};
        record.bytes.resize(cursor_.pixels.size() * sizeof(DWORD));
        std::memcpy(record.bytes.data(), cursor_.pixels.data(), record.bytes.size());
        d3d9::record(std::move(record));
    }
    return D3D_OK;
}

void Device::SetCursorPosition(int x, int y, DWORD flags) {
    cursor_.x = x;
    cursor_.y = y;
    log("SetCursorPosition", D3D_OK, {x, y, flags});
}

BOOL Device::ShowCursor(BOOL show) {
    BOOL previous = cursor_.visible ? TRUE : FALSE;
    cursor_.visible = show != FALSE;
    log("ShowCursor", D3D_OK, {show});
    return previous;
}

// ---------------------------------------------------------------- reset and present

HRESULT Device::Reset(D3DPRESENT_PARAMETERS * pp) {
    if (!pp) return logged("Reset", D3DERR_INVALIDCALL, {});
    HRESULT scripted = scriptedResult(Call::Reset);
    if (FAILED(scripted)) {
        loss_ = scripted == D3DERR_DEVICELOST ? Loss::Lost : Loss::NotReset;
        return logged("Reset", scripted, {});
    }
    if (loss_ == Loss::Lost) return logged("Reset", D3DERR_DEVICELOST, {});
    // The application must let go of default-pool objects first; a refused
    // Reset leaves the device waiting for another one.
    if (resetBlockingObjectCount() > 0) {
        loss_ = Loss::NotReset;
        return logged("Reset", D3DERR_INVALIDCALL, {});
    }
    D3DPRESENT_PARAMETERS completed = *pp;
    HRESULT hr = d3d_->completePresentParameters(adapter_, type_, focusWindow_, completed);
    if (FAILED(hr)) {
        loss_ = Loss::NotReset;
        return logged("Reset", hr, {});
    }
    *pp = completed;
    releaseSwapChain();
    parameters_ = completed;
    resetState();
    createSwapChain();
    updateDisplayMode();
    loss_ = Loss::None;
    return logged("Reset", D3D_OK, {completed.BackBufferWidth, completed.BackBufferHeight,
                                    completed.BackBufferFormat, completed.Windowed});
}

HRESULT Device::Present(const RECT *, const RECT *, HWND, const void *) {
    HRESULT scripted = scriptedResult(Call::Present);
    if (scripted == D3DERR_DEVICELOST) lose();
    if (FAILED(scripted)) return logged("Present", scripted, {});
    if (inScene_) return logged("Present", D3DERR_INVALIDCALL, {});
    if (loss_ != Loss::None) return logged("Present", D3DERR_DEVICELOST, {});
    log("Present", D3D_OK, {});
    closeFrame();
    return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE, IDirect3DSurface9 ** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (swapChain != 0 || backBuffer >= backBuffers_.size()) return D3DERR_INVALIDCALL;
    handOut<IDirect3DSurface9>(backBuffers_[backBuffer], surface);
    return D3D_OK;
}

// ---------------------------------------------------------------- resource creation

HRESULT Device::checkResourcePool(D3DPOOL pool, DWORD usage) const {
    if (pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && (pool == D3DPOOL_MANAGED || pool == D3DPOOL_SCRATCH))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

bool Device::textureFormatSupported(DWORD usage, D3DFORMAT format, D3DRESOURCETYPE type) const {
    D3DDISPLAYMODE mode;
    d3d_->GetAdapterDisplayMode(adapter_, &mode);
    HRESULT hr = d3d_->CheckDeviceFormat(adapter_, type_, mode.Format,
                                         usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL), type, format);
    return SUCCEEDED(hr);
}

HRESULT Device::finishCreation(Counted * object, D3DPOOL pool) {
    // Only the default pool lives in video memory alone.
    if (pool == D3DPOOL_DEFAULT && videoBytesInUse() > adapterDescription().videoMemoryBytes) {
        object->release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    return D3D_OK;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9 ** texture, HANDLE * sharedHandle) {
    if (!texture || sharedHandle) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > kMaxSurfaceEdge || height > kMaxSurfaceEdge ||
        !formatInfo(format).known || FAILED(checkResourcePool(pool, usage)))
        return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_SCRATCH) {
        if (width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight) return D3DERR_INVALIDCALL;
        bool pow2 = (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
        if ((caps_.TextureCaps & D3DPTEXTURECAPS_POW2) && !(caps_.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) &&
            !pow2)
            return D3DERR_INVALIDCALL;
        if (!textureFormatSupported(usage, format, D3DRTYPE_TEXTURE)) return D3DERR_INVALIDCALL;
        if ((usage & D3DUSAGE_AUTOGENMIPMAP) && levels > 1) return D3DERR_INVALIDCALL;
    }
    if (chainBytes(format, width, height, levels) > kMaxResourceBytes) return E_OUTOFMEMORY;
    HRESULT scripted = scriptedResult(Call::CreateTexture);
    if (FAILED(scripted)) return scripted;
    auto * created = new Texture(this, width, height, levels, usage, format, pool);
    HRESULT hr = finishCreation(created, pool);
    if (FAILED(hr)) return hr;
    *texture = created;
    return D3D_OK;
}

HRESULT Device::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DCubeTexture9 ** cubeTexture, HANDLE * sharedHandle) {
    if (!cubeTexture || sharedHandle) return D3DERR_INVALIDCALL;
    *cubeTexture = nullptr;
    if (edgeLength == 0 || edgeLength > kMaxSurfaceEdge || !formatInfo(format).known ||
        FAILED(checkResourcePool(pool, usage)))
        return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_SCRATCH) {
        if (!(caps_.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) || edgeLength > caps_.MaxTextureWidth)
            return D3DERR_INVALIDCALL;
        if (!textureFormatSupported(usage, format, D3DRTYPE_CUBETEXTURE)) return D3DERR_INVALIDCALL;
        if ((usage & D3DUSAGE_AUTOGENMIPMAP) && levels > 1) return D3DERR_INVALIDCALL;
    }
    if (chainBytes(format, edgeLength, edgeLength, levels) * 6 > kMaxResourceBytes) return E_OUTOFMEMORY;
    HRESULT scripted = scriptedResult(Call::CreateCubeTexture);
    if (FAILED(scripted)) return scripted;
    auto * created = new CubeTexture(this, edgeLength, levels, usage, format, pool);
    HRESULT hr = finishCreation(created, pool);
    if (FAILED(hr)) return hr;
    *cubeTexture = created;
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9 ** vertexBuffer, HANDLE * sharedHandle) {
    if (!vertexBuffer || sharedHandle) return D3DERR_INVALIDCALL;
    *vertexBuffer = nullptr;
    if (length == 0 || pool == D3DPOOL_SCRATCH || FAILED(checkResourcePool(pool, usage)) ||
        (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
        return D3DERR_INVALIDCALL;
    if (fvf != 0) {
        UINT vertexSize = 0;
        for (auto const & element : elementsFromFvf(fvf))
            if (element.Stream != 0xFF) vertexSize = std::max<UINT>(vertexSize, element.Offset + declTypeSize(element.Type));
        // A buffer with a vertex format holds at least one vertex.
        if (length < vertexSize) return D3DERR_INVALIDCALL;
    }
    if (length > kMaxResourceBytes) return E_OUTOFMEMORY;
    HRESULT scripted = scriptedResult(Call::CreateVertexBuffer);
    if (FAILED(scripted)) return scripted;
    auto * created = new VertexBuffer(this, length, usage, fvf, pool);
    HRESULT hr = finishCreation(created, pool);
    if (FAILED(hr)) return hr;
    *vertexBuffer = created;
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9 ** indexBuffer, HANDLE * sharedHandle) {
    if (!indexBuffer || sharedHandle) return D3DERR_INVALIDCALL;
    *indexBuffer = nullptr;
    if (length == 0 || pool == D3DPOOL_SCRATCH || FAILED(checkResourcePool(pool, usage)) ||
        (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
        return D3DERR_INVALIDCALL;
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    if (format == D3DFMT_INDEX32 && caps_.MaxVertexIndex <= 0xFFFF) return D3DERR_INVALIDCALL;
    if (length > kMaxResourceBytes) return E_OUTOFMEMORY;
    HRESULT scripted = scriptedResult(Call::CreateIndexBuffer);
    if (FAILED(scripted)) return scripted;
    auto * created = new IndexBuffer(this, length, usage, format, pool);
    HRESULT hr = finishCreation(created, pool);
    if (FAILED(hr)) return hr;
    *indexBuffer = created;
    return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                   DWORD multisampleQuality, BOOL lockable, IDirect3DSurface9 ** surface,
                                   HANDLE * sharedHandle) {
    if (!surface || sharedHandle) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || width > kMaxSurfaceEdge || height > kMaxSurfaceEdge ||
        !textureFormatSupported(D3DUSAGE_RENDERTARGET, format, D3DRTYPE_SURFACE))
        return D3DERR_INVALIDCALL;
    DWORD levels = 0;
    if (FAILED(d3d_->CheckDeviceMultiSampleType(adapter_, type_, format, parameters_.Windowed, multiSample, &levels)) ||
        multisampleQuality >= levels || (lockable && multiSample != D3DMULTISAMPLE_NONE))
        return D3DERR_INVALIDCALL;
    if (surfaceBytes(format, width, height) > kMaxResourceBytes) return E_OUTOFMEMORY;
    HRESULT scripted = scriptedResult(Call::CreateRenderTarget);
    if (FAILED(scripted)) return scripted;
    D3DSURFACE_DESC desc{format,      D3DRTYPE_SURFACE,   D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                         multiSample, multisampleQuality, width,                 height};
    auto * created = new Surface(this, desc, lockable != FALSE, nullptr, nullptr, true);
    HRESULT hr = finishCreation(created, D3DPOOL_DEFAULT);
    if (FAILED(hr)) return hr;
    *surface = created;
    return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                          DWORD multisampleQuality, BOOL, IDirect3DSurface9 ** surface,
                                          HANDLE * sharedHandle) {
    if (!surface || sharedHandle) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || width > kMaxSurfaceEdge || height > kMaxSurfaceEdge ||
        !textureFormatSupported(D3DUSAGE_DEPTHSTENCIL, format, D3DRTYPE_SURFACE))
        return D3DERR_INVALIDCALL;
    DWORD levels = 0;
    if (FAILED(d3d_->CheckDeviceMultiSampleType(adapter_, type_, format, parameters_.Windowed, multiSample, &levels)) ||
        multisampleQuality >= levels)
        return D3DERR_INVALIDCALL;
    if (surfaceBytes(format, width, height) > kMaxResourceBytes) return E_OUTOFMEMORY;
    HRESULT scripted = scriptedResult(Call::CreateDepthStencilSurface);
    if (FAILED(scripted)) return scripted;
    D3DSURFACE_DESC desc{format,      D3DRTYPE_SURFACE,   D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                         multiSample, multisampleQuality, width,                 height};
    bool lockable = format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D32F_LOCKABLE;
    auto * created = new Surface(this, desc, lockable, nullptr, nullptr, true);
    HRESULT hr = finishCreation(created, D3DPOOL_DEFAULT);
    if (FAILED(hr)) return hr;
    *surface = created;
    return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9 ** surface, HANDLE * sharedHandle) {
    if (!surface || sharedHandle) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || width > kMaxSurfaceEdge || height > kMaxSurfaceEdge ||
        pool == D3DPOOL_MANAGED || pool > D3DPOOL_SCRATCH || !formatInfo(format).known)
        return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_SCRATCH && !textureFormatSupported(0, format, D3DRTYPE_SURFACE) &&
        !textureFormatSupported(D3DUSAGE_RENDERTARGET, format, D3DRTYPE_SURFACE))
        return D3DERR_INVALIDCALL;
    if (surfaceBytes(format, width, height) > kMaxResourceBytes) return E_OUTOFMEMORY;
    HRESULT scripted = scriptedResult(Call::CreateOffscreenPlainSurface);
    if (FAILED(scripted)) return scripted;
    D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
    auto * created = new Surface(this, desc, true, nullptr, nullptr, true);
    HRESULT hr = finishCreation(created, pool);
    if (FAILED(hr)) return hr;
    *surface = created;
    return D3D_OK;
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9 * vertexElements,
                                        IDirect3DVertexDeclaration9 ** declaration) {
    if (!vertexElements || !declaration) return D3DERR_INVALIDCALL;
    *declaration = nullptr;
    std::vector<D3DVERTEXELEMENT9> elements;
    for (UINT i = 0;; ++i) {
        if (i >= MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;
        D3DVERTEXELEMENT9 const & e = vertexElements[i];
        elements.push_back(e);
        if (e.Stream == 0xFF) break;
        if (e.Stream >= kStreams || e.Type >= D3DDECLTYPE_UNUSED || e.Usage > D3DDECLUSAGE_SAMPLE ||
            e.UsageIndex > MAXD3DDECLUSAGEINDEX || e.Offset % 4 != 0)
            return D3DERR_INVALIDCALL;
        for (size_t k = 0; k + 1 < elements.size(); ++k)
            if (elements[k].Usage == e.Usage && elements[k].UsageIndex == e.UsageIndex) return D3DERR_INVALIDCALL;
    }
    HRESULT scripted = scriptedResult(Call::CreateVertexDeclaration);
    if (FAILED(scripted)) return scripted;
    *declaration = new VertexDeclaration(this, std::move(elements), 0);
    return D3D_OK;
}

VertexDeclaration * Device::declarationForFvf(DWORD fvf) {
    if (fvf == 0) return nullptr;
    auto it = fvfDeclarations_.find(fvf);
    if (it != fvfDeclarations_.end()) return it->second;
    auto * declaration = new VertexDeclaration(this, elementsFromFvf(fvf), fvf);
    fvfDeclarations_[fvf] = declaration;
    return declaration;
}

HRESULT Device::CreateVertexShader(const DWORD * function, IDirect3DVertexShader9 ** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    std::vector<DWORD> tokens = shaderTokens(function);
    if (tokens.empty() || (tokens[0] & 0xFFFF0000u) != 0xFFFE0000u || tokens[0] > caps_.VertexShaderVersion)
        return D3DERR_INVALIDCALL;
    *shader = new VertexShader(this, std::move(tokens));
    return D3D_OK;
}

HRESULT Device::CreatePixelShader(const DWORD * function, IDirect3DPixelShader9 ** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    std::vector<DWORD> tokens = shaderTokens(function);
    if (tokens.empty() || (tokens[0] & 0xFFFF0000u) != 0xFFFF0000u || tokens[0] > caps_.PixelShaderVersion)
        return D3DERR_INVALIDCALL;
    *shader = new PixelShader(this, std::move(tokens));
    return D3D_OK;
}

// ---------------------------------------------------------------- targets and scenes

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9 * renderTarget) {
    auto * surface = static_cast<Surface *>(renderTarget);
    if (index >= std::min<DWORD>(caps_.NumSimultaneousRTs, kMaxRenderTargets) || (index == 0 && !surface) ||
        (surface && (!(surface->desc().Usage & D3DUSAGE_RENDERTARGET) || surface->owner() != this)))
        return logged("SetRenderTarget", D3DERR_INVALIDCALL, {index, ptr(renderTarget)});
    assignBound(renderTargets_[index], surface);
    if (index == 0) {
        // A new first target resets the viewport and the scissor rectangle to its size.
        UINT width = surface->desc().Width, height = surface->desc().Height;
        state_.viewport = {0, 0, width, height, 0.0f, 1.0f};
        state_.scissor = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    }
    return logged("SetRenderTarget", D3D_OK, {index, ptr(renderTarget)});
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9 ** renderTarget) {
    if (!renderTarget) return D3DERR_INVALIDCALL;
    *renderTarget = nullptr;
    if (index >= std::min<DWORD>(caps_.NumSimultaneousRTs, kMaxRenderTargets)) return D3DERR_INVALIDCALL;
    if (!renderTargets_[index]) return D3DERR_NOTFOUND;
    handOut<IDirect3DSurface9>(renderTargets_[index], renderTarget);
    return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9 * newZStencil) {
    auto * surface = static_cast<Surface *>(newZStencil);
    if (surface && (!(surface->desc().Usage & D3DUSAGE_DEPTHSTENCIL) || surface->owner() != this))
        return logged("SetDepthStencilSurface", D3DERR_INVALIDCALL, {ptr(newZStencil)});
    assignBound(depthStencil_, surface);
    return logged("SetDepthStencilSurface", D3D_OK, {ptr(newZStencil)});
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9 ** zStencilSurface) {
    if (!zStencilSurface) return D3DERR_INVALIDCALL;
    *zStencilSurface = nullptr;
    if (!depthStencil_) return D3DERR_NOTFOUND;
    handOut<IDirect3DSurface9>(depthStencil_, zStencilSurface);
    return D3D_OK;
}

HRESULT Device::BeginScene() {
    if (inScene_) return logged("BeginScene", D3DERR_INVALIDCALL, {});
    inScene_ = true;
    return logged("BeginScene", D3D_OK, {});
}

HRESULT Device::EndScene() {
    if (!inScene_) return logged("EndScene", D3DERR_INVALIDCALL, {});
    inScene_ = false;
    return logged("EndScene", D3D_OK, {});
}

// ---------------------------------------------------------------- fixed-function state

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX * matrix) {
    if (!matrix || !isValidTransform(state)) return logged("SetTransform", D3DERR_INVALIDCALL, {state});
    target().transforms[state] = *matrix;
    if (recording_) recordMask_.transforms.set(state);
    if (logging()) log("SetTransform", D3D_OK, {state}, std::vector<float>(&matrix->m[0][0], &matrix->m[0][0] + 16));
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX * matrix) {
    if (!matrix || !isValidTransform(state)) return D3DERR_INVALIDCALL;
    *matrix = state_.transform(state);
    return D3D_OK;
}

HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX * matrix) {
    if (!matrix || !isValidTransform(state)) return logged("MultiplyTransform", D3DERR_INVALIDCALL, {state});
    // The given matrix comes first: row vectors go through it, then through the current one.
    D3DMATRIX current = state_.transform(state);
    D3DMATRIX product{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) product.m[r][c] += matrix->m[r][k] * current.m[k][c];
    state_.transforms[state] = product;
    if (logging())
        log("MultiplyTransform", D3D_OK, {state}, std::vector<float>(&matrix->m[0][0], &matrix->m[0][0] + 16));
    return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9 * viewport) {
    if (!viewport) return logged("SetViewport", D3DERR_INVALIDCALL, {});
    Surface * first = renderTargets_[0];
    UINT64 right = static_cast<UINT64>(viewport->X) + viewport->Width;
    UINT64 bottom = static_cast<UINT64>(viewport->Y) + viewport->Height;
    if (viewport->Width == 0 || viewport->Height == 0 || (first && (right > first->desc().Width ||
                                                                    bottom > first->desc().Height)) ||
        !(viewport->MinZ >= 0.0f && viewport->MinZ <= 1.0f && viewport->MaxZ >= 0.0f && viewport->MaxZ <= 1.0f))
        return logged("SetViewport", D3DERR_INVALIDCALL,
                      {viewport->X, viewport->Y, viewport->Width, viewport->Height});
    target().viewport = *viewport;
    if (recording_) recordMask_.viewport = true;
    if (logging())
        log("SetViewport", D3D_OK, {viewport->X, viewport->Y, viewport->Width, viewport->Height},
            {viewport->MinZ, viewport->MaxZ});
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9 * viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = state_.viewport;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9 * material) {
    if (!material) return logged("SetMaterial", D3DERR_INVALIDCALL, {});
    target().material = *material;
    if (recording_) recordMask_.material = true;
    if (logging()) {
        D3DMATERIAL9 const & m = *material;
        log("SetMaterial", D3D_OK, {},
            {m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a, m.Ambient.r, m.Ambient.g, m.Ambient.b, m.Ambient.a,
             m.Specular.r, m.Specular.g, m.Specular.b, m.Specular.a, m.Emissive.r, m.Emissive.g, m.Emissive.b,
             m.Emissive.a, m.Power});
    }
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9 * material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = state_.material;
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (state >= kRenderStates) return logged("SetRenderState", D3DERR_INVALIDCALL, {state, value});
    target().renderStates[state] = value;
    if (recording_) recordMask_.renderStates.set(state);
    return logged("SetRenderState", D3D_OK, {state, value});
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD * value) {
    if (!value || state >= kRenderStates) return D3DERR_INVALIDCALL;
    *value = state_.renderStates[state];
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9 ** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    int slot = samplerSlot(stage);
    if (slot < 0) return D3DERR_INVALIDCALL;
    handOut(state_.textures[slot], texture);
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9 * texture) {
    int slot = samplerSlot(stage);
    bool valid = slot >= 0;
    if (valid && texture) {
        Counted * counted = countedOf(texture);
        D3DPOOL pool = D3DPOOL_DEFAULT;
        if (auto * plain = dynamic_cast<Texture *>(texture)) pool = plain->pool();
        if (auto * cube = dynamic_cast<CubeTexture *>(texture)) pool = cube->pool();
        // System-memory and scratch textures cannot be sampled.
        valid = counted && counted->owner() == this && pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH;
    }
    if (!valid) return logged("SetTexture", D3DERR_INVALIDCALL, {stage, ptr(texture)});
    assignBound(target().textures[slot], texture);
    if (recording_) recordMask_.textures.set(slot);
    return logged("SetTexture", D3D_OK, {stage, ptr(texture)});
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD * value) {
    if (!value || stage >= kStages || type == 0 || type >= kStageStates) return D3DERR_INVALIDCALL;
    *value = state_.stageStates[stage][type];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= kStages || type == 0 || type >= kStageStates)
        return logged("SetTextureStageState", D3DERR_INVALIDCALL, {stage, type, value});
    target().stageStates[stage][type] = value;
    if (recording_) recordMask_.stageStates.set(stage * kStageStates + type);
    return logged("SetTextureStageState", D3D_OK, {stage, type, value});
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD * value) {
    int slot = samplerSlot(sampler);
    if (!value || slot < 0 || type == 0 || type >= kSamplerStates) return D3DERR_INVALIDCALL;
    *value = state_.samplerStates[slot][type];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    int slot = samplerSlot(sampler);
    if (slot < 0 || type == 0 || type >= kSamplerStates)
        return logged("SetSamplerState", D3DERR_INVALIDCALL, {sampler, type, value});
    target().samplerStates[slot][type] = value;
    if (recording_) recordMask_.samplerStates.set(slot * kSamplerStates + type);
    return logged("SetSamplerState", D3D_OK, {sampler, type, value});
}

HRESULT Device::SetScissorRect(const RECT * rect) {
    if (!rect) return logged("SetScissorRect", D3DERR_INVALIDCALL, {});
    target().scissor = *rect;
    if (recording_) recordMask_.scissor = true;
    return logged("SetScissorRect", D3D_OK, {rect->left, rect->top, rect->right, rect->bottom});
}

HRESULT Device::GetScissorRect(RECT * rect) {
    if (!rect) return D3DERR_INVALIDCALL;
    *rect = state_.scissor;
    return D3D_OK;
}

// ---------------------------------------------------------------- state blocks

HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9 ** stateBlock) {
    if (!stateBlock) return D3DERR_INVALIDCALL;
    *stateBlock = nullptr;
    if (type < D3DSBT_ALL || type > D3DSBT_VERTEXSTATE || recording_) return D3DERR_INVALIDCALL;
    HRESULT scripted = scriptedResult(Call::CreateStateBlock);
    if (FAILED(scripted)) return scripted;
    auto * block = new StateBlock(this, StateMask::forType(type));
    copyState(block->state(), state_, block->mask());
    *stateBlock = block;
    return D3D_OK;
}

HRESULT Device::BeginStateBlock() {
    if (recording_) return logged("BeginStateBlock", D3DERR_INVALIDCALL, {});
    log("BeginStateBlock", D3D_OK, {});
    // Until EndStateBlock, Set calls go to the block and leave the device alone.
    recording_ = true;
    recordMask_ = StateMask();
    return D3D_OK;
}

HRESULT Device::EndStateBlock(IDirect3DStateBlock9 ** stateBlock) {
    if (!stateBlock) return D3DERR_INVALIDCALL;
    *stateBlock = nullptr;
    if (!recording_) return logged("EndStateBlock", D3DERR_INVALIDCALL, {});
    HRESULT scripted = scriptedResult(Call::CreateStateBlock);
    StateBlock * block = nullptr;
    if (SUCCEEDED(scripted)) {
        block = new StateBlock(this, recordMask_);
        copyState(block->state(), recordState_, recordMask_);
    }
    unbindAll(recordState_);
    recording_ = false;
    if (FAILED(scripted)) return logged("EndStateBlock", scripted, {});
    *stateBlock = block;
    return logged("EndStateBlock", D3D_OK, {ptr(static_cast<IDirect3DStateBlock9 *>(block))});
}

HRESULT Device::captureInto(StateBlock & block) {
    if (recording_) return D3DERR_INVALIDCALL;
    copyState(block.state(), state_, block.mask());
    return D3D_OK;
}

HRESULT Device::applyFrom(StateBlock & block) {
    if (recording_) return D3DERR_INVALIDCALL;
    copyState(state_, block.state(), block.mask());
    return logged("ApplyStateBlock", D3D_OK, {ptr(static_cast<IDirect3DStateBlock9 *>(&block))});
}

// ---------------------------------------------------------------- vertex input

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9 * declaration) {
    auto * decl = static_cast<VertexDeclaration *>(declaration);
    if (decl && decl->owner() != this) return logged("SetVertexDeclaration", D3DERR_INVALIDCALL, {ptr(declaration)});
    assignBound(target().declaration, declaration);
    target().fvf = decl ? decl->fvf() : 0;
    if (recording_) recordMask_.vertexFormat = true;
    return logged("SetVertexDeclaration", D3D_OK, {ptr(declaration)});
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9 ** declaration) {
    if (!declaration) return D3DERR_INVALIDCALL;
    handOut(state_.declaration, declaration);
    return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
    // The format stands for a declaration of its own, as the runtime makes one.
    assignBound(target().declaration, static_cast<IDirect3DVertexDeclaration9 *>(declarationForFvf(fvf)));
    target().fvf = fvf;
    if (recording_) recordMask_.vertexFormat = true;
    return logged("SetFVF", D3D_OK, {fvf});
}

HRESULT Device::GetFVF(DWORD * fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = state_.fvf;
    return D3D_OK;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9 * shader) {
    Counted * counted = countedOf(shader);
    if (shader && (!counted || counted->owner() != this))
        return logged("SetVertexShader", D3DERR_INVALIDCALL, {ptr(shader)});
    assignBound(target().vertexShader, shader);
    if (recording_) recordMask_.vertexShader = true;
    return logged("SetVertexShader", D3D_OK, {ptr(shader)});
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9 ** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    handOut(state_.vertexShader, shader);
    return D3D_OK;
}

HRESULT Device::SetVertexShaderConstantF(UINT startRegister, const float * data, UINT count) {
    if (!data || startRegister > kVertexShaderConstants || count > kVertexShaderConstants - startRegister)
        return logged("SetVertexShaderConstantF", D3DERR_INVALIDCALL, {startRegister, count});
    std::memcpy(&target().vertexConstants[startRegister * 4], data, count * 4 * sizeof(float));
    if (recording_)
        for (UINT r = 0; r < count; ++r) recordMask_.vertexConstants.set(startRegister + r);
    if (logging()) log("SetVertexShaderConstantF", D3D_OK, {startRegister, count}, std::vector<float>(data, data + count * 4));
    return D3D_OK;
}

HRESULT Device::GetVertexShaderConstantF(UINT startRegister, float * data, UINT count) {
    if (!data || startRegister > kVertexShaderConstants || count > kVertexShaderConstants - startRegister)
        return D3DERR_INVALIDCALL;
    std::memcpy(data, &state_.vertexConstants[startRegister * 4], count * 4 * sizeof(float));
    return D3D_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9 * shader) {
    Counted * counted = countedOf(shader);
    if (shader && (!counted || counted->owner() != this))
        return logged("SetPixelShader", D3DERR_INVALIDCALL, {ptr(shader)});
    assignBound(target().pixelShader, shader);
    if (recording_) recordMask_.pixelShader = true;
    return logged("SetPixelShader", D3D_OK, {ptr(shader)});
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9 ** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    handOut(state_.pixelShader, shader);
    return D3D_OK;
}

HRESULT Device::SetPixelShaderConstantF(UINT startRegister, const float * data, UINT count) {
    if (!data || startRegister > kPixelShaderConstants || count > kPixelShaderConstants - startRegister)
        return logged("SetPixelShaderConstantF", D3DERR_INVALIDCALL, {startRegister, count});
    std::memcpy(&target().pixelConstants[startRegister * 4], data, count * 4 * sizeof(float));
    if (recording_)
        for (UINT r = 0; r < count; ++r) recordMask_.pixelConstants.set(startRegister + r);
    if (logging()) log("SetPixelShaderConstantF", D3D_OK, {startRegister, count}, std::vector<float>(data, data + count * 4));
    return D3D_OK;
}

HRESULT Device::GetPixelShaderConstantF(UINT startRegister, float * data, UINT count) {
    if (!data || startRegister > kPixelShaderConstants || count > kPixelShaderConstants - startRegister)
        return D3DERR_INVALIDCALL;
    std::memcpy(data, &state_.pixelConstants[startRegister * 4], count * 4 * sizeof(float));
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9 * streamData, UINT offsetInBytes,
                                UINT stride) {
    Counted * counted = countedOf(streamData);
    if (streamNumber >= std::min<UINT>(caps_.MaxStreams, kStreams) || stride > caps_.MaxStreamStride ||
        (offsetInBytes && !(caps_.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET)) ||
        (streamData && (!counted || counted->owner() != this)))
        return logged("SetStreamSource", D3DERR_INVALIDCALL, {streamNumber, ptr(streamData), offsetInBytes, stride});
    StreamBinding & binding = target().streams[streamNumber];
    assignBound(binding.buffer, streamData);
    binding.offset = offsetInBytes;
    binding.stride = stride;
    if (recording_) recordMask_.streams.set(streamNumber);
    return logged("SetStreamSource", D3D_OK, {streamNumber, ptr(streamData), offsetInBytes, stride});
}

HRESULT Device::GetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9 ** streamData, UINT * offsetInBytes,
                                UINT * stride) {
    if (!streamData || !offsetInBytes || !stride || streamNumber >= kStreams) return D3DERR_INVALIDCALL;
    StreamBinding const & binding = state_.streams[streamNumber];
    handOut(binding.buffer, streamData);
    *offsetInBytes = binding.offset;
    *stride = binding.stride;
    return D3D_OK;
}

HRESULT Device::SetStreamSourceFreq(UINT streamNumber, UINT setting) {
    if (streamNumber >= kStreams) return logged("SetStreamSourceFreq", D3DERR_INVALIDCALL, {streamNumber, setting});
    target().streams[streamNumber].frequency = setting;
    if (recording_) recordMask_.streamFrequencies.set(streamNumber);
    return logged("SetStreamSourceFreq", D3D_OK, {streamNumber, setting});
}

HRESULT Device::GetStreamSourceFreq(UINT streamNumber, UINT * setting) {
    if (!setting || streamNumber >= kStreams) return D3DERR_INVALIDCALL;
    *setting = state_.streams[streamNumber].frequency;
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9 * indexData) {
    Counted * counted = countedOf(indexData);
    if (indexData && (!counted || counted->owner() != this))
        return logged("SetIndices", D3DERR_INVALIDCALL, {ptr(indexData)});
    assignBound(target().indices, indexData);
    if (recording_) recordMask_.indices = true;
    return logged("SetIndices", D3D_OK, {ptr(indexData)});
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9 ** indexData) {
    if (!indexData) return D3DERR_INVALIDCALL;
    handOut(state_.indices, indexData);
    return D3D_OK;
}

}  // namespace d3d9
}  // namespace platform
