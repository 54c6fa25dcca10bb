#pragma once
// The scene fixture with a terrain to stand on: flat ground or a ramp whose
// height is x - 0.5 (one world unit per sample), under the global resource
// prefix as the game lays its maps out.
#include "scene_fixture.h"
#include "support/terrain_fixture.h"

#include "engine/resource/ResourcePrefix.h"
#include "engine/terrain/Terrain.h"

#include <filesystem>
#include <memory>

namespace scenetest {

class GroundTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        for (char const * name : terraintest::kTerrainEffects)
            writeFile(std::string("fx/") + name, terraintest::kTerrainEffect);
        writeTexture("tex/base.dds", 4, 4);
        global::setGlobalResourcePrefix("maps/");
        std::filesystem::create_directories("maps");
    }

    void TearDown() override {
        terrain.reset();
        global::setGlobalResourcePrefix("");
        SceneTest::TearDown();
    }

    // 80 x 80 world units of ground at that height.
    CTerrain & flatGround(float height) {
        terraintest::writeMap("maps/flat.raw",
                              *terraintest::makeMap(8, 8, [](unsigned, unsigned) { return std::uint16_t(65535); },
                                                    80, 80, height));
        return make("flat.raw", 8);
    }

    // 33 x 33 world units rising along x: sample c at x = c + 0.5, height c.
    CTerrain & ramp() {
        terraintest::writeMap(
            "maps/ramp.raw",
            *terraintest::makeMap(32, 32, [](unsigned c, unsigned) { return std::uint16_t(100 * c); }, 33, 33,
                                  655.35f));
        return make("ramp.raw", 32);
    }

    std::unique_ptr<CTerrain> terrain;

private:
    CTerrain & make(std::string const & map, float samples) {
        STerrainParams p;
        p.visibleHeightMap = map;
        p.heightMap = map;
        p.heightMapSize = D3DXVECTOR2(samples, samples);
        p.numSegmentsPerPatch = 4;
        p.basePassTexture = "base.dds";
        terrain = std::make_unique<CTerrain>(*context, camera, p);
        t::clearFrameLog();
        return *terrain;
    }
};

}  // namespace scenetest
