#pragma once
// The description of a terrain that a Lua script fills: texture passes,
// height maps, patch layout, level-of-detail distances and per-patch
// texture overrides (Lua classes "TerrainParams" and "LODLevelParams").
#include <d3dx9math.h>
#include <luabind/object_fwd.hpp>

#include <string>
#include <vector>

struct lua_State;

// Texture overrides of one patch: x is the patch column, y the patch row.
struct SPatchInfo {
    // Splits names at "|", keeping empty pieces; a fifth piece is a
    // std::runtime_error.
    SPatchInfo(int x, int y, std::string const & names, D3DXVECTOR2 const & repeat);

    int x;
    int y;
    std::string textures[4];
    int count;
    D3DXVECTOR2 repeat;
};

struct STerrainParams {
    struct SLODLevelParams {
        // Appends table[1], table[2], ... up to the first nil; the list is
        // not cleared first.
        void setLevelDistances(luabind::object const & table);

        float detailFalloff = 0.05f;
        float detailIntensityCompensationFactor = 0.8f;
        std::vector<float> levelDistances;
    };

    STerrainParams();
    // A copy's LOD points at the copy's own record.
    STerrainParams(STerrainParams const & other);
    STerrainParams & operator=(STerrainParams const & other);

    // = addPatchInfo2(x, y, names, (1, 1))
    void addPatchInfo(int x, int y, std::string const & names);
    void addPatchInfo2(int x, int y, std::string const & names, D3DXVECTOR2 const & repeat);

    // Registers "TerrainParams" and "LODLevelParams".
    static void bind(lua_State * state);

    std::string basePassTexture;
    std::string basePassLightmap;
    D3DXVECTOR2 basePassRepeat;
    std::string pass1Texture;
    std::string pass1Lightmap;
    D3DXVECTOR2 pass1Repeat;
    std::string pass2Texture;
    std::string pass2Lightmap;
    D3DXVECTOR2 pass2Repeat;
    std::string pass3Texture;
    std::string pass3Lightmap;
    D3DXVECTOR2 pass3Repeat;
    std::string pass4Texture;
    std::string pass4Lightmap;
    D3DXVECTOR2 pass4Repeat;
    std::string pass5Texture;
    std::string pass5Lightmap;
    D3DXVECTOR2 pass5Repeat;
    std::string heightMap;
    std::string visibleHeightMap;
    D3DXVECTOR2 heightMapSize;
    int numSegmentsPerPatch;
    unsigned int mipmapFilter;
    std::vector<SPatchInfo> patchInfos;
    SLODLevelParams lodLevelParams;
    // Lua edits the level-of-detail record through this pointer, so scripts
    // change the record itself.
    SLODLevelParams * LOD;
};
