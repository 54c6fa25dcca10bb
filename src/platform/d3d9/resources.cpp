/*
 * Implements the device's resource objects (surfaces, 2D and cube textures, vertex and index
 * buffers, vertex declarations and shaders) on memory kept in the process. Every surface owns a
 * byte array of pitch times rows, and a texture owns its level surfaces in one face-major vector.
 * Locks hand out pointers into that memory, and unlocks tell the device's backend which range
 * changed: surfaces through UnlockRect, buffers once their last nested lock is released. Index
 * buffers also keep runs of known lowest and highest index, which draws read through bounds()
 * instead of scanning the indices. Tests switch the discard pattern and a GLSL edit through the
 * functions at the end.
 */
#include "d3d9/resources.h"
#include "com/ref_counted.h"
#include "d3d9/backend.h"
#include "d3d9/device.h"
#include "d3d9/formats.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace platform {
namespace d3d9 {

namespace {

// Contents after a discard are undefined; a pattern shows code that reads them.
constexpr BYTE kDiscardedByte = 0xCD;

// Writing the pattern costs a whole buffer per discard, so only tests that
// look for it turn it on.
bool fillDiscards = false;

// Set by tests only; shaders may be made on any thread.
std::mutex glslEditLock;
// Read while glslEditLock is held, in codeOf and setShaderGlslEdit; while it tests false, the
// compiled GLSL is used as it is.
testing::d3d9::ShaderGlslEdit glslEdit;

}  // namespace

// ---------------------------------------------------------------- Surface

Surface::Surface(Device * device, D3DSURFACE_DESC const & desc, bool lockable, bool held)
    : Counted(device, nullptr, held),
      desc_(desc),
      lockable_(lockable),
      pitch_(static_cast<UINT>(rowPitch(desc.Format, desc.Width))),
      rows_(rowCount(desc.Format, desc.Height)),
      bits_(static_cast<size_t>(pitch_) * rows_) {}

// A texture level: place_ records the texture, face and level so that GetContainer can answer with
// the texture rather than the device.
Surface::Surface(TextureLevels & texture, D3DSURFACE_DESC const & desc, bool lockable, UINT face, UINT level)
    : Counted(texture.resource().owner(), &texture.resource(), true),
      desc_(desc),
      lockable_(lockable),
      place_{&texture, face, level},
      pitch_(static_cast<UINT>(rowPitch(desc.Format, desc.Width))),
      rows_(rowCount(desc.Format, desc.Height)),
      bits_(static_cast<size_t>(pitch_) * rows_) {}

HRESULT Surface::QueryInterface(REFIID riid, void ** object) {
    return queryCounted<IDirect3DSurface9, IID_IDirect3DResource9, IID_IDirect3DSurface9>(this, this, riid, object);
}

HRESULT Surface::GetDevice(IDirect3DDevice9 ** device) {
    if (!device) return D3DERR_INVALIDCALL;
    getDevice(owner(), device);
    return D3D_OK;
}

// Unlike the textures and buffers below, a surface stores any priority whatever its pool; the old
// value is returned either way.
DWORD Surface::SetPriority(DWORD priority) {
    DWORD old = priority_;
    priority_ = priority;
    return old;
}

DWORD Surface::GetPriority() { return priority_; }

// The out pointer is cleared first, so a failed query leaves it null.
HRESULT Surface::GetContainer(REFIID riid, void ** container) {
    if (!container) return D3DERR_INVALIDCALL;
    *container = nullptr;
    // A surface that is no texture level belongs to the device.
    if (place_.texture) return place_.texture->baseInterface()->QueryInterface(riid, container);
    return owner()->QueryInterface(riid, container);
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC * desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

// Only one lock at a time: a second LockRect before UnlockRect fails, unlike buffers, which nest.
HRESULT Surface::LockRect(D3DLOCKED_RECT * lockedRect, const RECT * rect, DWORD flags) {
    if (!lockedRect || !lockable_ || locked_) return D3DERR_INVALIDCALL;
    size_t offset = 0;
    if (rect) {
        // The rectangle must be non-empty and inside the surface, with right and bottom exclusive:
        // on a 64-wide surface, right 64 is accepted and 65 is refused.
        if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
            static_cast<UINT>(rect->right) > desc_.Width || static_cast<UINT>(rect->bottom) > desc_.Height)
            return D3DERR_INVALIDCALL;
        FormatInfo info = formatInfo(desc_.Format);
        if (info.blockSize > 1) {
            // Compressed surfaces lock whole blocks only.
            if (rect->left % 4 || rect->top % 4) return D3DERR_INVALIDCALL;
            // Offsets count whole blocks: top 8 and left 4 give two block rows of pitch_ down and
            // one block of blockBytes across.
            offset = static_cast<size_t>(rect->top / 4) * pitch_ + static_cast<size_t>(rect->left / 4) * info.blockBytes;
        } else {
            // Uncompressed formats have one pixel per block, so blockBytes is the size of a pixel
            // here.
            offset = static_cast<size_t>(rect->top) * pitch_ + static_cast<size_t>(rect->left) * info.blockBytes;
        }
    } else if (fillDiscards && (flags & D3DLOCK_DISCARD) && (desc_.Usage & D3DUSAGE_DYNAMIC)) {
        // The pattern is written only for a whole-surface discard lock of a dynamic surface, and
        // only while tests have turned it on.
        std::fill(bits_.begin(), bits_.end(), kDiscardedByte);
    }
    // The backend refreshes the memory before the pointer is handed out, so the caller reads what
    // the backend last produced.
    owner()->backend().readback(*this);
    locked_ = true;
    // Kept for UnlockRect, which tells the backend only this area; without a rectangle it is the
    // whole surface.
    lockedArea_ = rect ? *rect : RECT{0, 0, static_cast<LONG>(desc_.Width), static_cast<LONG>(desc_.Height)};
    lockedRect->Pitch = static_cast<INT>(pitch_);
    lockedRect->pBits = bits_.data() + offset;
    return D3D_OK;
}

HRESULT Surface::UnlockRect() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    // The backend is told only after locked_ is cleared, so the surface is unlocked by the time it
    // looks at it.
    owner()->backend().updated(*this, lockedArea_);
    return D3D_OK;
}

// Only default-pool surfaces report that they hold up a reset.
bool Surface::blocksReset() const { return desc_.Pool == D3DPOOL_DEFAULT; }

// Pools other than default and managed report no video memory.
UINT64 Surface::videoBytes() const {
    if (desc_.Pool != D3DPOOL_DEFAULT && desc_.Pool != D3DPOOL_MANAGED) return 0;
    // The memory here keeps one sample of each pixel; video memory keeps them all.
    return static_cast<UINT64>(bits_.size()) * samplesPerPixel(desc_.MultiSampleType);
}

// ---------------------------------------------------------------- textures

namespace {

// Counts levels down to 1x1, each side halving but never below 1: 8x2 gives 8x2, 4x1, 2x1 and 1x1,
// that is 4 levels.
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

Surface * TextureLevels::surface(UINT face, UINT level) const {
    if (face >= faceCount() || level >= levelCount_) return nullptr;
    return surfaces_[face * levelCount_ + level].get();
}

// Surfaces are stored face by face, every face holding levelCount_ levels, which is the face *
// levelCount_ + level index that surface() reads.
void TextureLevels::makeSurfaces(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format) {
    UINT chain = fullChain(width, height);
    // An automatically generated chain shows only its top level.
    levelCount_ = (usage & D3DUSAGE_AUTOGENMIPMAP) ? 1 : (levels == 0 ? chain : std::min(levels, chain));
    surfaces_.reserve(static_cast<size_t>(faceCount()) * levelCount_);
    for (UINT f = 0; f < faceCount(); ++f) {
        for (UINT i = 0; i < levelCount_; ++i) {
            // Each level halves the top size by shifting, never below 1: level 3 of 20x4 is 2x1.
            D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, usage, pool_, D3DMULTISAMPLE_NONE, 0,
                                 std::max(1u, width >> i), std::max(1u, height >> i)};
            // Owned from the moment it is made: memory that runs out takes nothing with it.
            surfaces_.push_back(std::make_unique<Surface>(*this, desc, levelLockable(pool_, usage), f, i));
        }
    }
}

// The downcast is chosen by GetType, so it holds only for textures made by this layer as Texture
// or CubeTexture.
TextureLevels * textureOf(IDirect3DBaseTexture9 * texture) {
    if (!texture) return nullptr;
    if (texture->GetType() == D3DRTYPE_CUBETEXTURE) return static_cast<CubeTexture *>(texture);
    return static_cast<Texture *>(texture);
}

Texture::Texture(Device * device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Counted(device, nullptr, true), TextureLevels(false, pool) {
    makeSurfaces(width, height, levels, usage, format);
}

HRESULT Texture::QueryInterface(REFIID riid, void ** object) {
    return queryCounted<IDirect3DTexture9, IID_IDirect3DResource9, IID_IDirect3DBaseTexture9,
                               IID_IDirect3DTexture9>(this, this, riid, object);
}

HRESULT Texture::GetDevice(IDirect3DDevice9 ** device) {
    if (!device) return D3DERR_INVALIDCALL;
    getDevice(owner(), device);
    return D3D_OK;
}

// Only managed textures keep a new priority; the old value is returned in every pool.
DWORD Texture::SetPriority(DWORD priority) {
    DWORD old = priority_;
    if (pool_ == D3DPOOL_MANAGED) priority_ = priority;
    return old;
}

DWORD Texture::SetLOD(DWORD lod) {
    DWORD old = lod_;
    // The LOD is clamped to the last level: with 5 levels, 9 is stored as 4.
    if (pool_ == D3DPOOL_MANAGED) lod_ = std::min(lod, levelCount_ - 1);
    return old;
}

HRESULT Texture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filterType) {
    // D3DTEXF_NONE is refused, and the filter already set is kept.
    if (filterType == D3DTEXF_NONE) return D3DERR_INVALIDCALL;
    autoGenFilter_ = filterType;
    return D3D_OK;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC * desc) {
    if (level >= levelCount_ || !desc) return D3DERR_INVALIDCALL;
    return this->level(level)->GetDesc(desc);
}

// The out pointer is cleared before the level is checked, so failure leaves it null; on success
// the caller receives its own reference.
HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9 ** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level >= levelCount_) return D3DERR_INVALIDCALL;
    *surface = this->level(level);
    (*surface)->AddRef();
    return D3D_OK;
}

// A bad level is refused here; every other check is the level surface's own LockRect.
HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT * lockedRect, const RECT * rect, DWORD flags) {
    if (level >= levelCount_) return D3DERR_INVALIDCALL;
    return this->level(level)->LockRect(lockedRect, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level) {
    if (level >= levelCount_) return D3DERR_INVALIDCALL;
    return this->level(level)->UnlockRect();
}

UINT64 Texture::videoBytes() const {
    if (pool_ != D3DPOOL_DEFAULT && pool_ != D3DPOOL_MANAGED) return 0;
    UINT64 total = 0;
    for (auto const & level : surfaces_) total += level->byteSize();
    return total;
}

CubeTexture::CubeTexture(Device * device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Counted(device, nullptr, true), TextureLevels(true, pool) {
    makeSurfaces(edge, edge, levels, usage, format);
}

HRESULT CubeTexture::QueryInterface(REFIID riid, void ** object) {
    return queryCounted<IDirect3DCubeTexture9, IID_IDirect3DResource9, IID_IDirect3DBaseTexture9,
                               IID_IDirect3DCubeTexture9>(this, this, riid, object);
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

HRESULT CubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC * desc) {
    // Every face of a level has the same description, so the positive X face answers; face() gives
    // null for a level out of range.
    Surface * surface = face(D3DCUBEMAP_FACE_POSITIVE_X, level);
    if (!surface || !desc) return D3DERR_INVALIDCALL;
    return surface->GetDesc(desc);
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES faceType, UINT level, IDirect3DSurface9 ** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    Surface * s = face(faceType, level);
    if (!s) return D3DERR_INVALIDCALL;
    // The caller receives a reference of its own, released by the caller.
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
    for (auto const & surface : surfaces_) total += surface->byteSize();
    return total;
}

// ---------------------------------------------------------------- buffers

HRESULT BufferMemory::lock(UINT offset, UINT size, void ** data, DWORD flags) {
    // A null out pointer is refused before any lock is counted.
    if (!data) return D3DERR_INVALIDCALL;
    UINT length = static_cast<UINT>(bytes_.size());
    // A size of 0 locks from offset to the end. The test subtracts so that offset plus size cannot
    // overflow: with 100 bytes, offset 90 and size 20 is refused, and offset 100 with size 0 is
    // accepted as an empty range.
    if (offset > length || (size && size > length - offset)) return D3DERR_INVALIDCALL;
    // Buffers may be locked again while locked; every lock needs its unlock.
    UINT end = size ? offset + size : length;
    // The outermost lock starts the written range and records its discard or no-overwrite flags;
    // nested locks only widen the range, and their flags are not kept.
    if (lockCount_ == 0) {
        writtenBegin_ = offset;
        writtenEnd_ = end;
        writtenFlags_ = flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE);
    } else {
        writtenBegin_ = std::min(writtenBegin_, offset);
        writtenEnd_ = std::max(writtenEnd_, end);
    }
    // The pattern is written only on the outermost discard lock, and every byte has changed then,
    // so the written range becomes the whole buffer.
    if (fillDiscards && (flags & D3DLOCK_DISCARD) && lockCount_ == 0) {
        std::fill(bytes_.begin(), bytes_.end(), kDiscardedByte);
        writtenBegin_ = 0;
        writtenEnd_ = length;
    }
    ++lockCount_;
    *data = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT BufferMemory::unlock() {
    // An unlock without a lock fails and leaves the count at zero.
    if (lockCount_ == 0) return D3DERR_INVALIDCALL;
    --lockCount_;
    return D3D_OK;
}

// The backend hears of writes only once the last nested lock is gone, and only for a non-empty
// range.
void BufferMemory::tellWritten(Counted & self) {
    if (lockCount_ == 0 && writtenEnd_ > writtenBegin_)
        self.owner()->backend().updated(self, *this, writtenBegin_, writtenEnd_ - writtenBegin_, writtenFlags_);
}

VertexBuffer::VertexBuffer(Device * device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : Counted(device, nullptr, true),
      BufferMemory(length),
      desc_{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf} {}

HRESULT VertexBuffer::QueryInterface(REFIID riid, void ** object) {
    return queryCounted<IDirect3DVertexBuffer9, IID_IDirect3DResource9, IID_IDirect3DVertexBuffer9>(this, this, riid, object);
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

HRESULT VertexBuffer::Unlock() {
    HRESULT hr = unlock();
    // A failed unlock tells the backend nothing.
    if (SUCCEEDED(hr)) tellWritten(*this);
    return hr;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC * desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

UINT64 VertexBuffer::videoBytes() const {
    // Pools other than default and managed report no video memory.
    return desc_.Pool == D3DPOOL_DEFAULT || desc_.Pool == D3DPOOL_MANAGED ? bytes_.size() : 0;
}

IndexBuffer::IndexBuffer(Device * device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Counted(device, nullptr, true),
      BufferMemory(length),
      desc_{format, D3DRTYPE_INDEXBUFFER, usage, pool, length} {
    // New memory is zeros.
    if (length / indexSize() > 0) runs_.push_back({0, length / indexSize(), IndexBounds{0, 0}});
}

// Values are copied out with memcpy, so indices need no alignment; any format other than
// D3DFMT_INDEX32 is read as 16-bit. 16-bit indices 5, 2 and 9 give lo 2 and hi 9, and a count of 0
// returns the bounds as default-constructed.
IndexBounds scanIndices(BYTE const * indices, D3DFORMAT format, UINT count) {
    IndexBounds bounds;
    if (format == D3DFMT_INDEX32) {
        for (UINT i = 0; i < count; ++i) {
            DWORD value;
            std::memcpy(&value, indices + i * 4, 4);
            bounds.lo = std::min<UINT>(bounds.lo, value);
            bounds.hi = std::max<UINT>(bounds.hi, value);
        }
    } else {
        for (UINT i = 0; i < count; ++i) {
            WORD value;
            std::memcpy(&value, indices + i * 2, 2);
            bounds.lo = std::min<UINT>(bounds.lo, value);
            bounds.hi = std::max<UINT>(bounds.hi, value);
        }
    }
    return bounds;
}

// first and end are index positions, end exclusive; the new indices are scanned before the runs
// change.
IndexBounds IndexBuffer::noteWritten(UINT first, UINT end, DWORD flags) {
    UINT size = indexSize();
    IndexBounds read = scanIndices(bytes_.data() + static_cast<size_t>(first) * size, desc_.Format, end - first);
    // Runs the write overlaps keep their bounds for what is left of them.
    std::vector<Run> runs;
    runs.reserve(runs_.size() + 2);
    for (Run const & run : runs_) {
        // Runs wholly outside the write are kept as they are.
        if (run.end <= first || run.first >= end) {
            runs.push_back(run);
            continue;
        }
        // An overlapped run keeps its parts outside the write: runs [0,100) and a write [40,60)
        // give [0,40), [40,60) and [60,100), the outer two keeping the old bounds.
        if (run.first < first) runs.push_back({run.first, first, run.bounds});
        if (run.end > end) runs.push_back({end, run.end, run.bounds});
    }
    runs.push_back({first, end, read});
    // Sorted by their first index, which bounds() relies on for its binary search.
    std::sort(runs.begin(), runs.end(), [](Run const & a, Run const & b) { return a.first < b.first; });
    // Many small writes (appending with D3DLOCK_NOOVERWRITE) are joined in
    // pairs: wider bounds stay true, and a draw looks at a few runs only.
    constexpr size_t kMaxRuns = 64;
    // Over 64 runs, neighbours are joined in pairs with their bounds combined: 65 runs become 33,
    // the last one left alone.
    if (runs.size() > kMaxRuns) {
        std::vector<Run> joined;
        for (size_t i = 0; i < runs.size(); i += 2) {
            Run run = runs[i];
            if (i + 1 < runs.size()) {
                run.end = runs[i + 1].end;
                run.bounds.add(runs[i + 1].bounds);
            }
            joined.push_back(run);
        }
        runs.swap(joined);
    }
    runs_.swap(runs);
    // The very bytes just read, whole indices: later writes to the memory
    // (through a pointer kept past its lock, or outside the locked range)
    // reach the backend only once read again.
    owner()->backend().updated(*this, *this, first * size, (end - first) * size, flags);
    return read;
}

// True while the buffer is locked and the index range overlaps the bytes written so far; the
// products are in 64 bits so large positions cannot wrap.
bool IndexBuffer::writing(UINT first, UINT count) const {
    UINT64 size = indexSize();
    return lockCount_ > 0 && first * size < writtenEnd_ && (static_cast<UINT64>(first) + count) * size > writtenBegin_;
}

// Reads the range afresh with no lock flags, so a draw can take in bytes written after their lock.
IndexBounds IndexBuffer::recheck(UINT first, UINT count) { return noteWritten(first, first + count, 0); }

// Returns the combined bounds of every run overlapping [first, first + count); with no runs, the
// default bounds.
IndexBounds IndexBuffer::bounds(UINT first, UINT count) const {
    IndexBounds bounds;
    UINT64 end = static_cast<UINT64>(first) + count;
    // upper_bound finds the first run starting after first, and stepping back one gives the run
    // that may contain first: with runs [0,40), [40,60) and [60,100), a query of 50 for 20 indices
    // adds [40,60) and [60,100).
    auto run = std::upper_bound(runs_.begin(), runs_.end(), first,
                                [](UINT index, Run const & r) { return index < r.first; });
    if (run != runs_.begin()) --run;
    for (; run != runs_.end() && run->first < end; ++run)
        if (run->end > first) bounds.add(run->bounds);
    return bounds;
}

HRESULT IndexBuffer::QueryInterface(REFIID riid, void ** object) {
    return queryCounted<IDirect3DIndexBuffer9, IID_IDirect3DResource9, IID_IDirect3DIndexBuffer9>(this, this, riid, object);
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

HRESULT IndexBuffer::Unlock() {
    HRESULT hr = unlock();
    // Only the outermost unlock scans; nested unlocks just lower the count.
    if (FAILED(hr) || lockCount_ != 0) return hr;
    UINT size = indexSize();
    UINT count = static_cast<UINT>(bytes_.size()) / size;
    UINT first = writtenBegin_ / size;
    // The written bytes are widened to whole indices: bytes 3 to 7 of a 16-bit buffer give indices
    // 1 to 4, end exclusive, cut at the index count.
    UINT end = std::min(count, static_cast<UINT>((static_cast<UINT64>(writtenEnd_) + size - 1) / size));
    if (first >= end) return hr;
    // Queued draws were checked against the indices they read: nothing is
    // written under them unsynchronised, and a discard drops nothing it
    // does not write.
    bool whole = first == 0 && end == count;
    noteWritten(first, end, whole ? writtenFlags_ & D3DLOCK_DISCARD : 0);
    return hr;
}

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
    : Counted(device, nullptr, fvf == 0), elements_(std::move(elements)), fvf_(fvf) {
    // Stream bits and, for each stream, the byte just past its farthest element: an element at
    // offset 12 of size 8 makes that stream's extent at least 20.
    for (D3DVERTEXELEMENT9 const & e : elements_) {
        if (e.Stream >= kStreams) continue;   // the end marker
        streams_ |= 1u << e.Stream;
        extents_[e.Stream] = std::max<UINT>(extents_[e.Stream], e.Offset + declTypeSize(e.Type));
    }
}

HRESULT VertexDeclaration::QueryInterface(REFIID riid, void ** object) {
    return queryCounted<IDirect3DVertexDeclaration9, IID_IDirect3DVertexDeclaration9>(this, this, riid, object);
}

HRESULT VertexDeclaration::GetDevice(IDirect3DDevice9 ** device) {
    if (!device) return D3DERR_INVALIDCALL;
    getDevice(owner(), device);
    return D3D_OK;
}

// The caller's array must hold every element, end marker included; nothing checks its size.
HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9 * elements, UINT * numElements) {
    if (!numElements) return D3DERR_INVALIDCALL;
    // Without an array only the count (end marker included) is reported.
    if (elements) std::copy(elements_.begin(), elements_.end(), elements);
    *numElements = static_cast<UINT>(elements_.size());
    return D3D_OK;
}

// A null function, or one whose first token lacks either accepted version high word, gives no
// tokens.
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
        // The version token is never read as a comment. A comment token's length, in bits 16 to
        // 30, says how many following tokens are copied without being looked at, so a comment word
        // equal to the end token does not stop the copy.
        if (i > 0 && (token & 0xFFFFu) == 0xFFFEu) {
            DWORD length = (token >> 16) & 0x7FFFu;
            for (DWORD k = 0; k < length; ++k) tokens.push_back(function[++i]);
        }
    }
    return tokens;
}

// code_ stays empty when the tokens do not compile.
template <class Interface>
Shader<Interface>::Shader(Device * device, std::vector<DWORD> tokens)
    : Counted(device, nullptr, true), tokens_(std::move(tokens)),
      compiled_(shader::fromFunction(std::vector<uint32_t>(tokens_.begin(), tokens_.end()))) {
    if (compiled_) code_ = codeOf(*compiled_);
}

template <class Interface>
std::shared_ptr<ShaderCode const> Shader<Interface>::codeOf(shader::Compiled const & compiled) {
    // The GLSL, and the texture unit of each sampler: its sampler slot (sN
    // of a pixel shader, the vertex texture samplers after the pixel ones).
    auto code = std::make_shared<ShaderCode>();
    code->glsl = compiled.glsl;
    bool vertex = compiled.stage == shader::Stage::Vertex;
    {
        std::lock_guard<std::mutex> lock(glslEditLock);
        // The edit runs under the lock; its second argument is true for pixel shaders.
        if (glslEdit) code->glsl = glslEdit(code->glsl, !vertex);
    }
    for (shader::Sampler const & s : compiled.samplers) {
        // Vertex sampler indices are moved past the pixel ones, and a sampler without a slot
        // (negative) is dropped.
        int slot = samplerSlot(vertex ? D3DVERTEXTEXTURESAMPLER0 + s.index : s.index);
        if (slot >= 0) code->samplers.push_back({s.glslName, static_cast<UINT>(slot)});
    }
    return code;
}

template <class Interface>
HRESULT Shader<Interface>::QueryInterface(REFIID riid, void ** object) {
    // The interface type picks which of the two identifiers the shader answers to.
    if (std::is_same<Interface, IDirect3DVertexShader9>::value)
        return queryCounted<Interface, IID_IDirect3DVertexShader9>(this, this, riid, object);
    return queryCounted<Interface, IID_IDirect3DPixelShader9>(this, this, riid, object);
}

template <class Interface>
HRESULT Shader<Interface>::GetDevice(IDirect3DDevice9 ** device) {
    if (!device) return D3DERR_INVALIDCALL;
    getDevice(owner(), device);
    return D3D_OK;
}

// With no buffer only the size in bytes is reported; a buffer too small is refused and the size is
// not written.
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

// Explicit instantiations: the member templates are defined only in this file.
template class Shader<IDirect3DVertexShader9>;
template class Shader<IDirect3DPixelShader9>;

}  // namespace d3d9
}  // namespace platform

namespace platform {
namespace testing {
namespace d3d9 {

// Read by Surface::LockRect and BufferMemory::lock on every discard lock.
void setDiscardFill(bool enabled) { platform::d3d9::fillDiscards = enabled; }
bool discardFillEnabled() { return platform::d3d9::fillDiscards; }

// Taken under the lock, so that a shader being made on another thread sees either the old edit or
// the new one whole.
void setShaderGlslEdit(ShaderGlslEdit edit) {
    std::lock_guard<std::mutex> lock(platform::d3d9::glslEditLock);
    platform::d3d9::glslEdit = std::move(edit);
}

}  // namespace d3d9
}  // namespace testing
}  // namespace platform
