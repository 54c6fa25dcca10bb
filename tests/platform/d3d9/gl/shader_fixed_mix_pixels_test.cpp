// One compiled shader with the fixed pipeline's other half: a pixel shader
// over fixed-function vertex processing, a vertex shader feeding the texture
// stages. Each run through an effect's pass and through the device's own
// SetVertexShader / SetPixelShader with the pass's function.
#include "GlEffectFixture.h"

#include <d3dx9.h>
#include <windows.h>

#include "d3d9/backend.h"
#include "d3d9/gl_call_count.h"
#include "d3d9/resources.h"

#include <cmath>
#include <cstring>
#include <string>

namespace gltest {
namespace {

enum class Route { Effect, Device };
char const * nameOf(Route r) { return r == Route::Effect ? "effect" : "device"; }

class ShaderFixedMix : public GlEffectTest {
protected:
    void TearDown() override {
        if (device) {
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
            device->SetTexture(0, nullptr);
        }
        GlEffectTest::TearDown();
    }

    // Texels left to right in one row, sampled by the nearest texel.
    IDirect3DTexture9 * row(std::vector<DWORD> const & texels) {
        IDirect3DTexture9 * texture = nullptr;
        EXPECT_EQ(device->CreateTexture(static_cast<UINT>(texels.size()), 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                        &texture, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        std::copy(texels.begin(), texels.end(), static_cast<DWORD *>(locked.pBits));
        texture->UnlockRect(0);
        textures.push_back(texture);
        return texture;
    }

    // Draws with the effect's only pass, or with shader objects the device
    // makes from that pass's functions (the shader the pass leaves out stays unset).
    template <typename Draw>
    void drawVia(Route route, Draw draw) {
        if (route == Route::Effect) {
            UINT count = 0;
            ASSERT_EQ(effect->Begin(&count, 0), D3D_OK);
            ASSERT_EQ(effect->BeginPass(0), D3D_OK);
            draw();
            ASSERT_EQ(effect->EndPass(), D3D_OK);
            ASSERT_EQ(effect->End(), D3D_OK);
            return;
        }
        D3DXPASS_DESC desc{};
        ASSERT_EQ(effect->GetPassDesc(effect->GetPass(effect->GetTechnique(0), 0), &desc), D3D_OK);
        IDirect3DVertexShader9 * vs = nullptr;
        IDirect3DPixelShader9 * ps = nullptr;
        if (desc.pVertexShaderFunction)
            ASSERT_EQ(device->CreateVertexShader(desc.pVertexShaderFunction, &vs), D3D_OK);
        if (desc.pPixelShaderFunction) ASSERT_EQ(device->CreatePixelShader(desc.pPixelShaderFunction, &ps), D3D_OK);
        ASSERT_EQ(device->SetVertexShader(vs), D3D_OK);
        ASSERT_EQ(device->SetPixelShader(ps), D3D_OK);
        setConstants();
        draw();
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        if (vs) vs->Release();
        if (ps) ps->Release();
    }

    // What the effect sets in its pass, set by hand for the device's own shaders.
    virtual void setConstants() {}

    static DWORD rgb(float r, float g, float b) {
        auto byte = [](float v) { return static_cast<DWORD>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); };
        return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
    }

};

// Reads the diffuse colour, stage 0's coordinates after its texture transform,
// and stage 1's, which its index takes from set 0.
char const * const kPixelAlone = R"(
    float4 PS(float4 c : COLOR0, float2 t0 : TEXCOORD0, float2 t1 : TEXCOORD1) : COLOR
    { return float4(t0.x, t1.y, c.b, 1); }
    technique T { pass { PixelShader = compile ps_2_0 PS(); } })";

constexpr D3DCOLOR kDiffuse = 0xFF1030C0;

class PixelShaderAlone : public ShaderFixedMix, public ::testing::WithParamInterface<Route> {
protected:
    void SetUp() override {
        ShaderFixedMix::SetUp();
        if (IsSkipped()) return;
        create(kPixelAlone);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
        // Stage 0's coordinates are halved in u where vertices are transformed.
        D3DMATRIX half{};
        half._11 = 0.5f, half._22 = half._33 = half._44 = 1;
        device->SetTransform(D3DTS_TEXTURE0, &half);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    }
};

// Over pre-transformed vertices: pixel x has u = (x + 0.5) / 64, and the
// texture transform does not apply.
TEST_P(PixelShaderAlone, RunsOverPretransformedVertices) {
    clear(0xFF000000);
    drawVia(GetParam(), [&] { quad(0, 0, kSize, kSize, kDiffuse); });
    for (POINT p : {POINT{3, 5}, POINT{20, 50}, POINT{45, 12}, POINT{60, 60}}) {
        float u = (p.x + 0.5f) / kSize, v = (p.y + 0.5f) / kSize;
        DWORD expected = rgb(u, v, channel(kDiffuse, 0) / 255.0f);
        DWORD got = pixel(static_cast<UINT>(p.x), static_cast<UINT>(p.y));
        EXPECT_TRUE(near(got, expected, 2)) << nameOf(GetParam()) << " at " << p.x << "," << p.y << ": " << std::hex
                                            << got << " expected " << expected;
    }
}

struct ModelVertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};

// Over transformed vertices: the quad lands where world, view and projection
// put it, and the shader reads the stages' coordinates.
TEST_P(PixelShaderAlone, RunsOverTransformedVertices) {
    D3DXMATRIX world, view, projection;
    D3DXMatrixTranslation(&world, 0.5f, 0, 0);
    D3DXMatrixScaling(&view, 0.5f, 1, 1);
    D3DXMatrixScaling(&projection, 1, 0.5f, 1);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    ModelVertex const quad[4] = {{-1, 1, 0.5f, kDiffuse, 0, 0},
                                 {1, 1, 0.5f, kDiffuse, 1, 0},
                                 {-1, -1, 0.5f, kDiffuse, 0, 1},
                                 {1, -1, 0.5f, kDiffuse, 1, 1}};
    clear(0xFF000000);
    drawVia(GetParam(), [&] {
        ASSERT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ModelVertex)), D3D_OK);
    });
    // Clip x = (x + 0.5) * 0.5 spans -0.25..0.75: pixels 24..56; clip y spans
    // -0.5..0.5: pixels 16..48. Pixel centres sit on whole screen coordinates.
    for (POINT p : {POINT{28, 20}, POINT{40, 32}, POINT{54, 46}}) {
        float u = (p.x - 24.0f) / 32, v = (p.y - 16.0f) / 32;
        DWORD expected = rgb(u * 0.5f, v, channel(kDiffuse, 0) / 255.0f);
        DWORD got = pixel(static_cast<UINT>(p.x), static_cast<UINT>(p.y));
        EXPECT_TRUE(near(got, expected, 2)) << nameOf(GetParam()) << " at " << p.x << "," << p.y << ": " << std::hex
                                            << got << " expected " << expected;
    }
    for (POINT p : {POINT{20, 32}, POINT{58, 32}, POINT{40, 12}, POINT{40, 50}})
        EXPECT_EQ(pixel(static_cast<UINT>(p.x), static_cast<UINT>(p.y)), 0xFF000000u) << p.x << "," << p.y;
}

INSTANTIATE_TEST_SUITE_P(Routes, PixelShaderAlone, ::testing::Values(Route::Effect, Route::Device),
                         [](::testing::TestParamInfo<Route> const & info) { return nameOf(info.param); });

struct ClipVertex {
    float x, y, z;
    float u, v;
};

class VertexShaderAlone : public ShaderFixedMix, public ::testing::WithParamInterface<Route> {
protected:
    void setConstants() override {
        // Tint is c0, the first constant of the shader.
        device->SetVertexShaderConstantF(0, tint, 1);
    }
    float tint[4] = {0.5f, 1.0f, 0.25f, 1.0f};
};

// The texture stages read the shader's COLOR0 as diffuse and its TEXCOORD0
// as stage 0's coordinates; a shader without COLOR0 leaves diffuse white;
// its FOG is the vertex fog factor.
TEST_P(VertexShaderAlone, FeedsTheTextureStages) {
    struct Case {
        char const * outputs;   // the shader's output structure after its position
        char const * body;
        bool tinted;
        float fog;   // 1: no fog
    } const cases[] = {
        {"float4 c : COLOR0; float2 uv : TEXCOORD0;", "o.c = Tint; o.uv = uv;", true, 1},
        {"float2 uv : TEXCOORD0;", "o.uv = uv;", false, 1},
        {"float4 c : COLOR0; float2 uv : TEXCOORD0; float f : FOG;", "o.c = Tint; o.uv = uv; o.f = 0.25;", true,
         0.25f},
    };
    DWORD const fogColor = 0xFF00FF00;
    DWORD const left = 0xFFC08040, right = 0xFF40C0FF;
    IDirect3DTexture9 * texture = row({left, right});
    ClipVertex const quad[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
    for (Case const & c : cases) {
        create(std::string("float4 Tint : register(c0);\n"
                           "struct O { float4 p : POSITION; ") +
               c.outputs +
               " };\n"
               "O VS(float3 p : POSITION, float2 uv : TEXCOORD0) { O o; o.p = float4(p, 1); " +
               c.body +
               " return o; }\n"
               "technique T { pass { VertexShader = compile vs_2_0 VS(); } }");
        D3DXVECTOR4 t(tint[0], tint[1], tint[2], tint[3]);
        ASSERT_EQ(effect->SetVector("Tint", &t), D3D_OK);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetTexture(0, texture);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetRenderState(D3DRS_FOGENABLE, c.fog < 1);
        device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        device->SetRenderState(D3DRS_FOGCOLOR, fogColor);
        clear(0xFF000000);
        drawVia(GetParam(), [&] {
            ASSERT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1), D3D_OK);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ClipVertex)), D3D_OK);
        });
        for (UINT x : {10u, 50u}) {
            DWORD texel = x < kSize / 2 ? left : right;
            auto of = [&](int shift, int i) {
                float stage = channel(texel, shift) / 255.0f * (c.tinted ? tint[i] : 1.0f);
                return c.fog * stage + (1 - c.fog) * channel(fogColor, shift) / 255.0f;
            };
            DWORD expected = rgb(of(16, 0), of(8, 1), of(0, 2));
            EXPECT_TRUE(near(pixel(x, 30), expected, 2, false))
                << nameOf(GetParam()) << " " << c.outputs << " at x " << x << ": " << std::hex << pixel(x, 30)
                << " expected " << expected;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, VertexShaderAlone, ::testing::Values(Route::Effect, Route::Device),
                         [](::testing::TestParamInfo<Route> const & info) { return nameOf(info.param); });

// After a pixel shader, as after the texture stages: the alpha test on the
// shader's colour alpha, and fog.
class AfterThePixelShader : public ShaderFixedMix {
protected:
    struct Setup {
        char const * name;
        char const * vertexProfile;   // null: fixed-function vertex processing
        char const * pixelProfile;
    };
    static constexpr Setup kSetups[] = {
        {"ps_2_0 alone", nullptr, "ps_2_0"},
        {"vs_2_0 with ps_2_0", "vs_2_0", "ps_2_0"},
        {"vs_1_1 with ps_1_1", "vs_1_1", "ps_1_1"},
    };

    // The pixel shader writes (1, 0.5, 0) with alpha 0.25 on the left half
    // and 0.75 on the right; the vertex shader puts the position at clip w
    // and may write a fog factor. passStates: more of the pass.
    void create(Setup const & setup, float w = 1, char const * fog = nullptr, std::string const & passStates = "") {
        std::string source =
            "float4 PS(float2 t : TEXCOORD0) : COLOR { return float4(1, 0.5, 0, t.x < 0.5 ? 0.25 : 0.75); }\n";
        std::string pass = passStates + std::string(" PixelShader = compile ") + setup.pixelProfile + " PS();";
        if (setup.vertexProfile) {
            source += std::string("struct O { float4 p : POSITION; float2 t : TEXCOORD0; ") +
                      (fog ? "float f : FOG; " : "") +
                      "};\n"
                      "O VS(float3 p : POSITION, float2 t : TEXCOORD0) { O o; o.p = float4(p, 1) * " +
                      std::to_string(w) + "; o.t = t; " + (fog ? std::string("o.f = ") + fog + ";" : "") +
                      " return o; }\n";
            pass += std::string(" VertexShader = compile ") + setup.vertexProfile + " VS();";
        }
        GlEffectTest::create(source + "technique T { pass { " + pass + " } }");
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
    }

    // The whole target, at z 0.25 under the default (identity) transforms.
    void draw(Route route = Route::Effect) {
        ClipVertex const quad[4] = {
            {-1, 1, 0.25f, 0, 0}, {1, 1, 0.25f, 1, 0}, {-1, -1, 0.25f, 0, 1}, {1, -1, 0.25f, 1, 1}};
        drawVia(route, [&] {
            ASSERT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1), D3D_OK);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ClipVertex)), D3D_OK);
        });
    }

    static constexpr DWORD kClear = 0xFF000080;
    // The shader's colour on each half: alpha 0.25 and 0.75 in 8 bits.
    static constexpr DWORD kLeft = 0x40FF8000, kRight = 0xBFFF8000;
};

constexpr AfterThePixelShader::Setup AfterThePixelShader::kSetups[];

TEST_F(AfterThePixelShader, TheAlphaTestComparesTheShadersAlpha) {
    struct Case {
        BOOL enable;
        D3DCMPFUNC func;
        DWORD ref;
        bool left, right;   // drawn
    } const cases[] = {
        {FALSE, D3DCMP_NEVER, 0x80, true, true},     {TRUE, D3DCMP_GREATER, 0x80, false, true},
        {TRUE, D3DCMP_GREATER, 0x20, true, true},    {TRUE, D3DCMP_LESS, 0x80, true, false},
        {TRUE, D3DCMP_EQUAL, 0x40, true, false},     {TRUE, D3DCMP_NOTEQUAL, 0x40, false, true},
        {TRUE, D3DCMP_GREATEREQUAL, 0xBF, false, true}, {TRUE, D3DCMP_LESSEQUAL, 0x3F, false, false},
        {TRUE, D3DCMP_NEVER, 0x00, false, false},    {TRUE, D3DCMP_ALWAYS, 0xFF, true, true},
    };
    namespace calls = platform::d3d9::glcalls;
    for (Setup const & setup : kSetups) {
        create(setup);
        calls::clearCounts();
        calls::setCounting(true);
        for (Case const & c : cases) {
            device->SetRenderState(D3DRS_ALPHATESTENABLE, c.enable);
            device->SetRenderState(D3DRS_ALPHAFUNC, c.func);
            device->SetRenderState(D3DRS_ALPHAREF, c.ref);
            clear(kClear);
            draw();
            EXPECT_EQ(pixel(10, 30), c.left ? kLeft : kClear) << setup.name << " func " << c.func << " ref " << c.ref;
            EXPECT_EQ(pixel(50, 30), c.right ? kRight : kClear) << setup.name << " func " << c.func << " ref " << c.ref;
        }
        calls::setCounting(false);
        // One program for each comparison: the reference value is not in the code.
        EXPECT_EQ(calls::counts()["glLinkProgram"], 8u) << setup.name;
    }
}

// Effects set the alpha test in the pass that sets the pixel shader; the
// device's own shaders from that pass draw alike once the states are set.
TEST_F(AfterThePixelShader, APassSetsTheAlphaTestForItsShaders) {
    for (Setup const & setup : kSetups)
        for (Route route : {Route::Effect, Route::Device}) {
            create(setup, 1, nullptr, "AlphaTestEnable = true; AlphaFunc = Greater; AlphaRef = 128;");
            if (route == Route::Device) {
                device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
                device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
                device->SetRenderState(D3DRS_ALPHAREF, 128);
            }
            clear(kClear);
            draw(route);
            EXPECT_EQ(pixel(10, 30), kClear) << setup.name << " " << nameOf(route);
            EXPECT_EQ(pixel(50, 30), kRight) << setup.name << " " << nameOf(route);
            device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        }
}

// Fog blends the shader's colour with the fog colour by the vertices' fog
// factor (the fixed vertex processing's, or the vertex shader's FOG) or, for
// table fog, by the pixel's eye distance w.
TEST_F(AfterThePixelShader, FogBlendsTheShadersColour) {
    struct Case {
        Setup setup;
        DWORD tableMode, vertexMode;
        float start, end, density;
        float w;            // the vertex shader's clip w
        char const * fog;   // the vertex shader's FOG, null: none
        float factor;       // 1: no fog
    } const cases[] = {
        // Linear vertex fog of the fixed vertex processing at eye z 0.25.
        {kSetups[0], D3DFOG_NONE, D3DFOG_LINEAR, 0, 1, 0, 1, nullptr, 0.75f},
        // Table fog at w 1.
        {kSetups[0], D3DFOG_LINEAR, D3DFOG_NONE, 0, 2, 0, 1, nullptr, 0.5f},
        {kSetups[0], D3DFOG_EXP, D3DFOG_NONE, 0, 0, 0.5f, 1, nullptr, std::exp(-0.5f)},
        // The vertex shader's factor, whatever the vertex mode.
        {kSetups[1], D3DFOG_NONE, D3DFOG_NONE, 0, 1, 0, 1, "0.25", 0.25f},
        {kSetups[1], D3DFOG_NONE, D3DFOG_LINEAR, 0, 1, 0, 1, "0.25", 0.25f},
        // A vertex shader without FOG leaves the colour unfogged.
        {kSetups[1], D3DFOG_NONE, D3DFOG_NONE, 0, 1, 0, 1, nullptr, 1},
        // Table fog at the shader's w 2.
        {kSetups[1], D3DFOG_LINEAR, D3DFOG_NONE, 0, 4, 0, 2, nullptr, 0.5f},
        {kSetups[1], D3DFOG_EXP2, D3DFOG_NONE, 0, 0, 0.5f, 2, "0.25", std::exp(-1.0f)},
        {kSetups[2], D3DFOG_NONE, D3DFOG_NONE, 0, 1, 0, 1, "0.25", 0.25f},
        {kSetups[2], D3DFOG_LINEAR, D3DFOG_NONE, 0, 4, 0, 2, nullptr, 0.5f},
    };
    DWORD const fogColor = 0xFF2040FF;
    auto bits = [](float f) {
        DWORD d;
        std::memcpy(&d, &f, sizeof d);
        return d;
    };
    for (Case const & c : cases) {
        create(c.setup, c.w, c.fog);
        device->SetRenderState(D3DRS_FOGENABLE, TRUE);
        device->SetRenderState(D3DRS_FOGCOLOR, fogColor);
        device->SetRenderState(D3DRS_FOGTABLEMODE, c.tableMode);
        device->SetRenderState(D3DRS_FOGVERTEXMODE, c.vertexMode);
        device->SetRenderState(D3DRS_FOGSTART, bits(c.start));
        device->SetRenderState(D3DRS_FOGEND, bits(c.end));
        device->SetRenderState(D3DRS_FOGDENSITY, bits(c.density));
        clear(kClear);
        draw();
        auto of = [&](float shader, int shift) {
            return c.factor * shader + (1 - c.factor) * channel(fogColor, shift) / 255.0f;
        };
        DWORD expected = rgb(of(1, 16), of(0.5f, 8), of(0, 0));
        for (UINT x : {10u, 50u})
            EXPECT_TRUE(near(pixel(x, 30), expected, 2, false))
                << c.setup.name << " table " << c.tableMode << " vertex " << c.vertexMode << " w " << c.w << " at "
                << x << ": " << std::hex << pixel(x, 30) << " expected " << expected;
        // Fog leaves alpha alone.
        EXPECT_EQ(channel(pixel(10, 30), 24), 0x40) << c.setup.name;
    }
}

// The console says the fixed pipeline stands in only for a shader that has
// no GLSL; a program made for one shader is kept for the next draw and goes
// with the shader.
TEST_F(ShaderFixedMix, TheFixedPipelineStandsInOnlyForAShaderWithoutCode) {
    create("float4 PS(float4 c : COLOR0) : COLOR { return c.bgra; }\n"
           "technique T { pass { PixelShader = compile ps_2_0 PS(); } }");
    D3DXPASS_DESC desc{};
    ASSERT_EQ(effect->GetPassDesc(effect->GetPass(effect->GetTechnique(0), 0), &desc), D3D_OK);
    IDirect3DPixelShader9 * compiled = nullptr;
    ASSERT_EQ(device->CreatePixelShader(desc.pPixelShaderFunction, &compiled), D3D_OK);
    DWORD const tokens[] = {0xFFFF0200, 0x0000FFFF};   // byte code the layer has no GLSL for
    IDirect3DPixelShader9 * bare = nullptr;
    ASSERT_EQ(device->CreatePixelShader(tokens, &bare), D3D_OK);

    ASSERT_TRUE(AllocConsole());
    platform::testing::captureConsoleOutput(true);
    auto drawnWith = [&](IDirect3DPixelShader9 * ps) {
        platform::testing::clearConsoleOutput();
        device->SetPixelShader(ps);
        clear(0xFF000000);
        quad(0, 0, kSize, kSize, 0xFF2080C0);
        return platform::testing::capturedConsoleText();
    };
    namespace calls = platform::d3d9::glcalls;
    calls::clearCounts();
    calls::setCounting(true);
    std::string withCode = drawnWith(compiled);
    DWORD swapped = pixel(32, 32);
    drawnWith(compiled);
    unsigned links = calls::counts()["glLinkProgram"];
    std::string withoutCode = drawnWith(bare);
    DWORD fixed = pixel(32, 32);
    device->SetPixelShader(nullptr);
    calls::clearCounts();
    compiled->Release();
    unsigned deleted = calls::counts()["glDeleteProgram"];
    calls::setCounting(false);
    bare->Release();
    platform::testing::captureConsoleOutput(false);
    platform::testing::clearConsoleOutput();
    FreeConsole();

    EXPECT_EQ(withCode, "");
    EXPECT_EQ(swapped, 0xFFC08020u);   // the shader ran: red and blue swapped
    EXPECT_EQ(links, 1u);              // one program for both draws
    EXPECT_NE(withoutCode.find("without GLSL code"), std::string::npos) << withoutCode;
    EXPECT_EQ(fixed, 0xFF2080C0u);
    EXPECT_EQ(deleted, 1u);
}

// Code that does not build, alone with the fixed pipeline, fails the draw
// and says why; it is never drawn as something else.
TEST_F(ShaderFixedMix, AShaderAloneThatDoesNotLinkFailsTheDraw) {
    auto broken = std::make_shared<platform::d3d9::ShaderCode>();
    broken->glsl = "#version 330 core\nvoid main() { this is not glsl }\n";
    DWORD const vertexTokens[] = {0xFFFE0200, 0x0000FFFF}, pixelTokens[] = {0xFFFF0200, 0x0000FFFF};
    IDirect3DVertexShader9 * vs = nullptr;
    IDirect3DPixelShader9 * ps = nullptr;
    ASSERT_EQ(device->CreateVertexShader(vertexTokens, &vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(pixelTokens, &ps), D3D_OK);
    static_cast<platform::d3d9::VertexShader *>(vs)->setCode(broken);
    static_cast<platform::d3d9::PixelShader *>(ps)->setCode(broken);
    ASSERT_TRUE(AllocConsole());
    platform::testing::captureConsoleOutput(true);
    for (bool vertex : {true, false}) {
        platform::testing::clearConsoleOutput();
        device->SetVertexShader(vertex ? vs : nullptr);
        device->SetPixelShader(vertex ? nullptr : ps);
        ScreenVertex const v[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {9, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                   {0, 9, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
        device->SetFVF(kScreenFvf);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex)), D3DERR_INVALIDCALL)
            << (vertex ? "vertex" : "pixel");
        std::string text = platform::testing::capturedConsoleText();
        EXPECT_NE(text.find("did not link"), std::string::npos) << text;
    }
    platform::testing::captureConsoleOutput(false);
    platform::testing::clearConsoleOutput();
    FreeConsole();
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    vs->Release();
    ps->Release();
}

}  // namespace
}  // namespace gltest
