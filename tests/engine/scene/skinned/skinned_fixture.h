#pragma once
// A character in the character cache, a skinning effect and a texture, a
// camera, and helpers that read the palette and parameters from the frame
// log's effect snapshots.
#include "support/caches_fixture.h"

#include "engine/geometry/Camera.h"
#include "engine/resource/BonedCharacter.h"

#include <cstring>
#include <vector>

namespace skinnedtest {

namespace t = platform::testing::d3d9;

inline char const * const kSkinEffect = R"fx(
int boneCount;
texture tBase;
float4x4 mWorldViewProj;
float4x4 mViewProj;
float4x4 mWorld;
float4x4 mWorldMatrixArray[24];
int stencil_ref;
bool stencil_enabled;
technique Skin { pass Draw { ZEnable = true; } pass Restore { ZEnable = true; } }
)fx";

// The same parameters in another order, without the stencil pair.
inline char const * const kOtherSkinEffect = R"fx(
float4x4 mWorldMatrixArray[24];
float4x4 mWorld;
float4x4 mViewProj;
float4x4 mWorldViewProj;
texture tBase;
int boneCount;
technique Skin { pass Draw { ZEnable = false; } pass Restore { ZEnable = true; } }
)fx";

class SkinnedTest : public cachestest::EngineCacheTest {
protected:
    void SetUp() override {
        cachestest::EngineCacheTest::SetUp();
        writeTexture("tex/default_texture.dds", 4, 4);
        writeTexture("tex/skin.dds", 8, 8);
        writeTexture("tex/paint.dds", 8, 8);
        writeFile("fx/error.fx", cachetest::kErrorEffect);
        writeFile("fx/skin.fx", kSkinEffect);
        writeFile("fx/other.fx", kOtherSkinEffect);
        writeFile("chars/crowd.x", characterText(30));
        writeFile("chars/small.x", characterText(20));
        CTextureBundle::init(*device, "tex/", "");
        CEffectBundle::init(*device, "fx/");
        CBonedCharacterBundle::init(*device, "chars/", "");
        D3DXMATRIX eye;
        D3DXMatrixTranslation(&eye, 0, 2, -10);
        camera.setCameraMatrix(eye);
        camera.setProjectionParams(0.8f, 4.0f / 3.0f, 1.0f, 100.0f);
    }

    // One matrix per skin bone: bone k moved by 10 k along x and raised by k.
    static std::vector<D3DXMATRIX> pose(int bones) {
        std::vector<D3DXMATRIX> out(bones);
        for (int k = 0; k < bones; ++k) D3DXMatrixTranslation(&out[k], 10.0f * k, static_cast<float>(k), 0);
        return out;
    }

    CBonedCharacter & characterOf(char const * id) {
        return *CBonedCharacterBundle::instance().getResourceById(CResourceId(id));
    }

    // The draws of the open frame.
    static std::vector<t::DrawData const *> draws() { return t::currentFrame().draws(); }

    template <class T>
    static T parameter(t::DrawData const & draw, char const * name, size_t element = 0) {
        T value{};
        t::EffectParameterValue const * p = draw.effect ? draw.effect->find(name) : nullptr;
        if (p && p->bytes.size() >= (element + 1) * sizeof(T))
            std::memcpy(&value, p->bytes.data() + element * sizeof(T), sizeof(T));
        return value;
    }

    CCamera camera;
};

inline D3DXMATRIX identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

}  // namespace skinnedtest
