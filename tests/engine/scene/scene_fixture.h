#pragma once
// A device with the texture, cube texture, effect and mesh caches over a
// scratch directory, a lost/reset context, a camera, and the effects the
// scene renderers ask for by name. Tests read what was drawn from the frame
// log.
#include "support/cache_fixture.h"

#include "engine/device/LostResetContext.h"
#include "engine/geometry/Camera.h"
#include "engine/resource/MeshBundle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace scenetest {

namespace t = platform::testing::d3d9;

// Every parameter a scene renderer sets, `drawPasses` drawing passes and the
// pass that restores state; `marker` tells the effects apart in the log.
inline std::string effectSource(int drawPasses, float marker) {
    std::string source = R"fx(
float4x4 mWorldViewProj;
float4x4 mWorld;
float4x4 mViewProj;
float4x4 mViewProjection;
texture tBase;
texture texBase;
bool zTest = false;
int cColor = 0;
)fx";
    source += "float marker = " + std::to_string(marker) + ";\ntechnique T {\n";
    for (int i = 0; i < drawPasses; ++i) source += " pass Draw" + std::to_string(i) + " { ZEnable = <zTest>; }\n";
    source += " pass Restore { ZEnable = true; }\n}\n";
    return source;
}

// A text X file: vertices, then faces as index triples, with one
// attribute per face when given (materials numbered from 0).
inline std::string xMesh(std::vector<D3DXVECTOR3> const & positions, std::vector<std::vector<int>> const & faces,
                         std::vector<int> const & attributes = {}, bool textureCoordinates = false) {
    std::string x = "xof 0303txt 0032\nMesh {\n " + std::to_string(positions.size()) + ";\n";
    for (size_t i = 0; i < positions.size(); ++i)
        x += " " + std::to_string(positions[i].x) + ";" + std::to_string(positions[i].y) + ";" +
             std::to_string(positions[i].z) + ";" + (i + 1 < positions.size() ? "," : ";") + "\n";
    x += " " + std::to_string(faces.size()) + ";\n";
    for (size_t i = 0; i < faces.size(); ++i)
        x += " 3;" + std::to_string(faces[i][0]) + "," + std::to_string(faces[i][1]) + "," +
             std::to_string(faces[i][2]) + ";" + (i + 1 < faces.size() ? "," : ";") + "\n";
    if (!attributes.empty()) {
        int materials = 0;
        for (int a : attributes) materials = std::max(materials, a + 1);
        x += " MeshMaterialList {\n  " + std::to_string(materials) + ";\n  " + std::to_string(attributes.size()) +
             ";\n";
        for (size_t i = 0; i < attributes.size(); ++i)
            x += "  " + std::to_string(attributes[i]) + (i + 1 < attributes.size() ? ",\n" : ";;\n");
        for (int m = 0; m < materials; ++m)
            x += "  Material {\n   1.0;1.0;1.0;1.0;;\n   0.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n  }\n";
        x += " }\n";
    }
    if (textureCoordinates) {
        x += " MeshTextureCoords {\n  " + std::to_string(positions.size()) + ";\n";
        for (size_t i = 0; i < positions.size(); ++i)
            x += "  " + std::to_string(0.25f * i) + ";" + std::to_string(0.5f) + ";" +
                 (i + 1 < positions.size() ? "," : ";") + "\n";
        x += " }\n";
    }
    x += "}\n";
    return x;
}

// The matrix an effect parameter held at a draw.
inline D3DXMATRIX matrixParameter(t::DrawData const & draw, char const * name) {
    D3DXMATRIX m;
    std::memset(&m, 0, sizeof(m));
    if (!draw.effect) return m;
    auto const * value = draw.effect->find(name);
    if (value && value->bytes.size() >= sizeof(m)) std::memcpy(&m, value->bytes.data(), sizeof(m));
    return m;
}

inline float floatParameter(t::DrawData const & draw, char const * name) {
    float f = -1;
    auto const * value = draw.effect ? draw.effect->find(name) : nullptr;
    if (value && value->bytes.size() >= 4) std::memcpy(&f, value->bytes.data(), 4);
    return f;
}

inline int intParameter(t::DrawData const & draw, char const * name) {
    int i = -1;
    auto const * value = draw.effect ? draw.effect->find(name) : nullptr;
    if (value && value->bytes.size() >= 4) std::memcpy(&i, value->bytes.data(), 4);
    return i;
}

inline void const * pointerParameter(t::DrawData const & draw, char const * name) {
    void const * p = nullptr;
    auto const * value = draw.effect ? draw.effect->find(name) : nullptr;
    if (value && value->bytes.size() >= sizeof(p)) std::memcpy(&p, value->bytes.data(), sizeof(p));
    return p;
}

// An object argument of the frame's last call of that op, such as the
// buffer a renderer bound (the renderer keeps it alive).
template <class T>
T * lastBound(t::Op op, size_t argument) {
    auto const calls = t::currentFrame().find(op);
    return calls.empty() ? nullptr : reinterpret_cast<T *>(calls.back()->args[argument]);
}
inline IDirect3DVertexBuffer9 * boundVertexBuffer() {
    return lastBound<IDirect3DVertexBuffer9>(t::Op::SetStreamSource, 1);
}
inline IDirect3DIndexBuffer9 * boundIndexBuffer() { return lastBound<IDirect3DIndexBuffer9>(t::Op::SetIndices, 0); }

inline void expectMatrixNear(D3DXMATRIX const & actual, D3DXMATRIX const & expected, float tolerance = 1e-4f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "element " << r << "," << c;
}

// A vertex position read from a stream at a byte offset.
inline D3DXVECTOR3 positionAt(t::DrawData const & draw, UINT n, UINT stream = 0, UINT offset = 0) {
    BYTE const * v = draw.vertexOf(n, stream);
    D3DXVECTOR3 p(-999, -999, -999);
    if (v) std::memcpy(&p, v + offset, sizeof(p));
    return p;
}

// A vertex of the batched quad renderers (position, colour, one texture coordinate).
struct QuadVertex {
    float x, y, z;
    DWORD colour;
    float u, v;
};

// The n-th vertex written for the draw (from its base vertex on).
inline QuadVertex vertexOf(t::DrawData const & draw, UINT n) {
    QuadVertex v{};
    t::StreamData const * stream = draw.stream(0);
    if (BYTE const * bytes = stream ? stream->vertex(draw.baseVertexIndex + static_cast<INT>(n)) : nullptr)
        std::memcpy(&v, bytes, sizeof(v));
    return v;
}

inline void expectNear(D3DXVECTOR3 const & actual, D3DXVECTOR3 const & expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class SceneTest : public cachetest::CacheTest {
protected:
    void SetUp() override {
        cachetest::CacheTest::SetUp();
        for (char const * name : {"Billboard.fx", "DynamicLight.fx", "Sensor.fx", "decal.fx", "primitive.fx",
                                  "TexturedMesh_shadow.fx", "mesh.fx", "trails.fx", "debug.fx"})
            writeEffect(name, 1);
        writeEffect("error.fx", 1);
        writeTexture("tex/default_texture.dds", 4, 4);
        CTextureBundle::init(*device, "tex/", "");
        CCubeTextureBundle::init(*device, "tex/", "");
        CEffectBundle::init(*device, "fx/");
        CMeshBundle::init(*device, "meshes/", "");
        context.reset(new CLostResetContext(*device));
        camera.setProjectionParams(D3DX_PI / 2, 1.0f, 1.0f, 100.0f);
        // Draws are made inside a scene, as the game's Render makes them.
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        t::clearFrameLog();
    }

    void TearDown() override {
        device->EndScene();
        context.reset();
        cachetest::CacheTest::TearDown();
    }

    void destroyCaches() override { cachetest::destroyInstance<CMeshBundle>(); }

    // Each effect's marker is the order it was written in.
    void writeEffect(std::string const & name, int drawPasses) {
        writeFile("fx/" + name, effectSource(drawPasses, static_cast<float>(++effectsWritten)));
    }

    IDirect3DTexture9 * texture(std::string const & name) {
        return CTextureBundle::instance().getResourceById(CResourceId(name));
    }
    ID3DXEffect * effect(std::string const & name) {
        return CEffectBundle::instance().getResourceById(CResourceId(name));
    }

    // A camera at position looking along +z, up +y.
    void placeCamera(D3DXVECTOR3 const & position) {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, position.x, position.y, position.z);
        camera.setCameraMatrix(m);
    }

    // The draws of the current frame, whatever their call.
    static std::vector<t::DrawData const *> draws() { return t::currentFrame().draws(); }

    // The device loses and regains the device the way the game's reset does.
    void loseAndReset() {
        device->EndScene();
        context->getDxObject().onLostDevice();
        t::loseDevice(device);
        t::makeDeviceResettable(device);
        D3DPRESENT_PARAMETERS pp = d3dtest::windowedParameters();
        ASSERT_EQ(device->Reset(&pp), D3D_OK) << "a default-pool resource outlived the loss";
        context->getDxObject().onResetDevice();
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }

    std::unique_ptr<CLostResetContext> context;
    CCamera camera;
    int effectsWritten = 0;
};

}  // namespace scenetest
