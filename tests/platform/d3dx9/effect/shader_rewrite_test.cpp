// Matrix swizzles HLSL refuses, refused with the file and line before the
// shader compiler sees them; the swizzles it takes still compile. Shader
// code past the bound in tokens is refused before it is compiled.
#include "EffectFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace fxtest {
namespace {

using ShaderRewriteTest = EffectTest;

std::string pixelEffect(std::string const & body) {
    return body + "\ntechnique T { pass { PixelShader = compile ps_2_0 PS(); } }\n";
}

TEST_F(ShaderRewriteTest, SwizzlesHlslRefusesOnMatricesFailWithFileAndLine) {
    struct Case {
        char const * name;
        char const * body;
        char const * place;
        char const * subscript;   // named on that line
    } const cases[] = {
        {"a name before a zero-based swizzle",
         "float4x4 M;\nfloat4 PS() : COLOR { float3 x = M.c_m30_m31_m32; return float4(x, 1); }",
         "memory(2): error: ", "c_m30_m31_m32"},
        {"a vector's name", "float4x4 M;\nfloat4 PS() : COLOR\n{\n    return M.c;\n}", "memory(4): error: ", "c"},
        {"both forms in one", "float4x4 M;\nfloat4 PS() : COLOR { return M._m00_11.xyxy; }",
         "memory(2): error: ", "_m00_11"},
        {"five elements", "float4x4 M;\nfloat4 PS() : COLOR { return M._11_12_13_14_21.x; }",
         "memory(2): error: ", "_11_12_13_14_21"},
        {"past the rows", "float3x4 M;\nfloat4 PS() : COLOR { return M._m30; }", "memory(2): error: ", "_m30"},
        {"past the columns, one-based", "float4x2 M;\nfloat4 PS() : COLOR { return M._13; }",
         "memory(2): error: ", "_13"},
        {"zero in a one-based swizzle", "float4x4 M;\nfloat4 PS() : COLOR { return M._10; }",
         "memory(2): error: ", "_10"},
        {"written to", "float4x4 M;\nfloat4 PS() : COLOR { float4x4 l = M; l.c = 1; return l[0]; }",
         "memory(2): error: ", "c"},
        {"a local", "float4 PS() : COLOR\n{\n    float2x2 l = 0;\n    return l.x;\n}", "memory(4): error: ", "x"},
        {"a function's parameter", "float4 f(matrix m) { return m.c_m30_m31_m32.xyzz; }\nfloat4 PS() : COLOR { return f(0); }",
         "memory(1): error: ", "c_m30_m31_m32"},
        {"a static", "static float4x4 S = 0;\nfloat4 PS() : COLOR { return S.c; }", "memory(2): error: ", "c"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(create(pixelEffect(c.body)), nullptr);
        EXPECT_EQ(lastResult, E_FAIL);
        size_t const at = errors.find(c.place);
        ASSERT_NE(at, std::string::npos) << errors;
        std::string const line = errors.substr(at, errors.find('\n', at) - at);
        EXPECT_NE(line.find(std::string("invalid subscript '") + c.subscript + "'"), std::string::npos) << errors;
    }
}

// Swizzles HLSL takes, and names that are no matrix where a matrix of the
// same name is seen elsewhere.
TEST_F(ShaderRewriteTest, SwizzlesHlslTakesCompile) {
    char const * const bodies[] = {
        "float4x4 M;\nfloat4 PS() : COLOR { return float4(M._m00_m11_m22, M._44) + M._11_12_13_14 + M._m33.xxxx; }",
        "float3x2 M;\nfloat4 PS() : COLOR { return float4(M._m21_m01, M._32_11); }",
        "float4x4 M;\nfloat4 PS() : COLOR { float4 M = 1; return M.xyzw; }",
        "float4x4 M;\nstruct S { float4 c; };\nfloat4 PS() : COLOR { S s; s.c = 1; return s.c + M._m00; }",
        "float4 PS() : COLOR { float4 r = 0; { float2x2 M = 1; r.x = M._m11; } { float4 M = 2; r += M.x; } return r; }",
        "float4x4 M;\nfloat4 f(float4 M) { return M.wzyx; }\nfloat4 PS() : COLOR { return M._m00 + f(M._m00_m01_m02_m03); }",
    };
    for (char const * body : bodies) {
        SCOPED_TRACE(body);
        Released<ID3DXEffect> effect{create(pixelEffect(body))};
        EXPECT_NE(effect.get(), nullptr) << errors;
    }
}

// Shader code past the bound, as written or as the rewrites make it, fails
// with the line of the function that passes it.
TEST_F(ShaderRewriteTest, ShaderCodePastTheBoundFailsWithItsLine) {
    std::string written = "float4 Tint;\nfloat4 f(float4 a) { return a; }\nfloat4 PS() : COLOR\n{\n float4 a = 0;\n";
    for (int i = 0; i < 30000; ++i) written += " a += Tint.x;";
    EXPECT_EQ(create(pixelEffect(written + " return f(a);\n}")), nullptr);
    EXPECT_NE(errors.find("memory(3): error: the shader's code passes 131072 tokens"), std::string::npos) << errors;

    // 5,000 swizzles of four elements: 45,000 tokens written, four times as many rewritten.
    std::string rewritten = "float4x4 M;\nfloat4 PS() : COLOR {\n float4 a = 0;\n";
    for (int i = 0; i < 5000; ++i) rewritten += " a += M._m00_m11_m22_m33;";
    EXPECT_EQ(create(pixelEffect(rewritten + " return a;\n}")), nullptr);
    EXPECT_NE(errors.find("memory(2): error: the shader's code passes 131072 tokens"), std::string::npos) << errors;
}

}  // namespace
}  // namespace fxtest
