// Shader code OpenGL refuses is refused where the shader is made: the
// device's create call fails, and an effect reports it as a compile error at
// its entry function. Only a pair that does not link can still fail a draw,
// with one console line for the pair. The GLSL is spoiled by the testing
// edit, so these hold whatever the compiler gets right.
#include "GlEffectFixture.h"

#include <d3dx9.h>
#include <windows.h>

#include "d3d9/gl_call_count.h"

#include <string>

namespace gltest {
namespace {

// A function the shader never calls that names nothing GL knows.
std::string refused(std::string const & glsl) { return glsl + "\nfloat fxBroken() { return fxUndeclared; }\n"; }

// A stage that compiles alone but has no main to link.
std::string withoutMain(std::string glsl) {
    size_t at = glsl.find("\nvoid main()");
    if (at != std::string::npos) glsl.replace(at, 12, "\nvoid fxNotMain()");
    return glsl;
}

// Line 2 holds VS, line 3 PS; `techniques` follow line 5.
std::string effectWith(std::string const & techniques) {
    return "float4 Tint;\n"
           "float4 VS(float4 p : POSITION) : POSITION { return p; }\n"
           "float4 PS(uniform float scale) : COLOR\n"
           "{ return Tint * scale; }\n"
           "PixelShader Shared = compile ps_2_0 PS(1);\n" +
           techniques;
}
char const kInline[] = "technique Inline { pass P { CullMode = None; ZEnable = false;\n"
                       "    VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(2); } }\n";
char const kByParameter[] = "technique ByParameter { pass P { CullMode = None; ZEnable = false;\n"
                            "    VertexShader = compile vs_2_0 VS(); PixelShader = (Shared); } }\n";

// An edit that spoils the code of one stage.
t::ShaderGlslEdit refusing(bool pixel) {
    return [pixel](std::string const & glsl, bool isPixel) { return isPixel == pixel ? refused(glsl) : glsl; };
}

class ShaderCreation : public GlEffectTest {
protected:
    void SetUp() override {
        GlEffectTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(AllocConsole());
        platform::testing::captureConsoleOutput(true);
        platform::testing::clearConsoleOutput();
    }

    void TearDown() override {
        platform::testing::captureConsoleOutput(false);
        platform::testing::clearConsoleOutput();
        FreeConsole();
        namespace calls = platform::d3d9::glcalls;
        calls::setCounting(false);
        calls::clearCounts();
        if (device) {
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
        }
        GlEffectTest::TearDown();
    }

    static size_t countOf(std::string const & text, std::string const & what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    // Pass 0 of the effect's technique `technique` over the target.
    HRESULT drawPass(char const * technique) {
        if (!declaration) {
            D3DVERTEXELEMENT9 const elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                                  D3DDECL_END()};
            EXPECT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        }
        float const quad[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
        UINT passes = 0;
        EXPECT_EQ(effect->SetTechnique(technique), D3D_OK);
        EXPECT_EQ(effect->Begin(&passes, 0), D3D_OK);
        EXPECT_EQ(effect->BeginPass(0), D3D_OK);
        EXPECT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
        HRESULT hr = device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(quad[0]));
        EXPECT_EQ(effect->EndPass(), D3D_OK);
        EXPECT_EQ(effect->End(), D3D_OK);
        return hr;
    }
};

// CreateVertexShader and CreatePixelShader compile the function's GLSL: code
// GL refuses gives no object, INVALIDCALL and GL's message on the console.
// The other stage's code, left alone, is taken.
TEST_F(ShaderCreation, CodeOpenGLRefusesFailsTheCreateCall) {
    create(effectWith(kInline));
    D3DXPASS_DESC desc{};
    ASSERT_EQ(effect->GetPassDesc(effect->GetPass(effect->GetTechniqueByName("Inline"), 0), &desc), D3D_OK);
    size_t const objects = t::liveObjectCount(device);
    for (bool pixel : {false, true}) {
        SCOPED_TRACE(pixel ? "pixel" : "vertex");
        t::setShaderGlslEdit(refusing(pixel));
        platform::testing::clearConsoleOutput();
        IDirect3DVertexShader9 * vs = nullptr;
        IDirect3DPixelShader9 * ps = nullptr;
        HRESULT const vertexMade = device->CreateVertexShader(desc.pVertexShaderFunction, &vs);
        HRESULT const pixelMade = device->CreatePixelShader(desc.pPixelShaderFunction, &ps);
        std::string const console = platform::testing::capturedConsoleText();
        EXPECT_EQ(pixel ? pixelMade : vertexMade, D3DERR_INVALIDCALL);
        EXPECT_EQ(pixel ? vertexMade : pixelMade, D3D_OK);
        EXPECT_EQ(pixel ? static_cast<void *>(ps) : static_cast<void *>(vs), nullptr);
        EXPECT_EQ(countOf(console, pixel ? "a pixel shader did not compile" : "a vertex shader did not compile"), 1u)
            << console;
        EXPECT_NE(console.find("fxUndeclared"), std::string::npos) << console;
        if (vs) vs->Release();
        if (ps) ps->Release();
    }
    // Nothing of a refused shader stays with the device.
    EXPECT_EQ(t::liveObjectCount(device), objects);
}

// An effect whose shader GL refuses is not made: its messages say so at the
// entry function the pass compiles, with GL's message, whether the pass
// compiles it inline with an argument or through a shader parameter.
TEST_F(ShaderCreation, AnEffectReportsRefusedCodeAtItsEntryFunction) {
    struct Case {
        char const * name;
        bool pixel;
        char const * technique;
        char const * place;
        char const * entry;
    } const cases[] = {
        {"vertex", false, kInline, "memory(2): error: ", "VS (vs_2_0)"},
        {"pixel with an argument", true, kInline, "memory(3): error: ", "PS (ps_2_0)"},
        {"pixel through a parameter", true, kByParameter, "memory(3): error: ", "PS (ps_2_0)"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        t::setShaderGlslEdit(refusing(c.pixel));
        std::string errors;
        ID3DXEffect * made = makeEffect(device, effectWith(c.technique), errors);
        EXPECT_EQ(made, nullptr);
        if (made) made->Release();
        EXPECT_EQ(errors.find(c.place), 0u) << errors;
        EXPECT_NE(errors.find(c.entry), std::string::npos) << errors;
        EXPECT_NE(errors.find("fxUndeclared"), std::string::npos) << errors;
        // GL's own place in the generated text is left out.
        EXPECT_EQ(errors.find("0:"), std::string::npos) << errors;
    }
}

// A pair whose stages compile but do not link fails every draw; the console
// hears of it once for the pair, whatever fixed state the later draws add to
// the pixel shader, and once for the pixel shader over the fixed pipeline.
TEST_F(ShaderCreation, APairThatDoesNotLinkFailsItsDrawsWithOneConsoleLine) {
    t::setShaderGlslEdit([](std::string const & glsl, bool pixel) { return pixel ? withoutMain(glsl) : glsl; });
    create(effectWith(std::string(kInline) + kByParameter));
    platform::testing::clearConsoleOutput();
    EXPECT_EQ(drawPass("Inline"), D3DERR_INVALIDCALL);
    EXPECT_EQ(drawPass("Inline"), D3DERR_INVALIDCALL);
    // The alpha test adds an epilogue to the pixel shader: another program of the same pair.
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    EXPECT_EQ(drawPass("Inline"), D3DERR_INVALIDCALL);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    std::string const pair = platform::testing::capturedConsoleText();
    EXPECT_EQ(countOf(pair, "did not link"), 1u) << pair;
    EXPECT_NE(pair.find("main"), std::string::npos) << pair;

    // The same pixel shader after fixed-function vertex processing.
    platform::testing::clearConsoleOutput();
    D3DXPASS_DESC desc{};
    ASSERT_EQ(effect->GetPassDesc(effect->GetPass(effect->GetTechniqueByName("Inline"), 0), &desc), D3D_OK);
    IDirect3DPixelShader9 * ps = nullptr;
    ASSERT_EQ(device->CreatePixelShader(desc.pPixelShaderFunction, &ps), D3D_OK);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(ps);
    ScreenVertex const v[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {9, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                               {0, 9, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    device->SetFVF(kScreenFvf);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex)), D3DERR_INVALIDCALL);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex)), D3DERR_INVALIDCALL);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetPixelShader(nullptr);
    ps->Release();
    std::string const alone = platform::testing::capturedConsoleText();
    EXPECT_EQ(countOf(alone, "did not link"), 1u) << alone;
}

// The GLSL compiled when a shader was made is what its programs link: a draw
// compiles only text that differs from it, such as a pixel shader with the
// alpha test's epilogue.
TEST_F(ShaderCreation, DrawsLinkTheShadersCompiledWhenTheyWereMade) {
    namespace calls = platform::d3d9::glcalls;
    calls::clearCounts();
    calls::setCounting(true);
    create(effectWith(std::string(kInline) + kByParameter));
    unsigned const atCreation = calls::counts()["glCompileShader"];
    calls::clearCounts();
    clear(0xFF000000);
    D3DXVECTOR4 const tint(0.2f, 0.4f, 0, 0.5f);
    effect->SetVector("Tint", &tint);
    EXPECT_EQ(drawPass("Inline"), D3D_OK);
    auto plain = calls::counts();
    DWORD const drawn = pixel(kSize / 2, kSize / 2);
    calls::clearCounts();
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->SetRenderState(D3DRS_ALPHAREF, 0);
    EXPECT_EQ(drawPass("Inline"), D3D_OK);
    auto tested = calls::counts();
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);

    EXPECT_EQ(atCreation, 3u);   // VS, PS(2), PS(1)
    EXPECT_EQ(plain["glCompileShader"], 0u);
    EXPECT_EQ(plain["glLinkProgram"], 1u);
    EXPECT_TRUE(near(drawn, 0xFF66CC00u, 1)) << std::hex << drawn;   // Tint * 2: the shader ran
    EXPECT_EQ(tested["glCompileShader"], 1u);   // the pixel shader with the epilogue alone
    EXPECT_EQ(tested["glLinkProgram"], 1u);
}

}  // namespace
}  // namespace gltest
