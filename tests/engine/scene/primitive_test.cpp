// Screen-space triangles and fans, and the queued debug shapes.
#include "scene_fixture.h"

#include "engine/BaseError.h"
#include "engine/scene/DebugPrimitiveRenderer.h"
#include "engine/scene/PrimitiveRenderer.h"

namespace {

using scenetest::SceneTest;
namespace t = platform::testing::d3d9;

// Matches FVF 0x144 (XYZRHW | DIFFUSE | TEX1): four floats, a colour and two floats, which is 28
// bytes.
struct ScreenVertex {
    float x, y, z, rhw;
    DWORD colour;
    float u, v;
};

ScreenVertex vertexOf(t::DrawData const & draw, UINT n) {
    ScreenVertex v{};
    // A draw without vertex n yields an all-zero vertex, so the comparisons fail instead of
    // reading stray memory. memcpy avoids alignment assumptions.
    if (BYTE const * bytes = draw.vertexOf(n)) std::memcpy(&v, bytes, sizeof(v));
    return v;
}

class PrimitiveTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        writeTexture("tex/overlay.dds", 2, 2);
    }
};

TEST_F(PrimitiveTest, TriangleIsPreTransformedAndUntextured) {
    CPrimitiveRenderer renderer(*context);
    renderer.setTexture(texture("overlay.dds"));
    renderer.renderTriangle2D(D3DXVECTOR2(10, 20), D3DXVECTOR2(30, 20), D3DXVECTOR2(10, 50), 0xff0000ffu,
                              0xff00ff00u, 0xffff0000u);
    auto const drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    t::DrawData const & draw = *drawn[0];
    // The vertices come from a user pointer rather than a vertex buffer.
    EXPECT_TRUE(draw.userPointer);
    EXPECT_EQ(draw.primitiveType, D3DPT_TRIANGLELIST);
    EXPECT_EQ(draw.primitiveCount, 1u);
    EXPECT_EQ(draw.fvf, 0x144u);
    EXPECT_EQ(draw.stream(0)->stride, 28u);
    ScreenVertex const c = vertexOf(draw, 2);
    EXPECT_EQ(c.x, 10.0f);
    EXPECT_EQ(c.y, 50.0f);
    // Triangles sit at depth 0.9 with rhw 1.
    EXPECT_FLOAT_EQ(c.z, 0.9f);
    EXPECT_EQ(c.rhw, 1.0f);
    EXPECT_EQ(c.colour, 0xffff0000u);
    EXPECT_EQ(c.u, 0.0f);
    // The triangle draws without a texture even though one was set on the renderer.
    EXPECT_EQ(scenetest::pointerParameter(draw, "tBase"), nullptr);

    t::clearFrameLog();
    renderer.renderTriangle2D(D3DXVECTOR2(0, 0), D3DXVECTOR2(1, 0), D3DXVECTOR2(0, 1), 0x80808080u);
    ASSERT_EQ(draws().size(), 1u);
    // The single-colour overload gives all three vertices the same colour.
    for (UINT i = 0; i < 3; ++i) EXPECT_EQ(vertexOf(*draws()[0], i).colour, 0x80808080u);
}

TEST_F(PrimitiveTest, PolygonIsAFanWithTheRendererTexture) {
    CPrimitiveRenderer renderer(*context);
    renderer.setTexture(texture("overlay.dds"));
    EXPECT_EQ(renderer.getTexture(), texture("overlay.dds"));
    D3DXVECTOR2 const positions[5] = {{0, 0}, {10, 0}, {15, 5}, {10, 10}, {0, 10}};
    D3DXVECTOR2 const uvs[5] = {{0, 0}, {1, 0}, {1, 0.5f}, {1, 1}, {0, 1}};
    DWORD const colours[5] = {1, 2, 3, 4, 5};
    renderer.renderPoly2D(5, positions, uvs, colours);
    renderer.renderPoly2D(5, positions, uvs, 0xffffffffu);
    renderer.renderPoly2D(5, positions, 0xff00ff00u);
    auto const drawn = draws();
    ASSERT_EQ(drawn.size(), 3u);
    for (t::DrawData const * draw : drawn) {
        EXPECT_EQ(draw->primitiveType, D3DPT_TRIANGLEFAN);
        // 5 fan vertices give 5 - 2 = 3 triangles for each of the three overloads.
        EXPECT_EQ(draw->primitiveCount, 3u);
        EXPECT_EQ(draw->fvf, 0x144u);
        // Unlike triangles, fans use the renderer's texture.
        EXPECT_EQ(scenetest::pointerParameter(*draw, "tBase"), texture("overlay.dds"));
    }
    ScreenVertex const third = vertexOf(*drawn[0], 2);
    EXPECT_EQ(third.x, 15.0f);
    EXPECT_EQ(third.v, 0.5f);
    EXPECT_EQ(third.colour, 3u);
    EXPECT_EQ(vertexOf(*drawn[1], 4).colour, 0xffffffffu);
    EXPECT_EQ(vertexOf(*drawn[1], 4).v, 1.0f);
    EXPECT_EQ(vertexOf(*drawn[2], 3).colour, 0xff00ff00u);
}

TEST_F(PrimitiveTest, PolygonsOutsideTheBufferSizeAreRefused) {
    CPrimitiveRenderer renderer(*context);
    std::vector<D3DXVECTOR2> positions(CPrimitiveRenderer::kMaxPolygonVertices + 1, D3DXVECTOR2(1, 1));
    std::vector<DWORD> colours(positions.size(), 0);
    // Counts below 3 draw nothing and throw nothing.
    for (int count : {-1, 0, 1, 2}) renderer.renderPoly2D(count, positions.data(), 0u);
    EXPECT_TRUE(t::currentFrame().calls.empty());
    // One vertex past kMaxPolygonVertices throws for both overloads; uvs may be null here.
    EXPECT_THROW(renderer.renderPoly2D(static_cast<int>(positions.size()), positions.data(), nullptr,
                                       colours.data()),
                 EBaseError);
    EXPECT_THROW(renderer.renderPoly2D(static_cast<int>(positions.size()), positions.data(), 0u), EBaseError);
    EXPECT_TRUE(draws().empty());
    renderer.renderPoly2D(CPrimitiveRenderer::kMaxPolygonVertices, positions.data(), 0u);
    ASSERT_EQ(draws().size(), 1u);
    // The largest fan gives kMaxPolygonVertices - 2 triangles.
    EXPECT_EQ(draws()[0]->primitiveCount, static_cast<UINT>(CPrimitiveRenderer::kMaxPolygonVertices - 2));
}

TEST_F(PrimitiveTest, DebugBoxesFromCornersAreCentredWithPositiveSize) {
    CDebugPrimitiveRenderer debug(*device, CResourceId("debug.fx"));
    debug.queueAABox(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(-1, 0, 3), 7);
    ASSERT_EQ(debug.getBoxes().size(), 1u);
    // The centre is the midpoint of the corners. The size is their absolute difference, even when
    // the first corner is the larger, so depth 3 against 3 gives 0.
    scenetest::expectNear(debug.getBoxes().front().centre, D3DXVECTOR3(0, 1, 3));
    scenetest::expectNear(debug.getBoxes().front().size, D3DXVECTOR3(2, 2, 0));
    EXPECT_EQ(debug.getBoxes().front().color, 7u);
}

TEST_F(PrimitiveTest, DebugShapesDrawEveryFrameUntilReset) {
    writeEffect("debug2.fx", 2);
    CDebugPrimitiveRenderer debug(*device, CResourceId("debug2.fx"));
    // The camera is placed after the renderer is made; rendering reads it each frame.
    placeCamera(D3DXVECTOR3(0, 0, -30));
    debug.queueSphere(D3DXVECTOR3(1, 2, 3), 2.0f, 0xff112233u);
    debug.queueAABoxCenter(D3DXVECTOR3(-4, 0, 0), D3DXVECTOR3(1, 2, 3), 0xff445566u);

    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        t::clearFrameLog();
        // The queue stays between frames, so both frames draw the same shapes.
        debug.renderQueuedPrimitives(camera);
        auto const drawn = draws();
        // Two passes, each with the sphere then the box.
        ASSERT_EQ(drawn.size(), 4u);
        for (int pass = 0; pass < 2; ++pass) {
            t::DrawData const & sphere = *drawn[2 * pass];
            t::DrawData const & box = *drawn[2 * pass + 1];
            EXPECT_EQ(sphere.effect->pass, static_cast<UINT>(pass));
            EXPECT_EQ(scenetest::intParameter(sphere, "cColor"), static_cast<int>(0xff112233u));
            EXPECT_EQ(scenetest::intParameter(box, "cColor"), static_cast<int>(0xff445566u));
            D3DXMATRIX scale, move;
            D3DXMatrixScaling(&scale, 2, 2, 2);
            D3DXMatrixTranslation(&move, 1, 2, 3);
            // The sphere's radius of 2 is a uniform scale, applied before the move to its centre.
            scenetest::expectMatrixNear(scenetest::matrixParameter(sphere, "mWorldViewProj"),
                                        scale * move * camera.getViewProjectionMatrix());
            // The box's size is used directly as its scale.
            D3DXMatrixScaling(&scale, 1, 2, 3);
            D3DXMatrixTranslation(&move, -4, 0, 0);
            scenetest::expectMatrixNear(scenetest::matrixParameter(box, "mWorldViewProj"),
                                        scale * move * camera.getViewProjectionMatrix());
            // The sphere of 4 slices and 4 stacks, the box of 12 triangles.
            EXPECT_EQ(sphere.primitiveCount, 24u);
            EXPECT_EQ(box.primitiveCount, 12u);
        }
    }

    // Only resetPrimitives empties the queue, so the next render draws nothing.
    debug.resetPrimitives();
    t::clearFrameLog();
    debug.renderQueuedPrimitives(camera);
    EXPECT_TRUE(draws().empty());
}

}  // namespace
