/*
 * Writes every data file the sample reads (effects, textures, height map, a script volume and
 * music), then builds and runs the world from them. SampleWorld's constructor starts the resource
 * bundles, shows a loading screen between its steps, and reads the terrain's parameters from a Lua
 * script before building the terrain, billboards, sparks, character and HUD, and then starting the
 * music. Each frame, move places the camera and refills the billboards, and render draws the
 * layers in a fixed order. Device loss and reset go through the shared lost-reset context, with
 * the camera refitted before it and the HUD told after it. The destructor tears everything down
 * before the context it was built on.
 */
#include "sample_world.h"

#include "sample_character.h"
#include "sample_files.h"
#include "sample_hud.h"

#include "brelix/magic_file.h"
#include "engine/console/Console.h"
#include "engine/device/LostResetContext.h"
#include "engine/device/VertexFormats.h"
#include "engine/geometry/Camera.h"
#include "engine/lua/LuaConfig.h"
#include "engine/lua/LuaRecord.h"
#include "engine/resource/EffectBundle.h"
#include "engine/resource/ResourceId.h"
#include "engine/resource/ResourcePrefix.h"
#include "engine/resource/ResourcePreload.h"
#include "engine/resource/TextureBundle.h"
#include "engine/resource/VFSBundle.h"
#include "engine/scene/AnimatedScreen.h"
#include "engine/scene/BaseVBParticles.h"
#include "engine/scene/Billboarder.h"
#include "engine/sound/ds9_factory.h"
#include "engine/sound/streaming_sound.h"
#include "engine/sound/wav_sound_streamer.h"
#include "engine/sound/wave_file.h"
#include "engine/terrain/HeightMap16.h"
#include "engine/terrain/Terrain.h"
#include "engine/terrain/TerrainParams.h"
#include "utils/FrameTime.h"

#include <d3dx9.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <dsound.h>
#include <vector>
#include <filesystem>
#include <fstream>

namespace {

// The effects carry the parameters the renderers set and the game's own
// shaders; their passes hold the states, and the last pass of each is the
// restore pass the renderers leave undrawn.

// The terrain: the base texture tiled over the map, a second layer blended
// in by its mask, the light map over both, and near the camera a detail
// texture fading out with distance. One text serves every terrain effect
// (the detail pass only where the renderer asks for detail).
char const kTerrainCommon[] = R"fx(
texture texBase; texture texLightMapBase; texture tex1; texture texLightMap1;
texture tDetail; texture texLightMap2; texture tex3; texture texLightMap3;
texture tex4; texture texLightMap4; texture tex5; texture texLightMap5; texture tex2;
float4x4 mBase; float4x4 mNoiseTextureMatrix0; float4x4 mDetailTextureMatrix;
float4x4 mTexTransform3; float4x4 mTexTransform4; float4x4 mTexTransform5;
float4x4 mUnique; float4x4 mViewProjection;
float4 detailCoefs; float detailIntensityCompensator; int shaderIndex;

sampler2D sBase = sampler_state { Texture = <texBase>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
                                  AddressU = Wrap; AddressV = Wrap; };
sampler2D sLightMap = sampler_state { Texture = <texLightMapBase>; MinFilter = Linear; MagFilter = Linear;
                                      AddressU = Clamp; AddressV = Clamp; };
sampler2D sLayer = sampler_state { Texture = <tex1>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
                                   AddressU = Wrap; AddressV = Wrap; };
sampler2D sMask = sampler_state { Texture = <texLightMap1>; MinFilter = Linear; MagFilter = Linear;
                                  AddressU = Clamp; AddressV = Clamp; };
sampler2D sDetail = sampler_state { Texture = <tDetail>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
                                    AddressU = Wrap; AddressV = Wrap; };

struct VS_OUT {
    float4 pos : POSITION;
    float4 map : TEXCOORD0;   // xy: across the whole map; zw: tiled
    float4 depth : TEXCOORD1; // x: distance along the view
};

VS_OUT tiled(float3 p, float2 uv, float4x4 tiling) {
    VS_OUT o;
    o.pos = mul(float4(p, 1), mViewProjection);
    o.map = float4(uv, mul(float4(uv, 0, 1), tiling).xy);
    o.depth = float4(o.pos.w, 0, 0, 0);
    return o;
}
VS_OUT VSBase(float3 p : POSITION, float2 uv : TEXCOORD0) { return tiled(p, uv, mBase); }
VS_OUT VSLayer(float3 p : POSITION, float2 uv : TEXCOORD0) { return tiled(p, uv, mNoiseTextureMatrix0); }
VS_OUT VSDetail(float3 p : POSITION, float2 uv : TEXCOORD0) { return tiled(p, uv, mDetailTextureMatrix); }

float4 PSBase(VS_OUT i) : COLOR { return float4(tex2D(sBase, i.map.zw).rgb, 1); }
float4 PSLayer(VS_OUT i) : COLOR { return float4(tex2D(sLayer, i.map.zw).rgb, tex2D(sMask, i.map.xy).a); }
float4 PSLightMap(VS_OUT i) : COLOR { return float4(tex2D(sLightMap, i.map.xy).rgb, 1); }
// Drawn as colour times twice the detail: grey 0.5 leaves the ground as it is.
float4 PSDetail(VS_OUT i) : COLOR {
    float fade = saturate(1 - i.depth.x * detailCoefs.y / max(detailCoefs.x, 1));
    float3 detail = lerp(float3(0.5, 0.5, 0.5), tex2D(sDetail, i.map.zw).rgb, fade * detailIntensityCompensator);
    return float4(detail, 1);
}
)fx";

// Spliced between kTerrainCommon plus "technique T {" and one of the two end texts. Only Base
// writes depth and sets ZFunc to LessEqual. Device states persist between passes, so the Layer and
// LightMap passes over the same triangles still pass the depth test. LightMap's DestColor/Zero
// blend gives source times destination, so a light level of 0.5 halves the ground's colour.
char const kTerrainPasses[] = R"fx(
    pass Base { ZEnable = true; ZWriteEnable = true; ZFunc = LessEqual; AlphaBlendEnable = false;
                VertexShader = compile vs_2_0 VSBase(); PixelShader = compile ps_2_0 PSBase(); }
    pass Layer { ZEnable = true; ZWriteEnable = false; AlphaBlendEnable = true;
                 SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
                 VertexShader = compile vs_2_0 VSLayer(); PixelShader = compile ps_2_0 PSLayer(); }
    pass LightMap { ZEnable = true; ZWriteEnable = false; AlphaBlendEnable = true; SrcBlend = DestColor; DestBlend = Zero;
                    VertexShader = compile vs_2_0 VSBase(); PixelShader = compile ps_2_0 PSLightMap(); }
)fx";

// Closes the brace of "technique T {" opened in writeData and turns depth writes back on after the
// blended passes turned them off.
char const kTerrainEnd[] = R"fx(
    pass Restore { ZEnable = true; ZWriteEnable = true; AlphaBlendEnable = false; }
}
)fx";

// Detail sits before Restore so that Restore stays the last pass. Its DestColor/SrcColor blend
// gives 2 × source × destination: a detail of 0.6 over a ground of 0.5 gives 0.6.
char const kTerrainDetailEnd[] = R"fx(
    pass Detail { ZEnable = true; ZWriteEnable = false; AlphaBlendEnable = true; SrcBlend = DestColor; DestBlend = SrcColor;
                  VertexShader = compile vs_2_0 VSDetail(); PixelShader = compile ps_2_0 PSDetail(); }
    pass Restore { ZEnable = true; ZWriteEnable = true; AlphaBlendEnable = false; }
}
)fx";

// Billboards: camera-facing quads in world space, tinted by their colour.
char const kBillboardEffect[] = R"fx(
texture tTex0; texture texBase; float4x4 mViewProjection; float4x4 mWorldViewProj; bool zTest = true;
sampler2D sBase = sampler_state { Texture = <texBase>; MinFilter = Linear; MagFilter = Linear;
                                  AddressU = Clamp; AddressV = Clamp; };
struct VS_OUT { float4 pos : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
VS_OUT VS(float3 p : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0) {
    VS_OUT o;
    o.pos = mul(float4(p, 1), mWorldViewProj);
    o.colour = colour;
    o.uv = uv;
    return o;
}
float4 PS(VS_OUT i) : COLOR { return tex2D(sBase, i.uv) * i.colour; }
technique T {
    pass Draw { ZEnable = <zTest>; ZWriteEnable = false; CullMode = None;
                AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
                VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); }
    pass Restore { AlphaBlendEnable = false; ZWriteEnable = true; CullMode = CCW; }
}
)fx";

// Sparks: glowing quads added onto what is behind them.
char const kSparksEffect[] = R"fx(
texture tBase; float4x4 mWorldViewProj;
sampler2D sBase = sampler_state { Texture = <tBase>; MinFilter = Linear; MagFilter = Linear; };
struct VS_OUT { float4 pos : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
VS_OUT VS(float3 p : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0) {
    VS_OUT o;
    o.pos = mul(float4(p, 1), mWorldViewProj);
    o.colour = colour;
    o.uv = uv;
    return o;
}
float4 PS(VS_OUT i) : COLOR { return tex2D(sBase, i.uv) * i.colour; }
technique T {
    pass Draw { ZEnable = true; ZWriteEnable = false; CullMode = None;
                AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = One;
                VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); }
    pass Restore { AlphaBlendEnable = false; ZWriteEnable = true; CullMode = CCW; }
}
)fx";

// The loading screen's pictures: screen quads of a texture.
char const kScreenEffect[] = R"fx(
float4x4 mWorldViewProj; texture tTex0; float4 color = {1, 1, 1, 1}; bool alpha_blend = false;
sampler2D sTex = sampler_state { Texture = <tTex0>; MinFilter = Linear; MagFilter = Linear;
                                 AddressU = Clamp; AddressV = Clamp; };
struct VS_OUT { float4 pos : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
VS_OUT VS(float3 p : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0) {
    VS_OUT o;
    o.pos = mul(float4(p, 1), mWorldViewProj);
    o.colour = colour * color;
    o.uv = uv;
    return o;
}
float4 PS(VS_OUT i) : COLOR { return tex2D(sTex, i.uv) * i.colour; }
technique Screen {
    pass Draw { ZEnable = false; CullMode = None; AlphaBlendEnable = <alpha_blend>;
                SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
                VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); }
    pass Restore { ZEnable = true; CullMode = CCW; AlphaBlendEnable = false; }
}
)fx";

// What the effect cache falls back to for an effect it cannot load.
char const kFallbackEffect[] = R"fx(
float4x4 mWorldViewProj;
float4 VS(float3 p : POSITION) : POSITION { return mul(float4(p, 1), mWorldViewProj); }
float4 PS() : COLOR { return float4(1, 0, 1, 1); }
technique Fallback {
    pass P { ZEnable = true; VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); }
    pass Restore { ZEnable = true; }
}
)fx";

// The loading screen: a picture with a progress bar over it.
char const kLoadingScript[] = R"lua(
local p = AnimatedScreenParams()
p.type = 1
p.background = "loading.dds"
p.foreground = "bar.dds"
p.effect = "screen.fx"
p.position = vec2(0.1, 0.85)
p.size = vec2(0.8, 0.05)
return p
)lua";

// The level designer's description of the terrain.
char const kTerrainScript[] = R"lua(
local p = TerrainParams()
p.visibleHeightMap = "hills.raw"
p.heightMap = "hills.raw"
p.heightMapSize = vec2(64, 64)
p.numSegmentsPerPatch = 16
p.basePassTexture = "grass.dds"
p.basePassLightmap = "hills_light.dds"
p.basePassRepeat = vec2(8, 8)
p.pass1Texture = "rock.dds"
p.pass1Lightmap = "rock_mask.dds"
p.pass1Repeat = vec2(6, 6)
p.pass2Texture = "detail.dds"
p.pass2Lightmap = "hills_light.dds"
p.pass2Repeat = vec2(48, 48)
p.LOD:setLevelDistances({150, 400})
p.LOD.detailFalloff = 0.125
return p
)lua";

// Rolling hills, 640 world units square, 80 units high: the height of
// sample (column, row) from 0 to 1.
double hillHeight(double c, double r) { return 0.5 + 0.25 * std::sin(c * 0.2) + 0.25 * std::cos(r * 0.15); }

// Light from the upper left: the light map a terrain tool would bake from
// the heights, and a mask laying rock over the high ground.
void writeTerrainTextures(IDirect3DDevice9 & device) {
    // The slope comes from central differences half a sample to each side, so the two heights used
    // are one sample (10 units) apart.
    sample::writeTexture(device, "tex/hills_light.dds", 64, 64, [](UINT x, UINT y) {
        // 10 units between samples, 80 units from 0 to 1.
        double const dx = (hillHeight(x + 0.5, y) - hillHeight(x - 0.5, y)) * 8.0;
        // Scaling by 8 turns a height difference (0..1 over 80 units) across 10 units into rise
        // over run, so a difference of 0.125 is a slope of 1.
        double const dz = (hillHeight(x, y + 0.5) - hillHeight(x, y - 0.5)) * 8.0;
        // Length of the unnormalised surface normal (-dx, 1, -dz).
        double const length = std::sqrt(dx * dx + 1 + dz * dz);
        // The normal dotted with the light direction (0.5, 0.7, 0.5), whose length is sqrt(0.99),
        // and divided by both lengths. Flat ground gives 0.7 / 0.995 ≈ 0.70, and faces turned away
        // clamp to 0.
        double const lit = std::max(0.0, (-dx * 0.5 + 0.7 - dz * 0.5) / length / std::sqrt(0.99));
        // Levels run from an ambient floor of 80 up to 255. Flat ground gives about 80 + 175 ×
        // 0.70 ≈ 203.
        auto const level = static_cast<DWORD>(std::min(255.0, 80 + 175 * lit));
        return D3DCOLOR_XRGB(level, level, level);
    });
    // Only the alpha carries the mask. PSLayer reads it with the whole-map coordinates, so one
    // texel covers one height sample.
    sample::writeTexture(device, "tex/rock_mask.dds", 64, 64, [](UINT x, UINT y) {
        // Rock starts at height 0.62 and is full from 0.82. A height of 0.72 gives 0.5, which is
        // alpha 127.
        double const high = std::min(1.0, std::max(0.0, (hillHeight(x, y) - 0.62) * 5.0));
        return D3DCOLOR_ARGB(static_cast<DWORD>(high * 255), 255, 255, 255);
    });
    sample::writeTexture(device, "tex/rock.dds", 16, 16, [](UINT x, UINT y) {
        // Values stay in 110..149, so the green and blue offsets never drop below zero.
        DWORD const v = 110 + ((x * 7 + y * 13 + (x ^ y) * 5) % 40);
        return D3DCOLOR_XRGB(v, v - 10, v - 25);
    });
    sample::writeTexture(device, "tex/grass.dds", 16, 16, [](UINT x, UINT y) {
        // v is 0..31: red 40..55 and green 110..141.
        DWORD const v = (x * 11 + y * 7 + (x * y) % 5) % 32;
        return D3DCOLOR_XRGB(40 + v / 2, 110 + v, 40);
    });
    sample::writeTexture(device, "tex/detail.dds", 16, 16, [](UINT x, UINT y) {
        // Values 104..151 sit around 128, the grey that leaves the ground unchanged under the
        // detail pass's doubling blend. 24 is subtracted only after adding 128, so the unsigned
        // sum never wraps.
        DWORD const v = 128 + ((x * 29 + y * 17 + x * y * 3) % 48) - 24;
        return D3DCOLOR_XRGB(v, v, v);
    });
    // A round glow for the billboards and the sparks.
    auto glow = [](DWORD rgb) {
        // dx and dy run from -1 to 1 across the 16 texels, so alpha is 1 at the centre and falls
        // to 0 at a radius of 8 texels. The corners stay clear.
        return [rgb](UINT x, UINT y) {
            double const dx = (x + 0.5) / 8.0 - 1, dy = (y + 0.5) / 8.0 - 1;
            double const a = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy));
            // The tint passed in must fill only the low 24 bits, because the alpha goes into the
            // top byte.
            return (static_cast<DWORD>(a * 255) << 24) | rgb;
        };
    };
    sample::writeTexture(device, "tex/flare.dds", 16, 16, glow(0xffd070));
    sample::writeTexture(device, "tex/spark.dds", 16, 16, glow(0xffffff));
}

// The 64x64 samples match the script's heightMapSize and the light map's texels.
void writeHeightMap(std::string const & path) {
    unsigned const size = 64;
    std::unique_ptr<SHeightMap16Desc> map = SHeightMap16Desc::create(size, size);
    for (unsigned r = 0; r < size; ++r)
        for (unsigned c = 0; c < size; ++c)
            map->heights[c + r * size] = static_cast<std::uint16_t>(hillHeight(c, r) * 65535.0);
    map->minCorner = D3DXVECTOR3(0, 0, 0);
    // The third component carries the 80-unit height range over a 640 × 640 square.
    map->maxCorner = D3DXVECTOR3(640, 640, 80);
    // The writer opens the file directly, so its directory must exist first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SHeightMap16Writer(brelix::open_output_file(path, brelix::plain_file)).write(*map);
}

}  // namespace

// The game's own particle system: sparks rising from the middle of the map
// and falling back, written as quads facing the camera's z axis.
class SampleSparks : public CBaseVBParticles {
public:
    // Each spark takes four vertices, so a frame writes 4 × kCount vertices.
    static int const kCount = 64;

    // value is the world's interpolation factor, held by reference by the base.
    SampleSparks(CLostResetContext & context, CCamera const & camera, float const & value)
        : CBaseVBParticles(context, CResourceId(std::string("spark.dds")), CResourceId(std::string("Sparks.fx")),
                           camera, value, 0) {}

    void render(int frame) {
        // The buffer is absent while the device is lost; that frame draws no sparks.
        if (!mVertexBuffer) return;  // the device is lost
        SVertexXyzDiffuseTex1 * v = nullptr;
        // D3DLOCK_DISCARD, because every vertex is rewritten each frame. A failed lock skips the
        // frame.
        if (FAILED(mVertexBuffer->Lock(0, 4 * kCount * mStride, reinterpret_cast<void **>(&v), D3DLOCK_DISCARD)))
            return;
        for (int i = 0; i < kCount; ++i) {
            // Each spark's t cycles from 0 to 2 every 2 / 0.03 ≈ 67 frames, offset by 0.37 per
            // spark so that they do not rise together.
            float const t = std::fmod(frame * 0.03f + i * 0.37f, 2.0f);
            // Steps of 2.4 radians spread consecutive sparks around the circle.
            float const angle = i * 2.4f;
            // The spark drifts outwards by 30 units per unit of t, reaching 60 from the centre
            // (320, 320) as it lands.
            float const x = 320 + 30 * t * std::cos(angle), z = 320 + 30 * t * std::sin(angle);
            // A parabola: 90 at t = 0, a peak of 120 at t = 1, and back to 90 at t = 2.
            float const y = 90 + 60 * t - 30 * t * t;
            DWORD const colour = 0xffffa040;
            *v++ = SVertexXyzDiffuseTex1{x - 1, y - 1, z, colour, 0, 1};
            *v++ = SVertexXyzDiffuseTex1{x + 1, y + 1, z, colour, 1, 0};
            *v++ = SVertexXyzDiffuseTex1{x + 1, y - 1, z, colour, 1, 1};
            *v++ = SVertexXyzDiffuseTex1{x - 1, y + 1, z, colour, 0, 0};
        }
        mVertexBuffer->Unlock();
        // Drawn only after Unlock, since a locked buffer cannot be drawn from.
        renderContent(kCount);
    }
};

namespace {

// Two seconds of a quiet 220 Hz tone, 16-bit stereo at 22050 Hz.
void writeMusic(std::string const & path) {
    // The header must agree with the samples below: 2 channels × 2 bytes gives the 4-byte block,
    // and 22050 blocks a second.
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 22050;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 22050 * 4;
    std::vector<std::int16_t> samples;
    // 2 × 22050 frames is two seconds, each frame pushing the same value for left and right.
    for (int i = 0; i < 2 * 22050; ++i) {
        // An amplitude of 2000 out of 32767 keeps the tone quiet.
        auto const value = static_cast<std::int16_t>(2000 * std::sin(i * 2 * D3DX_PI * 220 / 22050));
        samples.push_back(value);
        samples.push_back(value);
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    directsound::wave_file file;
    // If the file cannot be created, nothing is written.
    if (!file.create(path, format)) return;
    // The size is in bytes: two per 16-bit sample.
    file.write(reinterpret_cast<BYTE const *>(samples.data()), static_cast<DWORD>(samples.size() * 2));
    file.close();
}

}  // namespace

void SampleWorld::writeData(IDirect3DDevice9 & device) {
    using sample::writeText;
    using sample::writeTexture;
    // Written first, under the name the effect cache falls back to.
    writeText("fx/error.fx", kFallbackEffect);
    // Each terrain effect gets the same shaders. Only the two names containing "detail" get the
    // Detail pass; the other five end straight after LightMap.
    for (char const * name :
         {"terrain_no_morph.fx", "terrain_no_morph_detail.fx", "terrain_no_morph_unique.fx",
          "terrain_no_morph_unique_detail.fx", "terrain_no_morph_gen_shadow.fx", "terrain_no_morph_reflection.fx",
          "terrain_no_morph_post_process.fx"})
        writeText(std::string("fx/") + name,
                  (std::string(kTerrainCommon) + "technique T {" + kTerrainPasses +
                   (std::string(name).find("detail") != std::string::npos ? kTerrainDetailEnd : kTerrainEnd))
                      .c_str());
    writeText("fx/Billboard.fx", kBillboardEffect);
    writeText("fx/screen.fx", kScreenEffect);
    writeText("fx/Sparks.fx", kSparksEffect);
    // Single-colour pictures for the loading screen's background and bar.
    writeTexture(device, "tex/loading.dds", 8, 8, 0xff203040);
    writeTexture(device, "tex/bar.dds", 8, 8, 0xffe0e0e0);
    writeText("scripts/loading.lua", sample::scriptText("loading.lua", kLoadingScript).c_str());
    // Magenta, so that a texture the bundle falls back to stands out.
    writeTexture(device, "tex/default_texture.dds", 8, 8, 0xffff00ff);
    writeTerrainTextures(device);
    // Written under maps/, the prefix the constructor sets before the terrain loads "hills.raw".
    writeHeightMap("maps/hills.raw");
    // The level's scripts ship packed in a volume beside the loose ones.
    sample::writeVolume("scripts/world.vfs",
                        {{"terrain.lua", sample::scriptText("world/terrain.lua", kTerrainScript)}});
    writeMusic("sound/music.wav");
    // The character and the HUD write their own files into the same fx/ and tex/ folders.
    SampleCharacter::writeData(device);
    SampleHud::writeData(device);
}

// The order of steps matters: bundles before any resource, the resource prefix and camera before
// the terrain, and the terrain before what is drawn over it.
SampleWorld::SampleWorld(IDirect3DDevice9 & device, HWND window, SampleHud::Choice const & choice)
    : mDevice(device), mContext(std::make_unique<CLostResetContext>(device)), mCamera(std::make_unique<CCamera>()) {
    // The bundles must be started before anything below asks them for a resource.
    CResourcePreload::init(false);
    CVFSBundle::init("");
    CEffectBundle::init(device, "fx/");
    CTextureBundle::init(device, "tex/", "");

    // A loading screen while the rest loads, presented between the steps.
    CLuaConfig * lua = CLuaConfig::createInstance();
    // The loading screen is built and presented before the slower loads, so the player sees it
    // throughout.
    lua->exec("!scripts/loading.lua");
    // A result that is not an AnimatedScreenParams is reported under the given descriptions.
    CAnimatedScreen loading(*mContext, lua_record::as<CAnimatedScreen::Params>(lua->pop(), "the script's result",
                                                                               "an AnimatedScreenParams"));
    // Captures the loading screen by reference, so it is used only while the constructor runs.
    auto progress = [&loading](float value) {
        loading.present(value);
        con::getChannel("info") << "loading " << static_cast<int>(value * 100) << "%" << con::endl;
    };
    progress(0.0f);

    // The terrain's parameters come from its script; its maps are found
    // under the global resource prefix.
    // Scripts under scripts/<dir>/ are read from the volume scripts/<dir>.vfs.
    lua->setPrefix("scripts");
    // Runs after setPrefix, which makes the scripts/world/ path come from the volume written in
    // writeData.
    lua->exec("!scripts/world/terrain.lua");
    // Only reports whether the volume was found; the script has already run either way.
    if (CVFSBundle::instance().findResource(CResourceId(std::string("scripts/world.vfs"))))
        con::getChannel("info") << "terrain parameters read from volume scripts/world.vfs" << con::endl;
    STerrainParams const params =
        lua_record::as<STerrainParams>(lua->pop(), "the script's result", "a TerrainParams");
    // Must precede the terrain's construction so that its map names resolve under maps/.
    global::setGlobalResourcePrefix("maps/");
    // Places the camera before the terrain is built. The HUD, terrain, character and billboards do
    // not exist yet, and move checks each of them, so this call only sets the camera.
    fitCamera();
    move(0, 0.0f);
    progress(0.25f);
    mTerrain = std::make_unique<CTerrain>(*mContext, *mCamera, params);
    progress(0.75f);
    // mInterpolation is passed by reference and shared by the billboards and the sparks.
    mBillboards = std::make_unique<CBillboarder>(*mContext, *mCamera, mInterpolation);
    mSparks = std::make_unique<SampleSparks>(*mContext, *mCamera, mInterpolation);
    mCharacter = std::make_unique<SampleCharacter>(device, *mContext, *mCamera);
    mHud = std::make_unique<SampleHud>(device, *mContext, choice);

    // The music streams from its file while the game runs, looping.
    directsound::dsound_context * sound =
        directsound::ds9_factory::get_instance().get_directsound(0, window, DSSCL_PRIORITY);
    // Without a sound device the world still runs, only without music.
    if (sound) {
        mMusic = std::make_unique<directsound::streaming_sound>(
            *sound, *new directsound::wav_sound_streamer("sound/music.wav"));
        // true makes it loop.
        mMusic->play(true);
    } else {
        con::getChannel("warning") << "no sound device: the game is silent" << con::endl;
    }
    progress(1.0f);
}

SampleWorld::~SampleWorld() {
    // Stopped before the streaming sound is destroyed.
    if (mMusic) mMusic->stop();
    mMusic.reset();
    mHud.reset();
    mSparks.reset();
    mCharacter.reset();
    mBillboards.reset();
    mTerrain.reset();
    // Reset after everything built on it.
    mContext.reset();
    // Cleared last, so that no later resource lookup keeps the maps/ prefix.
    global::setGlobalResourcePrefix("");
}

// Each resource registered with the context releases its device objects.
void SampleWorld::lostDevice() { mContext->doLostDevice(); }

void SampleWorld::resetDevice() {
    // Refitted before the context's reset, so the projection matches the new back buffer.
    fitCamera();
    mContext->doResetDevice();
    // After the context's reset, so the HUD compares against the new physical viewport.
    mHud->resetDevice();
}

void SampleWorld::fitCamera() {
    // The picture keeps its proportions whatever the back buffer's shape.
    float aspect = 4.0f / 3.0f;
    IDirect3DSurface9 * back = nullptr;
    // GetBackBuffer adds a reference, released once the size has been read.
    if (SUCCEEDED(mDevice.GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
        D3DSURFACE_DESC desc;
        if (SUCCEEDED(back->GetDesc(&desc)) && desc.Height > 0)
            aspect = static_cast<float>(desc.Width) / static_cast<float>(desc.Height);
        back->Release();
    }
    // A 60° vertical field of view, with depth from 1 to 2000 units.
    mCamera->setProjectionParams(D3DX_PI / 3, aspect, 1, 2000);
}

float SampleWorld::aspect() const {
    // As the projection draws it: the ratio of its vertical and horizontal scales.
    D3DXMATRIX const & projection = mCamera->getProjectionMatrix();
    // For this projection _22 is the vertical scale and _11 that scale divided by the aspect
    // ratio, so their ratio gives the aspect back; a 1600x900 buffer gives 16/9. A zero _11 yields
    // 0.
    return projection._11 != 0 ? projection._22 / projection._11 : 0.0f;
}

float SampleWorld::circlingAngle(float seconds) { return seconds * kCirclingSpeed; }

void SampleWorld::move(int frame, float seconds) {
    // Circling the middle of the map, looking at it from above.
    mFrame = frame;
    // The HUD always advances 50 milliseconds, whatever the time given.
    if (mHud) mHud->update(50);
    // Once orbit has been called, the player's angle and distance replace the automatic circling.
    float const angle = mPlayerCamera ? mAngle : circlingAngle(seconds);
    float const distance = mPlayerCamera ? mDistance : 300.0f;
    // The eye rises with distance: at the default 300 it sits 250 units up.
    D3DXVECTOR3 const eye(320 + distance * std::cos(angle), 40 + distance * 0.7f, 320 + distance * std::sin(angle));
    D3DXVECTOR3 const at(320, 40, 320), up(0, 1, 0);
    D3DXMATRIX view, world;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // The camera takes its world transform, which is the inverse of the view.
    D3DXMatrixInverse(&world, nullptr, &view);
    mCamera->setCameraMatrix(world);
    // Updated after the camera moves, so it works from this frame's position.
    if (mTerrain) mTerrain->update(CFrameTime());
    if (mCharacter) mCharacter->move(frame);
    if (mBillboards) {
        // Glowing markers over the hills, in one texture: one draw.
        mBillboards->beginBillboards();
        CResourceId const flare(std::string("flare.dds"));
        // Sixteen markers 40 units apart, from x = 40 to 640 at height 90, each swaying ±200 units
        // in z about the middle.
        for (int i = 0; i < 16; ++i) {
            float const x = 40.0f + 40.0f * i, z = 320.0f + 200.0f * std::sin(i + frame * 0.1f);
            mBillboards->putWorldBill(flare, 0xffffffff, D3DXVECTOR3(x, 90, z), 8, 8,
                                      false, true);
        }
        mBillboards->endBillboards();
    }
}

void SampleWorld::orbit(float angle, float distance) {
    mPlayerCamera = true;
    mAngle = angle;
    // Distances are clamped to 80..600; 1000 becomes 600.
    mDistance = std::min(600.0f, std::max(80.0f, distance));
}

void SampleWorld::render() {
    // The terrain goes first, because it writes the depth the blended billboards and sparks test
    // against without writing. The HUD goes last so it lies over the world.
    mTerrain->renderTerrain();
    mBillboards->renderBillboards();
    mSparks->render(mFrame);
    // Adds up what the character reports for each frame.
    mCharacterDraws += mCharacter->render();
    mHud->render();
}

bool SampleWorld::musicPlaying() const { return mMusic && mMusic->is_playing(); }

std::string SampleWorld::describe() const {
    // Uses the terrain and character, so it needs a fully constructed world.
    iVec2 const patches = mTerrain->getPatchCount();
    return "terrain of " + std::to_string(patches.x) + "x" + std::to_string(patches.y) + " patches, 16 billboards, " +
           std::to_string(SampleSparks::kCount) + " sparks, " + mCharacter->describe();
}
