// The effect grammar effect files are written in beyond plain declarations:
// strings in parentheses, array sizes from constant expressions, arrays of
// shaders and samplers chosen by a pass.
#include "EffectFixture.h"

#include <string>
#include <utility>
#include <vector>

using namespace fxtest;

namespace {

using GrammarTest = EffectTest;

std::string stringOf(ID3DXEffect * effect, D3DXHANDLE handle) {
    LPCSTR text = nullptr;
    if (!handle || FAILED(effect->GetString(handle, &text)) || !text) return "<none>";
    return text;
}

// Returns ~0u when GetParameterDesc fails, which is a count no test expects.
UINT elementsOf(ID3DXEffect * effect, char const * name) {
    D3DXPARAMETER_DESC desc{};
    if (FAILED(effect->GetParameterDesc(effect->GetParameterByName(nullptr, name), &desc))) return ~0u;
    return desc.Elements;
}

// The vertex shader the device has once the technique's first pass began.
IDirect3DVertexShader9 * vertexShaderOf(IDirect3DDevice9 * device, ID3DXEffect * effect, char const * technique) {
    EXPECT_EQ(effect->SetTechnique(technique), D3D_OK);
    UINT passes = 0;
    // D3DXFX_DONOTSAVESTATE keeps End from putting back the shader the device had. The shader
    // chosen by the pass therefore stays bound after this returns, until something else sets one.
    EXPECT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
    EXPECT_EQ(effect->BeginPass(0), D3D_OK);
    IDirect3DVertexShader9 * shader = nullptr;
    EXPECT_EQ(device->GetVertexShader(&shader), D3D_OK);
    // GetVertexShader adds a reference. Releasing it at once keeps the counts balanced, and the
    // returned pointer is then used only for comparison.
    if (shader) shader->Release();   // the effect holds it
    effect->EndPass();
    effect->End();
    return shader;
}

// Same pattern as vertexShaderOf: the reference GetTexture adds is dropped at once, and the
// pointer is returned for comparison. A stage with no texture gives null.
IDirect3DBaseTexture9 * textureAt(IDirect3DDevice9 * device, DWORD stage) {
    IDirect3DBaseTexture9 * texture = nullptr;
    device->GetTexture(stage, &texture);
    if (texture) texture->Release();
    return texture;
}

}  // namespace

// `("text")` is the string: in annotations, in a string parameter, and where
// a macro that stands for a string is put in parentheses.
TEST_F(GrammarTest, AStringInParenthesesIsTheString) {
    // `(Filename)` is a macro that stands for a string, put in parentheses. `(("a" "b"))` joins
    // two adjacent literals inside two pairs of parentheses.
    Released<ID3DXEffect> effect{create(R"(
        #define Filename "stone.dds"
        texture Diffuse < string ResourceName = (Filename); string Space = ("World"); string Twice = (("a" "b")); >;
        string Title = ("Stone");
        string Names[2] = { ("first"), "second" };
        float4x4 World : WORLD < string Space = ("Object"); >;
    )")};
    ASSERT_NE(effect.get(), nullptr) << errors;
    ID3DXEffect * e = effect.get();
    EXPECT_EQ(stringOf(e, e->GetAnnotationByName("Diffuse", "ResourceName")), "stone.dds");
    EXPECT_EQ(stringOf(e, e->GetAnnotationByName("Diffuse", "Space")), "World");
    // The adjacent literals "a" and "b" are joined into a single string.
    EXPECT_EQ(stringOf(e, e->GetAnnotationByName("Diffuse", "Twice")), "ab");
    EXPECT_EQ(stringOf(e, e->GetParameterByName(nullptr, "Title")), "Stone");
    // An array element is found by its name with the index written in, as "Names[0]".
    EXPECT_EQ(stringOf(e, e->GetParameterByName(nullptr, "Names[0]")), "first");
    EXPECT_EQ(stringOf(e, e->GetParameterByName(nullptr, "Names[1]")), "second");
    EXPECT_EQ(stringOf(e, e->GetAnnotationByName("World", "Space")), "Object");

    // Each source is a whole effect, so line numbers count from its own first line.
    struct Case {
        char const * source;
        char const * message;
    } const cases[] = {
        {"string s = (\"a\";\n", "memory(1): error: syntax error: ')' expected, found ';'"},
        {"string s = (\n(\"a\");\n", "memory(2): error: syntax error: ')' expected, found ';'"},
        {"string s = ();\n", "memory(1): error: syntax error: unexpected ')'"},
        {"string s[1] = { \"a\", \"b\" };\n", "memory(1): error: too many initialisers for 's'"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(create(c.source), nullptr);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

// An array's size is any constant integer expression: numbers, constants of
// the effect and macros, in parameters, statics, struct members, typedefs
// and annotations; the shaders compile with them.
TEST_F(GrammarTest, ArraySizesAreConstantExpressions) {
    // The sizes are built from a macro (MAX), a static const (N), a plain const (Pair) and literal
    // numbers. Each array is then used in VS so that the shader compiles with them.
    Released<ID3DXEffect> effect{create(R"(
        #define MAX 3
        static const int N = 4;
        const int Pair = 2;
        float4 a[N];
        float4 b[(4)];
        float4 c[MAX + 1];
        float d[Pair * (N - 1)] = { 1, 2, 3, 4, 5, 6 };
        static const float4 k[N - 2] = { float4(1, 1, 1, 1), float4(2, 2, 2, 2) };
        struct Light { float4 color[N / 2]; };
        Light light;
        typedef float3 Row[MAX];
        Row rows;
        float e < int sizes[N] = { 1, 2, 3, 4 }; >;
        float4 VS(float4 p : POSITION) : POSITION { return p + a[N - 1] + b[3] + c[MAX] + k[1] * d[5] + light.color[1]; }
        technique T { pass { VertexShader = compile vs_2_0 VS(); } }
    )")};
    ASSERT_NE(effect.get(), nullptr) << errors;
    ID3DXEffect * e = effect.get();
    // a[N] is 4 elements, b[(4)] is 4, and c[MAX + 1] is 3 + 1 = 4.
    EXPECT_EQ(elementsOf(e, "a"), 4u);
    EXPECT_EQ(elementsOf(e, "b"), 4u);
    EXPECT_EQ(elementsOf(e, "c"), 4u);
    // d[Pair * (N - 1)] is 2 * 3 = 6 elements.
    EXPECT_EQ(elementsOf(e, "d"), 6u);
    // The struct member's size N / 2 is 4 / 2 = 2 elements.
    EXPECT_EQ(elementsOf(e, "light.color"), 2u);
    // The typedef Row carries its size MAX, 3, into `rows`.
    EXPECT_EQ(elementsOf(e, "rows"), 3u);
    D3DXPARAMETER_DESC desc{};
    // An annotation's array takes its size from the effect's constants as well.
    ASSERT_EQ(e->GetParameterDesc(e->GetAnnotationByName("e", "sizes"), &desc), D3D_OK);
    EXPECT_EQ(desc.Elements, 4u);
    float last = 0;
    // d[5] is the sixth initialiser, 6.
    EXPECT_EQ(e->GetFloat("d[5]", &last), D3D_OK);
    EXPECT_EQ(last, 6.0f);
    // ValidateTechnique passing shows the shader compiled with the arrays sized by these
    // expressions.
    EXPECT_EQ(e->ValidateTechnique("T"), D3D_OK);

    // A size of zero is out of range: N - 4 gives 0, and so does 3 / 4 by integer division, which
    // is refused naming '3'. A float4 value is not a single number, and 70000 is also out of
    // range.
    struct Case {
        char const * source;
        char const * message;
    } const cases[] = {
        {"static const int N = 4;\nfloat a[N - 4];\n", "memory(2): error: value out of range: 'N'"},
        {"float a[Unknown];\n", "memory(1): error: constant expected"},
        {"float a[3 / 4];\n", "memory(1): error: value out of range: '3'"},
        {"float a[];\n", "memory(1): error: constant expected"},
        {"float4 v = 1;\nfloat a[v];\n", "memory(2): error: a single number expected"},
        {"float a[70000];\n", "memory(1): error: value out of range: '70000'"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(create(c.source), nullptr);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

// Constant expressions keep HLSL's integers: literals without a point and
// int and bool values divide and shift as integers, and floats as floats.
TEST_F(GrammarTest, ConstantExpressionsKeepHLSLsIntegers) {
    // Each expression becomes the size of `a`, beside N = 5 and Half = 2.5. Integer division
    // truncates toward zero: -7 / 2 + 5 is -3 + 5 = 2, and -7 % 4 + 4 is -3 + 4 = 1.
    struct Size {
        char const * expression;
        UINT elements;
    } const sizes[] = {
        {"7 / 2", 3},      {"7 % 4", 3},           {"1 << 3", 8},          {"(1 << 4) >> 2", 4},
        {"6 & 3", 2},      {"4 | 1", 5},           {"6 ^ 3", 5},           {"~0 & 7", 7},
        {"-7 / 2 + 5", 2}, {"-7 % 4 + 4", 1},      {"7.0 / 2 * 2", 7},     {"float(7) / 2 * 2", 7},
        {"int(3.5) * 2", 6}, {"N / 2", 2},         {"1 + 2 * 3 << 1", 14}, {"2 | 1 << 2 + 1 ^ 3", 11},
        {"0x10 >> 1", 8},  {"Half * 2", 5},        {"true + true", 2},     {"7 / 2.0 * 2", 7},
    };
    for (Size const & c : sizes) {
        SCOPED_TRACE(c.expression);
        Released<ID3DXEffect> effect{create(std::string("static const int N = 5;\nstatic const float Half = 2.5;\n"
                                                        "float a[") + c.expression + "];\n")};
        ASSERT_NE(effect.get(), nullptr) << errors;
        EXPECT_EQ(elementsOf(effect.get(), "a"), c.elements);
    }

    // The same rules hold in initial values. 7 / 2 is the integer 3 before it becomes a float,
    // while 7.0 / 2 and 7 / 2.0f are 3.5. 7 % 2.5 is 2, and 3 << 2 | 1 is 13.
    Released<ID3DXEffect> effect{create(R"(
        float half = 7 / 2;
        float exact = 7.0 / 2;
        float mixed = 7 / 2.0f;
        int rest = 7 % 3;
        float floatRest = 7 % 2.5;
        float4 v = float4(7, 8, 9, 10) / 2;
        int4 w = int4(7, 8, 9, 10) / 2;
        float shifted = 3 << 2 | 1;
    )")};
    ASSERT_NE(effect.get(), nullptr) << errors;
    ID3DXEffect * e = effect.get();
    float f = 0;
    // In each comma expression the getter fills `f` first, and then `f` is compared. The HRESULT
    // the getter returns is not checked.
    EXPECT_EQ((e->GetFloat("half", &f), f), 3.0f);
    EXPECT_EQ((e->GetFloat("exact", &f), f), 3.5f);
    EXPECT_EQ((e->GetFloat("mixed", &f), f), 3.5f);
    EXPECT_EQ((e->GetFloat("floatRest", &f), f), 2.0f);
    EXPECT_EQ((e->GetFloat("shifted", &f), f), 13.0f);
    INT i = 0;
    EXPECT_EQ((e->GetInt("rest", &i), i), 1);
    D3DXVECTOR4 v;
    EXPECT_EQ((e->GetVector("v", &v), v), D3DXVECTOR4(3.5f, 4, 4.5f, 5));
    // int4 division truncates each part: 7 / 2 = 3 and 9 / 2 = 4.
    EXPECT_EQ((e->GetVector("w", &v), v), D3DXVECTOR4(3, 4, 4, 5));
}

// A division or a remainder by zero in any constant expression of the
// effect fails it, naming the line: sizes, initial values, state indices,
// and a constant index of a shader array.
TEST_F(GrammarTest, DivisionByZeroInAConstantExpressionFailsTheEffect) {
    std::string const head = "float4 VS(float4 p : POSITION) : POSITION { return p; }\n"
                             "VertexShader vs[2] = { compile vs_2_0 VS(), compile vs_2_0 VS() };\n";
    struct Case {
        char const * source;
        char const * message;
    } const cases[] = {
        {"float A[1 + 4/0];\n", "memory(3): error: division by zero"},
        {"static const int Zero = 0;\nfloat A[4 % Zero];\n", "memory(4): error: modulo by zero"},
        {"float A[2];\nfloat x = 1.0 / 0;\n", "memory(4): error: division by zero"},
        {"float4 x = float4(1, 2, 3, 4) / float4(1, 1, 0, 1);\n", "memory(3): error: division by zero"},
        {"float x < float y = 2 % 0.0; >;\n", "memory(3): error: modulo by zero"},
        {"technique T { pass {\nVertexShader = (vs[1/0]); } }\n",
         "memory(4): error: division by zero in the index of 'vs'"},
        {"technique T { pass {\nVertexShader = <vs[2 % (1 - 1)]>; } }\n",
         "memory(4): error: division by zero in the index of 'vs'"},
        {"technique T { pass {\nTexture[4/0] = NULL; } }\n", "memory(4): error: division by zero"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.source);
        // A case passes only if the effect is refused and the message, with its line, is found in
        // the errors.
        EXPECT_EQ(create(head + c.source), nullptr);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

// What a pass names for a shader state is a shader of the state's kind, an
// array's element within it, and a profile of that kind; else the effect
// fails, naming the line, the type and the profile.
TEST_F(GrammarTest, AShaderStateTakesAShaderOfItsKind) {
    std::string const head = R"(float4 VS(float4 p : POSITION) : POSITION { return p; }
float4 PS() : COLOR { return 1; }
PixelShader ps[4] = { compile ps_2_0 PS(), compile ps_2_0 PS(), compile ps_2_0 PS(), compile ps_2_0 PS() };
VertexShader one = compile vs_2_0 VS();
float arr[4];
int Index;
)";
    struct Case {
        char const * source;
        char const * message;
    } const cases[] = {
        {"technique T { pass {\nPixelShader = (ps[4]); } }", "memory(8): error: index 4 is past the end of 'ps', which has 4 elements"},
        {"technique T { pass {\nPixelShader = <ps[2 * 2 + 1]>; } }", "memory(8): error: index 5 is past the end of 'ps'"},
        {"technique T { pass {\nVertexShader = (one[0]); } }", "memory(8): error: 'one' is indexed, and it is no array"},
        {"technique T { pass {\nPixelShader = (arr[Index]); } }",
         "memory(8): error: 'PixelShader' takes a pixel shader, and 'arr' is of type float[4]"},
        {"technique T { pass {\nPixelShader = (arr[1]); } }", "'arr' is of type float[4]"},
        {"technique T { pass {\nVertexShader = (Index); } }",
         "memory(8): error: 'VertexShader' takes a vertex shader, and 'Index' is of type int"},
        {"technique T { pass {\nVertexShader = (ps[Index]); } }", "'ps' is of type PixelShader[4]"},
        {"technique T { pass {\nPixelShader = (ps); } }", "'ps' is of type PixelShader[4]"},
        {"technique T { pass {\nPixelShader = <one>; } }", "'one' is of type VertexShader"},
        {"technique T { pass {\nPixelShader = compile vs_2_0 VS(); } }",
         "memory(8): error: vs_2_0 is a vertex shader profile, and 'PixelShader' takes a pixel shader"},
        {"PixelShader p =\ncompile vs_2_0 VS();", "memory(8): error: vs_2_0 is a vertex shader profile, and 'p'"},
        {"technique T { pass {\nVertexShader = compile VS_PROFILE VS(); } }",
         "memory(8): error: 'VS_PROFILE' is not a shader profile"},
        {"VertexShader v =\ncompile vs_4_0 VS();", "memory(8): error: 'vs_4_0' is not a shader profile"},
        {"VertexShader v[1] = {\ncompile vs_2_sw VS() };", "memory(8): error: 'vs_2_sw' is not a shader profile"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(create(head + c.source), nullptr);
        EXPECT_EQ(lastResult, E_FAIL);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
    // A profile named by a macro the game defines is one.
    D3DXMACRO const defines[] = {{"VS_PROFILE", "vs_2_0"}, {nullptr, nullptr}};
    // ps[3] is the last element of four, so this constant index is within the array.
    Released<ID3DXEffect> effect{create(head + "technique T { pass { VertexShader = compile VS_PROFILE VS(); "
                                               "PixelShader = (ps[3]); } }", defines)};
    EXPECT_NE(effect.get(), nullptr) << errors;
}

// An effect compiles a bounded number of distinct shaders, counted before
// any compiles: those its passes reach, each profile, function and
// arguments once.
TEST_F(GrammarTest, TheShadersAnEffectCompilesAreBounded) {
    auto array = [](int count) {
        std::string source = "float4 VS(float4 p : POSITION, uniform float k) : POSITION { return p * k; }\n"
                             "int Index;\nVertexShader vs[" + std::to_string(count) + "] = {\n";
        for (int i = 0; i < count; ++i) source += " compile vs_2_0 VS(" + std::to_string(i) + "),\n";
        return source + "};\n";
    };
    // 300 declared, one reached; and the same compile written many times.
    std::string reached = array(300) + "technique T { pass { VertexShader = (vs[299]); } }\n";
    for (int i = 0; i < 300; ++i) reached += "technique U" + std::to_string(i) + " { pass { VertexShader = compile vs_2_0 VS(1); } }\n";
    Released<ID3DXEffect> effect{create(reached)};
    EXPECT_NE(effect.get(), nullptr) << errors;

    EXPECT_EQ(create(array(257) + "technique T {\npass { VertexShader = (vs[Index]); } }\n"), nullptr);
    EXPECT_NE(errors.find("memory(263): error: the effect compiles more than 256 shaders"), std::string::npos)
        << errors;
    std::string inline_ = "float4 VS(float4 p : POSITION, uniform float k) : POSITION { return p * k; }\n";
    for (int i = 0; i < 257; ++i)
        inline_ += "technique T" + std::to_string(i) + " { pass { VertexShader = compile vs_2_0 VS(" +
                   std::to_string(i) + "); } }\n";
    EXPECT_EQ(create(inline_), nullptr);
    EXPECT_NE(errors.find("memory(258): error: the effect compiles more than 256 shaders"), std::string::npos)
        << errors;
}

// `VertexShader = (vs[Bones]);` takes the element the parameter's value
// names each time the pass begins; an index past either end takes that end.
TEST_F(GrammarTest, AShaderArrayIsIndexedByParametersWhenThePassBegins) {
    // The Bracketed technique puts 3,000 parentheses around Bones in its index. The Case loop
    // below expects it to choose just as Bones alone does.
    Released<ID3DXEffect> effect{create(R"(
        int Bones = 1;
        float Scale = 1;
        static const int Last = 2;
        float4 Tint;
        float4 VS(float4 p : POSITION, uniform int n) : POSITION { return p * n + Tint; }
        VertexShader Skin[3] = { compile vs_2_0 VS(1), compile vs_2_0 VS(2), compile vs_2_0 VS(3) };
        technique ByBones { pass { VertexShader = (Skin[Bones]); } }
        technique ByExpression { pass { VertexShader = <Skin[(Bones + 1) * Scale - 1]>; } }
        technique ByStatic { pass { VertexShader = (Skin[Last]); } }
        technique Bracketed { pass { VertexShader = (Skin[)" + std::string(3000, '(') + "Bones" + std::string(3000, ')') + R"(]); } }
        technique One { pass { VertexShader = compile vs_2_0 VS(1); } }
        technique Two { pass { VertexShader = compile vs_2_0 VS(2); } }
        technique Three { pass { VertexShader = compile vs_2_0 VS(3); } }
    )")};
    ASSERT_NE(effect.get(), nullptr) << errors;
    ID3DXEffect * e = effect.get();
    // One, Two and Three compile the same VS(1), VS(2) and VS(3) as Skin's elements. The pointers
    // they give are the ones each array choice is compared with.
    IDirect3DVertexShader9 * const shaders[3] = {vertexShaderOf(device, e, "One"), vertexShaderOf(device, e, "Two"),
                                                 vertexShaderOf(device, e, "Three")};
    ASSERT_NE(shaders[0], nullptr);
    // Distinct shaders make each comparison below tell the three elements apart.
    ASSERT_NE(shaders[0], shaders[1]);
    ASSERT_NE(shaders[1], shaders[2]);

    struct Case {
        int bones;
        float scale;
        int byBones;
        int byExpression;
    } const cases[] = {
        {0, 1, 0, 0}, {1, 1, 1, 1}, {2, 1, 2, 2}, {7, 1, 2, 2}, {-1, 1, 0, 0}, {0, 2, 0, 1}, {1, 0.5f, 1, 0},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(testing::Message() << "Bones " << c.bones << ", Scale " << c.scale);
        ASSERT_EQ(e->SetInt("Bones", c.bones), D3D_OK);
        ASSERT_EQ(e->SetFloat("Scale", c.scale), D3D_OK);
        EXPECT_EQ(vertexShaderOf(device, e, "ByBones"), shaders[c.byBones]);
        EXPECT_EQ(vertexShaderOf(device, e, "ByExpression"), shaders[c.byExpression]);
        // Last is a static 2, so this technique takes Skin[2] whatever the parameters are.
        EXPECT_EQ(vertexShaderOf(device, e, "ByStatic"), shaders[2]);
        EXPECT_EQ(vertexShaderOf(device, e, "Bracketed"), shaders[c.byBones]);
    }
    for (char const * technique : {"ByBones", "ByExpression", "ByStatic"})
        EXPECT_EQ(e->ValidateTechnique(technique), D3D_OK) << technique;

    // Between two passes of one Begin the value changes what the next pass takes.
    ASSERT_EQ(e->SetTechnique("ByBones"), D3D_OK);
    // The device starts with no shader here, so what End puts back can be seen after it.
    device->SetVertexShader(nullptr);
    UINT passes = 0;
    // Flags 0 make End put back the device's earlier shader.
    ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
    // Bones is changed between two passes of one Begin, with no End in between.
    for (int bones : {2, 0}) {
        e->SetInt("Bones", bones);
        ASSERT_EQ(e->BeginPass(0), D3D_OK);
        IDirect3DVertexShader9 * bound = nullptr;
        device->GetVertexShader(&bound);
        EXPECT_EQ(bound, shaders[bones]);
        // GetVertexShader added a reference, which is given back here.
        if (bound) bound->Release();
        e->EndPass();
    }
    // End puts back the shader the device had.
    e->End();
    IDirect3DVertexShader9 * after = nullptr;
    device->GetVertexShader(&after);
    EXPECT_EQ(after, nullptr);
    if (after) after->Release();

    // A NULL element takes the shader away.
    Released<ID3DXEffect> withNull{create(R"(
        int Which = 0;
        float4 VS(float4 p : POSITION) : POSITION { return p; }
        VertexShader Maybe[2] = { compile vs_2_0 VS(), NULL };
        technique T { pass { VertexShader = (Maybe[Which]); } }
    )")};
    ASSERT_NE(withNull.get(), nullptr) << errors;
    IDirect3DVertexShader9 * const first = vertexShaderOf(device, withNull.get(), "T");
    EXPECT_NE(first, nullptr);
    withNull->SetInt("Which", 1);
    EXPECT_EQ(vertexShaderOf(device, withNull.get(), "T"), nullptr);
    withNull->SetInt("Which", 0);
    EXPECT_EQ(vertexShaderOf(device, withNull.get(), "T"), first);
    // vertexShaderOf leaves the last chosen shader bound, so the device is cleared for later
    // tests.
    device->SetVertexShader(nullptr);
}

// CommitChanges inside a pass chooses the element again: the index is a
// state the changed parameter reaches. A NULL element takes the shader away.
TEST_F(GrammarTest, CommitChangesChoosesTheShaderAgain) {
    // The pixel index Index / 2 + Index % 2 gives 0, 1 and 1 for Index 0, 1 and 2. The vertex
    // element for Index 2 is NULL.
    Released<ID3DXEffect> effect{create(R"(
        int Index = 0;
        float4 VS(float4 p : POSITION, uniform float k) : POSITION { return p * k; }
        float4 PS(uniform float k) : COLOR { return k; }
        VertexShader vs[3] = { compile vs_2_0 VS(1), compile vs_2_0 VS(2), NULL };
        PixelShader ps[2] = { compile ps_2_0 PS(1), compile ps_2_0 PS(2) };
        technique T { pass { VertexShader = (vs[Index]); PixelShader = (ps[Index / 2 + Index % 2]); } }
    )")};
    ASSERT_NE(effect.get(), nullptr) << errors;
    ID3DXEffect * e = effect.get();
    // Reads both bound shaders, gives back the references the getters added, and returns the
    // pointers as a pair that compares as one value.
    auto const shaders = [&] {
        IDirect3DVertexShader9 * vertex = nullptr;
        IDirect3DPixelShader9 * pixel = nullptr;
        device->GetVertexShader(&vertex);
        device->GetPixelShader(&pixel);
        if (vertex) vertex->Release();
        if (pixel) pixel->Release();
        return std::make_pair(static_cast<void *>(vertex), static_cast<void *>(pixel));
    };
    std::pair<void *, void *> chosen[3];
    // Each index is first run through a fresh Begin and BeginPass. What that binds is the
    // reference CommitChanges must reproduce.
    for (int index : {0, 1, 2}) {
        e->SetInt("Index", index);
        UINT passes = 0;
        ASSERT_EQ(e->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
        ASSERT_EQ(e->BeginPass(0), D3D_OK);
        chosen[index] = shaders();
        e->EndPass();
        e->End();
    }
    ASSERT_NE(chosen[0].first, chosen[1].first);
    ASSERT_EQ(chosen[2].first, nullptr);
    ASSERT_NE(chosen[0].second, chosen[1].second);

    e->SetInt("Index", 0);
    UINT passes = 0;
    ASSERT_EQ(e->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(e->BeginPass(0), D3D_OK);
    // The order 1, 2, 0, 1 moves to the NULL element and back again.
    for (int index : {1, 2, 0, 1}) {
        SCOPED_TRACE(index);
        e->SetInt("Index", index);
        // The log is cleared so that the count below covers only CommitChanges.
        t::clearFrameLog();
        ASSERT_EQ(e->CommitChanges(), D3D_OK);
        EXPECT_EQ(shaders(), chosen[index]);
        // Every commit sets the vertex shader once, including the one that takes it away.
        EXPECT_EQ(t::currentFrame().count(t::Op::SetVertexShader), 1u);
    }
    e->EndPass();
    e->End();
    // Begin ran with D3DXFX_DONOTSAVESTATE, so the shaders stay bound until they are cleared here.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
}

TEST_F(GrammarTest, AnIndexThatIsNoNumberFailsTheEffect) {
    std::string const head = "float4 Tint;\nfloat4 VS(float4 p : POSITION) : POSITION { return p; }\n"
                             "VertexShader Skin[2] = { compile vs_2_0 VS(), compile vs_2_0 VS() };\n";
    struct Case {
        char const * pass;
        char const * message;
    } const cases[] = {
        {"VertexShader = (Skin[Missing]);", "memory(4): error: unknown name 'Missing' in an index"},
        {"VertexShader = (Skin[Tint]);", "memory(4): error: an index takes a number, and 'Tint' is none"},
        {"VertexShader = (Skin[]);", "memory(4): error: syntax error: unexpected ']'"},
        {"VertexShader = (Skin[1 1]);", "memory(4): error: syntax error: unexpected '1'"},
        {"VertexShader = (Skin[-1]);", "memory(4): error: index out of range in the value of 'VertexShader'"},
        {"VertexShader = (Skin[0.5]);", "memory(4): error: index out of range in the value of 'VertexShader'"},
        {"VertexShader = (Skin[((1)]);", "memory(4): error: syntax error: unexpected ']'"},
        {"VertexShader = (Skin[1 +]);", "memory(4): error: syntax error: unexpected ']'"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.pass);
        EXPECT_EQ(create(head + "technique T { pass { " + c.pass + " } }\n"), nullptr);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
    std::string const tooMany = "float4 VS(float4 p : POSITION) : POSITION { return p; }\n"
                                "VertexShader Skin[1] = { compile vs_2_0 VS(), compile vs_2_0 VS() };\n";
    // Two initialisers for a one-element array are refused, naming the array.
    EXPECT_EQ(create(tooMany), nullptr);
    EXPECT_NE(errors.find("memory(2): error: too many initialisers for 'Skin'"), std::string::npos) << errors;
}

// A sampler array takes a sampler_state block for each element; a pass sets
// an element, by a constant or by a parameter. A shader gives the elements
// registers one after the other, and each gets its element's texture.
TEST_F(GrammarTest, SamplerArraysTakeASamplerStateBlockForEachElement) {
    // Each element has its own block, and `<tA>` and `(tB)` name a texture in both forms.
    // Sampler[0] always takes Layers[1], and Sampler[1] takes whichever element Which names.
    Released<ID3DXEffect> effect{create(R"(
        texture tA;
        texture tB;
        int Which = 0;
        sampler Layers[2] = {
            sampler_state { Texture = <tA>; MagFilter = Point; },
            sampler_state { Texture = (tB); MagFilter = Linear; AddressU = Mirror; },
        };
        texture tC;
        sampler Other = sampler_state { Texture = <tC>; };
        float4 PS(float2 uv : TEXCOORD0) : COLOR { return tex2D(Other, uv) * tex2D(Layers[1], uv) + tex2D(Layers[0], uv); }
        technique T { pass { Sampler[0] = (Layers[1]); Sampler[1] = <Layers[Which]>; } }
        technique Shaded { pass { PixelShader = compile ps_2_0 PS(); } }
    )")};
    ASSERT_NE(effect.get(), nullptr) << errors;
    ID3DXEffect * e = effect.get();
    EXPECT_EQ(elementsOf(e, "Layers"), 2u);
    // The second element's assignments keep their written order: Texture, MagFilter and then
    // AddressU.
    auto second = fx::samplerAssignments(e, "Layers[1]");
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[2].state, "AddressU");

    IDirect3DTexture9 * textures[2] = {};
    for (auto *& texture : textures)
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    e->SetTexture("tA", textures[0]);
    e->SetTexture("tB", textures[1]);
    for (int which : {0, 1}) {
        SCOPED_TRACE(which);
        e->SetInt("Which", which);
        UINT passes = 0;
        ASSERT_EQ(e->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
        ASSERT_EQ(e->BeginPass(0), D3D_OK);
        // Stage 0 always holds tB, the texture of Layers[1].
        EXPECT_EQ(textureAt(device, 0), textures[1]);
        EXPECT_EQ(textureAt(device, 1), textures[which]);
        DWORD filter = 0;
        device->GetSamplerState(1, D3DSAMP_MAGFILTER, &filter);
        // Layers[0] sets Point and Layers[1] sets Linear, so the filter follows Which.
        EXPECT_EQ(filter, static_cast<DWORD>(which ? D3DTEXF_LINEAR : D3DTEXF_POINT));
        e->EndPass();
        e->End();
    }

    IDirect3DTexture9 * other = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &other, nullptr), D3D_OK);
    e->SetTexture("tC", other);
    // The array takes registers s0 and s1 as one entry, so Other, the second entry, gets s2.
    auto const samplers = fx::passShaders(e, e->GetPass("Shaded", 0)).pixel.samplers;
    ASSERT_EQ(samplers.size(), 2u);
    EXPECT_EQ(samplers[0].name + " s" + std::to_string(samplers[0].index), "Layers s0");
    EXPECT_EQ(samplers[1].name + " s" + std::to_string(samplers[1].index), "Other s2");
    ASSERT_EQ(e->SetTechnique("Shaded"), D3D_OK);
    UINT passes = 0;
    ASSERT_EQ(e->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(e->BeginPass(0), D3D_OK);
    EXPECT_EQ(textureAt(device, 0), textures[0]);
    EXPECT_EQ(textureAt(device, 1), textures[1]);
    EXPECT_EQ(textureAt(device, 2), other);
    e->EndPass();
    e->End();

    // The stages and the effect's textures are cleared first. A Release count of 0 then shows that
    // nothing else still holds any texture.
    for (DWORD stage : {0u, 1u, 2u}) device->SetTexture(stage, nullptr);
    e->SetTexture("tA", nullptr);
    e->SetTexture("tB", nullptr);
    e->SetTexture("tC", nullptr);
    for (auto * texture : textures) EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(other->Release(), 0u);
}

// Passes that choose from one array share its shaders: two thousand passes
// over an array of 65,536 cost one list, and Begin and validation read it once.
TEST_F(GrammarTest, PassesChoosingFromOneArrayShareIt) {
    // Of 65,536 elements only the first two are given, NULL and a compiled VS. Every pass indexes
    // by i = 1, and the 2,000 passes are written as 2,000 lines.
    std::string source = "int i = 1;\nfloat4 VS(float4 p : POSITION) : POSITION { return p; }\n"
                         "VertexShader v[65536] = { NULL, compile vs_2_0 VS() };\ntechnique T {\n";
    for (int pass = 0; pass < 2000; ++pass) source += " pass { VertexShader = (v[i]); }\n";
    Released<ID3DXEffect> effect{create(source + "}\n")};
    ASSERT_NE(effect.get(), nullptr) << errors;
    EXPECT_EQ(effect->ValidateTechnique("T"), D3D_OK);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(passes, 2000u);
    // The first and last passes both bind v[1], which is not null.
    for (UINT pass : {0u, 1999u}) {
        ASSERT_EQ(effect->BeginPass(pass), D3D_OK);
        IDirect3DVertexShader9 * bound = nullptr;
        device->GetVertexShader(&bound);
        EXPECT_NE(bound, nullptr);
        if (bound) bound->Release();
        effect->EndPass();
    }
    effect->End();
}

// Samplers in every form an effect declares them: with `= sampler_state`,
// with the state block straight after the name, and as `SamplerState`, a
// sampler of no kind.
TEST_F(GrammarTest, SamplersAreDeclaredInEveryForm) {
    Released<ID3DXEffect> effect{create(R"(
        texture Tex;
        sampler2D Plain { Texture = <Tex>; MinFilter = Linear; };
        sampler2D Registered : register(s3) < string Note = "n"; > { Texture = (Tex); AddressU = Clamp; };
        samplerCUBE Cube { Texture = <Tex>; };
        SamplerState Kindless;
        SamplerState Blocked { Texture = <Tex>; MagFilter = Point; };
        sampler Assigned = sampler_state { Texture = <Tex>; };
        technique T { pass { Sampler[0] = (Plain); Sampler[1] = <Blocked>; } }
    )")};
    ASSERT_NE(effect.get(), nullptr) << errors;
    ID3DXEffect * e = effect.get();
    // The states column counts the assignments in each block. Plain has 2 (Texture and MinFilter),
    // Kindless has 0 without a block, and Assigned has 1.
    struct Expected {
        char const * name;
        D3DXPARAMETER_TYPE type;
        size_t states;
    } const expected[] = {
        {"Plain", D3DXPT_SAMPLER2D, 2},  {"Registered", D3DXPT_SAMPLER2D, 2}, {"Cube", D3DXPT_SAMPLERCUBE, 1},
        {"Kindless", D3DXPT_SAMPLER, 0}, {"Blocked", D3DXPT_SAMPLER, 2},      {"Assigned", D3DXPT_SAMPLER, 1},
    };
    for (Expected const & x : expected) {
        SCOPED_TRACE(x.name);
        D3DXPARAMETER_DESC desc{};
        ASSERT_EQ(e->GetParameterDesc(e->GetParameterByName(nullptr, x.name), &desc), D3D_OK);
        EXPECT_EQ(desc.Class, D3DXPC_OBJECT);
        EXPECT_EQ(desc.Type, x.type);
        EXPECT_EQ(fx::samplerAssignments(e, x.name).size(), x.states);
    }
    EXPECT_EQ(stringOf(e, e->GetAnnotationByName("Registered", "Note")), "n");

    IDirect3DTexture9 * texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    e->SetTexture("Tex", texture);
    UINT passes = 0;
    ASSERT_EQ(e->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(e->BeginPass(0), D3D_OK);
    // Sampler[0] is Plain and Sampler[1] is Blocked; both name Tex.
    EXPECT_EQ(textureAt(device, 0), texture);
    EXPECT_EQ(textureAt(device, 1), texture);
    DWORD filter = 0;
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
    // Plain's MinFilter is Linear on stage 0, and Blocked's MagFilter is Point on stage 1.
    EXPECT_EQ(filter, static_cast<DWORD>(D3DTEXF_LINEAR));
    device->GetSamplerState(1, D3DSAMP_MAGFILTER, &filter);
    EXPECT_EQ(filter, static_cast<DWORD>(D3DTEXF_POINT));
    e->EndPass();
    e->End();
    // Unbinding the texture from both stages and the effect is what lets the Release below reach
    // 0.
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    e->SetTexture("Tex", nullptr);
    EXPECT_EQ(texture->Release(), 0u);

    // A block that is not one of sampler states, or on what is no sampler.
    struct Case {
        char const * source;
        char const * message;
    } const cases[] = {
        {"sampler2D S {\nCullMode = None; };\n", "memory(2): error: unknown sampler state 'CullMode'"},
        {"float4 v { Texture = NULL; };\n", "memory(1): error: syntax error: ';' expected, found '{'"},
        {"sampler2D S { Texture = <T> };\n", "memory(1): error: syntax error: ';' expected"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(create(c.source), nullptr);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

// The keywords Direct3D 9's compiler takes in any case: matrix, vector,
// string, texture, pixelshader, vertexshader, technique, pass and asm (the
// sampler types too), and the type names it predefines as typedefs, which
// are not case-sensitive: FLOAT, DWORD and every vector and matrix name.
// int, bool, half and uint alone keep their case.
TEST_F(GrammarTest, SomeKeywordsAreTakenInAnyCase) {
    // The source mixes upper, lower and mixed case for each keyword. An ASM block in capitals also
    // makes up a pass.
    Released<ID3DXEffect> effect{create(R"(
        Matrix transform;
        MATRIX<float, 3, 2> small;
        Vector direction;
        vector<int, 2> pair;
        String title = "t";
        Texture diffuse;
        TEXTURE2D flat;
        Sampler2D s = sampler_state { Texture = <diffuse>; };
        float4 VS(float4 p : POSITION) : POSITION { return p; }
        vertexshader shaded = compile vs_2_0 VS();
        PIXELSHADER none = NULL;
        TECHNIQUE Upper { PASS P { VertexShader = (shaded); } Pass Q { PixelShader = ASM { ps_1_1 mov r0, v0 }; } }
        Technique Mixed { pass { PixelShader = (none); } }
        FLOAT scale; Float4 tint; Dword count; INT2 span; HALF3x2 blend; Bool4 flags;
        struct S { FLOAT a; Float2 b; }; S s2;
    )")};
    ASSERT_NE(effect.get(), nullptr) << errors;
    ID3DXEffect * e = effect.get();
    struct Expected {
        char const * name;
        D3DXPARAMETER_CLASS cls;
        D3DXPARAMETER_TYPE type;
        UINT rows, columns;
    } const expected[] = {
        {"transform", D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 4}, {"small", D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 3, 2},
        {"direction", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4},      {"pair", D3DXPC_VECTOR, D3DXPT_INT, 1, 2},
        {"title", D3DXPC_OBJECT, D3DXPT_STRING, 0, 0},         {"diffuse", D3DXPC_OBJECT, D3DXPT_TEXTURE, 0, 0},
        {"flat", D3DXPC_OBJECT, D3DXPT_TEXTURE2D, 0, 0},       {"s", D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 0, 0},
        {"shaded", D3DXPC_OBJECT, D3DXPT_VERTEXSHADER, 0, 0},  {"none", D3DXPC_OBJECT, D3DXPT_PIXELSHADER, 0, 0},
        {"scale", D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1},          {"tint", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4},
        {"count", D3DXPC_SCALAR, D3DXPT_INT, 1, 1},            {"span", D3DXPC_VECTOR, D3DXPT_INT, 1, 2},
        {"blend", D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 3, 2},  {"flags", D3DXPC_VECTOR, D3DXPT_BOOL, 1, 4},
        {"s2.a", D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1},           {"s2.b", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 2},
    };
    for (Expected const & x : expected) {
        SCOPED_TRACE(x.name);
        D3DXPARAMETER_DESC desc{};
        ASSERT_EQ(e->GetParameterDesc(e->GetParameterByName(nullptr, x.name), &desc), D3D_OK);
        EXPECT_EQ(desc.Class, x.cls);
        EXPECT_EQ(desc.Type, x.type);
        // Rows and columns are checked only for numeric parameters, not for objects.
        if (x.cls != D3DXPC_OBJECT) {
            EXPECT_EQ(desc.Rows, x.rows);
            EXPECT_EQ(desc.Columns, x.columns);
        }
    }
    D3DXEFFECT_DESC desc{};
    ASSERT_EQ(e->GetDesc(&desc), D3D_OK);
    // Upper and Mixed are two techniques whatever the case of their keyword.
    EXPECT_EQ(desc.Techniques, 2u);
    D3DXTECHNIQUE_DESC upper{};
    ASSERT_EQ(e->GetTechniqueDesc(e->GetTechniqueByName("Upper"), &upper), D3D_OK);
    // Both passes count, PASS P and Pass Q with its ASM block.
    EXPECT_EQ(upper.Passes, 2u);

    // Each of these names in another case is refused as an unknown type.
    for (char const * source : {"INT x;\n", "Bool x;\n", "Half x;\n", "UINT x;\n", "Double x;\n"}) {
        SCOPED_TRACE(source);
        EXPECT_EQ(create(source), nullptr);
        EXPECT_NE(errors.find("memory(1): error: unknown type"), std::string::npos) << errors;
    }
}

// Interpolation modifiers stand before a struct member's or a parameter's
// type; `linear` and the others alone are names.
TEST_F(GrammarTest, InterpolationModifiersStandBeforeTypes) {
    // Modifiers stand before member and parameter types, and two may be stacked, as in `centroid
    // linear`. `linear`, `centroid` and `noperspective` then also serve as parameter names.
    Released<ID3DXEffect> effect{create(R"(
        struct V { centroid float4 colour : COLOR0; linear float2 uv : TEXCOORD0;
                   noperspective float k : TEXCOORD1; nointerpolation float4 n : TEXCOORD2; centroid linear float m : TEXCOORD4; };
        V shared0;
        float linear = 0.5; float centroid; float4 noperspective;
        float4 PS(centroid V v, nointerpolation float k : TEXCOORD3) : COLOR { return v.colour * k * linear; }
        technique T { pass { PixelShader = compile ps_2_0 PS(); } }
    )")};
    ASSERT_NE(effect.get(), nullptr) << errors;
    ID3DXEffect * e = effect.get();
    D3DXPARAMETER_DESC desc{};
    ASSERT_EQ(e->GetParameterDesc(e->GetParameterByName(nullptr, "shared0"), &desc), D3D_OK);
    // Five members, counting m, which has two modifiers.
    EXPECT_EQ(desc.StructMembers, 5u);
    ASSERT_EQ(e->GetParameterDesc(e->GetParameterByName(nullptr, "shared0.colour"), &desc), D3D_OK);
    EXPECT_STREQ(desc.Semantic, "COLOR0");
    EXPECT_EQ(desc.Columns, 4u);
    ASSERT_EQ(e->GetParameterDesc(e->GetParameterByName(nullptr, "shared0.uv"), &desc), D3D_OK);
    EXPECT_STREQ(desc.Semantic, "TEXCOORD0");
    // Each modifier word also names a parameter, found by that name.
    for (char const * name : {"linear", "centroid", "noperspective"})
        EXPECT_NE(e->GetParameterByName(nullptr, name), nullptr) << name;
}
