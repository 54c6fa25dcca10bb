#pragma once
// One square piece of the terrain: its vertices baked once into a managed
// vertex buffer and a 16-bit index buffer, a visible flag and a detail level
// that the terrain refreshes every frame, and optional per-patch textures.
#include "engine/com_ptr.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <string>
#include <vector>

class CLostResetContext;
class CTerrain;
class IMeshSave;

// Where a patch lies in the patch grid, in the world and in the height grid.
struct STerrainPatchDesc {
    int column;
    int row;
    D3DXVECTOR3 origin;  // y = 0
    D3DXVECTOR3 size;    // patch size x, terrain height scale, patch size z
    int firstColumn;     // first sample in the height grid
    int firstRow;
    int vertexColumns;   // segments + 1
    int vertexRows;
};

class CTerrainPatch {
public:
    // The vertex format: position, colour carrying the normal, the
    // terrain-wide and the patch-local texture coordinates.
    struct SVertex {
        D3DXVECTOR3 position;
        D3DCOLOR normal;
        D3DXVECTOR2 terrainUV;
        D3DXVECTOR2 patchUV;
    };
    static DWORD const FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;

    // Builds both buffers from the terrain's height grid. Failing Direct3D
    // calls throw EDXError; more than 65536 vertices is a std::runtime_error.
    CTerrainPatch(CLostResetContext & context, CTerrain const & terrain, STerrainPatchDesc const & desc);
    ~CTerrainPatch();
    CTerrainPatch(CTerrainPatch const &) = delete;
    CTerrainPatch & operator=(CTerrainPatch const &) = delete;

    // Culls the patch's box against the six planes and, when it is visible,
    // takes the terrain's detail level for its distance from the camera. An
    // invisible patch keeps its level.
    bool updateVisibility(D3DXMATRIX const & world, D3DXPLANE const * planes, D3DXVECTOR3 const & cameraPosition);
    void render();

    void addTexture(std::string const & name, D3DXVECTOR2 const & repeat);
    bool hasUniqueTextures() const { return !mUniqueTextures.empty(); }
    // "tex2" and "mUnique" from the first unique texture; further ones are kept, not drawn.
    void setUniqueTextures(ID3DXEffect & effect) const;

    // One mesh named "patch_<column>_<row>", the terrain centred on the
    // origin, z mirrored and turned half a circle about y.
    void saveMesh(IMeshSave & out) const;

    bool isVisible() const { return mVisible; }
    int getLevel() const { return mLevel; }
    STerrainPatchDesc const & getDesc() const { return mDesc; }
    D3DXVECTOR3 const & getCenter() const { return mCenter; }
    float getLowestHeight() const { return mLowest; }
    float getHighestHeight() const { return mHighest; }
    unsigned getVertexCount() const { return mVertexCount; }
    unsigned getIndexCount() const { return mIndexCount; }
    IDirect3DVertexBuffer9 * getVertexBuffer() const { return mVertexBuffer.get(); }
    IDirect3DIndexBuffer9 * getIndexBuffer() const { return mIndexBuffer.get(); }

private:
    struct SUniqueTexture {
        std::string name;
        D3DXMATRIX matrix;
    };

    void buildVertices();
    void buildIndices();
    void release();

    CLostResetContext & mContext;
    bool mVisible;
    int mLevel;
    STerrainPatchDesc mDesc;
    CTerrain const & mTerrain;
    unsigned mVertexCount;
    unsigned mIndexCount;
    float mLowest;
    float mHighest;
    com_ptr<IDirect3DIndexBuffer9> mIndexBuffer;
    com_ptr<IDirect3DVertexBuffer9> mVertexBuffer;
    D3DXVECTOR3 mCenter;
    std::vector<SUniqueTexture> mUniqueTextures;
};
