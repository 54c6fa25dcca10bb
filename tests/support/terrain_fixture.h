#pragma once
// A terrain as the game sets it up: a device and its lost/reset context,
// the effect and texture caches with the terrain effects, height-map files
// under the global resource prefix, and a camera. Helpers read the patches'
// draws from the frame log.
#include "support/cache_fixture.h"
#include "support/height_map_files.h"

#include "engine/device/LostResetContext.h"
#include "engine/geometry/Camera.h"
#include "engine/resource/ResourcePrefix.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainPatch.h"
#include "utils/FrameTime.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace terraintest {

namespace t = platform::testing::d3d9;

// Every parameter the terrain passes set; a pass to draw and the restore pass.
inline char const * const kTerrainEffect = R"fx(
texture texBase; texture texLightMapBase; texture tex1; texture texLightMap1;
texture tDetail; texture texLightMap2; texture tex3; texture texLightMap3;
texture tex4; texture texLightMap4; texture tex5; texture texLightMap5; texture tex2;
float4x4 mBase; float4x4 mNoiseTextureMatrix0; float4x4 mDetailTextureMatrix;
float4x4 mTexTransform3; float4x4 mTexTransform4; float4x4 mTexTransform5;
float4x4 mUnique; float4x4 mViewProjection;
float4 detailCoefs; float detailIntensityCompensator; int shaderIndex;
technique T { pass Draw { ZEnable = true; } pass Restore { ZEnable = true; } }
)fx";

inline char const * const kTerrainEffects[] = {
    "terrain_no_morph.fx",          "terrain_no_morph_detail.fx",     "terrain_no_morph_unique.fx",
    "terrain_no_morph_unique_detail.fx", "terrain_no_morph_gen_shadow.fx", "terrain_no_morph_reflection.fx",
    "terrain_no_morph_post_process.fx"};

// A patch draw as the frame log recorded it.
struct PatchDraw {
    t::DrawData const * data;

    t::DrawData const & draw() const { return *data; }
    // World x and z of the patch's first vertex: its origin.
    float originX() const { return data->stream(0)->floatAt(0, 0); }
    float originZ() const { return data->stream(0)->floatAt(0, 8); }
    void const * effect() const { return data->effect ? data->effect->effect : nullptr; }
    t::EffectParameterValue const * parameter(char const * name) const {
        return data->effect ? data->effect->find(name) : nullptr;
    }
    template <class T>
    T value(char const * name) const {
        t::EffectParameterValue const * p = parameter(name);
        return p ? p->as<T>() : T{};
    }
    void const * texture(char const * name) const { return value<void const *>(name); }
    D3DXMATRIX matrix(char const * name) const { return value<D3DXMATRIX>(name); }
    std::vector<float> floats(char const * name) const {
        t::EffectParameterValue const * p = parameter(name);
        std::vector<float> out(p ? p->bytes.size() / 4 : 0);
        if (!out.empty()) std::memcpy(out.data(), p->bytes.data(), out.size() * 4);
        return out;
    }
};

class TerrainTest : public cachetest::CacheTest {
protected:
    void SetUp() override {
        cachetest::CacheTest::SetUp();
        writeFile("fx/error.fx", cachetest::kErrorEffect);
        for (char const * name : kTerrainEffects) writeFile(std::string("fx/") + name, kTerrainEffect);
        CEffectBundle::init(*device, "fx/");
        writeTexture("tex/default_texture.dds", 4, 4);
        for (char const * name : {"base.dds", "baselight.dds", "one.dds", "two.dds", "twolight.dds", "three.dds",
                                  "threelight.dds", "unique.dds", "unique2.dds"})
            writeTexture(std::string("tex/") + name, 4, 4);
        CTextureBundle::init(*device, "tex/", "");
        context = std::make_unique<CLostResetContext>(*device);
        global::setGlobalResourcePrefix("maps/");
        std::filesystem::create_directories("maps");
        lookDown(D3DXVECTOR3(128, 500, 128));
        // The game draws between BeginScene and EndScene.
        device->BeginScene();
        t::clearFrameLog();
    }

    void TearDown() override {
        device->EndScene();
        terrain.reset();
        context.reset();
        global::setGlobalResourcePrefix("");
        cachetest::CacheTest::TearDown();
    }

    // A height-map file under the prefix directory: width x height samples
    // of value(c, r) over extentX x extentZ world units, raw 65535 at
    // heightScale.
    void writeHeightMap(std::string const & name, unsigned width, unsigned height,
                        std::function<std::uint16_t(unsigned, unsigned)> value, float extentX, float extentZ,
                        float heightScale) {
        writeMap("maps/" + name, *makeMap(width, height, std::move(value), extentX, extentZ, heightScale));
    }
    void writeFlatMap(std::string const & name, unsigned width, unsigned height, std::uint16_t value, float extentX,
                      float extentZ, float heightScale) {
        writeHeightMap(name, width, height, [value](unsigned, unsigned) { return value; }, extentX, extentZ,
                       heightScale);
    }

    // Parameters naming the two maps, a map size and segments per patch.
    static STerrainParams params(std::string const & visible, std::string const & ground, float columns, float rows,
                                 int segments) {
        STerrainParams p;
        p.visibleHeightMap = visible;
        p.heightMap = ground;
        p.heightMapSize = D3DXVECTOR2(columns, rows);
        p.numSegmentsPerPatch = segments;
        p.basePassTexture = "base.dds";
        p.basePassRepeat = D3DXVECTOR2(8, 8);
        return p;
    }

    CTerrain & make(STerrainParams const & p) {
        terrain = std::make_unique<CTerrain>(*context, camera, p);
        return *terrain;
    }

    // Straight down from the position, seeing a wide square around it.
    void lookDown(D3DXVECTOR3 const & position, float zFar = 5000) {
        D3DXMATRIX turn, move;
        D3DXMatrixRotationX(&turn, D3DX_PI / 2);
        D3DXMatrixTranslation(&move, position.x, position.y, position.z);
        camera.setProjectionParams(D3DX_PI / 2, 1, 1, zFar);
        camera.setCameraMatrix(turn * move);
    }
    // Along +x from the position.
    void lookAlongX(D3DXVECTOR3 const & position, float zFar = 5000) {
        D3DXMATRIX turn, move;
        D3DXMatrixRotationY(&turn, D3DX_PI / 2);
        D3DXMatrixTranslation(&move, position.x, position.y, position.z);
        camera.setProjectionParams(D3DX_PI / 2, 1, 1, zFar);
        camera.setCameraMatrix(turn * move);
    }

    void update() { terrain->update(CFrameTime()); }

    static std::vector<PatchDraw> patchDraws() {
        std::vector<PatchDraw> draws;
        for (t::DrawData const * draw : t::currentFrame().draws()) draws.push_back({draw});
        return draws;
    }

    static void const * effect(char const * name) { return getEffect(name); }
    static void const * texture(char const * name) { return getTexture(name); }

    std::unique_ptr<CLostResetContext> context;
    CCamera camera;
    std::unique_ptr<CTerrain> terrain;
};

}  // namespace terraintest
