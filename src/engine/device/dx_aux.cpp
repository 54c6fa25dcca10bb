/*
 * Throwing wrappers around Direct3D creation and query calls, plus mesh, matrix and sphere
 * arithmetic. Each wrapper checks the HRESULT, throws EDXError through THROW_DX_ERROR, and hands
 * back the object in a com_ptr. The mesh functions read vertex positions under a read-only lock
 * that VertexLock holds for the length of the call. copy_texture_level reports its own failed
 * calls with an empty com_ptr.
 */
#include "engine/device/dx_aux.h"

#include "engine/BaseError.h"
#include "engine/resource/TextureMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dx {

bool is_matrix_invalid(D3DXMATRIX const & m) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float const v = m.m[row][column];
            // Every element counts, the translation row included, and exactly ±3000 is already
            // invalid: a translation of 3000 returns true.
            if (std::isnan(v) || v >= 3000.0f || v <= -3000.0f) return true;
        }
    return false;
}

D3DXVECTOR3 extract_scaling(D3DXMATRIX const & m) {
    // The rows are the images of the x, y and z axes, so each length is that axis's scale: a
    // rotation with a uniform scale of 2 gives (2, 2, 2).
    D3DXVECTOR3 const x(m._11, m._12, m._13), y(m._21, m._22, m._23), z(m._31, m._32, m._33);
    return D3DXVECTOR3(D3DXVec3Length(&x), D3DXVec3Length(&y), D3DXVec3Length(&z));
}

unsigned int get_vtxcount(ID3DXMesh & mesh) {
    IDirect3DVertexBuffer9 * buffer = nullptr;
    HRESULT hr = mesh.GetVertexBuffer(&buffer);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "failed to retrieve vertex buffer");
    com_ptr<IDirect3DVertexBuffer9> const held(buffer);
    D3DVERTEXBUFFER_DESC desc;
    hr = buffer->GetDesc(&desc);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "failed to get vertex buffer description");
    DWORD const stride = mesh.GetNumBytesPerVertex();
    // A zero vertex size returns 0 rather than dividing by zero; otherwise 1,000 bytes at 32 bytes
    // a vertex give 31, and the remainder is dropped.
    return stride ? desc.Size / stride : 0;
}

namespace {

// The mesh's vertex buffer, locked for reading while it lives.
class VertexLock {
public:
    explicit VertexLock(ID3DXMesh & mesh) : mMesh(mesh) {
        void * data = nullptr;
        HRESULT const hr = mesh.LockVertexBuffer(D3DLOCK_READONLY, &data);
        if (FAILED(hr)) THROW_DX_ERROR(hr, "failed to lock vertex buffer");
        mBytes = static_cast<BYTE const *>(data);
    }
    ~VertexLock() { mMesh.UnlockVertexBuffer(); }
    VertexLock(VertexLock const &) = delete;
    VertexLock & operator=(VertexLock const &) = delete;

    D3DXVECTOR3 const * position(DWORD vertex, DWORD stride) const {
        // The position is read from the first 12 bytes of each vertex, and stride steps from one
        // vertex to the next.
        return reinterpret_cast<D3DXVECTOR3 const *>(mBytes + static_cast<size_t>(vertex) * stride);
    }

private:
    ID3DXMesh & mMesh;
    BYTE const * mBytes = nullptr;
};

}  // namespace

// The mesh's own vertex count, not the buffer's room: a buffer may hold more
// than the mesh uses, and what lies beyond is not the mesh's.
CAABox calc_bbox(ID3DXMesh & mesh) {
    DWORD const count = mesh.GetNumVertices();
    DWORD const stride = mesh.GetNumBytesPerVertex();
    VertexLock const lock(mesh);
    CAABox box;
    HRESULT const hr = D3DXComputeBoundingBox(lock.position(0, stride), count, stride, &box.minimum, &box.maximum);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "failed to compute bounding box");
    return box;
}

CAABox calc_bbox(ID3DXMesh & mesh, D3DXMATRIX const & m) {
    DWORD const count = mesh.GetNumVertices();
    DWORD const stride = mesh.GetNumBytesPerVertex();
    VertexLock const lock(mesh);
    CAABox box;
    // The box starts inverted so that the first vertex sets both corners; a mesh with no vertices
    // returns minimum FLT_MAX and maximum -FLT_MAX.
    box.setToInverseLimits();
    for (DWORD v = 0; v < count; ++v) {
        D3DXVECTOR3 moved;
        // Each position is moved by m, including the divide by w. The box is then axis-aligned in
        // the moved space, not the original box transformed.
        D3DXVec3TransformCoord(&moved, lock.position(v, stride), &m);
        box.extend(moved);
    }
    return box;
}

std::pair<D3DXVECTOR3, float> merge_spheres(D3DXVECTOR3 const & c1, float r1, D3DXVECTOR3 const & c2, float r2) {
    D3DXVECTOR3 const between = c2 - c1;
    float const distSq = D3DXVec3LengthSq(&between);
    // Containment holds when the radius gap covers the centres' distance: radii 5 and 1 with
    // centres 1 apart give 16 >= 1, so the first sphere is returned.
    float const radiusDifference = r1 - r2;
    if (radiusDifference * radiusDifference >= distSq)  // one holds the other
        return r1 >= r2 ? std::make_pair(c1, r1) : std::make_pair(c2, r2);
    // Coincident centres always take the branch above (0 >= 0), so d is positive here. Centres
    // (0,0,0) and (4,0,0) with radii 1 and 1 give d = 4, k = 2, centre (2,0,0) and radius 3.
    float const d = std::sqrt(distSq);
    float const k = (d - r1 + r2) * 0.5f;
    return std::make_pair(c1 + between * (k / d), (d + r1 + r2) * 0.5f);
}

com_ptr<IDirect3DSurface9> get_surface_level(IDirect3DTexture9 & texture, int level) {
    IDirect3DSurface9 * surface = nullptr;
    HRESULT const hr = texture.GetSurfaceLevel(static_cast<UINT>(level), &surface);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "Failed to get surface level");
    return com_ptr<IDirect3DSurface9>(surface);
}

com_ptr<IDirect3DTexture9> create_texture(IDirect3DDevice9 & device, int width, int height, int levels, int usage,
                                          D3DFORMAT format, D3DPOOL pool) {
    IDirect3DTexture9 * texture = nullptr;
    HRESULT const hr = device.CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height),
                                            static_cast<UINT>(levels), static_cast<DWORD>(usage), format, pool,
                                            &texture, nullptr);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "failed to create texture");
    return com_ptr<IDirect3DTexture9>(texture);
}

com_ptr<IDirect3DTexture9> create_render_target(IDirect3DDevice9 & device, int width, int height, D3DFORMAT format) {
    return create_texture(device, width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT);
}

com_ptr<IDirect3DSurface9> create_depth_stencil(IDirect3DDevice9 & device, int width, int height, D3DFORMAT format) {
    IDirect3DSurface9 * surface = nullptr;
    HRESULT const hr = device.CreateDepthStencilSurface(static_cast<UINT>(width), static_cast<UINT>(height), format,
                                                        D3DMULTISAMPLE_NONE, 0, TRUE, &surface, nullptr);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "failed to create depth/stencil");
    return com_ptr<IDirect3DSurface9>(surface);
}

std::pair<int, int> get_texture_size(IDirect3DTexture9 & texture, int level) {
    D3DSURFACE_DESC desc;
    HRESULT const hr = texture.GetLevelDesc(static_cast<UINT>(level), &desc);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "failed to retrieve tex-level description");
    return std::make_pair(static_cast<int>(desc.Width), static_cast<int>(desc.Height));
}

com_ptr<IDirect3DTexture9> copy_texture_level(IDirect3DDevice9 & device, int width, int height,
                                              IDirect3DTexture9 & source) {
    // The first level measuring exactly width by height is copied, and levels whose description
    // cannot be read are skipped. After the break, desc still holds that level's description,
    // which the creation below uses.
    DWORD const levels = source.GetLevelCount();
    UINT level = 0;
    D3DSURFACE_DESC desc;
    for (; level < levels; ++level) {
        if (FAILED(source.GetLevelDesc(level, &desc))) continue;
        if (static_cast<int>(desc.Width) == width && static_cast<int>(desc.Height) == height) break;
    }
    if (level == levels) return com_ptr<IDirect3DTexture9>();

    D3DLOCKED_RECT from;
    // The source stays locked from here on, so each failure path below unlocks it before
    // returning.
    if (FAILED(source.LockRect(level, &from, nullptr, D3DLOCK_READONLY))) return com_ptr<IDirect3DTexture9>();

    IDirect3DTexture9 * created = nullptr;
    // The copy has one level, usage 0, the source level's format and the managed pool, so it
    // outlives a device reset.
    if (FAILED(device.CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_MANAGED, &created,
                                    nullptr))) {
        source.UnlockRect(level);
        return com_ptr<IDirect3DTexture9>();
    }
    com_ptr<IDirect3DTexture9> copy(created);
    D3DLOCKED_RECT to;
    if (FAILED(copy->LockRect(0, &to, nullptr, 0))) {
        source.UnlockRect(level);
        return com_ptr<IDirect3DTexture9>();
    }

    // Row by row: each lock has its own pitch. Compressed formats go by rows
    // of 4 x 4 blocks. Together the rows make the estimate of the new texture.
    TextureBlockSize const block = textureBlockSize(desc.Format);
    if (block.bytes != 0 && from.Pitch > 0 && to.Pitch > 0) {
        // With block.texels 4 and block.bytes 16, a 64 x 32 level gives 8 rows of 16 blocks, 256
        // bytes each. The max(1, ...) turns a level smaller than one block into one row of one
        // block.
        UINT const rows = std::max(1u, desc.Height / block.texels);
        size_t const rowBytes = static_cast<size_t>(std::max(1u, desc.Width / block.texels)) * block.bytes;
        // Clamped to the smaller pitch so that no row write runs past either lock's row.
        size_t const copied = std::min(rowBytes, static_cast<size_t>(std::min(from.Pitch, to.Pitch)));
        BYTE const * in = static_cast<BYTE const *>(from.pBits);
        BYTE * out = static_cast<BYTE *>(to.pBits);
        for (UINT row = 0; row < rows; ++row, in += from.Pitch, out += to.Pitch) std::memcpy(out, in, copied);
    }
    copy->UnlockRect(0);
    source.UnlockRect(level);
    return copy;
}

}  // namespace dx
