// Effect shaders: the first compile of a shader (HLSL to SPIR-V to GLSL, after
// the compiler's one-time set-up), the cached path, and loading a set of
// effects like the engine's (terrain, skinned mesh, billboards, particles,
// interface) with their shaders compiled and from the cache. The baseline is
// loading the same effects with their shader lines left out: parsing alone.
#include <benchmark/benchmark.h>
#include <d3dx9.h>

#include "shader/compiler.h"
#include "support/headless_device.h"

#include <string>
#include <vector>

namespace shader = platform::shader;

namespace {

// Two passes over the same vertex shader: Base multiplies base, light map and detail, and the
// detail factor is doubled so a mid-grey detail leaves the colour unchanged; Layer blends over it
// by the mask's alpha, read at world coordinates p.xz / 256 (x 512 reads u 2).
char const kTerrain[] = R"(
float4x4 ViewProj;
float4 LightDir;
float4 DetailScale = {8, 8, 0, 0};
texture tBase; texture tLayer; texture tMask; texture tLight; texture tDetail;
sampler2D sBase = sampler_state { Texture = <tBase>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; };
sampler2D sLayer = sampler_state { Texture = <tLayer>; MinFilter = Linear; MagFilter = Linear; };
sampler2D sMask = sampler_state { Texture = <tMask>; AddressU = Clamp; AddressV = Clamp; };
sampler2D sLight = sampler_state { Texture = <tLight>; AddressU = Clamp; AddressV = Clamp; };
sampler2D sDetail = sampler_state { Texture = <tDetail>; };
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; float2 world : TEXCOORD1; float shade : TEXCOORD2; };
VS_OUT VS(float4 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0)
{
    VS_OUT o;
    o.pos = mul(p, ViewProj);
    o.uv = uv;
    o.world = p.xz / 256;
    o.shade = saturate(dot(n, -LightDir.xyz));
    return o;
}
float4 PSBase(VS_OUT i) : COLOR
{
    float4 c = tex2D(sBase, i.uv) * tex2D(sLight, i.world) * i.shade;
    return c * tex2D(sDetail, i.uv * DetailScale.xy) * 2;
}
float4 PSLayer(VS_OUT i) : COLOR
{
    float4 c = tex2D(sLayer, i.uv);
    c.a = tex2D(sMask, i.world).a;
    return c * tex2D(sLight, i.world);
}
technique Terrain
{
    pass Base { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PSBase(); }
    pass Layer { AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
                 VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PSLayer(); }
}
)";

// The skinning vertex shader, in the skinned effect and compiled alone.
char const kSkinningVS[] = R"(
struct VS_IN { float4 pos : POSITION; float4 weights : BLENDWEIGHT; float4 indices : BLENDINDICES;
               float3 normal : NORMAL; float2 uv : TEXCOORD0; };
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 diffuse : COLOR0; };
VS_OUT VS(VS_IN v, uniform int influences)
{
    VS_OUT o;
    float3 p = 0, n = 0;
    float last = 1;
    int4 index = D3DCOLORtoUBYTE4(v.indices);
    for (int k = 0; k < influences - 1; ++k) {
        p += mul(v.pos, Bones[index[k]]) * v.weights[k];
        n += mul(v.normal, (float3x3)Bones[index[k]]) * v.weights[k];
        last -= v.weights[k];
    }
    p += mul(v.pos, Bones[index[influences - 1]]) * last;
    n += mul(v.normal, (float3x3)Bones[index[influences - 1]]) * last;
    o.pos = mul(float4(p, 1), ViewProj);
    o.uv = v.uv;
    o.diffuse = saturate(dot(normalize(n), -LightDir.xyz)) + 0.2;
    return o;
}
)";

// A std::string so that kSkinningVS can be spliced in. The declarations come first because VS
// reads Bones, ViewProj and LightDir. The technique passes 4 as influences, so three weighted
// bones are summed and the last takes 1 minus their weights.
std::string const kSkinned = std::string(R"(
float4x3 Bones[26] : WORLDMATRIXARRAY;
float4x4 ViewProj : VIEWPROJECTION;
float4 LightDir;
texture tSkin;
sampler2D sSkin = sampler_state { Texture = <tSkin>; MinFilter = Linear; MagFilter = Linear; };
)") + kSkinningVS + R"(
float4 PS(VS_OUT i) : COLOR { float4 c = tex2D(sSkin, i.uv); clip(c.a - 0.5); return c * i.diffuse; }
technique Skin { pass Draw { VertexShader = compile vs_2_0 VS(4); PixelShader = compile ps_2_0 PS(); } }
)";

// Each vertex is the centre moved along the camera's right and up vectors by its corner, and uv is
// corner * 0.5 + 0.5, so a corner of (-1, 1) reads uv (0, 1); alpha below 64 is tested away.
char const kBillboards[] = R"(
float4x4 ViewProj;
float4 CameraRight;
float4 CameraUp;
texture tSprite;
sampler2D sSprite = sampler_state { Texture = <tSprite>; AddressU = Clamp; AddressV = Clamp; };
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 color : COLOR0; };
VS_OUT VS(float4 center : POSITION, float2 corner : TEXCOORD0, float4 color : COLOR0)
{
    VS_OUT o;
    float3 p = center.xyz + CameraRight.xyz * corner.x + CameraUp.xyz * corner.y;
    o.pos = mul(float4(p, 1), ViewProj);
    o.uv = corner * 0.5 + 0.5;
    o.color = color;
    return o;
}
float4 PS(VS_OUT i) : COLOR { return tex2D(sSprite, i.uv) * i.color; }
technique Billboards { pass Draw { AlphaTestEnable = true; AlphaRef = 64;
    VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

// age is frac(Time + start.w): Time 2.3 and start.w 0.9 give 0.2, so the particle sits at start +
// velocity * 0.2 + 0.02 * Gravity with colour scaled by 0.8; the pass adds into the target and
// does not write depth.
char const kParticles[] = R"(
float4x4 ViewProj;
float Time;
float4 Gravity = {0, -9.8, 0, 0};
texture tParticle;
sampler2D sParticle = sampler_state { Texture = <tParticle>; };
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 color : COLOR0; };
VS_OUT VS(float4 start : POSITION, float3 velocity : NORMAL, float2 uv : TEXCOORD0, float4 color : COLOR0)
{
    VS_OUT o;
    float age = frac(Time + start.w);
    float3 p = start.xyz + velocity * age + 0.5 * Gravity.xyz * age * age;
    o.pos = mul(float4(p, 1), ViewProj);
    o.uv = uv;
    o.color = color * (1 - age);
    return o;
}
float4 PS(VS_OUT i) : COLOR { return tex2D(sParticle, i.uv) * i.color; }
technique Particles { pass Draw { ZWriteEnable = false; AlphaBlendEnable = true; DestBlend = One;
    VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

// VS turns pixel positions into clip space: with ScreenSize.x 640, x 320 maps to 0, and y 0 maps
// to 1, the top; both techniques share it.
char const kInterface[] = R"(
float4 ScreenSize;
texture tAtlas;
sampler2D sAtlas = sampler_state { Texture = <tAtlas>; MinFilter = Point; MagFilter = Point; };
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 color : COLOR0; };
VS_OUT VS(float4 p : POSITION, float2 uv : TEXCOORD0, float4 color : COLOR0)
{
    VS_OUT o;
    o.pos = float4(p.x / ScreenSize.x * 2 - 1, 1 - p.y / ScreenSize.y * 2, 0, 1);
    o.uv = uv;
    o.color = color;
    return o;
}
float4 PSTextured(VS_OUT i) : COLOR { return tex2D(sAtlas, i.uv) * i.color; }
float4 PSFlat(VS_OUT i) : COLOR { return i.color; }
technique Textured { pass Draw { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PSTextured(); } }
technique Flat { pass Draw { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PSFlat(); } }
)";

// Builds new copies of all five texts on each call, so the loops that call it inside the timed
// region also time that copying.
std::vector<std::string> effects() { return {kTerrain, kSkinned, kBillboards, kParticles, kInterface}; }

// The text without its shader assignments: what parsing alone costs.
std::string withoutShaders(std::string text) {
    // Each assignment runs from its name to the next ';', which is erased with it; the search
    // resumes at the same offset because the text after it has moved there. Render states such as
    // AlphaBlendEnable stay.
    for (char const * state : {"VertexShader = compile", "PixelShader = compile"}) {
        for (size_t at = text.find(state); at != std::string::npos; at = text.find(state, at)) {
            size_t end = text.find(';', at);
            text.erase(at, end + 1 - at);
        }
    }
    return text;
}

// A text no earlier compile has seen.
std::string salted(std::string const & text, long salt) {
    // The unused constant's name carries the salt, so each new salt gives a text no earlier
    // compile has had.
    return "static const float kSalt" + std::to_string(salt) + " = 0;\n" + text;
}

// Aborts rather than skipping, so a source that fails to load stops the whole run; the effect is
// released at once, and its release is timed with its creation.
void load(std::string const & text) {
    ID3DXEffect * effect = nullptr;
    if (FAILED(D3DXCreateEffect(headlessDevice(), text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0,
                                nullptr, &effect, nullptr)) ||
        !effect)
        std::abort();
    effect->Release();
}

// The skinned vertex shader as the effect layer hands it to the compiler:
// registers given, a wrapper entry for its literal argument.
std::string const & skinnedSource() {
    // Built once, on the first call. Three registers each for the 26 float4x3 bones fill c0 to
    // c77, so ViewProj takes c78 to c81 and LightDir c82. VS_fx fixes the uniform argument at 4 so
    // the entry has none.
    static std::string const source = R"(
float4x3 Bones[26] : register(c0);
float4x4 ViewProj : register(c78);
float4 LightDir : register(c82);
)" + std::string(kSkinningVS) + R"(
VS_OUT VS_fx(VS_IN v) { return VS(v, 4); }
)";
    return source;
}

// Shared by the salted benchmarks and only ever raised, so no salt repeats within the process.
long saltCounter = 0;

void warmUp() {
    std::string messages;
    // A function-local static is set once per process, so the compiler's one-time set-up is paid
    // here, before any timed loop, and later calls only test the result.
    static bool done = shader::compile("float4 VS(float4 p : POSITION) : POSITION { return p; }", "VS", "vs_2_0",
                                       messages) != nullptr;
    if (!done) std::abort();
}

}  // namespace

// The shader lines are cut before the timed loop, so only the parsing of what remains is measured.
static void BM_ParseEffectsBaseline(benchmark::State & state) {
    std::vector<std::string> texts;
    for (std::string const & e : effects()) texts.push_back(withoutShaders(e));
    for (auto _ : state)
        for (std::string const & text : texts) load(text);
}
BENCHMARK(BM_ParseEffectsBaseline)->Unit(benchmark::kMillisecond);

static void BM_CompileShaderFirst(benchmark::State & state) {
    warmUp();
    for (auto _ : state) {
        std::string messages;
        // The salted text is built inside the timed loop, so its cost is counted with the compile;
        // a failed compile skips with the compiler's messages.
        auto compiled = shader::compile(salted(skinnedSource(), ++saltCounter), "VS_fx", "vs_2_0", messages);
        if (!compiled) state.SkipWithError(messages.c_str());
    }
}
BENCHMARK(BM_CompileShaderFirst)->Unit(benchmark::kMillisecond);

static void BM_CompileShaderCached(benchmark::State & state) {
    warmUp();
    std::string messages;
    // An untimed compile of the same text and entry first, so every timed call finds the result
    // already made.
    shader::compile(skinnedSource(), "VS_fx", "vs_2_0", messages);
    for (auto _ : state) benchmark::DoNotOptimize(shader::compile(skinnedSource(), "VS_fx", "vs_2_0", messages));
}
BENCHMARK(BM_CompileShaderCached)->Unit(benchmark::kMillisecond);

static void BM_LoadEffectsCompiling(benchmark::State & state) {
    warmUp();
    for (auto _ : state) {
        // One salt per iteration, shared by the five effects, whose texts already differ from one
        // another.
        ++saltCounter;
        for (std::string const & e : effects()) load(salted(e, saltCounter));
    }
}
BENCHMARK(BM_LoadEffectsCompiling)->Unit(benchmark::kMillisecond);

static void BM_LoadEffectsCached(benchmark::State & state) {
    warmUp();
    // Loads each effect once, untimed, so the timed loads find their shaders already compiled.
    for (std::string const & e : effects()) load(e);
    for (auto _ : state)
        for (std::string const & e : effects()) load(e);
}
BENCHMARK(BM_LoadEffectsCached)->Unit(benchmark::kMillisecond);
