// HLSL's arithmetic where GLSL's differs: `*` on two matrices, `%` and fmod
// on floats. Each effect is made and drawn on the OpenGL backend, and the
// test computes the colour itself.
#include "GlEffectFixture.h"

#include <d3dx9.h>

#include <cmath>
#include <string>

namespace gltest {
namespace {

DWORD colorOf(float r, float g, float b, float a = 1) {
    auto byte = [](float v) { return static_cast<DWORD>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

std::string pixelShaderEffect(std::string const & body) {
    return body +
           "float4 PassVS(float3 p : POSITION) : POSITION { return float4(p, 1); }\n"
           "technique T { pass { CullMode = None; ZEnable = false;\n"
           "    VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 PS(); } }\n";
}

class ShaderArithmeticTest : public GlEffectTest {};

TEST_F(ShaderArithmeticTest, OperatorsComputeWhatHlslDefines) {
    // Two matrices' rows, as parameters so that nothing folds.
    D3DXVECTOR4 const x(0.2f, 0.4f, 0.6f, 0.8f), y(0.5f, 1, 0.25f, 0.75f);
    // HLSL's remainder keeps the dividend's sign: x - y * trunc(x / y).
    auto remainder = [](float a, float b) { return a - b * std::trunc(a / b); };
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
        {"% on float vectors",
         "float4 X; float4 Y;\n"
         "float4 PS() : COLOR { float2 r = float2(1.25, -0.75) * X.y * 2.5 % Y.xx; return float4(r.x, 0.5 + r.y, 0, 1); }\n",
         colorOf(remainder(1.25f, 0.5f), 0.5f + remainder(-0.75f, 0.5f), 0, 1)},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        std::string errors;
        ID3DXEffect * made = makeEffect(device, pixelShaderEffect(c.body), errors);
        EXPECT_NE(made, nullptr) << errors;
        if (!made) continue;
        EXPECT_EQ(made->SetVector("X", &x), D3D_OK);
        EXPECT_EQ(made->SetVector("Y", &y), D3D_OK);
        DWORD got = centreAfterDrawing(made);
        EXPECT_TRUE(near(got, c.expected, 1)) << std::hex << got << " expected " << c.expected;
        made->Release();
    }
}

}  // namespace
}  // namespace gltest
