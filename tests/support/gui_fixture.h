#pragma once
// An interface as a game sets it up: device, texture and effect caches (with
// the four interface effects and a few textures written by the fixture), a
// render context with its device objects, and a data context over it. The
// pinned DejaVu face stands in for every TrueType face. Helpers read the
// interface's draws back from the device's frame log, and a recording window
// notes the events it is offered.
#include "support/cache_fixture.h"

#include "engine/console/Console.h"
#include "engine/gui/DataContext.h"
#include "engine/gui/RenderContext.h"
#include "engine/gui/Window.h"

#include <d3dx9.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace guitest {

namespace t = platform::testing::d3d9;
namespace tt = platform::testing::text;

inline char const * const kSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A drawing pass that uses the parameters the render context sets, and the
// pass that restores state.
inline std::string interfaceEffect() {
    return R"fx(
float4x4 mWorldViewProj;
texture tTex1;
bool bAlphaBlend = false;
sampler sTex = sampler_state { Texture = <tTex1>; };
technique Interface
{
    pass Draw { AlphaBlendEnable = <bAlphaBlend>; Texture[0] = <tTex1>; }
    pass Restore { AlphaBlendEnable = false; }
}
)fx";
}

// One effect draw of the interface, read from the frame log.
struct GuiDraw {
    std::string effect;  // the effect file
    D3DPRIMITIVETYPE type;
    UINT primitives;
    DWORD fvf;
    UINT stride;
    bool alphaBlend;
    IDirect3DBaseTexture9 * texture;  // tTex1, or null
    D3DXMATRIX worldViewProj;
    std::vector<std::vector<float>> vertices;  // x, y, z, diffuse bits, (u, v)
    bool scissorTest;
    RECT scissor;

    DWORD colour(size_t i) const {
        DWORD bits;
        std::memcpy(&bits, &vertices[i][3], sizeof(bits));
        return bits;
    }
};

class GuiTest : public cachetest::CacheTest {
protected:
    void SetUp() override {
        cachetest::CacheTest::SetUp();
        tt::resetAll();
        tt::pinFontFile(kSansFile);
        for (char const * name : {"line.fx", "color.fx", "image.fx", "font.fx"}) writeFile(std::string("fx/") + name, interfaceEffect());
        writeFile("fx/error.fx", cachetest::kErrorEffect);
        CEffectBundle::init(*device, "fx/");
        writeTexture("tex/default_texture.dds", 8, 8);
        writeTexture("tex/a.dds", 64, 64);
        writeTexture("tex/b.dds", 128, 32);
        writeTexture("tex/font.dds", 256, 256);
        CTextureBundle::init(*device, "tex/", "");
        params.lineEffect = "line.fx";
        params.colorRectEffect = "color.fx";
        params.imageRectEffect = "image.fx";
        params.font1Effect = "font.fx";
        params.viewport = gui::Rect(0, 0, 320, 240);
    }

    void TearDown() override {
        dc.reset();
        rc.reset();
        tt::resetAll();
        cachetest::CacheTest::TearDown();
    }

    // The render context with its device objects, and the data context.
    void makeInterface() {
        rc = std::make_unique<gui::RenderContext>(*device, params);
        rc->init();
        dc = std::make_unique<gui::DataContext>(params.viewport, *rc);
    }

    // Draws queued primitives as one frame and returns the interface draws.
    std::vector<GuiDraw> flushFrame() {
        t::clearFrameLog();
        device->BeginScene();
        rc->flush();
        device->EndScene();
        return draws();
    }

    // The effect draws of the current frame (the TrueType fonts' glyphs are
    // drawn as sprites, without an effect).
    std::vector<GuiDraw> draws() const {
        std::vector<GuiDraw> result;
        for (t::DrawData const * d : t::currentFrame().draws()) {
            if (!d->effect) continue;
            GuiDraw draw{};
            draw.effect = effectName(d->effect ? d->effect->effect : nullptr);
            draw.type = d->primitiveType;
            draw.primitives = d->primitiveCount;
            draw.fvf = d->fvf;
            t::StreamData const * stream = d->stream(0);
            draw.stride = stream ? stream->stride : 0;
            if (d->effect) {
                if (auto const * p = d->effect->find("bAlphaBlend")) draw.alphaBlend = p->as<BOOL>() != FALSE;
                if (auto const * p = d->effect->find("mWorldViewProj")) draw.worldViewProj = p->as<D3DXMATRIX>();
            }
            draw.texture = d->texture(0);
            draw.scissorTest = d->renderState(D3DRS_SCISSORTESTENABLE) != FALSE;
            draw.scissor = d->scissorRect();
            UINT const count = d->primitiveType == D3DPT_LINELIST ? 2 * d->primitiveCount : 3 * d->primitiveCount;
            for (UINT v = 0; v < count && stream; ++v) {
                BYTE const * bytes = d->vertexOf(v);
                if (!bytes) break;
                std::vector<float> values(stream->stride / 4);
                std::memcpy(values.data(), bytes, values.size() * 4);
                draw.vertices.push_back(values);
            }
            result.push_back(std::move(draw));
        }
        return result;
    }

    std::string effectName(void const * effect) const {
        for (char const * name : {"line.fx", "color.fx", "image.fx", "font.fx"})
            if (CEffectBundle::instance().findResource(CResourceId(name)) == effect) return name;
        return "?";
    }

    // The D3DX font calls that drew text (not the measuring ones).
    static std::vector<tt::DrawTextCall> drawnTexts() {
        std::vector<tt::DrawTextCall> result;
        for (tt::DrawTextCall const & c : tt::drawTextCalls())
            if (!(c.format & DT_CALCRECT)) result.push_back(c);
        return result;
    }

    IDirect3DTexture9 * textureNamed(std::string const & name) {
        return CTextureBundle::instance().getResourceById(CResourceId(name));
    }

public:
    t::ScopedFrameLog frameLog;
    gui::RenderContext::InitParams params;
    std::unique_ptr<gui::RenderContext> rc;
    std::unique_ptr<gui::DataContext> dc;
};

// A window that notes every event it is offered ("name:type") and answers
// through a handler.
class RecordingWindow : public gui::Window {
public:
    RecordingWindow(gui::Window * parent, std::string name_, std::vector<std::string> & log_,
                    gui::Rect const & r = gui::Rect())
        : gui::Window(parent, true), name(std::move(name_)), log(log_) {
        setRect(r);
    }

    bool onEvent(gui::Event & event) override {
        std::string entry = name + ":" + std::to_string(event.type);
        if (event.type == gui::Event::hover_change) entry += event.entered ? "+" : "-";
        log.push_back(entry);
        if (handler) {
            int const answer = handler(event);
            if (answer >= 0) return answer != 0;
        }
        return gui::Window::onEvent(event);
    }

    void draw(gui::RenderContext & rc) override {
        if (!visible()) return;
        drawn.push_back(name);
        gui::Window::draw(rc);
    }

    std::string name;
    std::vector<std::string> & log;
    // -1: the base's answer; 0 or 1: false or true.
    std::function<int(gui::Event &)> handler;
    static inline std::vector<std::string> drawn;
};

inline std::string joined(std::vector<std::string> const & items) {
    std::string text;
    for (std::string const & item : items) text += (text.empty() ? "" : " ") + item;
    return text;
}

}  // namespace guitest
