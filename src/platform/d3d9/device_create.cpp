// Resource, vertex declaration and shader creation of the device front.
#include "d3d9/device.h"
#include "d3d9/direct3d.h"
#include "d3d9/formats.h"
#include "d3d9/hooks.h"

#include <algorithm>
#include <new>

namespace platform {
namespace d3d9 {

using testing::d3d9::Op;

namespace {

// Larger requests are refused as out of memory instead of being attempted.
constexpr UINT64 kMaxResourceBytes = 1ull << 30;
// Cap on any single edge, checked by edgesAllowed and by the cube edge test; the adapter's and
// backend's own, usually smaller, limit is applied separately through maxSurfaceSize.
constexpr UINT kMaxSurfaceEdge = 65536;

// Zero in either dimension is refused, and 65536 itself is still allowed; textures, render
// targets, depth-stencil and offscreen surfaces all pass through here.
bool edgesAllowed(UINT width, UINT height) {
    return width > 0 && height > 0 && width <= kMaxSurfaceEdge && height <= kMaxSurfaceEdge;
}

// More than any limit when they would not fit in 64 bits.
UINT64 surfaceBytes(D3DFORMAT format, UINT width, UINT height) {
    // rowPitch and rowCount come from the format table, so block-compressed formats count rows of
    // blocks, not pixels.
    UINT64 pitch = rowPitch(format, width), rows = rowCount(format, height);
    // When pitch * rows would overflow, the size saturates to the largest value, which always
    // exceeds kMaxResourceBytes, so create turns it into E_OUTOFMEMORY; zero rows gives zero. A
    // pitch of 4096 bytes over 1024 rows gives 4194304.
    return rows && pitch > ~UINT64(0) / rows ? ~UINT64(0) : pitch * rows;
}

// Sums every mip level, halving each edge but never below 1.
UINT64 chainBytes(D3DFORMAT format, UINT width, UINT height, UINT levels) {
    UINT64 total = 0;
    // levels == 0 means the full chain: an 8x4 texture counts 8x4, 4x2, 2x1 and 1x1, four levels.
    // A count larger than the full chain still stops at 1x1, and levels 2 counts only 8x4 and 4x2.
    for (UINT i = 0; i < levels || levels == 0; ++i) {
        total += surfaceBytes(format, width, height);
        if (width == 1 && height == 1) break;
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
    return total;
}

}  // namespace

// The smaller of the two limits wins, so a backend unable to render large surfaces narrows what
// the adapter reports.
UINT Device::maxSurfaceSize() { return std::min(adapterDescription().maxSurfaceSize, backend_->maxSurfaceSize()); }

// Only edges are compared here; byte totals against video memory are checked later in create.
bool Device::fitsVideoMemory(D3DPOOL pool, UINT width, UINT height) {
    if (pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH) return true;
    UINT limit = maxSurfaceSize();
    return width <= limit && height <= limit;
}

// Runs before any buffer exists, so a refusal leaves the current swap chain untouched.
HRESULT Device::swapChainFits(D3DPRESENT_PARAMETERS const & p) {
    UINT limit = maxSurfaceSize();
    UINT64 const buffer = surfaceBytes(p.BackBufferFormat, p.BackBufferWidth, p.BackBufferHeight);
    UINT64 const depth =
        p.EnableAutoDepthStencil ? surfaceBytes(p.AutoDepthStencilFormat, p.BackBufferWidth, p.BackBufferHeight) : 0;
    // Edges are checked against the surface limit, and each surface's bytes against the
    // per-resource cap, before any totals are formed.
    if (p.BackBufferWidth > limit || p.BackBufferHeight > limit || buffer > kMaxResourceBytes ||
        depth > kMaxResourceBytes)
        return D3DERR_OUTOFVIDEOMEMORY;
    // Every surface may fit on its own and the chain not: every back buffer
    // and the depth buffer, each with all its samples, against what video
    // memory the chain can have. Each part is at most kMaxResourceBytes and
    // there are at most 2^32 back buffers, so one sample's worth fits in 64
    // bits; the samples are compared by division.
    UINT64 const count = std::max(1u, p.BackBufferCount);   // none is one
    // With both terms capped at 2^30 and the count at most 2^32, this product cannot overflow 64
    // bits.
    UINT64 const perSample = buffer * count + depth;
    // Dividing the budget rather than multiplying by samples avoids overflow: a 256 MiB budget at
    // 4 samples allows 64 MiB per sample, so three 8 MiB back buffers and an 8 MiB depth buffer
    // (32 MiB) fit.
    if (perSample > videoBytesForSwapChain() / samplesPerPixel(p.MultiSampleType)) return D3DERR_OUTOFVIDEOMEMORY;
    return D3D_OK;
}

UINT64 Device::videoBytesForSwapChain() const {
    // The old swap chain and whatever only the device binds go with a
    // Reset; what the application holds in the default pool stays. (Reset
    // refuses while there is any, and a new device has nothing yet.)
    UINT64 held = 0;
    // Only objects that block a Reset and still have references outside the device count;
    // device-internal ones are expected to go with the old chain.
    for (Counted * object : objects_)
        if (object->blocksReset() && object->externalCount() > 0) held += object->videoBytes();
    UINT64 budget = adapterDescription().videoMemoryBytes;
    // Clamps to zero instead of wrapping when held memory already meets or exceeds the adapter's.
    return held >= budget ? 0 : budget - held;
}

// Shared by the resource creators: any pool past SCRATCH is invalid, render-target and
// depth-stencil usage need the default pool, and dynamic usage is refused in managed and scratch
// pools (system memory may be dynamic).
HRESULT Device::checkResourcePool(D3DPOOL pool, DWORD usage) const {
    if (pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && (pool == D3DPOOL_MANAGED || pool == D3DPOOL_SCRATCH))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Asks the owning Direct3D object against the adapter's current display format; only the
// render-target and depth-stencil bits are passed, so flags such as dynamic or autogenmipmap do
// not change the answer.
bool Device::textureFormatSupported(DWORD usage, D3DFORMAT format, D3DRESOURCETYPE type) const {
    D3DDISPLAYMODE mode;
    d3d_->GetAdapterDisplayMode(adapter_, &mode);
    HRESULT hr = d3d_->CheckDeviceFormat(adapter_, type_, mode.Format,
                                         usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL), type, format);
    return SUCCEEDED(hr);
}

// Order matters: the byte cap first, so an oversize request is out of memory even when a failure
// is scripted; then the script; then allocation, where bad_alloc maps to the pool's kind of
// memory.
template <class Interface, class Make>
HRESULT Device::create(Op op, UINT64 bytes, D3DPOOL pool, Interface ** result, Make make) {
    if (bytes > kMaxResourceBytes) return E_OUTOFMEMORY;
    HRESULT scripted = scriptedResult(op);
    if (FAILED(scripted)) return scripted;
    decltype(make()) created = nullptr;
    try {
        created = make();
    } catch (std::bad_alloc const &) {
        return pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    }
    // The default pool lives in video memory alone, in what the rest of it
    // leaves: managed resources give way to it.
    if (pool == D3DPOOL_DEFAULT) {
        // Checked after the object is made, and the new object is released on refusal, so nothing
        // is handed out.
        if (defaultPoolBytes() > adapterDescription().videoMemoryBytes) {
            created->release();
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        // With kKeepNone no managed share is protected, so any of them may be evicted to make room
        // for the new default-pool resource.
        giveWay(kKeepNone);
    }
    // The backend learns of the resource before any managed share is brought in or evicted, so it
    // never receives eviction news for an object it has not seen.
    backend_->created(*created);
    if (pool == D3DPOOL_MANAGED) {
        // The new managed resource takes the next use count, making it the most recently used and
        // the last one giving way.
        created->share() = {true, false, ++useCount_};
        // One too large to have video memory beside the default pool is drawn from its memory.
        if (!bringIn(*created)) backend_->evicted(*created);
    }
    *result = created;
    return D3D_OK;
}

// A non-null shared handle is always refused, and the out pointer is nulled before any other check
// so every failure leaves it null.
HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9 ** texture, HANDLE * sharedHandle) {
    if (!texture || sharedHandle) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!edgesAllowed(width, height) ||
        !formatInfo(format).known || FAILED(checkResourcePool(pool, usage)))
        return D3DERR_INVALIDCALL;
    // Scratch textures skip every device capability check: only edges, format and pool rules
    // apply.
    if (pool != D3DPOOL_SCRATCH) {
        if (width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight || !fitsVideoMemory(pool, width, height))
            return D3DERR_INVALIDCALL;
        // Edges are already nonzero here; 256 & 255 is 0, so it is a power of two, while 96 & 95
        // is 64, so it is not.
        bool pow2 = (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
        // Non-power-of-two edges are refused only when the caps demand powers of two without the
        // conditional exception.
        if ((caps_.TextureCaps & D3DPTEXTURECAPS_POW2) && !(caps_.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) &&
            !pow2)
            return D3DERR_INVALIDCALL;
        if (!textureFormatSupported(usage, format, D3DRTYPE_TEXTURE)) return D3DERR_INVALIDCALL;
        // Automatic mipmaps allow levels of 0 or 1 only.
        if ((usage & D3DUSAGE_AUTOGENMIPMAP) && levels > 1) return D3DERR_INVALIDCALL;
    }
    return create(Op::CreateTexture, chainBytes(format, width, height, levels), pool, texture,
                  [&] { return new Texture(this, width, height, levels, usage, format, pool); });
}

// Unlike CreateTexture, no power-of-two test is made here.
HRESULT Device::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DCubeTexture9 ** cubeTexture, HANDLE * sharedHandle) {
    if (!cubeTexture || sharedHandle) return D3DERR_INVALIDCALL;
    *cubeTexture = nullptr;
    if (edgeLength == 0 || edgeLength > kMaxSurfaceEdge || !formatInfo(format).known ||
        FAILED(checkResourcePool(pool, usage)))
        return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_SCRATCH) {
        // Only MaxTextureWidth bounds the edge, since a cube face is square.
        if (!(caps_.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) || edgeLength > caps_.MaxTextureWidth ||
            !fitsVideoMemory(pool, edgeLength, edgeLength))
            return D3DERR_INVALIDCALL;
        if (!textureFormatSupported(usage, format, D3DRTYPE_CUBETEXTURE)) return D3DERR_INVALIDCALL;
        if ((usage & D3DUSAGE_AUTOGENMIPMAP) && levels > 1) return D3DERR_INVALIDCALL;
    }
    // Six faces, each with the full mip chain.
    return create(Op::CreateCubeTexture, chainBytes(format, edgeLength, edgeLength, levels) * 6, pool, cubeTexture,
                  [&] { return new CubeTexture(this, edgeLength, levels, usage, format, pool); });
}

// Scratch is refused for buffers, as are render-target and depth-stencil usage.
HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9 ** vertexBuffer, HANDLE * sharedHandle) {
    if (!vertexBuffer || sharedHandle) return D3DERR_INVALIDCALL;
    *vertexBuffer = nullptr;
    if (length == 0 || pool == D3DPOOL_SCRATCH || FAILED(checkResourcePool(pool, usage)) ||
        (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
        return D3DERR_INVALIDCALL;
    if (fvf != 0) {
        UINT vertexSize = 0;
        // The end-marker element is skipped; the vertex size is the furthest element end: 12 bytes
        // at offset 0 and 4 bytes at offset 12 give 16, so a 15-byte buffer with that format
        // fails.
        for (auto const & element : elementsFromFvf(fvf))
            if (element.Stream != 0xFF) vertexSize = std::max<UINT>(vertexSize, element.Offset + declTypeSize(element.Type));
        // A buffer with a vertex format holds at least one vertex.
        if (length < vertexSize) return D3DERR_INVALIDCALL;
    }
    return create(Op::CreateVertexBuffer, length, pool, vertexBuffer,
                  [&] { return new VertexBuffer(this, length, usage, fvf, pool); });
}

// The length is not checked against the index size, so a 3-byte INDEX16 buffer is accepted.
HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9 ** indexBuffer, HANDLE * sharedHandle) {
    if (!indexBuffer || sharedHandle) return D3DERR_INVALIDCALL;
    *indexBuffer = nullptr;
    if (length == 0 || pool == D3DPOOL_SCRATCH || FAILED(checkResourcePool(pool, usage)) ||
        (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
        return D3DERR_INVALIDCALL;
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    // 32-bit indices need a device whose MaxVertexIndex exceeds 0xFFFF.
    if (format == D3DFMT_INDEX32 && caps_.MaxVertexIndex <= 0xFFFF) return D3DERR_INVALIDCALL;
    return create(Op::CreateIndexBuffer, length, pool, indexBuffer,
                  [&] { return new IndexBuffer(this, length, usage, format, pool); });
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                   DWORD multisampleQuality, BOOL lockable, IDirect3DSurface9 ** surface,
                                   HANDLE * sharedHandle) {
    if (!surface || sharedHandle) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (!edgesAllowed(width, height) || !fitsVideoMemory(D3DPOOL_DEFAULT, width, height) ||
        !textureFormatSupported(D3DUSAGE_RENDERTARGET, format, D3DRTYPE_SURFACE))
        return D3DERR_INVALIDCALL;
    DWORD levels = 0;
    // The quality must be below the level count the multisample query returns, and a lockable
    // render target cannot be multisampled.
    if (FAILED(d3d_->CheckDeviceMultiSampleType(adapter_, type_, format, parameters_.Windowed, multiSample, &levels)) ||
        multisampleQuality >= levels || (lockable && multiSample != D3DMULTISAMPLE_NONE))
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{format,      D3DRTYPE_SURFACE,   D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                         multiSample, multisampleQuality, width,                 height};
    // Bytes are counted for one sample, regardless of multiSample.
    return create(Op::CreateRenderTarget, surfaceBytes(format, width, height), D3DPOOL_DEFAULT, surface,
                  [&] { return new Surface(this, desc, lockable != FALSE, true); });
}

// The discard flag is accepted but unused.
HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                          DWORD multisampleQuality, BOOL, IDirect3DSurface9 ** surface,
                                          HANDLE * sharedHandle) {
    if (!surface || sharedHandle) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (!edgesAllowed(width, height) || !fitsVideoMemory(D3DPOOL_DEFAULT, width, height) ||
        !textureFormatSupported(D3DUSAGE_DEPTHSTENCIL, format, D3DRTYPE_SURFACE))
        return D3DERR_INVALIDCALL;
    DWORD levels = 0;
    if (FAILED(d3d_->CheckDeviceMultiSampleType(adapter_, type_, format, parameters_.Windowed, multiSample, &levels)) ||
        multisampleQuality >= levels)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{format,      D3DRTYPE_SURFACE,   D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                         multiSample, multisampleQuality, width,                 height};
    // Only the lockable depth formats make a lockable surface.
    bool lockable = format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D32F_LOCKABLE;
    return create(Op::CreateDepthStencilSurface, surfaceBytes(format, width, height), D3DPOOL_DEFAULT, surface,
                  [&] { return new Surface(this, desc, lockable, true); });
}

// Managed pool is refused for plain surfaces; the surface is always made lockable.
HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9 ** surface, HANDLE * sharedHandle) {
    if (!surface || sharedHandle) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (!edgesAllowed(width, height) || !fitsVideoMemory(pool, width, height) ||
        pool == D3DPOOL_MANAGED || pool > D3DPOOL_SCRATCH || !formatInfo(format).known)
        return D3DERR_INVALIDCALL;
    // A format passes when the device takes it either as a plain surface or as a render target.
    if (pool != D3DPOOL_SCRATCH && !textureFormatSupported(0, format, D3DRTYPE_SURFACE) &&
        !textureFormatSupported(D3DUSAGE_RENDERTARGET, format, D3DRTYPE_SURFACE))
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
    return create(Op::CreateOffscreenPlainSurface, surfaceBytes(format, width, height), pool, surface,
                  [&] { return new Surface(this, desc, true, true); });
}

// Declarations bypass create: no byte cap or pool applies, though a scripted failure is still
// honored.
HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9 * vertexElements,
                                        IDirect3DVertexDeclaration9 ** declaration) {
    if (!vertexElements || !declaration) return D3DERR_INVALIDCALL;
    *declaration = nullptr;
    std::vector<D3DVERTEXELEMENT9> elements;
    for (UINT i = 0;; ++i) {
        // The end marker must appear among the first MAXD3DDECLLENGTH entries; a list without one
        // fails here rather than reading past that count.
        if (i >= MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;
        D3DVERTEXELEMENT9 const & e = vertexElements[i];
        // The end marker itself is kept as the last element.
        elements.push_back(e);
        if (e.Stream == 0xFF) break;
        // Offsets must be multiples of four, and each stream index must fall below kStreams.
        if (e.Stream >= kStreams || e.Type >= D3DDECLTYPE_UNUSED || e.Usage > D3DDECLUSAGE_SAMPLE ||
            e.UsageIndex > MAXD3DDECLUSAGEINDEX || e.Offset % 4 != 0)
            return D3DERR_INVALIDCALL;
        // Compares the new element against earlier ones only; a repeated usage and usage index
        // pair fails.
        for (size_t k = 0; k + 1 < elements.size(); ++k)
            if (elements[k].Usage == e.Usage && elements[k].UsageIndex == e.UsageIndex) return D3DERR_INVALIDCALL;
    }
    HRESULT scripted = scriptedResult(Op::CreateVertexDeclaration);
    if (FAILED(scripted)) return scripted;
    auto * made = new VertexDeclaration(this, std::move(elements), 0);
    backend_->created(*made);
    *declaration = made;
    return D3D_OK;
}

// Declarations made from an FVF are cached by their code and kept by the device, so the backend is
// told of each code once; zero means no declaration.
VertexDeclaration * Device::declarationForFvf(DWORD fvf) {
    if (fvf == 0) return nullptr;
    auto it = fvfDeclarations_.find(fvf);
    if (it != fvfDeclarations_.end()) return it->second;
    auto * declaration = new VertexDeclaration(this, elementsFromFvf(fvf), fvf);
    fvfDeclarations_[fvf] = declaration;
    backend_->created(*declaration);
    return declaration;
}

namespace {

std::string & shaderRefusal() {
    // One reason per thread, so shader creation on different threads does not overwrite another
    // thread's reason.
    thread_local std::string refusal;
    return refusal;
}

}  // namespace

// The reference stays valid, but the next shader creation on the same thread clears or replaces
// its text.
std::string const & lastShaderRefusal() { return shaderRefusal(); }

// The shader, or nothing when the backend refuses its code: the reason is
// then the thread's lastShaderRefusal.
template <class Made, class Interface>
HRESULT Device::createShader(std::vector<DWORD> tokens, Interface ** shader) {
    shaderRefusal().clear();
    auto * made = new Made(this, std::move(tokens));
    // The backend writes its reason into the thread's string when it refuses.
    HRESULT hr = backend_->created(*made, shaderRefusal());
    if (FAILED(hr)) {
        // A refused shader is released and nothing is handed out; the out pointer stays as the
        // caller left it, null.
        made->Release();
        return hr;
    }
    *shader = made;
    return D3D_OK;
}

HRESULT Device::CreateVertexShader(const DWORD * function, IDirect3DVertexShader9 ** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    // Cleared before the token checks, so a refusal by them leaves no stale reason from an earlier
    // shader.
    shaderRefusal().clear();
    std::vector<DWORD> tokens = shaderTokens(function);
    // The first token is the version: the high half 0xFFFE marks a vertex shader, and the whole
    // token compares directly with the caps version, so a vs_2_0 token (0xFFFE0200) passes on a
    // device reporting 0xFFFE0300.
    if (tokens.empty() || (tokens[0] & 0xFFFF0000u) != 0xFFFE0000u || tokens[0] > caps_.VertexShaderVersion)
        return D3DERR_INVALIDCALL;
    return createShader<VertexShader>(std::move(tokens), shader);
}

HRESULT Device::CreatePixelShader(const DWORD * function, IDirect3DPixelShader9 ** shader) {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    shaderRefusal().clear();
    std::vector<DWORD> tokens = shaderTokens(function);
    // Pixel shader tokens carry 0xFFFF in the high half and are bounded by PixelShaderVersion in
    // the same way.
    if (tokens.empty() || (tokens[0] & 0xFFFF0000u) != 0xFFFF0000u || tokens[0] > caps_.PixelShaderVersion)
        return D3DERR_INVALIDCALL;
    return createShader<PixelShader>(std::move(tokens), shader);
}


}  // namespace d3d9
}  // namespace platform
