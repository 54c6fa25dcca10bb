/*
 * Draws a loading screen from Lua-supplied parameters. The background and foreground fill the
 * viewport, and either a progress bar or one frame of an animation is drawn inside the rectangle
 * given by position and size. Each picture is one textured quad drawn through the named effect.
 * Names resolve either to atlas elements or, when no atlas was read, directly to texture ids.
 * screenMatrix turns the unit square into clip space, and present wraps render in a full clear,
 * scene and present cycle.
 */
#include "engine/scene/AnimatedScreen.h"

#include "engine/console/Console.h"
#include "engine/device/EffectRenderPass.h"
#include "engine/device/LostResetContext.h"
#include "engine/lua/LuaHeaders.h"
#include "engine/resource/EffectBundle.h"
#include "engine/resource/ResourcePrefix.h"
#include "engine/resource/TextureAtlas.h"
#include "engine/resource/TextureBundle.h"
#include "engine/resource/vfs/ConfigStream.h"
#include "engine/scene/SceneScope.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Position, diffuse colour and one texture coordinate (FVF 0x142).
struct QuadVertex {
    // The member order (position, colour, texture coordinate) must match kQuadFvf, because
    // DrawPrimitiveUP reads the array with that layout.
    float x, y, z;
    D3DCOLOR diffuse;
    float u, v;
};
DWORD const kQuadFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A NaN input comes out as 0, because std::max(0, NaN) returns its first argument.
float clamp01(float value) {
    return std::min(1.0f, std::max(0.0f, value));
}

}  // namespace

void CAnimatedScreen::Params::bind(lua_State * state) {
    using namespace luabind;
    module(state)[class_<Params>("AnimatedScreenParams")
                      .def(constructor<>())
                      .def_readwrite("type", &Params::type)
                      .def_readwrite("atlas_id", &Params::atlas_id)
                      .def_readwrite("background", &Params::background)
                      .def_readwrite("foreground", &Params::foreground)
                      .def_readwrite("effect", &Params::effect)
                      .def_readwrite("position", &Params::position)
                      .def_readwrite("size", &Params::size)
                      .def("add_frame", &Params::add_frame)];
}

CAnimatedScreen::CAnimatedScreen(CLostResetContext & context, Params const & params)
    : mContext(&context), mParams(params), mProgress(0.0f) {
    // The atlas is read only when a name is given and its stream opens in a good state. Otherwise
    // mAtlas stays null and every picture name is used as a texture id.
    if (!mParams.atlas_id.empty()) {
        std::unique_ptr<std::istream> in =
            global::create_istream(global::getGlobalResourcePrefix() + mParams.atlas_id, std::ios::in);
        if (in && in->good()) {
            mAtlas.reset(new CTextureAtlas);
            atlas_detail::read_desc(*mAtlas, *in);
        }
    }
    // Registration is the constructor's last step, so a throw while reading the atlas leaves
    // nothing registered.
    mContext->registerListener(*this);
}

CAnimatedScreen::~CAnimatedScreen() {
    // The listener is removed outside the try block, so it is removed even when releasing the
    // textures fails.
    mContext->removeListener(*this);
    try {
        // The effect keeps the last texture it was given; let it go so the
        // pictures can leave memory.
        ID3DXEffect * effect = getEffect(mParams.effect);
        effect->SetTexture("tTex0", nullptr);
        // Runs through the effect's passes without issuing any draw call.
        for (CEffectRenderPass pass(*effect, 0); pass; ++pass) {
        }
        CTextureBundle & textures = CTextureBundle::instance();
        textures.rejectResource(CResourceId(textureIdOf(mParams.background)));
        textures.rejectResource(CResourceId(textureIdOf(mParams.foreground)));
    } catch (std::exception const & e) {
        // Failures are logged to the error channel rather than allowed to escape the destructor.
        con::getChannel("error") << "loading screen: " << e.what() << con::endl;
    }
}

void CAnimatedScreen::setProgress(float progress) {
    mProgress = clamp01(progress);
}

std::string CAnimatedScreen::textureIdOf(std::string const & name) const {
    // With an atlas, the element's atlas texture is the id the cache holds. Several names may
    // therefore reject the same atlas texture.
    return mAtlas ? mAtlas->getElementDescAlways(name).atlas : name;
}

CAnimatedScreen::TextureDesc CAnimatedScreen::getTextureElement(std::string const & name) const {
    if (!mAtlas)
        return TextureDesc{0.0f, 0.0f, 1.0f, 1.0f, getTexture(name)};
    CTextureAtlas::SElementDesc const element = mAtlas->getElementDescAlways(name);
    CTextureAtlas::SUVModifier const uv = element.uvModifier();
    return TextureDesc{uv.modifyU(0.0f), uv.modifyV(0.0f), uv.modifyU(1.0f), uv.modifyV(1.0f),
                       getTexture(element.atlas)};
}

D3DXMATRIX CAnimatedScreen::screenMatrix() const {
    D3DVIEWPORT9 const & viewport = mContext->getViewport();
    // A zero viewport dimension is replaced by 1, which avoids a division by zero in the
    // half-pixel offset.
    float const width = viewport.Width ? static_cast<float>(viewport.Width) : 1.0f;
    float const height = viewport.Height ? static_cast<float>(viewport.Height) : 1.0f;
    D3DXMATRIX halfPixel, centre, scale;
    D3DXMatrixTranslation(&halfPixel, -0.5f / width, 0.5f / height, 0.0f);
    D3DXMatrixTranslation(&centre, -0.5f, -0.5f, 0.0f);
    D3DXMatrixScaling(&scale, 2.0f, 2.0f, 1.0f);
    // Row vectors pass through halfPixel, then centre, then scale: x' = 2x - 1 - 1/width and y' =
    // 2y - 1 + 1/height. For example, with width 800, x = 0 maps to -1.0025 and x = 1 maps to
    // 0.9975, a shift of half a pixel.
    return halfPixel * centre * scale;
}

void CAnimatedScreen::drawQuad(ID3DXEffect & effect, TextureDesc const & desc, D3DXMATRIX const & matrix,
                               bool alphaBlend) {
    // The quad's local y points upward, so the top vertices (y = 1) take topV. The four vertices
    // form a fan of two triangles.
    QuadVertex const quad[4] = {
        {0.0f, 1.0f, 0.5f, 0xFFFFFFFF, desc.leftU, desc.topV},
        {0.0f, 0.0f, 0.5f, 0xFFFFFFFF, desc.leftU, desc.bottomV},
        {1.0f, 0.0f, 0.5f, 0xFFFFFFFF, desc.rightU, desc.bottomV},
        {1.0f, 1.0f, 0.5f, 0xFFFFFFFF, desc.rightU, desc.topV},
    };
    effect.SetBool("alpha_blend", alphaBlend ? TRUE : FALSE);
    effect.SetMatrix("mWorldViewProj", &matrix);
    effect.SetTexture("tTex0", desc.texture);
    IDirect3DDevice9 & device = mContext->device();
    for (CEffectRenderPass pass(effect, 0); pass; ++pass) {
        device.SetFVF(kQuadFvf);
        device.DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(QuadVertex));
    }
}

void CAnimatedScreen::renderTex(std::string const & name, bool alphaBlend) {
    // Each call looks up the effect again and rebuilds the screen matrix.
    drawQuad(*getEffect(mParams.effect), getTextureElement(name), screenMatrix(), alphaBlend);
}

void CAnimatedScreen::render() {
    // The background is drawn opaque first, so it covers whatever the frame already holds; the
    // foreground is drawn over it with blending.
    renderTex(mParams.background, false);
    renderTex(mParams.foreground, true);
    std::vector<std::string> const & frames = mParams.frames;
    if (frames.empty())
        return;

    float const x = mParams.position.x, y = mParams.position.y;
    float const w = mParams.size.x, h = mParams.size.y;
    // Maps the unit quad to a rectangle of width sx and height h. Because params use y downward,
    // the rectangle's bottom is placed at 1 - y - h. For example, y = 0.8 and h = 0.1 put it
    // between 0.1 and 0.2 up from the bottom. The z scale of 0 flattens every vertex to z = 0.
    auto placed = [&](float sx) {
        D3DXMATRIX scale, move;
        D3DXMatrixScaling(&scale, sx, h, 0.0f);
        D3DXMatrixTranslation(&move, x, 1.0f - y - h, 0.0f);
        return scale * move * screenMatrix();
    };

    if (mParams.type == PROGRESS_BAR) {
        // At full progress, the second frame (when there is one) replaces the first, so a finished
        // bar can show a different image.
        std::string const & frame = (mProgress >= 1.0f && frames.size() >= 2) ? frames[1] : frames[0];
        TextureDesc desc = getTextureElement(frame);
        // The bar grows from the left and shows the left part of its image.
        desc.rightU = (1.0f - mProgress) * desc.leftU + mProgress * desc.rightU;
        drawQuad(*getEffect(mParams.effect), desc, placed(w * mProgress), true);
    } else if (mParams.type == ANIMATION) {
        float const n = static_cast<float>(frames.size());
        float const index = std::floor(n * mProgress);
        // Frame index is floor(n * progress), clamped to the last frame. For example, with 4
        // frames, progress 0.6 gives index 2, and progress 1.0 gives 4, clamped to 3.
        size_t const frame = index < 0.0f ? 0 : std::min(static_cast<size_t>(index), frames.size() - 1);
        drawQuad(*getEffect(mParams.effect), getTextureElement(frames[frame]), placed(w), true);
    }
}

void CAnimatedScreen::present(float progress) {
    IDirect3DDevice9 & device = mContext->device();
    // The clear colour and depth are fixed; the whole target, depth and stencil are reset each
    // time.
    device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFFFF8000, 1.0f, 0);
    mProgress = clamp01(progress);
    {
        // The inner block destroys the scene scope before Present is called.
        CSceneScope scene(device);
        render();
    }
    device.Present(nullptr, nullptr, nullptr, nullptr);
}
