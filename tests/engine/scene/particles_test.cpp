// Particle buffers: the quad index pattern, the dynamic vertex buffer across
// device loss, and the draw of a given number of quads.
#include "scene_fixture.h"

#include "engine/BaseError.h"
#include "engine/device/VertexFormats.h"
#include "engine/scene/BaseVBParticles.h"

namespace {

using scenetest::SceneTest;
namespace t = platform::testing::d3d9;

// A particle system as a game derives it: it writes its quads' corners and
// draws them.
class Sparks : public CBaseVBParticles {
public:
    // value is kept by address, not copied (BuffersHaveTheirSizesPoolsAndPattern compares the
    // pointer), so it must outlive the particles.
    Sparks(CLostResetContext & context, CCamera const & camera, float const & value)
        : CBaseVBParticles(context, CResourceId("spark.dds"), CResourceId("particles.fx"), camera, value, 0) {}

    // Quad q is a unit square at x = q, its corners in the order the index
    // pattern expects: shared, opposite, then the two others.
    void draw(int count) {
        // The clamp keeps the lock inside the buffer. renderContent still receives the raw count,
        // so 1025 can be refused there.
        int const written = std::min<int>(count, kMaxQuads);
        if (written > 0) {
            SVertexXyzDiffuseTex1 * v = nullptr;
            // The lock covers 4 vertices per quad times the stride. D3DLOCK_DISCARD gives the
            // dynamic buffer fresh memory instead of waiting on earlier draws.
            ASSERT_EQ(mVertexBuffer->Lock(0, 4 * written * mStride, reinterpret_cast<void **>(&v), D3DLOCK_DISCARD),
                      D3D_OK);
            for (int q = 0; q < written; ++q) {
                float const x = static_cast<float>(q);
                *v++ = SVertexXyzDiffuseTex1{x, 0, 0, 0xff000000u + q, 0, 0};
                *v++ = SVertexXyzDiffuseTex1{x + 1, 1, 0, 0xff000000u + q, 1, 1};
                *v++ = SVertexXyzDiffuseTex1{x + 1, 0, 0, 0xff000000u + q, 1, 0};
                *v++ = SVertexXyzDiffuseTex1{x, 1, 0, 0xff000000u + q, 0, 1};
            }
            mVertexBuffer->Unlock();
        }
        // A count of 0 issues no device calls (see NoQuadsSetNothingAndTooManyAreRefused).
        renderContent(count);
    }

    // These accessors expose the base's buffers and value pointer for the assertions.
    IDirect3DIndexBuffer9 * indices() const { return mIndexBuffer; }
    IDirect3DVertexBuffer9 * vertices() const { return mVertexBuffer; }
    float const * value() const { return mValue; }
};

class ParticlesTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The effect is written with 1. Each draw below records one call, whereas debug2.fx,
        // written with 2, draws twice.
        writeEffect("particles.fx", 1);
        writeTexture("tex/spark.dds", 2, 2);
        placeCamera(D3DXVECTOR3(0, 5, -20));
        // Setup calls are cleared so tests can require an empty log after drawing nothing.
        t::clearFrameLog();
    }
    // Kept as a member so its address stays fixed for the particles' lifetime.
    float value = 0.5f;
};

TEST_F(ParticlesTest, BuffersHaveTheirSizesPoolsAndPattern) {
    Sparks sparks(*context, camera, value);
    EXPECT_EQ(sparks.value(), &value);
    D3DINDEXBUFFER_DESC indexDesc;
    ASSERT_EQ(sparks.indices()->GetDesc(&indexDesc), D3D_OK);
    // 1024 quads * 6 indices * 2 bytes = 12288. The highest index, 4095, fits in 16 bits.
    EXPECT_EQ(indexDesc.Size, 12288u);
    EXPECT_EQ(indexDesc.Format, D3DFMT_INDEX16);
    EXPECT_EQ(indexDesc.Pool, D3DPOOL_MANAGED);
    D3DVERTEXBUFFER_DESC vertexDesc;
    ASSERT_NE(sparks.vertices(), nullptr);
    ASSERT_EQ(sparks.vertices()->GetDesc(&vertexDesc), D3D_OK);
    // 1024 quads * 4 vertices * 24 bytes = 98304. The default-pool dynamic buffer must be remade
    // after a reset, while the managed index buffer survives it.
    EXPECT_EQ(vertexDesc.Size, 98304u);
    EXPECT_EQ(vertexDesc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(vertexDesc.Usage, static_cast<DWORD>(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY));
    EXPECT_EQ(vertexDesc.FVF, 0x142u);

    WORD * indices = nullptr;
    ASSERT_EQ(sparks.indices()->Lock(0, 0, reinterpret_cast<void **>(&indices), D3DLOCK_READONLY), D3D_OK);
    WORD const firstTwo[12] = {0, 1, 2, 0, 3, 1, 4, 5, 6, 4, 7, 5};
    EXPECT_TRUE(std::equal(firstTwo, firstTwo + 12, indices));
    WORD const last[6] = {4092, 4093, 4094, 4092, 4095, 4093};
    // Quad q uses 4q, 4q+1, 4q+2, 4q, 4q+3, 4q+1. The last quad, 1023, starts at index 6 * 1023 =
    // 6138 with base 4092.
    EXPECT_TRUE(std::equal(last, last + 6, indices + 6 * 1023));
    sparks.indices()->Unlock();
}

TEST_F(ParticlesTest, DrawsTheGivenQuadsInOneCallPerPass) {
    Sparks sparks(*context, camera, value);
    sparks.draw(3);
    auto const drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    t::DrawData const & draw = *drawn[0];
    EXPECT_EQ(draw.primitiveType, D3DPT_TRIANGLELIST);
    // 3 quads give 6 triangles over 12 vertices.
    EXPECT_EQ(draw.primitiveCount, 6u);
    EXPECT_EQ(draw.baseVertexIndex, 0);
    EXPECT_EQ(draw.minVertexIndex, 0u);
    EXPECT_EQ(draw.numVertices, 12u);
    EXPECT_EQ(draw.startIndex, 0u);
    EXPECT_EQ(draw.fvf, 0x142u);
    EXPECT_EQ(draw.vertexShader(), nullptr);
    ASSERT_NE(draw.stream(0), nullptr);
    EXPECT_EQ(draw.stream(0)->stride, 24u);
    // Quad 2's two triangles cover its square: shared corner, opposite, then the others.
    scenetest::expectNear(scenetest::positionAt(draw, 12), D3DXVECTOR3(2, 0, 0));
    scenetest::expectNear(scenetest::positionAt(draw, 13), D3DXVECTOR3(3, 1, 0));
    scenetest::expectNear(scenetest::positionAt(draw, 14), D3DXVECTOR3(3, 0, 0));
    scenetest::expectNear(scenetest::positionAt(draw, 16), D3DXVECTOR3(2, 1, 0));
    EXPECT_EQ(scenetest::pointerParameter(draw, "tBase"), texture("spark.dds"));
    scenetest::expectMatrixNear(scenetest::matrixParameter(draw, "mWorldViewProj"),
                                camera.getViewProjectionMatrix());
}

TEST_F(ParticlesTest, NoQuadsSetNothingAndTooManyAreRefused) {
    Sparks sparks(*context, camera, value);
    sparks.draw(0);
    // Drawing nothing makes no device call at all.
    EXPECT_TRUE(t::currentFrame().calls.empty());
    // One quad past the buffer throws before anything is drawn.
    EXPECT_THROW(sparks.draw(1025), EBaseError);
    EXPECT_TRUE(draws().empty());
    sparks.draw(1024);
    ASSERT_EQ(draws().size(), 1u);
    // 1024 quads, the full buffer, give 2048 triangles.
    EXPECT_EQ(draws()[0]->primitiveCount, 2048u);
}

TEST_F(ParticlesTest, VertexBufferIsRemadeAfterAReset) {
    Sparks sparks(*context, camera, value);
    IDirect3DIndexBuffer9 * const indices = sparks.indices();
    loseAndReset();
    // The managed index buffer keeps its pointer across the reset.
    EXPECT_EQ(sparks.indices(), indices);
    ASSERT_NE(sparks.vertices(), nullptr);
    sparks.draw(2);
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0]->primitiveCount, 4u);
}

TEST_F(ParticlesTest, ParticlesMadeWhileTheDeviceIsLostWaitForTheReset) {
    context->getDxObject().onLostDevice();
    Sparks sparks(*context, camera, value);
    // Made during a loss, the particles hold no vertex buffer and nothing blocks Reset; the buffer
    // appears at the reset.
    EXPECT_EQ(sparks.vertices(), nullptr);
    EXPECT_EQ(t::resetBlockingObjectCount(device), 0u);
    context->getDxObject().onResetDevice();
    EXPECT_NE(sparks.vertices(), nullptr);
}

}  // namespace
