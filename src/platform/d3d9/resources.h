#pragma once
// The resources of the device front: real memory behind every lock.
#include "d3d9/counted.h"
#include "d3d9/device_state.h"
#include "shader/compiler.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace platform {
namespace d3d9 {

struct ShaderCode;
class TextureLevels;

// Where a surface lives: a level (and face) of a texture, or on its own.
struct SurfacePlace {
    TextureLevels * texture = nullptr;   // null: a surface of its own
    UINT face = 0;                       // the D3DCUBEMAP_FACES of a cube texture's surface, else 0
    UINT level = 0;
};

// A surface: a texture level, a cube face, a swap-chain buffer, a render
// target, a depth stencil or an offscreen plain surface.
class Surface final : public IDirect3DSurface9, public Counted {
public:
    // A surface of its own; held: see Counted. The device has checked the
    // size; memory that cannot be had throws std::bad_alloc.
    Surface(Device * device, D3DSURFACE_DESC const & desc, bool lockable, bool held);
    // A level of a texture: shares the texture's counts.
    Surface(TextureLevels & texture, D3DSURFACE_DESC const & desc, bool lockable, UINT face, UINT level);

    HRESULT QueryInterface(REFIID riid, void ** object) override;
    PLATFORM_D3D9_REFCOUNT
    HRESULT GetDevice(IDirect3DDevice9 ** device) override;
    DWORD SetPriority(DWORD priority) override;
    DWORD GetPriority() override;
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetContainer(REFIID riid, void ** container) override;
    HRESULT GetDesc(D3DSURFACE_DESC * desc) override;
    HRESULT LockRect(D3DLOCKED_RECT * lockedRect, const RECT * rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    bool blocksReset() const override;
    UINT64 videoBytes() const override;

    D3DSURFACE_DESC const & desc() const { return desc_; }
    BYTE * bits() { return bits_.data(); }
    UINT pitch() const { return pitch_; }
    UINT rows() const { return rows_; }
    size_t byteSize() const { return bits_.size(); }
    bool locked() const { return locked_; }
    // The texture it is a level of (null for a surface of its own), the face and the level.
    SurfacePlace const & place() const { return place_; }

private:
    D3DSURFACE_DESC desc_;
    bool lockable_;
    SurfacePlace place_;
    UINT pitch_;
    UINT rows_;
    std::vector<BYTE> bits_;
    bool locked_ = false;
    RECT lockedArea_{};   // what the open lock may write
    DWORD priority_ = 0;
};

// The part of texture behaviour that plain and cube textures share: the
// surfaces of every face and level.
class TextureLevels {
public:
    DWORD levelCount() const { return levelCount_; }
    bool cube() const { return cube_; }
    UINT faceCount() const { return cube_ ? 6 : 1; }
    D3DPOOL pool() const { return pool_; }
    // face: a D3DCUBEMAP_FACES for a cube texture, 0 for a plain one; null when out of range.
    Surface * surface(UINT face, UINT level) const;
    // The texture as a resource of the device, and as the interface GetContainer gives.
    virtual Counted & resource() = 0;
    virtual IDirect3DBaseTexture9 * baseInterface() = 0;

protected:
    TextureLevels(bool cube, D3DPOOL pool) : cube_(cube), pool_(pool) {}
    virtual ~TextureLevels() = default;
    // Makes the surfaces of every face and level, the top level width x height.
    void makeSurfaces(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format);

    bool cube_;
    D3DPOOL pool_;
    std::vector<std::unique_ptr<Surface>> surfaces_;   // face-major: face * levels + level
    DWORD levelCount_ = 1;
    DWORD lod_ = 0;
    DWORD priority_ = 0;
    D3DTEXTUREFILTERTYPE autoGenFilter_ = D3DTEXF_LINEAR;
};

class Texture final : public IDirect3DTexture9, public Counted, public TextureLevels {
public:
    Texture(Device * device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    HRESULT QueryInterface(REFIID riid, void ** object) override;
    PLATFORM_D3D9_REFCOUNT
    HRESULT GetDevice(IDirect3DDevice9 ** device) override;
    DWORD SetPriority(DWORD priority) override;
    DWORD GetPriority() override { return priority_; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD lod) override;
    DWORD GetLOD() override { return lod_; }
    DWORD GetLevelCount() override { return levelCount_; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filterType) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return autoGenFilter_; }
    void GenerateMipSubLevels() override {}
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC * desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9 ** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT * lockedRect, const RECT * rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    HRESULT AddDirtyRect(const RECT *) override { return D3D_OK; }

    bool blocksReset() const override { return pool_ == D3DPOOL_DEFAULT; }
    UINT64 videoBytes() const override;
    Surface * level(UINT index) { return surface(0, index); }
    Counted & resource() override { return *this; }
    IDirect3DBaseTexture9 * baseInterface() override { return this; }
};

class CubeTexture final : public IDirect3DCubeTexture9, public Counted, public TextureLevels {
public:
    CubeTexture(Device * device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    HRESULT QueryInterface(REFIID riid, void ** object) override;
    PLATFORM_D3D9_REFCOUNT
    HRESULT GetDevice(IDirect3DDevice9 ** device) override;
    DWORD SetPriority(DWORD priority) override;
    DWORD GetPriority() override { return priority_; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD SetLOD(DWORD lod) override;
    DWORD GetLOD() override { return lod_; }
    DWORD GetLevelCount() override { return levelCount_; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filterType) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return autoGenFilter_; }
    void GenerateMipSubLevels() override {}
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC * desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9 ** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT * lockedRect, const RECT * rect,
                     DWORD flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT *) override { return D3D_OK; }

    bool blocksReset() const override { return pool_ == D3DPOOL_DEFAULT; }
    UINT64 videoBytes() const override;
    Surface * face(D3DCUBEMAP_FACES face, UINT level) { return surface(face, level); }
    Counted & resource() override { return *this; }
    IDirect3DBaseTexture9 * baseInterface() override { return this; }
};

// The texture behind a texture pointer of this layer (its type says which kind); null for null.
TextureLevels * textureOf(IDirect3DBaseTexture9 * texture);

// Vertex and index buffers share their memory and lock rules.
class BufferMemory {
public:
    HRESULT lock(UINT offset, UINT size, void ** data, DWORD flags);
    HRESULT unlock();
    std::vector<BYTE> const & bytes() const { return bytes_; }
    UINT lockCount() const { return lockCount_; }

protected:
    explicit BufferMemory(UINT length) : bytes_(length) {}
    // Once the last lock ends: tells the device's backend which bytes the locks may have written.
    void tellWritten(Counted & self);
    std::vector<BYTE> bytes_;
    UINT lockCount_ = 0;
    // What the open locks may write: their ranges, or the whole buffer after
    // a discard filled it with the pattern.
    UINT writtenBegin_ = 0, writtenEnd_ = 0;
    DWORD writtenFlags_ = 0;   // D3DLOCK_DISCARD / D3DLOCK_NOOVERWRITE of the first lock
};

// The smallest and largest of some indices; lo > hi when there are none.
struct IndexBounds {
    UINT lo = 0xFFFFFFFFu;
    UINT hi = 0;
    void add(IndexBounds const & other) {
        lo = std::min(lo, other.lo);
        hi = std::max(hi, other.hi);
    }
};
IndexBounds scanIndices(BYTE const * indices, D3DFORMAT format, UINT count);

class VertexBuffer final : public IDirect3DVertexBuffer9, public Counted, public BufferMemory {
public:
    VertexBuffer(Device * device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    HRESULT QueryInterface(REFIID riid, void ** object) override;
    PLATFORM_D3D9_REFCOUNT
    HRESULT GetDevice(IDirect3DDevice9 ** device) override;
    DWORD SetPriority(DWORD priority) override;
    DWORD GetPriority() override { return priority_; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void ** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC * desc) override;

    bool blocksReset() const override { return desc_.Pool == D3DPOOL_DEFAULT; }
    UINT64 videoBytes() const override;

private:
    D3DVERTEXBUFFER_DESC desc_;
    DWORD priority_ = 0;
};

class IndexBuffer final : public IDirect3DIndexBuffer9, public Counted, public BufferMemory {
public:
    IndexBuffer(Device * device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    HRESULT QueryInterface(REFIID riid, void ** object) override;
    PLATFORM_D3D9_REFCOUNT
    HRESULT GetDevice(IDirect3DDevice9 ** device) override;
    DWORD SetPriority(DWORD priority) override;
    DWORD GetPriority() override { return priority_; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void ** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC * desc) override;

    bool blocksReset() const override { return desc_.Pool == D3DPOOL_DEFAULT; }
    UINT64 videoBytes() const override;
    D3DFORMAT format() const { return desc_.Format; }
    UINT indexSize() const { return desc_.Format == D3DFMT_INDEX32 ? 4 : 2; }
    // Bounds no tighter than the indices [first, first + count) hold, known
    // from what each lock wrote, so that a draw need not read its indices.
    // The backend always holds the indices these bounds were read from.
    IndexBounds bounds(UINT first, UINT count) const;
    // Whether an open lock may be writing some of the indices [first, first + count).
    bool writing(UINT first, UINT count) const;
    // Reads the indices [first, first + count) as the memory holds them now
    // (whatever was written to it since), and hands those to the backend.
    IndexBounds recheck(UINT first, UINT count);

private:
    // Reads the indices [first, end) and hands them to the backend; flags:
    // D3DLOCK_DISCARD when they are the whole buffer and the rest need not be kept.
    IndexBounds noteWritten(UINT first, UINT end, DWORD flags);

    D3DINDEXBUFFER_DESC desc_;
    DWORD priority_ = 0;
    // Runs of indices with their bounds, in order, together covering the buffer.
    struct Run {
        UINT first, end;
        IndexBounds bounds;
    };
    std::vector<Run> runs_;
};

class VertexDeclaration final : public IDirect3DVertexDeclaration9, public Counted {
public:
    // elements: up to and with the end marker.
    VertexDeclaration(Device * device, std::vector<D3DVERTEXELEMENT9> elements, DWORD fvf);

    HRESULT QueryInterface(REFIID riid, void ** object) override;
    PLATFORM_D3D9_REFCOUNT
    HRESULT GetDevice(IDirect3DDevice9 ** device) override;
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 * elements, UINT * numElements) override;

    std::vector<D3DVERTEXELEMENT9> const & elements() const { return elements_; }
    // The flexible format it was made from, 0 for an explicit declaration.
    DWORD fvf() const { return fvf_; }
    // The streams its elements read (bit n: stream n), and the bytes of one
    // vertex it reads from a stream: the end of the stream's last element.
    UINT streams() const { return streams_; }
    UINT extent(UINT stream) const { return extents_[stream]; }

private:
    std::vector<D3DVERTEXELEMENT9> elements_;
    DWORD fvf_;
    UINT streams_ = 0;
    UINT extents_[kStreams] = {};
};

// Shaders are kept as their token streams. One the effect layer compiled
// also holds that result (GLSL and register tables) for a backend to run.
template <class Interface>
class Shader final : public Interface, public Counted {
public:
    Shader(Device * device, std::vector<DWORD> tokens);

    HRESULT QueryInterface(REFIID riid, void ** object) override;
    PLATFORM_D3D9_REFCOUNT
    HRESULT GetDevice(IDirect3DDevice9 ** device) override;
    HRESULT GetFunction(void * data, UINT * sizeOfData) override;

    // GLSL for a rasterising backend, from the effect compiler; null if none.
    std::shared_ptr<ShaderCode const> const & code() const { return code_; }
    void setCode(std::shared_ptr<ShaderCode const> code) { code_ = std::move(code); }
    // What the effect compiler made of it (register tables too); null for
    // byte code it did not compile.
    std::shared_ptr<shader::Compiled const> const & compiled() const { return compiled_; }

private:
    static std::shared_ptr<ShaderCode const> codeOf(shader::Compiled const & compiled);

    std::vector<DWORD> tokens_;
    std::shared_ptr<ShaderCode const> code_;
    std::shared_ptr<shader::Compiled const> compiled_;
};
typedef Shader<IDirect3DVertexShader9> VertexShader;
typedef Shader<IDirect3DPixelShader9> PixelShader;

// Tokens of a shader function up to and with its end token; empty when the
// stream has no version token.
std::vector<DWORD> shaderTokens(const DWORD * function);

}  // namespace d3d9
}  // namespace platform
