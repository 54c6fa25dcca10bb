#pragma once
// The interface on the headless reference device for the interface
// benchmarks: the texture and effect caches over a scratch directory (one
// pass-through interface effect, 64 x 64 textures by name), a render context
// and a data context; a frame drawn and flushed, and the draw calls of one
// logged frame.
#include "engine/gui/DataContext.h"
#include "engine/gui/RenderContext.h"
#include "engine/resource/EffectBundle.h"
#include "engine/resource/ResourcePreload.h"
#include "engine/resource/TextureBundle.h"
#include "engine/resource/VFSBundle.h"
#include "support/headless_device.h"
#include "support/temp_dir.h"

#include <d3dx9.h>
#include "platform/testing.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GuiBenchScene {
public:
    // textures: file names under "tex/" (default_texture.dds is added).
    explicit GuiBenchScene(std::vector<std::string> const & textures) : device(*headlessDevice(1024, 768)) {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        for (char const * name : {"fx/image.fx", "fx/color.fx", "fx/error.fx"}) dir.write(name, kEffect);
        std::filesystem::create_directories("tex");
        for (std::string const & name : textures) writeTexture("tex/" + name);
        writeTexture("tex/default_texture.dds");
        CResourcePreload::init(false);
        CVFSBundle::init("");
        CTextureBundle::init(device, "tex/", "");
        CEffectBundle::init(device, "fx/");

        gui::RenderContext::InitParams params;
        params.imageRectEffect = "image.fx";
        params.colorRectEffect = "color.fx";
        params.viewport = gui::Rect(0, 0, 1024, 768);
        params.imageRectVerts = 6000;
        rc = std::make_unique<gui::RenderContext>(device, params);
        rc->init();
        dc = std::make_unique<gui::DataContext>(params.viewport, *rc);
    }

    // The caller lets go of its widgets first.
    ~GuiBenchScene() {
        dc.reset();
        rc.reset();
        delete CSingleton<CTextureBundle>::mSingleInstance;
        CSingleton<CTextureBundle>::mSingleInstance = nullptr;
        delete CSingleton<CEffectBundle>::mSingleInstance;
        CSingleton<CEffectBundle>::mSingleInstance = nullptr;
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
    }

    void drawFrame() {
        device.BeginScene();
        dc->draw();
        rc->flush();
        device.EndScene();
    }

    // The draw calls of one frame, with the frame log on only for it.
    static size_t drawCalls(std::function<void()> const & frame) {
        namespace t = platform::testing::d3d9;
        t::ScopedFrameLog log;
        t::clearFrameLog();
        frame();
        size_t const calls = t::currentFrame().count(t::Op::DrawPrimitive);
        t::clearFrameLog();
        return calls;
    }

    IDirect3DDevice9 & d3dDevice() { return device; }

    std::unique_ptr<gui::RenderContext> rc;
    std::unique_ptr<gui::DataContext> dc;

private:
    static constexpr char const * kEffect = R"fx(
float4x4 mWorldViewProj;
texture tTex1;
bool bAlphaBlend = false;
technique Interface
{
    pass Draw { AlphaBlendEnable = <bAlphaBlend>; Texture[0] = <tTex1>; }
    pass Restore { AlphaBlendEnable = false; }
}
)fx";

    void writeTexture(std::string const & path) {
        IDirect3DTexture9 * texture = nullptr;
        device.CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
        D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_DDS, texture, nullptr);
        texture->Release();
    }

    TempDir dir;
    std::filesystem::path previous;
    IDirect3DDevice9 & device;
};
