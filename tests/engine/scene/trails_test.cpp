// Static trails: types from Lua, the instance index and texture-coordinate
// buffers, culling and the per-texture draws, lights, device loss.
#include "scene_fixture.h"

#include "engine/BaseError.h"
#include "engine/device/EffectRenderPass.h"
#include "engine/lua/LuaConfig.h"
#include "engine/scene/StaticTrails.h"
#include "support/temp_dir.h"

namespace {

using scenetest::SceneTest;
namespace t = platform::testing::d3d9;

// Writes the source to trails.lua in a temporary directory and passes that path, prefixed with
// "!", to exec on the instance that createInstance returns. The file lasts only as long as dir.
void runLua(std::string const & source) {
    TempDir dir;
    CLuaConfig::createInstance()->exec("!" + dir.write("trails.lua", source));
}

// A triangle with normals and texture coordinates: 32-byte vertices.
std::string texturedTriangle() {
    // The second vertex is (1, 0, 0) and the third texture coordinate has v = 1; the tests below
    // look for both.
    return "xof 0303txt 0032\nMesh {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;1.0;0.0;;\n 1;\n 3;0,1,2;;\n"
           " MeshNormals {\n  1;\n  0.0;0.0;-1.0;;\n  1;\n  3;0,0,0;;\n }\n"
           " MeshTextureCoords {\n  3;\n  0.0;0.0;,\n  1.0;0.0;,\n  0.0;1.0;;\n }\n}\n";
}

// Radius and intensity default to 0, and every other field keeps its SStaticTrailParams default.
SStaticTrailParams trailType(std::string const & mesh, std::string const & texture, float radius = 0,
                             float intensity = 0) {
    SStaticTrailParams params;
    params.mesh = mesh;
    params.texture = texture;
    params.lightRadius = radius;
    params.lightIntensity = intensity;
    return params;
}

D3DXMATRIX placedAt(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

// Records each putLight call, storing a copy of the pointed-to position.
struct RecordedLights : IStaticTrailLightRenderer {
    struct Light {
        D3DXVECTOR3 position;
        float intensity, radius, attenuation;
        D3DXCOLOR colour;
    };
    void putLight(D3DXVECTOR3 const * position, float intensity, float radius, float attenuation,
                  D3DXCOLOR colour) override {
        lights.push_back(Light{*position, intensity, radius, attenuation, colour});
    }
    std::vector<Light> lights;
};

TEST(StaticTrailsConfig, TypesComeFromLuaAndReplaceInPlace) {
    runLua("local t = StaticTrail()\n"
           "t.mesh = 'track.x'\n t.texture = 'track.dds'\n t.l_intensity = 2\n t.l_radius = 3\n"
           "t.l_attenuation = 0.5\n t.l_color = color(0.1, 0.2, 0.3, 0.4)\n"
           "addTrailToManager('lua_track', t)\n"
           "addTrailToManager('lua_plain', StaticTrail())\n");
    // The id holds a pointer to the stored parameters, and the later lookup compares against that
    // pointer.
    STrailId const id = CStaticTrailsConfig::getInstance().getTrailId("lua_track");
    ASSERT_NE(id.params, nullptr);
    EXPECT_EQ(id.params->mesh, "track.x");
    EXPECT_EQ(id.params->texture, "track.dds");
    EXPECT_EQ(id.params->lightIntensity, 2.0f);
    EXPECT_EQ(id.params->lightRadius, 3.0f);
    EXPECT_EQ(id.params->lightAttenuation, 0.5f);
    // The colour channels are compared with a float tolerance, since 0.2 and 0.4 are not exact in
    // binary.
    EXPECT_FLOAT_EQ(id.params->lightColor.g, 0.2f);
    EXPECT_FLOAT_EQ(id.params->lightColor.a, 0.4f);

    // A StaticTrail with no fields set has an empty mesh, zero intensity and radius, attenuation
    // 1, and a white colour with alpha 0.
    SStaticTrailParams const * plain = CStaticTrailsConfig::getInstance().getTrailId("lua_plain").params;
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->mesh, "");
    EXPECT_EQ(plain->lightIntensity, 0.0f);
    EXPECT_EQ(plain->lightRadius, 0.0f);
    EXPECT_EQ(plain->lightAttenuation, 1.0f);
    EXPECT_EQ(plain->lightColor, D3DXCOLOR(1, 1, 1, 0));

    // Adding the same name again overwrites the existing object in place. Ids taken earlier
    // therefore see the new mesh, and lightRadius falls back to 0 because the new table left it
    // unset.
    runLua("local t = StaticTrail()\n t.mesh = 'other.x'\n addTrailToManager('lua_track', t)\n");
    EXPECT_EQ(CStaticTrailsConfig::getInstance().getTrailId("lua_track").params, id.params);
    EXPECT_EQ(id.params->mesh, "other.x");
    EXPECT_EQ(id.params->lightRadius, 0.0f);
}

// An unknown name writes exactly this line to the error channel and returns an id with null
// params.
TEST(StaticTrailsConfig, UnknownNamesAreLoggedAndGiveANullId) {
    ChannelCapture error("error");
    EXPECT_EQ(CStaticTrailsConfig::getInstance().getTrailId("no such trail").params, nullptr);
    EXPECT_EQ(error.text(), "error> Static trail `no such trail' not found\n");
}

using InstanceTest = SceneTest;

TEST_F(InstanceTest, IndicesAndTextureCoordinatesRepeatPerCopy) {
    // Two triangles over four 32-byte vertices: position, normal, uv.
    float model[4][8] = {{0, 0, 0, 0, 0, 1, 0.0f, 0.5f},
                         {1, 0, 0, 0, 0, 1, 0.25f, 0.5f},
                         {1, 1, 0, 0, 0, 1, 0.5f, 0.5f},
                         {0, 1, 0, 0, 0, 1, 0.75f, 0.5f}};
    unsigned short indices[6] = {0, 1, 2, 0, 2, 3};
    // Six indices and four vertices, repeated for 3 copies, give 18 indices and 12 vertices.
    CStaticTrailRenderer renderer(*context, indices, 6, model, 4, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 3);
    context->registerListener(renderer);
    EXPECT_EQ(renderer.getIndexCount(), 18u);
    EXPECT_EQ(renderer.getVertexCount(), 12u);

    D3DXVECTOR3 moved[4];
    D3DXMATRIX const m = placedAt(10, 0, 0);
    // fillPrototyeObj moves each model position by m; for example, vertex 2 at (1, 1, 0) lands at
    // (11, 1, 0).
    renderer.fillPrototyeObj(m, moved);
    scenetest::expectNear(moved[2], D3DXVECTOR3(11, 1, 0));

    SStaticTrailParams const type = trailType("quad", "stone.dds");
    writeTexture("tex/stone.dds", 2, 2);
    placeCamera(D3DXVECTOR3(0, 0, -30));
    // Only two of the three copies are used, so the draw below has 12 indices.
    renderer.add(&type, placedAt(0, 0, 0));
    renderer.add(&type, placedAt(5, 0, 0));
    renderer.update(camera);
    {
        CEffectRenderPass pass(*effect("trails.fx"), D3DXFX_DONOTSAVESTATE);
        renderer.render(pass);
    }
    auto const drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    t::DrawData const & draw = *drawn[0];
    // The draw uses a vertex declaration rather than an FVF: element 1 reads texture coordinates
    // from stream 1.
    EXPECT_EQ(draw.fvf, 0u);
    ASSERT_EQ(draw.elements.size(), 2u);
    EXPECT_EQ(draw.elements[1].Stream, 1u);
    EXPECT_EQ(draw.elements[1].Usage, D3DDECLUSAGE_TEXCOORD);
    ASSERT_EQ(draw.indices.size(), 12u);
    std::vector<UINT> const expected = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(draw.indices, expected);
    // Stream 0 holds positions only, 12 bytes each; stream 1 holds one uv pair, 8 bytes each.
    EXPECT_EQ(draw.stream(0)->stride, 12u);
    EXPECT_EQ(draw.stream(1)->stride, 8u);
    // The second copy sits at x = 5, so model vertex (1, 1, 0) becomes (6, 1, 0).
    scenetest::expectNear(scenetest::positionAt(draw, 8), D3DXVECTOR3(6, 1, 0));
    // The texture coordinates of the second copy repeat the model's.
    BYTE const * uv = draw.vertexOf(11, 1);
    ASSERT_NE(uv, nullptr);
    float u = 0;
    std::memcpy(&u, uv, 4);
    EXPECT_EQ(u, 0.75f);

    // The whole index buffer: copy 2 is offset by 8 vertices.
    IDirect3DIndexBuffer9 * buffer = scenetest::boundIndexBuffer();
    ASSERT_NE(buffer, nullptr);
    D3DINDEXBUFFER_DESC desc;
    buffer->GetDesc(&desc);
    // 18 sixteen-bit indices take 36 bytes, and the buffer lives in the managed pool.
    EXPECT_EQ(desc.Size, 36u);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    WORD * all = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, reinterpret_cast<void **>(&all), D3DLOCK_READONLY), D3D_OK);
    // Entry 12 is model index 0 plus 8, and entry 17 is model index 3 plus 8, giving 11.
    EXPECT_EQ(all[12], 8u);
    EXPECT_EQ(all[17], 11u);
    buffer->Unlock();
}

TEST_F(InstanceTest, ShortVerticesAreReadWithTheirOwnStride) {
    // Position-only vertices, 12 bytes apart: nothing past the model is read.
    std::vector<float> model = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    unsigned short indices[3] = {0, 1, 2};
    // Position-only vertices with 2 copies.
    CStaticTrailRenderer renderer(*context, indices, 3, model.data(), 3, D3DFVF_XYZ, 2);
    D3DXVECTOR3 out[3];
    renderer.fillPrototyeObj(placedAt(0, 0, 0), out);
    scenetest::expectNear(out[1], D3DXVECTOR3(1, 0, 0));
    scenetest::expectNear(out[2], D3DXVECTOR3(0, 1, 0));
}

TEST_F(InstanceTest, ModelsThatWouldOverflowSixteenBitIndicesAreRefused) {
    std::vector<float> model(1025 * 3, 0.0f);
    std::vector<unsigned short> indices(3, 0);
    // 1025 vertices times 64 copies is 65600, which cannot be indexed with 16 bits, so the
    // constructor throws.
    EXPECT_THROW(CStaticTrailRenderer(*context, indices.data(), 3, model.data(), 1025, D3DFVF_XYZ, 64),
                 EBaseError);
    // An FVF with a normal but no position is refused as well.
    EXPECT_THROW(CStaticTrailRenderer(*context, indices.data(), 3, model.data(), 3, D3DFVF_NORMAL, 64), EBaseError);
    // 1024 times 64 is exactly 65536 vertices, which is still accepted.
    CStaticTrailRenderer largest(*context, indices.data(), 3, model.data(), 1024, D3DFVF_XYZ, 64);
    EXPECT_EQ(largest.getVertexCount(), 65536u);
}

// Registers three types over the same triangle: mud with no light, sand with radius 5 and
// intensity 0.5, and dark with radius 0. The camera is placed at z = -50.
class TrailsTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        writeFile("meshes/tri.x", texturedTriangle());
        writeTexture("tex/mud.dds", 2, 2);
        writeTexture("tex/sand.dds", 2, 2);
        CStaticTrailsConfig::getInstance().addParam("mud", trailType("tri.x", "mud.dds"));
        CStaticTrailsConfig::getInstance().addParam("sand", trailType("tri.x", "sand.dds", 5, 0.5f));
        CStaticTrailsConfig::getInstance().addParam("dark", trailType("tri.x", "sand.dds", 0, 1));
        placeCamera(D3DXVECTOR3(0, 0, -50));
        // Clearing the log after setup leaves only the test's own draws in draws().
        t::clearFrameLog();
    }
    STrailId id(char const * name) { return CStaticTrailsConfig::getInstance().getTrailId(name); }
};

TEST_F(TrailsTest, BucketsDrawInTextureOrderFromTheirFirstInstance) {
    CStaticTrails trails(*context, CResourceId("trails.fx"));
    for (int i = 0; i < 2; ++i) trails.add(id("sand"), placedAt(float(i), 0, 0));
    for (int i = 0; i < 3; ++i) trails.add(id("mud"), placedAt(float(i), 1, 0));
    // An id with no params is added as well; it gives no draw of its own.
    trails.add(STrailId(), placedAt(0, 0, 0));
    trails.update(camera);
    trails.render();
    auto const drawn = draws();
    // Sand was added first, yet mud draws first, because the buckets are ordered by texture name.
    ASSERT_EQ(drawn.size(), 2u);
    // "mud.dds" before "sand.dds": instances 0-2, then 3-4.
    EXPECT_EQ(scenetest::pointerParameter(*drawn[0], "tBase"), texture("mud.dds"));
    EXPECT_EQ(drawn[0]->minVertexIndex, 0u);
    // Three mud copies of one triangle give 9 vertices and 3 primitives.
    EXPECT_EQ(drawn[0]->numVertices, 9u);
    EXPECT_EQ(drawn[0]->startIndex, 0u);
    EXPECT_EQ(drawn[0]->primitiveCount, 3u);
    EXPECT_EQ(scenetest::pointerParameter(*drawn[1], "tBase"), texture("sand.dds"));
    EXPECT_EQ(drawn[1]->baseVertexIndex, 0);
    // The sand bucket follows at vertex 9 and index 9, with 2 copies giving 6 vertices and 2
    // primitives.
    EXPECT_EQ(drawn[1]->minVertexIndex, 9u);
    EXPECT_EQ(drawn[1]->numVertices, 6u);
    EXPECT_EQ(drawn[1]->startIndex, 9u);
    EXPECT_EQ(drawn[1]->primitiveCount, 2u);
    scenetest::expectMatrixNear(scenetest::matrixParameter(*drawn[1], "mViewProjection"),
                                camera.getViewProjectionMatrix());
    // The second sand copy at x = 1: its model corner (1, 0, 0) at (2, 0, 0).
    scenetest::expectNear(scenetest::positionAt(*drawn[1], 4), D3DXVECTOR3(2, 0, 0));
    // The mesh's texture coordinates reach the second stream.
    BYTE const * uv = drawn[0]->vertexOf(2, 1);
    ASSERT_NE(uv, nullptr);
    float v = 0;
    std::memcpy(&v, uv + 4, 4);
    EXPECT_EQ(v, 1.0f);
}

TEST_F(TrailsTest, OnlyTheFirstSixtyFourVisibleCopiesAreDrawn) {
    CStaticTrails trails(*context, CResourceId("trails.fx"));
    trails.add(id("mud"), placedAt(0, 0, -500));   // behind the camera
    // Of the 101 copies, 100 are visible, and one triangle each gives 64 primitives, the cap.
    for (int i = 0; i < 100; ++i) trails.add(id("mud"), placedAt(0, 0, float(i) * 0.1f));
    trails.update(camera);
    trails.render();
    auto const drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->primitiveCount, 64u);
    // The culled copy does not take a place.
    scenetest::expectNear(scenetest::positionAt(*drawn[0], 0), D3DXVECTOR3(0, 0, 0));

    // After clearBuffer and a new update, render issues no draw at all.
    trails.clearBuffer();
    trails.update(camera);
    t::clearFrameLog();
    trails.render();
    EXPECT_TRUE(draws().empty());
}

TEST_F(TrailsTest, LightsOfVisibleCopiesWithRadiusAndIntensity) {
    CStaticTrails trails(*context, CResourceId("trails.fx"));
    // Only this copy qualifies: the next sand copy is culled, mud has no light, and dark has
    // radius 0.
    trails.add(id("sand"), placedAt(1, 2, 3));
    trails.add(id("sand"), placedAt(0, 0, -500));   // culled
    trails.add(id("mud"), placedAt(4, 5, 6));        // no light
    trails.add(id("dark"), placedAt(7, 8, 9));       // radius 0
    trails.update(camera);
    RecordedLights lights;
    trails.putAttachedLights(lights);
    ASSERT_EQ(lights.lights.size(), 1u);
    scenetest::expectNear(lights.lights[0].position, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(lights.lights[0].radius, 5.0f);
    EXPECT_EQ(lights.lights[0].intensity, 0.5f);
    // Attenuation is the default 1, since trailType never sets it.
    EXPECT_EQ(lights.lights[0].attenuation, 1.0f);
}

TEST_F(TrailsTest, StreamsAreFreedOnLossAndRefilledAfterReset) {
    CStaticTrails trails(*context, CResourceId("trails.fx"));
    trails.add(id("mud"), placedAt(0, 0, 0));
    trails.update(camera);
    // The second update after the reset refills the freed streams; the draw then shows model
    // vertex 1 at (1, 0, 0).
    loseAndReset();
    trails.update(camera);
    t::clearFrameLog();
    trails.render();
    ASSERT_EQ(draws().size(), 1u);
    scenetest::expectNear(scenetest::positionAt(*draws()[0], 1), D3DXVECTOR3(1, 0, 0));
}

}  // namespace
