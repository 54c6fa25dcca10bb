#pragma once
// Movies made by the tests: frame images of one colour each, packed into a
// movie file or listed as loose files, played on the test clock.
#include "support/caches_fixture.h"

#include "engine/device/LostResetContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace movietest {

namespace t = platform::testing::d3d9;

// The parameters the movie renderer sets, a drawn pass and a restore pass.
inline char const * const kPlaybackEffect = R"fx(
float4x4 matrix_world_view_projection;
texture tex_0;
technique Playback { pass Draw { ZEnable = false; } pass Restore { ZEnable = true; } }
)fx";

inline void put32(std::string & out, uint32_t value) {
    for (int k = 0; k < 4; ++k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
}

// A packed movie: the header word, the count, the table, the images.
inline std::string packMovie(std::vector<std::string> const & images, std::string const & head = "MOV1") {
    std::string out = head.substr(0, 4);
    put32(out, static_cast<uint32_t>(images.size()));
    uint32_t offset = 0;
    for (std::string const & image : images) {
        put32(out, offset);
        put32(out, static_cast<uint32_t>(image.size()));
        offset += static_cast<uint32_t>(image.size());
    }
    for (std::string const & image : images) out += image;
    return out;
}

// The colour of frame n.
inline D3DCOLOR frameColour(int n) {
    return 0xFF000000u | static_cast<D3DCOLOR>(n * 0x010203 + 0x102030);
}

class MovieTest : public cachestest::EngineCacheTest {
protected:
    void SetUp() override {
        cachestest::EngineCacheTest::SetUp();
        writeTexture("tex/default_texture.dds", 4, 4);
        writeFile("fx/error.fx", cachetest::kErrorEffect);
        writeFile("fx/video_playback.fx", kPlaybackEffect);
        CTextureBundle::init(*device, "tex/", "");
        CEffectBundle::init(*device, "fx/");
        context.reset(new CLostResetContext(*device));
    }

    void TearDown() override {
        context.reset();
        cachestest::EngineCacheTest::TearDown();
    }

    // The bytes of a BMP image of one colour.
    std::string bmpOf(UINT width, UINT height, D3DCOLOR colour) {
        IDirect3DTexture9 * texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked;
        texture->LockRect(0, &locked, nullptr, 0);
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x) static_cast<DWORD *>(locked.pBits)[y * locked.Pitch / 4 + x] = colour;
        texture->UnlockRect(0);
        makeParent("tmp/frame.bmp");
        EXPECT_EQ(D3DXSaveTextureToFileA("tmp/frame.bmp", D3DXIFF_BMP, texture, nullptr), D3D_OK);
        texture->Release();
        return readAll("tmp/frame.bmp");
    }

    // Frames 0 .. count-1 of 8 x 8 pixels in their own colours.
    std::vector<std::string> colouredFrames(int count) {
        std::vector<std::string> images;
        for (int n = 0; n < count; ++n) images.push_back(bmpOf(8, 8, frameColour(n)));
        return images;
    }

    // The texture the draw showed and the colour of its first texel (0
    // without a texture).
    static D3DCOLOR shownColour(t::DrawData const & draw) {
        t::EffectParameterValue const * p = draw.effect ? draw.effect->find("tex_0") : nullptr;
        IDirect3DTexture9 * const texture = p ? p->as<IDirect3DTexture9 *>() : nullptr;
        if (!texture) return 0;
        D3DLOCKED_RECT locked;
        if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return 0;
        D3DCOLOR const colour = *static_cast<DWORD const *>(locked.pBits);
        texture->UnlockRect(0);
        return colour;
    }

    // The draws of the open frame.
    static std::vector<t::DrawData const *> draws() { return t::currentFrame().draws(); }

    std::unique_ptr<CLostResetContext> context;
};

}  // namespace movietest
