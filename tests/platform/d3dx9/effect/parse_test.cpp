// Reading .fx sources: declarations, values, macros, includes and errors.
#include "EffectFixture.h"
#include "support/temp_dir.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_set>
#include <vector>

using namespace fxtest;

namespace {

// Walks the effect's top-level parameters by index, from 0 up to the count GetDesc reports,
// passing a null parent handle. It returns their names in declaration order, so the tests compare
// whole vectors and order matters as much as content.
std::vector<std::string> parameterNames(ID3DXEffect * effect) {
    std::vector<std::string> names;
    D3DXEFFECT_DESC desc{};
    effect->GetDesc(&desc);
    for (UINT i = 0; i < desc.Parameters; ++i) {
        D3DXPARAMETER_DESC p{};
        effect->GetParameterDesc(effect->GetParameter(nullptr, i), &p);
        names.push_back(p.Name);
    }
    return names;
}

using ParseTest = EffectTest;

}  // namespace

// Statics such as the constant behind "scaled" give that parameter its value but are not
// parameters themselves, so they must be absent from this list.
TEST_F(ParseTest, DeclaresParametersTechniquesAndFunctionsButNotStatics) {
    Released<ID3DXEffect> effect{create(kMeshEffect)};
    ASSERT_NE(effect.get(), nullptr) << errors;
    D3DXEFFECT_DESC desc{};
    ASSERT_EQ(effect->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Techniques, 1u);
    EXPECT_EQ(desc.Functions, 2u);
    EXPECT_EQ(parameterNames(effect.get()),
              (std::vector<std::string>{"mViewProj", "mWorldViewProj", "mWorldMatrixArray", "boneCount", "bAlphaBlend",
                                        "fade", "tint", "fillColor", "tBase", "sBase", "scaled"}));
}

// Bytes follow from the shape: a float4x4 is 16 floats of 4 bytes, so 64; an array of 4 of them is
// 256; a float3 is 12. Textures and samplers are objects, held by pointer, so their size is
// sizeof(void *).
TEST_F(ParseTest, ParameterDescriptionsCarryTypeShapeSemanticAndFlags) {
    Released<ID3DXEffect> effect{create(kMeshEffect)};
    ASSERT_NE(effect.get(), nullptr) << errors;
    struct Case {
        char const * name;
        char const * semantic;
        D3DXPARAMETER_CLASS cls;
        D3DXPARAMETER_TYPE type;
        UINT rows, columns, elements, annotations;
        DWORD flags;
        UINT bytes;
    } const cases[] = {
        {"mViewProj", "VIEWPROJECTION", D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 4, 0, 0, D3DX_PARAMETER_SHARED, 64},
        {"mWorldViewProj", "WORLDVIEWPROJECTION", D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 4, 0, 2, 0, 64},
        {"mWorldMatrixArray", "WORLDMATRIXARRAY", D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 4, 4, 0, 0, 256},
        {"boneCount", nullptr, D3DXPC_SCALAR, D3DXPT_INT, 1, 1, 0, 0, 0, 4},
        {"bAlphaBlend", nullptr, D3DXPC_SCALAR, D3DXPT_BOOL, 1, 1, 0, 0, 0, 4},
        {"tint", nullptr, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 3, 0, 0, 0, 12},
        {"tBase", nullptr, D3DXPC_OBJECT, D3DXPT_TEXTURE, 1, 1, 0, 1, 0, sizeof(void *)},
        {"sBase", nullptr, D3DXPC_OBJECT, D3DXPT_SAMPLER, 1, 1, 0, 0, 0, sizeof(void *)},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        D3DXPARAMETER_DESC d{};
        // A null parent makes the lookup start at the effect's top-level parameters.
        ASSERT_EQ(effect->GetParameterDesc(effect->GetParameterByName(nullptr, c.name), &d), D3D_OK);
        EXPECT_STREQ(d.Name, c.name);
        // A parameter declared with no semantic reports a null Semantic, not an empty string.
        if (c.semantic) EXPECT_STREQ(d.Semantic, c.semantic);
        else EXPECT_EQ(d.Semantic, nullptr);
        EXPECT_EQ(d.Class, c.cls);
        EXPECT_EQ(d.Type, c.type);
        EXPECT_EQ(d.Rows, c.rows);
        EXPECT_EQ(d.Columns, c.columns);
        EXPECT_EQ(d.Elements, c.elements);
        EXPECT_EQ(d.Annotations, c.annotations);
        EXPECT_EQ(d.Flags, c.flags);
        EXPECT_EQ(d.Bytes, c.bytes);
    }
    // Semantics are found without regard to case.
    EXPECT_EQ(effect->GetParameterBySemantic(nullptr, "worldviewprojection"),
              effect->GetParameterByName(nullptr, "mWorldViewProj"));
}

// Each initialiser is read back through the typed getter for its parameter. Getters that fill a
// D3DXVECTOR4 leave unset components at zero.
TEST_F(ParseTest, InitialisersGiveTheStartingValues) {
    Released<ID3DXEffect> effect{create(kMeshEffect)};
    ASSERT_NE(effect.get(), nullptr) << errors;
    INT bones = 0;
    BOOL blend = FALSE;
    float fade = 0, scaled = 0;
    D3DXVECTOR4 color, tint;
    EXPECT_EQ(effect->GetInt("boneCount", &bones), D3D_OK);
    EXPECT_EQ(effect->GetBool("bAlphaBlend", &blend), D3D_OK);
    EXPECT_EQ(effect->GetFloat("fade", &fade), D3D_OK);
    EXPECT_EQ(effect->GetFloat("scaled", &scaled), D3D_OK);
    EXPECT_EQ(effect->GetVector("fillColor", &color), D3D_OK);
    EXPECT_EQ(effect->GetVector("tint", &tint), D3D_OK);
    EXPECT_EQ(bones, 2);
    EXPECT_EQ(blend, TRUE);
    EXPECT_EQ(fade, 0.5f);
    EXPECT_EQ(scaled, 6.0f);   // a static constant times 3
    EXPECT_EQ(color, D3DXVECTOR4(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(tint, D3DXVECTOR4(0.25f, 0.25f, 0.25f, 0));   // one number fills a vector

    // Matrix lists fill row by row. _12, row 1 column 2, is the 2nd number, 2. _43, row 4 column
    // 3, is number (4-1)*4+3 = 15.
    Released<ID3DXEffect> lists{create("float4x4 m = { 1,2,3,4, 5,6,7,8, 9,10,11,12, 13,14,15,16 };\n"
                                       "int2 pair[2] = { {1, 2}, {3, 4} };\n"
                                       "float negative = -(1.5 + 0.5) * 2;\n"
                                       "float4 unknown = someFunction(1);\n")};
    ASSERT_NE(lists.get(), nullptr) << errors;
    D3DXMATRIX m;
    EXPECT_EQ(lists->GetMatrix("m", &m), D3D_OK);
    EXPECT_EQ(m._12, 2.0f);
    EXPECT_EQ(m._43, 15.0f);
    INT pair[4] = {};
    // Nested braces flatten into one run of four ints, so pair[3] is the last number, 4.
    EXPECT_EQ(lists->GetValue("pair", pair, sizeof(pair)), D3D_OK);
    EXPECT_EQ(pair[3], 4);
    EXPECT_EQ(lists->GetFloat("negative", &fade), D3D_OK);
    // Constant folding keeps brackets and signs: -(1.5 + 0.5) is -2, and times 2 gives -4.
    EXPECT_EQ(fade, -4.0f);
    // Not a constant: the value stays zero, the file still loads.
    EXPECT_EQ(lists->GetVector("unknown", &color), D3D_OK);
    EXPECT_EQ(color, D3DXVECTOR4(0, 0, 0, 0));
}

// An initialiser that names a variable reads as many of its numbers as the
// parameter takes, whatever it names or how often: a large array named a
// thousand times costs no more than the parameter.
TEST_F(ParseTest, InitialisersNamingAVariableTakeWhatTheParameterHolds) {
    // Builds "a, a, ..., a" with 1000 mentions. Each mention stands for every number a holds.
    std::string mentions;
    for (int i = 0; i < 1000; ++i) mentions += i ? ", a" : "a";
    // a has 15000 matrices of 16 floats, but only its first 9 numbers are non-zero, 1 to 9. Each
    // later parameter takes only as many of those numbers as it holds.
    std::string const source = "float4x4 a[15000] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };\n"
                               "static const float2 s = { 10, 20 };\n"
                               "float b = { " + mentions + " };\n"
                               "float4x4 big[15000] = { " + mentions + " };\n"
                               "float4 c = { a, 99 };\n"
                               "float2 d = { 2 * a, a };\n"
                               "float4 e = -a + s;\n"
                               "float4 f[2] = { a, a };\n"
                               "float3 g = float3(s, a);\n"
                               "float h = s;\n";
    Released<ID3DXEffect> effect{create(source)};
    ASSERT_NE(effect.get(), nullptr) << errors;
    float b = 0, h = 0;
    D3DXVECTOR4 c, d, e, g, f[2];
    EXPECT_EQ(effect->GetFloat("b", &b), D3D_OK);
    EXPECT_EQ(effect->GetVector("c", &c), D3D_OK);
    EXPECT_EQ(effect->GetVector("d", &d), D3D_OK);
    EXPECT_EQ(effect->GetVector("e", &e), D3D_OK);
    EXPECT_EQ(effect->GetVectorArray("f", f, 2), D3D_OK);
    EXPECT_EQ(effect->GetVector("g", &g), D3D_OK);
    EXPECT_EQ(effect->GetFloat("h", &h), D3D_OK);
    // b holds one float, so the first of a's numbers, 1, fills it, and the other 999 mentions go
    // unread.
    EXPECT_EQ(b, 1.0f);
    // c takes 1, 2, 3, 4 from a, which fills it, so 99 lies past its end.
    EXPECT_EQ(c, D3DXVECTOR4(1, 2, 3, 4));
    // 2 * a doubles a's leading numbers to 2, 4, which fill the float2. The second a is past the
    // end, and GetVector pads z and w with zero.
    EXPECT_EQ(d, D3DXVECTOR4(2, 4, 0, 0));
    EXPECT_EQ(e, D3DXVECTOR4(9, 18, -3, -4));   // -a + s: a float2 adds to the first two
    // The first a alone supplies all eight floats of f: 1 to 4 for f[0] and 5 to 8 for f[1].
    EXPECT_EQ(f[0], D3DXVECTOR4(1, 2, 3, 4));
    EXPECT_EQ(f[1], D3DXVECTOR4(5, 6, 7, 8));
    // float3(s, a) is 10 and 20 from s, then a's first number, 1. h = s takes only s's first
    // component, 10.
    EXPECT_EQ(g, D3DXVECTOR4(10, 20, 1, 0));
    EXPECT_EQ(h, 10.0f);
    // The whole of a is the start of big; the rest of the list is past its end.
    D3DXMATRIX m[15000];
    // big holds 15000 * 16 floats, exactly as many as a. The first mention fills all of it, and
    // the other 999 are past the end.
    ASSERT_EQ(effect->GetMatrixArray("big", m, 15000), D3D_OK);
    EXPECT_EQ(m[0]._11, 1.0f);
    // _21, row 2 column 1, is the 5th number, and _31 is the 9th. The last element lies past a's
    // nine set numbers, so it stays 0.
    EXPECT_EQ(m[0]._21, 5.0f);
    EXPECT_EQ(m[0]._31, 9.0f);
    EXPECT_EQ(m[14999]._44, 0.0f);
}

// An initial value nests 15 brackets or 60 braces deep at most, on a
// thread with a small stack as well.
TEST_F(ParseTest, InitialValuesNestAFixedDepthAtMost) {
    // These build an initial value of 2 wrapped in n round brackets or n braces, all on one line.
    auto brackets = [](int n) { return "float a = " + std::string(n, '(') + "2" + std::string(n, ')') + ";\n"; };
    auto braces = [](int n) { return "float a = " + std::string(n, '{') + "2" + std::string(n, '}') + ";\n"; };
    // The bounds must hold even when parsing runs on a thread with a small stack, so a limit
    // enforced only by running out of stack would not pass.
    onSmallStack([&] {
        for (std::string const & within : {brackets(15), braces(60)}) {
            Released<ID3DXEffect> effect{create(within)};
            ASSERT_NE(effect.get(), nullptr) << errors;
            float a = 0;
            EXPECT_EQ(effect->GetFloat("a", &a), D3D_OK);
            EXPECT_EQ(a, 2.0f);
        }
        for (std::string const & past : {brackets(16), braces(61), brackets(100000)}) {
            EXPECT_EQ(create(past), nullptr);
            EXPECT_NE(errors.find("memory(1): error: nested too deeply"), std::string::npos) << errors;
        }
    });
}

// Each parameter is bounded, and so are all of an effect's together: a few
// kilobytes of large arrays are refused rather than made, naming the line.
TEST_F(ParseTest, AnEffectsParametersAreBoundedInAll) {
    // Each float4x4[15000] is 15000 * 64 = 960000 bytes, which alone is accepted. Two hundred of
    // them total about 192 MB.
    std::string source;
    for (int i = 0; i < 200; ++i) source += "float4x4 a" + std::to_string(i) + "[15000];\n";
    EXPECT_EQ(create(source), nullptr);
    EXPECT_EQ(lastResult, E_FAIL);
    EXPECT_NE(errors.find("error: the effect's parameters are too large in all"), std::string::npos) << errors;
    // Reads the number after the first '(' in the message, which is the failing line of the
    // "memory(N)" location.
    int const line = std::atoi(errors.c_str() + errors.find('(') + 1);
    EXPECT_GT(line, 30);
    EXPECT_LT(line, 200);
}

// So are the strings an effect keeps, together: strings of parameters and
// annotations, state values, and names each node of an array holds. A macro
// makes many of a megabyte from a line each; the one past the bound fails
// the effect, naming its line.
TEST_F(ParseTest, AnEffectsStringsAreBoundedInAll) {
    // S is a 1 MiB string literal and N a 1 MiB identifier. Each line that uses one adds a
    // megabyte of kept text.
    std::string const define = "#define S \"" + std::string(size_t(1) << 20, 's') + "\"\n";
    std::string const defineName = "#define N " + std::string(size_t(1) << 20, 'n') + "\n";
    // Returns first, then 40 lines of each with every '#' replaced by the line's index, so names
    // like y0 and y1 stay distinct, then last.
    auto lines = [](std::string const & first, std::string const & each, std::string const & last) {
        std::string text = first;
        for (int i = 0; i < 40; ++i) {
            std::string line = each;
            for (size_t at; (at = line.find('#')) != std::string::npos;) line.replace(at, 1, std::to_string(i));
            text += line + "\n";
        }
        return text + last;
    };
    struct Case {
        char const * what;
        std::string source;
    } const cases[] = {
        {"parameters", define + lines("", "string y# = S;", "")},
        {"annotations", define + lines("", "float a# < string s = (S); >;", "")},
        {"state values", define + lines("technique T {\n", "pass { ZEnable = S; }", "}\n")},
        {"sampler states", define + lines("", "sampler s# = sampler_state { Texture = S; };", "")},
        {"one string", define + "string y =\n" + lines("", "S", ";\n")},
        {"technique names", defineName + lines("", "technique N { pass { } }", "")},
        {"pass names", defineName + lines("technique T {\n", "pass N { }", "}\n")},
        {"struct members", defineName + lines("", "struct S# { float N; };", "")},
        {"semantics", defineName + lines("", "float f# : N;", "")},
        {"shader functions", defineName + lines("", "VertexShader v# = compile vs_2_0 N();", "")},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(create(c.source), nullptr);
        EXPECT_EQ(lastResult, E_FAIL);
        EXPECT_NE(errors.find("error: the effect's strings are too large in all"), std::string::npos) << errors;
        int const line = std::atoi(errors.c_str() + errors.find('(') + 1);
        EXPECT_GT(line, 30);
        EXPECT_LT(line, 40);
    }
    // One declaration alone reaches the bound: a 1000-character name on an array of 65536
    // elements. Per the test's own comment, each node of an array holds a name.
    std::string const name(1000, 'n');
    EXPECT_EQ(create("float " + name + "[65536];\n"), nullptr);
    EXPECT_NE(errors.find("memory(1): error: the effect's strings are too large in all"), std::string::npos) << errors;

    // Under the bound they are kept whole.
    Released<ID3DXEffect> effect{create(define + "string a = S;\nstring b < string c = S S; > = S;\n")};
    ASSERT_NE(effect.get(), nullptr) << errors;
    LPCSTR text = nullptr;
    ASSERT_EQ(effect->GetString("b", &text), D3D_OK);
    EXPECT_EQ(std::strlen(text), size_t(1) << 20);
    ASSERT_EQ(effect->GetString(effect->GetAnnotationByName("b", "c"), &text), D3D_OK);
    EXPECT_EQ(std::strlen(text), size_t(2) << 20);
}

// Struct types nest 64 deep at most: the struct that goes deeper fails the
// effect, however many levels follow it.
TEST_F(ParseTest, StructTypesNestAFixedDepthAtMost) {
    auto nested = [](int levels) {
        std::string source = "struct S0 { float a; };\n";
        for (int i = 1; i < levels; ++i)
            source += "struct S" + std::to_string(i) + " { S" + std::to_string(i - 1) + " a; float b; };\n";
        return source + "S" + std::to_string(levels - 1) + " x;\n";
    };
    Released<ID3DXEffect> deepest{create(nested(64))};
    ASSERT_NE(deepest.get(), nullptr) << errors;
    std::string path = "x";
    // From x, an S63, 63 ".a" steps reach S0 and the 64th reaches S0's float. One more step names
    // nothing.
    for (int i = 0; i < 64; ++i) path += ".a";   // down to S0's float
    EXPECT_EQ(deepest->SetFloat(path.c_str(), 2.5f), D3D_OK);
    float value = 0;
    EXPECT_EQ(deepest->GetFloat((path + ".a").c_str(), &value), D3DERR_INVALIDCALL);   // past the deepest
    EXPECT_EQ(deepest->GetFloat(path.c_str(), &value), D3D_OK);
    EXPECT_EQ(value, 2.5f);

    for (int levels : {65, 30000}) {
        SCOPED_TRACE(levels);
        EXPECT_EQ(create(nested(levels)), nullptr);
        EXPECT_NE(errors.find("memory(65): error: struct 'S64' nests structs more than 64 deep"), std::string::npos)
            << errors;
    }
    // A member array of a nested struct, and a typedef of one, count as the struct.
    std::string const viaTypedef = nested(63) + "typedef S62 T[2];\nstruct Top { T t; };\nstruct Over { Top t; };\n";
    EXPECT_EQ(create(viaTypedef), nullptr);
    EXPECT_NE(errors.find("memory(67): error: struct 'Over' nests structs more than 64 deep"), std::string::npos)
        << errors;
}

TEST_F(ParseTest, AnnotationsBelongToParametersTechniquesAndPasses) {
    Released<ID3DXEffect> effect{create(kMeshEffect)};
    ASSERT_NE(effect.get(), nullptr) << errors;
    LPCSTR text = nullptr;
    INT number = 0;
    D3DXHANDLE wvp = effect->GetParameterByName(nullptr, "mWorldViewProj");
    EXPECT_EQ(effect->GetString(effect->GetAnnotationByName(wvp, "UIName"), &text), D3D_OK);
    EXPECT_STREQ(text, "WVP");
    // Index 1 is the second of mWorldViewProj's two annotations.
    EXPECT_EQ(effect->GetInt(effect->GetAnnotation(wvp, 1), &number), D3D_OK);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(effect->GetString(effect->GetAnnotationByName("tBase", "ResourceName"), &text), D3D_OK);
    EXPECT_STREQ(text, "default.dds");

    D3DXHANDLE main = effect->GetTechniqueByName("Main");
    EXPECT_EQ(effect->GetString(effect->GetAnnotationByName(main, "group"), &text), D3D_OK);
    EXPECT_STREQ(text, "opaque");
    D3DXHANDLE draw = effect->GetPassByName(main, "Draw");
    EXPECT_EQ(effect->GetInt(effect->GetAnnotationByName(draw, "layer"), &number), D3D_OK);
    EXPECT_EQ(number, 1);
    D3DXPARAMETER_DESC d{};
    EXPECT_EQ(effect->GetParameterDesc(effect->GetAnnotationByName(draw, "layer"), &d), D3D_OK);
    // An annotation reached through a handle describes itself as a parameter that carries the
    // annotation flag.
    EXPECT_EQ(d.Flags, static_cast<DWORD>(D3DX_PARAMETER_ANNOTATION));
    EXPECT_EQ(effect->GetAnnotationByName(draw, "missing"), nullptr);
    // "layer" exists, and index 1 is out of range, so it is Draw's only annotation.
    EXPECT_EQ(effect->GetAnnotation(draw, 1), nullptr);
}

TEST_F(ParseTest, PassesKeepTheirStateAssignmentsAndShaderProfiles) {
    Released<ID3DXEffect> effect{create(kMeshEffect)};
    ASSERT_NE(effect.get(), nullptr) << errors;
    D3DXHANDLE main = effect->GetTechnique(0);
    D3DXTECHNIQUE_DESC t{};
    ASSERT_EQ(effect->GetTechniqueDesc(main, &t), D3D_OK);
    EXPECT_STREQ(t.Name, "Main");
    EXPECT_EQ(t.Passes, 2u);
    EXPECT_EQ(t.Annotations, 1u);

    D3DXPASS_DESC draw{}, restore{};
    ASSERT_EQ(effect->GetPassDesc(effect->GetPass(main, 0), &draw), D3D_OK);
    ASSERT_EQ(effect->GetPassDesc(effect->GetPass(main, 1), &restore), D3D_OK);
    EXPECT_STREQ(draw.Name, "Draw");
    ASSERT_NE(draw.pVertexShaderFunction, nullptr);
    ASSERT_NE(draw.pPixelShaderFunction, nullptr);
    // The first DWORD of compiled D3D9 shader bytecode is its version token, which here encodes
    // the profile named in the pass.
    EXPECT_EQ(draw.pVertexShaderFunction[0], static_cast<DWORD>(D3DVS_VERSION(2, 0)));
    EXPECT_EQ(draw.pPixelShaderFunction[0], static_cast<DWORD>(D3DPS_VERSION(2, 0)));
    // The device takes the compiled functions as they are.
    Released<IDirect3DPixelShader9> pixel{nullptr};
    // Released exposes its held pointer as .object, so the device's out-parameter writes straight
    // into it.
    EXPECT_EQ(device->CreatePixelShader(draw.pPixelShaderFunction, &pixel.object), D3D_OK);
    // Restore assigns null to its vertex shader, so it has no function to report.
    EXPECT_EQ(restore.pVertexShaderFunction, nullptr);

    // passAssignments lists the pass's state assignments in source order, recording for each the
    // state, value, any parameter it names, any shader profile and entry, and whether it is
    // applied.
    auto states = fx::passAssignments(effect.get(), effect->GetPass(main, 0));
    ASSERT_EQ(states.size(), 6u);
    EXPECT_EQ(states[0].state, "VertexShader");
    EXPECT_EQ(states[0].profile, "vs_2_0");
    EXPECT_EQ(states[0].entry, "VS");
    EXPECT_TRUE(states[0].applied);   // compiled, set by BeginPass
    EXPECT_EQ(states[2].state, "AlphaBlendEnable");
    EXPECT_EQ(states[2].parameter, "bAlphaBlend");
    EXPECT_TRUE(states[2].applied);
    EXPECT_EQ(states[3].value, "SrcAlpha");
    // The pass is named here rather than given by handle.
    auto restoring = fx::passAssignments(effect.get(), "Restore");
    ASSERT_EQ(restoring.size(), 4u);
    EXPECT_TRUE(restoring[2].applied);   // VertexShader = null

    // sBase's sampler_state keeps three assignments: a texture taken from the tBase parameter,
    // then filter states.
    auto sampler = fx::samplerAssignments(effect.get(), "sBase");
    ASSERT_EQ(sampler.size(), 3u);
    EXPECT_EQ(sampler[0].state, "Texture");
    EXPECT_EQ(sampler[0].parameter, "tBase");
    EXPECT_EQ(sampler[1].value, "Linear");
    EXPECT_TRUE(sampler[2].applied);
}

// Light is a float3 (12 bytes), a float (4) and two float4 (32), so 48 bytes and 3 members. The 12
// numbers fill color, range and corners in that order.
TEST_F(ParseTest, StructsArraysAndPathsReachEveryMember) {
    Released<ID3DXEffect> effect{create(R"(
        struct Light { float3 color : COLOR; float range; float4 corners[2]; };
        Light light = { 1, 0.5, 0.25, 10, 1, 2, 3, 4, 5, 6, 7, 8 };
        Light lights[2];
        typedef float4 Colour;
        Colour paint = { 0, 1, 0, 1 };
    )")};
    ASSERT_NE(effect.get(), nullptr) << errors;
    D3DXPARAMETER_DESC d{};
    ASSERT_EQ(effect->GetParameterDesc("light", &d), D3D_OK);
    EXPECT_EQ(d.Class, D3DXPC_STRUCT);
    EXPECT_EQ(d.StructMembers, 3u);
    EXPECT_EQ(d.Bytes, 48u);
    D3DXHANDLE light = effect->GetParameterByName(nullptr, "light");
    // A member is found four ways, relative to its parent by name, index or semantic, or by a
    // dotted path from the top, and each way must give the same handle.
    D3DXHANDLE color = effect->GetParameterByName(light, "color");
    EXPECT_EQ(color, effect->GetParameter(light, 0));
    EXPECT_EQ(color, effect->GetParameterBySemantic(light, "COLOR"));
    EXPECT_EQ(color, effect->GetParameterByName(nullptr, "light.color"));

    float range = 0;
    D3DXVECTOR4 corner;
    EXPECT_EQ(effect->GetFloat("light.range", &range), D3D_OK);
    EXPECT_EQ(range, 10.0f);
    EXPECT_EQ(effect->GetVector("light.corners[1]", &corner), D3D_OK);
    EXPECT_EQ(corner, D3DXVECTOR4(5, 6, 7, 8));
    // lights has no initialiser. A path sets one element's member, and a handle chain through
    // GetParameter("lights", 1) reads it back.
    EXPECT_EQ(effect->SetFloat("lights[1].range", 3.0f), D3D_OK);
    EXPECT_EQ(effect->GetFloat(effect->GetParameterByName(effect->GetParameter("lights", 1), "range"), &range),
              D3D_OK);
    EXPECT_EQ(range, 3.0f);
    EXPECT_EQ(effect->GetVector("paint", &corner), D3D_OK);
    EXPECT_EQ(corner, D3DXVECTOR4(0, 1, 0, 1));

    // In turn: an index past the array's 2 elements, an unknown member, a non-numeric index, an
    // empty member name, and an undeclared name.
    for (char const * bad : {"lights[2].range", "light.missing", "lights[x]", "light..range", "nothing"})
        EXPECT_EQ(effect->GetParameterByName(nullptr, bad), nullptr) << bad;
}

// The effect cache compiles with macros that describe the card.
TEST_F(ParseTest, MacrosDecideWhatIsDeclared) {
    // With nothing defined, NV3X counts as 0 and ATI is undefined, so "generic" is declared.
    // PS_2_X falls back to ps_2_0 only when the caller has not defined it.
    char const * const source = R"(
        #if NV3X
        float nvidiaOnly;
        #elif defined(ATI) && !defined NO_ATI
        float atiOnly;
        #else
        float generic;
        #endif
        #define DECLARE(name, value) float name = value;
        DECLARE(alpha, 1.5)
        #ifndef PS_2_X
        #define PS_2_X ps_2_0
        #endif
        float4 PS() : COLOR { return 0; }
        technique T { pass P { PixelShader = compile PS_2_X PS(); } }
    )";
    // Each macro list ends with a {nullptr, nullptr} entry. Case three defines ATI with a null
    // definition and leaves NO_ATI undefined, so atiOnly is taken. Case four defines NO_ATI as
    // empty, which still counts as defined.
    struct Case {
        std::vector<D3DXMACRO> defines;
        char const * declared;
        char const * profile;
    } const cases[] = {
        {{{nullptr, nullptr}}, "generic", "ps_2_0"},
        {{{"NV3X", "1"}, {"PS_2_X", "ps_2_a"}, {nullptr, nullptr}}, "nvidiaOnly", "ps_2_a"},
        {{{"NV3X", "0"}, {"ATI", nullptr}, {nullptr, nullptr}}, "atiOnly", "ps_2_0"},
        {{{"ATI", "1"}, {"NO_ATI", ""}, {"PS_2_X", "ps_2_b"}, {nullptr, nullptr}}, "generic", "ps_2_b"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.declared);
        Released<ID3DXEffect> effect{create(source, c.defines.data())};
        ASSERT_NE(effect.get(), nullptr) << errors;
        EXPECT_EQ(parameterNames(effect.get()), (std::vector<std::string>{c.declared, "alpha"}));
        float alpha = 0;
        // DECLARE(alpha, 1.5) expands to "float alpha = 1.5;", so alpha is the second parameter in
        // every case.
        effect->GetFloat("alpha", &alpha);
        EXPECT_EQ(alpha, 1.5f);
        auto states = fx::passAssignments(effect.get(), effect->GetPass("T", 0));
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0].profile, c.profile);
    }
}

// The #ifndef guard keeps the second include from redeclaring lightRange. more.fxh is found beside
// lights.fxh in common/, not beside main.fx. On success no error buffer is returned.
TEST_F(ParseTest, IncludesAreFoundBesideTheIncludingFile) {
    TempDir dir;
    std::string main = dir.write("fx/main.fx", "#include \"common/lights.fxh\"\nfloat own;\n#include <common/lights.fxh>\n");
    dir.write("fx/common/lights.fxh", "#ifndef LIGHTS\n#define LIGHTS\nfloat lightRange;\n#include \"more.fxh\"\n#endif\n");
    dir.write("fx/common/more.fxh", "float deeper;\n");
    ID3DXEffect * raw = nullptr;
    ID3DXBuffer * buffer = nullptr;
    ASSERT_EQ(D3DXCreateEffectFromFileA(device, main.c_str(), nullptr, nullptr, 0, nullptr, &raw, &buffer), D3D_OK);
    Released<ID3DXEffect> effect{raw};
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(parameterNames(effect.get()), (std::vector<std::string>{"lightRange", "deeper", "own"}));
}

TEST_F(ParseTest, FileErrorsNameTheFileAndLine) {
    TempDir dir;
    std::string path = dir.write("broken.fx", "float a;\n\n#include \"absent.fxh\"\n");
    // A file that includes itself never ends, so it must stop at the nesting limit.
    std::string loops = dir.write("loop.fx", "#include \"loop.fx\"\n");
    // Every level includes the next twice: 2^13 - 2 includes from thirteen small files.
    for (int level = 0; level < 12; ++level) {
        // fanN.fx includes fan(N+1).fx twice. Counting 2 + 4 + ... + 2^12 gives 8190 includes,
        // past the limit of 1024.
        std::string const next = "#include \"fan" + std::to_string(level + 1) + ".fx\"\n";
        dir.write("fan" + std::to_string(level) + ".fx", next + next);
    }
    dir.write("fan12.fx", "// nothing\n");
    // Source is bounded by the bytes read, not only by the number of files:
    // sixteen reads of a 1 MiB block that an #if leaves out pass 16 MiB with
    // the including file's own text, and a file of its own can pass it alone.
    std::string block = "#if 0\n";
    while (block.size() < (1u << 20) - 8) block += "// left out by the #if around it\n";
    // Padding or truncating to 2^20 - 8 bytes, then adding "\n#endif\n" (8 bytes), makes block.fxh
    // exactly 1 MiB.
    block.resize((1u << 20) - 8, ' ');
    dir.write("block.fxh", block + "\n#endif\n");
    std::string blocks;
    for (int i = 0; i < 17; ++i) blocks += "#include \"block.fxh\"\n";
    dir.write("blocks.fx", blocks);
    // (16 MiB - 7) spaces plus the 8 bytes of "float a;" make a file one byte over 16 MiB.
    dir.write("huge.fx", std::string((16u << 20) - 7, ' ') + "float a;");
    struct Case {
        std::string path;
        HRESULT result;
        std::string message;
    } const cases[] = {
        {path, E_FAIL, path + "(3): error: cannot open include file 'absent.fxh'"},
        {loops, E_FAIL, "#include nested too deeply"},
        {dir / "fan0.fx", E_FAIL, dir / "fan11.fx" + "(2): error: too many #include files: more than 1024"},
        {dir / "blocks.fx", E_FAIL,
         dir / "blocks.fx" + "(16): error: too much source text: more than 16 MiB read in all, includes counted each time"},
        {dir / "huge.fx", E_FAIL, dir / "huge.fx" + "(1): error: too much source text"},
        {dir / "missing.fx", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), dir / "missing.fx"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.path);
        ID3DXEffect * effect = nullptr;
        ID3DXBuffer * buffer = nullptr;
        EXPECT_EQ(D3DXCreateEffectFromFileA(device, c.path.c_str(), nullptr, nullptr, 0, nullptr, &effect, &buffer),
                  c.result);
        EXPECT_EQ(effect, nullptr);
        ASSERT_NE(buffer, nullptr);
        std::string text(static_cast<char const *>(buffer->GetBufferPointer()));
        // The buffer's size counts the terminating NUL, one byte past the text.
        EXPECT_EQ(buffer->GetBufferSize(), text.size() + 1);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        buffer->Release();
    }
}

TEST_F(ParseTest, SourceThatDoesNotParseLeavesAMessageWithItsLine) {
    struct Case {
        char const * source;
        char const * message;
    } const cases[] = {
        {"float4 a;\nfloat4 b\nfloat c;\n", "memory(3): error: syntax error: ';' expected, found 'float'"},
        {"float a;\nwidget b;\n", "memory(2): error: unknown type 'widget'"},
        {"float a;\n/* never closed\n\nfloat b;\n", "memory(2): error: unterminated comment"},
        {"float a;\n#endif\n", "memory(2): error: #endif without #if"},
        {"float a;\n#if 1\nfloat b;\n", "memory(2): error: #if without #endif"},
        {"#if 1 / (2 - 2)\n#endif\n", "memory(1): error: division by zero in #if"},
        {"#ifdef A\n#else\n#else\n#endif\n", "memory(3): error: #else after #else"},
        {"\n#error shader model 2 required\n", "memory(2): error: #error shader model 2 required"},
        {"#define F(a, b) a\nfloat F(x);\n", "memory(2): error: macro 'F' expects 2 arguments"},
        {"technique T {\n  pass P {\n    ZEnable = true;\n  }\n", "memory(4): error: syntax error: '}' expected at end of file"},
        {"technique T { pass P { ZEnable = ; } }\n", "syntax error: a value expected for 'ZEnable'"},
        {"float a = 1;\n}\n", "memory(2): error: syntax error: unexpected '}'"},
        {"string s = \"open\n\";\n", "memory(1): error: newline in string"},
        {"float a[0];\n", "memory(1): error: value out of range: '0'"},
        {"float a;\nfloat a;\n", "memory(2): error: redefinition of 'a'"},
        {"float a, b,\n  a;\n", "memory(1): error: redefinition of 'a'"},   // the line of its type
        {"float a;\nstatic float a;\n", "memory(2): error: redefinition of 'a'"},
        {"static float a;\nfloat a;\nconst float a = 1;\n", "memory(3): error: redefinition of 'a'"},
        {"float f(float x) { return x;\n", "memory(1): error: '{' is never closed"},
        {"float $a;\n", "memory(1): error: unexpected character '$'"},
        {"#pragma once\n#frobnicate\n", "memory(2): error: unknown preprocessor directive '#frobnicate'"},
    };
    // Every case must fail with E_FAIL, and its message must name the in-memory source and the
    // line given.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(create(c.source), nullptr);
        EXPECT_EQ(lastResult, E_FAIL);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

// A parameter's name is taken for good; nothing else takes one. Names that
// differ by a character, share a prefix or land in one bucket of a hash table
// are all distinct.
TEST_F(ParseTest, OnlyAParameterTakesItsName) {
    // Declares float4 v0 to v2999, one per line, so line k declares v(k-1).
    std::string many;
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        names.push_back("v" + std::to_string(i));
        many += "float4 " + names.back() + ";\n";
    }
    // Names share buckets here, as they would in the parser's table.
    std::unordered_set<std::string_view> table(names.begin(), names.end());
    size_t shared = 0;
    // Counts buckets that hold more than one name, so the test only goes on if this table really
    // has collisions.
    for (size_t b = 0; b < table.bucket_count(); ++b) shared += table.bucket_size(b) > 1;
    ASSERT_GT(shared, 0u);

    Released<ID3DXEffect> effect{create(many)};
    ASSERT_NE(effect.get(), nullptr) << errors;
    EXPECT_EQ(parameterNames(effect.get()), names);
    // Each name finds its own parameter; names it does not have, none.
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(effect->GetParameterByName(nullptr, names[i].c_str()), effect->GetParameter(nullptr, UINT(i)))
            << names[i];
    // The absent names differ by case or go one past the last index. The others are a bare prefix,
    // a leading zero and the empty name.
    for (char const * absent : {"V1", "v3000", "v", "v01", ""})
        EXPECT_EQ(effect->GetParameterByName(nullptr, absent), nullptr) << absent;
    EXPECT_EQ(create(many + "float v1;\n"), nullptr);
    EXPECT_NE(errors.find("memory(3001): error: redefinition of 'v1'"), std::string::npos) << errors;

    struct Case {
        char const * source;
        std::vector<std::string> parameters;
    } const cases[] = {
        {"float a; float A; float a_; float _a;", {"a", "A", "a_", "_a"}},
        // A static is the shader's own: it may share a name with a static or
        // a parameter after it, and what reads the name reads the latest.
        {"static float k = 2; static float k = 3; float k = 5; float x = k;", {"k", "x"}},
        {"struct S { float k; float x; }; float k; S x;", {"k", "x"}},
        {"float k < float k = 1; >; float x < float k = 2; >;", {"k", "x"}},
        {"float k; technique k { pass k {} }", {"k"}},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.source);
        Released<ID3DXEffect> accepted{create(c.source)};
        ASSERT_NE(accepted.get(), nullptr) << errors;
        EXPECT_EQ(parameterNames(accepted.get()), c.parameters);
    }
    // In case two, x reads the latest k, the parameter set to 5, not either static.
    Released<ID3DXEffect> latest{create(cases[1].source)};
    float x = 0;
    EXPECT_EQ(latest->GetFloat("x", &x), D3D_OK);
    EXPECT_EQ(x, 5.0f);
}

TEST_F(ParseTest, HostileSourcesFailCleanly) {
    // Each nests 5000 deep, far past the limits of 15 brackets and 60 braces tested above.
    std::string deepParens = "float a = " + std::string(5000, '(') + "1" + std::string(5000, ')') + ";";
    std::string deepBraces = "float a = " + std::string(5000, '{') + "1" + std::string(5000, '}') + ";";
    std::string deepIf = "#if " + std::string(5000, '(') + "1" + std::string(5000, ')') + "\n#endif\n";
    std::string bomb = "#define A0 x x\n";
    // Each Ai expands to two copies of A(i-1), so A39 would expand to 2^40 copies of x.
    for (int i = 1; i < 40; ++i)
        bomb += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
    bomb += "A39\n";
    // Nests 5000 brackets inside an array index within a pass state.
    std::string const deepIndex = "int i; float4 VS() : POSITION { return 0; }\n"
                                  "VertexShader v[2] = { compile vs_2_0 VS(), NULL };\n"
                                  "technique T { pass { VertexShader = (v[" + std::string(5000, '(') + "i" +
                                  std::string(4999, ')') + "]); } }";
    // "big[60000]" is 60000 * 64 = 3840000 bytes, against the 960000 of a float4x4[15000] accepted
    // above. The rest are self-expanding macros, an embedded NUL, and sources cut off
    // mid-construct.
    std::string const sources[] = {
        deepParens,
        deepBraces,
        deepIndex,
        deepIf,
        bomb,
        "float4x4 huge[1000000];",
        "float4x4 big[60000];",
        "#define SELF SELF\nSELF float a;",
        std::string("float a\0;", 9),
        "technique",
        "struct",
        "struct S {",
        "sampler s = sampler_state { Texture = <",
        "#define F(x",
        "float a = float4(1,",
    };
    // On a thread with a small stack as well: nothing recurses past a fixed bound.
    onSmallStack([&] {
        for (std::string const & source : sources) {
            SCOPED_TRACE(source.substr(0, 40));
            EXPECT_EQ(create(source), nullptr);
            EXPECT_EQ(lastResult, E_FAIL);
            EXPECT_NE(errors.find("error"), std::string::npos);
        }
    });
}

// A pass takes the names of device states; a sampler_state block only those of
// sampler states and its texture. Any other name fails the effect, named.
TEST_F(ParseTest, StateNamesAreCheckedWhereTheyAreAssigned) {
    // State names match without regard to case (MAGFILTER), and indexed states such as
    // LightEnable[0] and MinFilter[1] are accepted in a pass.
    std::string const accepted = R"(
        texture t;
        sampler s = sampler_state { Texture = <t>; MAGFILTER = Point; MinFilter = Linear; SRGBTexture = false;
                                     DMapOffset = 0; };
        technique T { pass P {
            CullMode = None; LightEnable[0] = true; MaterialPower = 8; MinFilter[1] = Linear; Wrap8 = 0;
            ColorOp[0] = Modulate; Sampler[0] = <s>; VertexShaderConstantF[0] = 1; FVF = 2;
        } })";
    Released<ID3DXEffect> effect{create(accepted)};
    EXPECT_NE(effect.get(), nullptr) << errors;

    struct Case {
        char const * source;
        char const * message;
    } const cases[] = {
        {"technique T {\n  pass P {\n    ZEnable = true;\n    FooFilter = Linear;\n  }\n}\n",
         "memory(4): error: unknown state 'FooFilter'"},
        {"texture t;\nsampler s = sampler_state {\n    Texture = <t>;\n    FooFilter = Linear;\n};\n",
         "memory(4): error: unknown sampler state 'FooFilter'"},
        {"sampler s = sampler_state {\n    CullMode = None;\n};\n", "memory(2): error: unknown sampler state 'CullMode'"},
        // States a pass keeps without setting them are no sampler states either.
        {"sampler s = sampler_state { LightEnable = true; };\n", "memory(1): error: unknown sampler state 'LightEnable'"},
        {"sampler s = sampler_state { FVF = 2; };\n", "memory(1): error: unknown sampler state 'FVF'"},
        {"sampler s = sampler_state { Wrap4 = 0; };\n", "memory(1): error: unknown sampler state 'Wrap4'"},
        {"technique T { pass { Lighting = false; }\n pass { Lightning = false; } }\n",
         "memory(2): error: unknown state 'Lightning'"},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(create(c.source), nullptr);
        EXPECT_EQ(lastResult, E_FAIL);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}
