// How a device gets its backend, and programs of shader objects that carry GLSL.
#include "GlDeviceFixture.h"

#include "d3d9/backend.h"
#include "d3d9/gl_call_count.h"
#include "d3d9/resources.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace gltest {
namespace {

class BackendChoice : public GlDeviceTest {
protected:
    // Makes a second device on the fixture's adapter with the fixture's present parameters and
    // reports its backend, so each call sees the backend choice and environment as they stand at
    // that moment; the device is released before returning. A failed creation is reported as
    // Reference, but the EXPECT has already failed the test.
    t::BackendKind kindOfNewDevice() {
        D3DPRESENT_PARAMETERS pp = parameters();
        IDirect3DDevice9 * other = nullptr;
        EXPECT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &pp, &other),
                  D3D_OK);
        if (!other) return t::BackendKind::Reference;
        t::BackendKind kind = t::backendOf(other);
        other->Release();
        return kind;
    }
};

// The choice is set to Automatic first so that only the variable decides the first three cases;
// the explicit OpenGL and Reference choices then win whatever the variable holds, and the variable
// is unset again before the test ends.
TEST_F(BackendChoice, TestsGetTheReferenceBackendUnlessTheyOrTheEnvironmentAskForOpenGL) {
    t::setBackendChoice(t::BackendChoice::Automatic);
    unsetenv("PLATFORM_D3D9_BACKEND");
    EXPECT_EQ(kindOfNewDevice(), t::BackendKind::Reference);
    setenv("PLATFORM_D3D9_BACKEND", "gl", 1);
    EXPECT_EQ(kindOfNewDevice(), t::BackendKind::OpenGL);
    setenv("PLATFORM_D3D9_BACKEND", "reference", 1);
    EXPECT_EQ(kindOfNewDevice(), t::BackendKind::Reference);
    // The explicit choice wins over the environment.
    t::setBackendChoice(t::BackendChoice::OpenGL);
    EXPECT_EQ(kindOfNewDevice(), t::BackendKind::OpenGL);
    unsetenv("PLATFORM_D3D9_BACKEND");
    t::setBackendChoice(t::BackendChoice::Reference);
    EXPECT_EQ(kindOfNewDevice(), t::BackendKind::Reference);
}

// Gives a shader object GLSL of the test's own, as the effect compiler would.
void setShaderCode(IDirect3DVertexShader9 * shader, std::shared_ptr<platform::d3d9::ShaderCode const> code) {
    // The cast holds only while the device's shader objects are the platform's VertexShader and
    // PixelShader types.
    static_cast<platform::d3d9::VertexShader *>(shader)->setCode(std::move(code));
}
void setShaderCode(IDirect3DPixelShader9 * shader, std::shared_ptr<platform::d3d9::ShaderCode const> code) {
    static_cast<platform::d3d9::PixelShader *>(shader)->setCode(std::move(code));
}

DWORD const kVertexTokens[] = {0xFFFE0200, 0x0000FFFF};
DWORD const kPixelTokens[] = {0xFFFF0200, 0x0000FFFF};

char const * const kVertexGlsl = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
uniform vec4 VSConstants[4];
void main() { gl_Position = vec4(aPosition.xy * VSConstants[2].x, 0.5, 1.0); }
)";

char const * const kPixelGlsl = R"(#version 330 core
uniform vec4 PSConstants[2];
out vec4 oColor;
void main() { oColor = PSConstants[1]; }
)";

// GLSL as the effect compiler would hand it to a shader object.
std::shared_ptr<platform::d3d9::ShaderCode const> code(char const * glsl) {
    // Only the glsl field is filled; the rest of ShaderCode keeps its default values.
    auto c = std::make_shared<platform::d3d9::ShaderCode>();
    c->glsl = glsl;
    return c;
}

struct ShaderObjects : GlDeviceTest {
    void SetUp() override {
        GlDeviceTest::SetUp();
        // The base SetUp may skip with no device made, and creating shaders then would dereference
        // null.
        if (IsSkipped()) return;
        ASSERT_EQ(device->CreateVertexShader(kVertexTokens, &vs), D3D_OK);
        ASSERT_EQ(device->CreatePixelShader(kPixelTokens, &ps), D3D_OK);
    }
    void TearDown() override {
        // Both shaders are unbound from the device before the test's own references to them are
        // released.
        if (device) {
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
        }
        if (vs) vs->Release();
        if (ps) ps->Release();
        GlDeviceTest::TearDown();
    }

    // The vertex z of 0 never reaches the target: the vertex GLSL writes a depth of 0.5 from x and
    // y alone.
    HRESULT drawFullQuad() {
        float v[4][3] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
        device->SetFVF(D3DFVF_XYZ);
        device->SetVertexShader(vs);
        device->SetPixelShader(ps);
        return device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(v[0]));
    }

    IDirect3DVertexShader9 * vs = nullptr;
    IDirect3DPixelShader9 * ps = nullptr;
};

TEST_F(ShaderObjects, RunTheirGlslWithTheConstantRegistersAsUniformArrays) {
    setShaderCode(vs, code(kVertexGlsl));
    setShaderCode(ps, code(kPixelGlsl));
    // The scale goes to vertex register 2 and the colour to pixel register 1, the indices the GLSL
    // reads from VSConstants and PSConstants. A colour of (1, 0.25, 0, 1) becomes A8R8G8B8
    // 0xFFFF4000, since 0.25 × 255 rounds to 0x40.
    float scale[4] = {0.5f, 0, 0, 0}, color[4] = {1.0f, 0.25f, 0.0f, 1.0f};
    device->SetVertexShaderConstantF(2, scale, 1);
    device->SetPixelShaderConstantF(1, color, 1);
    clear(0xFF000000);
    ASSERT_EQ(drawFullQuad(), D3D_OK);
    EXPECT_EQ(pixel(32, 32), 0xFFFF4000u);
    EXPECT_EQ(pixel(20, 20), 0xFFFF4000u);
    // A scale of 0.5 maps clip x and y from −0.5 to 0.5, which covers pixels 16 to 47 of the 64;
    // pixel 20 falls inside that range and pixel 10 outside it.
    EXPECT_EQ(pixel(10, 10), 0xFF000000u);   // the quad was scaled to the middle half
}

TEST_F(ShaderObjects, CodeThatDoesNotBuildFailsTheDrawAndSaysWhyOnTheConsole) {
    setShaderCode(vs, code(kVertexGlsl));
    setShaderCode(ps, code("#version 330 core\nvoid main() { this is not glsl }\n"));
    // The console is allocated before capture starts and freed only after the text has been read
    // and capturing has stopped, in that order.
    ASSERT_TRUE(AllocConsole());
    platform::testing::captureConsoleOutput(true);
    EXPECT_EQ(drawFullQuad(), D3DERR_INVALIDCALL);
    std::string text = platform::testing::capturedConsoleText();
    platform::testing::captureConsoleOutput(false);
    platform::testing::clearConsoleOutput();
    FreeConsole();
    EXPECT_NE(text.find("did not link"), std::string::npos) << text;
}

TEST_F(ShaderObjects, TheirProgramGoesWithEitherShaderAndNotBefore) {
    setShaderCode(vs, code(kVertexGlsl));
    setShaderCode(ps, code(kPixelGlsl));
    ASSERT_EQ(drawFullQuad(), D3D_OK);
    namespace calls = platform::d3d9::glcalls;
    // Counting starts only after the first draw, so the program built by that draw is not counted
    // and only the later deletes are.
    calls::clearCounts();
    calls::setCounting(true);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    EXPECT_EQ(calls::counts()["glDeleteProgram"], 0u);   // unbound, both shaders still there
    ps->Release();   // the pixel shader goes; the vertex shader stays
    ps = nullptr;
    // The counts are never cleared after this point, so afterBoth includes the delete seen here;
    // equal counts of 1 show that releasing the vertex shader deleted nothing more.
    std::map<std::string, unsigned> afterPixel = calls::counts();
    vs->Release();
    vs = nullptr;
    calls::setCounting(false);
    std::map<std::string, unsigned> afterBoth = calls::counts();
    EXPECT_EQ(afterPixel["glDeleteProgram"], 1u);
    EXPECT_EQ(afterBoth["glDeleteProgram"], 1u);   // nothing left to free
}

// Reads past a buffer stay inside it where the driver can promise that.
TEST_F(GlDeviceTest, TheContextHasRobustBufferAccessWhereEglOffersIt) {
    clear(0xFF000000);   // the device's context is current now
    EGLDisplay display = eglGetCurrentDisplay();
    ASSERT_NE(display, EGL_NO_DISPLAY);
    // epoxy reports EGL 1.5 as 15. Below that version, robust access needs the extension, and
    // without either one the test is skipped.
    if (epoxy_egl_version(display) < 15 && !epoxy_has_egl_extension(display, "EGL_EXT_create_context_robustness"))
        GTEST_SKIP() << "EGL offers no robust buffer access here";
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    EXPECT_TRUE(flags & GL_CONTEXT_FLAG_ROBUST_ACCESS_BIT) << std::hex << flags;
}

// Other code may leave no context current between a device's calls, or
// another device's. Every draw still lands in its own device's target.
TEST_F(GlDeviceTest, DrawsLandInTheirOwnDeviceWhateverContextWasLeftCurrent) {
    // The second device shares the fixture's adapter and present parameters but draws into its own
    // lockable target.
    D3DPRESENT_PARAMETERS pp = parameters();
    IDirect3DDevice9 * other = nullptr;
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &pp, &other),
              D3D_OK);
    IDirect3DSurface9 * otherTarget = nullptr;
    ASSERT_EQ(other->CreateRenderTarget(kSize, kSize, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &otherTarget,
                                        nullptr),
              D3D_OK);
    ASSERT_EQ(other->SetRenderTarget(0, otherTarget), D3D_OK);
    ASSERT_EQ(other->BeginScene(), D3D_OK);

    auto fill = [](IDirect3DDevice9 * d, D3DCOLOR color) {
        float const size = static_cast<float>(kSize);
        ScreenVertex v[4] = {{-0.5f, -0.5f, 0.5f, 1.0f, color, 0, 0},
                             {size - 0.5f, -0.5f, 0.5f, 1.0f, color, 1, 0},
                             {-0.5f, size - 0.5f, 0.5f, 1.0f, color, 0, 1},
                             {size - 0.5f, size - 0.5f, 0.5f, 1.0f, color, 1, 1}};
        EXPECT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
        EXPECT_EQ(d->SetFVF(kScreenFvf), D3D_OK);
        EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), D3D_OK);
    };
    // Leaves no context current, so the next call on either device must make its own context
    // current before it draws or reads.
    auto releaseContext = [] {
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    };
    // Index 64 × 64 / 2 + 32 is row 32, column 32. The mask drops alpha, so the colour is compared
    // as RGB.
    auto center = [](std::vector<DWORD> const & p) { return p[kSize * kSize / 2 + kSize / 2] & 0xFFFFFF; };
    // The second round swaps the colours, so pixels left over from the first round cannot satisfy
    // it.
    DWORD const colors[][2] = {{0xFF0000, 0x00FF00}, {0x00FF00, 0xFF0000}};
    for (auto const & pair : colors) {
        fill(device, 0xFF000000 | pair[0]);
        releaseContext();
        fill(other, 0xFF000000 | pair[1]);
        fill(device, 0xFF000000 | pair[0]);
        releaseContext();
        EXPECT_EQ(center(pixels()), pair[0]);
        releaseContext();
        EXPECT_EQ(center(pixels(otherTarget)), pair[1]);
    }
    other->EndScene();
    otherTarget->Release();
    EXPECT_EQ(other->Release(), 0u);
}

// Back buffers and render targets larger than the context renders to are
// refused; the largest it renders to is made, cleared and read back.
TEST_F(GlDeviceTest, SurfacesPastWhatTheContextRendersToAreRefused) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);   // its context is current
    GLint textureSize = 0, renderbufferSize = 0, viewport[2] = {};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferSize);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // Or the adapter's own, when that is the smaller.
    UINT const limit = static_cast<UINT>(std::min({textureSize, renderbufferSize, viewport[0], viewport[1], 16384}));
    ASSERT_GT(limit, 0u);

    IDirect3DSurface9 * surface = nullptr;
    EXPECT_EQ(device->CreateRenderTarget(limit + 1, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &surface,
                                         nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateDepthStencilSurface(4, limit + 1, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &surface,
                                                nullptr),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateRenderTarget(limit, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &surface, nullptr),
              D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
    // The automatic depth buffer is only kSize wide, narrower than this target, so it is unbound
    // before clearing.
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);   // smaller than the target
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060, 1.0f, 0), D3D_OK);
    // Index limit × 4 − 1 is the last pixel of the bottom row of the limit × 4 surface, the one
    // farthest from where the clear starts.
    EXPECT_EQ(pixels(surface)[limit * 4 - 1], 0xFF204060u);
    surface->Release();

    // The render targets go before a reset; the depth buffer is the device's own.
    target->Release();
    target = nullptr;
    // The scene is ended before Reset; the fixture's target was released just above, so the device
    // holds no render target made by the test.
    device->EndScene();
    D3DPRESENT_PARAMETERS pp = parameters();
    pp.BackBufferWidth = limit + 1;
    pp.BackBufferHeight = 4;
    // The failed Reset leaves the device lost until a later Reset succeeds, which
    // TestCooperativeLevel reports as not reset.
    EXPECT_EQ(device->Reset(&pp), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    pp = parameters();
    pp.BackBufferWidth = limit;
    pp.BackBufferHeight = 4;
    // This Reset recreates the automatic depth buffer at the new size, so this time the clear can
    // include the Z buffer.
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF604020, 1.0f, 0), D3D_OK);
    IDirect3DSurface9 * back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(pixels(back)[limit * 4 - 1], 0xFF604020u);
    back->Release();
}

}  // namespace
}  // namespace gltest
