#pragma once
// The game's ground: a height map cut into a grid of square patches, culled
// and given detail levels every frame, drawn through the terrain effects in
// several passes, and asked about the ground by the picker, decals and
// lights.
//
// Two height maps are read in turn: the "visibleHeightMap" file gives the
// patch vertices; the "heightMap" file, loaded once the patches exist,
// answers every ground query afterwards.
#include "engine/device/LostResetListener.h"
#include "engine/terrain/HeightMap.h"
#include "engine/terrain/TerrainParams.h"
#include "utils/IVec2.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CCamera;
class CEngineInfoRenderer;
class CFrameTime;
class CLostResetContext;
class CResourceId;
class CTerrainPatch;
class IMeshSave;

class CTerrain : public ILostResetListener {
public:
    // Loads both height maps, builds the patches and registers with the
    // context. The camera must outlive the terrain. Segments per patch
    // outside 1..255 or a height-map size outside 1..65536 are a
    // std::runtime_error; reader errors pass through.
    CTerrain(CLostResetContext & context, CCamera const & camera, STerrainParams const & params);
    ~CTerrain() override;
    CTerrain(CTerrain const &) = delete;
    CTerrain & operator=(CTerrain const &) = delete;

    // Reads a 16-bit height-map file (extension "raw" only, else
    // std::logic_error) into the height grid, resampled to columns x rows
    // when its size differs.
    void loadHeightMap(std::string const & path, unsigned columns, unsigned rows);
    // Creates the patches (the constructor calls it once).
    void build(STerrainParams const & params);

    // Culls the patches against the camera and gives the visible ones their
    // detail level. Nothing changes while visibility updates are off.
    void update(CFrameTime const & time);

    void renderTerrain();
    void renderTerrainShadow();
    void renderTerrainReflection();
    void renderTerrainPostProcess();
    // The visible patches in every pass of the effect, without textures.
    void renderPlain(ID3DXEffect & effect);

    // The height map's projection: false, with out = in, off the map.
    bool projectDown(D3DXVECTOR3 const & in, D3DXVECTOR3 & out) const;
    // The ground under the point with x and z brought half a unit inside the
    // map first; the result replaces the point.
    void projectDownOutOfBounds(D3DXVECTOR3 & point) const;
    // Raises the point to clearance above the ground when it is lower; true
    // when it was moved. The third argument is not used.
    bool moveAboveSurface(D3DXVECTOR3 & point, float clearance, float) const;
    // Whether the patch under the point was visible in the last update, or,
    // for a radius, one of the patches that far along the grid axes.
    bool isVisibleOnTerrain(D3DXVECTOR3 const & point, float radius) const;

    // "(column,row)" labels at the centres of the visible patches, channel 0.
    void displayIndexLabels(CEngineInfoRenderer & renderer) const;
    // Every patch, row by row.
    void saveMesh(IMeshSave & out) const;

    CCamera const & getCamera() const { return mCamera; }
    // "terrain_no_morph.fx" from the effect cache, which must exist.
    ID3DXEffect * getEffect() const;
    static CResourceId const & getEffectId();
    void setUpdateVisibility(bool update) { mUpdateVisibility = update; }
    bool getUpdateVisibility() const { return mUpdateVisibility; }
    void setMipmapFilter(unsigned long filter) { mMipmapFilter = static_cast<unsigned>(filter); }
    unsigned getMipmapFilter() const { return mMipmapFilter; }
    // Changes the counts reported below; nothing is rebuilt.
    void setNumPatches(int x, int z);
    iVec2 getPatchCount() const { return iVec2{mNumPatchesX, mNumPatchesZ}; }
    D3DXVECTOR2 getNumPatches() const {
        return D3DXVECTOR2(static_cast<float>(mNumPatchesX), static_cast<float>(mNumPatchesZ));
    }
    // Patch size over segments per patch.
    D3DXVECTOR2 getCellSize() const;
    // The height grid's column and row counts.
    D3DXVECTOR2 getHeightMapSize() const;

    CHeightMap const & getHeightMap() const { return mHeightMap; }
    int getSegmentsPerPatch() const { return mSegmentsPerPatch; }
    D3DXVECTOR3 getPatchSize() const { return D3DXVECTOR3(mPatchSizeX, mHeightScale, mPatchSizeZ); }
    // The level of the first level distance not below the distance (0 is
    // the nearest), or the largest int when every distance is smaller.
    int getDetailLevel(float distance) const;
    // The patch in that grid column and row, or null.
    CTerrainPatch * getPatch(int column, int row) const;
    std::vector<CTerrainPatch *> const & getVisiblePatches() const { return mVisiblePatches; }

    void onResetDevice() override;
    void onLostDevice() override;

private:
    // A texture pass, bound to the effect parameters of its own number.
    struct SPass {
        int number;  // 0 for the base pass, 1 to 5
        std::string texture;
        std::string lightmap;
        D3DXMATRIX matrix;
    };

    void rebuildWorldMatrix();
    void setCommonParameters(ID3DXEffect & effect) const;
    void setPassTextures(ID3DXEffect & effect) const;
    // Every pass of the effect over the patches; with unique textures, each
    // patch sets its own before it is drawn.
    void renderGroup(ID3DXEffect & effect, std::vector<CTerrainPatch *> const & patches, bool unique);
    // Every visible patch, the pass textures set once, unique textures unused.
    void renderAllVisible(char const * effectName);
    ID3DXEffect & effectNamed(char const * name) const;

    CLostResetContext & mContext;
    STerrainParams mParams;
    D3DXVECTOR3 mPosition;
    float mYaw;
    float mPitch;
    float mRoll;
    float mPatchSizeX;
    float mHeightScale;
    float mPatchSizeZ;
    int mFirstColumn;
    int mFirstRow;
    int mLastColumn;
    int mLastRow;
    std::vector<std::vector<std::unique_ptr<CTerrainPatch>>> mPatches;  // [row][column]
    int mNumPatchesX;
    int mNumPatchesZ;
    D3DXMATRIX mWorld;
    CHeightMap mHeightMap;
    unsigned mMipmapFilter;
    CCamera const & mCamera;
    bool mUpdateVisibility;
    std::vector<CTerrainPatch *> mVisiblePatches;
    int mSegmentsPerPatch;
    std::vector<SPass> mPasses;
    std::map<float, int> mLevels;
    float mDetailFalloff;
    float mDetailCompensation;
};
