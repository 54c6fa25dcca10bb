// HLSL forms real effects use, made and drawn on the OpenGL backend: each
// pixel shader computes a colour from parameters the test sets, and the
// test computes the same colour itself.
#include "GlEffectFixture.h"

#include <d3dx9.h>

#include <cmath>
#include <functional>
#include <string>

namespace gltest {
namespace {

// Each case supplies only a body holding PS and the pixel-shader state; create wraps it in a
// shared vertex shader and a one-pass technique, and draw reads back the result for comparison
// with colorOf.
class EffectHlslPixelsTest : public GlEffectTest {
protected:
    // Makes `body` with a pass-through vertex shader and `pass`, or fails
    // with the effect's errors.
    ID3DXEffect * create(std::string const & body, std::string const & pass) {
        // Failure text from makeEffect lands here and is streamed into the expectation below, so a
        // refused body shows the compiler's reason.
        std::string errors;
        // The source is the body, then PassVS, then technique T whose single pass turns off
        // culling and depth testing and ends with the caller's `pass` text, so `pass` must be
        // pass-state assignments such as the PixelShader line.
        ID3DXEffect * made = makeEffect(device,
                                        body +
                                            "\nfloat4 PassVS(float3 p : POSITION) : POSITION { return float4(p, 1); }\n"
                                            "technique T { pass { CullMode = None; ZEnable = false;\n"
                                            "    VertexShader = compile vs_2_0 PassVS(); " +
                                            pass + " } }\n",
                                        errors);
        // EXPECT rather than ASSERT: a refused case is reported and null comes back, and the
        // callers skip to their next case.
        EXPECT_NE(made, nullptr) << errors;
        return made;
    }

    // Forwards to the fixture's centreAfterDrawing; the DWORD it returns is compared with colorOf
    // values packed the same way.
    DWORD draw(ID3DXEffect * drawing) { return centreAfterDrawing(drawing); }
};

// Packs floats into an A8R8G8B8 DWORD: each channel is clamped to [0, 1], scaled by 255 and
// rounded. For (0.2, 0.4, 0.6, 0.8) the bytes are 51, 102, 153 and 204, giving 0xCC336699; any
// negative input packs as 0.
DWORD colorOf(float r, float g, float b, float a = 1) {
    auto byte = [](float v) { return static_cast<DWORD>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// A matrix whose element (r, c) is (4r + c + 1) / 20, negated when `negative`.
D3DXMATRIX numbered(bool negative) {
    // For (3, 2) the element is (12 + 2 + 1) / 20 = 0.75. Magnitudes run from 0.05 to 0.8, all
    // inside one colour byte's range.
    D3DXMATRIX m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = (negative ? -1.0f : 1.0f) * static_cast<float>(4 * r + c + 1) / 20;
    return m;
}

// Matrix swizzles of several elements read as values: negated, scaled,
// subtracted from, of parameters and of locals, in either majority.
TEST_F(EffectHlslPixelsTest, MatrixSwizzlesReadAsValuesDrawTheirElements) {
    // Every element is negative, so a drawn value is right only when the shader's negation
    // happened; a missing negation clamps the channel to 0.
    D3DXMATRIX const m = numbered(true);
    // e(r, c) is the positive value the negated swizzle must yield, e.g. e(3, 0) = 13 / 20 = 0.65.
    auto e = [&](int r, int c) { return -m.m[r][c]; };
    // One row per HLSL form: a label for SCOPED_TRACE, the body, and the packed colour expected at
    // the centre.
    struct Case {
        char const * name;
        char const * body;
        DWORD expected;
    } const cases[] = {
        {"negated row", "float4x4 M; float4 PS() : COLOR { return float4(-M._m30_m31_m32, 1); }",
         colorOf(e(3, 0), e(3, 1), e(3, 2))},
        {"one-based, times -1", "float4x4 M; float4 PS() : COLOR { return float4(M._11_12_13 * -1, 1); }",
         colorOf(e(0, 0), e(0, 1), e(0, 2))},
        {"subtracted from 0", "float4x4 M; float4 PS() : COLOR { return float4(0 - M._m30_m31, 0, 1); }",
         colorOf(e(3, 0), e(3, 1), 0)},
        {"a column, row_major",
         "row_major float4x4 M; float4 PS() : COLOR { return float4(-M._m02_m12_m22_m32); }",
         colorOf(e(0, 2), e(1, 2), e(2, 2), e(3, 2))},
        {"a diagonal of a local",
         "float4x4 M; float4 PS() : COLOR { float4x4 l = M; return float4(-l._m00_m11_m22, 1); }",
         colorOf(e(0, 0), e(1, 1), e(2, 2))},
        {"kept in a local, then negated",
         "float4x4 M; float4 PS() : COLOR { float3 v = M._m30_m31_m32; return float4(-v.zyx, 1); }",
         colorOf(e(3, 2), e(3, 1), e(3, 0))},
        {"of an indexed array element, swizzled again",
         "float4x4 Ms[2]; float4x4 M; float4 PS() : COLOR { return float4((-M._m10_m21).yx, -Ms[1]._41, 1); }",
         colorOf(e(2, 1), e(1, 0), e(3, 0))},
    };
    // For the last case, (-M._m10_m21).yx gives (e(2, 1), e(1, 0)) = (0.5, 0.25), and -Ms[1]._41
    // reads one-based row 4, column 1, which is e(3, 0) = 0.65.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        ID3DXEffect * effect = create(c.body, "PixelShader = compile ps_2_0 PS();");
        // create has already recorded the failure.
        if (!effect) continue;
        EXPECT_EQ(effect->SetMatrix("M", &m), D3D_OK);
        // Only the last case declares Ms; both elements hold m, and the setter's result is ignored
        // because the other bodies lack the name.
        D3DXMATRIX both[2] = {m, m};
        effect->SetMatrixArray("Ms", both, 2);
        DWORD got = draw(effect);
        // A difference of 1 is allowed, covering rounding between the shader's float and the
        // stored byte.
        EXPECT_TRUE(near(got, c.expected, 1)) << std::hex << got << " expected " << c.expected;
        effect->Release();
    }
}

// HLSL forms the front end does not take as written, each drawn right.
TEST_F(EffectHlslPixelsTest, FormsRealEffectsUseDrawTheirValues) {
    // Tint feeds most cases. In the first, lowest(0.2, 0.4, 0.6) = 0.2 > 0, so K = (0.1, 0.2, 0.3)
    // and L = 0.1 + 0.1 = 0.2; in the one-dimension locals case r._m02 - c._31 + g._12 = 0.6 - 0.2
    // + 0.2 = 0.6.
    D3DXVECTOR4 const tint(0.2f, 0.4f, 0.6f, 0.8f);
    struct Case {
        char const * name;
        char const * body;
        char const * pass;
        DWORD expected;
    } const cases[] = {
        {"a static initialised by calls",
         "float4 Tint; float lowest(float3 v) { return min(v.x, min(v.y, v.z)); }\n"
         "float3 spread(float3 v) { float3 o = v; if (lowest(v) > 0) { o = v * 0.5; } return o; }\n"
         "static float3 K = spread(Tint.rgb); static float L = K.x + 0.1;\n"
         "float4 PS(uniform float3 k) : COLOR { return float4(k, L); }",
         "PixelShader = compile ps_2_0 PS(K);", colorOf(0.1f, 0.2f, 0.3f, 0.2f)},
        {"matrices with a dimension of 1",
         "float4 Tint; float4 PS() : COLOR {\n"
         "    float1x3 r = { Tint.x, Tint.y, Tint.z }; float3x1 c = { Tint.z, Tint.y, Tint.x };\n"
         "    half1x1 s = Tint.w; matrix<float, 1, 2> g = { Tint.w, Tint.x };\n"
         "    return float4(r._12, c._m00, r._m02 - c._31 + g._12, s._11); }",
         "PixelShader = compile ps_2_0 PS();", colorOf(0.4f, 0.6f, 0.6f, 0.8f)},
        {"parameters with a dimension of 1",
         "float1x3 Row; float3x1 Column; float1x1 One; static float1x2 Pair = { 0.5, 0.25 };\n"
         "float4 PS() : COLOR { return float4(Row._13, Column._21 + Pair._12, One._11, Pair._m00); }",
         "PixelShader = compile ps_2_0 PS();", colorOf(0.3f, 0.45f, 0.7f, 0.5f)},
        {"a parameter assigned, the shader's own copy",
         "float4 Tint; void brighten() { Tint.g += 0.5; Tint *= 1; }\n"
         "float4 PS() : COLOR { brighten(); Tint.r = 1; return Tint; }",
         "PixelShader = compile ps_2_0 PS();", colorOf(1, 0.9f, 0.6f, 0.8f)},
        {"a uniform array as a compile argument, and to a function",
         "float2 Pairs[2]; float first(float2 p[2]) { return p[0].y; }\n"
         "float4 PS(uniform float2 p[2], uniform float a) : COLOR { return float4(p[1], first(Pairs), a); }",
         "PixelShader = compile ps_2_0 PS(Pairs, 0.5);", colorOf(0.6f, 0.8f, 0.4f, 0.5f)},
        {"flat lists of scalars for arrays of vectors and matrices",
         "const float4 V[2] < string UIName = \"table\"; > = { 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8 };\n"
         "static const float2x2 W[2] = { 1, 0, 0, 1, 0.25, 0.5, 0.75, 1 };\n"
         "float4 PS() : COLOR { float4 l[2] = { 1, 0, 0, 1, 0, 1, 0, 1 };\n"
         "    return V[1] * l[1] + float4(W[1][1], W[1][0]) * 0; }",
         "PixelShader = compile ps_2_0 PS();", colorOf(0, 0.6f, 0, 0.8f)},
        {"a vector cast to an array",
         "float4 Tint; float4 PS() : COLOR { float a[4] = (float[4])Tint.wzyx; int n[2] = (int[2])(Tint.xy * 10);\n"
         "    return float4(a[0], a[3], n[1] / 10.0, n[0] / 10.0); }",
         "PixelShader = compile ps_2_0 PS();", colorOf(0.8f, 0.2f, 0.4f, 0.2f)},
        {"names later models reserve",
         "float4 Tint; float line; float first(float sample, float linear) { return sample; }\n"
         "float4 PS() : COLOR { float point = Tint.x; float3 linear = Tint.yzw;\n"
         "    return float4(first(point, 0), linear.x, line, linear.z); }",
         "PixelShader = compile ps_2_0 PS();", colorOf(0.2f, 0.4f, 0.35f, 0.8f)},
        {"a constructor assigned to",
         "float4 Tint; float4 PS() : COLOR { float2 a, b; float c; float3 d; float4(a, b) = Tint;\n"
         "    float4(c, d) = Tint.wzyx; return float4(b.y, a.x, d.z, c); }",
         "PixelShader = compile ps_2_0 PS();", colorOf(0.8f, 0.2f, 0.2f, 0.8f)},
        {"unnamed parameters",
         "float4 Tint; float4 PS(float2 : TEXCOORD0, uniform float a, float4 : TEXCOORD1) : COLOR { return Tint * a; }",
         "PixelShader = compile ps_2_0 PS(0.5);", colorOf(0.1f, 0.2f, 0.3f, 0.4f)},
        {"functions and statics the entry never reaches",
         "float4 Tint; float3 never() { return undeclaredThing; } float3 f() { return f(); }\n"
         "static float3 d = -f(); float1x3 odd(float3x3 a, float1x3 b) { return mul(a, b); }\n"
         "float4 PS() : COLOR { return Tint; }",
         "PixelShader = compile ps_2_0 PS();", colorOf(0.2f, 0.4f, 0.6f, 0.8f)},
    };
    // Every case gets every parameter below; the names a body does not declare make those setters
    // fail, which is why their results go unchecked.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        ID3DXEffect * effect = create(c.body, c.pass);
        if (!effect) continue;
        effect->SetVector("Tint", &tint);
        // Pairs is float2[2], so the vectors' z and w are zero. The array case reads p[1] = (0.6,
        // 0.8) and first(Pairs) = Pairs[0].y = 0.4.
        D3DXVECTOR4 const pairs[2] = {{0.2f, 0.4f, 0, 0}, {0.6f, 0.8f, 0, 0}};
        effect->SetVectorArray("Pairs", pairs, 2);
        // Read by the case whose global is named line, drawn in its blue channel.
        effect->SetFloat("line", 0.35f);
        // Row._13 = 0.3, Column._21 + Pair._12 = 0.2 + 0.25 = 0.45 and One._11 = 0.7 give the
        // one-dimension parameters case its colour.
        float const row[3] = {0.1f, 0.2f, 0.3f}, column[3] = {0.4f, 0.2f, 0.6f}, one = 0.7f;
        effect->SetFloatArray("Row", row, 3);
        effect->SetFloatArray("Column", column, 3);
        effect->SetFloatArray("One", &one, 1);
        DWORD got = draw(effect);
        EXPECT_TRUE(near(got, c.expected, 1)) << std::hex << got << " expected " << c.expected;
        // The shader's assignments never reach the parameter.
        D3DXVECTOR4 after;
        // Bodies without Tint make GetVector fail, so the comparison runs only when it succeeds;
        // in the brighten case the shader drew green 0.4 + 0.5 = 0.9, while Tint must still read
        // 0.4.
        if (SUCCEEDED(effect->GetVector("Tint", &after))) EXPECT_EQ(after, tint);
        effect->Release();
    }
}

}  // namespace
}  // namespace gltest
