// HLSL's arithmetic where GLSL's differs: `*` on two matrices, `%` and fmod
// on floats. Each effect is made and drawn on the OpenGL backend, and the
// test computes the colour itself.
#include "GlEffectFixture.h"

#include <d3dx9.h>

#include <cmath>
#include <string>

namespace gltest {
namespace {

// Clamps each channel to 0..1, scales it by 255 and rounds to the nearest byte, then packs the
// bytes as ARGB, the order pixel() is compared in; 0.5 gives lround(127.5) = 128 and a negative
// value gives 0.
DWORD colorOf(float r, float g, float b, float a = 1) {
    auto byte = [](float v) { return static_cast<DWORD>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// The body must define a `PS` returning COLOR and must not itself define `PassVS` or a technique
// `T`; the appended vertex shader passes the position through unchanged, so each case needs only
// its pixel shader.
std::string pixelShaderEffect(std::string const & body) {
    return body +
           "float4 PassVS(float3 p : POSITION) : POSITION { return float4(p, 1); }\n"
           "technique T { pass { CullMode = None; ZEnable = false;\n"
           "    VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 PS(); } }\n";
}

class ShaderArithmeticTest : public GlEffectTest {};

// Each case builds its own effect from X and Y and expects, for the first, rows (0.2, 0.4), (0.6,
// 0.8) times (0.5, 1), (0.25, 0.75) component by component, that is colorOf(0.1, 0.4, 0.15, 0.6).
TEST_F(ShaderArithmeticTest, OperatorsComputeWhatHlslDefines) {
    // Two matrices' rows, as parameters so that nothing folds.
    D3DXVECTOR4 const x(0.2f, 0.4f, 0.6f, 0.8f), y(0.5f, 1, 0.25f, 0.75f);
    // HLSL's remainder keeps the dividend's sign: x - y * trunc(x / y).
    auto remainder = [](float a, float b) { return a - b * std::trunc(a / b); };
    // `name` labels failures through SCOPED_TRACE, `body` is the HLSL handed to pixelShaderEffect,
    // and `expected` is the colour worked out on the CPU with the same inputs.
    struct Case {
        char const * name;
        char const * body;
        DWORD expected;
    } const cases[] = {
        {"matrix * matrix is component by component",
         "float4 X; float4 Y;\n"
         "float4 PS() : COLOR { float2x2 a = float2x2(X.xy, X.zw), b = float2x2(Y.xy, Y.zw);\n"
         "    float2x2 c = a * b; return float4(c[0], c[1]); }\n",
         colorOf(x.x * y.x, x.y * y.y, x.z * y.z, x.w * y.w)},
        {"matrix *= matrix is component by component",
         "float4 X; float4 Y;\n"
         "float4 PS() : COLOR { float2x2 c = float2x2(X.xy, X.zw);\n"
         "    c *= float2x2(Y.xy, Y.zw); return float4(c[0], c[1]); }\n",
         colorOf(x.x * y.x, x.y * y.y, x.z * y.z, x.w * y.w)},
        {"a chain of matrix * beside mul, of uniform 3x3 matrices",
         "float4 X; float4 Y;\n"
         "float4 PS() : COLOR { float3x3 a = float3x3(X.xyz, X.yzw, X.zwx), b = float3x3(Y.xyz, Y.yzw, Y.zwx);\n"
         "    float3x3 c = a * b * 2; float3x3 m = mul(a, b);\n"
         "    return float4(c[0][0], c[2][1], m[1][0] * 0.5, c[1][2]); }\n",
         colorOf(x.x * y.x * 2, x.w * y.w * 2, (x.y * y.x + x.z * y.y + x.w * y.z) * 0.5f, x.w * y.w * 2)},
        {"mul of two matrices stays the product",
         "float4 X; float4 Y;\n"
         "float4 PS() : COLOR { float2x2 a = float2x2(X.xy, X.zw), b = float2x2(Y.xy, Y.zw);\n"
         "    float2x2 m = mul(a, b); return float4(m[0], m[1]) * 0.5; }\n",
         colorOf((x.x * y.x + x.y * y.z) * 0.5f, (x.x * y.y + x.y * y.w) * 0.5f, (x.z * y.x + x.w * y.z) * 0.5f,
                 (x.z * y.y + x.w * y.w) * 0.5f)},
        {"% and fmod on floats keep the dividend's sign",
         "float4 X; float4 Y;\n"
         "float4 PS() : COLOR { float a = X.x * 6.25, b = -a;\n"
         "    return float4(a % Y.x, 0.5 + b % Y.x, 0.5 + fmod(b, Y.x), fmod(a, -Y.x)); }\n",
         colorOf(remainder(1.25f, 0.5f), 0.5f + remainder(-1.25f, 0.5f), 0.5f + remainder(-1.25f, 0.5f),
                 remainder(1.25f, -0.5f))},
        {"% of float literals, as the compiler folds them",
         "float4 X; float4 Y; float4 PS() : COLOR { float k = 1.25 % 0.5; return float4(k, 0.5 + -1.25 % 0.5, (1.25f % -0.5) + 0.5 * 1,\n"
         "    1.0 % 0.375 + 0 % 1.5); }\n",
         colorOf(remainder(1.25f, 0.5f), 0.5f + remainder(-1.25f, 0.5f), remainder(1.25f, -0.5f) + 0.5f,
                 remainder(1.0f, 0.375f))},
        {"% on float vectors",
         "float4 X; float4 Y;\n"
         "float4 PS() : COLOR { float2 r = float2(1.25, -0.75) * X.y * 2.5 % Y.xx; return float4(r.x, 0.5 + r.y, 0, 1); }\n",
         colorOf(remainder(1.25f, 0.5f), 0.5f + remainder(-0.75f, 0.5f), 0, 1)},
    };
    // EXPECT rather than ASSERT and `continue` on a null effect let every remaining case still run
    // and report when one fails to compile.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        std::string errors;
        // On failure `errors` is streamed into the message, so a compile error shows beside the
        // case's name.
        ID3DXEffect * made = makeEffect(device, pixelShaderEffect(c.body), errors);
        EXPECT_NE(made, nullptr) << errors;
        if (!made) continue;
        EXPECT_EQ(made->SetVector("X", &x), D3D_OK);
        EXPECT_EQ(made->SetVector("Y", &y), D3D_OK);
        // The centre pixel is compared with a tolerance of 1 passed to near; the fmod case, for
        // one, gives a = 0.2 * 6.25 = 1.25 and 1.25 % 0.5 = 1.25 - 0.5 * trunc(2.5) = 0.25.
        DWORD got = centreAfterDrawing(made);
        EXPECT_TRUE(near(got, c.expected, 1)) << std::hex << got << " expected " << c.expected;
        made->Release();
    }
}

// Logical operators and any/all on bools, numbers and vectors of them: HLSL
// takes each component as true when it is not zero, works component by
// component on vectors, and stores true as 1.
TEST_F(ShaderArithmeticTest, LogicalOperatorsComputeWhatHlslDefines) {
    // Zeros sit in different components of X and Y so that && and || differ by component: X && Y
    // is (0, 0, 1, 0), X || Y is (1, 0, 1, 1) and !X is (0, 1, 0, 1).
    D3DXVECTOR4 const x(0.5f, 0, 0.25f, 0), y(0, 0, 1, 0.75f);
    // Same shape as the arithmetic cases; the first gives 0.5 && 1 = 1, 0.5 && 0 = 0, 0 || 0.75 =
    // 1 and !0 * 0.5 = 0.5, hence colorOf(1, 0, 1, 0.5).
    struct Case {
        char const * name;
        char const * body;
        DWORD expected;
    } const cases[] = {
        {"&&, || and ! on floats, stored in floats",
         "float4 X; float4 Y;\n"
         "float4 PS() : COLOR { float a = X.x && Y.z, b = X.x && Y.x, c = X.y || Y.w; float d = !X.y;\n"
         "    return float4(a, b, c, d * 0.5); }\n",
         colorOf(1, 0, 1, 0.5f)},
        {"&&, || and ! on float vectors, component by component",
         "float4 X; float4 Y;\n"
         "float4 PS() : COLOR { float4 a = X && Y, o = X || Y, n = !X;\n"
         "    return float4(a.z, o.y + o.w * 0.5, n.y * 0.25 + n.x, a.x + a.w); }\n",
         colorOf(1, 0.5f, 0.25f, 0)},
        {"&&, || and ! on bool vectors",
         "float4 X; float4 Y;\n"
         "float4 PS() : COLOR { bool4 p = X, q = Y; bool4 a = p && q, o = p || q, n = !p;\n"
         "    return float4(a) * float4(0, 0, 1, 0) + float4(o) * float4(0.25, 0, 0, 0.5) +\n"
         "           float4(n) * float4(0, 0.5, 0, 0.25); }\n",
         colorOf(0.25f, 0.5f, 1, 0.75f)},
        {"any and all on floats and bools, stored in floats",
         "float4 X; float4 Y;\n"
         "float4 PS() : COLOR { bool2 b = X.xy; float a = any(X), l = all(X), m = all(X.xz), c = any(b);\n"
         "    return float4(a, l, m * 0.5, c * 0.25 + all(b)); }\n",
         colorOf(1, 0, 0.5f, 0.25f)},
        {"any and all as conditions, on numbers and bools",
         "float4 X; float4 Y;\n"
         "float4 PS() : COLOR { bool4 b = Y;\n"
         "    return float4(any(X.yw) ? 1 : 0.5, all(Y.zw) ? 1 : 0, any(b) ? 0.25 : 0, all(b) ? 1 : 0); }\n",
         colorOf(0.5f, 1, 0.25f, 0)},
        {"bool uniforms, scalar and vector, in && || ! any all",
         "float4 X; float4 Y; bool On; bool Off; bool4 Flags;\n"
         "float4 PS() : COLOR { float4 f = Flags && X; float a = On && !Off, b = any(Flags), c = all(Flags);\n"
         "    float d = (On || Off) && Flags.y;\n"
         "    return float4(a, b * 0.5 + c, f.x * 0.25 + f.z * 0.5, d + (Flags || X).w * 0.5); }\n",
         colorOf(1, 0.5f, 0.75f, 0)},
        {"comparisons of vectors combined, returned as the colour",
         "float4 X; float4 Y;\n"
         "float4 PS() : COLOR { return ((X > Y) || (X == 0.25)) && !(Y > 0.9); }\n",
         colorOf(1, 0, 0, 0)},
        {"static bools and bool constants",
         "float4 X; float4 Y; static const bool T = true; static bool F = false; static const bool2 P = {true, false};\n"
         "float4 PS() : COLOR { float2 p = P && X.xx; return float4(T && !F, p.x * 0.5 + p.y, any(P) * 0.25, all(P)); }\n",
         colorOf(1, 0.5f, 0.25f, 0)},
        {"int vectors in && || ! any all",
         "float4 X; float4 Y;\n"
         "float4 PS() : COLOR { int4 i = X * 4, j = Y * 4; int4 a = i && j, o = i || j, n = !i;\n"
         "    return float4(a.z, o.x * 0.5 + o.y, n.w * 0.25, any(i) && !all(j)); }\n",
         colorOf(1, 0.5f, 0.25f, 1)},
        {"a bool vector condition selects component by component",
         "float4 X; float4 Y;\n"
         "float4 PS() : COLOR { bool4 b = X; return b ? Y + 0.25 : float4(0.5, 0.5, 0.5, 0.75); }\n",
         colorOf(0.25f, 0.5f, 1, 0.75f)},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        std::string errors;
        ID3DXEffect * made = makeEffect(device, pixelShaderEffect(c.body), errors);
        EXPECT_NE(made, nullptr) << errors;
        if (!made) continue;
        EXPECT_EQ(made->SetVector("X", &x), D3D_OK);
        EXPECT_EQ(made->SetVector("Y", &y), D3D_OK);
        // Set on every effect, though only one case declares On, Off and Flags; their results are
        // not checked, so the cases lacking those parameters do not fail. With Flags (T, F, T, F),
        // Flags && X is (1, 0, 1, 0), giving 0.25 + 0.5 = 0.75 in blue.
        BOOL const flags[4] = {TRUE, FALSE, TRUE, FALSE};
        made->SetBool("On", TRUE);
        made->SetBool("Off", FALSE);
        made->SetValue("Flags", flags, sizeof flags);
        DWORD got = centreAfterDrawing(made);
        EXPECT_TRUE(near(got, c.expected, 1)) << std::hex << got << " expected " << c.expected;
        made->Release();
    }
}

// A device with shader model 3 caps, for ps_3_0's inputs.
class ShaderModel3Test : public GlEffectTest {
protected:
    // When the base SetUp skipped or failed fatally there is no usable device to remake, so the
    // remake is only reached after a clean base setup.
    void SetUp() override {
        GlEffectTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        remakeWithShaderModel3();
        if (HasFatalFailure()) return;
    }

    // Draws pass 0 of `drawing` over triangles of clip-space positions.
    void drawTriangles(ID3DXEffect * drawing, float const (*vertices)[3], UINT triangles) {
        // The declaration is kept on the fixture and made on first use only; it holds just a
        // float3 POSITION, matching what PassVS and the model 3 vertex shaders read.
        if (!declaration) {
            D3DVERTEXELEMENT9 const elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                                  D3DDECL_END()};
            EXPECT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        }
        // Clearing to opaque black before each draw means any pixel a triangle does not cover
        // reads 0xFF000000.
        clear(0xFF000000);
        UINT passes = 0;
        EXPECT_EQ(drawing->Begin(&passes, 0), D3D_OK);
        EXPECT_EQ(drawing->BeginPass(0), D3D_OK);
        EXPECT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
        // The stride is one vertex of three floats, 12 bytes, so `vertices` must hold 3 *
        // `triangles` rows for a triangle list.
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangles, vertices, sizeof(vertices[0])), D3D_OK);
        EXPECT_EQ(drawing->EndPass(), D3D_OK);
        EXPECT_EQ(drawing->End(), D3D_OK);
    }
};

// Like pixelShaderEffect but compiled for shader model 3 on both stages, as Direct3D 9 pairs a
// ps_3_0 pixel shader only with a vs_3_0 vertex shader.
std::string model3Effect(std::string const & body) {
    return body +
           "float4 PassVS(float3 p : POSITION) : POSITION { return float4(p, 1); }\n"
           "technique T { pass { CullMode = None; ZEnable = false;\n"
           "    VertexShader = compile vs_3_0 PassVS(); PixelShader = compile ps_3_0 PS(); } }\n";
}

// VPOS is the pixel's position, whole numbers from the top-left pixel's (0, 0).
TEST_F(ShaderModel3Test, VposIsThePixelsPosition) {
    // Dividing by 64 maps the pixel positions to colours, and frac(p.x) stays 0 only while VPOS
    // holds whole numbers; pixel (40, 9) should give colorOf(0.625, 0.140625, 0, 1), which is
    // 0xFF9F2400.
    create(model3Effect("float4 PS(float2 p : VPOS) : COLOR { return float4(p / 64, frac(p.x), 1); }\n"));
    // The returned centre is not needed; the call only draws the effect so that pixel() can read
    // chosen points afterwards.
    centreAfterDrawing(effect);
    // Not the first row: the quad's edge lies on its centres.
    for (UINT x : {0u, 5u, 40u, 63u})
        for (UINT y : {1u, 9u, 63u}) {
            // Each failure names the x and y it was read at.
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            DWORD got = pixel(x, y);
            EXPECT_TRUE(near(got, colorOf(x / 64.0f, y / 64.0f, 0, 1), 1)) << std::hex << got;
        }
}

// VFACE is positive on a face the device takes as the front (clockwise on
// the target, as Direct3D winds them) and negative on the back.
TEST_F(ShaderModel3Test, VfaceTellsTheFrontFromTheBack) {
    // Green marks a front face and red a back one, so a single pixel tells which side the device
    // took.
    create(model3Effect("float4 PS(float f : VFACE) : COLOR { return f > 0 ? float4(0, 1, 0, 1) : float4(1, 0, 0, 1); }\n"));
    // The left triangle clockwise on the target, the right one counter-clockwise.
    float const triangles[6][3] = {{-1, 1, 0.5f}, {0, 1, 0.5f}, {-1, -1, 0.5f},
                                   {0, 1, 0.5f},  {1, -1, 0.5f}, {1, 1, 0.5f}};
    // The left triangle runs top-left, top-middle, bottom-left, clockwise once y points down on
    // the target, so (8, 8) should be green; the right triangle winds the other way, so (56, 8)
    // should be red.
    drawTriangles(effect, triangles, 2);
    EXPECT_EQ(pixel(8, 8), 0xFF00FF00u);
    EXPECT_EQ(pixel(56, 8), 0xFFFF0000u);
}

// A vs_3_0 and ps_3_0 pair: outputs reach the inputs of the same semantics,
// whatever their order, widths and the outputs the pixel shader leaves.
TEST_F(ShaderModel3Test, VaryingsOfAModel3PairMatchBySemantic) {
    // Here `source` holds both shaders, since each case needs its own vertex outputs, and the
    // technique is appended at the make step rather than through model3Effect.
    struct Case {
        char const * name;
        char const * source;
        DWORD expected;
    } const cases[] = {
        {"a colour",
         "struct VSOut { float4 p : POSITION; float4 c : COLOR0; };\n"
         "VSOut VS(float3 p : POSITION) { VSOut o; o.p = float4(p, 1); o.c = float4(0.2, 0.4, 0.6, 0.8); return o; }\n"
         "float4 PS(float4 c : COLOR0) : COLOR { return c; }\n",
         colorOf(0.2f, 0.4f, 0.6f, 0.8f)},
        {"outputs in another order than the inputs, of other widths, some unread",
         "struct VSOut { float4 p : POSITION; float t3 : TEXCOORD3; float4 c : COLOR0; float2 t1 : TEXCOORD1;\n"
         "    float3 n : NORMAL; };\n"
         "VSOut VS(float3 p : POSITION) { VSOut o; o.p = float4(p, 1); o.t3 = 0.25; o.c = 0.5; o.t1 = float2(0.75, 1);\n"
         "    o.n = 1; return o; }\n"
         "struct PSIn { float2 t1 : TEXCOORD1; float t3 : TEXCOORD3; };\n"
         "float4 PS(PSIn i) : COLOR { return float4(i.t1, i.t3, 1); }\n",
         colorOf(0.75f, 1, 0.25f, 1)},
        {"the position read by the pixel shader too",
         "struct VSOut { float4 p : POSITION; float4 q : TEXCOORD0; };\n"
         "VSOut VS(float3 p : POSITION) { VSOut o; o.p = float4(p, 1); o.q = float4(p, 1) * 0.5 + 0.5; return o; }\n"
         "float4 PS(float4 q : TEXCOORD0) : COLOR { return float4(q.xy, q.z, 1); }\n",
         colorOf(0.5f, 0.5f, 0.75f, 1)},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        std::string errors;
        // The technique text compiles VS and PS from the case itself at vs_3_0 and ps_3_0, so the
        // varyings are matched between two model 3 shaders.
        ID3DXEffect * made = makeEffect(device,
                                        std::string(c.source) +
                                            "technique T { pass { CullMode = None; ZEnable = false;\n"
                                            "    VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); } }\n",
                                        errors);
        EXPECT_NE(made, nullptr) << errors;
        if (!made) continue;
        // In the second case the pixel shader reads only TEXCOORD1 and TEXCOORD3, giving (0.75, 1,
        // 0.25, 1) while COLOR0 and NORMAL go unread.
        DWORD got = centreAfterDrawing(made);
        EXPECT_TRUE(near(got, c.expected, 1)) << std::hex << got << " expected " << c.expected;
        made->Release();
    }
}

// A vs_3_0 vertex shader reads a texture with tex2Dlod: the vertex
// samplers' textures are bound as well as the 16 pixel ones.
TEST_F(ShaderModel3Test, VertexShadersReadTextures) {
    // tex2Dlod gives the level of detail outright, level 0 here, because a vertex shader has no
    // screen derivatives for tex2D to pick a level from.
    create("texture Tex; sampler2D S = sampler_state { Texture = <Tex>; MinFilter = Point; MagFilter = Point; };\n"
           "struct VSOut { float4 p : POSITION; float4 c : COLOR0; };\n"
           "VSOut VS(float3 p : POSITION) { VSOut o; o.p = float4(p, 1);\n"
           "    o.c = tex2Dlod(S, float4(0.5, 0.5, 0, 0)); return o; }\n"
           "float4 PS(float4 c : COLOR0) : COLOR { return c; }\n"
           "technique T { pass { CullMode = None; ZEnable = false;\n"
           "    VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); } }\n");
    // Every vertex samples the texture's centre, so the whole quad, and its centre pixel, should
    // take the texture's colour.
    ASSERT_EQ(effect->SetTexture("Tex", solid(0xFF336699)), D3D_OK);
    DWORD got = centreAfterDrawing(effect);
    // The colour is sampled in the vertex shader and interpolated unchanged, so it must arrive
    // within 1 per channel of the texture's.
    EXPECT_TRUE(near(got, 0xFF336699, 1)) << std::hex << got;
}

}  // namespace
}  // namespace gltest
