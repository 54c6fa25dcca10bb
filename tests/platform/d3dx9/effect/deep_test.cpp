// Effects whose shader text nests deeply: refused with the file and line
// past the compiler's bounds, compiled (never crashed) up to them.
#include "EffectFixture.h"
#include "support/temp_dir.h"

#include <string>

using namespace fxtest;

namespace {

using DeepTest = EffectTest;

// Links of operator chains, and brackets, the compiler takes at most.
constexpr int kChainBound = 1000;
// Each deep shape compiles at one step below this bound and is refused at the bound itself. The
// "blocks" and "calls" shapes, which nest brackets and no operator chain, are measured against it.
constexpr int kBracketBound = 128;

// Joins `times` copies of `piece` and returns an empty string for zero copies. Reserving the full
// length first keeps a 40,000-copy string from being grown again and again.
std::string repeat(std::string const & piece, int times) {
    std::string out;
    out.reserve(piece.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// A pixel shader whose body is `body`, starting on line 4.
std::string effectWith(std::string const & body) {
    return "float4 Color;\nbool On;\nfloat4 PS() : COLOR {\n" + body +
           "\n}\nfloat4 VS(float4 p : POSITION) : POSITION { return p; }\n"
           "technique T { pass { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }\n";
}

// Nests `n` loops around one return. Each `for` gets its own counter (i0, i1, …) so that no two
// loops declare the same name. Any `kind` other than "for" gives `while (On)` loops.
std::string loops(char const * kind, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        std::string v = "i" + std::to_string(i);
        // The string holding `kind` is compared by value, so a literal passed from any place
        // selects the `for` form.
        out += std::string(kind) == "for" ? "for (int " + v + " = 0; " + v + " < 2; " + v + "++) " : "while (On) ";
    }
    // The second return covers the path on which no loop body runs.
    return out + "return Color; return 0;";
}

// Each way text makes the compiler recurse once per repetition, with the
// links of the bound one repetition takes (0: it nests brackets).
struct Shape {
    // Shown by SCOPED_TRACE, so a failure names the shape.
    char const * name;
    // Chain links one repetition takes: 1 for `- `, 2 for `On ? Color : `, 111 for one loop. A
    // value of 0 selects the bracket bound in place of the chain bound.
    int links;
    // Builds the whole function body, on one line, for a given count of repetitions.
    std::string (*body)(int times);
    // The error text that follows "memory(4): error: " when the past-the-bound text is refused.
    char const * refusal;
};

// For "whiles" and "fors", 111 links give (1000 - 10) / 111 = 8 loops within the bound and 1000 /
// 111 + 1 = 10 loops past it. "brackets around a sum" wraps 100 brackets, below 128, around a sum,
// so only the chain bound is reached.
Shape const kShapes[] = {
    {"unary minus", 1, [](int n) { return "return " + repeat("- ", n) + "Color;"; }, "expression nested too deeply"},
    {"logical not", 1, [](int n) { return "return (float4)(" + repeat("!", n) + "On);"; },
     "expression nested too deeply"},
    {"sum", 1, [](int n) { return "return " + repeat("Color + ", n) + "Color;"; }, "expression nested too deeply"},
    {"assignments", 1, [](int n) { return "float4 a; " + repeat("a = ", n) + "Color; return a;"; },
     "expression nested too deeply"},
    {"conditionals", 2, [](int n) { return "return " + repeat("On ? Color : ", n) + "Color;"; },
     "expression nested too deeply"},
    {"swizzles", 1, [](int n) { return "return Color" + repeat(".wzyx", n) + ";"; }, "expression nested too deeply"},
    {"casts", 1, [](int n) { return "return " + repeat("(float4)", n) + "Color;"; }, "expression nested too deeply"},
    {"commas", 1, [](int n) { return "return (" + repeat("Color, ", n) + "Color);"; }, "expression nested too deeply"},
    {"ifs", 2, [](int n) { return repeat("if (On) ", n) + "return Color; return 0;"; }, "expression nested too deeply"},
    {"else ifs", 3, [](int n) { return "if (On) return 0;" + repeat(" else if (On) return Color;", n) + " return 1;"; },
     "expression nested too deeply"},
    {"whiles", 111, [](int n) { return loops("while", n); }, "expression nested too deeply"},
    {"fors", 111, [](int n) { return loops("for", n); }, "expression nested too deeply"},
    {"blocks", 0, [](int n) { return "float4 a = Color;" + repeat("{ a = -a; ", n) + repeat("}", n) + " return a;"; },
     "brackets nested too deeply"},
    {"calls", 0, [](int n) { return "return " + repeat("abs(", n) + "Color" + repeat(")", n) + ";"; },
     "brackets nested too deeply"},
    {"brackets around a sum", 1,
     [](int n) { return "return " + repeat("(", 100) + repeat("Color + ", n) + "Color" + repeat(")", 100) + ";"; },
     "expression nested too deeply"},
};

}  // namespace

// Up to the bounds each shape compiles; one step past them it is refused,
// naming the line.
TEST_F(DeepTest, EachShapeCompilesUpToTheBoundAndIsRefusedPastIt) {
    for (Shape const & s : kShapes) {
        SCOPED_TRACE(s.name);
        // The function body is a bracket, the function's own `()` and `:` two links.
        int within = s.links ? (kChainBound - 10) / s.links : kBracketBound - 1;
        // With 2 links, "conditionals" uses 495 repetitions within the bound and 501 past it.
        // "blocks" and "calls" use 127 and 128.
        int past = s.links ? kChainBound / s.links + 1 : kBracketBound;
        // The effect is held by Released so it is let go when each iteration of the loop ends.
        Released<ID3DXEffect> effect{create(effectWith(s.body(within)))};
        // Only the first 500 characters of the errors are printed, since a deep text can produce
        // long messages.
        EXPECT_NE(effect.get(), nullptr) << errors.substr(0, 500);
        // The refused effect is null and needs no release, so it is not wrapped in Released.
        EXPECT_EQ(create(effectWith(s.body(past))), nullptr);
        EXPECT_EQ(lastResult, E_FAIL);
        // An effect made from memory has no file name, so its messages begin with "memory" and the
        // line.
        EXPECT_NE(errors.find(std::string("memory(4): error: ") + s.refusal), std::string::npos) << errors;
    }
}

// The texts that crashed the process: far past the bounds, refused at once.
TEST_F(DeepTest, HostileTextsFailWithTheirLine) {
    // One hostile body, its trace name, and the refusal text to find.
    struct Case {
        char const * name;
        std::string body;
        char const * message;
    } const cases[] = {
        {"40,000 unary minus signs", "return " + repeat("- ", 40000) + "Color;", "expression nested too deeply"},
        {"a sum of 20,000 terms", "return " + repeat("Color + ", 19999) + "Color;", "expression nested too deeply"},
        {"40,000 logical nots", "return (float4)(" + repeat("!", 40000) + "On);", "expression nested too deeply"},
        {"20,000 assignments", "float4 a;\n" + repeat("a = ", 20000) + "Color; return a;",
         "memory(5): error: expression nested too deeply"},
        {"20,000 conditionals", "return " + repeat("On ? Color : ", 20000) + "Color;", "expression nested too deeply"},
        {"20,000 swizzles", "return Color" + repeat(".x", 20000) + ";", "expression nested too deeply"},
        {"20,000 nested ifs", repeat("if (On) ", 20000) + "return Color; return 0;", "expression nested too deeply"},
        {"10,000 nested brackets", "return " + repeat("(", 10000) + "Color" + repeat(")", 10000) + ";",
         "brackets nested too deeply"},
        {"40,000 decrements", "float4 a = Color;\nreturn " + repeat("--", 40000) + "a;",
         "memory(5): error: expression nested too deeply"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(create(effectWith(c.body)), nullptr);
        EXPECT_EQ(lastResult, E_FAIL);
        std::string const expected = std::string(c.message).compare(0, 6, "memory") == 0
                                         ? c.message
                                         : std::string("memory(4): error: ") + c.message;
        EXPECT_NE(errors.find(expected), std::string::npos) << errors.substr(0, 500);
    }

    // From a file the message names the file, as every compile error does.
    TempDir dir;
    // The same text as a source file; `write` returns the path that the effect is then loaded
    // from.
    std::string path = dir.write("fx/deep.fx", effectWith("return " + repeat("-", 40000) + "Color;"));
    ID3DXEffect * effect = nullptr;
    ID3DXBuffer * buffer = nullptr;
    EXPECT_EQ(D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr, &effect, &buffer), E_FAIL);
    // ASSERT in place of EXPECT, since the buffer is read on the next line.
    ASSERT_NE(buffer, nullptr);
    std::string text(static_cast<char const *>(buffer->GetBufferPointer()));
    buffer->Release();
    // An `rfind` from position 0 that returns 0 means the text begins with the path, which takes
    // the place "memory" has for a source in memory.
    EXPECT_EQ(text.rfind(path + "(4): error: expression nested too deeply", 0), 0u) << text;
}

// Long texts that are not deep are no concern of the bound: comments,
// strings, long lists and many statements.
TEST_F(DeepTest, LongTextsThatAreNotDeepCompile) {
    // The comments hold 5,000 `- ` and `! ` that would be deep as code, so they must be skipped
    // unparsed. The array has 600 initialisers, 600 statements follow, and the sum inside `max`
    // has 101 terms, far below the chain bound.
    std::string const body = "// " + repeat("- ", 5000) + "\n/* " + repeat("! ", 5000) + "*/\n" +
                             "static const float k[600] = {" + repeat("-1.5e-3, ", 599) + "1};\n" +
                             "float4 a = Color;\n" + repeat("a = a + Color * 0.5;\n", 600) +
                             "return a * max(" + repeat("k[1] + ", 100) + "k[0], k[2]);";
    Released<ID3DXEffect> effect{create(effectWith(body))};
    EXPECT_NE(effect.get(), nullptr) << errors.substr(0, 500);
}


// What the compiler lets through also links and draws on the OpenGL backend,
// whose driver compiles the translated text on the caller's stack.
TEST(DeepOpenGLTest, ShapesAtTheBoundDraw) {
    namespace t = platform::testing::d3d9;
    // Resetting at the start and the end keeps the backend choice and logged state of this test
    // out of other tests.
    t::resetAll();
    // An empty reason means an OpenGL context can be had. Any other reason skips the test and
    // prints that reason.
    std::string why = t::openGLUnavailableReason();
    if (!why.empty()) GTEST_SKIP() << "EGL gives no OpenGL 3.3 core context here: " << why;
    // The backend is chosen before the device is made, since CreateDevice is what picks it.
    t::setBackendChoice(t::BackendChoice::OpenGL);
    IDirect3D9 * d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp = d3dtest::windowedParameters(16, 16);
    IDirect3DDevice9 * device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, d3dtest::fakeWindow(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                &device),
              D3D_OK);
    // Confirms the device really went to OpenGL, so the draws below test that backend and not
    // another.
    ASSERT_EQ(t::backendOf(device), t::BackendKind::OpenGL);
    // D3DFVF_XYZ matches the triangle below: three floats per vertex.
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    for (Shape const & s : kShapes) {
        SCOPED_TRACE(s.name);
        // Each shape is used at the same size, within the bound, that the first test compiles.
        std::string const source = effectWith(s.body(s.links ? (kChainBound - 10) / s.links : kBracketBound - 1));
        ID3DXEffect * effect = nullptr;
        // No error buffer is asked for; only the result counts here.
        ASSERT_EQ(D3DXCreateEffect(device, source.data(), static_cast<UINT>(source.size()), nullptr, nullptr, 0, nullptr,
                                   &effect, nullptr),
                  D3D_OK);
        UINT passes = 0;
        // Flags 0 let End put back the state the pass changed, before the next shape's effect
        // begins.
        ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
        ASSERT_EQ(effect->BeginPass(0), D3D_OK);
        // Three vertices at depth 0.5 cover one corner of clip space.
        float const triangle[] = {-1, -1, 0.5f, 1, -1, 0.5f, -1, 1, 0.5f};
        // A stride of 3 * sizeof(float) is 12 bytes per vertex.
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 3 * sizeof(float)), D3D_OK);
        EXPECT_EQ(effect->EndPass(), D3D_OK);
        EXPECT_EQ(effect->End(), D3D_OK);
        effect->Release();
    }
    EXPECT_EQ(device->EndScene(), D3D_OK);
    // A count of 0 shows that no effect or other object is still holding a reference to the
    // device.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);
    t::resetAll();
}
