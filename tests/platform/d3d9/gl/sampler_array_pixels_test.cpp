// An effect's sampler array on the OpenGL backend: each element reads the
// texture of its own stage, checked against colours the test adds up itself.
#include "GlEffectFixture.h"

#include <d3dx9.h>

#include <algorithm>
#include <string>

namespace gltest {
namespace {

class SamplerArrayPixelsTest : public GlEffectTest {
protected:
    // A quad over the whole target, u from 0 on the left to 1 on the right.
    void drawAcross() {
        D3DVERTEXELEMENT9 const elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                              {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                              D3DDECL_END()};
        if (!declaration) ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        float const quad[4][5] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
        ASSERT_EQ(passes, 1u);
        ASSERT_EQ(effect->BeginPass(0), D3D_OK);
        ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(quad[0])), D3D_OK);
        ASSERT_EQ(effect->EndPass(), D3D_OK);
        ASSERT_EQ(effect->End(), D3D_OK);
    }

    // The channel-wise sum of colours, saturated.
    static DWORD sum(std::initializer_list<DWORD> colors) {
        DWORD out = 0;
        for (int shift : {0, 8, 16, 24}) {
            int total = 0;
            for (DWORD c : colors) total += channel(c, shift);
            out |= static_cast<DWORD>(std::min(total, 255)) << shift;
        }
        return out;
    }

};

// The left half reads the array's first and last elements, the right half its
// middle one and a sampler declared after the array, whose register follows
// the array's.
TEST_F(SamplerArrayPixelsTest, EachElementReadsItsOwnTexture) {
    create(R"(
        texture t0; texture t1; texture t2; texture tOther;
        sampler2D Layers[3] = {
            sampler_state { Texture = <t0>; MinFilter = Point; MagFilter = Point; },
            sampler_state { Texture = <t1>; MinFilter = Point; MagFilter = Point; },
            sampler_state { Texture = <t2>; MinFilter = Point; MagFilter = Point; },
        };
        sampler2D Other = sampler_state { Texture = <tOther>; MinFilter = Point; MagFilter = Point; };
        struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; };
        VS_OUT VS(float3 p : POSITION, float2 uv : TEXCOORD0) { VS_OUT o; o.pos = float4(p, 1); o.uv = uv; return o; }
        float4 PS(VS_OUT i) : COLOR {
            float4 left = tex2D(Layers[0], i.uv) + tex2D(Layers[2], i.uv);
            float4 right = tex2D(Layers[1], i.uv) + tex2D(Other, i.uv);
            return i.uv.x < 0.5 ? left : right;
        }
        technique T { pass { CullMode = None; ZEnable = false;
            VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } })");
    DWORD const c0 = 0x40600000, c1 = 0x30007000, c2 = 0x20000080, other = 0x50101010;
    ASSERT_EQ(effect->SetTexture("t0", solid(c0, 1, 1)), D3D_OK);
    ASSERT_EQ(effect->SetTexture("t1", solid(c1, 1, 1)), D3D_OK);
    ASSERT_EQ(effect->SetTexture("t2", solid(c2, 1, 1)), D3D_OK);
    ASSERT_EQ(effect->SetTexture("tOther", solid(other, 1, 1)), D3D_OK);
    clear(0xFF000000);
    drawAcross();

    DWORD const left = sum({c0, c2}), right = sum({c1, other});
    for (UINT y : {4u, 32u, 60u}) {
        EXPECT_TRUE(near(pixel(8, y), left, 1)) << std::hex << pixel(8, y) << " expected " << left;
        EXPECT_TRUE(near(pixel(56, y), right, 1)) << std::hex << pixel(56, y) << " expected " << right;
    }
}

// Pixel shaders have 16 samplers: an array given the last registers reads the
// textures of stages past the fixed pipeline's eight.
TEST_F(SamplerArrayPixelsTest, AnArrayPastTheEighthStageReadsItsTextures) {
    create(R"(
        texture t0; texture t1;
        sampler2D High[2] : register(s14) = {
            sampler_state { Texture = <t0>; MinFilter = Point; MagFilter = Point; },
            sampler_state { Texture = <t1>; MinFilter = Point; MagFilter = Point; },
        };
        struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; };
        VS_OUT VS(float3 p : POSITION, float2 uv : TEXCOORD0) { VS_OUT o; o.pos = float4(p, 1); o.uv = uv; return o; }
        float4 PS(VS_OUT i) : COLOR { return i.uv.x < 0.5 ? tex2D(High[0], i.uv) : tex2D(High[1], i.uv); }
        technique T { pass { CullMode = None; ZEnable = false;
            VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } })");
    DWORD const c0 = 0xFF806040, c1 = 0x8020A0E0;
    ASSERT_EQ(effect->SetTexture("t0", solid(c0, 1, 1)), D3D_OK);
    ASSERT_EQ(effect->SetTexture("t1", solid(c1, 1, 1)), D3D_OK);
    clear(0xFF000000);
    drawAcross();
    EXPECT_TRUE(near(pixel(8, 32), c0, 1)) << std::hex << pixel(8, 32);
    EXPECT_TRUE(near(pixel(56, 32), c1, 1)) << std::hex << pixel(56, 32);
}

}  // namespace
}  // namespace gltest
