// What a draw sends to GL: only what changed since the last one, counted at
// the GL function loader, and pixels that show nothing was left out.
#include "GlDeviceFixture.h"

#include "d3d9/gl_call_count.h"

#include <functional>
#include <map>
#include <set>
#include <string>

namespace gltest {
namespace {

namespace calls = platform::d3d9::glcalls;

// Field order follows kFvf (position, diffuse, one 2D coordinate set), so sizeof(Vertex) serves as
// the stream stride in SetUp and in the tests.
struct Vertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Leaves the device with the quad's buffer bound, textures[0] set on stage 0 and two draws already
// made, so a test's first counted draw starts from state that has been sent once.
class StateChanges : public GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        if (IsSkipped()) return;
        // A white quad over all of clip space at z 0.5, so the pixels show the bound texture's
        // colour.
        Vertex quad[4] = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0},
                          {1, 1, 0.5f, 0xFFFFFFFF, 1, 0},
                          {-1, -1, 0.5f, 0xFFFFFFFF, 0, 1},
                          {1, -1, 0.5f, 0xFFFFFFFF, 1, 1}};
        ASSERT_EQ(device->CreateVertexBuffer(sizeof(quad), 0, kFvf, D3DPOOL_MANAGED, &vertices, nullptr), D3D_OK);
        void * data = nullptr;
        ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, quad, sizeof(quad));
        vertices->Unlock();
        // Two 2x2 textures: index 0 all white, index 1 all green. Each row starts at y * Pitch
        // because a locked row may be wider than its two texels.
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[i], nullptr), D3D_OK);
            D3DLOCKED_RECT locked;
            ASSERT_EQ(textures[i]->LockRect(0, &locked, nullptr, 0), D3D_OK);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    static_cast<DWORD *>(static_cast<void *>(static_cast<BYTE *>(locked.pBits) + y * locked.Pitch))[x] =
                        i ? 0xFF00FF00u : 0xFFFFFFFFu;
            textures[i]->UnlockRect(0);
        }
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetFVF(kFvf);
        device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
        // Both textures have been drawn with once: their samplers are set.
        device->SetTexture(0, textures[1]);
        draw();
        // textures[0] is set last, so the tests start with the white texture bound.
        device->SetTexture(0, textures[0]);
        draw();
    }

    void TearDown() override {
        // Counting is turned off first: a failed ASSERT after setCounting(true) in a test body
        // returns before that test turns it off.
        calls::setCounting(false);
        if (device) {
            // The texture and the stream are unbound before the objects are released below.
            device->SetTexture(0, nullptr);
            device->SetStreamSource(0, nullptr, 0, 0);
        }
        for (IDirect3DTexture9 * texture : textures)
            if (texture) texture->Release();
        if (vertices) vertices->Release();
        GlDeviceTest::TearDown();
    }

    // Two triangles as a strip from vertex 0 of the bound buffer. A failed ASSERT returns only
    // from this method, so the caller keeps running.
    void draw() { ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK); }

    // The GL calls one draw makes, by function.
    std::map<std::string, unsigned> callsOfDraw() {
        // Counts are cleared and counting spans only the draw, so the map holds nothing sent by
        // earlier state calls.
        calls::clearCounts();
        calls::setCounting(true);
        draw();
        calls::setCounting(false);
        return calls::counts();
    }

    IDirect3DVertexBuffer9 * vertices = nullptr;
    IDirect3DTexture9 * textures[2] = {};
};

TEST_F(StateChanges, ASecondIdenticalDrawSendsOnlyTheDraw) {
    std::map<std::string, unsigned> const onlyTheDraw = {{"glDrawArrays", 1}};
    // Both counted draws follow SetUp's draws, so each must send nothing but glDrawArrays.
    EXPECT_EQ(callsOfDraw(), onlyTheDraw);
    EXPECT_EQ(callsOfDraw(), onlyTheDraw);
    // Setting a state to the value it has changes nothing either.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    device->SetTransform(D3DTS_WORLD, &identity);
    EXPECT_EQ(callsOfDraw(), onlyTheDraw);
}

TEST_F(StateChanges, AChangeSendsOnlyWhatItsGroupNeeds) {
    struct Case {
        char const * what;
        std::function<void(IDirect3DDevice9 *)> change;
        std::set<std::string> sent;   // besides the draw
    };
    D3DMATRIX moved{};
    moved._11 = moved._22 = moved._33 = moved._44 = 1.0f;
    // In a D3D row-major matrix _41 is the x translation, so the world moves 0.25 right.
    moved._41 = 0.25f;
    Case const cases[] = {
        {"the depth function", [](IDirect3DDevice9 * d) { d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS); },
         {"glDepthFunc"}},
        {"the world matrix", [&](IDirect3DDevice9 * d) { d->SetTransform(D3DTS_WORLD, &moved); },
         {"glUniformMatrix4fv"}},
        {"the texture", [&](IDirect3DDevice9 * d) { d->SetTexture(0, textures[1]); }, {"glBindTexture"}},
        {"the blend state", [](IDirect3DDevice9 * d) { d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE); },
         {"glEnable", "glBlendFuncSeparate", "glBlendEquationSeparate", "glBlendColor"}},
        {"the cull mode", [](IDirect3DDevice9 * d) { d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW); },
         {"glEnable", "glCullFace"}},
        {"the texture factor", [](IDirect3DDevice9 * d) { d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF102030); },
         {"glUniform4fv", "glUniform1f"}},
    };
    // Changes are not undone between cases, so each case starts from the previous one's state. The
    // last check shows a change is sent once and not again on the next draw.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.what);
        c.change(device);
        std::map<std::string, unsigned> sent = callsOfDraw();
        EXPECT_EQ(sent["glDrawArrays"], 1u);
        sent.erase("glDrawArrays");
        std::set<std::string> names;
        for (auto const & entry : sent) names.insert(entry.first);
        EXPECT_EQ(names, c.sent);
        EXPECT_EQ(callsOfDraw(), (std::map<std::string, unsigned>{{"glDrawArrays", 1}}));
    }
}

TEST_F(StateChanges, ClearsAndCopiesLeaveNoStateOfTheirOwnToTheNextDraw) {
    // Only red is written by the draws; the clear writes every channel, through its own scissor.
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
    // A second round shows that the clear and StretchRect of round 0 left nothing that changes
    // round 1's draws.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        clear(0xFF000000);
        draw();
        EXPECT_EQ(pixel(5, 5), 0xFFFF0000u);
        EXPECT_EQ(pixel(60, 60), 0xFFFF0000u);
        // The left half, x 0..32: pixel (5,5) is inside it and (60,60) is outside.
        D3DRECT left = {0, 0, 32, 64};
        ASSERT_EQ(device->Clear(1, &left, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
        IDirect3DSurface9 * copy = nullptr;
        ASSERT_EQ(device->CreateRenderTarget(kSize, kSize, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &copy,
                                             nullptr),
                  D3D_OK);
        // The copy comes from the current target into a new surface. The next draw must still
        // reach target with the red-only write mask.
        ASSERT_EQ(device->StretchRect(target, nullptr, copy, nullptr, D3DTEXF_POINT), D3D_OK);
        copy->Release();
        draw();
        EXPECT_EQ(pixel(5, 5), 0xFFFF00FFu);     // red over the cleared blue
        EXPECT_EQ(pixel(60, 60), 0xFFFF0000u);   // outside the clear's area
    }
}

TEST_F(StateChanges, ObjectsAreMadeWithTheirResourcesNotInTheFirstDraw) {
    // Counting covers only the two creations, so `made` shows what creating sends.
    calls::clearCounts();
    calls::setCounting(true);
    IDirect3DTexture9 * texture = nullptr;
    IDirect3DVertexBuffer9 * buffer = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(Vertex), 0, kFvf, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    calls::setCounting(false);
    std::map<std::string, unsigned> made = calls::counts();
    EXPECT_EQ(made["glGenTextures"], 1u);
    // Levels is 2, so a 4x4 and a 2x2 image.
    EXPECT_EQ(made["glTexImage2D"], 2u);   // both levels
    EXPECT_EQ(made["glGenBuffers"], 1u);

    device->SetTexture(0, texture);
    device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
    std::map<std::string, unsigned> drawn = callsOfDraw();
    // None of the calls that make the texture or the buffer may come again when the new objects
    // are first drawn with.
    for (char const * making : {"glGenTextures", "glTexImage2D", "glGenBuffers", "glBufferData"})
        EXPECT_EQ(drawn.count(making), 0u) << making;
    // SetUp's bindings come back before the new objects are released, so nothing stays bound to
    // them.
    device->SetTexture(0, textures[0]);
    device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
    texture->Release();
    buffer->Release();
}

}  // namespace
}  // namespace gltest
