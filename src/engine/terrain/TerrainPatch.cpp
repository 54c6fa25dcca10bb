/*
 * Builds one terrain patch's geometry from the terrain's height grid and draws it with Direct3D 9.
 * The constructor checks the description, creates a managed vertex buffer and a 16-bit index
 * buffer, then fills them through buildVertices and buildIndices, recording the patch's height
 * range and centre on the way. Each frame, updateVisibility culls the patch's box and picks its
 * detail level before render issues one indexed draw. saveMesh reads the same buffers back for
 * export, and ScopedLock pairs every buffer lock with its unlock.
 */
#include "engine/terrain/TerrainPatch.h"

#include "engine/BaseError.h"
#include "engine/device/LostResetContext.h"
#include "engine/export/MeshSave.h"
#include "engine/geometry/AABox.h"
#include "engine/geometry/DistanceHelper.h"
#include "engine/resource/TextureBundle.h"
#include "engine/stats/Statistics.h"
#include "engine/terrain/Terrain.h"

#include <algorithm>
#include <stdexcept>

// Three position floats, a packed colour and two pairs of texture floats make 32 bytes; the buffer
// size and the stream stride both rely on it.
static_assert(sizeof(CTerrainPatch::SVertex) == 32, "terrain patch vertices are 32 bytes");

namespace {

// 16-bit indices reach this many vertices.
constexpr unsigned maxVertices = 65536;

// Maps -1..1 onto 0..255 with truncation: -1 gives 0, 0 gives 127 and 1 gives 255.
BYTE packUnit(float value) { return static_cast<BYTE>((value + 1.0f) * 0.5f * 255.0f); }

D3DCOLOR packNormal(D3DXVECTOR3 const & n) {
    // x goes to red, y to green and z to blue, with alpha at full.
    return D3DCOLOR_ARGB(255, packUnit(n.x), packUnit(n.y), packUnit(n.z));
}

// Unlocks on the way out, whatever happens in between.
template <class Buffer>
class ScopedLock {
public:
    // Locks the whole buffer, since an offset and size of 0 mean all of it. A failed lock throws
    // from the constructor, so no destructor runs and Unlock is never called for a lock that was
    // not taken.
    ScopedLock(Buffer * buffer, DWORD flags, char const * failure) : mBuffer(buffer) {
        HRESULT const hr = buffer->Lock(0, 0, &mData, flags);
        if (FAILED(hr)) THROW_DX_ERROR(hr, failure);
    }
    ~ScopedLock() { mBuffer->Unlock(); }
    ScopedLock(ScopedLock const &) = delete;
    ScopedLock & operator=(ScopedLock const &) = delete;
    template <class T>
    T * as() const {
        return static_cast<T *>(mData);
    }

private:
    Buffer * mBuffer;
    void * mData = nullptr;
};

}  // namespace

CTerrainPatch::CTerrainPatch(CLostResetContext & context, CTerrain const & terrain, STerrainPatchDesc const & desc)
    : mContext(context),
      mVisible(true),
      mLevel(0),
      mDesc(desc),
      mTerrain(terrain),
      mVertexCount(0),
      mIndexCount(0),
      mLowest(desc.size.y),
      mHighest(0.0f),
      mCenter(0.0f, 0.0f, 0.0f) {
    CHeightMap const & map = terrain.getHeightMap();
    // 17 x 17 vertices give 289 vertices and 6 * 16 * 16 = 1536 indices; the 65536 cap keeps every
    // index within a WORD.
    if (desc.vertexColumns < 2 || desc.vertexRows < 2 ||
        unsigned(desc.vertexColumns) * unsigned(desc.vertexRows) > maxVertices)
        throw std::runtime_error("CTerrainPatch: a patch needs 2x2 to 65536 vertices");
    // All of the patch's samples must lie on the height map, because buildVertices reads column
    // firstColumn + i and row firstRow + j.
    if (desc.firstColumn < 0 || desc.firstRow < 0 ||
        unsigned(desc.firstColumn + desc.vertexColumns) > map.width() ||
        unsigned(desc.firstRow + desc.vertexRows) > map.height())
        throw std::runtime_error("CTerrainPatch: the patch reaches past the height map");
    mVertexCount = unsigned(desc.vertexColumns) * unsigned(desc.vertexRows);
    // Each cell between neighbouring vertices becomes two triangles, which is six indices.
    mIndexCount = 6u * unsigned(desc.vertexColumns - 1) * unsigned(desc.vertexRows - 1);
    mUniqueTextures.reserve(4);

    IDirect3DDevice9 & device = context.device();
    // Buffers in the managed pool keep a system-memory copy that Direct3D restores after a device
    // reset.
    HRESULT hr = device.CreateVertexBuffer(mVertexCount * sizeof(SVertex), D3DUSAGE_WRITEONLY, FVF,
                                           D3DPOOL_MANAGED, mVertexBuffer.put(), nullptr);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "CreateVertexBuffer failed");
    hr = device.CreateIndexBuffer(mIndexCount * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                  mIndexBuffer.put(), nullptr);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "CreateIndexBuffer failed");
    buildVertices();
    buildIndices();
}

CTerrainPatch::~CTerrainPatch() { release(); }

// The index buffer goes first, as it came last.
void CTerrainPatch::release() {
    mIndexBuffer.reset();
    mVertexBuffer.reset();
}

void CTerrainPatch::buildVertices() {
    CHeightMap const & map = mTerrain.getHeightMap();
    int const gridColumns = static_cast<int>(map.width());
    int const gridRows = static_cast<int>(map.height());
    // Spacing between vertices: a size of 64 over 17 columns gives 4 units.
    float const columnStep = mDesc.size.x / static_cast<float>(mDesc.vertexColumns - 1);
    float const rowStep = mDesc.size.z / static_cast<float>(mDesc.vertexRows - 1);

    ScopedLock<IDirect3DVertexBuffer9> lock(mVertexBuffer.get(), 0, "Lock failed");
    SVertex * const vertices = lock.as<SVertex>();
    for (int j = 0; j < mDesc.vertexRows; ++j) {
        for (int i = 0; i < mDesc.vertexColumns; ++i) {
            int const column = mDesc.firstColumn + i;
            int const row = mDesc.firstRow + j;
            SVertex & v = vertices[i + j * mDesc.vertexColumns];
            // Raw heights span 0..65535 and scale to the patch's y size: a raw 32768 with size.y
            // 100 gives about 50, plus origin.y.
            D3DXVECTOR3 const raw(mDesc.origin.x + columnStep * static_cast<float>(i),
                                  map.getHeightRaw(column, row) / 65535.0f * mDesc.size.y + mDesc.origin.y,
                                  mDesc.origin.z + rowStep * static_cast<float>(j));
            // Off the map the position stays as computed.
            mTerrain.projectDown(raw, v.position);
            // mLowest starts at size.y and mHighest at 0, and each vertex widens the range; the
            // culling box is built from it.
            mLowest = std::min(mLowest, v.position.y);
            mHighest = std::max(mHighest, v.position.y);

            D3DXVECTOR3 normal;
            // The normal and the terrain-wide v coordinate read the grid with its rows reversed:
            // with 257 rows, row 0 maps to row 256 and to v = 1.
            map.getNormal(column, gridRows - 1 - row, normal);
            D3DXVec3Normalize(&normal, &normal);
            v.normal = packNormal(normal);
            v.terrainUV = D3DXVECTOR2(static_cast<float>(column) / static_cast<float>(gridColumns - 1),
                                      static_cast<float>(gridRows - 1 - row) / static_cast<float>(gridRows - 1));
            // patchUV runs from 0 to 1 across the patch, whatever the patch's place in the
            // terrain.
            v.patchUV = D3DXVECTOR2(static_cast<float>(i) / static_cast<float>(mDesc.vertexColumns - 1),
                                    static_cast<float>(j) / static_cast<float>(mDesc.vertexRows - 1));
        }
    }
    D3DXVECTOR3 const & first = vertices[0].position;
    D3DXVECTOR3 const & last = vertices[mVertexCount - 1].position;
    // The midpoint of two opposite corner vertices, so its height is the average of those two
    // corners only.
    mCenter = first + 0.5f * (last - first);
}

void CTerrainPatch::buildIndices() {
    ScopedLock<IDirect3DIndexBuffer9> lock(mIndexBuffer.get(), 0, "Lock failed");
    WORD * out = lock.as<WORD>();
    int const w = mDesc.vertexColumns;
    // Cells column by column, each as two triangles.
    for (int c = 0; c < mDesc.vertexColumns - 1; ++c) {
        for (int r = 0; r < mDesc.vertexRows - 1; ++r) {
            // v is the cell's first corner; with w = 3, cell (0, 0) yields 0, 3, 1 and 1, 3, 4.
            int const v = c + r * w;
            WORD const cell[6] = {WORD(v), WORD(v + w), WORD(v + 1), WORD(v + 1), WORD(v + w), WORD(v + w + 1)};
            // Cells are written by c and then by r, and the number written equals mIndexCount.
            out = std::copy(cell, cell + 6, out);
        }
    }
}

bool CTerrainPatch::updateVisibility(D3DXMATRIX const &, D3DXPLANE const * planes,
                                     D3DXVECTOR3 const & cameraPosition) {
    // The terrain's world matrix is the identity: the box stays untransformed.
    D3DXVECTOR3 const low(mDesc.origin.x, mDesc.origin.y + mLowest, mDesc.origin.z);
    D3DXVECTOR3 const high(mDesc.origin.x + mDesc.size.x, mDesc.origin.y + mHighest, mDesc.origin.z + mDesc.size.z);
    mVisible = CAABox(low, high).intersects(planes);
    if (mVisible) {
        CDistanceHelper::SAABB const box = {low, high};
        mLevel = mTerrain.getDetailLevel(CDistanceHelper::calcDistance(cameraPosition, box));
    }
    return mVisible;
}

void CTerrainPatch::render() {
    IDirect3DDevice9 & device = mContext.device();
    device.SetFVF(FVF);
    device.SetStreamSource(0, mVertexBuffer.get(), 0, sizeof(SVertex));
    device.SetIndices(mIndexBuffer.get());
    // The triangle count is the index count / 3, so 1536 indices draw 512 triangles; the vertex
    // range covers the whole buffer.
    HRESULT const hr = device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mVertexCount, 0, mIndexCount / 3);
    if (FAILED(hr)) THROW_DX_ERROR(hr, "Failed to render terrain patch");
    // Each draw adds its vertex count, its vertex data size at 32 bytes a vertex, and one draw
    // call to both the static-geometry and the total counters.
    debug::processCounted("static_geom_num_vertices", mVertexCount);
    debug::processCounted("total_num_vertices", mVertexCount);
    debug::processCounted("static_geom_vb_size", mVertexCount * sizeof(SVertex));
    debug::processCounted("total_vb_size", mVertexCount * sizeof(SVertex));
    debug::processCounted("static_geom_draw_calls", 1);
    debug::processCounted("total_draw_calls", 1);
}

void CTerrainPatch::addTexture(std::string const & name, D3DXVECTOR2 const & repeat) {
    SUniqueTexture texture;
    texture.name = name;
    // The repeat becomes a texture-coordinate scale: (4, 2) tiles the texture four times across
    // and twice along.
    D3DXMatrixScaling(&texture.matrix, repeat.x, repeat.y, 1.0f);
    mUniqueTextures.push_back(texture);
}

void CTerrainPatch::setUniqueTextures(ID3DXEffect & effect) const {
    if (mUniqueTextures.empty()) return;
    SUniqueTexture const & first = mUniqueTextures.front();
    // An empty name binds no texture to tex2.
    effect.SetTexture("tex2", first.name.empty() ? nullptr : getTexture(first.name));
    effect.SetMatrix("mUnique", &first.matrix);
}

void CTerrainPatch::saveMesh(IMeshSave & out) const {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    out.beginMesh("patch_" + std::to_string(mDesc.column) + "_" + std::to_string(mDesc.row), identity);

    D3DXVECTOR3 const & mapSize = mTerrain.getHeightMap().size();
    D3DXMATRIX centre, mirror, turn;
    // Applied left to right to row vectors: centre, mirror z, then turn half a circle about y.
    // With a 1024 by 1024 map, (0, h, 0) becomes (-512, h, -512), then (-512, h, 512), then about
    // (512, h, -512).
    D3DXMatrixTranslation(&centre, -0.5f * mapSize.x, 0.0f, -0.5f * mapSize.z);
    D3DXMatrixScaling(&mirror, 1.0f, 1.0f, -1.0f);
    D3DXMatrixRotationY(&turn, D3DX_PI);
    D3DXMATRIX const transform = centre * mirror * turn;

    // Both read-only locks stay held until the function returns, which processIndexTriList needs,
    // because it is given a pointer straight into the locked index buffer.
    ScopedLock<IDirect3DVertexBuffer9> vertexLock(mVertexBuffer.get(), D3DLOCK_READONLY, "Lock failed");
    ScopedLock<IDirect3DIndexBuffer9> indexLock(mIndexBuffer.get(), D3DLOCK_READONLY, "Lock failed");
    SVertex const * const vertices = vertexLock.as<SVertex const>();
    std::vector<D3DXVECTOR3> positions(mVertexCount);
    for (unsigned i = 0; i < mVertexCount; ++i)
        D3DXVec3TransformCoord(&positions[i], &vertices[i].position, &transform);
    // Positions are handed over as transformed copies, while the indices below are passed without
    // copying.
    out.processPositionList(positions.data(), static_cast<int>(mVertexCount));
    out.processIndexTriList(indexLock.as<unsigned short const>(), static_cast<int>(mIndexCount));
    out.endMesh();
}
