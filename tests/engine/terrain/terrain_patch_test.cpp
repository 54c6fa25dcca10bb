// Terrain patches: their buffers, vertices and indices, culling, unique
// textures and export; the grid shader and the buffer iterator.
#include "support/terrain_fixture.h"

#include "engine/BaseError.h"
#include "engine/device/BufferIterator.h"
#include "engine/export/3DSMeshSave.h"
#include "engine/export/MeshSave.h"
#include "engine/terrain/TerrainPatchShader.h"

#include <gtest/gtest.h>

#include <lib3ds/file.h>
#include <lib3ds/mesh.h>

#include <climits>
#include <type_traits>

namespace {

using terraintest::PatchDraw;
using terraintest::TerrainTest;
namespace t = platform::testing::d3d9;

static_assert(!std::is_copy_constructible<CTerrainPatch>::value, "a patch owns its buffers");
static_assert(!std::is_copy_assignable<CTerrainPatch>::value, "a patch owns its buffers");

// What a producer told the exporter, call by call.
class RecordingMeshSave : public IMeshSave {
public:
    // One mesh as seen between beginMesh and endMesh. ended records that endMesh arrived.
    struct Mesh {
        std::string name;
        D3DXMATRIX matrix;
        std::vector<D3DXVECTOR3> positions;
        std::vector<unsigned short> indices;
        bool ended = false;
    };
    // Each beginMesh opens a new entry, and every later call writes to the newest one, so every
    // other call must come after a beginMesh.
    void beginMesh(std::string const & name, D3DXMATRIX const & matrix) override {
        meshes.push_back(Mesh());
        meshes.back().name = name;
        meshes.back().matrix = matrix;
    }
    void processPositionList(D3DXVECTOR3 const * positions, int count) override {
        meshes.back().positions.assign(positions, positions + count);
    }
    // The UVs are dropped, and only positions are recorded.
    void processPositionUVList(D3DXVECTOR3 const * positions, D3DXVECTOR2 const *, int count) override {
        processPositionList(positions, count);
    }
    void processIndexTriList(unsigned short const * indices, int count) override {
        meshes.back().indices.assign(indices, indices + count);
    }
    void endMesh() override { meshes.back().ended = true; }
    // Nothing is written out; the meshes vector is the whole result.
    void write() override {}

    std::vector<Mesh> meshes;
};

class Patches : public TerrainTest {
protected:
    // A flat map of 2 x 2 patches of the given segments, 10 world units per
    // sample, raw 20000 of a 100-unit height scale.
    CTerrain & flatTerrain(int segments) {
        // side = 2 * segments samples per axis makes 2 x 2 patches of segments cells each, over 10
        // * side world units.
        unsigned const side = unsigned(2 * segments);
        writeFlatMap("flat.raw", side, side, 20000, float(10 * side), float(10 * side), 100);
        return make(params("flat.raw", "flat.raw", float(side), float(side), segments));
    }
};

TEST_F(Patches, VertexAndIndexLayoutFollowTheSegments) {
    struct Case {
        int segments;
        std::vector<unsigned> firstIndices;
    };
    // Vertex (i, j) is i + (segments + 1) * j. Each cell gives (i, j), (i, j + 1), (i + 1, j) and
    // then (i + 1, j), (i, j + 1), (i + 1, j + 1). For 2 segments the first cell is 0, 3, 1 and 1,
    // 3, 4.
    Case const cases[] = {
        {1, {0, 2, 1, 1, 2, 3}},
        // Cells column by column: (0, 0), (0, 1), (1, 0), (1, 1).
        {2, {0, 3, 1, 1, 3, 4, 3, 6, 4, 4, 6, 7, 1, 4, 2, 2, 4, 5, 4, 7, 5, 5, 7, 8}},
        {3, {0, 4, 1, 1, 4, 5, 4, 8, 5, 5, 8, 9}},
        {16, {0, 17, 1, 1, 17, 18, 17, 34, 18}},
    };
    for (Case const & c : cases) {
        CTerrain & terrain = flatTerrain(c.segments);
        // (s + 1)^2 vertices and 6 s^2 indices, two triangles per cell.
        unsigned const vertices = unsigned((c.segments + 1) * (c.segments + 1));
        unsigned const indices = unsigned(6 * c.segments * c.segments);
        CTerrainPatch & patch = *terrain.getPatch(1, 1);
        EXPECT_EQ(patch.getVertexCount(), vertices);
        EXPECT_EQ(patch.getIndexCount(), indices);
        D3DVERTEXBUFFER_DESC vb{};
        patch.getVertexBuffer()->GetDesc(&vb);
        // 32 bytes per vertex: position at offsets 0 to 8, a colour at 12 and two coordinate pairs
        // at 16 to 28, as read back in the tests below.
        EXPECT_EQ(vb.Size, 32 * vertices);
        EXPECT_EQ(vb.FVF, 0x242u);
        EXPECT_EQ(vb.Pool, D3DPOOL_MANAGED);
        D3DINDEXBUFFER_DESC ib{};
        patch.getIndexBuffer()->GetDesc(&ib);
        // Two bytes per index, matching the 16-bit format.
        EXPECT_EQ(ib.Size, 2 * indices);
        EXPECT_EQ(ib.Format, D3DFMT_INDEX16);

        // Clearing the log leaves only this render's draw for patchDraws to report.
        t::clearFrameLog();
        patch.render();
        std::vector<PatchDraw> const draws = TerrainTest::patchDraws();
        ASSERT_EQ(draws.size(), 1u);
        t::DrawData const & draw = draws[0].draw();
        EXPECT_EQ(draw.fvf, 0x242u);
        EXPECT_EQ(draw.primitiveCount, indices / 3);
        EXPECT_EQ(draw.numVertices, vertices);
        EXPECT_EQ(draw.stream(0)->stride, 32u);
        ASSERT_EQ(draw.indices.size(), indices);
        std::vector<unsigned> const first(draw.indices.begin(), draw.indices.begin() + c.firstIndices.size());
        EXPECT_EQ(first, c.firstIndices) << c.segments << " segments";
        // The indices reach the last vertex and go no further.
        EXPECT_EQ(*std::max_element(draw.indices.begin(), draw.indices.end()), vertices - 1);
    }
}

TEST_F(Patches, SixteenSegmentsMake289VerticesAnd512Triangles) {
    CTerrain & terrain = flatTerrain(16);
    CTerrainPatch const & patch = *terrain.getPatch(0, 0);
    EXPECT_EQ(patch.getVertexCount(), 289u);
    EXPECT_EQ(patch.getIndexCount(), 1536u);
    D3DVERTEXBUFFER_DESC vb{};
    patch.getVertexBuffer()->GetDesc(&vb);
    // 17 * 17 = 289 vertices at 32 bytes each make 9248 bytes, and 6 * 16 * 16 gives 1536 indices.
    EXPECT_EQ(vb.Size, 9248u);
}

TEST_F(Patches, FlatGroundGivesUprightColoursAndAFlatBox) {
    CTerrain & terrain = flatTerrain(2);
    CTerrainPatch & patch = *terrain.getPatch(1, 0);
    // 20000 of 65535 at a height scale of 100.
    float const ground = 20000.0f / 65535.0f * 100.0f;
    EXPECT_NEAR(patch.getLowestHeight(), ground, 1e-3f);
    EXPECT_NEAR(patch.getLowestHeight(), patch.getHighestHeight(), 1e-5f);

    patch.render();
    t::StreamData const & stream = *TerrainTest::patchDraws().at(0).draw().stream(0);
    // Patch (1, 0) of 2 segments over a 40 x 40 map: origin (20, 0, 0), 10 units per vertex.
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            int const v = i + 3 * j;
            EXPECT_FLOAT_EQ(stream.floatAt(v, 0), 20.0f + 10.0f * float(i));
            EXPECT_NEAR(stream.floatAt(v, 4), ground, 1e-3f);
            EXPECT_FLOAT_EQ(stream.floatAt(v, 8), 10.0f * float(j));
            // An upright normal (0, 1, 0) packed as (n + 1) / 2 * 255 gives 127, 255 and 127 under
            // an alpha of 255.
            EXPECT_EQ(stream.dwordAt(v, 12), 0xFF7FFF7Fu);
            // Terrain-wide coordinates over the 5 x 5 grid, rows flipped; patch-local ones.
            EXPECT_FLOAT_EQ(stream.floatAt(v, 16), float(2 + i) / 4.0f);
            EXPECT_FLOAT_EQ(stream.floatAt(v, 20), float(4 - j) / 4.0f);
            EXPECT_FLOAT_EQ(stream.floatAt(v, 24), float(i) / 2.0f);
            EXPECT_FLOAT_EQ(stream.floatAt(v, 28), float(j) / 2.0f);
        }
    }
    // The centre is the middle of the patch's 20 x 20 square, at the ground height.
    EXPECT_FLOAT_EQ(patch.getCenter().x, 30);
    EXPECT_NEAR(patch.getCenter().y, ground, 1e-3f);
    EXPECT_FLOAT_EQ(patch.getCenter().z, 10);
}

TEST_F(Patches, VerticesFollowTheGroundAndCarryItsNormals) {
    // Rising one unit per unit along x: samples 1 apart, raw 1000 a unit.
    writeHeightMap("ramp.raw", 4, 4, [](unsigned c, unsigned) { return std::uint16_t(1000 * c); }, 4, 4, 65.535f);
    CTerrain & terrain = make(params("ramp.raw", "ramp.raw", 4, 4, 2));
    CTerrainPatch & patch = *terrain.getPatch(0, 0);
    patch.render();
    t::StreamData const & stream = *TerrainTest::patchDraws().at(0).draw().stream(0);
    // Each of the 9 vertices must sit where the terrain's own projectDown finds the ground.
    for (int v = 0; v < 9; ++v) {
        D3DXVECTOR3 ground;
        D3DXVECTOR3 const at(stream.floatAt(v, 0), 0, stream.floatAt(v, 8));
        ASSERT_TRUE(terrain.projectDown(at, ground));
        EXPECT_NEAR(stream.floatAt(v, 4), ground.y, 1e-3f) << v;
    }
    // Interior vertex (1, 1): the normal leans to -x, packed as (n + 1) / 2 * 255.
    D3DXVECTOR3 n(-1, 0.5f, 0);
    D3DXVec3Normalize(&n, &n);
    DWORD const colour = stream.dwordAt(4, 12);
    // The bytes run from high to low as alpha, x, y and z. z is 0, so (0 + 1) / 2 * 255 = 127.5 is
    // stored as 127.
    EXPECT_EQ(colour >> 24, 255u);
    EXPECT_NEAR(double((colour >> 16) & 0xff), (n.x + 1) * 0.5 * 255, 1.0);
    EXPECT_NEAR(double((colour >> 8) & 0xff), (n.y + 1) * 0.5 * 255, 1.0);
    EXPECT_EQ(colour & 0xff, 127u);
    // Sloped ground gives the patch's box a height range.
    EXPECT_LT(patch.getLowestHeight(), patch.getHighestHeight());
}

TEST_F(Patches, APatchBehindTheCameraIsHiddenAndKeepsItsLevel) {
    STerrainParams p = params("flat.raw", "flat.raw", 4, 2, 2);
    p.lodLevelParams.levelDistances = {600, 5000};
    // 4 x 2 samples over 400 x 200 world units with 2 segments make two patches along x, one from
    // x = 0 to 200 and one from 200 to 400.
    writeFlatMap("flat.raw", 4, 2, 0, 400, 200, 100);
    CTerrain & terrain = make(p);
    lookAlongX(D3DXVECTOR3(-500, 10, 100));
    update();
    EXPECT_TRUE(terrain.getPatch(1, 0)->isVisible());
    // From x = -500 the stated distances match the near edges, x = 0 and x = 200. 500 falls within
    // the first distance of 600 and 700 within the second.
    EXPECT_EQ(terrain.getPatch(0, 0)->getLevel(), 0);  // 500 away
    EXPECT_EQ(terrain.getPatch(1, 0)->getLevel(), 1);  // 700 away

    // Between the patches, looking back along -x: the far patch is behind.
    D3DXMATRIX turn, move;
    D3DXMatrixRotationY(&turn, -D3DX_PI / 2);
    D3DXMatrixTranslation(&move, 150, 10, 100);
    // Turned a quarter circle about y, the camera looks along -x from x = 150 with a far plane at
    // 100. Patch (1, 0), from x = 200 on, lies behind it.
    camera.setCameraMatrix(turn * move);
    camera.setProjectionParams(D3DX_PI / 4, 1, 1, 100);
    update();
    EXPECT_FALSE(terrain.getPatch(1, 0)->isVisible());
    // The hidden patch keeps the level from the first update, even though it is now only 50 units
    // from the camera.
    EXPECT_EQ(terrain.getPatch(1, 0)->getLevel(), 1);
    EXPECT_TRUE(terrain.getPatch(0, 0)->isVisible());
    // Only visible patches are listed.
    EXPECT_EQ(terrain.getVisiblePatches(), (std::vector<CTerrainPatch *>{terrain.getPatch(0, 0)}));
}

TEST_F(Patches, OnlyTheFirstOfSeveralUniqueTexturesIsDrawn) {
    STerrainParams p = params("flat.raw", "flat.raw", 4, 4, 2);
    // Three unique textures and a repeat of (2, 3) for patch (1, 0).
    p.addPatchInfo2(1, 0, "unique.dds|unique2.dds|three.dds", D3DXVECTOR2(2, 3));
    writeFlatMap("flat.raw", 4, 4, 0, 40, 40, 100);
    CTerrain & terrain = make(p);
    EXPECT_TRUE(terrain.getPatch(1, 0)->hasUniqueTextures());
    EXPECT_FALSE(terrain.getPatch(0, 0)->hasUniqueTextures());
    update();
    terrain.renderTerrain();
    std::vector<PatchDraw> draws;
    // Patches are 20 units wide, so patch (1, 0) has its origin at (20, 0).
    for (PatchDraw const & d : TerrainTest::patchDraws())
        if (d.originX() == 20 && d.originZ() == 0) draws.push_back(d);
    // There is a single draw, so the second and third unique textures add no passes.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture("tex2"), texture("unique.dds"));
    std::vector<float> const unique = draws[0].floats("mUnique");
    // mUnique is a 4 x 4 matrix of floats with the repeat on its diagonal: 2 and 3 for the two
    // axes, then 1.
    ASSERT_EQ(unique.size(), 16u);
    EXPECT_EQ(unique[0], 2.0f);
    EXPECT_EQ(unique[5], 3.0f);
    EXPECT_EQ(unique[10], 1.0f);
}

TEST_F(Patches, ExportedPatchesAreNamedByColumnAndRowAndCentredOnTheOrigin) {
    // 6 x 12 samples with 2 segments give 3 x 6 = 18 patches of 20 x 20 units over 60 x 120.
    writeFlatMap("flat.raw", 6, 12, 0, 60, 120, 100);
    CTerrain & terrain = make(params("flat.raw", "flat.raw", 6, 12, 2));
    RecordingMeshSave save;
    terrain.saveMesh(save);
    // Meshes come row by row with the column changing fastest, so patch (c, r) is at index c + 3
    // r.
    ASSERT_EQ(save.meshes.size(), 18u);
    EXPECT_EQ(save.meshes[0].name, "patch_0_0");
    EXPECT_EQ(save.meshes[1].name, "patch_1_0");
    EXPECT_EQ(save.meshes[3].name, "patch_0_1");
    RecordingMeshSave::Mesh const & mesh = save.meshes[2 + 5 * 3];
    EXPECT_EQ(mesh.name, "patch_2_5");
    EXPECT_TRUE(mesh.ended);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The matrix is the identity because the placement is applied to the positions themselves.
    EXPECT_EQ(mesh.matrix, identity);
    ASSERT_EQ(mesh.positions.size(), 9u);
    // 3 x 3 vertices and 8 triangles, three indices each.
    EXPECT_EQ(mesh.indices.size(), 24u);
    // Patches of 20 x 20 over 60 x 120: vertex 0 of patch (2, 5) sits at
    // (40, 0, 100); centred (10, 0, 40), z mirrored (10, 0, -40), turned
    // half a circle about y (-10, 0, 40).
    EXPECT_NEAR(mesh.positions[0].x, -10.0f, 1e-4f);
    EXPECT_NEAR(mesh.positions[0].y, 0.0f, 1e-4f);
    EXPECT_NEAR(mesh.positions[0].z, 40.0f, 1e-4f);
}

TEST_F(Patches, TheTerrainExportsToA3dsFile) {
    writeFlatMap("flat.raw", 4, 4, 0, 40, 40, 100);
    CTerrain & terrain = make(params("flat.raw", "flat.raw", 4, 4, 2));
    {
        // The saver is scoped so that it is destroyed before lib3ds opens the file.
        C3DSMeshSave save("terrain.3ds");
        terrain.saveMesh(save);
        save.write();
    }
    Lib3dsFile * file = lib3ds_file_load("terrain.3ds");
    ASSERT_NE(file, nullptr);
    int meshes = 0;
    for (Lib3dsMesh * mesh = file->meshes; mesh; mesh = mesh->next, ++meshes) {
        EXPECT_EQ(std::string(mesh->name).substr(0, 6), "patch_");
        // Each patch gives 9 points and 8 faces in the file.
        EXPECT_EQ(mesh->points, 9u);
        EXPECT_EQ(mesh->faces, 8u);
    }
    EXPECT_EQ(meshes, 4);
    Lib3dsMesh const * last = lib3ds_file_mesh_by_name(file, "patch_1_1");
    ASSERT_NE(last, nullptr);
    // Vertex 0 of patch (1, 1) at (20, 0, 20): centred (0, 0, 0) and so unmoved.
    EXPECT_NEAR(last->pointL[0].pos[0], 0.0f, 1e-4f);
    EXPECT_NEAR(last->pointL[0].pos[2], 0.0f, 1e-4f);
    lib3ds_file_free(file);
}

// ---------------------------------------------------------------- grid shader

class PatchShader : public TerrainTest {};

TEST_F(PatchShader, OneCellHasFourVerticesAndTwoTriangles) {
    // One cell gives 2 x 2 vertices and two triangles.
    CTerrainPatchShader shader(device, 1, 1);
    EXPECT_EQ(shader.getVertexCount(), 4);
    EXPECT_EQ(shader.getIndexCount(), 6);
    // The position and colour buffers exist only while the shader is registered with the context,
    // and removing it releases them.
    context->registerListener(shader);
    ASSERT_NE(shader.getPositions(), nullptr);
    ASSERT_NE(shader.getColours(), nullptr);
    D3DVERTEXBUFFER_DESC colours{};
    shader.getColours()->GetDesc(&colours);
    // 4 vertices at 4 bytes of colour each, in a dynamic, write-only default-pool buffer.
    EXPECT_EQ(colours.Size, 16u);
    EXPECT_EQ(colours.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(colours.Usage, DWORD(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY));

    shader.beginRender();
    shader.render();
    shader.endRender();
    std::vector<PatchDraw> const draws = TerrainTest::patchDraws();
    ASSERT_EQ(draws.size(), 1u);
    t::DrawData const & draw = draws[0].draw();
    // The shader's grid runs across first, so its first triangle is 0, 1, 2, unlike the patch
    // layout's 0, 2, 1.
    EXPECT_EQ(draw.indices, (std::vector<UINT>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(draw.primitiveCount, 2u);
    ASSERT_EQ(draw.elements.size(), 2u);
    EXPECT_EQ(draw.elements[0].Stream, 0);
    EXPECT_EQ(draw.elements[0].Type, D3DDECLTYPE_FLOAT3);
    EXPECT_EQ(draw.elements[0].Usage, D3DDECLUSAGE_POSITION);
    EXPECT_EQ(draw.elements[1].Stream, 1);
    EXPECT_EQ(draw.elements[1].Type, D3DDECLTYPE_D3DCOLOR);
    EXPECT_EQ(draw.elements[1].Usage, D3DDECLUSAGE_COLOR);
    EXPECT_EQ(draw.stream(0)->stride, 12u);
    EXPECT_EQ(draw.stream(1)->stride, 4u);
    EXPECT_EQ(shader.getAABBox().size(), D3DXVECTOR3(0, 0, 0));

    context->removeListener(shader);
    EXPECT_EQ(shader.getPositions(), nullptr);
    // No default-pool objects remain that would block a device reset.
    EXPECT_EQ(t::resetBlockingObjectCount(device), 0u);
}

TEST_F(PatchShader, CellsAreIndexedRowByRow) {
    // Two cells across and one down, so vertex (i, j) is i + 3 j. Each cell gives (i, j), (i + 1,
    // j), (i, j + 1) and then (i + 1, j), (i + 1, j + 1), (i, j + 1).
    CTerrainPatchShader shader(device, 2, 1);
    context->registerListener(shader);
    shader.beginRender();
    shader.render();
    EXPECT_EQ(TerrainTest::patchDraws().at(0).draw().indices,
              (std::vector<UINT>{0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4}));
    context->removeListener(shader);
}

TEST_F(PatchShader, CopiesShareTheBuffersAndEachHoldsItsReference) {
    auto copy = std::make_unique<CTerrainPatchShader>(device, 3, 3);
    IDirect3DIndexBuffer9 * indices = copy->getIndices();
    {
        // The copy takes its own reference to the shared index buffer and gives it back when
        // destroyed.
        CTerrainPatchShader second(*copy);
        EXPECT_EQ(second.getIndices(), indices);
        EXPECT_EQ(cachetest::refs(indices), 2u);
    }
    EXPECT_EQ(cachetest::refs(indices), 1u);
    copy.reset();
}

TEST_F(PatchShader, BadGridsAndFailingCreationsAreErrors) {
    // Zero and negative cell counts are refused, and so is 255 x 256, whose 256 x 257 vertices
    // pass 65536. 255 x 255 gives exactly 256 x 256 = 65536 vertices and is accepted.
    for (auto cells : {std::make_pair(0, 1), std::make_pair(1, -1), std::make_pair(255, 256)})
        EXPECT_THROW(CTerrainPatchShader(device, cells.first, cells.second), std::runtime_error)
            << cells.first << "x" << cells.second;
    EXPECT_NO_THROW(CTerrainPatchShader(device, 255, 255));

    struct Case {
        t::Op op;
        char const * message;
    };
    Case const cases[] = {
        {t::Op::CreateIndexBuffer, "Failed to create index buffer"},
        {t::Op::CreateVertexDeclaration, "Failed to create vertex decl"},
    };
    for (Case const & c : cases) {
        // Each creation failure must come out as an EDXError carrying its own message and the
        // device's result.
        t::failCall(c.op, E_OUTOFMEMORY);
        try {
            CTerrainPatchShader shader(device, 2, 2);
            ADD_FAILURE() << c.message;
        } catch (EDXError const & e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.getDXResult(), E_OUTOFMEMORY);
        }
        t::clearFailures();
    }
    CTerrainPatchShader shader(device, 2, 2);
    t::failCall(t::Op::CreateVertexBuffer, E_OUTOFMEMORY, 1, 1);  // the position stream
    try {
        // The vertex buffers are made on reset, so the failure surfaces here rather than in the
        // constructor.
        shader.onResetDevice();
        ADD_FAILURE() << "no error";
    } catch (EDXError const & e) {
        EXPECT_EQ(std::string(e.what()), "Failed to create vertex buffer");
    }
    shader.onLostDevice();
}

TEST_F(PatchShader, TheBufferIteratorWalksAStridedRange) {
    IDirect3DVertexBuffer9 * buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    {
        // The four values land in dwords 4, 6, 8 and 10.
        BufferIterator<DWORD> it(buffer, 8, 0, 2, 4);  // every other dword from byte 16
        for (DWORD value = 1; value <= 4; ++value, ++it) *it = value;
        // Unlocked explicitly before the buffer is locked again for reading.
        it.unlock();
    }
    void * data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    DWORD const * words = static_cast<DWORD const *>(data);
    EXPECT_EQ(words[4], 1u);
    EXPECT_EQ(words[5], 0u);
    EXPECT_EQ(words[6], 2u);
    EXPECT_EQ(words[10], 4u);
    buffer->Unlock();

    // A second unlock of a buffer no longer locked is refused.
    {
        // The iterator holds the buffer locked. Unlocking it from outside makes the iterator's own
        // unlock fail with EDXError.
        BufferIterator<DWORD> it(buffer, 4, 0, 0, 1);
        buffer->Unlock();
        EXPECT_THROW(it.unlock(), EDXError);
    }
    buffer->Release();
}

TEST_F(Patches, PatchBuffersThatCannotBeMadeAreErrors) {
    writeFlatMap("flat.raw", 4, 4, 0, 40, 40, 100);
    struct Case {
        t::Op op;
        char const * message;
    };
    Case const cases[] = {
        {t::Op::CreateVertexBuffer, "CreateVertexBuffer failed"},
        {t::Op::CreateIndexBuffer, "CreateIndexBuffer failed"},
    };
    for (Case const & c : cases) {
        // Counted first, so any objects of the first patch not released on the error show up as a
        // difference.
        size_t const before = t::liveObjectCount(device);
        t::failCall(c.op, D3DERR_OUTOFVIDEOMEMORY, 1, 1);  // the second patch
        try {
            // Building the terrain throws, and the patch already made must release its buffers.
            make(params("flat.raw", "flat.raw", 4, 4, 2));
            ADD_FAILURE() << c.message;
        } catch (EDXError const & e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.getDXResult(), D3DERR_OUTOFVIDEOMEMORY);
        }
        t::clearFailures();
        EXPECT_EQ(t::liveObjectCount(device), before) << "buffers of the first patch left behind";
    }
}

}  // namespace
