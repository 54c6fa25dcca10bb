// Effects running their own shaders on the OpenGL backend: each pixel checked
// against what the test computes on the CPU from the same numbers.
#include "GlEffectFixture.h"

#include <d3dx9.h>

#include "shader/compiler.h"

#include <cmath>
#include <string>

namespace gltest {
namespace {

// Extends the effect fixture with a helper that runs a technique's passes and one that maps
// clip-space points to target pixels, so tests can predict where geometry lands.
class EffectPixelsTest : public GlEffectTest {
protected:
    // Runs every pass of the current technique around draw().
    template <typename Draw>
    void passes(Draw draw) {
        // Begin reports the pass count into count; each pass is wrapped in BeginPass and EndPass
        // and given its index. An ASSERT failing in here returns from passes only, not from the
        // calling test.
        UINT count = 0;
        ASSERT_EQ(effect->Begin(&count, 0), D3D_OK);
        for (UINT p = 0; p < count; ++p) {
            ASSERT_EQ(effect->BeginPass(p), D3D_OK);
            draw(p);
            ASSERT_EQ(effect->EndPass(), D3D_OK);
        }
        ASSERT_EQ(effect->End(), D3D_OK);
    }

    // Pixel of a clip-space point on the 64 x 64 target.
    static POINT pixelOf(float x, float y) {
        // x from -1 to 1 maps to 0 to kSize, and y is flipped since clip y = 1 is the top row. On
        // 64 pixels, (0.125, 0.75) gives floor(1.125 * 32) = 36 and floor(0.25 * 32) = 8.
        return {static_cast<LONG>(std::floor((x + 1) * 0.5f * kSize)),
                static_cast<LONG>(std::floor((1 - y) * 0.5f * kSize))};
    }

};

// Laid out to match the declaration below: position at byte 0, the bone index as one float at byte
// 12.
struct SkinnedVertex {
    float x, y, z;
    float bone;
};

// A vertex moved by the bone its index names lands where the CPU puts it.
TEST_F(EffectPixelsTest, ASkinnedVertexLandsWhereItsBoneMovesIt) {
    // The vertex shader picks its bone by casting the BLENDINDICES float to int, transforms by
    // that float4x3 and then by ViewProj.
    create(R"(
        float4x3 Bones[4] : WORLDMATRIXARRAY;
        float4x4 ViewProj;
        float4 Color;
        float4 VS(float4 p : POSITION, float bone : BLENDINDICES) : POSITION
        { return mul(float4(mul(p, Bones[(int)bone]), 1), ViewProj); }
        float4 PS() : COLOR { return Color; }
        technique Skin { pass { CullMode = None; ZEnable = false;
            VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } })");
    D3DVERTEXELEMENT9 const elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_BLENDINDICES, 0},
                                          D3DDECL_END()};
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);

    // Bone 2 turns a quarter round z and moves; the view halves and shifts.
    D3DXMATRIX bones[4], rotate, move, viewProj, scale, shift;
    // Identity for the bones the quad does not name, so only bone 2 moves it.
    for (D3DXMATRIX & b : bones) D3DXMatrixIdentity(&b);
    D3DXMatrixRotationZ(&rotate, static_cast<float>(M_PI) / 2);
    D3DXMatrixTranslation(&move, 0.75f, 0.5f, 0);
    // D3DX multiplies row vectors, so rotate applies first, then move: (0.5, 0.25) turns to
    // (-0.25, 0.5), then moves to (0.5, 1).
    bones[2] = rotate * move;
    D3DXMatrixScaling(&scale, 0.5f, 0.5f, 1);
    D3DXMatrixTranslation(&shift, -0.125f, 0.25f, 0);
    // Scale first, then shift: (0.5, 1) becomes (0.25, 0.5), then (0.125, 0.75), which pixelOf
    // puts at (36, 8).
    viewProj = scale * shift;
    ASSERT_EQ(effect->SetMatrixArray("Bones", bones, 4), D3D_OK);
    ASSERT_EQ(effect->SetMatrix("ViewProj", &viewProj), D3D_OK);
    D3DXVECTOR4 red(1, 0, 0, 1);
    ASSERT_EQ(effect->SetVector("Color", &red), D3D_OK);

    // A small square around the model-space point (0.5, 0.25).
    float const cx = 0.5f, cy = 0.25f, h = 0.06f;
    // Every vertex names bone 2; the square's half-width of 0.06 becomes 0.03 in clip space, about
    // one pixel each way on 64 pixels, so the tested pixel sits inside it.
    SkinnedVertex const quad[4] = {{cx - h, cy - h, 0, 2}, {cx + h, cy - h, 0, 2}, {cx - h, cy + h, 0, 2},
                                   {cx + h, cy + h, 0, 2}};
    clear(0xFF000000);
    passes([&](UINT) {
        ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SkinnedVertex)), D3D_OK);
    });

    D3DXVECTOR3 const center(cx, cy, 0);
    D3DXVECTOR3 world, clip;
    // The CPU applies the same bone and view matrices to the square's centre; TransformCoord's
    // divide by w changes nothing, since w stays 1.
    D3DXVec3TransformCoord(&world, &center, &bones[2]);
    D3DXVec3TransformCoord(&clip, &world, &viewProj);
    POINT at = pixelOf(clip.x, clip.y);
    EXPECT_TRUE(near(pixel(static_cast<UINT>(at.x), static_cast<UINT>(at.y)), 0xFFFF0000, 1))
        << "at " << at.x << "," << at.y;
    // Where the unmoved vertex would be stays clear.
    D3DXVec3TransformCoord(&clip, &center, &viewProj);
    // Without the bone, the centre lands at (0.125, 0.375) in clip space, pixel (36, 20), twelve
    // rows below the drawn square.
    POINT unmoved = pixelOf(clip.x, clip.y);
    EXPECT_TRUE(near(pixel(static_cast<UINT>(unmoved.x), static_cast<UINT>(unmoved.y)), 0xFF000000, 1));
}

// Position, then uv at byte 12, matching the TEXCOORD0 element.
struct TerrainVertex {
    float x, y, z;
    float u, v;
};

// Two passes: the base texture, then a layer blended by its mask. The point
// holds the blend of the textures' colours by the mask's alpha.
TEST_F(EffectPixelsTest, ATwoPassTerrainBlendMixesTheLayersByTheirMask) {
    // Pass Base writes the base texture with blending off; pass Layer writes the layer's colour
    // with the mask's alpha and blends it over Base by SrcAlpha and InvSrcAlpha. Every texture is
    // one colour, so every covered pixel gets the same blend.
    create(R"(
        texture tBase; texture tLayer; texture tMask;
        sampler2D sBase = sampler_state { Texture = <tBase>; MinFilter = Point; MagFilter = Point; };
        sampler2D sLayer = sampler_state { Texture = <tLayer>; MinFilter = Point; MagFilter = Point; };
        sampler2D sMask : register(s3) = sampler_state { Texture = <tMask>; MinFilter = Point; MagFilter = Point; };
        struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; };
        VS_OUT VS(float3 p : POSITION, float2 uv : TEXCOORD0)
        { VS_OUT o; o.pos = float4(p, 1); o.uv = uv; return o; }
        float4 PSBase(VS_OUT i) : COLOR { return tex2D(sBase, i.uv); }
        float4 PSLayer(VS_OUT i) : COLOR
        { float4 c = tex2D(sLayer, i.uv); c.a = tex2D(sMask, i.uv).a; return c; }
        technique Terrain {
            pass Base { CullMode = None; ZEnable = false; AlphaBlendEnable = false;
                        VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PSBase(); }
            pass Layer { AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
                         VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PSLayer(); } })");
    // The mask's alpha byte is 0x60 = 96, so a = 96 / 255, about 0.376.
    DWORD const base = 0xFF204080, layer = 0xFFF0C010, mask = 0x60FFFFFF;
    ASSERT_EQ(effect->SetTexture("tBase", solid(base)), D3D_OK);
    ASSERT_EQ(effect->SetTexture("tLayer", solid(layer)), D3D_OK);
    ASSERT_EQ(effect->SetTexture("tMask", solid(mask)), D3D_OK);
    D3DVERTEXELEMENT9 const elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          D3DDECL_END()};
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    // Covers the whole target, uv (0, 0) at the top left to (1, 1) at the bottom right.
    TerrainVertex const quad[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1},
                                   {1, -1, 0.5f, 1, 1}};
    clear(0xFF000000);
    passes([&](UINT) {
        ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TerrainVertex)), D3D_OK);
    });

    float const a = static_cast<float>(mask >> 24) / 255.0f;
    DWORD expected = 0;
    // Per channel, layer * a + base * (1 - a), rounded: blue mixes 0x10 and 0x80 to 16 * 0.376 +
    // 128 * 0.624, about 85.8, so 86; green comes to about 112 and red to about 110. The alpha
    // byte is left 0.
    for (int shift : {0, 8, 16}) {
        float mixed = channel(layer, shift) * a + channel(base, shift) * (1 - a);
        expected |= static_cast<DWORD>(std::lround(mixed)) << shift;
    }
    // Three points across the quad; a tolerance of 2 covers rounding in both the GPU blend and the
    // CPU sum.
    for (POINT p : {POINT{5, 7}, POINT{32, 32}, POINT{60, 50}})
        EXPECT_TRUE(near(pixel(static_cast<UINT>(p.x), static_cast<UINT>(p.y)), expected, 2, false))
            << std::hex << pixel(static_cast<UINT>(p.x), static_cast<UINT>(p.y)) << " expected " << expected;
}

// A parameter changed inside a pass reaches the next draw through CommitChanges.
TEST_F(EffectPixelsTest, CommitChangesBetweenDrawsTakesEffect) {
    // Offset moves the quad in the vertex shader and Color fills it, so the second draw lands
    // elsewhere in another colour.
    create(R"(
        float4 Color;
        float4 Offset;
        float4 VS(float3 p : POSITION) : POSITION { return float4(p.xy + Offset.xy, p.z, 1); }
        float4 PS() : COLOR { return Color; }
        technique T { pass { CullMode = None; ZEnable = false;
            VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } })");
    D3DVERTEXELEMENT9 const elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    // The left half of the target, moved right by Offset.
    float const quad[4][3] = {{-1, 1, 0.5f}, {0, 1, 0.5f}, {-1, -1, 0.5f}, {0, -1, 0.5f}};
    // right shifts x by 1, moving the left half [-1, 0] onto the right half [0, 1].
    D3DXVECTOR4 const red(1, 0, 0, 1), green(0, 1, 0, 1), none(0, 0, 0, 0), right(1, 0, 0, 0);
    ASSERT_EQ(effect->SetVector("Color", &red), D3D_OK);
    ASSERT_EQ(effect->SetVector("Offset", &none), D3D_OK);
    clear(0xFF000000);
    passes([&](UINT) {
        ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(quad[0])), D3D_OK);
        ASSERT_EQ(effect->SetVector("Color", &green), D3D_OK);
        ASSERT_EQ(effect->SetVector("Offset", &right), D3D_OK);
        // Inside a pass, the Set calls alone do not reach the bound shaders; CommitChanges pushes
        // green and the offset before the second draw.
        ASSERT_EQ(effect->CommitChanges(), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(quad[0])), D3D_OK);
    });
    // Column 10 lies in the left half, still red from the first draw; column 50 lies in the right
    // half, drawn green by the second.
    EXPECT_TRUE(near(pixel(10, 30), 0xFFFF0000, 1)) << std::hex << pixel(10, 30);
    EXPECT_TRUE(near(pixel(50, 30), 0xFF00FF00, 1)) << std::hex << pixel(50, 30);
}


// More distinct shaders than the compile cache keeps: one still held draws
// right, and one let go is compiled again when asked, not drawn by the
// fixed-function pipeline.
TEST_F(EffectPixelsTest, ShadersPastTheCompileCacheBoundStillDraw) {
    // n goes into the source as n * 0.0: the colour is unchanged, but each n gives different text
    // and so a distinct shader.
    auto source = [](int n, char const * color) {
        return "float4 PS() : COLOR { return float4(" + std::string(color) + ") + " + std::to_string(n) +
               " * 0.0; }\n"
               "float4 VS(float3 p : POSITION) : POSITION { return float4(p, 1); }\n"
               "technique T { pass { CullMode = None; ZEnable = false;\n"
               "    VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }";
    };
    D3DVERTEXELEMENT9 const elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    float const quad[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
    // passes uses the fixture's effect member, so drawWith points it at e for the draw and
    // restores it after; it returns the pixel at (30, 30), inside the full-target quad.
    auto drawWith = [&](ID3DXEffect * e) {
        clear(0xFF000000);
        ID3DXEffect * own = effect;
        effect = e;
        passes([&](UINT) {
            ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(quad[0])), D3D_OK);
        });
        effect = own;
        return pixel(30, 30);
    };

    // Kept as a string so the same source can be made again at the end.
    std::string const red = source(-1, "1, 0, 0, 1");
    create(source(-2, "0, 0, 1, 1").c_str());   // held throughout
    // Blue stays alive in held across the loop; effect is set to null so the fixture member no
    // longer refers to it.
    ID3DXEffect * held = effect;
    effect = nullptr;
    create(red.c_str());
    EXPECT_TRUE(near(drawWith(effect), 0xFFFF0000, 1));
    // Red is released after its first draw, so only the cache can still hold its shader.
    effect->Release();
    effect = nullptr;

    // 300 further distinct sources, each made and released at once.
    for (int n = 0; n < 300; ++n) {
        create(source(n, "0, 1, 0, 1").c_str());
        effect->Release();
        effect = nullptr;
    }
    // The held effect must still draw blue after all those compiles.
    EXPECT_TRUE(near(drawWith(held), 0xFF0000FF, 1)) << std::hex << drawWith(held);
    held->Release();

    // Counts taken before making red again; the compiled count must rise, showing red's shader was
    // compiled anew.
    auto before = platform::shader::cacheCounts();
    create(red.c_str());
    EXPECT_GT(platform::shader::cacheCounts().compiled, before.compiled) << "the first shader was never let go";
    // The recompiled red must still draw red.
    EXPECT_TRUE(near(drawWith(effect), 0xFFFF0000, 1)) << std::hex << drawWith(effect);
}

}  // namespace
}  // namespace gltest
