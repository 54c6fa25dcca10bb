#pragma once
// A device, a scratch working directory (volumes are found relative to it),
// the preload recorder and the volume cache, as the game sets them up before
// its Direct3D caches; helpers that write the fixture files.
#include "support/channel_capture.h"
#include "support/device_fixture.h"
#include "support/temp_dir.h"
#include "support/volume_writer.h"

#include "engine/resource/CubeTextureBundle.h"
#include "engine/resource/EffectBundle.h"
#include "engine/resource/ResourcePreload.h"
#include "engine/resource/TextureBundle.h"
#include "engine/resource/VFSBundle.h"

#include <d3dx9.h>

#include <filesystem>
#include <string>

namespace cachetest {

// The reference count of an object, left as it was.
inline ULONG refs(IUnknown * object) {
    object->AddRef();
    return object->Release();
}

// Destroys the process-wide instance of a cache, if there is one.
template <class X>
void destroyInstance() {
    delete CSingleton<X>::mSingleInstance;
    CSingleton<X>::mSingleInstance = nullptr;
}

// An effect that every device with pixel shaders 2.0 runs.
inline char const * const kErrorEffect = R"fx(
float marker = 7;
technique Fallback { pass P { ZEnable = true; } }
)fx";

class CacheTest : public d3dtest::DeviceTest {
protected:
    void SetUp() override {
        d3dtest::DeviceTest::SetUp();
        CResourcePreload::init(true);
        CVFSBundle::init("");
    }

    void TearDown() override {
        destroyInstance<CTextureBundle>();
        destroyInstance<CCubeTextureBundle>();
        destroyInstance<CEffectBundle>();
        destroyCaches();
        platform::testing::d3dx9::clearEffectFailures();
        d3dtest::DeviceTest::TearDown();
    }

    // Further caches a test area holds.
    virtual void destroyCaches() {}

    // A DDS file of a full-chain texture of one colour (A8R8G8B8) or of zero
    // blocks (compressed formats); its bytes are returned too.
    std::string writeTexture(std::string const & path, UINT width, UINT height,
                             D3DFORMAT format = D3DFMT_A8R8G8B8, D3DCOLOR colour = 0xff336699) {
        IDirect3DTexture9 * texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, 0, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        if (format == D3DFMT_A8R8G8B8) {
            for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
                D3DSURFACE_DESC desc;
                texture->GetLevelDesc(level, &desc);
                D3DLOCKED_RECT locked;
                texture->LockRect(level, &locked, nullptr, 0);
                for (UINT y = 0; y < desc.Height; ++y)
                    for (UINT x = 0; x < desc.Width; ++x)
                        static_cast<DWORD *>(locked.pBits)[y * locked.Pitch / 4 + x] = colour;
                texture->UnlockRect(level);
            }
        }
        makeParent(path);
        EXPECT_EQ(D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_DDS, texture, nullptr), D3D_OK);
        texture->Release();
        return readAll(path);
    }

    // A DDS file of a one-level A8R8G8B8 cube map.
    std::string writeCubeTexture(std::string const & path, UINT edge) {
        IDirect3DCubeTexture9 * cube = nullptr;
        EXPECT_EQ(device->CreateCubeTexture(edge, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
        makeParent(path);
        EXPECT_EQ(D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_DDS, cube, nullptr), D3D_OK);
        cube->Release();
        return readAll(path);
    }

    static void makeParent(std::string const & path) {
        std::filesystem::path const parent = std::filesystem::path(path).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent);
    }

    static std::string writeFile(std::string const & path, std::string const & content) {
        makeParent(path);
        std::ofstream(path, std::ios::binary) << content;
        return content;
    }

    static std::string cwd() { return std::filesystem::current_path().string() + "/"; }

    vfs_test::ScratchDirectory scratch;
};

}  // namespace cachetest
