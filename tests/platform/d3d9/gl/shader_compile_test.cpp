// The shader compiler on sources the front end builds wrongly or that ask too
// much of it: each is refused with the place of its entry function and the
// stage's message, never a crash or a result GL refuses.
#include "shader/compiler.h"
#include "shader/depth.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace shader = platform::shader;

// The source as the effect layer hands it over: placed by `#line`.
std::string placed(std::string const & body) { return "#line 7 \"fx/bad.fx\"\n" + body; }

TEST(ShaderCompileTest, ModulesTheFrontEndBuildsWronglyAreRefusedAtTheEntry) {
    struct Case {
        char const * name;
        std::string source;
        char const * profile;
        char const * message;
    } const cases[] = {
        // The front end stores a constant of the wrong type for this
        // swizzle; the optimiser crashed on it.
        {"a matrix swizzle with a stray letter",
         placed("float4x4 M : register(c0);\n"
                "float4 PS() : COLOR { float3 x = M.c_m30_m31_m32; return float4(x, 1); }\n"),
         "ps_2_0", "fx/bad.fx(8): error: the SPIR-V made is not valid: "},
        {"the same in a vertex shader",
         placed("float4x4 M : register(c0);\n\n"
                "float4 PS() : POSITION { float3 x = M.c_m30_m31_m32; return float4(x, 1); }\n"),
         "vs_2_0", "fx/bad.fx(9): error: the SPIR-V made is not valid: "},
        // A stage after the front end: the translator to GLSL.
        {"a texture and a sampler state apart",
         placed("Texture2D T : register(t0); SamplerState S : register(s0);\n"
                "float4 PS(float2 uv : TEXCOORD0) : COLOR { return T.Sample(S, uv); }\n"),
         "ps_2_0", "fx/bad.fx(8): error: textures and sampler states apart are not supported"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        std::string messages;
        auto compiled = shader::compile(c.source, "PS", c.profile, messages);
        EXPECT_EQ(compiled, nullptr);
        EXPECT_EQ(messages.find(c.message), 0u) << messages;
    }
}

// A chain of `n` functions, each calling the next, the entry first.
std::string chain(int n) {
    std::string s = "#line 1 \"fx/calls.fx\"\n";
    for (int i = n - 1; i >= 1; --i)
        s += "float f" + std::to_string(i) + "(float x) { return " +
             (i + 1 < n ? "f" + std::to_string(i + 1) + "(x) + 1" : std::string("x")) + "; }\n";
    s += "float4 PS() : COLOR { return f1(0.5); }\n";
    return s;
}

TEST(ShaderCompileTest, CallChainsPastTheBoundAreRefusedBeforeCompiling) {
    std::string messages;
    EXPECT_NE(shader::compile(chain(64), "PS", "ps_2_0", messages), nullptr) << messages;

    // 300 functions: the entry's definition is the last line.
    messages.clear();
    EXPECT_EQ(shader::compile(chain(300), "PS", "ps_2_0", messages), nullptr);
    EXPECT_EQ(messages.find("fx/calls.fx(300): error: calls nested too deeply"), 0u) << messages;

    // Recursion is the front end's to refuse; the scan does not loop on it.
    messages.clear();
    EXPECT_EQ(shader::compile("float f(float x) { return g(x); } float g(float x) { return f(x); }\n"
                              "float4 PS() : COLOR { return f(1); }\n",
                              "PS", "ps_2_0", messages),
              nullptr);
    EXPECT_NE(messages.find("error:"), std::string::npos);
    EXPECT_EQ(messages.find("nested too deeply"), std::string::npos) << messages;
}

// A tree of calls `depth` functions deep below the entry: each calls the
// next twice, so inlining doubles the code per level.
std::string tree(int depth) {
    std::string s = "#line 1 \"fx/tree.fx\"\n";
    for (int i = depth; i >= 1; --i)
        s += "float f" + std::to_string(i) + "(float x) { return " +
             (i < depth ? "f" + std::to_string(i + 1) + "(x) + f" + std::to_string(i + 1) + "(x * 0.5)"
                        : std::string("x")) +
             "; }\n";
    s += "float4 PS(float4 c : COLOR0) : COLOR { return f1(c.x); }\n";
    return s;
}

TEST(ShaderCompileTest, CodeGrownPastTheBoundByInliningIsRefusedBeforeCompiling) {
    // Near the bound (two thirds): 2^10 copies of the innermost function.
    std::string messages;
    EXPECT_NE(shader::compile(tree(11), "PS", "ps_2_0", messages), nullptr) << messages;

    // 2^29 copies, in a chain far shallower than the call bound; the entry
    // is the last line. Refused at once, not after the inliner runs out.
    messages.clear();
    EXPECT_EQ(shader::compile(tree(30), "PS", "ps_2_0", messages), nullptr);
    EXPECT_EQ(messages.find("fx/tree.fx(31): error: the shader's code grows past " +
                            std::to_string(shader::kMaxInlinedTokens) + " tokens when its calls are inlined"),
              0u)
        << messages;
}

}  // namespace
