// The terrain description record, its patch overrides and its Lua classes.
#include "support/lua_fixture.h"

#include "engine/terrain/TerrainParams.h"

#include <stdexcept>

namespace {

TEST(TerrainParams, DefaultsAreSet) {
    // Constructed const, so these values come from the constructor alone.
    STerrainParams const p;
    EXPECT_EQ(p.heightMap, "heightmap-not-initialized.raw");
    EXPECT_EQ(p.visibleHeightMap, "heightmap-not-initialized.raw");
    EXPECT_EQ(p.heightMapSize, D3DXVECTOR2(256, 256));
    EXPECT_EQ(p.numSegmentsPerPatch, 16);
    EXPECT_EQ(p.mipmapFilter, 2u);
    EXPECT_EQ(p.basePassTexture, "");
    EXPECT_EQ(p.pass5Lightmap, "");
    EXPECT_EQ(p.pass3Repeat, D3DXVECTOR2(0, 0));
    EXPECT_TRUE(p.patchInfos.empty());
    // LOD points into the same object, at its own lodLevelParams member.
    EXPECT_EQ(p.LOD, &p.lodLevelParams);
    EXPECT_FLOAT_EQ(p.LOD->detailFalloff, 0.05f);
    EXPECT_FLOAT_EQ(p.LOD->detailIntensityCompensationFactor, 0.8f);
    EXPECT_TRUE(p.LOD->levelDistances.empty());
}

TEST(TerrainParams, ACopyEditsItsOwnLevelOfDetail) {
    STerrainParams original;
    original.LOD->detailFalloff = 0.5f;
    original.addPatchInfo(1, 2, "a");
    // The copy points LOD at its own member rather than the original's, so edits through copy.LOD
    // leave the original alone. Assignment does the same, as checked below.
    STerrainParams copy(original);
    EXPECT_EQ(copy.LOD, &copy.lodLevelParams);
    EXPECT_EQ(copy.LOD->detailFalloff, 0.5f);
    EXPECT_EQ(copy.patchInfos.size(), 1u);
    copy.LOD->detailFalloff = 0.75f;
    EXPECT_EQ(original.lodLevelParams.detailFalloff, 0.5f);

    STerrainParams assigned;
    assigned = copy;
    EXPECT_EQ(assigned.LOD, &assigned.lodLevelParams);
    EXPECT_EQ(assigned.LOD->detailFalloff, 0.75f);
}

TEST(TerrainParams, PatchTextureListsSplitAtBars) {
    struct Case {
        char const * names;
        int count;
        char const * textures[4];
    };
    // Pieces between bars are kept even when empty. a||c has three textures, and a trailing bar
    // adds an empty last one.
    Case const cases[] = {
        {"rock.dds", 1, {"rock.dds"}},
        {"a||c", 3, {"a", "", "c"}},
        {"a|b|c|d", 4, {"a", "b", "c", "d"}},
        {"a|", 2, {"a", ""}},
    };
    for (Case const & c : cases) {
        STerrainParams p;
        p.addPatchInfo(3, 4, c.names);
        ASSERT_EQ(p.patchInfos.size(), 1u) << c.names;
        SPatchInfo const & info = p.patchInfos[0];
        EXPECT_EQ(info.x, 3);
        EXPECT_EQ(info.y, 4);
        // Without a repeat argument, addPatchInfo sets the repeat to (1, 1).
        EXPECT_EQ(info.repeat, D3DXVECTOR2(1, 1));
        ASSERT_EQ(info.count, c.count) << c.names;
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(info.textures[i], c.textures[i]) << c.names << " " << i;
    }
}

TEST(TerrainParams, AFifthTextureIsRefusedAndNothingAdded) {
    STerrainParams p;
    try {
        // Four textures is the most one patch info holds.
        p.addPatchInfo2(0, 0, "a|b|c|d|e", D3DXVECTOR2(2, 2));
        FAIL() << "five textures accepted";
    } catch (std::runtime_error const & e) {
        EXPECT_STREQ(e.what(), "SPatchInfo: too many textures!.");
    }
    // The throw comes before anything is appended, so the list stays empty.
    EXPECT_TRUE(p.patchInfos.empty());
}

TEST_F(LuaTest, ScriptsDescribeATerrain) {
    // setLevelDistances appends to the list rather than replacing it, which is why 10, 20 and then
    // 30 add up to three entries.
    run("terrain.lua", R"lua(
        local p = TerrainParams()
        p.basePassTexture = "base.dds"
        p.pass2Lightmap = "light2.dds"
        p.pass3Repeat = vec2(4, 8)
        p.heightMap = "ground.raw"
        p.visibleHeightMap = "visible.raw"
        p.heightMapSize = vec2(512, 128)
        p.numSegmentsPerPatch = 32
        p.mipmapFilter = 3
        p.LOD.detailFalloff = 0.25
        p.LOD.detailIntensityCompensationFactor = 0.5
        p.LOD:setLevelDistances({10, 20})
        p.LOD:setLevelDistances({30})
        p:addPatchInfo(1, 2, "a|b")
        p:addPatchInfo2(3, 4, "c", vec2(2, 3))
        return p
    )lua");
    // The Lua value is copied out, and the copy's LOD must point at its own member, as checked
    // below.
    STerrainParams const p = luabind::object_cast<STerrainParams>(config->pop());
    EXPECT_EQ(p.basePassTexture, "base.dds");
    EXPECT_EQ(p.pass2Lightmap, "light2.dds");
    EXPECT_EQ(p.pass3Repeat, D3DXVECTOR2(4, 8));
    EXPECT_EQ(p.heightMap, "ground.raw");
    EXPECT_EQ(p.visibleHeightMap, "visible.raw");
    EXPECT_EQ(p.heightMapSize, D3DXVECTOR2(512, 128));
    EXPECT_EQ(p.numSegmentsPerPatch, 32);
    EXPECT_EQ(p.mipmapFilter, 3u);
    EXPECT_EQ(p.LOD, &p.lodLevelParams);
    EXPECT_EQ(p.LOD->detailFalloff, 0.25f);
    EXPECT_EQ(p.LOD->detailIntensityCompensationFactor, 0.5f);
    EXPECT_EQ(p.LOD->levelDistances, (std::vector<float>{10, 20, 30}));
    ASSERT_EQ(p.patchInfos.size(), 2u);
    EXPECT_EQ(p.patchInfos[0].count, 2);
    EXPECT_EQ(p.patchInfos[0].repeat, D3DXVECTOR2(1, 1));
    EXPECT_EQ(p.patchInfos[1].textures[0], "c");
    EXPECT_EQ(p.patchInfos[1].repeat, D3DXVECTOR2(2, 3));
}

TEST_F(LuaTest, LevelDistancesStopAtTheFirstHoleAndRefuseOtherValues) {
    STerrainParams::SLODLevelParams lod;
    // The Lua global holds a pointer to this stack object, so it is cleared before the test
    // returns.
    luabind::globals(L)["lod"] = &lod;
    // The first table stops at the nil, so 4 is never added, and the second call appends 10 and
    // 20.
    run("lod.lua", "lod:setLevelDistances({1, 2, nil, 4}) lod:setLevelDistances({10, 20})");
    EXPECT_EQ(lod.levelDistances, (std::vector<float>{1, 2, 10, 20}));
    EXPECT_THROW(run("bad.lua", "lod:setLevelDistances(5)"), ELuaError);
    // A table holding a non-number fails without appending the 1 before it, as the unchanged list
    // confirms.
    EXPECT_THROW(run("bad2.lua", "lod:setLevelDistances({1, 'far'})"), ELuaError);
    EXPECT_EQ(lod.levelDistances, (std::vector<float>{1, 2, 10, 20}));
    EXPECT_THROW(run("five.lua", "TerrainParams():addPatchInfo(0, 0, 'a|b|c|d|e')"), ELuaError);
    luabind::globals(L)["lod"] = luabind::nil;
    // A LODLevelParams built from Lua starts with the same falloff as the C++ default.
    EXPECT_EQ(number("LODLevelParams().detailFalloff"), 0.05f);
}

}  // namespace
