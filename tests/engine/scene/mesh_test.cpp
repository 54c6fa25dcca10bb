// Placed meshes, the shared subset draw, the mesh renderer and the sky box:
// what reaches the device for each, read from the frame log.
#include "scene_fixture.h"

#include "engine/BaseError.h"
#include "engine/device/EffectRenderPass.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/SkyboxMesh.h"

namespace {

using scenetest::SceneTest;
namespace t = platform::testing::d3d9;

// Two faces, attribute 0 and 1: each subset is one triangle.
std::string twoSubsets() {
    // Four corners of a unit square in z = 0 and the faces (0,1,2) and (0,2,3) with attributes 0
    // and 1, so each attribute's subset is one triangle.
    return scenetest::xMesh({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 1, 2}, {0, 2, 3}}, {0, 1});
}

// Releases the held COM object when it leaves scope, so a failing ASSERT after creation still
// frees it.
template <class T>
struct Released {
    T * object = nullptr;
    ~Released() {
        if (object) object->Release();
    }
};

// Each test gets quad.x, stone.dds and a camera at (1, 2, -10). The log is cleared last so that
// setup draws are not counted.
class MeshTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        writeFile("meshes/quad.x", twoSubsets());
        writeTexture("tex/stone.dds", 4, 4);
        placeCamera(D3DXVECTOR3(1, 2, -10));
        t::clearFrameLog();
    }

    // Returns a mesh that draws the subset of the given attribute, moved to x = 3 so that mWorld
    // is not the identity.
    CMesh makeMesh(DWORD attribute = 1) {
        CMesh mesh(camera, CResourceId("quad.x"), CResourceId("mesh.fx"), CResourceId("stone.dds"), attribute);
        D3DXMatrixTranslation(&mesh.getWorldMatrix(), 3, 0, 0);
        return mesh;
    }

    // The effect of a draw, by the marker its file was written with.
    float markerOf(t::DrawData const & draw) { return scenetest::floatParameter(draw, "marker"); }
    // Reads the marker written into an effect file; comparing it with markerOf(draw) shows which
    // effect drew.
    float markerOf(std::string const & name) {
        float value = -1;
        effect(name)->GetFloat("marker", &value);
        return value;
    }
};

TEST_F(MeshTest, RenderDrawsItsSubsetWithTheMeshParameters) {
    CMesh mesh = makeMesh(1);
    mesh.render();
    auto const drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    t::DrawData const & draw = *drawn[0];
    // Attribute 1 selects the second face (0, 2, 3). The draw therefore has one triangle, with (1,
    // 1, 0) and (1, 0, 0) at its second and third index.
    EXPECT_TRUE(draw.indexed);
    EXPECT_EQ(draw.primitiveCount, 1u);
    // The subset of attribute 1 only: the second face.
    ASSERT_EQ(draw.indices.size(), 3u);
    scenetest::expectNear(scenetest::positionAt(draw, 1), D3DXVECTOR3(1, 1, 0));
    scenetest::expectNear(scenetest::positionAt(draw, 2), D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(markerOf(draw), markerOf("mesh.fx"));
    EXPECT_EQ(scenetest::pointerParameter(draw, "tBase"), texture("stone.dds"));
    // mWorldViewProj is the world matrix times the view-projection, in D3DX row-vector order.
    scenetest::expectMatrixNear(scenetest::matrixParameter(draw, "mWorld"), mesh.getWorldMatrix());
    scenetest::expectMatrixNear(scenetest::matrixParameter(draw, "mWorldViewProj"),
                                mesh.getWorldMatrix() * camera.getViewProjectionMatrix());
}

TEST_F(MeshTest, EveryDrawingPassDrawsTheSubsetOnce) {
    // With a two-pass effect, render draws the subset once per pass, in pass order.
    writeEffect("two_passes.fx", 2);
    CMesh mesh = makeMesh();
    mesh.setEffectId(CResourceId("two_passes.fx"));
    mesh.render();
    auto const drawn = draws();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0]->effect->pass, 0u);
    EXPECT_EQ(drawn[1]->effect->pass, 1u);
}

TEST_F(MeshTest, ShadowsUseTheirEffectAndInvisibleMeshesDrawNothing) {
    writeEffect("own_shadow.fx", 1);
    CMesh plain = makeMesh();
    CMeshWithShadowEfx own(camera, CResourceId("quad.x"), CResourceId("mesh.fx"), CResourceId("stone.dds"),
                           CResourceId("own_shadow.fx"), 0);
    CMeshWithShadowEfx none(camera, CResourceId("quad.x"), CResourceId("mesh.fx"), CResourceId("stone.dds"),
                            CResourceId(""), 0);
    // The mesh with its own shadow effect serialises as 2 against 1, and a plain mesh reports
    // TexturedMesh_shadow.fx as its shadow effect.
    EXPECT_EQ(plain.get_serialization_id(), 1);
    EXPECT_EQ(own.get_serialization_id(), 2);
    EXPECT_EQ(plain.getShadowEfxId().getId(), "TexturedMesh_shadow.fx");

    plain.renderShadow();
    own.renderShadow();
    // The mesh given an empty shadow-effect id draws no shadow, so only two of the three calls
    // reach the device.
    none.renderShadow();
    auto drawn = draws();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(markerOf(*drawn[0]), markerOf("TexturedMesh_shadow.fx"));
    EXPECT_EQ(markerOf(*drawn[1]), markerOf("own_shadow.fx"));

    t::clearFrameLog();
    // Hidden meshes skip every draw: plain render, shadow render and rendering with a given
    // effect.
    plain.setVisibility(false);
    own.setVisibility(false);
    plain.render();
    plain.renderShadow();
    own.renderShadow();
    plain.renderWithEffect(*effect("mesh.fx"));
    EXPECT_TRUE(draws().empty());
}

TEST_F(MeshTest, MeshWithoutVertexFormatStillDraws) {
    // A layout with a tangent has no flexible vertex format: the vertex
    // buffer reports FVF 0 and so a vertex size of 0.
    D3DVERTEXELEMENT9 const layout[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
                                        D3DDECL_END()};
    Released<ID3DXMesh> mesh;
    ASSERT_EQ(D3DXCreateMesh(1, 3, D3DXMESH_MANAGED, layout, device, &mesh.object), D3D_OK);
    ASSERT_EQ(mesh.object->GetFVF(), 0u);
    {
        // render_mesh draws subset 0 through the pass. The block ends the pass object before the
        // draw count is read.
        CEffectRenderPass pass(*effect("mesh.fx"), D3DXFX_DONOTSAVESTATE);
        render_mesh(*mesh.object, pass, 0);
    }
    EXPECT_EQ(draws().size(), 1u);
}

TEST_F(MeshTest, RendererRangeFollowsTheAttributeTable) {
    // The cached quad.x from the mesh bundle, whose attribute table holds one entry for each of
    // its two attributes.
    ID3DXMesh * cached = CMeshBundle::instance().getResourceById(CResourceId("quad.x"));
    struct Case {
        DWORD attribute;
        DWORD faceStart, faceCount;
    } const cases[] = {{0, 0, 1}, {1, 1, 1}, {7, 0, 0}};
    // Attribute 0 covers face 0 and attribute 1 covers face 1. Attribute 7 is not in the table and
    // yields a range with that id and no faces.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.attribute);
        CMeshRenderer renderer(c.attribute, *cached);
        EXPECT_EQ(renderer.getAttributeRange().AttribId, c.attribute);
        EXPECT_EQ(renderer.getAttributeRange().FaceStart, c.faceStart);
        EXPECT_EQ(renderer.getAttributeRange().FaceCount, c.faceCount);
        EXPECT_EQ(&renderer.getMesh(), cached);
        EXPECT_EQ(renderer.getVertexSize(), D3DXGetFVFVertexSize(cached->GetFVF()));
    }

    // A mesh without an attribute table: the whole mesh.
    Released<ID3DXMesh> bare;
    ASSERT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &bare.object), D3D_OK);
    // Without an attribute table, the requested 5 is not kept: the range has id 0 and spans all 2
    // faces and 4 vertices.
    CMeshRenderer whole(5, *bare.object);
    D3DXATTRIBUTERANGE const & range = whole.getAttributeRange();
    EXPECT_EQ(range.AttribId, 0u);
    EXPECT_EQ(range.FaceStart, 0u);
    EXPECT_EQ(range.FaceCount, 2u);
    EXPECT_EQ(range.VertexStart, 0u);
    EXPECT_EQ(range.VertexCount, 4u);
}

TEST_F(MeshTest, RendererKeepsADeclarationWithColourPaletteIndices) {
    D3DVERTEXELEMENT9 const layout[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_UBYTE4, 0, D3DDECLUSAGE_BLENDINDICES, 0},
                                        {0, 16, D3DDECLTYPE_UBYTE4, 0, D3DDECLUSAGE_BLENDINDICES, 1},
                                        D3DDECL_END()};
    Released<ID3DXMesh> mesh;
    ASSERT_EQ(D3DXCreateMesh(1, 3, D3DXMESH_MANAGED, layout, device, &mesh.object), D3D_OK);
    {
        // The renderer builds its own declaration in which the usage-index-0 blend indices become
        // D3DCOLOR. It lives in the inner block so that it is destroyed before Released frees the
        // mesh.
        CMeshRenderer renderer(0, *mesh.object);
        ASSERT_NE(renderer.getVertexDeclaration(), nullptr);
        D3DVERTEXELEMENT9 elements[MAX_FVF_DECL_SIZE];
        UINT count = MAX_FVF_DECL_SIZE;
        ASSERT_EQ(renderer.getVertexDeclaration()->GetDeclaration(elements, &count), D3D_OK);
        EXPECT_EQ(elements[1].Type, D3DDECLTYPE_D3DCOLOR);
        EXPECT_EQ(elements[2].Type, D3DDECLTYPE_UBYTE4);   // only usage index 0 changes

        renderer.renderContent(*device);
        auto const drawn = draws();
        ASSERT_EQ(drawn.size(), 1u);
        // Drawn with the mesh's own layout.
        ASSERT_EQ(drawn[0]->elements.size(), 3u);
        EXPECT_EQ(drawn[0]->elements[1].Type, D3DDECLTYPE_UBYTE4);
    }
}

TEST_F(MeshTest, RendererRefusesADeclarationTheDeviceCannotMake) {
    ID3DXMesh * cached = CMeshBundle::instance().getResourceById(CResourceId("quad.x"));
    // Makes CreateVertexDeclaration fail with E_OUTOFMEMORY, so the renderer's constructor throws
    // an EDXError that carries that result.
    t::failCall(t::Op::CreateVertexDeclaration, E_OUTOFMEMORY);
    try {
        CMeshRenderer renderer(0, *cached);
        ADD_FAILURE() << "no error";
    } catch (EDXError const & e) {
        EXPECT_STREQ(e.what(), "failed to create vertex declaration");
        EXPECT_EQ(e.getDXResult(), E_OUTOFMEMORY);
    }
}

class SkyboxTest : public MeshTest {
protected:
    // Expects exactly one draw and returns the mWorldViewProj of the last one. An empty log yields
    // a default matrix instead of an index out of range.
    D3DXMATRIX worldViewProjection() {
        auto const drawn = draws();
        EXPECT_EQ(drawn.size(), 1u);
        return drawn.empty() ? D3DXMATRIX() : scenetest::matrixParameter(*drawn.back(), "mWorldViewProj");
    }
};

TEST_F(SkyboxTest, FollowsTheCameraRotationButNotItsPosition) {
    // The third parameter is false here, while DrawsWithACubeTexture passes true for a cube
    // texture.
    CSkyboxMesh sky(*context, CSkyboxMesh::Params{CResourceId("quad.x"), CResourceId("stone.dds"), false});
    ID3DXEffect & fx = *effect("mesh.fx");
    placeCamera(D3DXVECTOR3(0, 0, 0));
    sky.drawMesh(camera, fx);
    D3DXMATRIX const atOrigin = worldViewProjection();
    auto const drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    // At the origin the expected matrix is just the projection, for both mWorldViewProj and
    // mViewProj, and mWorld is the identity.
    scenetest::expectMatrixNear(atOrigin, camera.getProjectionMatrix());
    scenetest::expectMatrixNear(scenetest::matrixParameter(*drawn[0], "mViewProj"), camera.getProjectionMatrix());
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    scenetest::expectMatrixNear(scenetest::matrixParameter(*drawn[0], "mWorld"), identity);
    EXPECT_EQ(scenetest::pointerParameter(*drawn[0], "tBase"), texture("stone.dds"));
    EXPECT_EQ(drawn[0]->indices.size(), 3u);   // subset 0

    t::clearFrameLog();
    placeCamera(D3DXVECTOR3(50, -20, 7));
    // Moving the camera to (50, -20, 7) leaves the matrix unchanged, because the camera's
    // translation does not reach the sky box.
    sky.drawMesh(camera, fx);
    scenetest::expectMatrixNear(worldViewProjection(), atOrigin);

    t::clearFrameLog();
    D3DXMATRIX turned;
    D3DXMatrixRotationY(&turned, 0.5f);
    // A turn of 0.5 about y with x moved to 50: only the inverse of the rotation enters the view,
    // so the expected matrix is that inverse times the projection.
    turned._41 = 50;
    camera.setCameraMatrix(turned);
    sky.drawMesh(camera, fx);
    D3DXMATRIX rotationOnly;
    D3DXMatrixRotationY(&rotationOnly, 0.5f);
    D3DXMATRIX view;
    D3DXMatrixInverse(&view, nullptr, &rotationOnly);
    scenetest::expectMatrixNear(worldViewProjection(), view * camera.getProjectionMatrix());
}

TEST_F(SkyboxTest, DrawsWithACubeTexture) {
    writeCubeTexture("tex/sky.dds", 4);
    // With the last parameter true, the texture comes from the cube texture bundle, and that is
    // the object the draw binds as tBase.
    CSkyboxMesh sky(*context, CSkyboxMesh::Params{CResourceId("quad.x"), CResourceId("sky.dds"), true});
    sky.drawMesh(camera, *effect("mesh.fx"));
    auto const drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(scenetest::pointerParameter(*drawn[0], "tBase"),
              CCubeTextureBundle::instance().getResourceById(CResourceId("sky.dds")));
}

}  // namespace
