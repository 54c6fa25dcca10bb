#include "d3d9/resources.h"
#include "d3d9/device.h"
#include "d3d9/formats.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace d3d9 {

namespace {

// Hands out an interface pointer with a reference, or E_NOINTERFACE.
HRESULT answer(IUnknown * self, void * pointer, void ** object) {
    self->AddRef();
    *object = pointer;
    return S_OK;
}

// Contents after a discard are undefined; a pattern shows code that reads them.
constexpr BYTE kDiscardedByte = 0xCD;

// Writing the pattern costs a whole buffer per discard, so only tests that
// look for it turn it on.
bool fillDiscards = false;

}  // namespace

// ---------------------------------------------------------------- Surface

Surface::Surface(Device * device, D3DSURFACE_DESC const & desc, bool lockable, Counted * container,
                 IUnknown * containerInterface, bool held)
    : Counted(device, container, held),
      desc_(desc),
      lockable_(lockable),
      containerInterface_(containerInterface),
      pitch_(rowPitch(desc.Format, desc.Width)),
      rows_(rowCount(desc.Format, desc.Height)),
      bits_(static_cast<size_t>(pitch_) * rows_) {}

HRESULT Surface::QueryInterface(REFIID riid, void ** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DSurface9)
        return answer(this, static_cast<IDirect3DSurface9 *>(this), object);
    return E_NOINTERFACE;
}

HRESULT Surface::GetDevice(IDirect3DDevice9 ** device) {
    if (!device) return D3DERR_INVALIDCALL;
    getDevice(owner(), device);
    return D3D_OK;
}

DWORD Surface::SetPriority(DWORD priority) {
    DWORD old = priority_;
    priority_ = priority;
    return old;
}

DWORD Surface::GetPriority() { return priority_; }

HRESULT Surface::GetContainer(REFIID riid, void ** container) {
    if (!container) return D3DERR_INVALIDCALL;
    *container = nullptr;
    // A surface that is no texture level belongs to the device.
    if (containerInterface_) return containerInterface_->QueryInterface(riid, container);
    return owner()->QueryInterface(riid, container);
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC * desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT * lockedRect, const RECT * rect, DWORD flags) {
    if (!lockedRect || !lockable_ || locked_) return D3DERR_INVALIDCALL;
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
            static_cast<UINT>(rect->right) > desc_.Width || static_cast<UINT>(rect->bottom) > desc_.Height)
            return D3DERR_INVALIDCALL;
        FormatInfo info = formatInfo(desc_.Format);
        if (info.blockSize > 1) {
            // Compressed surfaces lock whole blocks only.
            if (rect->left % 4 || rect->top % 4) return D3DERR_INVALIDCALL;
            offset = static_cast<size_t>(rect->top / 4) * pitch_ + static_cast<size_t>(rect->left / 4) * info.blockBytes;
        } else {
            offset = static_cast<size_t>(rect->top) * pitch_ + static_cast<size_t>(rect->left) * info.blockBytes;
        }
    } else if (fillDiscards && (flags & D3DLOCK_DISCARD) && (desc_.Usage & D3DUSAGE_DYNAMIC)) {
        std::fill(bits_.begin(), bits_.end(), kDiscardedByte);
    }
    locked_ = true;
    lockedRect->Pitch = static_cast<INT>(pitch_);
    lockedRect->pBits = bits_.data() + offset;
    return D3D_OK;
}

HRESULT Surface::UnlockRect() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

bool Surface::blocksReset() const { return desc_.Pool == D3DPOOL_DEFAULT; }

UINT64 Surface::videoBytes() const {
    return desc_.Pool == D3DPOOL_DEFAULT || desc_.Pool == D3DPOOL_MANAGED ? bits_.size() : 0;
}

// ---------------------------------------------------------------- textures

namespace {

UINT fullChain(UINT width, UINT height) {
    UINT levels = 1;
    while (width > 1 || height > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++levels;
    }
    return levels;
}

bool levelLockable(D3DPOOL pool, DWORD usage) {
    // Default-pool textures are video memory: only dynamic ones can be locked.
    return pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC);
}

}  // namespace

Texture::Texture(Device * device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Counted(device, nullptr, true), pool_(pool) {
    UINT chain = fullChain(width, height);
    // An automatically generated chain shows only its top level.
    levelCount_ = (usage & D3DUSAGE_AUTOGENMIPMAP) ? 1 : (levels == 0 ? chain : std::min(levels, chain));
    for (UINT i = 0; i < levelCount_; ++i) {
        D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0,
                             std::max(1u, width >> i), std::max(1u, height >> i)};
        levels_.emplace_back(new Surface(device, desc, levelLockable(pool, usage), this,
                                         static_cast<IDirect3DTexture9 *>(this), true));
    }
}

HRESULT Texture::QueryInterface(REFIID riid, void ** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DBaseTexture9 ||
        riid == IID_IDirect3DTexture9)
        return answer(this, static_cast<IDirect3DTexture9 *>(this), object);
    return E_NOINTERFACE;
}

HRESULT Texture::GetDevice(IDirect3DDevice9 ** device) {
    if (!device) return D3DERR_INVALIDCALL;
    getDevice(owner(), device);
    return D3D_OK;
}

DWORD Texture::SetPriority(DWORD priority) {
    DWORD old = priority_;
    if (pool_ == D3DPOOL_MANAGED) priority_ = priority;
    return old;
}

DWORD Texture::SetLOD(DWORD lod) {
    DWORD old = lod_;
    if (pool_ == D3DPOOL_MANAGED) lod_ = std::min(lod, levelCount_ - 1);
    return old;
}

HRESULT Texture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filterType) {
    if (filterType == D3DTEXF_NONE) return D3DERR_INVALIDCALL;
    autoGenFilter_ = filterType;
    return D3D_OK;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC * desc) {
    if (level >= levelCount_ || !desc) return D3DERR_INVALIDCALL;
    return levels_[level]->GetDesc(desc);
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9 ** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level >= levelCount_) return D3DERR_INVALIDCALL;
    levels_[level]->AddRef();
    *surface = levels_[level].get();
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT * lockedRect, const RECT * rect, DWORD flags) {
    if (level >= levelCount_) return D3DERR_INVALIDCALL;
    return levels_[level]->LockRect(lockedRect, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level) {
    if (level >= levelCount_) return D3DERR_INVALIDCALL;
    return levels_[level]->UnlockRect();
}

UINT64 Texture::videoBytes() const {
    if (pool_ != D3DPOOL_DEFAULT && pool_ != D3DPOOL_MANAGED) return 0;
    UINT64 total = 0;
    for (auto const & level : levels_) total += level->byteSize();
    return total;
}

CubeTexture::CubeTexture(Device * device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Counted(device, nullptr, true), pool_(pool) {
    UINT chain = fullChain(edge, edge);
    levelCount_ = (usage & D3DUSAGE_AUTOGENMIPMAP) ? 1 : (levels == 0 ? chain : std::min(levels, chain));
    for (UINT f = 0; f < 6; ++f) {
        for (UINT i = 0; i < levelCount_; ++i) {
            UINT size = std::max(1u, edge >> i);
            D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, size, size};
            faces_.emplace_back(new Surface(device, desc, levelLockable(pool, usage), this,
                                            static_cast<IDirect3DCubeTexture9 *>(this), true));
        }
    }
}

HRESULT CubeTexture::QueryInterface(REFIID riid, void ** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DBaseTexture9 ||
        riid == IID_IDirect3DCubeTexture9)
        return answer(this, static_cast<IDirect3DCubeTexture9 *>(this), object);
    return E_NOINTERFACE;
}

HRESULT CubeTexture::GetDevice(IDirect3DDevice9 ** device) {
    if (!device) return D3DERR_INVALIDCALL;
    getDevice(owner(), device);
    return D3D_OK;
}

DWORD CubeTexture::SetPriority(DWORD priority) {
    DWORD old = priority_;
    if (pool_ == D3DPOOL_MANAGED) priority_ = priority;
    return old;
}

DWORD CubeTexture::SetLOD(DWORD lod) {
    DWORD old = lod_;
    if (pool_ == D3DPOOL_MANAGED) lod_ = std::min(lod, levelCount_ - 1);
    return old;
}

HRESULT CubeTexture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filterType) {
    if (filterType == D3DTEXF_NONE) return D3DERR_INVALIDCALL;
    autoGenFilter_ = filterType;
    return D3D_OK;
}

Surface * CubeTexture::face(D3DCUBEMAP_FACES face, UINT level) {
    if (static_cast<UINT>(face) >= 6 || level >= levelCount_) return nullptr;
    return faces_[face * levelCount_ + level].get();
}

HRESULT CubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC * desc) {
    Surface * surface = face(D3DCUBEMAP_FACE_POSITIVE_X, level);
    if (!surface || !desc) return D3DERR_INVALIDCALL;
    return surface->GetDesc(desc);
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES faceType, UINT level, IDirect3DSurface9 ** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    Surface * s = face(faceType, level);
    if (!s) return D3DERR_INVALIDCALL;
    s->AddRef();
    *surface = s;
    return D3D_OK;
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES faceType, UINT level, D3DLOCKED_RECT * lockedRect, const RECT * rect,
                              DWORD flags) {
    Surface * s = face(faceType, level);
    return s ? s->LockRect(lockedRect, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES faceType, UINT level) {
    Surface * s = face(faceType, level);
    return s ? s->UnlockRect() : D3DERR_INVALIDCALL;
}

UINT64 CubeTexture::videoBytes() const {
    if (pool_ != D3DPOOL_DEFAULT && pool_ != D3DPOOL_MANAGED) return 0;
    UINT64 total = 0;
    for (auto const & surface : faces_) total += surface->byteSize();
    return total;
}

// ---------------------------------------------------------------- buffers

HRESULT BufferMemory::lock(UINT offset, UINT size, void ** data, DWORD flags) {
    if (!data) return D3DERR_INVALIDCALL;
    UINT length = static_cast<UINT>(bytes_.size());
    if (offset > length || (size && size > length - offset)) return D3DERR_INVALIDCALL;
    // Buffers may be locked again while locked; every lock needs its unlock.
    if (fillDiscards && (flags & D3DLOCK_DISCARD) && lockCount_ == 0)
        std::fill(bytes_.begin(), bytes_.end(), kDiscardedByte);
    ++lockCount_;
    *data = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT BufferMemory::unlock() {
    if (lockCount_ == 0) return D3DERR_INVALIDCALL;
    --lockCount_;
    return D3D_OK;
}

VertexBuffer::VertexBuffer(Device * device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : Counted(device, nullptr, true),
      BufferMemory(length),
      desc_{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf} {}

HRESULT VertexBuffer::QueryInterface(REFIID riid, void ** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DVertexBuffer9)
        return answer(this, static_cast<IDirect3DVertexBuffer9 *>(this), object);
    return E_NOINTERFACE;
}

HRESULT VertexBuffer::GetDevice(IDirect3DDevice9 ** device) {
    if (!device) return D3DERR_INVALIDCALL;
    getDevice(owner(), device);
    return D3D_OK;
}

DWORD VertexBuffer::SetPriority(DWORD priority) {
    DWORD old = priority_;
    if (desc_.Pool == D3DPOOL_MANAGED) priority_ = priority;
    return old;
}

HRESULT VertexBuffer::Lock(UINT offsetToLock, UINT sizeToLock, void ** data, DWORD flags) {
    return lock(offsetToLock, sizeToLock, data, flags);
}

HRESULT VertexBuffer::Unlock() { return unlock(); }

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC * desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

UINT64 VertexBuffer::videoBytes() const {
    return desc_.Pool == D3DPOOL_DEFAULT || desc_.Pool == D3DPOOL_MANAGED ? bytes_.size() : 0;
}

IndexBuffer::IndexBuffer(Device * device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Counted(device, nullptr, true),
      BufferMemory(length),
      desc_{format, D3DRTYPE_INDEXBUFFER, usage, pool, length} {}

HRESULT IndexBuffer::QueryInterface(REFIID riid, void ** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DIndexBuffer9)
        return answer(this, static_cast<IDirect3DIndexBuffer9 *>(this), object);
    return E_NOINTERFACE;
}

HRESULT IndexBuffer::GetDevice(IDirect3DDevice9 ** device) {
    if (!device) return D3DERR_INVALIDCALL;
    getDevice(owner(), device);
    return D3D_OK;
}

DWORD IndexBuffer::SetPriority(DWORD priority) {
    DWORD old = priority_;
    if (desc_.Pool == D3DPOOL_MANAGED) priority_ = priority;
    return old;
}

HRESULT IndexBuffer::Lock(UINT offsetToLock, UINT sizeToLock, void ** data, DWORD flags) {
    return lock(offsetToLock, sizeToLock, data, flags);
}

HRESULT IndexBuffer::Unlock() { return unlock(); }

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC * desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

UINT64 IndexBuffer::videoBytes() const {
    return desc_.Pool == D3DPOOL_DEFAULT || desc_.Pool == D3DPOOL_MANAGED ? bytes_.size() : 0;
}

// ---------------------------------------------------------------- declarations and shaders

VertexDeclaration::VertexDeclaration(Device * device, std::vector<D3DVERTEXELEMENT9> elements, DWORD fvf)
    : Counted(device, nullptr, fvf == 0), elements_(std::move(elements)), fvf_(fvf) {}

HRESULT VertexDeclaration::QueryInterface(REFIID riid, void ** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDirect3DVertexDeclaration9)
        return answer(this, static_cast<IDirect3DVertexDeclaration9 *>(this), object);
    return E_NOINTERFACE;
}

HRESULT VertexDeclaration::GetDevice(IDirect3DDevice9 ** device) {
    if (!device) return D3DERR_INVALIDCALL;
    getDevice(owner(), device);
    return D3D_OK;
}

HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9 * elements, UINT * numElements) {
    if (!numElements) return D3DERR_INVALIDCALL;
    // Without an array only the count (end marker included) is reported.
    if (elements) std::copy(elements_.begin(), elements_.end(), elements);
    *numElements = static_cast<UINT>(elements_.size());
    return D3D_OK;
}

std::vector<DWORD> shaderTokens(const DWORD * function) {
    std::vector<DWORD> tokens;
    if (!function) return tokens;
    DWORD version = function[0] & 0xFFFF0000u;
    if (version != 0xFFFE0000u && version != 0xFFFF0000u) return tokens;
    // The function ends at its end token; comments carry their length in the high word.
    for (size_t i = 0;; ++i) {
        DWORD token = function[i];
        tokens.push_back(token);
        if (token == 0x0000FFFFu) break;
        if (i > 0 && (token & 0xFFFFu) == 0xFFFEu) {
            DWORD length = (token >> 16) & 0x7FFFu;
            for (DWORD k = 0; k < length; ++k) tokens.push_back(function[++i]);
        }
    }
    return tokens;
}

template <class Interface>
Shader<Interface>::Shader(Device * device, std::vector<DWORD> tokens)
    : Counted(device, nullptr, true), tokens_(std::move(tokens)) {}

template <class Interface>
HRESULT Shader<Interface>::QueryInterface(REFIID riid, void ** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    IID const & own = std::is_same<Interface, IDirect3DVertexShader9>::value ? IID_IDirect3DVertexShader9
                                                                              : IID_IDirect3DPixelShader9;
    if (riid == IID_IUnknown || riid == own) return answer(this, static_cast<Interface *>(this), object);
    return E_NOINTERFACE;
}

template <class Interface>
HRESULT Shader<Interface>::GetDevice(IDirect3DDevice9 ** device) {
    if (!device) return D3DERR_INVALIDCALL;
    getDevice(owner(), device);
    return D3D_OK;
}

template <class Interface>
HRESULT Shader<Interface>::GetFunction(void * data, UINT * sizeOfData) {
    if (!sizeOfData) return D3DERR_INVALIDCALL;
    UINT size = static_cast<UINT>(tokens_.size() * sizeof(DWORD));
    if (data) {
        if (*sizeOfData < size) return D3DERR_INVALIDCALL;
        std::memcpy(data, tokens_.data(), size);
    }
    *sizeOfData = size;
    return D3D_OK;
}

template class Shader<IDirect3DVertexShader9>;
template class Shader<IDirect3DPixelShader9>;

}  // namespace d3d9
}  // namespace platform

namespace platform {
namespace testing {
namespace d3d9 {

void setDiscardFill(bool enabled) { platform::d3d9::fillDiscards = enabled; }
bool discardFillEnabled() { return platform::d3d9::fillDiscards; }

}  // namespace d3d9
}  // namespace testing
}  // namespace platform
