// Shaders compiled with the effect: their register tables, the values passes
// put in those registers, samplers, pools, the compile cache and compile
// errors.
#include "EffectFixture.h"
#include "support/temp_dir.h"

#include <d3dx9math.h>

#include <cstring>
#include <vector>

using namespace fxtest;

namespace {

using ShadersTest = EffectTest;

// "name c0+4" per range, for compact comparisons.
std::vector<std::string> ranges(std::vector<fx::ShaderRegister> const & registers, char kind) {
    // Each register range becomes one string: the name, the kind letter and the start index, with
    // "+count" added only for constants. Samplers read "sA s0" and constants read "Bones c0+78".
    // The input order is kept, so comparing these vectors also checks the order of the ranges.
    std::vector<std::string> out;
    for (auto const & r : registers)
        out.push_back(r.name + " " + kind + std::to_string(r.index) +
                      (kind == 'c' ? "+" + std::to_string(r.count) : std::string()));
    return out;
}

using Ranges = std::vector<std::string>;

// Reads count four-float registers starting at start. Register start+r, component k, lands at
// r*4+k. A failed Get is only reported through EXPECT, and the vector, value-initialised to zeros,
// is still returned.
std::vector<float> vertexConstants(IDirect3DDevice9 * device, UINT start, UINT count) {
    std::vector<float> out(count * 4);
    EXPECT_EQ(device->GetVertexShaderConstantF(start, out.data(), count), D3D_OK);
    return out;
}

// Fills every element with base + r*4 + c, so each value is distinct and shows where it came from.
// For example, numbered(100).m[2][3] is 100 + 2*4 + 3 = 111. Different bases therefore tell
// matrices apart.
D3DXMATRIX numbered(float base) {
    D3DXMATRIX m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = base + static_cast<float>(r * 4 + c);
    return m;
}

}  // namespace

// Each construct the engine's effects use compiles, and its constants and
// samplers take the registers the effect framework gives them: explicit ones
// as written, the rest in declaration order of what the shader uses, a
// register per vector, matrix column (row for row_major) and array element.
TEST_F(ShadersTest, ConstructsCompileWithTheFrameworksRegisters) {
    // The expected ranges for each stage and kind are listed in register order, and a list is
    // empty when that stage has none. For the bone palette, each float4x3 element takes 3 column
    // registers, so 26 elements take 78 registers. ViewProj then starts at c78, giving 82
    // registers in all.
    struct Case {
        char const * name;
        char const * source;
        char const * technique;
        Ranges vertexConstants;
        Ranges pixelConstants;
        Ranges vertexSamplers;
        Ranges pixelSamplers;
        char const * inGlsl;   // a line the translation must carry
    } const cases[] = {
        {"samplers with states", R"(
            texture tA; texture tB; texture tC;
            sampler2D sA = sampler_state { Texture = <tA>; MinFilter = Point; AddressU = Wrap; };
            sampler2D sB : register(s2) = sampler_state { Texture = <tB>; MagFilter = Linear; };
            sampler sUnused = sampler_state { Texture = <tC>; };
            samplerCUBE sEnv = sampler_state { Texture = <tC>; };
            float4 PS(float2 uv : TEXCOORD0, float3 n : TEXCOORD1) : COLOR
            { return tex2D(sA, uv) + tex2D(sB, uv) * texCUBE(sEnv, n); }
            technique T { pass { PixelShader = compile ps_2_0 PS(); } })",
         "T", {}, {}, {}, {"sA s0", "sEnv s1", "sB s2"}, "uniform samplerCube PSSampler1;"},
        {"bone palette", R"(
            float4x3 Bones[26] : WORLDMATRIXARRAY;
            float4x4 ViewProj;
            float4 unused;
            float4 VS(float4 p : POSITION, float4 i : BLENDINDICES) : POSITION
            { return mul(float4(mul(p, Bones[(int)i.x]), 1), ViewProj); }
            technique T { pass { VertexShader = compile vs_2_0 VS(); } })",
         "T", {"Bones c0+78", "ViewProj c78+4"}, {}, {}, {}, "uniform vec4 VSConstants[82];"},
        {"both matrix orders", R"(
            row_major float4x3 Rows[2];
            float4x4 Columns;
            float3x4 Wide;
            float4 VS(float4 p : POSITION) : POSITION
            { return mul(float4(mul(p, Rows[1]), 1), Columns) + mul(Wide, p).xyzz; }
            technique T { pass { VertexShader = compile vs_2_0 VS(); } })",
         "T", {"Rows c0+8", "Columns c8+4", "Wide c12+4"}, {}, {}, {}, "VSConstants[16]"},
        {"structs", R"(
            struct Light { float3 dir; float4 color; };
            Light light;
            float4 ambient;
            float4 PS(float3 n : TEXCOORD0) : COLOR { return ambient + light.color * dot(n, light.dir); }
            technique T { pass { PixelShader = compile ps_2_0 PS(); } })",
         "T", {}, {"light c0+2", "ambient c2+1"}, {}, {}, "uniform vec4 PSConstants[3];"},
        {"explicit registers first", R"(
            float4 a;
            float4 b : register(c1);
            float4x4 m;
            float4 c : register(c9);
            float4 VS(float4 p : POSITION) : POSITION { return mul(p, m) + a + b + c; }
            technique T { pass { VertexShader = compile vs_2_0 VS(); } })",
         "T", {"a c0+1", "b c1+1", "m c2+4", "c c9+1"}, {}, {}, {}, "VSConstants[10]"},
        {"uniform parameters with literal arguments", R"(
            float4 scale;
            float4 VS(float4 p : POSITION, uniform int bones, uniform float s) : POSITION
            { return p * (bones + s) * scale; }
            technique T { pass { VertexShader = compile vs_2_0 VS(2, 0.5); } })",
         "T", {"scale c0+1"}, {}, {}, {}, "2.5"},
        {"clip and int and bool constants", R"(
            int count; bool flag; float cut;
            float4 PS(float4 c : COLOR0) : COLOR
            { clip(c.a - cut); return flag ? c * count : c; }
            technique T { pass { PixelShader = compile ps_2_0 PS(); } })",
         "T", {}, {"count c0+1", "flag c1+1", "cut c2+1"}, {}, {}, "discard;"},
        {"tex2Dlod in a vertex shader", R"(
            sampler2D heights;
            float4x4 wvp;
            float4 VS(float4 p : POSITION, float2 uv : TEXCOORD0) : POSITION
            { p.y += tex2Dlod(heights, float4(uv, 0, 0)).r; return mul(p, wvp); }
            technique T { pass { VertexShader = compile vs_3_0 VS(); } })",
         "T", {"wvp c0+4"}, {}, {"heights s0"}, {}, "textureLod(VSSampler0"},
        {"several techniques", R"(
            float4 tint; float4 other;
            float4 PS1() : COLOR { return other; }
            float4 PS2() : COLOR { return tint; }
            technique First { pass { PixelShader = compile ps_2_0 PS1(); } }
            technique Second { pass { PixelShader = compile ps_2_0 PS2(); } })",
         "Second", {}, {"tint c0+1"}, {}, {}, "PSConstants[1]"},
        {"only what the entry reaches", R"(
            float4 a; float4 b; float4 c;
            static float4 fromB = b * 2;
            float4 never() { return c + undeclaredThing; }
            float4 PS() : COLOR { return a; }
            technique T { pass { PixelShader = compile ps_2_0 PS(); } })",
         "T", {}, {"a c0+1"}, {}, {}, "PSConstants[1]"},
        {"samplers without a kind take their use's", R"(
            texture t; texture v;
            sampler s = sampler_state { Texture = <t>; };
            sampler w = sampler_state { Texture = <v>; };
            float4 PS(float3 n : TEXCOORD0) : COLOR { return texCUBE(s, n) + tex3D(w, n); }
            technique T { pass { PixelShader = compile ps_2_0 PS(); } })",
         "T", {}, {}, {}, {"s s0", "w s1"}, "uniform samplerCube PSSampler0;\nuniform sampler3D PSSampler1;"},
    };
    // Each case is compiled on its own. An effect that fails stops that case with the compiler's
    // errors.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        Released<ID3DXEffect> effect{create(c.source)};
        ASSERT_NE(effect.get(), nullptr) << errors;
        // The shaders come from pass 0 of the named technique. This is what lets "several
        // techniques" show only Second's constants.
        fx::PassShaders shaders = fx::passShaders(effect.get(), effect->GetPass(c.technique, 0));
        EXPECT_EQ(ranges(shaders.vertex.constants, 'c'), c.vertexConstants);
        EXPECT_EQ(ranges(shaders.pixel.constants, 'c'), c.pixelConstants);
        EXPECT_EQ(ranges(shaders.vertex.samplers, 's'), c.vertexSamplers);
        EXPECT_EQ(ranges(shaders.pixel.samplers, 's'), c.pixelSamplers);
        // The vertex and pixel texts are joined, so inGlsl may be found in either stage's text.
        std::string glsl = shaders.vertex.glsl + shaders.pixel.glsl;
        EXPECT_NE(glsl.find(c.inGlsl), std::string::npos) << glsl;
        // Only the start of the joined text is checked. When both stages are present, the pixel
        // text's own first line is not tested here.
        EXPECT_EQ(glsl.find("#version 330"), 0u);
    }
}

// Values reach the registers as the framework lays them out: a column_major
// matrix a column per register, a row_major one a row per register, arrays
// an element after the other, ints and bools as floats.
TEST_F(ShadersTest, PassesPutParameterValuesInTheirRegisters) {
    Released<ID3DXEffect> effect{create(R"(
        float4x4 Columns;
        row_major float4x4 Rows;
        float4x3 Bones[2];
        float4 Tint;
        int Count;
        bool Flag;
        struct Light { float3 dir; float4 color; };
        Light light;
        float4 VS(float4 p : POSITION) : POSITION
        {
            return mul(mul(p, Columns), Rows) + float4(mul(p, Bones[1]), Count) + Tint * Flag +
                   light.color * light.dir.y;
        }
        technique T { pass { VertexShader = compile vs_2_0 VS(); } })")};
    ASSERT_NE(effect.get(), nullptr) << errors;
    // Distinct bases mean a value in the wrong register reveals its source. Columns holds 1..16,
    // Rows 100..115 and the bones 200.. and 300...
    D3DXMATRIX const m = numbered(1), r = numbered(100), b0 = numbered(200), b1 = numbered(300);
    D3DXMATRIX const bones[2] = {b0, b1};
    D3DXVECTOR4 const tint(0.5f, 0.25f, 2, 4);
    ASSERT_EQ(effect->SetMatrix("Columns", &m), D3D_OK);
    // The matrix goes in transposed. A row_major register i therefore holds r's column i, which is
    // why the check below compares at(4+i, k) with r.m[k][i].
    ASSERT_EQ(effect->SetMatrixTranspose("Rows", &r), D3D_OK);
    // Each float4x3 element uses only the first three columns of its 4x4 matrix, at 3 registers
    // per bone. Bone e, column i lands at register 8 + e*3 + i, and column 3 of each matrix is
    // never uploaded.
    ASSERT_EQ(effect->SetMatrixArray("Bones", bones, 2), D3D_OK);
    ASSERT_EQ(effect->SetVector("Tint", &tint), D3D_OK);
    ASSERT_EQ(effect->SetInt("Count", 7), D3D_OK);
    ASSERT_EQ(effect->SetBool("Flag", TRUE), D3D_OK);
    // The seven floats are dir's three followed by color's four, in the order the struct declares
    // them.
    float const light[7] = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(effect->SetValue("light", light, sizeof(light)), D3D_OK);

    UINT passes = 0;
    // Begin is called with no flags, so the device state can be put back by End; the checks at the
    // end of this test rely on that.
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    IDirect3DVertexShader9 * bound = nullptr;
    // GetVertexShader returns a counted reference, hence the Release once the shader is known to
    // be bound.
    ASSERT_EQ(device->GetVertexShader(&bound), D3D_OK);
    ASSERT_NE(bound, nullptr);
    bound->Release();

    auto regs = fx::passShaders(effect.get(), effect->GetPass("T", 0)).vertex.constants;
    // Columns 4 + Rows 4 + Bones 6 (c8..c13), then one register each for Tint, Count and Flag, and
    // 2 for light. That makes 19 registers, which is the count read back below.
    ASSERT_EQ(ranges(regs, 'c'), (Ranges{"Columns c0+4", "Rows c4+4", "Bones c8+6", "Tint c14+1", "Count c15+1",
                                         "Flag c16+1", "light c17+2"}));
    std::vector<float> got = vertexConstants(device, 0, 19);
    // The read started at register 0, so register reg, component k, is got[reg*4 + k].
    auto at = [&](UINT reg, UINT component) { return got[reg * 4 + component]; };
    for (UINT i = 0; i < 4; ++i)
        for (UINT k = 0; k < 4; ++k) {
            // Column-major: register i holds column i. For example, at(1, 0) is m.m[0][1] = 1 + 1
            // = 2.
            EXPECT_EQ(at(i, k), m.m[k][i]) << "column " << i;
            EXPECT_EQ(at(4 + i, k), r.m[k][i]) << "row " << i;   // Rows holds r transposed
        }
    for (UINT e = 0; e < 2; ++e)
        for (UINT i = 0; i < 3; ++i)
            for (UINT k = 0; k < 4; ++k) EXPECT_EQ(at(8 + e * 3 + i, k), bones[e].m[k][i]) << "bone " << e;
    // Tint fills register 14 component by component, so x and w are 0.5 and 4.
    EXPECT_EQ(at(14, 0), 0.5f);
    EXPECT_EQ(at(14, 3), 4.0f);
    // The int 7 and the bool TRUE both arrive as floats, 7.0 and 1.0.
    EXPECT_EQ(at(15, 0), 7.0f);
    EXPECT_EQ(at(16, 0), 1.0f);
    // A struct's members as the compiler packs them: a float3, then a float4 on the next register.
    EXPECT_EQ(std::vector<float>(got.begin() + 17 * 4, got.begin() + 17 * 4 + 3), (std::vector<float>{1, 2, 3}));
    // From register 18 to the end of the 19-register read is exactly color's four floats.
    EXPECT_EQ(std::vector<float>(got.begin() + 18 * 4, got.end()), (std::vector<float>{4, 5, 6, 7}));

    // CommitChanges between draws uploads what changed.
    ASSERT_EQ(effect->SetInt("Count", 9), D3D_OK);
    // Setting a parameter alone does not change the device. The old 7 stays until CommitChanges.
    EXPECT_EQ(vertexConstants(device, 15, 1)[0], 7.0f);
    ASSERT_EQ(effect->CommitChanges(), D3D_OK);
    EXPECT_EQ(vertexConstants(device, 15, 1)[0], 9.0f);
    EXPECT_EQ(t::currentFrame().count(t::Op::SetVertexShaderConstantF), 14u);   // 7 constants, twice

    // End puts the shader the device had back.
    EXPECT_EQ(effect->EndPass(), D3D_OK);
    EXPECT_EQ(effect->End(), D3D_OK);
    ASSERT_EQ(device->GetVertexShader(&bound), D3D_OK);
    EXPECT_EQ(bound, nullptr);
}

// A pixel shader's samplers get their textures and sampler states on the
// stage of their register; a vertex shader's on the vertex texture samplers.
TEST_F(ShadersTest, SamplersTheShaderUsesGetTheirTexturesAndStates) {
    // The explicit register s3 puts the texture and states on stage 3, not on stage 0.
    Released<ID3DXEffect> effect{create(R"(
        texture tBase;
        sampler2D sBase : register(s3) = sampler_state
        { Texture = <tBase>; MagFilter = Point; AddressU = Clamp; };
        float4 PS(float2 uv : TEXCOORD0) : COLOR { return tex2D(sBase, uv); }
        technique T { pass { PixelShader = compile ps_2_0 PS(); } })")};
    ASSERT_NE(effect.get(), nullptr) << errors;
    IDirect3DTexture9 * raw = nullptr;
    // A 4x4 managed texture with one level. Ownership passes to Released, which releases it at the
    // end of the test.
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &raw, nullptr), D3D_OK);
    Released<IDirect3DTexture9> texture{raw};
    ASSERT_EQ(effect->SetTexture("tBase", texture.get()), D3D_OK);
    // A null pass count is accepted by Begin.
    ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    IDirect3DBaseTexture9 * bound = nullptr;
    // GetTexture hands back a counted reference. It is released only when non-null, since a failed
    // expectation may leave it null.
    ASSERT_EQ(device->GetTexture(3, &bound), D3D_OK);
    EXPECT_EQ(bound, texture.get());
    if (bound) bound->Release();
    DWORD value = 0;
    // MagFilter and AddressU are read back to see that the sampler_state values from the effect
    // text reached stage 3.
    ASSERT_EQ(device->GetSamplerState(3, D3DSAMP_MAGFILTER, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
    ASSERT_EQ(device->GetSamplerState(3, D3DSAMP_ADDRESSU, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_CLAMP));
    EXPECT_EQ(effect->EndPass(), D3D_OK);
    EXPECT_EQ(effect->End(), D3D_OK);
    // End gives the stage back as it was.
    ASSERT_EQ(device->GetTexture(3, &bound), D3D_OK);
    // After End, stage 3 has no texture again.
    EXPECT_EQ(bound, nullptr);
}

// A shared parameter set through one effect of a pool is what the other
// effect's pass uploads.
TEST_F(ShadersTest, APoolSharesRegistersValuesBetweenEffects) {
    ID3DXEffectPool * rawPool = nullptr;
    ASSERT_EQ(D3DXCreateEffectPool(&rawPool), D3D_OK);
    Released<ID3DXEffectPool> pool{rawPool};
    char const * const first = R"(
        shared float4x4 ViewProj;
        float4 VS(float4 p : POSITION) : POSITION { return mul(p, ViewProj); }
        technique T { pass { VertexShader = compile vs_2_0 VS(); } })";
    char const * const second = R"(
        float4 offset;
        shared float4x4 ViewProj;
        float4 VS(float4 p : POSITION) : POSITION { return mul(p + offset, ViewProj); }
        technique T { pass { VertexShader = compile vs_2_0 VS(); } })";
    // Both effects share the pool, so the shared ViewProj is one parameter for the two of them.
    Released<ID3DXEffect> a{create(first, nullptr, pool.get())};
    Released<ID3DXEffect> b{create(second, nullptr, pool.get())};
    ASSERT_NE(a.get(), nullptr);
    ASSERT_NE(b.get(), nullptr) << errors;
    D3DXMATRIX const m = numbered(10);
    // The value is set only through a, and it is read back through b's pass.
    ASSERT_EQ(a->SetMatrix("ViewProj", &m), D3D_OK);
    // With D3DXFX_DONOTSAVESTATE, End leaves the device state as the pass set it.
    ASSERT_EQ(b->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(b->BeginPass(0), D3D_OK);
    auto regs = fx::passShaders(b.get(), b->GetPass("T", 0)).vertex.constants;
    // The layout is per effect. In b, offset is declared first and takes c0, so the shared
    // ViewProj starts at c1, even though the value is the one set through a.
    ASSERT_EQ(ranges(regs, 'c'), (Ranges{"offset c0+1", "ViewProj c1+4"}));
    // Reading c1..c4 column by column: got[i*4 + k] is m.m[k][i].
    std::vector<float> got = vertexConstants(device, 1, 4);
    for (UINT i = 0; i < 4; ++i)
        for (UINT k = 0; k < 4; ++k) EXPECT_EQ(got[i * 4 + k], m.m[k][i]);
    EXPECT_EQ(b->EndPass(), D3D_OK);
    EXPECT_EQ(b->End(), D3D_OK);
}

// A shader is compiled once per text and entry: the same effect loaded again
// and a second pass of the same function come from the cache. Both texts are
// the test's own, so no other test compiled them first.
TEST_F(ShadersTest, EachShaderCompilesOnce) {
    std::string const source = R"(
        float4 tint;
        float4 VS(float4 p : POSITION) : POSITION { return p * 0.654321; }
        float4 PS() : COLOR { return tint * 0.123456; }
        technique T { pass { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); }
                      pass { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } })";
    // The counters are running totals across the process, so only their differences are compared.
    fx::ShaderCompiles const before = fx::shaderCompiles();
    Released<ID3DXEffect> once{create(source)};
    ASSERT_NE(once.get(), nullptr) << errors;
    fx::ShaderCompiles const after = fx::shaderCompiles();
    // The first create compiles two shaders, VS and PS. Its second pass names the same text and
    // entries and compiles nothing more.
    EXPECT_EQ(after.compiled - before.compiled, 2u);
    Released<ID3DXEffect> twice{create(source)};
    ASSERT_NE(twice.get(), nullptr);
    // Loading the same text again compiles nothing, and it counts two cache hits instead.
    EXPECT_EQ(fx::shaderCompiles().compiled, after.compiled);
    EXPECT_EQ(fx::shaderCompiles().cached - after.cached, 2u);
    // The passes share the compiled shader; the device takes its function.
    D3DXPASS_DESC first{}, second{};
    ASSERT_EQ(twice->GetPassDesc(twice->GetPass("T", 0), &first), D3D_OK);
    ASSERT_EQ(twice->GetPassDesc(twice->GetPass("T", 1), &second), D3D_OK);
    // Both passes return the same shader function.
    EXPECT_EQ(first.pVertexShaderFunction, second.pVertexShaderFunction);
    Released<IDirect3DVertexShader9> own{nullptr};
    // The device accepts the pass's function to create its own shader. Released takes the result
    // through its object member.
    EXPECT_EQ(device->CreateVertexShader(first.pVertexShaderFunction, &own.object), D3D_OK);
}

// A shader that does not compile fails the effect with the compiler's
// message, file and line; a technique whose shader cannot run on the device
// is not valid and is skipped.
TEST_F(ShadersTest, CompileErrorsFailTheEffectWithFileAndLine) {
    struct Case {
        char const * name;
        char const * source;
        char const * message;
    } const cases[] = {
        {"undeclared name", "float4 tint;\nfloat4 PS() : COLOR\n{\n    return tint * undeclaredThing;\n}\n"
                            "technique T { pass { PixelShader = compile ps_2_0 PS(); } }\n",
         "memory(4): error: 'undeclaredThing'"},
        {"missing entry", "technique T { pass { PixelShader = compile ps_2_0 Nowhere(); } }\n", "'Nowhere'"},
        {"wrong argument count",
         "float4 VS(float4 p : POSITION, uniform float s) : POSITION { return p * s; }\n"
         "technique T { pass { VertexShader = compile vs_2_0 VS(); } }\n",
         "memory(1): error: 'VS' takes 1 uniform argument, the compile gives 0"},
        {"too many registers",
         "float4 big[300];\nfloat4 VS(float4 p : POSITION, float4 i : BLENDINDICES) : POSITION { return big[i.x]; }\n"
         "technique T { pass { VertexShader = compile vs_2_0 VS(); } }\n",
         "memory(1): error: 'big' does not fit"},
    };
    // Every case must fail with a null effect and E_FAIL, and the compiler's errors must contain
    // the expected message. For "too many registers", big needs 300 registers, which the profile
    // cannot fit.
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        ID3DXEffect * effect = create(c.source);
        EXPECT_EQ(effect, nullptr);
        EXPECT_EQ(lastResult, E_FAIL);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }

    // Matrix swizzles chained on their own results, each repeating the text
    // before it, fail with a message once, not after growing without end.
    std::string chained = "float4x4 M;\nfloat4 PS() : COLOR { return M";
    for (int i = 0; i < 40; ++i) chained += "._m00_m11_m22_m33";
    chained += "; }\ntechnique T { pass { PixelShader = compile ps_2_0 PS(); } }\n";
    EXPECT_EQ(create(chained), nullptr);
    EXPECT_NE(errors.find("memory(2): error:"), std::string::npos) << errors;

    // A real file is used so the message carries its path where compiles from memory show
    // "memory".
    TempDir dir;
    std::string path = dir.write("fx/broken.fx", "float4 PS() : COLOR\n{\n    return missing;\n}\n"
                                                 "technique T { pass { PixelShader = compile ps_2_0 PS(); } }\n");
    ID3DXEffect * effect = nullptr;
    ID3DXBuffer * buffer = nullptr;
    // This goes through the public API with an error buffer, and the buffer is required to be
    // returned.
    EXPECT_EQ(D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr, &effect, &buffer), E_FAIL);
    ASSERT_NE(buffer, nullptr);
    // The buffer's text is read as a C string, up to its first NUL.
    std::string text(static_cast<char const *>(buffer->GetBufferPointer()));
    buffer->Release();
    EXPECT_NE(text.find(path + "(3): error: 'missing'"), std::string::npos) << text;

    // An assembly shader and a profile beyond the device compile to nothing runnable.
    Released<ID3DXEffect> mixed{create(R"(
        float4 VS(float4 p : POSITION) : POSITION { return p; }
        technique Asm { pass { VertexShader = asm { vs_1_1 dcl_position v0 mov oPos, v0 }; } }
        technique Three { pass { VertexShader = compile vs_3_0 VS(); } }
        technique Two { pass { VertexShader = compile vs_2_0 VS(); } })")};
    // The effect still creates even though two of its techniques have nothing that can run.
    ASSERT_NE(mixed.get(), nullptr) << errors;
    // Asm and Three exist but both fail validation.
    EXPECT_EQ(mixed->ValidateTechnique("Asm"), E_FAIL);
    EXPECT_EQ(mixed->ValidateTechnique("Three"), E_FAIL);
    D3DXHANDLE found = nullptr;
    // Starting from null, the search skips Asm and Three and stops at Two, the first technique
    // that validates.
    EXPECT_EQ(mixed->FindNextValidTechnique(nullptr, &found), D3D_OK);
    EXPECT_EQ(found, mixed->GetTechniqueByName("Two"));
}
