// The HLSL of shader models 1-3, form by form: each row is an effect made on
// the OpenGL backend whose pass draws a colour the test computes itself from
// the parameters it sets (Tint, a texture of one colour, a cube map of one
// colour, a numbered matrix).
#include "GlEffectFixture.h"

#include <d3dx9.h>

#include <cmath>
#include <string>

namespace gltest {
namespace {

// Packs clamped floats as A8R8G8B8 bytes rounded from v * 255; Tint (0.2, 0.4, 0.6, 0.8) packs as
// 0xCC336699.
DWORD colorOf(float r, float g, float b, float a = 1) {
    auto byte = [](float v) { return static_cast<DWORD>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// The passes rows use: a pass-through vertex shader with PS, in two models.
constexpr char kPs2[] = "VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 PS();";
// The shader model 3 rows need the device remade with its caps in SetUp.
constexpr char kPs3[] = "VertexShader = compile vs_3_0 PassVS(); PixelShader = compile ps_3_0 PS();";
// The kOwn passes use each row's own VS; the PassVS that check appends then goes unused.
constexpr char kOwn2[] = "VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS();";
constexpr char kOwn3[] = "VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS();";

// Tint, the colour of Tex and of every face of Env.
float const kTint[4] = {0.2f, 0.4f, 0.6f, 0.8f};
// Read in A8R8G8B8 order: alpha 0xFF, then red 0x33 = 51, green 0x66 = 102 and blue 0x99 = 153.
DWORD const kTexColor = 0xFF336699;   // (0.2, 0.4, 0.6, 1)
DWORD const kEnvColor = 0xFF996633;   // (0.6, 0.4, 0.2, 1)

// One row: a label for SCOPED_TRACE, source with PS and any helpers, the text placed inside the
// pass after its fixed states, and the packed colour expected at the centre.
struct Form {
    char const * name;
    char const * body;
    char const * pass;
    DWORD expected;
};

// SetUp builds the shared inputs any row may bind: a one-colour 2D texture, a 4 x 4 cube map of
// one colour on all six faces, and the numbered matrix; check makes each row's effect, binds all
// of them by name and compares the centre pixel.
class HlslFormsPixelsTest : public GlEffectTest {
protected:
    void SetUp() override {
        GlEffectTest::SetUp();
        // Nothing below can run without the base fixture's device.
        if (IsSkipped() || HasFatalFailure()) return;
        // The device made again with shader model 3 caps, for the rows of ps_3_0.
        remakeWithShaderModel3();
        // The remade device is the one the textures below are created on.
        if (HasFatalFailure()) return;
        tex = solid(kTexColor);
        // Edge 4, one level, managed pool.
        ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &env, nullptr), D3D_OK);
        // All six faces hold one colour, so any lookup direction reads kEnvColor.
        for (int face = 0; face < 6; ++face) {
            D3DLOCKED_RECT locked;
            ASSERT_EQ(env->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, 0), D3D_OK);
            // Pitch is in bytes, so each row's start is found from a BYTE pointer before indexing
            // DWORD pixels.
            for (UINT y = 0; y < 4; ++y)
                for (UINT x = 0; x < 4; ++x)
                    reinterpret_cast<DWORD *>(static_cast<BYTE *>(locked.pBits) + y * locked.Pitch)[x] = kEnvColor;
            // Each face is unlocked before the next is locked.
            env->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
        }
        // Element (r, c) = (4r + c + 1) / 20, positive: row 2 is (0.45, 0.5, 0.55, 0.6).
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m.m[r][c] = static_cast<float>(4 * r + c + 1) / 20;
    }
    void TearDown() override {
        if (env) env->Release();
        env = nullptr;
        GlEffectTest::TearDown();
    }

    // Makes and draws every row; each must make and draw its colour.
    void check(Form const * forms, size_t count) {
        // Rows run in order, and a failing row is reported under its name without stopping the
        // rest.
        for (size_t i = 0; i < count; ++i) {
            Form const & f = forms[i];
            SCOPED_TRACE(f.name);
            std::string errors;
            // Row body, then PassVS, then technique T. A pass string may close the first pass and
            // open another; the closing braces appended here end the last pass and the technique.
            ID3DXEffect * made =
                makeEffect(device,
                           std::string(f.body) +
                               "\nfloat4 PassVS(float3 p : POSITION) : POSITION { return float4(p, 1); }\n"
                               "technique T { pass { CullMode = None; ZEnable = false;\n" +
                               f.pass + " } }\n",
                           errors);
            // EXPECT rather than ASSERT keeps the remaining rows running after a refusal, with the
            // compiler's errors printed.
            EXPECT_NE(made, nullptr) << errors;
            if (!made) continue;
            // Every row gets every binding; names a row does not declare make those setters fail,
            // so their results are not checked. M, R and C all take m.
            made->SetFloatArray("Tint", kTint, 4);
            made->SetTexture("Tex", tex);
            made->SetTexture("Env", env);
            made->SetMatrix("M", &m);
            made->SetMatrix("R", &m);
            made->SetMatrix("C", &m);
            // near allows a difference of 1, covering rounding of the shader's floats into bytes.
            DWORD got = centreAfterDrawing(made);
            // Printed in hex beside the expected value, so a mismatch shows which channel is off.
            EXPECT_TRUE(near(got, f.expected, 1)) << std::hex << got << " expected " << f.expected;
            made->Release();
        }
    }

    // Made by solid in SetUp.
    IDirect3DTexture9 * tex = nullptr;
    // Released in TearDown.
    IDirect3DCubeTexture9 * env = nullptr;
    // Filled in SetUp and bound to M, R and C.
    D3DXMATRIX m;
};

// Declarations: storage classes, type modifiers, initial values,
// annotations, semantics, registers, typedefs, arrays and structs.
TEST_F(HlslFormsPixelsTest, Declarations) {
    // mul(float4(0, 0, 1, 0), R) picks R's row 2, (0.45, 0.5, 0.55, 0.6).
    float const row2[4] = {m.m[2][0], m.m[2][1], m.m[2][2], m.m[2][3]};
    // mul(C, float4(0, 1, 0, 0)) picks C's column 1, (0.1, 0.3, 0.5, 0.7); the row expects the
    // halved sum (0.275, 0.4, 0.525, 0.65) whichever majority each parameter is stored in.
    float const column1[4] = {m.m[0][1], m.m[1][1], m.m[2][1], m.m[3][1]};
    // Worked rows: Tint * 0.5 + 0.1 = (0.2, 0.3, 0.4, 0.5); Start + Tex * 0.5 = (0.1, 0.2, 0.3,
    // 0.4) + (0.1, 0.2, 0.3, 0.5); the array loop gives Arr[0] * 0.5 + Arr[1] * 0.25 + 0.25 =
    // (0.425, 0.475, 0.525, 0.575); the cast row writes o.xz = (0.1, 0.2), o.yw = (0.8, 0.2), then
    // o.y = (int)1.75 / 4 = 0.25; the sampler row weighs Tex by 0.75 and Env by 0.25, so red is
    // 0.15 + 0.15 = 0.3; M[1][2] = 7 / 20 = 0.35.
    Form const forms[] = {
        {"extern, uniform and shared parameters",
         "extern float4 Tint; uniform float Scale = 0.5; shared float4 Other = {0.1, 0.1, 0.1, 0.1};\n"
         "float4 PS() : COLOR { return Tint * Scale + Other; }",
         kPs2, colorOf(0.2f, 0.3f, 0.4f, 0.5f)},
        {"a parameter initialised by a constructor, a sampler with its register",
         "float4 Start = float4(0.1, 0.2, 0.3, 0.4); texture Tex;\n"
         "sampler2D S : register(s3) = sampler_state { Texture = <Tex>; };\n"
         "float4 PS() : COLOR { return Start + tex2D(S, float2(0.5, 0.5)) * 0.5; }",
         kPs2, colorOf(0.2f, 0.4f, 0.6f, 0.9f)},
        {"static const and const globals",
         "static const float3 K = {0.1, 0.2, 0.3}; const float A = 0.5;\n"
         "float4 PS() : COLOR { return float4(K, A); }",
         kPs2, colorOf(0.1f, 0.2f, 0.3f, 0.5f)},
        {"a semantic, an annotation, an initial value and a register",
         "float4 Init : DIFFUSE < string UIName = \"Init\"; float UIMin = 0; > = {0.1, 0.1, 0.1, 0.1};\n"
         "float4 Tint : register(c7);\n"
         "float4 PS() : COLOR { return Init + Tint; }",
         kPs2, colorOf(0.3f, 0.5f, 0.7f, 0.9f)},
        {"row_major and column_major matrices through mul",
         "row_major float4x4 R; column_major float4x4 C;\n"
         "float4 PS() : COLOR { return (mul(float4(0, 0, 1, 0), R) + mul(C, float4(0, 1, 0, 0))) * 0.5; }",
         kPs2,
         colorOf((row2[0] + column1[0]) / 2, (row2[1] + column1[1]) / 2, (row2[2] + column1[2]) / 2,
                 (row2[3] + column1[3]) / 2)},
        {"static and const locals",
         "float4 PS() : COLOR { static float s = 0.25; const float c = 0.5; return float4(s, c, s + c, 1); }", kPs2,
         colorOf(0.25f, 0.5f, 0.75f, 1)},
        {"typedefs",
         "float4 Tint; typedef float3 colour3; typedef vector<float, 2> pair;\n"
         "colour3 tinted(colour3 c) { return c * 0.5; }\n"
         "float4 PS() : COLOR { pair p = Tint.xy; return float4(tinted(Tint.rgb), p.y); }",
         kPs2, colorOf(0.1f, 0.2f, 0.3f, 0.4f)},
        {"arrays: a parameter read in a loop, a local initialised",
         "float4 Arr[2] = { {0.1, 0.2, 0.3, 0.4}, {0.5, 0.5, 0.5, 0.5} };\n"
         "float4 PS() : COLOR { float w[3] = {0.5, 0.25, 0.25}; float4 s = 0;\n"
         "    for (int i = 0; i < 2; i++) s += Arr[i] * w[i]; return s + w[2]; }",
         kPs2, colorOf(0.425f, 0.475f, 0.525f, 0.575f)},
        {"structs: a static one, a local one, one returned",
         "struct Light { float3 colour; float power; };\n"
         "static const Light L = { {0.2, 0.4, 0.6}, 0.5 };\n"
         "Light make(float3 c) { Light l; l.colour = c; l.power = 1; return l; }\n"
         "float4 PS() : COLOR { Light k = make(float3(0, 0, 0)); return float4(L.colour * L.power + k.colour, k.power); }",
         kPs2, colorOf(0.1f, 0.2f, 0.3f, 1)},
        {"vector<T, N> and matrix<T, R, C> for parameters, locals, arguments and results",
         "vector<float, 4> Tint; matrix<float, 2, 3> M23 = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};\n"
         "vector<float, 3> row(matrix<float, 2, 3> m, vector<float, 2> w) { return mul(w, m); }\n"
         "float4 PS() : COLOR { vector<float, 2> w = {1, 0.5}; matrix<float, 2, 3> m = M23;\n"
         "    return vector<float, 4>(row(m, w), Tint.a); }",
         kPs2, colorOf(0.3f, 0.45f, 0.6f, 0.8f)},
        {"vector and matrix without arguments",
         "float4 Tint; float4 PS() : COLOR { vector v = Tint;\n"
         "    matrix i = {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5}; return mul(v, i); }",
         kPs2, colorOf(0.1f, 0.2f, 0.3f, 0.4f)},
        {"type names in other letter cases",
         "float4 Tint; float4 PS() : COLOR { FLOAT a = 0.5; DWORD d = 2; VECTOR v = Tint; Vector w = v;\n"
         "    MATRIX i = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; Matrix j = i; FLOAT2 p = {a, d / 4.0};\n"
         "    return float4(mul(w, j).xy, p); }",
         kPs2, colorOf(0.2f, 0.4f, 0.5f, 0.5f)},
        {"type names in other letter cases for parameters and casts",
         "float4 Tint; float2 scaled(VECTOR v, Float2 k, DWORD n) { return v.xy * k * n; }\n"
         "float4 PS() : COLOR { return float4(scaled(Tint, float2(0.5, 0.25), 2), (FLOAT2)Tint.zw); }",
         kPs2, colorOf(0.2f, 0.2f, 0.6f, 0.8f)},
        {"scalar types: int, uint, dword, half, double, bool",
         "float4 PS() : COLOR { int n = 3; bool b = n > 2; uint u = 2; dword d = 1; half h = 0.5; double x = 0.25;\n"
         "    return float4(b ? 0.5 : 0, u / 4.0, h * d, x); }",
         kPs2, colorOf(0.5f, 0.5f, 0.5f, 0.25f)},
        {"literals: suffixes, leading dot, exponent, hexadecimal",
         "float4 PS() : COLOR { return float4(0.5f, .25, 1e-1 * 5, 0x10 / 32.0); }", kPs2,
         colorOf(0.5f, 0.25f, 0.5f, 0.5f)},
        {"casts, truncation, promotion, swizzles and write masks",
         "float4 Tint; float4 PS() : COLOR { float3 t = (float3)Tint; float2 h = (float2)0.5; float4 o = 0;\n"
         "    o.xz = h * t.xy; o.yw = Tint.ar; o.y = (int)1.75 / 4.0; return o; }",
         kPs2, colorOf(0.1f, 0.25f, 0.2f, 0.2f)},
        {"a static global the shader changes, and a static const array read in a loop",
         "static float Count = 0.125; static const float W[3] = {0.25, 0.125, 0.0625};\n"
         "void bump() { Count += 0.125; }\n"
         "float4 PS() : COLOR { bump(); float s = 0; for (int i = 0; i < 3; i++) s += W[i]; return float4(Count, s, 0, 1); }",
         kPs2, colorOf(0.25f, 0.4375f, 0, 1)},
        {"nested structs, an array of structs, a struct with an array",
         "struct Inner { float2 v; }; struct Outer { Inner in2[2]; float k[2]; };\n"
         "float4 PS() : COLOR { Outer o; o.in2[0].v = float2(0.25, 0.5); o.in2[1].v = o.in2[0].v * 2;\n"
         "    o.k[0] = 0.125; o.k[1] = o.k[0] * 2; return float4(o.in2[1].v.x, o.in2[0].v.y, o.k[0], o.k[1]); }",
         kPs2, colorOf(0.5f, 0.5f, 0.125f, 0.25f)},
        {"matrix constructors and a matrix times a scalar",
         "float4 PS() : COLOR { float2x2 a = float2x2(1, 2, 3, 4); float2x2 b = float2x2(float2(0.5, 0.5), float2(0.25, 0.25));\n"
         "    float2x2 c = a * 0.125 + b * 0; return float4(c[0][0], c[0][1], c[1][0], c[1][1]) + float4(b[1], b[0]) * 0; }",
         kPs2, colorOf(0.125f, 0.25f, 0.375f, 0.5f)},
        {"true, false and a scalar spread over a vector",
         "float4 PS() : COLOR { float4 v = 0.5; bool t = true; bool f = false; v.y = t ? 0.25 : 0; v.z = f ? 1 : 0.75;\n"
         "    return v; }",
         kPs2, colorOf(0.5f, 0.25f, 0.75f, 0.5f)},
        {"type names Direct3D 9 predefines, in any case, for parameters and statics",
         "FLOAT Scale = 0.5; Float4 Tint; DWORD Two = 2; Dword One = 1; INT2 Pair = {1, 3};\n"
         "MATRIX Ident = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};\n"
         "static Matrix K = {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5}; static FLOAT2 Q = {0.5, 0.25};\n"
         "float4 PS() : COLOR { float4 t = mul(mul(Tint, Ident), K) * Two * One;\n"
         "    return float4(t.xy * Scale * 2, Pair.x * Q.y, Pair.y * Q.y * Q.x * 2); }",
         kPs2, colorOf(0.2f, 0.4f, 0.25f, 0.75f)},
        {"sampler types in other letter cases, with a state block and assigned",
         "texture Tex; texture Env; Sampler2D S { Texture = <Tex>; }; SAMPLER K = sampler_state { Texture = <Tex>; };\n"
         "SamplerCube E { Texture = <Env>; };\n"
         "float4 read(Sampler2D s) { return tex2D(s, float2(0.5, 0.5)); }\n"
         "float4 PS() : COLOR { return read(S) * 0.5 + tex2D(K, float2(0.5, 0.5)) * 0.25 + texCUBE(E, float3(1, 0, 0)) * 0.25; }",
         kPs2, colorOf(0.2f * 0.75f + 0.6f * 0.25f, 0.4f, 0.6f * 0.75f + 0.2f * 0.25f, 1)},
        {"matrix elements, rows and truncation",
         "float4x4 M; float4 PS() : COLOR { float3x3 t = (float3x3)M;\n"
         "    return float4(M[1][2], M._m21, M._34, t[2].z); }",
         kPs2, colorOf(m.m[1][2], m.m[2][1], m.m[2][3], m.m[2][2])},
    };
    // In the predefined-type row, t = Tint * 0.5 * 2 * 1 = Tint, Pair.x * Q.y = 0.25 and Pair.y *
    // Q.y * Q.x * 2 = 0.75; in vector<float, 4>, mul((1, 0.5), M23) = (0.3, 0.45, 0.6).
    check(forms, sizeof forms / sizeof forms[0]);
}

// Functions: overloads, prototypes, inline, in/out/inout, default values,
// and entries chosen by the compile's arguments.
TEST_F(HlslFormsPixelsTest, Functions) {
    // The compile's uniform arguments choose among same-named entries: PS(0.5, 0.25) takes the
    // two-parameter PS, PS(0.5) the one-parameter one, kPs2's PS() the one returning Tint, and
    // float2(0.5, 0.25) the float2 overload, giving (0.5, 0.25, 1, 1). In the out-parameter row
    // shade writes (Tint.rgb, 0.25) and doubles k to 0.5, which becomes the alpha; scale(0.5) uses
    // the default 0.5 for 0.25.
    Form const forms[] = {
        {"overloads by parameter type and count",
         "float pick(float a) { return a; } float pick(float2 a) { return a.y; }\n"
         "float pick(float a, float b) { return a * b; }\n"
         "float4 PS() : COLOR { return float4(pick(0.25), pick(float2(0, 0.5)), pick(0.5, 0.5), 1); }",
         kPs2, colorOf(0.25f, 0.5f, 0.25f, 1)},
        {"an entry overloaded by uniform parameters: two arguments",
         "float4 Tint; float4 PS(uniform float a) : COLOR { return float4(a, 0, 0, 1); }\n"
         "float4 PS(uniform float a, uniform float b) : COLOR { return float4(a, b, 0, 1); }\n"
         "float4 PS() : COLOR { return Tint; }",
         "VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 PS(0.5, 0.25);",
         colorOf(0.5f, 0.25f, 0, 1)},
        {"an entry overloaded by uniform parameters: one argument",
         "float4 Tint; float4 PS(uniform float a) : COLOR { return float4(a, 0, 0, 1); }\n"
         "float4 PS(uniform float a, uniform float b) : COLOR { return float4(a, b, 0, 1); }\n"
         "float4 PS() : COLOR { return Tint; }",
         "VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 PS(0.5);", colorOf(0.5f, 0, 0, 1)},
        {"an entry overloaded by uniform parameters: none",
         "float4 Tint; float4 PS(uniform float a) : COLOR { return float4(a, 0, 0, 1); }\n"
         "float4 PS() : COLOR { return Tint; }\n"
         "float4 PS(uniform float a, uniform float b) : COLOR { return float4(a, b, 0, 1); }",
         kPs2, colorOf(0.2f, 0.4f, 0.6f, 0.8f)},
        {"an entry overloaded by the type of a uniform parameter",
         "float4 PS(uniform int n) : COLOR { return float4(n / 4.0, 0, 0, 1); }\n"
         "float4 PS(uniform float2 v) : COLOR { return float4(v, 1, 1); }",
         "VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 PS(float2(0.5, 0.25));",
         colorOf(0.5f, 0.25f, 1, 1)},
        {"overloaded vertex and pixel entries in one pass",
         "float4 Tint; float4 VS(float3 p : POSITION, uniform float z) : POSITION { return float4(p.xy, z, 1); }\n"
         "float4 VS(float3 p : POSITION) : POSITION { return float4(p, 1); }\n"
         "float4 PS(uniform float4 c) : COLOR { return c; } float4 PS() : COLOR { return Tint; }",
         "VertexShader = compile vs_2_0 VS(0.5); PixelShader = compile ps_2_0 PS(Tint * 0.5);",
         colorOf(0.1f, 0.2f, 0.3f, 0.4f)},
        {"a prototype before the definition",
         "float twice(float x); float4 PS() : COLOR { return float4(twice(0.25), 0, 0, 1); }\n"
         "float twice(float x) { return 2 * x; }",
         kPs2, colorOf(0.5f, 0, 0, 1)},
        {"inline and static functions",
         "inline float twice(float x) { return 2 * x; } static float half_of(float x) { return x / 2; }\n"
         "float4 PS() : COLOR { return float4(twice(0.25), half_of(0.5), 0, 1); }",
         kPs2, colorOf(0.5f, 0.25f, 0, 1)},
        {"in, out and inout parameters, and an entry's out colour",
         "float4 Tint; void shade(in float3 c, out float4 o, inout float k) { o = float4(c, k); k *= 2; }\n"
         "void PS(out float4 colour : COLOR0) { float k = 0.25; shade(Tint.rgb, colour, k); colour.a = k; }",
         kPs2, colorOf(0.2f, 0.4f, 0.6f, 0.5f)},
        {"const and uniform parameters of a function",
         "float4 Tint; float scaled(const float x, uniform float k) { return x * k; }\n"
         "float4 PS(uniform float4 t) : COLOR { return float4(scaled(t.x, 2), t.yzw); }",
         "VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 PS(Tint);",
         colorOf(0.4f, 0.4f, 0.6f, 0.8f)},
        {"a parameter with a default value",
         "float scale(float x, float k = 0.5) { return x * k; }\n"
         "float4 PS() : COLOR { return float4(scale(0.5), scale(0.5, 1), 0, 1); }",
         kPs2, colorOf(0.25f, 0.5f, 0, 1)},
    };
    // In the two-entry row, PS(Tint * 0.5) draws (0.1, 0.2, 0.3, 0.4) and VS(0.5) puts the quad at
    // depth 0.5; scaled(t.x, 2) = 0.4 in the const row.
    check(forms, sizeof forms / sizeof forms[0]);
}

// Statements: flow control, loops and their scopes, attributes, discard.
TEST_F(HlslFormsPixelsTest, Statements) {
    // Traced: the while loop adds 0.1 at i = 1, 3 and 4, skips 2 and breaks at 5 (s = 0.3);
    // do-while adds 0.05 once; t = 0.5, halved since Tint.y = 0.4 > 0.3. After two loops sharing i
    // it holds 4, read as 4 / 8 = 0.5; a redeclared i reads from the later loop, 3 / 8 = 0.375.
    // The nested-blocks row sums to 1.125, halved to 0.5625.
    Form const forms[] = {
        {"if/else, ?:, while with break and continue, do-while",
         "float4 Tint; float4 PS() : COLOR { float s = 0; int i = 0;\n"
         "    while (i < 10) { i++; if (i == 2) continue; if (i > 4) break; s += 0.1; }\n"
         "    do { s += 0.05; } while (s < 0.3);\n"
         "    float t = s > 0.5 ? 1 : 0.5;\n"
         "    if (Tint.x > 0.5) t = 0; else if (Tint.y > 0.3) t *= 0.5; else t = 1;\n"
         "    return float4(s, t, 0, 1); }",
         kPs3, colorOf(0.35f, 0.25f, 0, 1)},
        {"a for variable read after its loop",
         "float4 PS() : COLOR { float s = 0;\n"
         "    for (int i = 1; i < 3; i++) s += 0.1;\n"
         "    for (i = 2; i < 4; ++i) s += 0.05;\n"
         "    return float4(s, i / 8.0, 0, 1); }",
         kPs2, colorOf(0.3f, 0.5f, 0, 1)},
        {"a for variable declared again by a later for",
         "float4 PS() : COLOR { float s = 0;\n"
         "    for (int i = 0; i < 2; i++) s += 0.1;\n"
         "    for (int i = 0; i < 3; i++) { s += 0.1; }\n"
         "    return float4(s, i / 8.0, 0, 1); }",
         kPs2, colorOf(0.5f, 0.375f, 0, 1)},
        {"a for variable declared again with another type",
         "float4 PS() : COLOR { float s = 0;\n"
         "    for (int i = 0; i < 2; i++) s += 0.1;\n"
         "    for (float i = 0.5; i < 1; i += 0.25) s += 0.1;\n"
         "    return float4(s, 0, 0, 1); }",
         kPs2, colorOf(0.4f, 0, 0, 1)},
        {"for variables in nested blocks and in a loop's body",
         "float4 PS() : COLOR { float s = 0;\n"
         "    if (s == 0) for (int i = 0; i < 2; i++) s += 0.125;\n"
         "    { for (int k = 0, j = 1; k < 2; k++, j++) s += 0.125 * j; s += k / 8.0; }\n"
         "    for (int n = 0; n < 2; n++) for (int q = 0; q < 2; q++) s += 0.0625;\n"
         "    return float4(s / 2, n / 4.0, 0, 1); }",
         kPs2, colorOf(0.5625f, 0.5f, 0, 1)},
        {"switch",
         "float4 Tint; float4 PS() : COLOR { float s = 0; int k = (int)(Tint.y * 10 + 0.5);\n"
         "    switch (k) { case 4: s = 0.5; break; case 2: s = 0.1; break; default: s = 0; }\n"
         "    return float4(s, 0, 0, 1); }",
         kPs3, colorOf(0.5f, 0, 0, 1)},
        {"loop and branch attributes",
         "float4 Tint; float4 PS() : COLOR { float s = 0;\n"
         "    [unroll] for (int i = 0; i < 2; i++) s += 0.25;\n"
         "    [loop] for (int j = 0; j < 2; j++) s += 0.125;\n"
         "    [unroll(4)] for (int k = 0; k < 1; k++) s += 0.0625;\n"
         "    [branch] if (Tint.x > 0) s += 0.0625; [flatten] if (Tint.x < 0) s = 0;\n"
         "    return float4(s, 0, 0, 1); }",
         kPs3, colorOf(0.875f, 0, 0, 1)},
        {"discard leaves the target as cleared",
         "float4 Tint; float4 PS() : COLOR { if (Tint.x < 0.5) discard; return 1; }", kPs2, 0xFF000000},
        {"clip leaves the target as cleared", "float4 Tint; float4 PS() : COLOR { clip(Tint.x - 0.5); return 1; }",
         kPs2, 0xFF000000},
        {"operators: % of integers, ++, --, compound assignments, the comma",
         "float4 PS() : COLOR { int a = 5 % 3; int n = 1; n++; --n; ++n;\n"
         "    float s = 1; s -= 0.25; s *= 2; s /= 4; float c; c = (s, 0.5);\n"
         "    return float4(a / 4.0, 0.25, s, c * n / 2); }",
         kPs2, colorOf(0.5f, 0.25f, 0.375f, 0.5f)},
    };
    // The switch row computes k = (int)(0.4 * 10 + 0.5) = 4 and takes case 4; the attributes row
    // sums 0.5 + 0.25 + 0.0625 + 0.0625 = 0.875; discard and clip fire because Tint.x = 0.2 < 0.5,
    // leaving opaque black; in the operators row n ends at 2 and s at 0.375.
    check(forms, sizeof forms / sizeof forms[0]);
}

// Intrinsic functions of shader models 1-3.
TEST_F(HlslFormsPixelsTest, Intrinsics) {
    // atan2(1, 1) / radians(180) = 0.25 and asin(1) / 3.14159265 = 0.5 divide out pi in the shader
    // itself.
    float const pi = 3.14159265f;
    // Traced: dot((1, 2, 3), 0.1) = 0.6; fmod(1.25, 0.5) = 0.25 is taken from abs(-0.75) *
    // step(0.5, 0.6) = 0.75; transpose(M)[0][1] = m[1][0] = 0.25 and the 3x3 product's z = m[2][0]
    // = 0.45; lit(0.5, 0.5, 2).z = 0.5 squared = 0.25; dst gives (1, 0.5, 0.25, 0.75);
    // D3DCOLORtoUBYTE4 reorders as zyxw, so Tint's red and blue swap; frexp(4) = 0.5 with exponent
    // 3.
    Form const forms[] = {
        {"saturate, lerp, clamp, smoothstep",
         "float4 PS() : COLOR { return float4(saturate(1.5), lerp(0.2, 0.6, 0.5), clamp(0.7, 0, 0.5),\n"
         "    smoothstep(0, 1, 0.5)); }",
         kPs2, colorOf(1, 0.4f, 0.5f, 0.5f)},
        {"dot, length, distance, normalize",
         "float4 PS() : COLOR { return float4(dot(float3(1, 2, 3), 0.1), length(float2(0.3, 0.4)),\n"
         "    distance(float2(0, 0), float2(0, 0.25)), normalize(float2(3, 4)).x); }",
         kPs2, colorOf(0.6f, 0.5f, 0.25f, 0.6f)},
        {"pow, sqrt, rsqrt, exp2, log2, exp, log, log10",
         "float4 PS() : COLOR { return float4(pow(0.5, 2) + exp(0) - 1, sqrt(0.25) * rsqrt(4) * 2,\n"
         "    exp2(-2) + log(1), log2(8) / 4 + log10(100) * 0); }",
         kPs2, colorOf(0.25f, 0.5f, 0.25f, 0.75f)},
        {"frac, floor, ceil, abs, fmod, step, sign, min, max",
         "float4 PS() : COLOR { return float4(frac(1.25), floor(1.75) / 4 + ceil(0.25) * 0.25,\n"
         "    abs(-0.75) * step(0.5, 0.6) - fmod(1.25, 0.5) * sign(2), max(0.1, min(0.5, 0.9))); }",
         kPs2, colorOf(0.25f, 0.5f, 0.5f, 0.5f)},
        {"sin, cos, sincos, atan2, asin, acos, degrees, radians, tan, atan",
         "float4 PS() : COLOR { float s, c; sincos(0, s, c);\n"
         "    return float4(sin(0) + cos(0) * 0.25 + s, atan2(1, 1) / radians(180) + c * 0,\n"
         "    asin(1) / 3.14159265 + acos(1) + tan(0) + atan(0), degrees(radians(45)) / 90); }",
         kPs2, colorOf(0.25f, 0.25f, 0.5f, 0.5f)},
        {"cross, reflect, refract, faceforward",
         "float4 PS() : COLOR { return float4(cross(float3(1, 0, 0), float3(0, 1, 0)).z * 0.5,\n"
         "    reflect(float2(1, -1), float2(0, 1)).y * 0.25 + refract(float2(0, -1), float2(0, 1), 1).y * -0.25,\n"
         "    faceforward(float2(0, 0.5), float2(1, 0), float2(1, 0)).y * -1, 0.5); }",
         kPs2, colorOf(0.5f, 0.5f, 0.5f, 0.5f)},
        {"transpose, determinant, mul of a matrix and a vector, lit",
         "float4x4 M; float4 PS() : COLOR { float2x2 a = {2, 0, 0, 0.25};\n"
         "    return float4(determinant(a), transpose(M)[0][1], mul((float3x3)M, float3(1, 0, 0)).z,\n"
         "    lit(0.5, 0.5, 2).z); }",
         kPs2, colorOf(0.5f, m.m[1][0], m.m[2][0], 0.25f)},
        {"sinh, cosh, tanh, dst",
         "float4 PS() : COLOR { float4 d = dst(float4(0, 0.5, 0.25, 0), float4(0, 1, 0, 0.75));\n"
         "    return float4(cosh(0) * 0.5 + sinh(0) + tanh(0), d.y, d.z, d.w * d.x); }",
         kPs2, colorOf(0.5f, 0.5f, 0.25f, 0.75f)},
        {"D3DCOLORtoUBYTE4 in a vertex shader",
         "float4 Tint; void VS(float3 p : POSITION, out float4 pos : POSITION, out float4 c : COLOR0) {\n"
         "    pos = float4(p, 1); int4 b = D3DCOLORtoUBYTE4(Tint); c = b / 255.0; }\n"
         "float4 PS(float4 c : COLOR0) : COLOR { return c; }",
         kOwn2, colorOf(0.6f, 0.4f, 0.2f, 0.8f)},
        {"modf, ldexp, frexp",
         "float4 PS() : COLOR { float ip; float f = modf(1.25, ip); float e; float n = frexp(4, e);\n"
         "    return float4(f, ldexp(0.25, 1), ip * 0.5, n * e / 3 * 0.5 + 0.25); }",
         kPs2, colorOf(0.25f, 0.5f, 0.5f, 0.5f)},
        {"ddx, ddy and fwidth of a constant", "float4 PS() : COLOR { return float4(ddx(0.5) + 0.5, ddy(0.25), fwidth(1), 1); }",
         kPs3, colorOf(0.5f, 0, 0, 1)},
        {"tex2D, tex2Dproj, tex2Dbias through sampler_state samplers",
         "texture Tex; sampler S = sampler_state { Texture = <Tex>; MinFilter = Linear; AddressU = Clamp; };\n"
         "sampler2D T = sampler_state { texture = (Tex); };\n"
         "float4 PS() : COLOR { return (tex2D(S, float2(0.5, 0.5)) + tex2Dproj(T, float4(1, 1, 0, 2))\n"
         "    + tex2Dbias(S, float4(0.5, 0.5, 0, 0))) / 3; }",
         kPs2, kTexColor},
        {"tex2Dlod, tex2Dgrad and the four-argument tex2D",
         "texture Tex; sampler2D S = sampler_state { Texture = <Tex>; };\n"
         "float4 PS() : COLOR { return (tex2Dlod(S, float4(0.5, 0.5, 0, 0)) + tex2Dgrad(S, 0.5, 0, 0)\n"
         "    + tex2D(S, float2(0.5, 0.5), float2(0, 0), float2(0, 0))) / 3; }",
         kPs3, kTexColor},
        {"texCUBElod and texCUBEbias",
         "texture Env; samplerCUBE E = sampler_state { Texture = <Env>; };\n"
         "float4 PS() : COLOR { return (texCUBElod(E, float4(0, 1, 0, 0)) + texCUBEbias(E, float4(1, 0, 0, 0))) / 2; }",
         kPs3, kEnvColor},
        {"a sampler given to an entry's uniform parameter",
         "texture Tex; sampler2D S = sampler_state { Texture = <Tex>; };\n"
         "float4 PS(uniform sampler2D s) : COLOR { return tex2D(s, float2(0.5, 0.5)); }",
         "VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 PS(S);", kTexColor},
        {"texCUBE through a samplerCUBE",
         "texture Env; samplerCUBE E = sampler_state { Texture = <Env>; };\n"
         "float4 PS() : COLOR { return texCUBE(E, float3(0.3, 1, 0.2)); }",
         kPs2, kEnvColor},
        {"a sampler passed to a function",
         "texture Tex; sampler2D S = sampler_state { Texture = <Tex>; };\n"
         "float4 read(sampler2D s, float2 uv) { return tex2D(s, uv); }\n"
         "float4 PS() : COLOR { return read(S, float2(0.5, 0.5)); }",
         kPs2, kTexColor},
        {"a kind-less sampler passed through two functions to texCUBE, and one read by tex2D",
         "texture Env; texture Tex; sampler E = sampler_state { Texture = <Env>; };\n"
         "sampler S = sampler_state { Texture = <Tex>; };\n"
         "float4 sky(sampler s, float3 d) { return texCUBE(s, d); } float4 far(sampler s) { return sky(s, float3(1, 0, 0)); }\n"
         "float4 flat(sampler s) { return tex2D(s, float2(0.5, 0.5)); }\n"
         "float4 PS() : COLOR { return float4(far(E).rg, flat(S).ba); }",
         kPs2, colorOf(0.6f, 0.4f, 0.6f, 1)},
        {"a kind-less sampler passed to a function that samples a cube",
         "texture Env; sampler E = sampler_state { Texture = <Env>; };\n"
         "float4 sky(sampler s, float3 d) { return texCUBE(s, d); }\n"
         "float4 PS() : COLOR { return sky(E, float3(0, 0, 1)); }",
         kPs2, kEnvColor},
    };
    // The kind-less sampler row takes red and green from Env (0.6, 0.4) and blue and alpha from
    // Tex (0.6, 1).
    check(forms, sizeof forms / sizeof forms[0]);
}

// Shader inputs and outputs: semantics, structs, interpolation modifiers,
// and the profiles of every model.
TEST_F(HlslFormsPixelsTest, InputsOutputsAndProfiles) {
    // Values move through structs, parameters and semantics unchanged: Tint.rg with uv (0.5, 0.25)
    // gives (0.2, 0.4, 0.5, 0.25); in the interpolation rows uv.x * k * 2 = 0.5 * 0.5 * 2 = 0.5.
    // The profile rows' pass strings close the first pass and open a second one, which check's
    // appended braces end.
    Form const forms[] = {
        {"structs between the shaders",
         "float4 Tint; struct VSOut { float4 pos : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };\n"
         "VSOut VS(float3 p : POSITION) { VSOut o; o.pos = float4(p, 1); o.colour = Tint; o.uv = float2(0.5, 0.25);\n"
         "    return o; }\n"
         "struct PSIn { float4 colour : COLOR0; float2 uv : TEXCOORD0; }; struct PSOut { float4 c : COLOR0; };\n"
         "PSOut PS(PSIn i) { PSOut o; o.c = float4(i.colour.rg, i.uv); return o; }",
         kOwn2, colorOf(0.2f, 0.4f, 0.5f, 0.25f)},
        {"interpolation modifiers on parameters",
         "float4 Tint;\n"
         "void VS(float3 p : POSITION, out float4 pos : POSITION, out centroid float4 colour : COLOR0,\n"
         "    out noperspective float2 uv : TEXCOORD0, out nointerpolation float k : TEXCOORD1) {\n"
         "    pos = float4(p, 1); colour = Tint; uv = float2(0.5, 0.25); k = 0.5; }\n"
         "float4 PS(centroid float4 colour : COLOR0, linear float2 uv : TEXCOORD0, float k : TEXCOORD1) : COLOR {\n"
         "    return float4(colour.rg, uv.x * k * 2, uv.y); }",
         kOwn3, colorOf(0.2f, 0.4f, 0.5f, 0.25f)},
        {"interpolation modifiers on struct members between the shaders",
         "float4 Tint; struct VSOut { float4 pos : POSITION; centroid float4 colour : COLOR0; linear float2 uv : TEXCOORD0;\n"
         "    noperspective float k : TEXCOORD1; };\n"
         "VSOut VS(float3 p : POSITION) { VSOut o; o.pos = float4(p, 1); o.colour = Tint; o.uv = float2(0.5, 0.25);\n"
         "    o.k = 0.5; return o; }\n"
         "struct PSIn { centroid float4 colour : COLOR0; linear centroid float2 uv : TEXCOORD0; nointerpolation float k : TEXCOORD1; };\n"
         "float4 PS(PSIn i) : COLOR { return float4(i.colour.rg, i.uv.x * i.k * 2, i.uv.y); }",
         kOwn3, colorOf(0.2f, 0.4f, 0.5f, 0.25f)},
        {"interpolation modifiers on struct members in shader model 2",
         "float4 Tint; struct VSOut { float4 pos : POSITION; centroid float4 colour : COLOR0; };\n"
         "VSOut VS(float3 p : POSITION) { VSOut o; o.pos = float4(p, 1); o.colour = Tint; return o; }\n"
         "float4 PS(VSOut i) : COLOR { return i.colour; }",
         kOwn2, colorOf(0.2f, 0.4f, 0.6f, 0.8f)},
        {"an interpolation modifier on a vertex output parameter",
         "float4 Tint; void VS(float3 p : POSITION, out float4 pos : POSITION, out centroid float4 c : COLOR0) {\n"
         "    pos = float4(p, 1); c = Tint; }\n"
         "float4 PS(float4 c : COLOR0) : COLOR { return c; }",
         kOwn2, colorOf(0.2f, 0.4f, 0.6f, 0.8f)},
        {"struct parameters in and out of a vertex entry",
         "float4 Tint; struct In { float3 p : POSITION; }; struct Out { float4 pos : POSITION; float4 c : TEXCOORD2; };\n"
         "void VS(in In i, out Out o) { o.pos = float4(i.p, 1); o.c = Tint.wzyx; }\n"
         "float4 PS(Out o) : COLOR { return o.c; }",
         kOwn2, colorOf(0.8f, 0.6f, 0.4f, 0.2f)},
        {"semantics in lower case and with indexes",
         "float4 Tint; void VS(float3 p : position, out float4 pos : POSITION0, out float4 c : color1,\n"
         "    out float2 t : texcoord7) { pos = float4(p, 1); c = Tint; t = float2(0.5, 0.25); }\n"
         "float4 PS(float4 c : COLOR1, float2 t : TEXCOORD7) : color0 { return float4(c.rg, t); }",
         kOwn2, colorOf(0.2f, 0.4f, 0.5f, 0.25f)},
        {"a centroid semantic",
         "float4 Tint; void VS(float3 p : POSITION, out float4 pos : POSITION, out float4 c : TEXCOORD0) {\n"
         "    pos = float4(p, 1); c = Tint; }\n"
         "float4 PS(float4 c : TEXCOORD0_centroid) : COLOR { return c; }",
         kOwn3, colorOf(0.2f, 0.4f, 0.6f, 0.8f)},
        {"vertex outputs PSIZE and FOG",
         "float4 Tint; void VS(float3 p : POSITION, out float4 pos : POSITION, out float size : PSIZE,\n"
         "    out float fog : FOG, out float4 c : COLOR0) { pos = float4(p, 1); size = 1; fog = 1; c = Tint; }\n"
         "float4 PS(float4 c : COLOR0) : COLOR { return c; }",
         kOwn2, colorOf(0.2f, 0.4f, 0.6f, 0.8f)},
        {"a depth output", "float4 Tint; float4 PS(out float d : DEPTH) : COLOR { d = 0.5; return Tint; }", kPs2,
         colorOf(0.2f, 0.4f, 0.6f, 0.8f)},
        {"a uniform matrix argument of a vertex entry",
         "float4x4 M; float4 Tint;\n"
         "float4 VS(float3 p : POSITION, uniform float4x4 m) : POSITION { return float4(p, 1) + m[3] * 0; }\n"
         "float4 PS() : COLOR { return Tint; }",
         "VertexShader = compile vs_2_0 VS(M); PixelShader = compile ps_2_0 PS();", colorOf(0.2f, 0.4f, 0.6f, 0.8f)},
        {"a world-view-projection transform",
         "float4x4 WorldViewProj : WORLDVIEWPROJECTION = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};\n"
         "float4 Tint; float4 VS(float3 p : POSITION) : POSITION { return mul(float4(p, 1), WorldViewProj); }\n"
         "float4 PS() : COLOR { return Tint; }",
         kOwn2, colorOf(0.2f, 0.4f, 0.6f, 0.8f)},
        {"profiles vs_1_1 and ps_1_1 to ps_1_4",
         "float4 Tint; float4 VS(float3 p : POSITION) : POSITION { return float4(p, 1); }\n"
         "float4 PS(uniform float k) : COLOR { return Tint * k; }",
         "VertexShader = compile vs_1_1 VS(); PixelShader = compile ps_1_1 PS(1); }\n"
         "pass { CullMode = None; ZEnable = false; VertexShader = compile vs_1_1 VS();\n"
         "    PixelShader = compile ps_1_4 PS(0.5);",
         colorOf(0.2f, 0.4f, 0.6f, 0.8f)},
        {"profiles vs_2_a, ps_2_a and ps_2_b",
         "float4 Tint; float4 VS(float3 p : POSITION) : POSITION { return float4(p, 1); }\n"
         "float4 PS() : COLOR { return Tint; }",
         "VertexShader = compile vs_2_a VS(); PixelShader = compile ps_2_a PS(); }\n"
         "pass { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_b PS();",
         colorOf(0.2f, 0.4f, 0.6f, 0.8f)},
    };
    // The struct-parameters row draws Tint.wzyx = (0.8, 0.6, 0.4, 0.2).
    check(forms, sizeof forms / sizeof forms[0]);
}

// Forms HLSL does not have are refused where they stand, saying why: an
// overloaded entry none of whose overloads takes the compile's arguments, a
// function declared inside another (the front end took it as the entry and
// ended the process).
TEST_F(HlslFormsPixelsTest, FormsHlslLacksAreRefusedWithTheirPlace) {
    // Each source must be refused; message is searched for as a substring of the error text, so
    // other text around it is allowed, and memory(2) places the error on the source's second line.
    struct Refusal {
        char const * source;
        char const * message;
    } const refusals[] = {
        {"float4 PS(uniform float a) : COLOR { return a; }\n"
         "float4 PS() : COLOR { return 0; }\n"
         "technique T { pass { PixelShader = compile ps_2_0 PS(1, 2); } }\n",
         "memory(2): error: no overload of 'PS' takes 2 uniform arguments"},
        {"float4 PS() : COLOR { float4 o = 0;\n"
         "    float4 PS(float4) { return 1; } return o; }\n"
         "technique T { pass { PixelShader = compile ps_2_0 PS(); } }\n",
         "memory(2): error: 'PS' is declared inside the function 'PS'"},
    };
    for (Refusal const & r : refusals) {
        std::string errors;
        // The compiler's error text lands in errors.
        ID3DXEffect * made = makeEffect(device, r.source, errors);
        EXPECT_EQ(made, nullptr);
        // A made effect is released so the next source still runs.
        if (made) made->Release();
        // The whole error text is printed when the message is missing.
        EXPECT_NE(errors.find(r.message), std::string::npos) << errors;
    }
}

}  // namespace
}  // namespace gltest
