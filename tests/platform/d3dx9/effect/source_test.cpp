// Preprocessing sources a hostile caller writes: chains of macros, texts up
// to the source bound, macros that make too much.
#include "EffectFixture.h"

#include <pthread.h>

#include <functional>
#include <string>

using namespace fxtest;

namespace {

using SourceTest = EffectTest;

std::string repeat(std::string const & piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// M0 is 1, every further Mi the one before it: one line each.
std::string macroChain(int links) {
    std::string out = "#define M0 1\n";
    for (int i = 1; i < links; ++i) out += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + "\n";
    return out;
}

// F0(x) is x, every further Fi(x) calls the one before it.
std::string callChain(int links) {
    std::string out = "#define F0(x) x\n";
    for (int i = 1; i < links; ++i)
        out += "#define F" + std::to_string(i) + "(x) F" + std::to_string(i - 1) + "(x)\n";
    return out;
}

std::string nestedCalls(int depth) {
    return "#define F(x) x\nfloat v = " + repeat("F(", static_cast<size_t>(depth)) + "1" +
           repeat(")", static_cast<size_t>(depth)) + ";\n";
}

// Each way macros nest, `links` deep; the effect declares v = 1.
struct Shape {
    char const * name;
    std::string (*source)(int links);
};

Shape const kShapes[] = {
    {"a chain of macros", [](int n) { return macroChain(n) + "float v = M" + std::to_string(n - 1) + ";\n"; }},
    {"a chain of function-like macros",
     [](int n) { return callChain(n) + "float v = F" + std::to_string(n - 1) + "(1);\n"; }},
    {"calls nested in arguments", nestedCalls},
    {"an #if on a chain of macros",
     [](int n) {
         return macroChain(n) + "#if M" + std::to_string(n - 1) + " == 1\nfloat v = 1;\n#else\nfloat v = 0;\n#endif\n";
     }},
};

}  // namespace

// Macros nesting 2,000 deep expand; 20,000 deep are refused at the line that
// uses them. Neither costs stack, on a thread with a small one too.
TEST_F(SourceTest, MacrosNestingDeeplyExpandOrAreRefusedWithoutOverflowingTheStack) {
    onSmallStack([&] {
        for (Shape const & s : kShapes) {
            SCOPED_TRACE(s.name);
            Released<ID3DXEffect> effect{create(s.source(2000))};
            ASSERT_NE(effect.get(), nullptr) << errors.substr(0, 300);
            float v = 0;
            EXPECT_EQ(effect->GetFloat("v", &v), D3D_OK);
            EXPECT_EQ(v, 1.0f);

            std::string const deep = s.source(20000);
            int const useLine = s.source == nestedCalls ? 2 : 20001;
            EXPECT_EQ(create(deep), nullptr);
            EXPECT_EQ(lastResult, E_FAIL);
            EXPECT_NE(errors.find("memory(" + std::to_string(useLine) + "): error: macro expansion nested too deeply"),
                      std::string::npos)
                << errors.substr(0, 300);
        }
        // Brackets in an #if meet the expression's own bound.
        EXPECT_EQ(create("#if " + repeat("(", 20000) + "1" + repeat(")", 20000) + "\n#endif\n"), nullptr);
        EXPECT_NE(errors.find("memory(1): error: expression in #if nested too deeply"), std::string::npos) << errors;
    });
}

// Sources up to the source bound are read whole however many tokens they
// have; the bound on macros counts only what macros make.
TEST_F(SourceTest, TextWithoutMacrosIsBoundedOnlyByTheSourceBound) {
    size_t const bound = size_t(16) << 20;
    // More tokens than macros may make, and the 16 MiB a source may have.
    size_t const manyTokens = size_t(1) << 20;
    auto filled = [&](size_t size, std::string const & head, std::string const & piece, std::string const & tail) {
        return head + repeat(piece, (size - head.size() - tail.size()) / piece.size()) + tail;
    };
    struct Case {
        char const * name;
        std::string source;
        char const * message;   // null: the effect is made
    } const cases[] = {
        {"statements", filled(manyTokens, "#define ONE 1\nvoid unused() { ONE;\n", "1;", "}\nfloat v = ONE;\n"), nullptr},
        {"#if lines", filled(manyTokens * 2, "", "#if 1\n", ""), "error: #if without #endif"},
        {"16 MiB of newlines", filled(bound, "", "\n", "float v = 1;\n"), nullptr},
        {"16 MiB an #if leaves out", filled(bound, "#if 0\n", "float a = 1; // not read\n", "\n#endif\nfloat v = 1;\n"),
         nullptr},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.source.size(), bound);
        Released<ID3DXEffect> effect{create(c.source)};
        if (c.message) {
            EXPECT_EQ(effect.get(), nullptr);
            EXPECT_NE(errors.find(c.message), std::string::npos) << errors.substr(0, 300);
            continue;
        }
        ASSERT_NE(effect.get(), nullptr) << errors.substr(0, 300);
        float v = 0;
        EXPECT_EQ(effect->GetFloat("v", &v), D3D_OK);
        EXPECT_EQ(v, 1.0f);
    }

    // Macros that make more than their bound say so.
    std::string bomb = "#define A0 x x\n";
    for (int i = 1; i < 40; ++i)
        bomb += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
    EXPECT_EQ(create(bomb + "float v;\nA39\n"), nullptr);
    EXPECT_NE(errors.find("memory(42): error: macro expansion too large: more than 262144 tokens made by one use of a macro"),
              std::string::npos)
        << errors;
}

// The bound on what macros make holds for each use: plain use of a macro,
// however often, is never refused; all uses together have a bound of their own.
TEST_F(SourceTest, MacrosMayBeUsedAnyNumberOfTimesWithinTheBoundOfAllTheyMake) {
    Released<ID3DXEffect> effect{create("#define ONE 1\nvoid unused() {\n" + repeat("ONE;\n", 300000) + "}\nfloat v = ONE;\n")};
    ASSERT_NE(effect.get(), nullptr) << errors.substr(0, 300);
    float v = 0;
    EXPECT_EQ(effect->GetFloat("v", &v), D3D_OK);
    EXPECT_EQ(v, 1.0f);

    // Each use of K makes 201,000 tokens that DROP then drops: 25 uses make
    // more than all uses may, though no use makes too many and none is kept.
    std::string const many = "#define T" + repeat(" 1", 1000) + "\n#define DROP(x)\n#define K(x) DROP(" +
                             repeat(" x", 200) + ")\n" + repeat("K(T)\n", 25) + "float v;\n";
    EXPECT_EQ(create(many), nullptr);
    EXPECT_NE(errors.find("): error: macro expansion too large: more than 4194304 tokens made by macros in all"),
              std::string::npos)
        << errors.substr(0, 300);
}

// Text an #if leaves out is read only as far as comments and strings decide
// where its lines end: what it holds need not be tokens.
TEST_F(SourceTest, TextAnIfLeavesOutIsReadOnlyForItsDirectives) {
    std::string const source = "#if 0\n"
                               "float $a = 1.5x @ 'quoted';\n"
                               "string s = \"never closed\n"
                               "/* a comment's #endif\n"
                               "#endif\n"
                               "*/ string t = \"#endif /*\";\n"
                               "#else\n"
                               "float v = 1;\n"
                               "#endif\n";
    Released<ID3DXEffect> effect{create(source)};
    ASSERT_NE(effect.get(), nullptr) << errors;
    float v = 0;
    EXPECT_EQ(effect->GetFloat("v", &v), D3D_OK);
    EXPECT_EQ(v, 1.0f);
}

// A body walked with empty arguments makes nothing, yet costs its length at
// every use: the walk counts toward the bounds on what macros make, in text
// and in #if lines alike.
TEST_F(SourceTest, MacroBodiesWalkedToNothingCountTowardTheBounds) {
    std::string const xs = "#define F(x)" + repeat(" x", 100000) + "\n";
    std::string const pastes = "#define P(a) a" + repeat(" ## a", 50000) + "\n";
    struct Case {
        char const * name;
        std::string source;
        char const * message;
    } const cases[] = {
        {"one use of a body longer than a use may make", "#define F(x)" + repeat(" x", 300000) + "\nF()\n",
         "memory(2): error: macro expansion too large: more than 262144 tokens made by one use of a macro"},
        {"many uses of a body of parameters", xs + repeat("F()\n", 100),
         "memory(43): error: macro expansion too large: more than 4194304 tokens made by macros in all"},
        {"many uses in #if lines", xs + repeat("#if F() 1\n#endif\n", 100),
         "memory(84): error: macro expansion too large: more than 4194304 tokens made by macros in all"},
        {"many uses of a body of pastes", pastes + repeat("P()\n", 100),
         "memory(43): error: macro expansion too large: more than 4194304 tokens made by macros in all"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fx::preprocessEffectSource(c.source, nullptr, "", false).error, c.message);
    }
    // Below the bounds the same bodies expand.
    fx::PreprocessedSource const out = fx::preprocessEffectSource(xs + pastes + "[F() P()] F(1)\n", nullptr, "", false);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.count, 2u + 100000u);
}

// Parameters are found by name however many a macro has and however long its
// body is.
TEST_F(SourceTest, MacrosWithManyParametersAreDefinedAndCalled) {
    auto list = [](char const * prefix, size_t count) {
        std::string out;
        for (size_t i = 0; i < count; ++i) out += (i ? "," : "") + std::string(prefix) + std::to_string(i);
        return out;
    };
    std::string const params = list("p", 100000);
    fx::PreprocessedSource out =
        fx::preprocessEffectSource("#define F(" + params + ") p99999 p0 p5000\nF(" + list("a", 100000) + ")\n");
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.tokens, (std::vector<std::string>{"a99999", "a0", "a5000"}));

    EXPECT_EQ(fx::preprocessEffectSource("#define F(" + params + ",p99999) x\n").error,
              "memory(1): error: macro 'F' names its parameter 'p99999' twice");

    // A body of a million parameters' names, used with empty arguments.
    std::string const longBody = "#define G(" + list("p", 16000) + ")" + repeat(" p15999", 1000000) + "\n";
    out = fx::preprocessEffectSource(longBody + "G(" + std::string(15999, ',') + ")\n", nullptr, "", false);
    EXPECT_EQ(out.error, "memory(2): error: macro expansion too large: more than 262144 tokens made by one use of a macro");
}

// A string with escapes in a macro's body, used thousands of times, is
// unescaped once: 2,100 uses of 1 MiB take no 2 GiB, and a string used after
// them reads its own text.
TEST_F(SourceTest, AnEscapedStringInAMacroIsUnescapedOnceForAllItsUses) {
    std::string const a(size_t(1) << 20, 'a');
    std::string const b(size_t(1) << 20, 'b');
    // The parser passes over a texture's initializer and stops at the string after it.
    std::string const source = "#define SA \"\\n" + a + "\"\n#define SB \"\\n" + b + "\"\ntexture t = " +
                               repeat("SA\n", 2100) + ";\nSB\n";
    EXPECT_EQ(create(source), nullptr);
    std::string const expected = "memory(2104): error: syntax error: unexpected string \"\n" + b + "\"";
    EXPECT_NE(errors.find(expected), std::string::npos) << errors.substr(0, 120);
}
