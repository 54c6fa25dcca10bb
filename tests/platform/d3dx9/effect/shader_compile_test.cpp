// Effects whose shaders ask the compiler for what it cannot or should not do:
// each fails with the place of the shader and a message, never a crash.
#include "EffectFixture.h"

#include <string>

namespace fxtest {
namespace {

class ShaderCompileTest : public EffectTest {};

// The front end builds this swizzle into SPIR-V the optimiser crashed on.
TEST_F(ShaderCompileTest, AMatrixSwizzleWithAStrayLetterIsRefusedWithItsPlace) {
    for (char const * profile : {"ps_2_0", "vs_2_0"}) {
        SCOPED_TRACE(profile);
        std::string const source =
            std::string("float4x4 M; float4 PS() : COLOR { float3 x = M.c_m30_m31_m32; return float4(x, 1); }\n"
                        "technique T { pass { ") +
            (profile[0] == 'p' ? "PixelShader" : "VertexShader") + " = compile " + profile + " PS(); } }\n";
        EXPECT_EQ(create(source), nullptr);
        EXPECT_EQ(lastResult, E_FAIL);
        EXPECT_EQ(errors.find("memory(1): error:"), 0u) << errors;
    }
}

// The front end crashed on a definition inside the entry's body.
TEST_F(ShaderCompileTest, AFunctionDefinedInsideAnotherIsRefusedWithItsPlace) {
    struct Out {
        char const * name;
        char const * source;
        char const * message;
    } const cases[] = {
        {"the entry again, a parameter unnamed",
         "struct VS_OUT { float4 pos : POSITION; };\n"
         "VS_OUT VS(float4 p : POSITION) { VS_OUT o;\n    VS_OUT VS(float4 ) { VS_OUT o; return o; }\n"
         "    o.pos = p; return o; }\ntechnique T { pass { VertexShader = compile vs_2_0 VS(); } }\n",
         "memory(3): error: 'VS' is declared inside the function 'VS'"},
        {"another function, with a semantic",
         "float4 PS() : COLOR { float x = 1;\n    float4 inner(float2 uv) : COLOR { return 0; }\n"
         "    return x; }\ntechnique T { pass { PixelShader = compile ps_2_0 PS(); } }\n",
         "memory(2): error: 'inner' is declared inside the function 'PS'"},
    };
    for (Out const & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(create(c.source), nullptr);
        EXPECT_EQ(lastResult, E_FAIL);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

// The front end ended the process on a parameter's array size that is no
// expression; the effect's shader text refuses it first.
TEST_F(ShaderCompileTest, AnArraySizeThatIsNoExpressionIsRefusedWithItsPlace) {
    struct Out {
        char const * name;
        char const * source;
        char const * message;
    } const cases[] = {
        {"an operator", "float f(float a[/]) { return 1; }\n", "memory(1): error: syntax error: unexpected '/'"},
        {"a product without its left side", "float f(float a[*2]) { return 1; }\n",
         "memory(1): error: syntax error: unexpected '*'"},
        {"a comma, after a comment", "float f(float a[ /* two */\n , 2]) { return 1; }\n",
         "memory(2): error: syntax error: unexpected ','"},
    };
    for (Out const & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(create(std::string(c.source) +
                         "float4 PS() : COLOR { float b[2] = {1, 2}; return f(b); }\n"
                         "technique T { pass { PixelShader = compile ps_2_0 PS(); } }\n"),
                  nullptr);
        EXPECT_EQ(lastResult, E_FAIL);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

// `n` functions, the entry first, each calling the next, one to a line.
std::string callChain(int n) {
    std::string s;
    for (int i = n - 1; i >= 1; --i)
        s += "float f" + std::to_string(i) + "(float x) { return " +
             (i + 1 < n ? "f" + std::to_string(i + 1) + "(x) * 0.5" : std::string("x")) + "; }\n";
    s += "float4 PS() : COLOR { return f1(1); }\n"
         "technique T { pass { PixelShader = compile ps_2_0 PS(); } }\n";
    return s;
}

TEST_F(ShaderCompileTest, CallChainsDeeperThanTheBoundAreRefusedAtTheirFirstCaller) {
    Released<ID3DXEffect> shallow{create(callChain(200))};
    EXPECT_NE(shallow.get(), nullptr) << errors;

    EXPECT_EQ(create(callChain(2000)), nullptr);
    EXPECT_EQ(lastResult, E_FAIL);
    EXPECT_EQ(errors.find("memory(2000): error: calls nested too deeply: 'PS' starts a chain of 2000 functions"), 0u)
        << errors;
}

// A tree of calls 30 deep, each function calling the next twice: far below
// the call bound, but 2^29 copies of the innermost once inlined.
TEST_F(ShaderCompileTest, CallTreesThatInliningGrowsPastTheBoundAreRefused) {
    std::string s;
    for (int i = 30; i >= 1; --i)
        s += "float f" + std::to_string(i) + "(float x) { return " +
             (i < 30 ? "f" + std::to_string(i + 1) + "(x) + f" + std::to_string(i + 1) + "(x * 0.5)"
                     : std::string("x")) +
             "; }\n";
    s += "float4 PS() : COLOR { return f1(1); }\n"
         "technique T { pass { PixelShader = compile ps_2_0 PS(); } }\n";
    EXPECT_EQ(create(s), nullptr);
    EXPECT_EQ(lastResult, E_FAIL);
    EXPECT_NE(errors.find("error: the shader's code grows past 32768 tokens when its calls are inlined"),
              std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("memory("), 0u) << errors;
}

}  // namespace
}  // namespace fxtest
