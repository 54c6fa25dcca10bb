#pragma once
// A device with the texture and effect caches over a scratch directory and
// the device context the screens register with; helpers that read what the
// screens drew from the frame log.
#include "support/cache_fixture.h"

#include "engine/device/LostResetContext.h"

#include <d3dx9.h>

#include <memory>
#include <string>
#include <vector>

namespace screentest {

namespace t = platform::testing::d3d9;

// Every parameter the screens set, and a drawn pass followed by the pass
// that restores state.
inline char const * const kScreenEffect = R"fx(
bool alpha_blend;
float4x4 mWorldViewProj;
texture tTex0;
float4 fill_color;
technique Screen { pass Draw { ZEnable = false; } pass Restore { ZEnable = true; } }
)fx";

// A vertex of FVF 0x142.
struct QuadVertex {
    float x, y, z;
    DWORD diffuse;
    float u, v;
};

// Draws happen inside a scene of the caller's.
class Scene {
public:
    explicit Scene(IDirect3DDevice9 * device) : mDevice(device) { mDevice->BeginScene(); }
    ~Scene() { mDevice->EndScene(); }

private:
    IDirect3DDevice9 * mDevice;
};

class ScreenTest : public cachetest::CacheTest {
protected:
    void SetUp() override {
        cachetest::CacheTest::SetUp();
        writeTexture("tex/default_texture.dds", 4, 4);
        writeFile("fx/error.fx", cachetest::kErrorEffect);
        writeFile("fx/screen.fx", kScreenEffect);
        CTextureBundle::init(*device, "tex/", "");
        CEffectBundle::init(*device, "fx/");
        context.reset(new CLostResetContext(*device));
    }

    void TearDown() override {
        context.reset();
        cachetest::CacheTest::TearDown();
    }

    IDirect3DTexture9 * texture(std::string const & name) { return getTexture(name); }

    // The draws of the open frame.
    static std::vector<t::DrawData const *> draws() { return t::currentFrame().draws(); }

    static QuadVertex vertex(t::DrawData const & draw, int n) { return draw.vertexAs<QuadVertex>(n); }

    template <class T>
    static T parameter(t::DrawData const & draw, char const * name) {
        t::EffectParameterValue const * p = draw.effect ? draw.effect->find(name) : nullptr;
        return p ? p->as<T>() : T{};
    }

    // Where the draw's matrix puts a point of the unit square.
    static D3DXVECTOR2 placed(t::DrawData const & draw, float x, float y) {
        D3DXMATRIX const m = parameter<D3DXMATRIX>(draw, "mWorldViewProj");
        D3DXVECTOR3 const in(x, y, 0.5f);
        D3DXVECTOR3 out;
        D3DXVec3TransformCoord(&out, &in, &m);
        return D3DXVECTOR2(out.x, out.y);
    }

    std::unique_ptr<CLostResetContext> context;
};

}  // namespace screentest
