// A sampler declared without a kind takes the kind of its use: texCUBE
// through it reads the cube map set to it, face by face, while tex2D through
// another reads its flat texture.
#include "GlEffectFixture.h"

#include <d3dx9.h>

#include <cstring>
#include <string>

namespace gltest {
namespace {

class SamplerKindPixelsTest : public GlEffectTest {};

// A colour of its own for each face.
DWORD faceColor(int face) {
    return 0xFF000000u | static_cast<DWORD>(40 * (face + 1)) << 16 | static_cast<DWORD>(200 - 30 * face) << 8 |
           (face & 1 ? 0xC0u : 0x20u);
}

TEST_F(SamplerKindPixelsTest, TexCubeThroughAKindlessSamplerReadsEachFaceOfTheCubeMap) {
    char const source[] = R"(
        texture Env; texture Flat; float3 Dir;
        sampler S = sampler_state { Texture = <Env>; MinFilter = Point; MagFilter = Point; };
        sampler F = sampler_state { Texture = <Flat>; MinFilter = Point; MagFilter = Point; };
        float4 Cube() : COLOR { return texCUBE(S, Dir); }
        float4 Plain() : COLOR { return tex2D(F, float2(0.5, 0.5)); }
        float4 VS(float3 p : POSITION) : POSITION { return float4(p, 1); }
        technique Cubes { pass { CullMode = None; ZEnable = false;
            VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 Cube(); } }
        technique Flats { pass { CullMode = None; ZEnable = false;
            VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 Plain(); } })";
    create(source);

    IDirect3DCubeTexture9 * cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    for (int face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < 4; ++y)
            std::fill_n(reinterpret_cast<DWORD *>(static_cast<BYTE *>(locked.pBits) + y * locked.Pitch), 4,
                        faceColor(face));
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
    }
    DWORD const flatColor = 0xFF3366CC;
    ASSERT_EQ(effect->SetTexture("Env", cube), D3D_OK);
    ASSERT_EQ(effect->SetTexture("Flat", solid(flatColor)), D3D_OK);

    auto draw = [&](char const * technique) {
        EXPECT_EQ(effect->SetTechnique(technique), D3D_OK);
        return centreAfterDrawing(effect);
    };

    // +X, -X, +Y, -Y, +Z, -Z: the faces in their order.
    D3DXVECTOR4 const directions[6] = {{1, 0.1f, 0.2f, 0}, {-1, -0.2f, 0.1f, 0}, {0.1f, 1, -0.2f, 0},
                                       {-0.1f, -1, 0.2f, 0}, {0.2f, 0.1f, 1, 0}, {-0.2f, -0.1f, -1, 0}};
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        ASSERT_EQ(effect->SetVector("Dir", &directions[face]), D3D_OK);
        DWORD got = draw("Cubes");
        EXPECT_TRUE(near(got, faceColor(face), 1)) << std::hex << got << " expected " << faceColor(face);
    }
    DWORD got = draw("Flats");
    EXPECT_TRUE(near(got, flatColor, 1)) << std::hex << got;

    cube->Release();
}

}  // namespace
}  // namespace gltest
