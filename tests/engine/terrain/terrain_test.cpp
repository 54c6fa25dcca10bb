// The terrain: building from two height maps, culling and detail levels,
// the rendering passes as the frame log records them, and ground queries.
#include "support/terrain_fixture.h"

#include "brelix/errors.h"
#include "engine/text/EngineInfoRenderer.h"
#include "engine/text/TextRenderer.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

namespace {

using terraintest::PatchDraw;
using terraintest::TerrainTest;
namespace t = platform::testing::d3d9;
namespace fx = platform::testing::d3dx9;

// Runs the call and returns the text of any std::exception it throws, or "no error" when it
// returns normally. A table of cases can then compare messages as strings, and a case that throws
// nothing still fails with a readable value.
std::string messageOf(std::function<void()> const & call) {
    try {
        call();
    } catch (std::exception const & e) {
        return e.what();
    }
    return "no error";
}

// The visible map is flat at 1000 and the ground map at 2000, both over 2560 x 2560 with a 500
// height scale. They load into one terrain of 256 samples and 16 segments per patch.
TEST_F(TerrainTest, A256MapOf16SegmentsMakes16By16Patches) {
    ChannelCapture debug("debug");
    writeFlatMap("visible.raw", 256, 256, 1000, 2560, 2560, 500);
    writeFlatMap("ground.raw", 256, 256, 2000, 2560, 2560, 500);
    CTerrain & terrain = make(params("visible.raw", "ground.raw", 256, 256, 16));
    // 256 / 16 gives 16 patches along each axis, so getPatch(16, 0) falls one past the grid and
    // returns null.
    EXPECT_EQ(terrain.getPatchCount(), (iVec2{16, 16}));
    EXPECT_EQ(terrain.getNumPatches(), D3DXVECTOR2(16, 16));
    // The grid holds one more sample than it has segments along each side: 256 + 1 = 257.
    EXPECT_EQ(terrain.getHeightMapSize(), D3DXVECTOR2(257, 257));
    // 2560 world units over 256 segments gives 10 units per cell.
    EXPECT_EQ(terrain.getCellSize(), D3DXVECTOR2(10, 10));
    // 16 segments of 10 units give a 160-unit patch side; the middle component is the 500 height
    // scale.
    EXPECT_EQ(terrain.getPatchSize(), D3DXVECTOR3(160, 500, 160));
    ASSERT_NE(terrain.getPatch(15, 15), nullptr);
    EXPECT_EQ(terrain.getPatch(16, 0), nullptr);
    // A patch of 16 segments has 16 + 1 vertices per side: 17 * 17 = 289.
    EXPECT_EQ(terrain.getPatch(15, 15)->getVertexCount(), 289u);
    // The debug channel shows the order of work: the visible map loads, then the terrain size is
    // reported, then the ground map loads.
    EXPECT_EQ(debug.text(), "debug> Loading height map `maps/visible.raw' to 256x256\n"
                            "debug> Terrain size: (2560.00 500.00 2560.00)\n"
                            "debug> Loading height map `maps/ground.raw' to 256x256\n");
    EXPECT_EQ(terrain.getEffect(), getEffect("terrain_no_morph.fx"));
    EXPECT_EQ(CTerrain::getEffectId().getId(), "terrain_no_morph.fx");
    EXPECT_TRUE(terrain.getUpdateVisibility());
    EXPECT_EQ(terrain.getMipmapFilter(), 2u);
}

// The two maps differ on purpose. The visible map is flat at 0 and the ground map sits at the top
// raw value 65535 of a 100 scale, so each value shows which map fed it.
TEST_F(TerrainTest, TheVisibleMapShapesThePatchesAndTheOtherAnswersQueries) {
    writeFlatMap("visible.raw", 8, 8, 0, 80, 80, 100);
    writeFlatMap("ground.raw", 8, 8, 65535, 80, 80, 100);
    CTerrain & terrain = make(params("visible.raw", "ground.raw", 8, 8, 4));
    terrain.getPatch(0, 0)->render();
    // The drawn patch's vertex stream holds 0 here, so patch geometry comes from the visible map.
    EXPECT_EQ(patchDraws().at(0).draw().stream(0)->floatAt(5, 4), 0.0f);
    D3DXVECTOR3 ground;
    ASSERT_TRUE(terrain.projectDown(D3DXVECTOR3(40, 0, 40), ground));
    // projectDown reads the ground map instead: raw 65535 at scale 100 gives a height of 100.
    EXPECT_NEAR(ground.y, 100.0f, 1e-3f);
}

// A 4 x 4 file is loaded into an 8 x 8 grid, so the terrain must resample it. Row r of the file
// holds 1000 * r.
TEST_F(TerrainTest, AMapOfAnotherSizeIsResampledAndFlippedToTheGrid) {
    // Rows rising with the file's row number; the file's first row ends up
    // as the grid's last.
    writeHeightMap("rows.raw", 4, 4, [](unsigned, unsigned r) { return std::uint16_t(1000 * r); }, 80, 80, 65535);
    CTerrain & terrain = make(params("rows.raw", "rows.raw", 8, 8, 4));
    EXPECT_EQ(terrain.getHeightMapSize(), D3DXVECTOR2(9, 9));
    CHeightMap const & map = terrain.getHeightMap();
    // The grid's row 1 stands higher than row 6. The rows are flipped, so the file's low first row
    // ends up at the far end of the grid.
    EXPECT_GT(map.getHeightRaw(4, 1), map.getHeightRaw(4, 6));
    // The y of the map size is the height scale passed in (65535), not a height read from the
    // data.
    EXPECT_EQ(map.size(), D3DXVECTOR3(80, 65535, 80));
}

// Each case starts from a valid 16 x 16 description with 4 segments per patch. It changes one
// field and expects that exact message.
TEST_F(TerrainTest, BadDescriptionsAreClearErrors) {
    writeFlatMap("flat.raw", 16, 16, 0, 16, 16, 10);
    writeFlatMap("small.raw", 4, 8, 0, 16, 16, 10);
    struct Case {
        char const * what;
        std::function<void(STerrainParams &)> change;
        char const * message;
    };
    Case const cases[] = {
        {"an image map", [](STerrainParams & p) { p.visibleHeightMap = "flat.png"; },
         "sorry, only raw format height maps are supported"},
        {"an upper-case extension", [](STerrainParams & p) { p.heightMap = "flat.RAW"; },
         "sorry, only raw format height maps are supported"},
        {"no segments", [](STerrainParams & p) { p.numSegmentsPerPatch = 0; },
         "CTerrain: 0 segments per patch, but a patch takes 1 to 255"},
        {"256 segments", [](STerrainParams & p) { p.numSegmentsPerPatch = 256; },
         "CTerrain: 256 segments per patch, but a patch takes 1 to 255"},
        {"a negative map size", [](STerrainParams & p) { p.heightMapSize = D3DXVECTOR2(-16, 16); },
         "CTerrain: a height-map size of -16.000000 x 16.000000 samples is outside 1 to 65536"},
        {"a patch column past the grid", [](STerrainParams & p) { p.addPatchInfo(4, 0, "unique.dds"); },
         "CTerrain::build() : patch index out of bounds"},
        {"a negative patch row", [](STerrainParams & p) { p.addPatchInfo(0, -1, "unique.dds"); },
         "CTerrain::build() : patch index out of bounds"},
        // Far more samples than the file holds: refused before the grid is made.
        {"a map size beyond the visible file", [](STerrainParams & p) { p.heightMapSize = D3DXVECTOR2(16, 1024); },
         "CTerrain: height map `maps/flat.raw' of 16x16 samples is too small for 16x1024"},
        {"a query file too small for the size", [](STerrainParams & p) { p.heightMap = "small.raw"; },
         "CTerrain: height map `maps/small.raw' of 4x8 samples is too small for 16x16"},
    };
    // A fresh description is built for every case, so one case's change never carries over to the
    // next.
    for (Case const & c : cases) {
        STerrainParams p = params("flat.raw", "flat.raw", 16, 16, 4);
        // The patch-column case is one past the grid, since 16 / 4 = 4 patches gives columns 0 to
        // 3.
        c.change(p);
        EXPECT_EQ(messageOf([&] { make(p); }), c.message) << c.what;
    }
    // A ground map file that does not exist is reported as a brelix::brelix_error, not by message.
    EXPECT_THROW(make(params("flat.raw", "missing.raw", 16, 16, 4)), brelix::brelix_error);
    STerrainParams p = params("flat.raw", "flat.raw", 16, 16, 4);
    p.visibleHeightMap = "flat.png";
    // The unsupported-format refusal is thrown as a std::logic_error, or as a type derived from
    // it.
    EXPECT_THROW(make(p), std::logic_error);
}

// A 4 x 4 map with 2 segments per patch makes 2 x 2 patches, so each pass below draws 4 times.
// Only the first draw's bindings are checked.
TEST_F(TerrainTest, PassesAreKeptByTheirNamesAndRepeatsAndBoundByTheirNumbers) {
    writeFlatMap("flat.raw", 4, 4, 0, 40, 40, 10);
    STerrainParams p = params("flat.raw", "flat.raw", 4, 4, 2);
    p.basePassLightmap = "baselight.dds";
    // Pass 1 absent; pass 2 with only a lightmap; pass 3 complete but with a
    // zero repeat; pass 5 complete.
    p.pass2Lightmap = "twolight.dds";
    p.pass2Repeat = D3DXVECTOR2(4, 2);
    p.pass3Texture = "three.dds";
    p.pass3Lightmap = "threelight.dds";
    p.pass3Repeat = D3DXVECTOR2(0, 1);
    p.pass5Texture = "three.dds";
    p.pass5Lightmap = "threelight.dds";
    p.pass5Repeat = D3DXVECTOR2(5, 6);
    CTerrain & terrain = make(p);
    update();
    terrain.renderTerrain();
    std::vector<PatchDraw> const draws = patchDraws();
    ASSERT_EQ(draws.size(), 4u);
    PatchDraw const & d = draws[0];
    EXPECT_EQ(d.texture("texBase"), texture("base.dds"));
    EXPECT_EQ(d.texture("texLightMapBase"), texture("baselight.dds"));
    EXPECT_EQ(d.matrix("mBase")._11, 8.0f);
    // Pass 1 was never described, so neither of its textures is bound.
    EXPECT_EQ(d.texture("tex1"), nullptr);
    EXPECT_EQ(d.texture("texLightMap1"), nullptr);
    // Pass 2 has a lightmap but no texture. Its detail texture stays unbound while its lightmap
    // and repeat (4, 2) are still applied.
    EXPECT_EQ(d.texture("tDetail"), nullptr);
    EXPECT_EQ(d.texture("texLightMap2"), texture("twolight.dds"));
    EXPECT_EQ(d.matrix("mDetailTextureMatrix")._11, 4.0f);
    EXPECT_EQ(d.matrix("mDetailTextureMatrix")._22, 2.0f);
    // Pass 3's zero x repeat drops the whole pass, even though it has both textures.
    EXPECT_EQ(d.texture("tex3"), nullptr);
    EXPECT_EQ(d.texture("texLightMap3"), nullptr);
    EXPECT_EQ(d.texture("tex5"), texture("three.dds"));
    EXPECT_EQ(d.texture("texLightMap5"), texture("threelight.dds"));
    // Pass 5 is complete, and its y repeat of 6 lands in its texture transform.
    EXPECT_EQ(d.matrix("mTexTransform5")._22, 6.0f);
}

// Four patches in a row, 100 units each, seen along +x from 50 units before
// the first: at 50, 150, 250 and 350.
class TerrainLevels : public TerrainTest {
protected:
    // Builds the row of patches: 64 x 16 samples over 400 x 100 with 16 segments per patch, giving
    // 4 x 1 patches of 100. It sets the given level distances and looks along +x from x = -50. It
    // also runs one update, so visibility and levels are ready when it returns.
    CTerrain & row(std::vector<float> const & distances, std::function<void(STerrainParams &)> change = nullptr) {
        writeFlatMap("row.raw", 64, 16, 0, 400, 100, 10);
        STerrainParams p = params("row.raw", "row.raw", 64, 16, 16);
        p.lodLevelParams.levelDistances = distances;
        p.lodLevelParams.detailFalloff = 0.125f;
        p.lodLevelParams.detailIntensityCompensationFactor = 0.75f;
        if (change) change(p);
        CTerrain & terrain = make(p);
        lookAlongX(D3DXVECTOR3(-50, 0, 50));
        update();
        return terrain;
    }
};

// With distances {100, 300}, a patch takes the first level whose distance is not less than its
// own.
TEST_F(TerrainLevels, DistancesPickTheFirstLevelNotNearer) {
    CTerrain & terrain = row({100, 300});
    // Patch 0 at distance 50 is level 0, patches 1 and 2 at 150 and 250 are level 1, and patch 3
    // at 350 passes every distance and gets INT_MAX.
    int const levels[4] = {0, 1, 1, INT_MAX};
    for (int column = 0; column < 4; ++column) {
        EXPECT_TRUE(terrain.getPatch(column, 0)->isVisible());
        EXPECT_EQ(terrain.getPatch(column, 0)->getLevel(), levels[column]) << column;
    }
    EXPECT_EQ(terrain.getVisiblePatches().size(), 4u);
    // The bound is inclusive: exactly 100 is still level 0, while 100.5 moves on to level 1.
    EXPECT_EQ(terrain.getDetailLevel(100), 0);
    EXPECT_EQ(terrain.getDetailLevel(100.5f), 1);
    // A repeated distance keeps its first level.
    CTerrain & repeated = row({100, 100, 300});
    // With {100, 100, 300}, a distance of 200 skips both 100s and lands on index 2.
    EXPECT_EQ(repeated.getDetailLevel(50), 0);
    EXPECT_EQ(repeated.getDetailLevel(200), 2);
}

// Patch 1 carries a unique texture. The main pass draws it in four groups: far plain patches, near
// detail patches, far unique patches, then near unique patches.
TEST_F(TerrainLevels, TheMainPassDrawsFourGroupsWithTheirEffects) {
    CTerrain & terrain = row({100, 300}, [](STerrainParams & p) { p.addPatchInfo(1, 0, "unique.dds"); });
    (void)terrain;
    terrain.renderTerrain();
    std::vector<PatchDraw> const draws = patchDraws();
    ASSERT_EQ(draws.size(), 4u);
    // No unique texture, far: patches 2 and 3 in list order; then the near
    // patch 0 with detail; then the unique patch 1 at level 1.
    EXPECT_EQ(draws[0].effect(), effect("terrain_no_morph.fx"));
    EXPECT_EQ(draws[0].originX(), 200);
    EXPECT_EQ(draws[1].effect(), effect("terrain_no_morph.fx"));
    EXPECT_EQ(draws[1].originX(), 300);
    EXPECT_EQ(draws[2].effect(), effect("terrain_no_morph_detail.fx"));
    EXPECT_EQ(draws[2].originX(), 0);
    EXPECT_EQ(draws[3].effect(), effect("terrain_no_morph_unique.fx"));
    EXPECT_EQ(draws[3].originX(), 100);
    EXPECT_EQ(draws[3].texture("tex2"), texture("unique.dds"));
    // A unique patch binds its own texture to tex2 and still keeps the shared base texture.
    EXPECT_EQ(draws[3].texture("texBase"), texture("base.dds"));

    for (PatchDraw const & d : draws) {
        // Every draw gets the same detail constants: the first level distance (100), then the
        // falloff (0.125), then two zeros.
        EXPECT_EQ(d.floats("detailCoefs"), (std::vector<float>{100, 0.125f, 0, 0}));
        EXPECT_EQ(d.floats("detailIntensityCompensator"), std::vector<float>{0.75f});
        // The view-projection is the camera's view times projection, in that order.
        D3DXMATRIX const expected = camera.getViewMatrix() * camera.getProjectionMatrix();
        EXPECT_EQ(d.matrix("mViewProjection"), expected);
    }
}

// Patch 0 is near and patch 3 is far, and both are unique. The far one draws first with the unique
// effect, and the near one draws last with the unique-detail effect.
TEST_F(TerrainLevels, NearUniquePatchesUseTheUniqueDetailEffect) {
    CTerrain & terrain = row({100, 300}, [](STerrainParams & p) {
        p.addPatchInfo(0, 0, "unique.dds");
        p.addPatchInfo(3, 0, "unique2.dds");
    });
    terrain.renderTerrain();
    std::vector<PatchDraw> const draws = patchDraws();
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[2].effect(), effect("terrain_no_morph_unique.fx"));
    EXPECT_EQ(draws[2].texture("tex2"), texture("unique2.dds"));
    EXPECT_EQ(draws[3].effect(), effect("terrain_no_morph_unique_detail.fx"));
    EXPECT_EQ(draws[3].texture("tex2"), texture("unique.dds"));
}

// With no level distances no patch counts as near, so every patch uses the plain effect. The first
// detail coefficient falls back to 0.
TEST_F(TerrainLevels, WithoutLevelsEveryPatchIsFarAndDetailIsZero) {
    CTerrain & terrain = row({});
    terrain.renderTerrain();
    std::vector<PatchDraw> const draws = patchDraws();
    ASSERT_EQ(draws.size(), 4u);
    for (PatchDraw const & d : draws) {
        EXPECT_EQ(d.effect(), effect("terrain_no_morph.fx"));
        EXPECT_EQ(d.floats("detailCoefs")[0], 0.0f);
    }
}

// The shadow and reflection passes draw every visible patch in list order with one effect each.
// The reflection pass binds no unique texture even for patch 1.
TEST_F(TerrainLevels, TheOtherPassesDrawEveryVisiblePatch) {
    CTerrain & terrain = row({100, 300}, [](STerrainParams & p) { p.addPatchInfo(1, 0, "unique.dds"); });

    terrain.renderTerrainShadow();
    std::vector<PatchDraw> draws = patchDraws();
    ASSERT_EQ(draws.size(), 4u);
    for (PatchDraw const & d : draws) EXPECT_EQ(d.effect(), effect("terrain_no_morph_gen_shadow.fx"));
    EXPECT_EQ(draws[1].originX(), 100);

    // The frame log is cleared between passes so that each pass's draws are counted on their own.
    t::clearFrameLog();
    terrain.renderTerrainReflection();
    draws = patchDraws();
    ASSERT_EQ(draws.size(), 4u);
    for (PatchDraw const & d : draws) {
        EXPECT_EQ(d.effect(), effect("terrain_no_morph_reflection.fx"));
        EXPECT_EQ(d.texture("tex2"), nullptr);
    }

    t::clearFrameLog();
    terrain.renderTerrainPostProcess();
    draws = patchDraws();
    ASSERT_EQ(draws.size(), 4u);
    // The post-process pass uses the main pass's order among the first three patches. The unique
    // patch 1 comes last with shader index 1, and it is the only one given its unique texture.
    float const order[4] = {0, 200, 300, 100};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(draws[i].effect(), effect("terrain_no_morph_post_process.fx"));
        EXPECT_EQ(draws[i].originX(), order[i]);
        EXPECT_EQ(draws[i].value<int>("shaderIndex"), i < 3 ? 0 : 1);
    }
    EXPECT_EQ(draws[3].texture("tex2"), texture("unique.dds"));

    // A plain pass sets only the view-projection and the base matrix.
    t::clearFrameLog();
    // The plain pass runs with an effect that the caller creates and must release.
    ID3DXEffect * plain = nullptr;
    ASSERT_EQ(D3DXCreateEffect(device, terraintest::kTerrainEffect, UINT(std::strlen(terraintest::kTerrainEffect)),
                               nullptr, nullptr, 0, nullptr, &plain, nullptr),
              D3D_OK);
    // renderPlain uses the caller's effect. It binds no base texture and sends zero detail
    // constants, even though the terrain has level distances.
    terrain.renderPlain(*plain);
    draws = patchDraws();
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].effect(), plain);
    EXPECT_EQ(draws[0].matrix("mBase")._11, 8.0f);
    EXPECT_EQ(draws[0].texture("texBase"), nullptr);
    EXPECT_EQ(draws[0].floats("detailCoefs"), (std::vector<float>{0, 0, 0, 0}));
    plain->Release();
}

// Visibility updates are turned off, and the camera then moves far off with a 10-unit view, so
// nothing would be in range.
TEST_F(TerrainLevels, FrozenVisibilityKeepsTheLastListWhileTheCameraMoves) {
    CTerrain & terrain = row({100, 300});
    terrain.setUpdateVisibility(false);
    EXPECT_FALSE(terrain.getUpdateVisibility());
    lookAlongX(D3DXVECTOR3(-5000, 0, 50), 10);  // nothing in range
    update();
    // While frozen, update keeps the previous list of 4 patches.
    EXPECT_EQ(terrain.getVisiblePatches().size(), 4u);
    terrain.setUpdateVisibility(true);
    update();
    // Once updates are re-enabled, the same camera yields an empty list. Every pass then draws
    // nothing.
    EXPECT_TRUE(terrain.getVisiblePatches().empty());
    terrain.renderTerrain();
    terrain.renderTerrainShadow();
    terrain.renderTerrainPostProcess();
    EXPECT_TRUE(patchDraws().empty());
}

// 8 samples with 16 segments per patch leave no whole patch, giving 0 x 0 patches. No pass draws,
// and no point counts as visible on the terrain.
TEST_F(TerrainTest, AMapSmallerThanOnePatchHasNoPatchesAndDrawsNothing) {
    writeFlatMap("small.raw", 8, 8, 30000, 8, 8, 10);
    CTerrain & terrain = make(params("small.raw", "small.raw", 8, 8, 16));
    EXPECT_EQ(terrain.getPatchCount(), (iVec2{0, 0}));
    update();
    terrain.renderTerrain();
    terrain.renderTerrainShadow();
    terrain.renderTerrainReflection();
    terrain.renderTerrainPostProcess();
    EXPECT_EQ(t::currentFrame().count(t::Op::DrawIndexedPrimitive), 0u);
    EXPECT_FALSE(terrain.isVisibleOnTerrain(D3DXVECTOR3(4, 0, 4), 100));
    // The ground still answers.
    D3DXVECTOR3 ground;
    EXPECT_TRUE(terrain.projectDown(D3DXVECTOR3(4, 0, 4), ground));
    // The ground still answers: raw 30000 at scale 10 gives 30000 * 10 / 65535, about 4.58.
    EXPECT_NEAR(ground.y, 30000 * 10.0f / 65535, 1e-3f);
    // 0.5 equals the 8-unit side divided by the 16 segments per patch.
    EXPECT_EQ(terrain.getCellSize(), D3DXVECTOR2(0.5f, 0.5f));
}

// A 32-sample ramp over 33 x 33 units places one unit per sample column, with heights rising 1 per
// column.
TEST_F(TerrainTest, GroundQueriesUseTheQueryMap) {
    // One world unit per sample column, heights rising 1 per column.
    writeHeightMap("ramp.raw", 32, 32, [](unsigned c, unsigned) { return std::uint16_t(100 * c); }, 33, 33, 655.35f);
    CTerrain & terrain = make(params("ramp.raw", "ramp.raw", 32, 32, 8));

    // Sample c sits at x = c + 0.5 with height c.
    struct Case {
        float x;
        float height;
    };
    Case const outOfBounds[] = {{-20, 0}, {0, 0}, {0.5f, 0}, {10.5f, 10}, {32.5f, 31}, {100, 31}};
    for (Case const & c : outOfBounds) {
        D3DXVECTOR3 point(c.x, 77, 16.5f);
        terrain.projectDownOutOfBounds(point);
        EXPECT_NEAR(point.y, c.height, 1e-3f) << c.x;
        // x is clamped into the map before the height is taken: 0 and below become 0.5, and 33 and
        // above become 32.5. At that far edge the last sample stands 31 high, so x = 100 also
        // gives 31. z is never changed.
        EXPECT_EQ(point.x, c.x <= 0 ? 0.5f : c.x >= 33 ? 32.5f : c.x);
        EXPECT_EQ(point.z, 16.5f);
    }

    struct Move {
        D3DXVECTOR3 point;
        float clearance;
        bool moved;
        float y;
    };
    // The ground under x = 10.5 is 10, so with clearance 2 the target is 12. The point moves only
    // when it is strictly below 12; a point exactly at 12, or off the map, is left alone and the
    // call returns false.
    Move const moves[] = {
        {{10.5f, 5, 16.5f}, 2, true, 12},     // below: raised to ground + clearance
        {{10.5f, 11.5f, 16.5f}, 2, true, 12},  // above ground, within the clearance
        {{10.5f, 12, 16.5f}, 2, false, 12},   // exactly at the clearance
        {{10.5f, 50, 16.5f}, 2, false, 50},   // high above
        {{-5, -100, 16.5f}, 2, false, -100},  // off the map
    };
    for (Move const & m : moves) {
        D3DXVECTOR3 point = m.point;
        EXPECT_EQ(terrain.moveAboveSurface(point, m.clearance, 123), m.moved) << m.point.y;
        EXPECT_NEAR(point.y, m.y, 1e-3f);
    }
}

// 32 samples with 8 segments per patch make 4 x 4 patches of 80. The camera is turned to look
// straight down on (120, 200) with a narrow, short view.
TEST_F(TerrainTest, VisibilityOnTheTerrainLooksAtThePatchUnderThePointAndItsNeighbours) {
    writeFlatMap("flat.raw", 32, 32, 0, 320, 320, 10);
    CTerrain & terrain = make(params("flat.raw", "flat.raw", 32, 32, 8));  // 4 x 4 patches of 80
    // Only the patch at column 1, row 2 in view: straight down on its centre, narrow.
    D3DXMATRIX turn, move;
    D3DXMatrixRotationX(&turn, D3DX_PI / 2);
    D3DXMatrixTranslation(&move, 120, 10, 200);
    camera.setCameraMatrix(turn * move);
    camera.setProjectionParams(D3DX_PI / 4, 1, 1, 100);
    update();
    // Only patch (1, 2), spanning x 80 to 160 and z 160 to 240, is in view.
    ASSERT_EQ(terrain.getVisiblePatches(), (std::vector<CTerrainPatch *>{terrain.getPatch(1, 2)}));

    struct Case {
        float x, z, radius;
        bool visible;
    };
    // The radius adds k = round(r / 80 - 0.5) patches. For r = 80, 0.5 rounds to 1, reaching from
    // (0, 2) to (1, 2). For r = 160, k is 2: (1, 2) lies off both axes of (2, 0), but two rows
    // along z from (1, 0) and from row 4 off the grid.
    Case const cases[] = {
        {120, 200, 0, true},    // on the patch
        {80, 160, 0, true},     // its lower corner belongs to it
        {79.9f, 200, 0, false}, // the patch to the left
        {40, 200, 0, false},
        {40, 200, 80, true},    // one patch further along x is visible
        {40, 200, 39, false},   // k = round(39 / 80 - 0.5) = 0: nothing more is looked at
        {200, 40, 160, false},  // from (2, 0) two patches along each axis: (1, 2) is none of them
        {120, 40, 160, true},   // two rows further
        {120, 360, 160, true},  // off the grid, two rows back
        {-200, 200, 0, false},
    };
    for (Case const & c : cases)
        EXPECT_EQ(terrain.isVisibleOnTerrain(D3DXVECTOR3(c.x, 0, c.z), c.radius), c.visible)
            << c.x << "," << c.z << " r " << c.radius;
}

// 16 samples with 8 segments per patch make 2 x 2 patches of 80. Looking along +x from x = -10
// with an 80-unit far plane, only patch (0, 0) is in view.
TEST_F(TerrainTest, IndexLabelsMarkTheVisiblePatches) {
    writeFlatMap("flat.raw", 16, 16, 0, 160, 160, 10);
    CTerrain & terrain = make(params("flat.raw", "flat.raw", 16, 16, 8));  // 2 x 2 patches of 80
    // Along +x, narrow and short: only patch (0, 0) is in view.
    D3DXMATRIX turn, move;
    D3DXMatrixRotationY(&turn, D3DX_PI / 2);
    D3DXMatrixTranslation(&move, -10, 5, 40);
    camera.setCameraMatrix(turn * move);
    camera.setProjectionParams(D3DX_PI / 4, 1, 1, 80);
    update();
    ASSERT_EQ(terrain.getVisiblePatches().size(), 1u);
    STextRendererParams const font;
    CTextRenderer text(*context, font);
    CEngineInfoRenderer info(camera, text, 1);
    info.setPointLabelChannelVisibility(true, 0);
    info.beginFrame();
    terrain.displayIndexLabels(info);
    info.renderAfterAll();
    std::vector<std::string> labels;
    // Labels are read back from the bytes of the recorded DrawText calls.
    for (t::CallRecord const * call : t::currentFrame().find(t::Op::DrawText))
        labels.emplace_back(call->bytes.begin(), call->bytes.end());
    // Only the visible patch gets a label, written as "(column,row)".
    EXPECT_EQ(labels, (std::vector<std::string>{"(0,0)"}));
}

TEST_F(TerrainTest, PatchesSurviveALostDevice) {
    writeFlatMap("flat.raw", 8, 8, 0, 80, 80, 10);
    CTerrain & terrain = make(params("flat.raw", "flat.raw", 8, 8, 4));
    // The terrain holds no objects that block a device reset. After a lost device and a reset, all
    // four patches still draw.
    EXPECT_EQ(t::resetBlockingObjectCount(device), 0u);
    context->doLostDevice();
    context->doResetDevice();
    update();
    terrain.renderTerrain();
    EXPECT_EQ(patchDraws().size(), 4u);
}

}  // namespace
