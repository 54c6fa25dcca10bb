/*
 * Fills the terrain description that Lua scripts edit, and registers it with luabind. Patch
 * texture lists arrive as one "|"-separated string that SPatchInfo splits. Level distances arrive
 * as a Lua array that SLODLevelParams reads. STerrainParams keeps its LOD pointer aimed at its own
 * lodLevelParams through construction and copying, so scripts writing through LOD change that
 * record.
 */
#include "engine/terrain/TerrainParams.h"

#include "engine/lua/LuaHeaders.h"

#include <boost/tokenizer.hpp>

#include <stdexcept>

SPatchInfo::SPatchInfo(int x_, int y_, std::string const & names, D3DXVECTOR2 const & repeat_)
    : x(x_), y(y_), count(0), repeat(repeat_) {
    typedef boost::tokenizer<boost::char_separator<char>> Tokenizer;
    // With empty tokens kept, "a||b" gives three textures: "a", "" and "b"; no separator is kept
    // as a token of its own.
    boost::char_separator<char> const separator("|", "", boost::keep_empty_tokens);
    for (std::string const & name : Tokenizer(names, separator)) {
        // The check comes before the store, so four pieces fit and a fifth throws; textures holds
        // only four.
        if (count == 4) throw std::runtime_error("SPatchInfo: too many textures!.");
        textures[count++] = name;
    }
}

void STerrainParams::SLODLevelParams::setLevelDistances(luabind::object const & table) {
    if (luabind::type(table) != LUA_TTABLE)
        throw std::runtime_error("LODLevelParams: setLevelDistances needs a table of numbers");
    // Read whole before anything is added, so a bad entry leaves the list as it was.
    std::vector<float> distances;
    // Reads entries 1, 2, ... until the first nil, so a hole ends the list: {100, nil, 300} yields
    // only 100.
    for (int i = 1;; ++i) {
        luabind::object const entry = luabind::rawget(table, i);  // no metamethod of the script runs here
        if (luabind::type(entry) == LUA_TNIL) break;
        // {100, "far"} throws naming entry 2, and nothing from the table is appended.
        if (luabind::type(entry) != LUA_TNUMBER)
            throw std::runtime_error("LODLevelParams: level distance " + std::to_string(i) + " is not a number");
        distances.push_back(luabind::object_cast<float>(entry));
    }
    // The new distances are appended, not swapped in: calling twice with {100} leaves {100, 100}.
    levelDistances.insert(levelDistances.end(), distances.begin(), distances.end());
}

// Repeats start at zero and both height maps name a placeholder file; LOD is aimed at this
// object's own record.
STerrainParams::STerrainParams()
    : basePassRepeat(0.0f, 0.0f),
      pass1Repeat(0.0f, 0.0f),
      pass2Repeat(0.0f, 0.0f),
      pass3Repeat(0.0f, 0.0f),
      pass4Repeat(0.0f, 0.0f),
      pass5Repeat(0.0f, 0.0f),
      heightMap("heightmap-not-initialized.raw"),
      visibleHeightMap("heightmap-not-initialized.raw"),
      heightMapSize(256.0f, 256.0f),
      numSegmentsPerPatch(16),
      mipmapFilter(2),
      LOD(&lodLevelParams) {}

// Members start default-constructed, then take other's values through operator=, which also
// re-aims LOD at this object's record.
STerrainParams::STerrainParams(STerrainParams const & other) : LOD(&lodLevelParams) { *this = other; }

STerrainParams & STerrainParams::operator=(STerrainParams const & other) {
    // Assigning an object to itself returns at once.
    if (this == &other) return *this;
    basePassTexture = other.basePassTexture;
    basePassLightmap = other.basePassLightmap;
    basePassRepeat = other.basePassRepeat;
    pass1Texture = other.pass1Texture;
    pass1Lightmap = other.pass1Lightmap;
    pass1Repeat = other.pass1Repeat;
    pass2Texture = other.pass2Texture;
    pass2Lightmap = other.pass2Lightmap;
    pass2Repeat = other.pass2Repeat;
    pass3Texture = other.pass3Texture;
    pass3Lightmap = other.pass3Lightmap;
    pass3Repeat = other.pass3Repeat;
    pass4Texture = other.pass4Texture;
    pass4Lightmap = other.pass4Lightmap;
    pass4Repeat = other.pass4Repeat;
    pass5Texture = other.pass5Texture;
    pass5Lightmap = other.pass5Lightmap;
    pass5Repeat = other.pass5Repeat;
    heightMap = other.heightMap;
    visibleHeightMap = other.visibleHeightMap;
    heightMapSize = other.heightMapSize;
    numSegmentsPerPatch = other.numSegmentsPerPatch;
    mipmapFilter = other.mipmapFilter;
    patchInfos = other.patchInfos;
    // The record the source's readers see, wherever its pointer was aimed.
    lodLevelParams = other.LOD ? *other.LOD : other.lodLevelParams;
    // The copy never shares the source's record, because its LOD points into the copy itself.
    LOD = &lodLevelParams;
    return *this;
}

void STerrainParams::addPatchInfo(int x, int y, std::string const & names) {
    // Uses a repeat of (1, 1).
    addPatchInfo2(x, y, names, D3DXVECTOR2(1.0f, 1.0f));
}

void STerrainParams::addPatchInfo2(int x, int y, std::string const & names, D3DXVECTOR2 const & repeat) {
    // SPatchInfo can throw before anything is pushed, so a names string with too many pieces adds
    // no patch.
    patchInfos.push_back(SPatchInfo(x, y, names, repeat));
}

void STerrainParams::bind(lua_State * state) {
    using namespace luabind;
    // TerrainParams exposes each field for reading and writing, with LOD as a pointer to the
    // nested record. LODLevelParams exposes the two detail factors and setLevelDistances;
    // levelDistances itself is reachable from Lua only through that method.
    module(state)[
        class_<STerrainParams>("TerrainParams")
            .def(constructor<>())
            .def_readwrite("basePassTexture", &STerrainParams::basePassTexture)
            .def_readwrite("basePassLightmap", &STerrainParams::basePassLightmap)
            .def_readwrite("basePassRepeat", &STerrainParams::basePassRepeat)
            .def_readwrite("pass1Texture", &STerrainParams::pass1Texture)
            .def_readwrite("pass1Lightmap", &STerrainParams::pass1Lightmap)
            .def_readwrite("pass1Repeat", &STerrainParams::pass1Repeat)
            .def_readwrite("pass2Texture", &STerrainParams::pass2Texture)
            .def_readwrite("pass2Lightmap", &STerrainParams::pass2Lightmap)
            .def_readwrite("pass2Repeat", &STerrainParams::pass2Repeat)
            .def_readwrite("pass3Texture", &STerrainParams::pass3Texture)
            .def_readwrite("pass3Lightmap", &STerrainParams::pass3Lightmap)
            .def_readwrite("pass3Repeat", &STerrainParams::pass3Repeat)
            .def_readwrite("pass4Texture", &STerrainParams::pass4Texture)
            .def_readwrite("pass4Lightmap", &STerrainParams::pass4Lightmap)
            .def_readwrite("pass4Repeat", &STerrainParams::pass4Repeat)
            .def_readwrite("pass5Texture", &STerrainParams::pass5Texture)
            .def_readwrite("pass5Lightmap", &STerrainParams::pass5Lightmap)
            .def_readwrite("pass5Repeat", &STerrainParams::pass5Repeat)
            .def_readwrite("heightMap", &STerrainParams::heightMap)
            .def_readwrite("visibleHeightMap", &STerrainParams::visibleHeightMap)
            .def_readwrite("heightMapSize", &STerrainParams::heightMapSize)
            .def_readwrite("numSegmentsPerPatch", &STerrainParams::numSegmentsPerPatch)
            .def_readwrite("mipmapFilter", &STerrainParams::mipmapFilter)
            .def_readwrite("LOD", &STerrainParams::LOD)
            .def("addPatchInfo", &STerrainParams::addPatchInfo)
            .def("addPatchInfo2", &STerrainParams::addPatchInfo2),
        class_<STerrainParams::SLODLevelParams>("LODLevelParams")
            .def(constructor<>())
            .def_readwrite("detailFalloff", &STerrainParams::SLODLevelParams::detailFalloff)
            .def_readwrite("detailIntensityCompensationFactor",
                           &STerrainParams::SLODLevelParams::detailIntensityCompensationFactor)
            .def("setLevelDistances", &STerrainParams::SLODLevelParams::setLevelDistances)
    ];
}
