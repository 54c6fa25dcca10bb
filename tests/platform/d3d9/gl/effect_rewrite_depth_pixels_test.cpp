// Shader forms the front end does not take as written, nested in one
// another: matrix swizzles inside indices and casts, constructors assigned
// in nested blocks, flat lists whose items hold calls. Each draws the colour
// the test computes itself.
#include "GlEffectFixture.h"

#include <d3dx9.h>

#include <cmath>
#include <cstring>
#include <string>

namespace gltest {
namespace {

// Uses the effect fixture as is; each case builds its whole effect inline.
class EffectRewriteDepthPixelsTest : public GlEffectTest {};

// Same packing as the other files: clamp to [0, 1], scale by 255, round, A8R8G8B8.
DWORD colorOf(float r, float g, float b, float a = 1) {
    auto byte = [](float v) { return static_cast<DWORD>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

TEST_F(EffectRewriteDepthPixelsTest, NestedFormsDrawTheirValues) {
    // Element (r, c) of M is (4r + c + 1) / 20; Ms holds zeros, then M.
    D3DXMATRIX m;
    // All elements are positive here, from 0.05 to 0.8.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = static_cast<float>(4 * r + c + 1) / 20;
    auto e = [&](int r, int c) { return m.m[r][c]; };
    D3DXMATRIX zero;
    // Ms[0] is all zeros, so a wrong index draws black. In the first case M._m00_m11.y = 6 / 20 =
    // 0.3, times 4 is 1.2, cast to 1, selecting Ms[1] = m.
    std::memset(&zero, 0, sizeof zero);
    D3DXVECTOR4 const tint(0.2f, 0.4f, 0.6f, 0.8f);
    // The scalar factor of the three-deep case: M._m30_m31_m32.x = 0.65 plus M._m10_m21.y = 0.5,
    // giving 1.15, so red is 0.05 * 1.15 = 0.0575.
    float const sum = e(3, 0) + e(2, 1);
    // In the cast case, max(Tint, diagonal (0.05, 0.3, 0.55, 0.8)) = (0.2, 0.4, 0.6, 0.8), halved
    // and reversed to (0.4, 0.3, 0.2, 0.1). In the nested-blocks case Tint.x > 0, so a = (e(0, 0),
    // e(1, 1)) and b = (e(2, 2), e(3, 3)).
    struct Case {
        char const * name;
        char const * code;
        DWORD expected;
    } const cases[] = {
        {"a swizzle in the index of a swizzled element",
         "return float4(Ms[(int)(M._m00_m11.y * 4)]._m30_m31_m32, 1);", colorOf(e(3, 0), e(3, 1), e(3, 2))},
        {"a swizzle of a sum of swizzles in brackets",
         "return float4(((M._m30_m31_m32 + M._m00_m11_m22) * 0.5).zyx, 1);",
         colorOf((e(3, 2) + e(2, 2)) / 2, (e(3, 1) + e(1, 1)) / 2, (e(3, 0) + e(0, 0)) / 2)},
        {"swizzles three deep in one expression",
         "return float4(M._m00_m11_m22 * (M._m30_m31_m32.x + (M._m10_m21.y)), 1);",
         colorOf(e(0, 0) * sum, e(1, 1) * sum, e(2, 2) * sum)},
        {"a constructor assigned a swizzle in nested blocks",
         "float2 a, b; if (Tint.x > 0) { { float4(a, b) = M._m00_m11_m22_m33; } } return float4(b, a);",
         colorOf(e(2, 2), e(3, 3), e(0, 0), e(1, 1))},
        {"a cast of calls and a swizzle",
         "float c[4] = (float[4])(max(Tint, M._m00_m11_m22_m33) * 0.5); return float4(c[3], c[2], c[1], c[0]);",
         colorOf(0.4f, 0.3f, 0.2f, 0.1f)},
        {"a flat list whose items hold calls and commas",
         "float2 l[2] = { min(Tint.x, Tint.y), M._m11, float2(Tint.z, 0).x, 1 - Tint.w }; return float4(l[0], l[1]);",
         colorOf(0.2f, e(1, 1), 0.6f, 0.2f)},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        std::string errors;
        // Each code fragment becomes the body of PS, after the globals M, Ms and Tint, followed by
        // a pass-through vertex shader and one pass.
        ID3DXEffect * effect = makeEffect(
            device,
            std::string("float4x4 M; float4x4 Ms[2]; float4 Tint;\nfloat4 PS() : COLOR {\n") + c.code +
                "\n}\nfloat4 PassVS(float3 p : POSITION) : POSITION { return float4(p, 1); }\n"
                "technique T { pass { CullMode = None; ZEnable = false;\n"
                "    VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 PS(); } }\n",
            errors);
        // ASSERT ends the test at the first case the front end refuses, so later lines never run
        // with a null effect.
        ASSERT_NE(effect, nullptr) << errors;
        EXPECT_EQ(effect->SetMatrix("M", &m), D3D_OK);
        D3DXMATRIX const both[2] = {zero, m};
        EXPECT_EQ(effect->SetMatrixArray("Ms", both, 2), D3D_OK);
        EXPECT_EQ(effect->SetVector("Tint", &tint), D3D_OK);
        DWORD got = centreAfterDrawing(effect);
        EXPECT_TRUE(near(got, c.expected, 1)) << std::hex << got << " expected " << c.expected;
        effect->Release();
    }
}

}  // namespace
}  // namespace gltest
