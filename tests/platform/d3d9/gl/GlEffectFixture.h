#pragma once
// An OpenGL device test that makes effects, the textures they read and the
// quads they draw; whatever it made goes when the test ends.
#include "GlDeviceFixture.h"

#include <d3dx9.h>

#include <algorithm>
#include <string>
#include <vector>

namespace gltest {

// The effect `source` makes on `device`, or null with its messages in `errors`.
inline ID3DXEffect * makeEffect(IDirect3DDevice9 * device, std::string const & source, std::string & errors) {
    ID3DXEffect * effect = nullptr;
    ID3DXBuffer * buffer = nullptr;
    HRESULT const hr = D3DXCreateEffect(device, source.data(), static_cast<UINT>(source.size()), nullptr, nullptr, 0,
                                        nullptr, &effect, &buffer);
    errors = buffer ? static_cast<char const *>(buffer->GetBufferPointer()) : "";
    if (buffer) buffer->Release();
    if (FAILED(hr) && effect) effect->Release();
    return SUCCEEDED(hr) ? effect : nullptr;
}

class GlEffectTest : public GlDeviceTest {
protected:
    void TearDown() override {
        if (effect) effect->Release();
        effect = nullptr;
        for (IDirect3DTexture9 * t : textures) t->Release();
        textures.clear();
        if (declaration) declaration->Release();
        declaration = nullptr;
        GlDeviceTest::TearDown();
    }

    // Makes `source` the test's effect, or fails with the effect's messages.
    void create(std::string const & source) {
        if (effect) effect->Release();
        std::string errors;
        effect = makeEffect(device, source, errors);
        ASSERT_NE(effect, nullptr) << errors;
    }

    // Makes the device again with shader model 3 caps, for vs_3_0 and ps_3_0.
    void remakeWithShaderModel3() {
        device->EndScene();
        target->Release();
        target = nullptr;
        EXPECT_EQ(device->Release(), 0u);
        device = nullptr;
        d3d->Release();
        t::AdapterDescription adapter = t::defaultAdapter();
        for (auto & d : adapter.devices) {
            d.caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
            d.caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
        }
        t::setAdapters({adapter});
        makeDevice();
    }

    // A texture of one colour, kept until the test ends.
    IDirect3DTexture9 * solid(DWORD color, UINT width = 4, UINT height = 4) {
        IDirect3DTexture9 * texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK);
        if (!texture) return nullptr;
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < height; ++y)
            std::fill_n(reinterpret_cast<DWORD *>(static_cast<BYTE *>(locked.pBits) + y * locked.Pitch), width, color);
        texture->UnlockRect(0);
        textures.push_back(texture);
        return texture;
    }

    // The colour at the centre after pass 0 of `drawing`'s technique covers
    // the cleared target with a quad of clip-space positions.
    DWORD centreAfterDrawing(ID3DXEffect * drawing) {
        if (!declaration) {
            D3DVERTEXELEMENT9 const elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                                  D3DDECL_END()};
            EXPECT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        }
        float const quad[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
        clear(0xFF000000);
        UINT passes = 0;
        EXPECT_EQ(drawing->Begin(&passes, 0), D3D_OK);
        EXPECT_EQ(drawing->BeginPass(0), D3D_OK);
        EXPECT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(quad[0])), D3D_OK);
        EXPECT_EQ(drawing->EndPass(), D3D_OK);
        EXPECT_EQ(drawing->End(), D3D_OK);
        return pixel(kSize / 2, kSize / 2);
    }

    ID3DXEffect * effect = nullptr;
    std::vector<IDirect3DTexture9 *> textures;
    IDirect3DVertexDeclaration9 * declaration = nullptr;
};

}  // namespace gltest
