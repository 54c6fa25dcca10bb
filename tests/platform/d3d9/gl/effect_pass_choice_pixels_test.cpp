// A pass that takes its pixel shader from an array by a parameter, on the
// OpenGL backend: the colour drawn is the chosen element's, chosen again by
// CommitChanges inside the pass.
#include "GlEffectFixture.h"

#include <d3dx9.h>

#include <string>

namespace gltest {
namespace {

using EffectPassChoicePixelsTest = GlEffectTest;

// Index picks one of three compiled pixel shaders through an expression in the pass state, so each
// SetInt followed by CommitChanges must swap the shader bound inside the same pass.
TEST_F(EffectPassChoicePixelsTest, CommitChangesDrawsWithTheElementTheIndexNowChooses) {
    create(R"(
        int Index = 0;
        float4 VS(float3 p : POSITION) : POSITION { return float4(p, 1); }
        float4 Fill(uniform float r, uniform float g, uniform float b) : COLOR { return float4(r, g, b, 1); }
        PixelShader Fills[3] = { compile ps_2_0 Fill(1, 0, 0), compile ps_2_0 Fill(0, 1, 0), compile ps_2_0 Fill(0, 0, 1) };
        technique T { pass { CullMode = None; ZEnable = false;
            VertexShader = compile vs_2_0 VS(); PixelShader = (Fills[Index]); } })");
    D3DVERTEXELEMENT9 const elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    // Two strip triangles cover all of clip space at depth 0.5, so the centre pixel is drawn.
    float const quad[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
    // Same order as Fills: opaque red, green, blue.
    DWORD const colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};

    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    // The pass begins once, outside the loop, so only CommitChanges can bring a new Index into
    // effect.
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
    // The order 0, 2, 1, 0 changes the index on every step and ends where it started, so a shader
    // kept from an earlier step shows as a wrong colour.
    for (int index : {0, 2, 1, 0}) {
        SCOPED_TRACE(index);
        ASSERT_EQ(effect->SetInt("Index", index), D3D_OK);
        ASSERT_EQ(effect->CommitChanges(), D3D_OK);
        // Cleared to black before each draw, so a draw that writes nothing leaves a colour no
        // element has.
        clear(0xFF000000);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(quad[0])), D3D_OK);
        EXPECT_TRUE(near(pixel(kSize / 2, kSize / 2), colours[index], 1))
            << std::hex << pixel(kSize / 2, kSize / 2) << " expected " << colours[index];
    }
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
}

}  // namespace
}  // namespace gltest
