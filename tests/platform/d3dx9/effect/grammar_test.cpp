// The effect grammar effect files are written in beyond plain declarations:
// strings in parentheses, array sizes from constant expressions, arrays of
// shaders and samplers chosen by a pass.
#include "EffectFixture.h"

#include <string>
#include <vector>

using namespace fxtest;

namespace {

using GrammarTest = EffectTest;

std::string stringOf(ID3DXEffect * effect, D3DXHANDLE handle) {
    LPCSTR text = nullptr;
    if (!handle || FAILED(effect->GetString(handle, &text)) || !text) return "<none>";
    return text;
}

UINT elementsOf(ID3DXEffect * effect, char const * name) {
    D3DXPARAMETER_DESC desc{};
    if (FAILED(effect->GetParameterDesc(effect->GetParameterByName(nullptr, name), &desc))) return ~0u;
    return desc.Elements;
}

// The vertex shader the device has once the technique's first pass began.
IDirect3DVertexShader9 * vertexShaderOf(IDirect3DDevice9 * device, ID3DXEffect * effect, char const * technique) {
    EXPECT_EQ(effect->SetTechnique(technique), D3D_OK);
    UINT passes = 0;
    EXPECT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
    EXPECT_EQ(effect->BeginPass(0), D3D_OK);
    IDirect3DVertexShader9 * shader = nullptr;
    EXPECT_EQ(device->GetVertexShader(&shader), D3D_OK);
    if (shader) shader->Release();   // the effect holds it
    effect->EndPass();
    effect->End();
    return shader;
}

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
    EXPECT_EQ(stringOf(e, e->GetAnnotationByName("Diffuse", "Twice")), "ab");
    EXPECT_EQ(stringOf(e, e->GetParameterByName(nullptr, "Title")), "Stone");
    EXPECT_EQ(stringOf(e, e->GetParameterByName(nullptr, "Names[0]")), "first");
    EXPECT_EQ(stringOf(e, e->GetParameterByName(nullptr, "Names[1]")), "second");
    EXPECT_EQ(stringOf(e, e->GetAnnotationByName("World", "Space")), "Object");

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
    EXPECT_EQ(elementsOf(e, "a"), 4u);
    EXPECT_EQ(elementsOf(e, "b"), 4u);
    EXPECT_EQ(elementsOf(e, "c"), 4u);
    EXPECT_EQ(elementsOf(e, "d"), 6u);
    EXPECT_EQ(elementsOf(e, "light.color"), 2u);
    EXPECT_EQ(elementsOf(e, "rows"), 3u);
    D3DXPARAMETER_DESC desc{};
    ASSERT_EQ(e->GetParameterDesc(e->GetAnnotationByName("e", "sizes"), &desc), D3D_OK);
    EXPECT_EQ(desc.Elements, 4u);
    float last = 0;
    EXPECT_EQ(e->GetFloat("d[5]", &last), D3D_OK);
    EXPECT_EQ(last, 6.0f);
    EXPECT_EQ(e->ValidateTechnique("T"), D3D_OK);

    struct Case {
        char const * source;
        char const * message;
    } const cases[] = {
        {"static const int N = 4;\nfloat a[N - 4];\n", "memory(2): error: value out of range: 'N'"},
        {"float a[Unknown];\n", "memory(1): error: constant expected"},
        {"float a[3 / 2];\n", "memory(1): error: value out of range: '3'"},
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

// `VertexShader = (vs[Bones]);` takes the element the parameter's value
// names each time the pass begins; an index past either end takes that end.
TEST_F(GrammarTest, AShaderArrayIsIndexedByParametersWhenThePassBegins) {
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
    IDirect3DVertexShader9 * const shaders[3] = {vertexShaderOf(device, e, "One"), vertexShaderOf(device, e, "Two"),
                                                 vertexShaderOf(device, e, "Three")};
    ASSERT_NE(shaders[0], nullptr);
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
        EXPECT_EQ(vertexShaderOf(device, e, "ByStatic"), shaders[2]);
        EXPECT_EQ(vertexShaderOf(device, e, "Bracketed"), shaders[c.byBones]);
    }
    for (char const * technique : {"ByBones", "ByExpression", "ByStatic"})
        EXPECT_EQ(e->ValidateTechnique(technique), D3D_OK) << technique;

    // Between two passes of one Begin the value changes what the next pass takes.
    ASSERT_EQ(e->SetTechnique("ByBones"), D3D_OK);
    device->SetVertexShader(nullptr);
    UINT passes = 0;
    ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
    for (int bones : {2, 0}) {
        e->SetInt("Bones", bones);
        ASSERT_EQ(e->BeginPass(0), D3D_OK);
        IDirect3DVertexShader9 * bound = nullptr;
        device->GetVertexShader(&bound);
        EXPECT_EQ(bound, shaders[bones]);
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
    device->SetVertexShader(nullptr);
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
    EXPECT_EQ(create(tooMany), nullptr);
    EXPECT_NE(errors.find("memory(2): error: too many initialisers for 'Skin'"), std::string::npos) << errors;
}

// A sampler array takes a sampler_state block for each element; a pass sets
// an element, by a constant or by a parameter. A shader gives the elements
// registers one after the other, and each gets its element's texture.
TEST_F(GrammarTest, SamplerArraysTakeASamplerStateBlockForEachElement) {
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
        EXPECT_EQ(textureAt(device, 0), textures[1]);
        EXPECT_EQ(textureAt(device, 1), textures[which]);
        DWORD filter = 0;
        device->GetSamplerState(1, D3DSAMP_MAGFILTER, &filter);
        EXPECT_EQ(filter, static_cast<DWORD>(which ? D3DTEXF_LINEAR : D3DTEXF_POINT));
        e->EndPass();
        e->End();
    }

    IDirect3DTexture9 * other = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &other, nullptr), D3D_OK);
    e->SetTexture("tC", other);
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
    std::string source = "int i = 1;\nfloat4 VS(float4 p : POSITION) : POSITION { return p; }\n"
                         "VertexShader v[65536] = { NULL, compile vs_2_0 VS() };\ntechnique T {\n";
    for (int pass = 0; pass < 2000; ++pass) source += " pass { VertexShader = (v[i]); }\n";
    Released<ID3DXEffect> effect{create(source + "}\n")};
    ASSERT_NE(effect.get(), nullptr) << errors;
    EXPECT_EQ(effect->ValidateTechnique("T"), D3D_OK);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(passes, 2000u);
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
