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

// What stands in square brackets is an expression, and a name is not
// declared again as an array in its scope: the shader compiler ended the
// process on both (two words as a parameter's array size; a scalar, a
// struct's name or a static declared again as an array, or the other way
// round for a static and a parameter), so they are refused with their place
// before it sees them. The forms HLSL takes beside them still compile.
TEST_F(ShaderRewriteTest, ArraySizesThatAreNoExpressionAndArraysDeclaredAgainFailWithTheirLine) {
    struct Case {
        char const * body;
        char const * message;
    } const cases[] = {
        {"float2 Pairs[4];\nfloat2 f(float2 a[b c]) { return a[1]; }\nfloat4 PS() : COLOR { return f(Pairs).xyxy; }",
         "memory(2): error: syntax error: unexpected 'c'"},
        {"float2 Pairs[4];\nfloat2 f(float2 a[2 3]) { return a[1]; }\nfloat4 PS() : COLOR { return f(Pairs).xyxy; }",
         "memory(2): error: syntax error: unexpected '3'"},
        {"float2 Pairs[4];\nfloat2 f(float2 a[2, 4]) { return a[1]; }\nfloat4 PS() : COLOR { return f(Pairs).xyxy; }",
         "memory(2): error: syntax error: unexpected ','"},
        {"float2 Pairs[4];\nfloat2 f(float2 a[(2) 4]) { return a[1]; }\nfloat4 PS() : COLOR { return f(Pairs).xyxy; }",
         "memory(2): error: syntax error: unexpected '4'"},
        {"float2 Pairs[4];\nfloat2 f(float2[2 4] a) { return a[1]; }\nfloat4 PS() : COLOR { return f(Pairs).xyxy; }",
         "memory(2): error: syntax error: unexpected '4'"},
        {"float4 PS() : COLOR {\nfloat4 v[2] = {1, 2, 3, 4, 5, 6, 7, 8};\nreturn v[0 1]; }",
         "memory(3): error: syntax error: unexpected '1'"},
        {"int p[4];\nfloat4 PS() : COLOR {\n    int k k[4]t k[4] = (int[4])p; return k[0]; }",
         "memory(3): error: redefinition of 'k'"},
        {"float4 PS() : COLOR { int k;\n    int k[4]; return 0; }", "memory(2): error: redefinition of 'k'"},
        {"float4 PS() : COLOR { float k, k[4]; return 0; }", "memory(1): error: redefinition of 'k'"},
        {"float4 f(int k) {\n    int k[4]; return k[0]; }\nfloat4 PS() : COLOR { return f(1); }",
         "memory(2): error: redefinition of 'k'"},
        {"static int q;\nstatic int q[4];\nfloat4 PS() : COLOR { return q[1]; }", "memory(2): error: redefinition of 'q'"},
        {"struct Q { float a; };\nstatic float Q[2];\nfloat4 PS() : COLOR { return Q[0]; }",
         "memory(2): error: redefinition of 'Q'"},
        {"static float T;\nfloat T[2];\nfloat4 PS() : COLOR { return T[0] + T[1]; }", "memory(2): error: redefinition of 'T'"},
        {"static float T[2];\nfloat T;\nfloat4 PS() : COLOR { return T; }", "memory(2): error: redefinition of 'T'"},
        // Not arrays, but the same end: an undeclared name that ++ or -- follows in a list.
        {"float4 PS() : COLOR {\n    {4, o--} return 0; }", "memory(2): error: "},
        {"float4 PS() : COLOR {\n    float2 v = {4, o++ + 1}; return abs(u--); }", "memory(2): error: "},
        {"float4 PS() : COLOR {\n    float x = 1 - 2++; return x; }", "memory(2): error: '++' needs a variable"},
        {"float4 PS() : COLOR { int o = 1;\n    float x = 1 - (o + 1)--; return x; }",
         "memory(2): error: '--' needs a variable"},
        {"float4 PS() : COLOR {\n    float x = 1 - abs(2)++; return x; }", "memory(2): error: '++' needs a variable"},
        {"float4 PS() : COLOR { float x = 1;\n    float2 y = {x----, 1}; return y.xyxy; }",
         "memory(2): error: '--' needs a variable"},
        {"float4x3 R;\nfloat4 PS() : COLOR { float2 x = 1 - R._11_12++; return x.xyxy; }",
         "memory(2): error: '++' needs a variable"},
        // A const: a static or global one (declared in an earlier piece), a local, a parameter.
        {"static const float c = 1;\nfloat4 PS() : COLOR { float x = 1 - c++; return x; }",
         "memory(2): error: '++' needs a variable, and 'c' is const"},
        {"float4 Tint;\nstatic const float4 Table[2] = {float4(1, 0, 0, 1), float4(0, 1, 0, 1)};\n"
         "float4 PS() : COLOR { return float4(1, 1, 1, 1) * Table[1] ++ Tint; }",
         "memory(3): error: '++' needs a variable, and 'Table' is const"},
        {"static const float a = 1, b = 2;\nfloat4 PS() : COLOR { return 1 - --b; }",
         "memory(2): error: '--' needs a variable, and 'b' is const"},
        {"const float4 C = 1;\nfloat4 PS() : COLOR { return 1 - C.x++; }",
         "memory(2): error: '++' needs a variable, and 'C' is const"},
        {"float4 PS() : COLOR { const float c = 1;\n    float x = 1 - ++(c); return x; }",
         "memory(2): error: '++' needs a variable, and 'c' is const"},
        {"float f(float a, const float c) {\n    return 1 - (c)--; }\nfloat4 PS() : COLOR { return f(1, 2); }",
         "memory(2): error: '--' needs a variable, and 'c' is const"},
        {"static const int c = 1;\nfloat4 PS() : COLOR { return (float)++c; }",
         "memory(2): error: '++' needs a variable, and 'c' is const"},
        {"static const float c = 1;\nfloat4 PS() : COLOR { { float c = 2; c++; }\n    return 1 - c++; }",
         "memory(3): error: '++' needs a variable, and 'c' is const"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(create(pixelEffect(c.body)), nullptr);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }

    char const * const taken[] = {
        "static const int N = 2; float2 Pairs[4];\n"
        "float2 f(float2 a[N * 2], float2 b[(N + 2) % 5]) { return a[N - 1] + b[(int)1.5]; }\n"
        "float4 PS() : COLOR { return f(Pairs, Pairs).xyxy; }",
        "float4 V[4]; int I;\n"
        "float4 PS() : COLOR { int i = 1; float4 s = V[i++] + V[-i + 2] + V[I > 1 ? 1 : 0] + V[abs(I) % 4];\n"
        "    s += V[(int)V[0].x] + V[int(V[1].y)] + V[i = 2] + V[!I] + V[V[0].x]; return s; }",
        "float4 V[4];\nfloat4 PS() : COLOR { float4 s = 0; [unroll] for (int i = 0; i < 2; i++) s += V[i];\n"
        "    [loop] for (int k = 0; k < 2; k++) s += V[k]; return s; }",
        "float4 PS() : COLOR { int k; { int k[4]; k[0] = 1; } for (int j = 0; j < 2; j++) { float j2[2]; }\n"
        "    float4 a[2], b; a[0] = 1; a[1] = 0; b = a[0]; return b; }",
        "float4 PS() : COLOR { int i = 1; float2 v = {4, i--}; float w = abs(i++); return float4(v, w, --i); }",
        "float4 PS() : COLOR { int i = 1, k[2] = {0, 1}; float2 o = 0; if (i > 0) ++i; while (i > 3) --i;\n"
        "    float x = 1 - ((i))++ - k[0]++ - o.x--; x += (float)++i; return x; }",
        // Names that hide a const: a local, a parameter, a loop's counter.
        "static const float c = 1; static const float4 Table[2] = {float4(1, 0, 0, 1), float4(0, 1, 0, 1)};\n"
        "float4 PS() : COLOR { float c = 2; float x = 1 - c++ - ++c; float4 Table[2] = {1, 2, 3, 4, 5, 6, 7, 8};\n"
        "    Table[1]++; --Table[0].x; return Table[1] * x; }",
        "static const float c = 1;\nfloat f(float c) { return 1 - c++; }\n"
        "float4 PS() : COLOR { float s = 0; for (int c = 0; c < 2; c++) s += f(c); return s; }",
    };
    for (char const * body : taken) {
        SCOPED_TRACE(body);
        Released<ID3DXEffect> effect{create(pixelEffect(body))};
        EXPECT_NE(effect.get(), nullptr) << errors;
    }
}

}  // namespace
}  // namespace fxtest
