// Implicit conversions HLSL makes and GLSL does not (float and int indices,
// float, int and bool arguments of uniform parameters, numbers as
// conditions), and run-time indices into uniform vectors: each effect is made
// and drawn on the OpenGL backend, and the test computes the colour itself.
#include "GlEffectFixture.h"

#include <d3dx9.h>

#include <cmath>
#include <functional>
#include <string>

namespace gltest {
namespace {

// Packs four channels into an A8R8G8B8 DWORD, each one clamped to [0, 1], scaled by 255 and
// rounded half away from zero: colorOf(1, 0.5f, 0.25f) gives 0xFF, lround(127.5) = 0x80 and
// lround(63.75) = 0x40, so 0xFFFF8040.
DWORD colorOf(float r, float g, float b, float a = 1) {
    auto byte = [](float v) { return static_cast<DWORD>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// A vertex shader that hands its colour to this pixel shader.
char const * const kColourPS = "float4 PS(float4 c : COLOR0) : COLOR { return c; }\n";
// The quad's vertices are at z = 0.5.
char const * const kOut = "struct VSOut { float4 p : POSITION; float4 c : COLOR0; };\n";

// One technique with one pass; culling and the depth test are off so the quad reaches the centre
// pixel whatever its winding or depth. `vs` and `ps` are entry calls with their arguments, such as
// "PS(On, Off)".
std::string technique(std::string const & vs, std::string const & ps) {
    return "technique T { pass { CullMode = None; ZEnable = false;\n    VertexShader = compile vs_2_0 " + vs +
           ";\n    PixelShader = compile ps_2_0 " + ps + "; } }\n";
}

// Hands on only the position, so pixel shaders paired with it take their colour from uniforms and
// arguments alone.
std::string passThroughVS() {
    return "float4 PassVS(float3 p : POSITION) : POSITION { return float4(p, 1); }\n";
}

class ShaderConversionsTest : public GlEffectTest {};

// Four distinct colours, so reading the wrong index shows as the wrong colour and not just a
// slightly different one.
D3DXVECTOR4 const kColours[4] = {{0.1f, 0.2f, 0.3f, 1}, {0.4f, 0.5f, 0.6f, 1}, {0.7f, 0.8f, 0.9f, 1},
                                 {0.9f, 0.1f, 0.5f, 1}};

// The expected centre colour for entry `i`; colourAt(2) is 0.7, 0.8, 0.9 rounded to 0xB3, 0xCC,
// 0xE6, giving 0xFFB3CCE6.
DWORD colourAt(int i) { return colorOf(kColours[i].x, kColours[i].y, kColours[i].z, kColours[i].w); }

TEST_F(ShaderConversionsTest, ConversionsHlslMakesDrawTheirValues) {
    struct Case {
        char const * name;
        std::string source;
        // Sets the effect's parameters before the draw; null for cases whose values all come from
        // literal arguments.
        std::function<void(ID3DXEffect *)> set;
        DWORD expected;
    };
    // Shared by most cases; the lambdas below capture it by reference, and it outlives the loop
    // that calls them.
    auto colours = [](ID3DXEffect * e) { EXPECT_EQ(e->SetVectorArray("Colours", kColours, 4), D3D_OK); };
    // The vertex input case reads the quad's z of 0.5, so i = 0.5 * 4 = 2 and the colour is
    // Colours[2].
    Case const cases[] = {
        {"an array indexed by a float vertex input",
         std::string("float4 Colours[4];\n") + kOut +
             "VSOut VS(float3 p : POSITION) { VSOut o; o.p = float4(p, 1); float i = p.z * 4;\n"
             "    o.c = Colours[i]; return o; }\n" +
             kColourPS + technique("VS()", "PS()"),
         colours, colourAt(2)},
        {"an array indexed by a float parameter times a number, in a pixel shader",
         "float4 Colours[4]; float Index;\n"
         "float4 PS() : COLOR { return Colours[Index * 3]; }\n" +
             passThroughVS() + technique("PassVS()", "PS()"),
         [&](ID3DXEffect * e) {
             // Index 1 times 3 gives Colours[3].
             colours(e);
             EXPECT_EQ(e->SetFloat("Index", 1), D3D_OK);
         },
         colourAt(3)},
        {"an array indexed by a uint made from a float",
         "float4 Colours[4]; float Index;\n"
         "float4 PS() : COLOR { uint u = Index; int k = 1; return Colours[u * k + 1]; }\n" +
             passThroughVS() + technique("PassVS()", "PS()"),
         [&](ID3DXEffect * e) {
             colours(e);
             // The float 2 becomes u = 2, then u * 1 + 1 = 3.
             EXPECT_EQ(e->SetFloat("Index", 2), D3D_OK);
         },
         colourAt(3)},
        {"a uniform bool argument as a condition, true",
         std::string("bool Flip; float4 Colours[4];\n") + kOut +
             "VSOut VS(float3 p : POSITION, uniform bool flip) { VSOut o; o.p = float4(p, 1);\n"
             "    if (flip) o.c = Colours[1]; else o.c = Colours[0]; return o; }\n" +
             kColourPS + technique("VS(Flip)", "PS()"),
         [&](ID3DXEffect * e) {
             colours(e);
             // The `uniform bool flip` argument is bound to Flip, so TRUE picks Colours[1] and
             // FALSE Colours[0].
             EXPECT_EQ(e->SetBool("Flip", TRUE), D3D_OK);
         },
         colourAt(1)},
        {"a uniform bool argument as a condition, false",
         std::string("bool Flip; float4 Colours[4];\n") + kOut +
             "VSOut VS(float3 p : POSITION, uniform bool flip) { VSOut o; o.p = float4(p, 1);\n"
             "    if (flip) o.c = Colours[1]; else o.c = Colours[0]; return o; }\n" +
             kColourPS + technique("VS(Flip)", "PS()"),
         [&](ID3DXEffect * e) {
             colours(e);
             EXPECT_EQ(e->SetBool("Flip", FALSE), D3D_OK);
         },
         colourAt(0)},
        {"uniform bool arguments in ?:, &&, || and !",
         "bool On; bool Off;\n"
         "float4 PS(uniform bool on, uniform bool off) : COLOR {\n"
         "    return float4(on ? 1 : 0, (on && off) ? 1 : 0.5, (on || off) ? 0.25 : 0, !off ? 1 : 0); }\n" +
             passThroughVS() + technique("PassVS()", "PS(On, Off)"),
         [](ID3DXEffect * e) {
             // on ? 1 : 0 gives 1, on && off gives 0.5, on || off gives 0.25 and !off gives 1, so
             // (1, 0.5, 0.25, 1).
             EXPECT_EQ(e->SetBool("On", TRUE), D3D_OK);
             EXPECT_EQ(e->SetBool("Off", FALSE), D3D_OK);
         },
         colorOf(1, 0.5f, 0.25f, 1)},
        {"a uniform bool2 argument, a component as a condition",
         "bool2 Flags;\n"
         "float4 PS(uniform bool2 f) : COLOR { return float4(f.x ? 1 : 0, f.y ? 1 : 0, 0, 1); }\n" +
             passThroughVS() + technique("PassVS()", "PS(Flags)"),
         [](ID3DXEffect * e) {
             // bool2 is set as two BOOLs through SetValue; x false and y true draw (0, 1, 0, 1).
             BOOL const flags[2] = {FALSE, TRUE};
             EXPECT_EQ(e->SetValue("Flags", flags, sizeof flags), D3D_OK);
         },
         colorOf(0, 1, 0, 1)},
        {"a uniform int argument as an index",
         "float4 Colours[4]; int Pick;\n"
         "float4 PS(uniform int k) : COLOR { return Colours[k]; }\n" + passThroughVS() +
             technique("PassVS()", "PS(Pick)"),
         [&](ID3DXEffect * e) {
             // The `uniform int k` argument bound to Pick indexes Colours directly: 2 gives
             // Colours[2].
             colours(e);
             EXPECT_EQ(e->SetInt("Pick", 2), D3D_OK);
         },
         colourAt(2)},
        {"a uniform uint argument as an index, from a float",
         "float4 Colours[4]; float Pick;\n"
         "float4 PS(uniform uint k) : COLOR { return Colours[k]; }\n" + passThroughVS() +
             technique("PassVS()", "PS(Pick)"),
         [&](ID3DXEffect * e) {
             colours(e);
             // The float 1 reaches the `uniform uint` argument as 1, giving Colours[1].
             EXPECT_EQ(e->SetFloat("Pick", 1), D3D_OK);
         },
         colourAt(1)},
        {"literals of other types as uniform arguments",
         "float4 PS(uniform float s, uniform bool b, uniform int i) : COLOR {\n"
         "    return float4(s * 0.5, b ? 0.75 : 0, i * 0.25, 1); }\n" +
             passThroughVS() + technique("PassVS()", "PS(true, 2, 1.5)"),
         nullptr, colorOf(0.5f, 0.75f, 0.25f, 1)},
        {"literals of the parameters' own types",
         "float4 PS(uniform float s, uniform bool b, uniform int i) : COLOR {\n"
         "    return float4(s * 0.5, b ? 0.75 : 0, i * 0.25, 1); }\n" +
             passThroughVS() + technique("PassVS()", "PS(1.0, true, 2)"),
         nullptr, colorOf(0.5f, 0.75f, 0.5f, 1)},
        {"numbers as conditions, in ?:, &&, || and !",
         "float A; float B; int N;\n"
         "float4 PS() : COLOR { float r = 0; if (N) r = 0.5;\n"
         "    return float4(r, (A && B) ? 1 : (A || B) ? 0.25 : 0, !B ? 1 : 0, A ? 1 : 0); }\n" +
             passThroughVS() + technique("PassVS()", "PS()"),
         [](ID3DXEffect * e) {
             // N = 3 is nonzero, so r = 0.5; A && B is false but A || B is true, giving 0.25; !B
             // and A are both true, giving 1 and 1.
             EXPECT_EQ(e->SetFloat("A", 0.5f), D3D_OK);
             EXPECT_EQ(e->SetFloat("B", 0), D3D_OK);
             EXPECT_EQ(e->SetInt("N", 3), D3D_OK);
         },
         colorOf(0.5f, 0.25f, 1, 1)},
    };
    // The literal cases have no setter. PS(true, 2, 1.5) gives s = 1, b true and i = 1, so the
    // colour is (0.5, 0.75, 0.25). PS(1.0, true, 2) gives i * 0.25 = 0.5 instead.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        std::string errors;
        ID3DXEffect * made = makeEffect(device, c.source, errors);
        EXPECT_NE(made, nullptr) << errors;
        // The failure is already recorded with the compiler's errors; the other cases still run.
        if (!made) continue;
        if (c.set) c.set(made);
        DWORD got = centreAfterDrawing(made);
        // Compares with the tolerance of 1 given to near, which allows for rounding in the drawn
        // colour; on failure both values are printed in hex.
        EXPECT_TRUE(near(got, c.expected, 1)) << std::hex << got << " expected " << c.expected;
        made->Release();
    }
}

// A component of a uniform vector, or a row or element of a uniform matrix,
// read with an index known only when the shader runs.
TEST_F(ShaderConversionsTest, UniformVectorsIndexedAtRunTimeDrawTheirComponents) {
    // Radius is a float2, so only 0.25 and 0.5 are read.
    D3DXVECTOR4 const radius(0.25f, 0.5f, 0, 0);
    D3DXMATRIX m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = static_cast<float>(4 * r + c + 1) / 20;
    // Expected colours at Which = 1. The loop case gives 0.25 * 1 * 0.5 + 0.5 * 2 * 0.5 = 0.625.
    // The float index gives Radius[1] = 0.5 and Radius[0] = 0.25. The two matrix cases give r = 3
    // and c = 1. The row case gives row 2 reversed by wzyx: 0.6, 0.55, 0.5 with alpha 0.45.
    struct Case {
        char const * name;
        std::string source;
        DWORD expected;
    } const cases[] = {
        {"a loop index, in a vertex shader",
         std::string("float2 Radius;\n") + kOut +
             "VSOut VS(float3 p : POSITION) { VSOut o; o.p = float4(p, 1); float s = 0;\n"
             "    [loop] for (int i = 0; i < 2; i++) s += Radius[i] * (i + 1) * 0.5;\n"
             "    o.c = float4(s, 0, 0, 1); return o; }\n" +
             kColourPS + technique("VS()", "PS()"),
         colorOf(0.125f + 0.5f, 0, 0, 1)},
        {"a float parameter as the index, in a vertex shader",
         std::string("float2 Radius; float Which;\n") + kOut +
             "VSOut VS(float3 p : POSITION) { VSOut o; o.p = float4(p, 1);\n"
             "    o.c = float4(Radius[Which], Radius[1 - Which], 0, 1); return o; }\n" +
             kColourPS + technique("VS()", "PS()"),
         colorOf(0.5f, 0.25f, 0, 1)},
        {"an element of a row_major matrix by two run-time indices",
         "row_major float4x4 M; float Which;\n"
         "float4 PS() : COLOR { int r = Which * 3; int c = Which; return float4(M[r][c], M[c][r], 0, 1); }\n" +
             passThroughVS() + technique("PassVS()", "PS()"),
         colorOf(m.m[3][1], m.m[1][3], 0, 1)},
        {"an element of a matrix, column_major as by default, by two run-time indices",
         "float4x4 M; float Which;\n"
         "float4 PS() : COLOR { int r = Which * 3; int c = Which; return float4(M[r][c], M[c][r], 0, 1); }\n" +
             passThroughVS() + technique("PassVS()", "PS()"),
         colorOf(m.m[3][1], m.m[1][3], 0, 1)},
        {"a row of a matrix by a run-time index, in a vertex shader",
         std::string("float4x4 M; float Which;\n") + kOut +
             "VSOut VS(float3 p : POSITION) { VSOut o; o.p = float4(p, 1); o.c = M[Which * 2].wzyx; return o; }\n" +
             kColourPS + technique("VS()", "PS()"),
         colorOf(m.m[2][3], m.m[2][2], m.m[2][1], m.m[2][0])},
    };
    // Both matrix packings expect the same colours, because SetMatrix fills M from m row by row,
    // so M[r][c] reads m.m[r][c] either way.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        std::string errors;
        ID3DXEffect * made = makeEffect(device, c.source, errors);
        EXPECT_NE(made, nullptr) << errors;
        if (!made) continue;
        // Every case gets the same three parameters, though each source declares only some of
        // them; that is why the results of these setters go unchecked.
        made->SetVector("Radius", &radius);
        made->SetFloat("Which", 1);
        made->SetMatrix("M", &m);
        DWORD got = centreAfterDrawing(made);
        EXPECT_TRUE(near(got, c.expected, 1)) << std::hex << got << " expected " << c.expected;
        // Each effect is released before the next case makes its own.
        made->Release();
    }
}

}  // namespace
}  // namespace gltest
